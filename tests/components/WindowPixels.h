#pragma once
// The pixels of a window read back at once, for tests that look for where things were drawn.

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <vector>

// The pixels of the renderer's current target, read back once.
class WindowPixels
{
public:
    WindowPixels(SDL_Renderer* renderer, int w, int h) : mW(w), mH(h), mPixels(static_cast<size_t>(w * h))
    {
        const SDL_Rect all{0, 0, w, h};
        SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_RGBA32, mPixels.data(), w * 4);
    }

    SDL_Color At(int x, int y) const
    {
        const Uint8* bytes = reinterpret_cast<const Uint8*>(&mPixels[static_cast<size_t>(y * mW + x)]);
        return SDL_Color{bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // The smallest rectangle holding every pixel that matches; empty when none does.
    SDL_Rect Box(const std::function<bool(const SDL_Color&)>& matches) const
    {
        int left = mW, top = mH, right = -1, bottom = -1;
        for (int y = 0; y < mH; ++y)
            for (int x = 0; x < mW; ++x)
                if (matches(At(x, y)))
                {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        if (right < 0)
            return SDL_Rect{0, 0, 0, 0};
        return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
    }

    // True when no pixel has any colour.
    bool AllBlack() const
    {
        return Box([](const SDL_Color& c) { return c.r || c.g || c.b; }).w == 0;
    }

private:
    int mW;
    int mH;
    std::vector<Uint32> mPixels;
};
