#include "TEmptyTiles.h"

#include <algorithm>

namespace kivra_sdl2
{
namespace
{

// Each of `count` words of `onto` or-ed with the word of `row` (eight at a time: the compiler makes
// vector instructions of a run of a known length).
void LayOver(uint32_t* onto, const uint32_t* row, int count)
{
    constexpr int kRun = 8;
    int x = 0;
    for (; x + kRun <= count; x += kRun)
    {
        uint32_t run[kRun];
        for (int k = 0; k < kRun; ++k)
            run[k] = onto[x + k] | row[x + k];
        for (int k = 0; k < kRun; ++k)
            onto[x + k] = run[k];
    }
    for (; x < count; ++x)
        onto[x] |= row[x];
}

} // namespace

TEmptyTiles::TEmptyTiles(const uint32_t* in, int pitch, int w, int h)
    : mTilesX((std::max(w, 0) + kSide - 1) / kSide)
{
    const int tilesY = (std::max(h, 0) + kSide - 1) / kSide;
    // Whether each tile holds a texel other than 0, with a row and a column of empty tiles beyond.
    const int stride = mTilesX + 1;
    std::vector<uint8_t> used(static_cast<size_t>(stride) * (tilesY + 1), 0);
    // A row of tiles: its texel rows laid over each other, then each tile's columns.
    std::vector<uint32_t> columns(static_cast<size_t>(mTilesX) * kSide);
    for (int ty = 0; ty < tilesY; ++ty)
    {
        std::fill(columns.begin(), columns.end(), 0u);
        for (int y = ty * kSide; y < std::min(h, (ty + 1) * kSide); ++y)
            LayOver(columns.data(), in + static_cast<std::ptrdiff_t>(y) * pitch, w);
        for (int tx = 0; tx < mTilesX; ++tx)
        {
            const uint32_t* tile = columns.data() + static_cast<size_t>(tx) * kSide;
            uint32_t any = 0;
            for (int x = 0; x < kSide; ++x)
                any |= tile[x];
            used[static_cast<size_t>(ty) * stride + tx] = any != 0 ? 1 : 0;
        }
    }
    mEmptyFrom.resize(static_cast<size_t>(mTilesX) * tilesY);
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < mTilesX; ++tx)
        {
            const uint8_t* at = used.data() + static_cast<size_t>(ty) * stride + tx;
            mEmptyFrom[static_cast<size_t>(ty) * mTilesX + tx] = (at[0] | at[1] | at[stride] | at[stride + 1]) == 0;
        }
}

} // namespace kivra_sdl2
