#pragma once
// Whether a component puts anything on the window: the pixels over its rectangle drawn with it and
// drawn with it hidden. The steps of a database that stays away. And the window as a PNG file, for
// a person to look at.

#include "LayoutTestHarness.h"
#include "TReadFreshness.h"

#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace layouttest
{

// The window's pixels over the rectangle, every fourth one each way.
inline std::vector<uint32_t> PixelsOver(SDL_Renderer* renderer, SDL_Rect r)
{
    std::vector<uint32_t> pixels;
    for (int y = r.y; y < r.y + r.h; y += 4)
        for (int x = r.x; x < r.x + r.w; x += 4)
        {
            const SDL_Color c = ReadPixel(renderer, x, y);
            pixels.push_back(static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b);
        }
    return pixels;
}

// draw() draws the whole screen.
template <class DrawScreen> bool DrawsNothing(SDL_Renderer* renderer, TGuiComponent* component, DrawScreen draw)
{
    draw();
    const std::vector<uint32_t> with = PixelsOver(renderer, RectOf(component));
    component->Hide();
    draw();
    const std::vector<uint32_t> without = PixelsOver(renderer, RectOf(component));
    component->Show();
    return with == without;
}

// A database away for longer and longer: how far the clock moves on at each step, and whether what
// the database gave is still shown after it. Each step's report moves the clock a little further.
struct AwayStep
{
    const char* when;
    Uint32 after;
    bool shown;
};
inline std::vector<AwayStep> DatabaseAwaySteps()
{
    return {
        {"before the time is up", TReadFreshness::kCurrentForMs - 10000, true},
        {"the time is up", 10000, false},
        {"long after", 5 * 60 * 1000, false},
    };
}

// The window's picture in KIVRA_LAYOUT_SHOTS/<name>.png when that variable names a folder.
inline void KeepShot(SDL_Renderer* renderer, const std::string& name)
{
    const char* dir = std::getenv("KIVRA_LAYOUT_SHOTS");
    int w = 0, h = 0;
    if (!dir || !*dir || SDL_GetRendererOutputSize(renderer, &w, &h) != 0)
        return;
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot)
        return;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0)
        IMG_SavePNG(shot, (std::string(dir) + "/" + name + ".png").c_str());
    SDL_FreeSurface(shot);
}

} // namespace layouttest
