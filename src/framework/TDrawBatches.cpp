#include "TDrawBatches.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

namespace kivra_sdl2
{

namespace
{
// Runs SDL's queued commands; true when the renderer's GL context is then current on this thread
// (running commands makes it current; with none queued, it may be another renderer's).
bool FlushToGl(SDL_Renderer* renderer)
{
    SDL_RenderFlush(renderer);
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    return window && SDL_GL_GetCurrentContext() && SDL_GL_GetCurrentWindow() == window;
}
} // namespace

bool TDrawBatches::IsPlainCopy(SDL_Texture* texture, double angle, SDL_RendererFlip flip)
{
    Uint32 format = 0;
    if (!texture || SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0)
        return false;
    return std::fmod(angle, 360.0) == 0.0 && flip == SDL_FLIP_NONE && !SDL_ISPIXELFORMAT_FOURCC(format);
}

bool TDrawBatches::Batches(SDL_Renderer* renderer)
{
    if (renderer != mRenderer)
    {
        mRenderer = renderer;
        mKnown = false;
        mSoftware = false;
        mKind = Kind::NONE;
    }
    if (!mKnown)
    {
        SDL_RendererInfo info;
        if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0)
        {
            mKnown = true;
            return false;
        }
        if (!FlushToGl(renderer))
            return false; // asked again once the context is known to be this renderer's
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        mSoftware = name && std::strstr(name, "llvmpipe");
        mKnown = true;
    }
    return mSoftware;
}

void TDrawBatches::BeforeCopy(SDL_Renderer* renderer, bool plain)
{
    if (!Batches(renderer))
        return;
    const Kind kind = plain ? Kind::PLAIN : Kind::OTHER;
    if (mKind != Kind::NONE && mKind != kind)
        Submit(renderer);
    mKind = kind;
}

void TDrawBatches::Submit(SDL_Renderer* renderer)
{
    mKind = Kind::NONE;
    if (Batches(renderer) && FlushToGl(renderer))
        glFlush();
}

void TDrawBatches::Forget(SDL_Renderer* renderer)
{
    if (renderer == mRenderer)
    {
        mRenderer = nullptr;
        mKnown = false;
        mKind = Kind::NONE;
    }
}

} // namespace kivra_sdl2
