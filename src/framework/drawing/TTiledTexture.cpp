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
        std::lock_guard<std::mutex> lock(sHoldersLock);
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

SDL_Texture* TTiledTexture::Show(SDL_Renderer* renderer, const TTiledPictures& pictures, int picture, Uint32 now)
{
    if (picture < 0 || picture >= pictures.Count())
        return nullptr;
    mShownAt = now;
    if (mTexture && &pictures == mPictures && picture == mShown)
        return mTexture;
    const int w = pictures.Width(picture), h = pictures.Height(picture);
    int heldW = 0, heldH = 0;
    if (mTexture && (SDL_QueryTexture(mTexture, nullptr, nullptr, &heldW, &heldH) != 0 || heldW != w || heldH != h))
        Release();
    TProfiledStep step(renderer, "tiled picture changed in its texture");
    if (!mTexture)
    {
        mTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!mTexture)
            return nullptr;
        {
            std::lock_guard<std::mutex> lock(sHoldersLock);
            sHolders.push_back(this);
            sBytes += BytesOf(mTexture);
        }
        Upload(pictures, picture, SDL_Rect{0, 0, w, h});
    }
    else
    {
        const TTilePrint& before = *pictures.PrintOf(mShown);
        const TTilePrint& now = *pictures.PrintOf(picture);
        for (const SDL_Rect& area : now.Differences(before))
            Upload(pictures, picture, area);
    }
    mPictures = &pictures;
    mShown = picture;
    TFrameRecorder::Instance().Holds(mTexture, pictures.ExtentOf(picture), pictures.PrintOf(picture));
    return mTexture;
}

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

void TTiledTexture::Release()
{
    if (mTexture)
    {
        {
            std::lock_guard<std::mutex> lock(sHoldersLock);
            sHolders.erase(std::remove(sHolders.begin(), sHolders.end(), this), sHolders.end());
            sBytes -= BytesOf(mTexture);
        }
        SDL_DestroyTexture(mTexture);
    }
    mTexture = nullptr;
    mPictures = nullptr;
    mShown = -1;
}

} // namespace kivra_sdl2
