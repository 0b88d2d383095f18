#pragma once
// Draws a texture's pixels as they are with a GL program of its own, whose fragment shader only samples
// the texture.
//
// SDL's GL renderer draws every copy with a shader that multiplies the texture's pixels by the copy's
// colour. llvmpipe draws an upright copy whose shader only samples on its "linear" way, which works on
// the 8-bit pixels themselves: a 1600x900 blended copy took 3.7 ns a pixel that way against 6.5 through
// SDL's shader, with the same pixels drawn.
//
// The GL state a draw changes (program, texture unit and binding, blending, scissor test, viewport) is
// put back as it was, so what SDL believes the state to be stays true.

#include <SDL.h>

#include <utility>
#include <vector>

namespace kivra_sdl2
{

class TTexelDraw
{
public:
    // A place of the texture in its own coordinates (0..1 across what SDL holds of it).
    struct Texels
    {
        float u0, v0, u1, v1;
    };

    // Draws `texels` of the 2D texture `texture` over the pixels `destination` of the bound draw
    // framebuffer, a texture of targetW x targetH kept the way SDL keeps one (its top row first);
    // blended as SDL blends (SDL_BLENDMODE_BLEND) or not at all. The renderer's GL context must be
    // current with nothing of SDL's left queued. False, with nothing drawn, where GL could not.
    bool Draw(SDL_Renderer* renderer, unsigned texture, const Texels& texels, const SDL_Rect& destination, int targetW,
              int targetH, bool blend);
    // The renderer is gone, and with it its GL context and the program made there.
    void Forget(SDL_Renderer* renderer);

private:
    // The program for the renderer's context, made at its first use (0: GL could not make it).
    unsigned ProgramFor(SDL_Renderer* renderer);

    std::vector<std::pair<SDL_Renderer*, unsigned>> mPrograms;
};

} // namespace kivra_sdl2
