#pragma once
// Images of the artwork folder: the folder name, loaders for textures and surfaces that fall back
// over other file extensions, the two name-keyed caches, and pixel helpers for converting a
// surface to grey.
//
// Everything here runs on the draw thread; the caches and the folder name are not locked.
// LoadTexture and LoadSurface touch no shared state and may run on any thread.

#include "TMappedData.h"

#include <SDL.h>

#include <cstdint>
#include <string>

namespace MyUtils
{

// The artwork folder; every asset path is this text followed directly by a relative name.
const std::string& ImageDir();
void SetImageDir(const std::string& Dir);

// Splits a path at the last "." of its last component: {name, extension with its dot}. Without
// such a dot the extension is empty. A dot in a folder name never splits.
void SplitImagePath(const std::string& path, std::string& filename, std::string& extension);

// A new texture or surface from the file, owned by the caller, or null. When the path itself does
// not load, the same name with ".png", ".jpg", ".jpeg", ".webp", ".tiff", ".gif", ".exif" and
// ".bmp" is tried in turn; both the fallback and the failure are reported on standard output.
SDL_Texture* LoadTexture(SDL_Renderer* renderer, const std::string& path);
SDL_Surface* LoadSurface(const std::string& path);

// A program whose start is cut short loads no more pictures it would never show: once stopped,
// every load above returns null at once, without a report, until loading is resumed. Any thread.
void StopLoadingPictures();
void ResumeLoadingPictures();
bool LoadingPicturesStopped();
// How many pictures the loads above have made in this process (any thread).
uint64_t PicturesLoaded();

// Texture cache: relative name → texture made on the renderer of the first request.
class SDLTextures : public TMappedData<SDL_Texture*>
{
public:
    SDL_Texture* Get(SDL_Renderer* renderer, const std::string& Name);
    // Destroys every cached texture and empties the cache.
    void Destroy();

    SDL_Renderer* pRenderer = nullptr;

protected:
    SDL_Texture* CreateNew(const std::string& Name) override;
};

// Surface cache: relative name → surface.
class SDLSurfaces : public TMappedData<SDL_Surface*>
{
public:
    SDL_Surface* Get(const std::string& Name);
    // Frees every cached surface and empties the cache.
    void Destroy();

protected:
    SDL_Surface* CreateNew(const std::string& Name) override;
};

extern SDLTextures loaderTexture;
extern SDLSurfaces loaderSurface;

// Cached images by name relative to the image folder; the caches own them. Null when the file
// cannot be loaded (and the next request tries again).
SDL_Texture* GetTexture(SDL_Renderer* renderer, const std::string& Name);
SDL_Surface* GetSurface(const std::string& Name);
// Frees everything cached (surfaces, then textures). Must run before the renderer is destroyed.
void DestroyImages();

// One pixel of 1 to 4 bytes in the machine's memory order (3 bytes: low byte first); 0 for any
// other size.
uint32_t GetPixel(const uint8_t* pixelStart, int bytesPerPixel);
// The inverse of GetPixel; nothing for sizes outside 1 to 4.
void SetPixel(uint8_t* pixelStart, int bytesPerPixel, const uint32_t* pixelValue);
// Turns the surface grey in place (luminance of the stored components, sRGB-encoded), keeping alpha.
void SDL_ConvertToGrayscale(SDL_Surface* surf);

} // namespace MyUtils
