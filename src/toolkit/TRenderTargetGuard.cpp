/*
 * The constructor reads the current target before switching, and a flag shared by Restore and the
 * destructor limits the switch back to one SDL call.
 */
#include "TRenderTargetGuard.h"

namespace kivra_sdl2
{

TRenderTargetGuard::TRenderTargetGuard(SDL_Renderer* renderer, SDL_Texture* target)
    : mRenderer(renderer), mPrevious(SDL_GetRenderTarget(renderer)),
      mSet(SDL_SetRenderTarget(renderer, target) == 0)
{
}

TRenderTargetGuard::~TRenderTargetGuard()
{
    Restore();
}

void TRenderTargetGuard::Restore()
{
    if (mRestored)
        return;
    mRestored = true;
    SDL_SetRenderTarget(mRenderer, mPrevious);
}

} // namespace kivra_sdl2
