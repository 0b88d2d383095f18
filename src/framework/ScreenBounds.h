#pragma once
// Choosing the display the window goes to. Displays are counted from 1 by the setting that names
// one; a number beyond the displays present selects the last, one below 1 the first.

#include <SDL.h>

#include <vector>

namespace kivra_sdl2
{

// Index (from 0) of the display for the setting's number; -1 when there is no display.
int ChooseDisplayIndex(int selectedScreen, int displayCount);

// Bounds of the chosen display; all zero when there is no display. The chosen index is written
// through `index` when one is given and a display exists.
SDL_Rect ScreenBoundsFor(const std::vector<SDL_Rect>& displays, int selectedScreen, int* index);

// The smallest rectangle holding every display; all zero when there is none.
SDL_Rect CombinedScreenBounds(const std::vector<SDL_Rect>& displays);

// The bounds of every display in SDL's display order.
std::vector<SDL_Rect> ReadDisplayBounds();

} // namespace kivra_sdl2
