#pragma once
// Turns a picture about its middle on the processor, sampling as GL's linear filtering samples a turned
// copy: each destination pixel's centre mapped back into the picture, the four texels around it mixed
// in 256ths, across and then down, each mix rounded as TSmoothScale rounds (within one in a channel of
// llvmpipe's); or, unsmoothed, the texel the centre lies in.
//
// The smooth mix runs 8 pixels at a time where the processor has AVX2 (chosen when the program runs),
// else 4 at a time with SSE2, else one at a time; every way gives the same pixels. Groups of pixels
// over only transparent texels are 0 without reading them (TEmptyTiles).

#include <SDL.h>

#include <cstdint>

namespace kivra_sdl2
{

class TEmptyTiles;

// Fills `out`, the `part` of a w x h picture (rows `outPitch` words apart), with `in` (w x h, rows
// `inPitch` words apart) turned by `degrees` clockwise about (w / 2, h / 2) and sampled smoothly, in the pixels whose
// centres lie within `radius` of that point; every other pixel of `out` is left as it is. A pixel whose
// centre falls outside the turned layer is transparent (0), as a turned copy leaves it undrawn; texels
// beyond the layer's edge repeat its edge, as GL's clamping does. Pixels are 32-bit words of four 8-bit
// channels, in any order. `empty`: where `in` is transparent (TEmptyTiles of it), for a picture turned
// again and again; null, and it is found for this turn.
void TurnPicture(const uint32_t* in, int inPitch, int w, int h, double degrees, double radius, bool smooth,
                 uint32_t* out, int outPitch, const SDL_Rect& part, const TEmptyTiles* empty = nullptr);

// Sets to 0 every pixel of `out` (the `part`, as above) that TurnPicture with the same w, h, radius and
// part leaves as it is: those outside the circle and outside the picture.
void ClearAroundTurn(int w, int h, double radius, uint32_t* out, int outPitch, const SDL_Rect& part);

// The ways the smooth mix can run.
enum class TTurnMix
{
    OneByOne,
    FourBySse2,
    EightByAvx2,
};
// Whether this build on this processor runs `mix`; the fastest that does.
bool TurnMixRuns(TTurnMix mix);
TTurnMix FastestTurnMix();

// TurnPicture, smooth pixels mixed the given way (which must run here).
void TurnPictureBy(TTurnMix mix, const uint32_t* in, int inPitch, int w, int h, double degrees, double radius,
                   bool smooth, uint32_t* out, int outPitch, const SDL_Rect& part,
                   const TEmptyTiles* empty = nullptr);

} // namespace kivra_sdl2
