#include "TWindowEnlarger.h"

#include <GL/gl.h>

namespace kivra_sdl2
{
namespace
{

bool IsRgbaWords(Uint32 format)
{
    return !SDL_ISPIXELFORMAT_FOURCC(format) && SDL_BYTESPERPIXEL(format) == 4;
}

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer)
{
    SDL_Rect both;
    return SDL_IntersectRect(&inner, &outer, &both) && SDL_RectEquals(&both, &inner);
}

} // namespace

bool TWindowEnlarger::Usable(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source,
                             const SDL_Rect& destination, const SDL_Rect& place, TWindowPresenter& presenter)
{
    Uint32 format = 0;
    int fromW = 0, fromH = 0, w = 0, h = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    if (!renderer || !from || SDL_GetRenderTarget(renderer) != nullptr ||
        SDL_QueryTexture(from, &format, nullptr, &fromW, &fromH) != 0 || !IsRgbaWords(format) ||
        SDL_GetTextureBlendMode(from, &blend) != 0 || blend != SDL_BLENDMODE_NONE ||
        SDL_GetTextureScaleMode(from, &scale) != 0 || scale == SDL_ScaleModeNearest ||
        SDL_GetRendererOutputSize(renderer, &w, &h) != 0)
        return false;
    Uint8 r = 0, g = 0, b = 0, a = 0;
    if (SDL_GetTextureColorMod(from, &r, &g, &b) != 0 || SDL_GetTextureAlphaMod(from, &a) != 0 || r != 255 ||
        g != 255 || b != 255 || a != 255)
        return false;
    const SDL_Rect whole{0, 0, fromW, fromH}, window{0, 0, w, h};
    // (SDL stretches the window's viewport and scale onto the window: drawn without either, it is 1 to 1.)
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    float scaleX = 0.0f, scaleY = 0.0f;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    const bool stretched = destination.w != fromW || destination.h != fromH;
    return stretched && SDL_RectEquals(&source, &whole) && SDL_RectEquals(&viewport, &window) && scaleX == 1.0f &&
           scaleY == 1.0f && place.w > 0 && place.h > 0 && Inside(place, destination) && Inside(place, window) &&
           presenter.Software(renderer);
}

bool TWindowEnlarger::Read(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& area)
{
    Uint32 format = 0;
    SDL_QueryTexture(from, &format, nullptr, nullptr, nullptr);
    mSource.resize(static_cast<size_t>(area.w) * static_cast<size_t>(area.h));
    SDL_Texture* const target = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, from) != 0)
        return false;
    // Reading pixels changes GL's row length and alignment for reading; whatever reads pixels next with
    // GL's defaults (a screenshot tool, a test) would write rows apart by this area's width. They are
    // put back as they were.
    GLint rowLength = 0, alignment = 4;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    const bool read = ReadTexture(renderer, format, area) ||
                      SDL_RenderReadPixels(renderer, &area, format, mSource.data(), area.w * 4) == 0;
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    SDL_SetRenderTarget(renderer, target);
    return read;
}

bool TWindowEnlarger::ReadTexture(SDL_Renderer* renderer, Uint32 format, const SDL_Rect& area)
{
    // GL's names of the texture formats SDL's renderer keeps as they are; a texture target keeps its top
    // row in GL's row 0, so its rows need no turning. SDL's own read goes through a buffer of its own
    // and a copy of it into ours: for the area under a live video, a frame's read twice over.
    GLenum layout = 0;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888)
        layout = GL_BGRA;
    else if (format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_BGR888)
        layout = GL_RGBA;
    if (layout == 0 || SDL_GL_GetCurrentWindow() != SDL_RenderGetWindow(renderer))
        return false;
    // (What SDL has queued is drawn first.)
    SDL_RenderFlush(renderer);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, area.w);
    glReadPixels(area.x, area.y, area.w, area.h, layout, GL_UNSIGNED_INT_8_8_8_8_REV, mSource.data());
    return glGetError() == GL_NO_ERROR;
}

bool TWindowEnlarger::Stage(SDL_Renderer* renderer, Uint32 format)
{
    int w = 0, h = 0, stageW = 0, stageH = 0;
    Uint32 stageFormat = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    if (mStage && SDL_QueryTexture(mStage, &stageFormat, nullptr, &stageW, &stageH) == 0 && stageW == w &&
        stageH == h && stageFormat == format)
        return true;
    Forget();
    mStage = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!mStage)
        return false;
    // Copied one to one and as it is: the window takes its pixels unchanged.
    SDL_SetTextureBlendMode(mStage, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(mStage, SDL_ScaleModeNearest);
    return true;
}

bool TWindowEnlarger::Copy(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source,
                           const SDL_Rect& destination, const SDL_Rect& place, TWindowPresenter& presenter)
{
    if (!Usable(renderer, from, source, destination, place, presenter))
        return false;
    if (renderer != mRenderer)
    {
        // (A texture of another renderer went with it, or goes with it.)
        mStage = nullptr;
        mRenderer = renderer;
    }
    Uint32 format = 0;
    int fromW = 0, fromH = 0;
    SDL_QueryTexture(from, &format, nullptr, &fromW, &fromH);
    const TSmoothSamples across = SmoothSamples(fromW, destination.w, place.x - destination.x, place.w);
    const TSmoothSamples down = SmoothSamples(fromH, destination.h, place.y - destination.y, place.h);
    SDL_Rect area{0, 0, 0, 0};
    SmoothSpan(across, &area.x, &area.w);
    SmoothSpan(down, &area.y, &area.h);
    if (!Read(renderer, from, area) || !Stage(renderer, format))
        return false;
    mScaled.resize(static_cast<size_t>(place.w) * static_cast<size_t>(place.h));
    SmoothScale(mSource.data(), area.w, area.x, area.y, across, down, mScaled.data(), place.w, mRows);
    if (SDL_UpdateTexture(mStage, &place, mScaled.data(), place.w * 4) != 0)
        return false;
    if (!presenter.CopyInPlace(renderer, mStage, place) && SDL_RenderCopy(renderer, mStage, &place, &place) != 0)
        return false;
    ++mCopies;
    return true;
}

void TWindowEnlarger::Forget()
{
    if (mStage)
        SDL_DestroyTexture(mStage);
    mStage = nullptr;
}

} // namespace kivra_sdl2
