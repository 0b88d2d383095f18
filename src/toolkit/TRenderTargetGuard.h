#pragma once
// Draws into a texture for the length of a scope: saves the renderer's target, makes the texture the
// target, and sets the saved target again when the scope ends (or at Restore, when drawing into the
// texture ends earlier).

#include <SDL.h>

namespace kivra_sdl2
{

class TRenderTargetGuard
{
public:
    TRenderTargetGuard(SDL_Renderer* renderer, SDL_Texture* target);
    ~TRenderTargetGuard();
    TRenderTargetGuard(const TRenderTargetGuard&) = delete;
    TRenderTargetGuard& operator=(const TRenderTargetGuard&) = delete;

    // Whether the texture became the target (SDL_GetError says why not).
    bool IsSet() const { return mSet; }
    // Sets the saved target again now; the end of the scope then leaves the target alone.
    void Restore();

private:
    SDL_Renderer* mRenderer;
    SDL_Texture* mPrevious;
    bool mSet;
    bool mRestored = false;
};

} // namespace kivra_sdl2
