#pragma once
// Large pictures kept on the processor as tiles, every distinct tile once.
//
// The frames of a full-screen animation (the jackpot win's presentation: 44 frames of 1,600x900) cost
// 5.76 MB each as textures, and mostly hold the same pixels: their frames differ only in a band. Cut
// into the 64x64 tiles of their prints (TTilePrint), a tile that another frame (or another place of
// the same frame) holds already is kept once: the pictures cost their distinct tiles. A picture is
// shown through one texture (TTiledTexture) that is changed only in the tiles where the next picture
// differs from the one it shows.
//
// All pools together hold at most kBudgetBytes of tiles (the one place where that size is set): a
// picture that would take them past it is not kept. A pool gives its tiles back when it goes.
//
// Pictures are added by one thread (a loader) and read once it is done; a pool is not locked.

#include "TTextureExtent.h"
#include "TTilePrint.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kivra_sdl2
{

class TTiledPictures
{
public:
    static constexpr int kTile = TTilePrint::kTile;
    // The tiles all pools may hold together.
    static constexpr size_t kBudgetBytes = size_t{96} * 1024 * 1024;
    // Pictures of at least this many pixels are worth keeping as tiles (smaller ones stay textures).
    static constexpr int kTiledPixels = 256 * 256;

    TTiledPictures() = default;
    TTiledPictures(const TTiledPictures&) = delete;
    TTiledPictures& operator=(const TTiledPictures&) = delete;
    ~TTiledPictures();

    // Adds a picture of SDL_PIXELFORMAT_ARGB8888 pixels: its number, or -1 when it would take the
    // pools past their budget (nothing is kept then) or the surface is not of that format.
    int Add(SDL_Surface* surface);

    int Count() const { return static_cast<int>(mPictures.size()); }
    int Width(int picture) const { return mPictures[static_cast<size_t>(picture)].print->w; }
    int Height(int picture) const { return mPictures[static_cast<size_t>(picture)].print->h; }
    const std::shared_ptr<const TTilePrint>& PrintOf(int picture) const
    {
        return mPictures[static_cast<size_t>(picture)].print;
    }
    const TTextureExtent& ExtentOf(int picture) const { return mPictures[static_cast<size_t>(picture)].extent; }
    // The pixels of the picture's tile at (x, y) (a tile's corner), rows kTile pixels apart.
    const uint32_t* TileAt(int picture, int x, int y) const;
    // The bytes of tiles this pool holds; of all pools together.
    size_t Bytes() const { return mBytes; }
    static size_t AllBytes();
    // The budget in force: kBudgetBytes, unless a test set another (SetBudget).
    static size_t Budget();
    static void SetBudget(size_t bytes);

private:
    struct Picture
    {
        std::shared_ptr<const TTilePrint> print;
        TTextureExtent extent;
        std::vector<uint32_t> tiles; // which kept tile each of its tiles is, row by row
    };
    // A tile's pixels, rows kTile pixels apart (an edge tile uses the top-left part).
    using Tile = std::unique_ptr<uint32_t[]>;

    // The kept tile equal to the picture's tile at (x, y) (`hash` its print), kept now when none is.
    uint32_t KeepTile(const SDL_Surface* surface, int x, int y, uint64_t hash);
    // Drops the kept tiles from that one on (a picture not kept after all).
    void ForgetTilesFrom(size_t first);

    std::vector<Picture> mPictures;
    std::vector<Tile> mTiles;
    // Kept tiles by the hash of their pixels (tiles of different pixels may share one).
    std::unordered_multimap<uint64_t, uint32_t> mByHash;
    size_t mBytes = 0;
};

} // namespace kivra_sdl2
