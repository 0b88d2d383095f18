/*
 * Owns a small RGBA surface and the software renderer that draws on it.
 */
#pragma once
// A renderer that draws into memory: render targets, no window, no display.

#include <SDL.h>

class SoftwareRenderer
{
public:
    SoftwareRenderer()
        : mSurface(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32)),
          mRenderer(mSurface ? SDL_CreateSoftwareRenderer(mSurface) : nullptr)
    {
    }
    ~SoftwareRenderer()
    {
        if (mRenderer)
            SDL_DestroyRenderer(mRenderer);
        SDL_FreeSurface(mSurface);
    }
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // Null when the surface or the renderer could not be created.
    SDL_Renderer* get() const { return mRenderer; }

private:
    // Must stay declared before mRenderer, whose initialiser reads it.
    SDL_Surface* mSurface;
    SDL_Renderer* mRenderer;
};
