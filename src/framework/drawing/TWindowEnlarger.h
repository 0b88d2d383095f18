#pragma once
// Stretches the back buffer over the window with smoothing on the processor where Mesa's software
// rasteriser would do it in its general, slowest way.
//
// A screen drawn smaller than its window (1280x720 on a 1920x1080 display) is copied into the window
// stretched and smoothed at every frame, where it changed: for a live video's place, some 500,000
// window pixels 30 times a second. llvmpipe has no fast way for a smoothed stretch and takes about 20
// ns a pixel on a 2 GHz core; read back, stretched by TSmoothScale and copied into the window as it
// is, the same place costs a few. A pixel may differ from llvmpipe's by one in a channel (see
// TSmoothScale); every frame's pixels come the same way, whole or in places.
//
// With any other renderer or GL driver nothing is done: the caller copies through SDL.

#include "TSmoothScale.h"
#include "TWindowPresenter.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kivra_sdl2
{

class TWindowEnlarger
{
public:
    TWindowEnlarger() = default;
    TWindowEnlarger(const TWindowEnlarger&) = delete;
    TWindowEnlarger& operator=(const TWindowEnlarger&) = delete;

    // Draws into the window (the renderer's target, drawn without viewport or scale) the `place` (window
    // pixels) of SDL's copy of `source` of `from` stretched over the window's `destination`, when that
    // copy is opaque and smoothed and `source` is the whole texture; false, with nothing done, where it
    // cannot or need not: not llvmpipe, not stretched, a texture that is not of RGBA words.
    bool Copy(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source, const SDL_Rect& destination,
              const SDL_Rect& place, TWindowPresenter& presenter);
    // Lets the texture it copies through go, before its renderer goes. (Without it the texture goes
    // with the renderer.)
    void Forget();
    // How many places it has drawn into a window.
    uint64_t Copies() const { return mCopies; }

private:
    bool Usable(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source, const SDL_Rect& destination,
                const SDL_Rect& place, TWindowPresenter& presenter);
    bool Read(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& area);
    // Reads the area of the renderer's target texture straight into mSource, where GL can; false, with
    // nothing read, otherwise.
    bool ReadTexture(SDL_Renderer* renderer, Uint32 format, const SDL_Rect& area);
    bool Stage(SDL_Renderer* renderer, Uint32 format);

    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mStage = nullptr;
    std::vector<uint32_t> mSource, mScaled, mRows;
    uint64_t mCopies = 0;
};

} // namespace kivra_sdl2
