#pragma once
// Hands drawing to Mesa's software rasteriser (llvmpipe) in batches it draws the fastest way.
//
// llvmpipe draws what it was handed when it is flushed, 64x64 pixels at a time, and takes a fast way
// for such a tile only when every copy over it allows that way: plain pixel copies for copies that
// only move pixels, and its "linear" way for other upright copies. A turned or mirrored copy or a
// video picture (a YUV texture, drawn by a shader) over a tile makes every copy of the batch there
// take the general, slowest way, the background under it included. Handing upright copies and other
// copies over in separate batches keeps each on its own way. Measured on a screen with a turning disc
// next to a live video (one rasteriser thread), the same frames took about a third less rasterising.
//
// Even an upright opaque copy goes through SDL's shader (which multiplies by the texture's colour) and
// so never takes llvmpipe's plain-copy way; a copy that only moves pixels from one texture to the same
// place of another can be done as GL's framebuffer blit instead, which llvmpipe does as a memory copy
// (about thirty times faster). Another untinted one-to-one copy, blended or not, can be drawn with a
// shader that only samples the texture (TTexelDraw), which llvmpipe draws on its linear way.
//
// With any other renderer or GL driver nothing is done.

#include "TTexelDraw.h"

#include <SDL.h>

namespace kivra_sdl2
{

class TDrawBatches
{
public:
    // Whether the renderer is SDL's OpenGL one on llvmpipe; its GL context must be current.
    static bool OnLlvmpipe(SDL_Renderer* renderer);
    // The same, found out once for the renderer (false until its context is known to be current).
    bool Software(SDL_Renderer* renderer) { return Batches(renderer); }
    // Whether llvmpipe can draw such a copy the fast way: upright and not mirrored, from a texture
    // of packed pixels.
    static bool IsPlainCopy(SDL_Texture* texture, double angle, SDL_RendererFlip flip);
    // Before a copy of that kind: ends the batch when it holds copies of the other kind.
    void BeforeCopy(SDL_Renderer* renderer, bool plain);
    // Hands over everything drawn so far; llvmpipe without rasteriser threads draws it at once.
    void Submit(SDL_Renderer* renderer);
    // Copies the `area` of `from` to the same place of the renderer's target (a texture or the
    // window), as SDL would copy it when `from` is neither blended, tinted nor smoothed and the target
    // is drawn without viewport or scale; queued drawing goes first. False, with nothing done, where
    // it cannot be done that way: the caller then copies through SDL.
    bool CopyInPlace(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& area);
    // The same for a copy of `source` of `from` to `destination`, a place of the same size.
    bool Move(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source, const SDL_Rect& destination);
    // Draws the copy of `source` of `from` to `destination`, a place of the same size of the renderer's
    // target texture, as SDL would when `from` holds RGBA words and is neither tinted nor faded (blended
    // or not, smoothed or not: one to one, smoothing changes nothing) and the target is drawn without
    // viewport or scale, with a shader that only samples the texture (see TTexelDraw); queued drawing
    // goes first, what is drawn joins the batch. False, with nothing done, where it cannot be done that
    // way: the caller then copies through SDL.
    bool DrawUntinted(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source, const SDL_Rect& destination);
    // The renderer is gone (another one may get its address).
    void Forget(SDL_Renderer* renderer);

private:
    bool Batches(SDL_Renderer* renderer);

    enum class Kind
    {
        NONE,
        PLAIN,
        OTHER,
    };
    Kind mKind = Kind::NONE;
    SDL_Renderer* mRenderer = nullptr;
    bool mKnown = false;
    bool mSoftware = false;
    TTexelDraw mTexels;
};

} // namespace kivra_sdl2
