/*
 * Hashes a picture of 4-byte pixels tile by tile and compares two such sets of hashes to find the
 * rectangles that differ. Of fills one hash per tile in row order, and Differences walks both
 * lists in that order, so the pixels themselves are not needed for comparing.
 */
#include "TTilePrint.h"

#include <algorithm>
#include <cstring>

namespace kivra_sdl2
{

namespace
{
const uint64_t kOffset = 14695981039346656037ull, kPrime = 1099511628211ull;
} // namespace

TTilePrint TTilePrint::Of(const void* pixels, int pitch, Uint32 format, int w, int h)
{
    TTilePrint print;
    print.w = w;
    print.h = h;
    print.format = format;
    if (w <= 0 || h <= 0)
        return print;
    // Rounded up, so a partial tile at the right or bottom counts: 1600x900 gives 25 across and 15
    // down, the last row 4 pixels high.
    const int across = (w + kTile - 1) / kTile, down = (h + kTile - 1) / kTile;
    print.tiles.assign(static_cast<size_t>(across) * static_cast<size_t>(down), kOffset);
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* row = static_cast<const unsigned char*>(pixels) + static_cast<size_t>(y) * pitch;
        // The kTile pixel rows of one tile row continue the same hashes, so a tile's hash depends
        // on the order of its rows.
        uint64_t* hashes = &print.tiles[static_cast<size_t>(y / kTile) * static_cast<size_t>(across)];
        for (int tile = 0; tile < across; ++tile)
        {
            // Two pixels at a time (FNV-1a over 64-bit words); an odd last pixel alone.
            const int from = tile * kTile, to = std::min(w, from + kTile);
            uint64_t hash = hashes[tile];
            int x = from;
            for (; x + 1 < to; x += 2)
            {
                uint64_t pair = 0;
                std::memcpy(&pair, row + static_cast<size_t>(x) * 4, 8);
                hash = (hash ^ pair) * kPrime;
            }
            // Happens only in the last tile of a row, as kTile is even: at width 65 the second
            // tile has one pixel.
            if (x < to)
            {
                uint32_t one = 0;
                std::memcpy(&one, row + static_cast<size_t>(x) * 4, 4);
                hash = (hash ^ one) * kPrime;
            }
            hashes[tile] = hash;
        }
    }
    return print;
}

std::vector<SDL_Rect> TTilePrint::Differences(const TTilePrint& other) const
{
    std::vector<SDL_Rect> differences;
    if (!Comparable(other))
    {
        differences.push_back(SDL_Rect{0, 0, w, h});
        return differences;
    }
    const int across = (w + kTile - 1) / kTile, down = (h + kTile - 1) / kTile;
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across;)
        {
            const size_t at = static_cast<size_t>(ty) * static_cast<size_t>(across);
            if (tiles[at + tx] == other.tiles[at + tx])
            {
                ++tx;
                continue;
            }
            int end = tx + 1;
            while (end < across && tiles[at + end] != other.tiles[at + end])
                ++end;
            const int x = tx * kTile, y = ty * kTile;
            // Clipped to the picture: a run in tile row 14 of a 900 high picture starts at 896 and
            // is 4 high.
            differences.push_back(SDL_Rect{x, y, std::min(w, end * kTile) - x, std::min(h, y + kTile) - y});
            tx = end;
        }
    return differences;
}

} // namespace kivra_sdl2
