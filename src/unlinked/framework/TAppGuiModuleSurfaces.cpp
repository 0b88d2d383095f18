// Image helpers of the GUI module: images loaded from files, surfaces and the shared rectangles.

#include "TAppGuiModule.h"

#include "MyUtilsImages.h"

#include <cstdio>

namespace kivra_sdl2
{

// This is the storage behind CreateRect, as GlobalRect2 is behind CreateRect2. A returned pointer
// stays valid, but the next call of the same function overwrites what it points to, so at most one
// result of each can be in use at a time.
SDL_Rect GlobalRect{0, 0, 0, 0};
SDL_Rect GlobalRect2{0, 0, 0, 0};

// Only the path is used. The loaded texture is an intermediate: SubImage makes the result from its
// full size, and the intermediate is destroyed before returning.
SDL_Texture* TAppGuiModule::LoadImage(const std::string& path, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    if (path.empty())
        return nullptr;
    SDL_Texture* loaded = MyUtils::LoadTexture(mpGUIRendererStatic, path);
    if (!loaded)
    {
        std::printf("\n*******************TAppGuiModule::LoadImage: Unable to load image file: %s\n\n", path.c_str());
        return nullptr;
    }
    SDL_SetTextureBlendMode(loaded, SDL_BLENDMODE_BLEND);
    int w = 0, h = 0;
    SDL_QueryTexture(loaded, nullptr, nullptr, &w, &h);
    SDL_Texture* copy = SubImage(loaded, 0, 0, w, h);
    SDL_DestroyTexture(loaded);
    return copy;
}

SDL_Surface* TAppGuiModule::LoadSurface(const std::string& path, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    if (path.empty())
        return nullptr;
    SDL_Surface* loaded = MyUtils::LoadSurface(path);
    if (!loaded)
    {
        std::printf("Error loading: %s\n", path.c_str());
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_BLEND);
    return loaded;
}

// The alpha mask is 0, so the surface has no alpha channel, and the alpha passed to the fill has
// no effect. Transparency comes from the colour key: with 255, 0, 255 each pixel is filled with
// 0x00ff00ff, and a blit from this surface skips such pixels until something else is drawn over
// them.
SDL_Surface* TAppGuiModule::CreateSurface(SDL_Surface*, int width, int height, int, int tR, int tG, int tB, int)
{
    SDL_Surface* surface = SDL_CreateRGBSurface(0, width, height, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0);
    if (!surface)
        return nullptr;
    const Uint8 r = static_cast<Uint8>(tR), g = static_cast<Uint8>(tG), b = static_cast<Uint8>(tB);
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, r, g, b));
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, r, g, b, 0));
    return surface;
}

// The part is a new surface and the source is left as it is. SDL clips the blit to the source, so
// whatever the rectangle covers outside it keeps the key colour and stays transparent.
SDL_Surface* TAppGuiModule::SubSurface(SDL_Surface* source, int x, int y, int w, int h)
{
    if (!source)
        return nullptr;
    SDL_Surface* part = CreateSurface(nullptr, w, h, 1, 255, 0, 255, 32);
    if (!part)
        return nullptr;
    SDL_Rect from{x, y, w, h};
    SDL_BlitSurface(source, &from, part, nullptr);
    return part;
}

SDL_Rect* TAppGuiModule::CreateRect(int x, int y, int w, int h)
{
    GlobalRect = SDL_Rect{x, y, w, h};
    return &GlobalRect;
}

SDL_Rect* TAppGuiModule::CreateRect2(int x, int y, int w, int h)
{
    GlobalRect2 = SDL_Rect{x, y, w, h};
    return &GlobalRect2;
}

} // namespace kivra_sdl2
