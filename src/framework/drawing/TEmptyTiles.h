#pragma once
// Where a picture is transparent, in tiles of 8 x 8 texels: a turned picture's pixels that would mix
// only transparent texels (the empty places of a layer) are known to be 0 without reading them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivra_sdl2
{

class TEmptyTiles
{
public:
    // The picture: w x h texels, rows `pitch` words apart.
    TEmptyTiles(const uint32_t* in, int pitch, int w, int h);

    // True when every texel of the picture in the 9 x 9 from (x, y) (x and y within the picture) is 0.
    bool EmptyFrom(int x, int y) const
    {
        return mEmptyFrom[static_cast<size_t>((y >> kShift) * mTilesX + (x >> kShift))] != 0;
    }

private:
    static constexpr int kShift = 3, kSide = 1 << kShift;

    int mTilesX = 0;
    // Per tile: 1 when it and the tiles right of it, below it and right below it hold only 0.
    std::vector<uint8_t> mEmptyFrom;
};

} // namespace kivra_sdl2
