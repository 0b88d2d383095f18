/*
 * Loads pictures from disk, trying other extensions when a name fails, and offers them through one
 * texture cache and one surface cache. A cached request goes through Get to GetData, while
 * CreateNew turns the relative name into a path in the image folder and calls the loader. The
 * loaders share two atomics, a stop flag and a counter of successful loads. The remaining code
 * reads and writes raw pixels to turn a surface grey.
 */
#include "MyUtilsImages.h"

#include <SDL_image.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace MyUtils
{

namespace
{
std::string mImageDir;

const char* const kFallbackExtensions[] = {".png", ".jpg", ".jpeg", ".webp", ".tiff", ".gif", ".exif", ".bmp"};

// Relaxed order is enough for both atomics, since no other data is published through them.
std::atomic<bool> gLoadingStopped{false};
std::atomic<uint64_t> gPicturesLoaded{0};

// Passes the pointer through unchanged and counts it only when it is not null, so failed attempts
// leave the total alone.
template <typename T> T* Counted(T* loaded)
{
    if (loaded)
        gPicturesLoaded.fetch_add(1, std::memory_order_relaxed);
    return loaded;
}

// Loads path, falling back over the other extensions; Load is the loader of one exact name.
template <typename T, typename Load>
T* LoadWithFallback(const std::string& path, Load load)
{
    // Tested before the first attempt, so a stopped load prints nothing.
    if (LoadingPicturesStopped())
        return nullptr;
    if (T* loaded = Counted(load(path)))
        return loaded;
    std::string filename, extension;
    SplitImagePath(path, filename, extension);
    // The extension is replaced, not appended: "art/logo.jpg" tries "art/logo.png" first. The list
    // may repeat the name that has just failed, which costs one more attempt.
    for (const char* fallback : kFallbackExtensions)
    {
        // The flag is read again before each candidate, so a stop takes effect in the middle of
        // the list and skips the failure report.
        if (LoadingPicturesStopped())
            return nullptr;
        const std::string candidate = filename + fallback;
        if (T* loaded = Counted(load(candidate)))
        {
            std::printf("\n******************* Tried to load image file %s, but loaded %s!!!\n\n", path.c_str(),
                        candidate.c_str());
            return loaded;
        }
    }
    std::printf("\n******************* Unable to load image file %s!!!\n\n", filename.c_str());
    return nullptr;
}
} // namespace

SDLTextures loaderTexture;
SDLSurfaces loaderSurface;

const std::string& ImageDir()
{
    return mImageDir;
}

void SetImageDir(const std::string& Dir)
{
    mImageDir = Dir;
}

void SplitImagePath(const std::string& path, std::string& filename, std::string& extension)
{
    const std::string::size_type dot = path.rfind('.');
    const std::string::size_type slash = path.rfind('/');
    // In "art.v2/logo" the dot is at 3 and the slash at 6, so the dot belongs to the folder and
    // the whole path is the name. "art/logo.png" splits into "art/logo" and ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    {
        filename = path;
        extension.clear();
        return;
    }
    filename = path.substr(0, dot);
    extension = path.substr(dot);
}

SDL_Texture* LoadTexture(SDL_Renderer* renderer, const std::string& path)
{
    // Through a surface (as IMG_LoadTexture does), so that the texture is known to hold its pixels.
    return LoadWithFallback<SDL_Texture>(path, [renderer](const std::string& name) {
        SDL_Surface* surface = IMG_Load(name.c_str());
        if (!surface)
            return static_cast<SDL_Texture*>(nullptr);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        // The surface is freed whether or not the texture was made. A null texture counts as a
        // failed load, so the next extension is tried.
        SDL_FreeSurface(surface);
        return texture;
    });
}

SDL_Surface* LoadSurface(const std::string& path)
{
    return LoadWithFallback<SDL_Surface>(path, [](const std::string& name) { return IMG_Load(name.c_str()); });
}

void StopLoadingPictures()
{
    gLoadingStopped.store(true, std::memory_order_relaxed);
}

void ResumeLoadingPictures()
{
    gLoadingStopped.store(false, std::memory_order_relaxed);
}

bool LoadingPicturesStopped()
{
    return gLoadingStopped.load(std::memory_order_relaxed);
}

uint64_t PicturesLoaded()
{
    return gPicturesLoaded.load(std::memory_order_relaxed);
}

SDL_Texture* SDLTextures::Get(SDL_Renderer* renderer, const std::string& Name)
{
    // CreateNew receives only a name, so the renderer has to be stored before GetData is called.
    pRenderer = renderer;
    return GetData(Name);
}

void SDLTextures::Destroy()
{
    for (Element& e : mMappedData)
        SDL_DestroyTexture(e.Data);
    // Emptied after the loop so that no entry keeps a pointer to a destroyed texture.
    mMappedData.clear();
}

SDL_Texture* SDLTextures::CreateNew(const std::string& Name)
{
    // No separator is inserted, so the folder text must bring its own trailing slash.
    return LoadTexture(pRenderer, ImageDir() + Name);
}

SDL_Surface* SDLSurfaces::Get(const std::string& Name)
{
    return GetData(Name);
}

void SDLSurfaces::Destroy()
{
    for (Element& e : mMappedData)
        SDL_FreeSurface(e.Data);
    mMappedData.clear();
}

SDL_Surface* SDLSurfaces::CreateNew(const std::string& Name)
{
    return LoadSurface(ImageDir() + Name);
}

SDL_Texture* GetTexture(SDL_Renderer* renderer, const std::string& Name)
{
    return loaderTexture.Get(renderer, Name);
}

SDL_Surface* GetSurface(const std::string& Name)
{
    return loaderSurface.Get(Name);
}

void DestroyImages()
{
    loaderSurface.Destroy();
    loaderTexture.Destroy();
}

uint32_t GetPixel(const uint8_t* pixelStart, int bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 1:
        return pixelStart[0];
    case 2:
    {
        uint16_t value;
        // Copied rather than read through a cast pointer, because the pixel address need not be
        // aligned for the wider type.
        std::memcpy(&value, pixelStart, sizeof value);
        return value;
    }
    case 3:
        // Bytes 11 22 33 in hexadecimal give 0x332211, the order SetPixel writes back.
        return pixelStart[0] | (pixelStart[1] << 8) | (pixelStart[2] << 16);
    case 4:
    {
        uint32_t value;
        std::memcpy(&value, pixelStart, sizeof value);
        return value;
    }
    default:
        return 0;
    }
}

void SetPixel(uint8_t* pixelStart, int bytesPerPixel, const uint32_t* pixelValue)
{
    const uint32_t value = *pixelValue;
    switch (bytesPerPixel)
    {
    case 1:
        pixelStart[0] = static_cast<uint8_t>(value);
        break;
    case 2:
    {
        // Bits above the pixel size are dropped.
        const uint16_t narrow = static_cast<uint16_t>(value);
        std::memcpy(pixelStart, &narrow, sizeof narrow);
        break;
    }
    case 3:
        pixelStart[0] = static_cast<uint8_t>(value);
        pixelStart[1] = static_cast<uint8_t>(value >> 8);
        pixelStart[2] = static_cast<uint8_t>(value >> 16);
        break;
    case 4:
        std::memcpy(pixelStart, &value, sizeof value);
        break;
    default:
        break;
    }
}

namespace
{
// Grey level 0..255 of a colour: luminance of the stored components, encoded with the sRGB curve.
Uint8 GreyOf(Uint8 r, Uint8 g, Uint8 b)
{
    // The weights add up to 1, so black stays 0 and white stays 255. A mid grey of 128 gives y
    // 0.502 and comes out as 188, so converting the same surface twice brightens it further.
    const double y = 0.2126 * (r / 255.0) + 0.7152 * (g / 255.0) + 0.0722 * (b / 255.0);
    const double encoded = y > 0.0031308 ? 1.055 * std::pow(y, 0.4166666666666667) - 0.055 : 12.92 * y;
    return static_cast<Uint8>(std::lround(encoded * 255.0));
}
} // namespace

void SDL_ConvertToGrayscale(SDL_Surface* surf)
{
    if (!surf)
        return;
    // True only when a lock was needed and obtained, which keeps the unlock at the end paired with
    // it.
    const bool locked = SDL_MUSTLOCK(surf) && SDL_LockSurface(surf) == 0;
    uint8_t* pixels = static_cast<uint8_t*>(surf->pixels);
    const int bytesPerPixel = surf->format->BytesPerPixel;
    for (int y = 0; y < surf->h; ++y)
    {
        // Rows are pitch bytes apart, which can be more than width times pixel size. The offset is
        // widened before multiplying so that a large surface does not overflow int.
        uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * surf->pitch;
        for (int x = 0; x < surf->w; ++x)
        {
            uint8_t* pixel = row + static_cast<ptrdiff_t>(x) * bytesPerPixel;
            Uint8 r, g, b, a;
            SDL_GetRGBA(GetPixel(pixel, bytesPerPixel), surf->format, &r, &g, &b, &a);
            const Uint8 grey = GreyOf(r, g, b);
            const uint32_t value = SDL_MapRGBA(surf->format, grey, grey, grey, a);
            SetPixel(pixel, bytesPerPixel, &value);
        }
    }
    if (locked)
        SDL_UnlockSurface(surf);
}

} // namespace MyUtils
