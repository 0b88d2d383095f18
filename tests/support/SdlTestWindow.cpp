#include "SdlTestWindow.h"

#include <SDL_image.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void PinGlDriver()
{
    static const bool pinned = [] {
        const char* const libraries[] = {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
        for (const char* library : libraries)
            dlopen(library, RTLD_NOW | RTLD_NODELETE); // a library that is missing is simply not pinned
        return true;
    }();
    (void)pinned;
}

SdlTestSession::SdlTestSession()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* display = std::getenv("DISPLAY");
    const bool virtualDisplay = display && *display;
    // With a display, its X server and nothing else: SDL would fall back to the offscreen driver
    // when a connection fails, and the test would run against another kind of window.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, virtualDisplay ? "x11" : "offscreen");
    PinGlDriver();
    // The virtual X server now and then refuses a connection when many were opened and closed
    // (EAGAIN, a reset): the connection is tried again.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        mOk = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (mOk || !virtualDisplay)
            break;
        SDL_Delay(50);
    }
    if (!mOk)
        std::printf("SDL video failed: %s\n", SDL_GetError());
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

SdlTestSession::~SdlTestSession()
{
    IMG_Quit();
    SDL_Quit();
}

TestWindow::TestWindow(int w, int h, Uint32 extraFlags)
{
    mWindow = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | extraFlags);
    if (!mWindow)
    {
        std::printf("SDL_CreateWindow failed: %s\n", SDL_GetError());
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!mRenderer)
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    if (mRenderer)
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
}

TestWindow::~TestWindow()
{
    if (mRenderer)
        SDL_DestroyRenderer(mRenderer);
    if (mWindow)
        SDL_DestroyWindow(mWindow);
}

bool DrawsWithOpenGl(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "opengl") == 0;
}

SDL_Color ReadPixel(SDL_Renderer* renderer, int x, int y)
{
    Uint32 pixel = 0;
    const SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, sizeof pixel);
    const Uint8* bytes = reinterpret_cast<const Uint8*>(&pixel);
    return SDL_Color{bytes[0], bytes[1], bytes[2], bytes[3]};
}

SDL_Color TexturePixel(SDL_Renderer* renderer, SDL_Texture* texture, int x, int y)
{
    SDL_Texture* before = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, texture);
    const SDL_Color c = ReadPixel(renderer, x, y);
    SDL_SetRenderTarget(renderer, before);
    return c;
}

SDL_Color SurfacePixel(SDL_Surface* surface, int x, int y)
{
    SDL_Color c{0, 0, 0, 0};
    if (surface->format->BytesPerPixel != 4)
    {
        // A conversion to a format with alpha would turn colour-keyed pixels transparent: only
        // surfaces of other sizes (which hold no such key here) are converted.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        if (rgba)
        {
            c = SurfacePixel(rgba, x, y);
            SDL_FreeSurface(rgba);
        }
        return c;
    }
    Uint32 value = 0;
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4, sizeof value);
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

SDL_Surface* MakeSolidSurface(int w, int h, SDL_Color color)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface)
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a));
    return surface;
}

SDL_Texture* MakeSolidTexture(SDL_Renderer* renderer, int w, int h, SDL_Color color)
{
    SDL_Surface* surface = MakeSolidSurface(w, h, color);
    if (!surface)
        return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture)
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

bool WriteSolidPng(const std::string& path, int w, int h, SDL_Color color)
{
    SDL_Surface* surface = MakeSolidSurface(w, h, color);
    if (!surface)
        return false;
    const bool written = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return written;
}

std::string ToString(const SDL_Color& c)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return text;
}
