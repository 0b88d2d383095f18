/*
 * Reads the displays' rectangles from SDL, and picks one by a setting counted from 1 or joins them
 * all; the functions share no state, so the caller passes the list from ReadDisplayBounds to
 * ScreenBoundsFor or CombinedScreenBounds.
 */
#include "ScreenBounds.h"

#include <algorithm>

namespace kivra_sdl2
{

int ChooseDisplayIndex(int selectedScreen, int displayCount)
{
    if (displayCount <= 0)
        return -1;
    // Widened: the setting may hold any number, and selectedScreen - 1 must not overflow.
    const long long index = static_cast<long long>(selectedScreen) - 1;
    // With 2 displays, setting 5 becomes 4 and is clamped to 1; setting 0 becomes -1 and is
    // clamped to 0.
    return static_cast<int>(std::clamp<long long>(index, 0, displayCount - 1));
}

SDL_Rect ScreenBoundsFor(const std::vector<SDL_Rect>& displays, int selectedScreen, int* index)
{
    const int chosen = ChooseDisplayIndex(selectedScreen, static_cast<int>(displays.size()));
    if (chosen < 0)
        return SDL_Rect{0, 0, 0, 0};
    if (index)
        *index = chosen;
    return displays[static_cast<size_t>(chosen)];
}

SDL_Rect CombinedScreenBounds(const std::vector<SDL_Rect>& displays)
{
    if (displays.empty())
        return SDL_Rect{0, 0, 0, 0};
    SDL_Rect combined = displays.front();
    // Two displays of 1920x1080 at x 0 and x 1920 give 3840x1080.
    for (const SDL_Rect& display : displays)
        SDL_UnionRect(&combined, &display, &combined);
    return combined;
}

std::vector<SDL_Rect> ReadDisplayBounds()
{
    std::vector<SDL_Rect> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i)
    {
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            displays.push_back(bounds);
    }
    return displays;
}

} // namespace kivra_sdl2
