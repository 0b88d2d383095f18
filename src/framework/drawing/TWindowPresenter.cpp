#include "TWindowPresenter.h"

#define GLX_GLXEXT_PROTOTYPES
#include <GL/glx.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

namespace kivra_sdl2
{

namespace
{
std::atomic<bool> gCopyingAllowed{true};

bool HasExtension(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)) != nullptr; at += length)
    {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}
} // namespace

void TWindowPresenter::AllowCopying(bool allowed)
{
    gCopyingAllowed = allowed;
}

bool TWindowPresenter::CanCopy(SDL_Window* window, SDL_Renderer* renderer, bool vsync)
{
    if (vsync || !gCopyingAllowed || !window || !renderer)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_RendererInfo info;
    if (!driver || std::strcmp(driver, "x11") != 0 || SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::strcmp(info.name, "opengl") != 0)
        return false;
    // The renderer's context is current on this thread once its drawing was flushed.
    SDL_RenderFlush(renderer);
    Display* display = glXGetCurrentDisplay();
    if (!display || glXGetCurrentDrawable() == 0)
        return false;
    return HasExtension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer");
}

void TWindowPresenter::Present(SDL_Window* window, SDL_Renderer* renderer, bool vsync, const SDL_Rect* area)
{
    if (renderer != mRenderer)
    {
        mRenderer = renderer;
        mCopies = CanCopy(window, renderer, vsync);
        mSwapped = false;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // The first frame is swapped (and any at a size GL has not taken up yet); the back buffer then
    // holds no frame, so the next one is drawn whole.
    if (!mCopies || !gCopyingAllowed || !mSwapped || w != mSwappedW || h != mSwappedH)
    {
        SDL_RenderPresent(renderer);
        mSwapped = true;
        mSwappedW = w;
        mSwappedH = h;
        mKeepsLastFrame = false;
        return;
    }
    mKeepsLastFrame = true;
    SDL_Rect shown{0, 0, w, h};
    if (area && !SDL_IntersectRect(area, &shown, &shown))
        return;
    SDL_RenderFlush(renderer);
    // GL counts rows from the bottom.
    glXCopySubBufferMESA(glXGetCurrentDisplay(), glXGetCurrentDrawable(), shown.x, h - shown.y - shown.h, shown.w,
                         shown.h);
}

bool TWindowPresenter::BeforeFrame(SDL_Window* window, SDL_Renderer* renderer)
{
    if (renderer != mRenderer || !mCopies || !mSwapped)
        return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w == mSwappedW && h == mSwappedH)
        return false;
    // GL takes up a new size of the window at a swap: one now shows the last frame again (the back
    // buffer still holds it), and the frame to come is drawn whole at the new size.
    SDL_Texture* target = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderPresent(renderer);
    SDL_SetRenderTarget(renderer, target);
    mSwappedW = w;
    mSwappedH = h;
    mKeepsLastFrame = false;
    return true;
}

SDL_Rect WindowAreaOf(const SDL_Rect& area, const SDL_Rect& source, const SDL_Rect& destination, bool turned)
{
    if (source.w <= 0 || source.h <= 0)
        return destination;
    const double sx = static_cast<double>(destination.w) / source.w;
    const double sy = static_cast<double>(destination.h) / source.h;
    double left = (area.x - source.x) * sx, right = (area.x + area.w - source.x) * sx;
    double top = (area.y - source.y) * sy, bottom = (area.y + area.h - source.y) * sy;
    if (turned)
    {
        std::swap(left, right);
        left = destination.w - left;
        right = destination.w - right;
        std::swap(top, bottom);
        top = destination.h - top;
        bottom = destination.h - bottom;
    }
    // A window pixel blends the back-buffer pixels next to where it samples: one back-buffer pixel
    // reaches that far into the window, and a pixel more for rounding.
    const int reachX = static_cast<int>(std::ceil(sx)) + 1, reachY = static_cast<int>(std::ceil(sy)) + 1;
    const int x = destination.x + static_cast<int>(std::floor(left)) - reachX;
    const int y = destination.y + static_cast<int>(std::floor(top)) - reachY;
    return SDL_Rect{x, y, destination.x + static_cast<int>(std::ceil(right)) + reachX - x,
                    destination.y + static_cast<int>(std::ceil(bottom)) + reachY - y};
}

} // namespace kivra_sdl2
