/*
 * Cuts pictures into tiles, stores each distinct tile once and keeps the total of all pools within
 * a shared budget. Add prints the picture, has KeepTile find or store each tile, then reserves the
 * bytes of the new ones in the atomic total; when that fails, ForgetTilesFrom undoes the
 * additions. TileAt later leads from a picture and position to the stored pixels.
 */
#include "TTiledPictures.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kivra_sdl2
{

namespace
{
std::atomic<size_t> sAllBytes{0};
std::atomic<size_t> sBudget{TTiledPictures::kBudgetBytes};

// 64 x 64 x 4 = 16,384 bytes; a partial edge tile costs as much as a full one.
const size_t kTileBytes = size_t{TTiledPictures::kTile} * TTiledPictures::kTile * 4;

const Uint8* PixelAt(const SDL_Surface* surface, int x, int y)
{
    return static_cast<const Uint8*>(surface->pixels) + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch) +
           static_cast<size_t>(x) * 4;
}
} // namespace

TTiledPictures::~TTiledPictures()
{
    // mBytes counts just what successful calls of Add reserved, so the shared total drops by
    // exactly this pool's part.
    sAllBytes -= mBytes;
}

size_t TTiledPictures::AllBytes()
{
    return sAllBytes.load();
}

size_t TTiledPictures::Budget()
{
    return sBudget.load();
}

void TTiledPictures::SetBudget(size_t bytes)
{
    sBudget = bytes;
}

int TTiledPictures::Add(SDL_Surface* surface)
{
    if (!surface || !surface->format || surface->format->format != SDL_PIXELFORMAT_ARGB8888 || surface->w <= 0 ||
        surface->h <= 0 || SDL_MUSTLOCK(surface))
        return -1;
    Picture picture;
    picture.print = std::make_shared<const TTilePrint>(
        TTilePrint::Of(surface->pixels, surface->pitch, SDL_PIXELFORMAT_ARGB8888, surface->w, surface->h));
    const TTilePrint& print = *picture.print;
    const int across = (surface->w + kTile - 1) / kTile;
    // Tiles from this index on were stored for this picture and may be dropped again; the ones
    // before it belong to earlier pictures.
    const size_t firstNew = mTiles.size();
    picture.tiles.resize(print.tiles.size());
    for (size_t t = 0; t < print.tiles.size(); ++t)
    {
        const int x = static_cast<int>(t % static_cast<size_t>(across)) * kTile;
        const int y = static_cast<int>(t / static_cast<size_t>(across)) * kTile;
        picture.tiles[t] = KeepTile(surface, x, y, print.tiles[t]);
        // The shared total does not hold this picture's new tiles yet, so they are added here.
        // Checking at each tile stops a picture that is too large before all its tiles are
        // allocated.
        if (sAllBytes.load() + (mTiles.size() - firstNew) * kTileBytes > sBudget.load())
        {
            ForgetTilesFrom(firstNew);
            return -1;
        }
    }
    // Kept whole or not at all.
    const size_t bytes = (mTiles.size() - firstNew) * kTileBytes;
    // Another pool may reserve at the same time. A failed exchange loads the current total into
    // `all`, and the budget is checked again before the next try.
    size_t all = sAllBytes.load();
    do
    {
        if (all + bytes > sBudget.load())
        {
            ForgetTilesFrom(firstNew);
            return -1;
        }
    } while (!sAllBytes.compare_exchange_weak(all, all + bytes));
    mBytes += bytes;
    // A picture of the same tiles as one held already has its visible pixels too.
    auto same = std::find_if(mPictures.begin(), mPictures.end(), [&](const Picture& held) {
        return held.print->w == print.w && held.print->h == print.h && held.tiles == picture.tiles;
    });
    picture.extent = same != mPictures.end() ? same->extent
                                             : TTextureExtent::OfPixels(surface->pixels, surface->pitch,
                                                                        SDL_PIXELFORMAT_ARGB8888, surface->w, surface->h);
    mPictures.push_back(std::move(picture));
    return Count() - 1;
}

void TTiledPictures::ForgetTilesFrom(size_t first)
{
    // The hash entries must go along with the tiles: one left behind would point past the end of
    // mTiles, or later at a tile with other pixels.
    for (auto it = mByHash.begin(); it != mByHash.end();)
        it = it->second >= first ? mByHash.erase(it) : std::next(it);
    mTiles.resize(first);
}

uint32_t TTiledPictures::KeepTile(const SDL_Surface* surface, int x, int y, uint64_t hash)
{
    const int w = std::min(kTile, surface->w - x), h = std::min(kTile, surface->h - y);
    // The hash only finds candidates and the bytes decide, so two different tiles with one hash
    // are both stored.
    auto range = mByHash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
    {
        const uint32_t* kept = mTiles[it->second].get();
        bool same = true;
        for (int row = 0; row < h && same; ++row)
            same = std::memcmp(kept + static_cast<size_t>(row) * kTile, PixelAt(surface, x, y + row),
                               static_cast<size_t>(w) * 4) == 0;
        if (same)
            return it->second;
    }
    // Zeroed, because an edge tile fills just its top-left w x h pixels.
    Tile tile(new uint32_t[static_cast<size_t>(kTile) * kTile]());
    for (int row = 0; row < h; ++row)
        std::memcpy(tile.get() + static_cast<size_t>(row) * kTile, PixelAt(surface, x, y + row),
                    static_cast<size_t>(w) * 4);
    const auto index = static_cast<uint32_t>(mTiles.size());
    mTiles.push_back(std::move(tile));
    mByHash.emplace(hash, index);
    return index;
}

const uint32_t* TTiledPictures::TileAt(int picture, int x, int y) const
{
    const Picture& p = mPictures[static_cast<size_t>(picture)];
    const int across = (p.print->w + kTile - 1) / kTile;
    // Any (x, y) inside a tile gives that tile's first pixel: (1599, 899) in a 1600 wide picture
    // is tile 14 * 25 + 24 = 374. The position must lie within the picture.
    const size_t t = static_cast<size_t>(y / kTile) * static_cast<size_t>(across) + static_cast<size_t>(x / kTile);
    return mTiles[p.tiles[t]].get();
}

} // namespace kivra_sdl2
