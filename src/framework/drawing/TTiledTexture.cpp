/*
 * Shows tiled pictures through one texture, uploading just the tiles that differ from the picture
 * it holds. Show makes the texture large enough, uploads the differences or the whole picture,
 * repeats the picture's edges and remembers its print for the next call. Objects with a texture
 * are listed in sHolders, with their bytes in sBytes, both under one lock, so that ReleaseUnshown
 * can free those not shown for a while.
 */
#include "TTiledTexture.h"

#include "TDrawProfile.h"
#include "TFrameRecorder.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kivra_sdl2
{

namespace
{
// The objects that hold a texture.
std::mutex sHoldersLock;
std::vector<TTiledTexture*> sHolders;
size_t sBytes = 0;

size_t BytesOf(SDL_Texture* texture)
{
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    return static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
}
} // namespace

void TTiledTexture::ReleaseUnshown(Uint32 now, Uint32 unshownMs)
{
    std::vector<TTiledTexture*> unshown;
    {
        // Only collected under the lock: Release takes the same mutex, which is not recursive, and
        // removes the holder from the list being walked.
        std::lock_guard<std::mutex> lock(sHoldersLock);
        // The unsigned difference stays right when the millisecond count wraps, provided `now` is
        // not earlier than mShownAt.
        for (TTiledTexture* holder : sHolders)
            if (now - holder->mShownAt > unshownMs)
                unshown.push_back(holder);
    }
    for (TTiledTexture* holder : unshown)
        holder->Release();
}

size_t TTiledTexture::AllBytes()
{
    std::lock_guard<std::mutex> lock(sHoldersLock);
    return sBytes;
}

SDL_Texture* TTiledTexture::Show(SDL_Renderer* renderer, const TTiledPictures& pictures, int picture, Uint32 now,
                                 SDL_Rect* source)
{
    if (picture < 0 || picture >= pictures.Count())
        return nullptr;
    // Set before the early return below, so a picture that stays on show also keeps its texture
    // from being released.
    mShownAt = now;
    const int w = pictures.Width(picture), h = pictures.Height(picture);
    *source = SDL_Rect{0, 0, w, h};
    const std::shared_ptr<const TTilePrint>& print = pictures.PrintOf(picture);
    // (Pictures of one print hold the same pixels, whichever pool they are in.)
    if (mTexture && print == mHeld)
        return mTexture;
    TProfiledStep step(renderer, "tiled picture changed in its texture");
    if (!MakeRoomFor(renderer, w, h))
        return nullptr;
    // When MakeRoomFor made a new texture, Release has cleared mHeld, so the whole picture is
    // uploaded. The same happens when the picture's size changes within the old texture.
    if (mHeld && mHeld->Comparable(*print))
    {
        // The repeated edges copy the picture's last column and row, so they go stale only when a
        // changed area touches the right or bottom border.
        bool edgeChanged = false;
        for (const SDL_Rect& area : print->Differences(*mHeld))
        {
            Upload(pictures, picture, area);
            edgeChanged = edgeChanged || area.x + area.w == w || area.y + area.h == h;
        }
        if (edgeChanged)
            RepeatEdges(pictures, picture);
    }
    else
    {
        Upload(pictures, picture, *source);
        RepeatEdges(pictures, picture);
    }
    // Sharing the print keeps it alive, so no other print can get its address and pass the pointer
    // comparison above.
    mHeld = print;
    TFrameRecorder::Instance().Holds(mTexture, pictures.ExtentOf(picture), print);
    return mTexture;
}

bool TTiledTexture::MakeRoomFor(SDL_Renderer* renderer, int w, int h)
{
    if (mTexture && w <= mW && h <= mH)
        return true;
    // As large as every picture shown since it was made.
    const int madeW = mTexture ? std::max(w, mW) : w, madeH = mTexture ? std::max(h, mH) : h;
    // Release zeroes mW and mH, so the new size is worked out before it. The texture only grows:
    // 800x600 followed by a 600x700 picture makes 800x700.
    Release();
    mTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, madeW, madeH);
    if (!mTexture)
        return false;
    mW = madeW;
    mH = madeH;
    std::lock_guard<std::mutex> lock(sHoldersLock);
    sHolders.push_back(this);
    sBytes += BytesOf(mTexture);
    return true;
}

// `area` must start at a tile corner and end at a tile border or the picture's edge, as the areas
// from Differences do, because whole tiles are uploaded.
void TTiledTexture::Upload(const TTiledPictures& pictures, int picture, const SDL_Rect& area)
{
    const int kTile = TTiledPictures::kTile;
    for (int y = area.y; y < area.y + area.h; y += kTile)
        for (int x = area.x; x < area.x + area.w; x += kTile)
        {
            const SDL_Rect tile{x, y, std::min(kTile, pictures.Width(picture) - x),
                                std::min(kTile, pictures.Height(picture) - y)};
            SDL_UpdateTexture(mTexture, &tile, pictures.TileAt(picture, x, y), kTile * 4);
        }
}

// A smoothing filter may read one texel past the picture, where a larger earlier picture can have
// left its own pixels; a copy of the last column and row is put there.
void TTiledTexture::RepeatEdges(const TTiledPictures& pictures, int picture)
{
    const int kTile = TTiledPictures::kTile;
    const int w = pictures.Width(picture), h = pictures.Height(picture);
    auto texel = [&](int x, int y) {
        return pictures.TileAt(picture, x, y)[static_cast<size_t>(y % kTile) * kTile + static_cast<size_t>(x % kTile)];
    };
    if (mW > w)
    {
        // The column right of the picture, down to the corner below it when the texture is taller.
        const int rows = std::min(mH, h + 1);
        // For an 800x600 picture in a 1600x900 texture this is 601 rows at x = 800, the last
        // repeating the pixel at (799, 599).
        mEdge.resize(static_cast<size_t>(rows));
        for (int y = 0; y < rows; ++y)
            mEdge[static_cast<size_t>(y)] = texel(w - 1, std::min(y, h - 1));
        const SDL_Rect column{w, 0, 1, rows};
        SDL_UpdateTexture(mTexture, &column, mEdge.data(), 4);
    }
    if (mH > h)
    {
        mEdge.resize(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            mEdge[static_cast<size_t>(x)] = texel(x, h - 1);
        const SDL_Rect row{0, h, w, 1};
        SDL_UpdateTexture(mTexture, &row, mEdge.data(), w * 4);
    }
}

void TTiledTexture::Release()
{
    if (mTexture)
    {
        {
            std::lock_guard<std::mutex> lock(sHoldersLock);
            sHolders.erase(std::remove(sHolders.begin(), sHolders.end(), this), sHolders.end());
            // BytesOf asks the texture for its size, so this must come before the texture is
            // destroyed.
            sBytes -= BytesOf(mTexture);
        }
        SDL_DestroyTexture(mTexture);
    }
    mTexture = nullptr;
    mW = 0;
    mH = 0;
    mHeld.reset();
}

} // namespace kivra_sdl2
