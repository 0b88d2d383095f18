#include "TTiledPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using kivra_sdl2::TTiledPictures;

namespace
{
const int kTile = TTiledPictures::kTile;
const size_t kTileBytes = size_t{kTile} * kTile * 4;

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// A picture of w x h ARGB pixels, each pixel its own (x, y) with `seed`, a band of rows [bandFrom,
// bandTo) given the colour `band` instead.
Surface Picture(int w, int h, uint32_t seed, int bandFrom = 0, int bandTo = 0, uint32_t band = 0)
{
    Surface surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = y >= bandFrom && y < bandTo ? band : (static_cast<uint32_t>(x * 7919 + y * 104729) ^ seed);
    }
    return surface;
}

// Whether the pool's picture, put together from its tiles, holds the surface's pixels.
bool SamePixels(const TTiledPictures& pool, int picture, const SDL_Surface* surface)
{
    if (pool.Width(picture) != surface->w || pool.Height(picture) != surface->h)
        return false;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; x += kTile)
        {
            const uint32_t* tile = pool.TileAt(picture, x, y - y % kTile) + (y % kTile) * kTile;
            const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
            if (std::memcmp(tile, row, static_cast<size_t>(std::min(kTile, surface->w - x)) * 4) != 0)
                return false;
        }
    return true;
}
} // namespace

TEST(TiledPictures, PicturesComeBackWholeWithEveryDistinctTileKeptOnce)
{
    TTiledPictures pool;
    // 150 x 100: three tiles across (the last 22 wide), two down (the last 36 high).
    Surface first = Picture(150, 100, 1);
    Surface same = Picture(150, 100, 1);
    Surface banded = Picture(150, 100, 1, 70, 80, 0xFF00FF00u); // the lower row of tiles differs
    Surface other = Picture(150, 100, 2);
    const size_t before = TTiledPictures::AllBytes();
    ASSERT_EQ(0, pool.Add(first.get()));
    EXPECT_EQ(6 * kTileBytes, pool.Bytes());
    ASSERT_EQ(1, pool.Add(same.get()));
    EXPECT_EQ(6 * kTileBytes, pool.Bytes()) << "a picture held already costs no tile";
    ASSERT_EQ(2, pool.Add(banded.get()));
    EXPECT_EQ(9 * kTileBytes, pool.Bytes()) << "only the tiles of the band are new";
    ASSERT_EQ(3, pool.Add(other.get()));
    EXPECT_EQ(15 * kTileBytes, pool.Bytes());
    EXPECT_EQ(before + pool.Bytes(), TTiledPictures::AllBytes());
    EXPECT_TRUE(SamePixels(pool, 0, first.get()));
    EXPECT_TRUE(SamePixels(pool, 1, first.get()));
    EXPECT_TRUE(SamePixels(pool, 2, banded.get()));
    EXPECT_TRUE(SamePixels(pool, 3, other.get()));
    EXPECT_EQ(1u, pool.PrintOf(0)->Differences(*pool.PrintOf(2)).size()) << "the band: the lower row of tiles";

    // A picture whose tiles repeat (one colour) keeps one tile per size of tile.
    Surface flat = Picture(150, 100, 0, 0, 100, 0x80102030u);
    TTiledPictures flatPool;
    ASSERT_EQ(0, flatPool.Add(flat.get()));
    EXPECT_EQ(4 * kTileBytes, flatPool.Bytes()) << "whole, narrow, short, and the corner tile";
    EXPECT_TRUE(SamePixels(flatPool, 0, flat.get()));
}

TEST(TiledPictures, PoolsGiveTheirBytesBackAndRefuseWhatGoesPastTheBudget)
{
    const size_t before = TTiledPictures::AllBytes();
    {
        TTiledPictures pool;
        Surface picture = Picture(300, 200, 3);
        ASSERT_EQ(0, pool.Add(picture.get()));
        EXPECT_GT(TTiledPictures::AllBytes(), before);
    }
    EXPECT_EQ(before, TTiledPictures::AllBytes()) << "a pool that goes gives its tiles back";

    // A picture of more distinct tiles than the budget holds is not kept, none of its tiles either;
    // the budget counts the tiles of every pool.
    TTiledPictures::SetBudget(before + 10 * kTileBytes);
    TTiledPictures other;
    Surface four = Picture(128, 128, 6);
    ASSERT_EQ(0, other.Add(four.get()));
    TTiledPictures pool;
    Surface seven = Picture(7 * kTile, kTile, 4);
    EXPECT_EQ(-1, pool.Add(seven.get())) << "4 + 7 tiles";
    EXPECT_EQ(0, pool.Count());
    EXPECT_EQ(0u, pool.Bytes());
    EXPECT_EQ(before + 4 * kTileBytes, TTiledPictures::AllBytes());
    Surface six = Picture(6 * kTile, kTile, 4);
    EXPECT_EQ(0, pool.Add(six.get())) << "4 + 6 tiles";
    TTiledPictures::SetBudget(TTiledPictures::kBudgetBytes);
    // Pictures of another format are not taken.
    Surface rgba(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ABGR8888), SDL_FreeSurface);
    EXPECT_EQ(-1, pool.Add(rgba.get()));
    Surface small = Picture(64, 64, 5);
    EXPECT_EQ(1, pool.Add(small.get())) << "a refused picture leaves the pool usable";
}
