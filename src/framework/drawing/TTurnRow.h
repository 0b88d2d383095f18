#pragma once
// One row of a picture turned smoothly on the processor (TTurnPicture): its pixels mixed one at a time.

#include <cstdint>

namespace kivra_sdl2
{
class TEmptyTiles;
}

namespace kivra_sdl2
{

// A run of pixels of one row of the turned picture.
struct TTurnRow
{
    // The picture turned: w x h texels, rows `pitch` words apart.
    const uint32_t* in = nullptr;
    int pitch = 0, w = 0, h = 0;
    // The first pixel's centre in the picture, in 2^-32 texels from its first texel's centre, and the
    // step to each next pixel's.
    int64_t u = 0, v = 0, stepU = 0, stepV = 0;
    uint32_t* out = nullptr;
    int count = 0;
    // Where the picture is transparent, when known.
    const TEmptyTiles* empty = nullptr;
};

// The smooth pixel whose centre lies at (u, v) in 2^-32 texels from the first texel's centre: 0 outside
// the picture, the edge texels repeated at its edge.
uint32_t TurnedPixel(const uint32_t* in, int pitch, int w, int h, int64_t u, int64_t v);

// The row's pixels one at a time. `inside`: every pixel's four texels lie within the picture.
void TurnRowOneByOne(const TTurnRow& row, bool inside);

} // namespace kivra_sdl2
