// The program's SDL render calls as the frame recorder sees them: the linker sends every call of
// these functions from the program's own code here (--wrap, see src/CMakeLists.txt); each reaches
// SDL as __real_<name>, now or, when the recorder keeps it, when the frame is drawn. Each is checked
// to come from the draw thread first (debug builds). A texture the program makes gets the window's
// pixel layout here (TTextureStorage).

#include "TDrawThread.h"
#include "TFrameRecorderHooks.h"
#include "TFrameRecorderSdl.h"
#include "TLoopBeats.h"
#include "TTextureStorage.h"

using kivra_sdl2::TDrawThread;
using kivra_sdl2::TFrameRecorder;
using kivra_sdl2::TFrameRecorderHooks;
using kivra_sdl2::TLoopBeats;
using kivra_sdl2::TTextureStorage;

namespace
{
// The recorder's hooks, for a call from the draw thread (`wrapper` names the wrapper that asks).
TFrameRecorderHooks Recorder(const char* wrapper = __builtin_FUNCTION())
{
    TDrawThread::Check(wrapper);
    return TFrameRecorderHooks();
}

// Drawing into the target that the recorder does not keep and whose pixels it does not follow: the kept
// calls run first, and the target may have changed anywhere.
template <typename Draw>
int UnknownDrawing(SDL_Renderer* renderer, Draw draw, const char* wrapper = __builtin_FUNCTION())
{
    Recorder(wrapper).BeforeOtherCall(renderer, TFrameRecorder::Effect::DRAWS);
    const int result = draw();
    Recorder(wrapper).AfterDraw(renderer, nullptr);
    return result;
}

// Video players upload each picture to a streaming texture (no other texture streams): one picture shown.
void CountVideoPicture(SDL_Texture* texture)
{
    int access = SDL_TEXTUREACCESS_STATIC;
    if (SDL_QueryTexture(texture, nullptr, &access, nullptr, nullptr) == 0 && access == SDL_TEXTUREACCESS_STREAMING)
        TLoopBeats::Instance().VideoPicturesShown.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {

// --- Kept while a frame is recorded ---

int __wrap_SDL_RenderClear(SDL_Renderer* renderer)
{
    if (Recorder().Keeps(renderer))
    {
        Recorder().Keep(Recorder().ClearCall(renderer));
        return 0;
    }
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::DRAWS);
    const TFrameRecorder::DrawCall call = Recorder().ClearCall(renderer);
    const int result = __real_SDL_RenderClear(renderer);
    Recorder().AfterDraw(renderer, &call);
    return result;
}

int __wrap_SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                          const SDL_Rect* destination)
{
    if (texture && Recorder().Keeps(renderer))
    {
        Recorder().Keep(Recorder().CopyCall(TFrameRecorder::DrawCall::COPY, texture, source, destination));
        return 0;
    }
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::DRAWS);
    if (!texture)
        return __real_SDL_RenderCopy(renderer, texture, source, destination);
    return Recorder().DrawCopy(renderer,
                               Recorder().CopyCall(TFrameRecorder::DrawCall::COPY, texture, source, destination));
}

int __wrap_SDL_RenderCopyEx(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                            const SDL_Rect* destination, double angle, const SDL_Point* center, SDL_RendererFlip flip)
{
    auto callOf = [&] {
        TFrameRecorder::DrawCall call =
            Recorder().CopyCall(TFrameRecorder::DrawCall::COPY_EX, texture, source, destination);
        call.angle = angle;
        call.hasCenter = center != nullptr;
        if (center)
            call.center = *center;
        call.flip = flip;
        return call;
    };
    if (texture && Recorder().Keeps(renderer))
    {
        Recorder().Keep(callOf());
        return 0;
    }
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::DRAWS);
    if (!texture)
        return __real_SDL_RenderCopyEx(renderer, texture, source, destination, angle, center, flip);
    return Recorder().DrawCopy(renderer, callOf());
}

// --- Run at once, after the kept calls they could see or cover ---

int __wrap_SDL_RenderCopyF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                           const SDL_FRect* destination)
{
    Recorder().DrawWaiting(texture);
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderCopyF(renderer, texture, source, destination); });
}

int __wrap_SDL_RenderCopyExF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                             const SDL_FRect* destination, double angle, const SDL_FPoint* center,
                             SDL_RendererFlip flip)
{
    Recorder().DrawWaiting(texture);
    return UnknownDrawing(renderer, [&] {
        return __real_SDL_RenderCopyExF(renderer, texture, source, destination, angle, center, flip);
    });
}

int __wrap_SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderFillRect(renderer, rect); });
}

int __wrap_SDL_RenderFillRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderFillRects(renderer, rects, count); });
}

int __wrap_SDL_RenderDrawRect(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderDrawRect(renderer, rect); });
}

int __wrap_SDL_RenderDrawRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderDrawRects(renderer, rects, count); });
}

int __wrap_SDL_RenderDrawLine(SDL_Renderer* renderer, int x1, int y1, int x2, int y2)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderDrawLine(renderer, x1, y1, x2, y2); });
}

int __wrap_SDL_RenderDrawLines(SDL_Renderer* renderer, const SDL_Point* points, int count)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderDrawLines(renderer, points, count); });
}

int __wrap_SDL_RenderDrawPoint(SDL_Renderer* renderer, int x, int y)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderDrawPoint(renderer, x, y); });
}

int __wrap_SDL_RenderDrawPoints(SDL_Renderer* renderer, const SDL_Point* points, int count)
{
    return UnknownDrawing(renderer, [&] { return __real_SDL_RenderDrawPoints(renderer, points, count); });
}

int __wrap_SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                              int numVertices, const int* indices, int numIndices)
{
    Recorder().DrawWaiting(texture);
    return UnknownDrawing(renderer, [&] {
        return __real_SDL_RenderGeometry(renderer, texture, vertices, numVertices, indices, numIndices);
    });
}

int __wrap_SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch)
{
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::READS);
    return __real_SDL_RenderReadPixels(renderer, rect, format, pixels, pitch);
}

int __wrap_SDL_RenderSetViewport(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::CHANGES_STATE);
    return __real_SDL_RenderSetViewport(renderer, rect);
}

int __wrap_SDL_RenderSetClipRect(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::CHANGES_STATE);
    return __real_SDL_RenderSetClipRect(renderer, rect);
}

int __wrap_SDL_RenderSetScale(SDL_Renderer* renderer, float scaleX, float scaleY)
{
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::CHANGES_STATE);
    return __real_SDL_RenderSetScale(renderer, scaleX, scaleY);
}

int __wrap_SDL_RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h)
{
    Recorder().BeforeOtherCall(renderer, TFrameRecorder::Effect::CHANGES_STATE);
    return __real_SDL_RenderSetLogicalSize(renderer, w, h);
}

// --- Changes of a texture's pixels ---

int __wrap_SDL_SetRenderTarget(SDL_Renderer* renderer, SDL_Texture* texture)
{
    Recorder().BeforeTargetChange(texture);
    const int result = __real_SDL_SetRenderTarget(renderer, texture);
    if (result == 0)
        Recorder().TargetSet(renderer, texture);
    return result;
}

// The target as the program set it, so that a target saved and set again is the program's texture
// (SDL would hand back the stand-in it draws into for a texture of a format it cannot draw into).
SDL_Texture* __wrap_SDL_GetRenderTarget(SDL_Renderer* renderer)
{
    return Recorder().TargetOf(renderer);
}

int __wrap_SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    Recorder().BeforeTextureChange(texture);
    const int result = __real_SDL_UpdateTexture(texture, rect, pixels, pitch);
    if (result == 0)
    {
        Recorder().AfterUpload(texture, rect, pixels, pitch);
        CountVideoPicture(texture);
    }
    return result;
}

int __wrap_SDL_UpdateYUVTexture(SDL_Texture* texture, const SDL_Rect* rect, const Uint8* y, int yPitch,
                                const Uint8* u, int uPitch, const Uint8* v, int vPitch)
{
    Recorder().BeforeTextureChange(texture);
    CountVideoPicture(texture);
    return __real_SDL_UpdateYUVTexture(texture, rect, y, yPitch, u, uPitch, v, vPitch);
}

int __wrap_SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch)
{
    Recorder().BeforeTextureChange(texture);
    return __real_SDL_LockTexture(texture, rect, pixels, pitch);
}

void __wrap_SDL_UnlockTexture(SDL_Texture* texture)
{
    Recorder().BeforeTextureChange(texture);
    __real_SDL_UnlockTexture(texture);
}

SDL_Texture* __wrap_SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
    SDL_Texture* texture = __real_SDL_CreateTexture(renderer, format, access, w, h);
    TTextureStorage::LikeWindow(renderer, texture, nullptr);
    return texture;
}

SDL_Texture* __wrap_SDL_CreateTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface)
{
    TFrameRecorderHooks recorder = Recorder();
    SDL_Texture* texture = __real_SDL_CreateTextureFromSurface(renderer, surface);
    if (texture)
    {
        TTextureStorage::LikeWindow(renderer, texture, surface);
        recorder.TextureMade(texture, surface);
    }
    return texture;
}

// SDL's GL renderer sets a texture's smoothing by binding the texture at once, past its own record of
// the texture it bound last: the next copy of the texture it drew last (queued before or made after)
// then draws this one instead. Set only when it changes, and then SDL is made to bind again at its
// next copy (binding and unbinding through SDL clears its record).
int __wrap_SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode)
{
    SDL_ScaleMode current = SDL_ScaleModeNearest;
    if (SDL_GetTextureScaleMode(texture, &current) == 0 && current == mode)
        return 0;
    const int result = __real_SDL_SetTextureScaleMode(texture, mode);
    if (result == 0 && SDL_GL_BindTexture(texture, nullptr, nullptr) == 0)
        SDL_GL_UnbindTexture(texture);
    return result;
}

void __wrap_SDL_DestroyTexture(SDL_Texture* texture)
{
    Recorder().TextureDestroyed(texture);
    __real_SDL_DestroyTexture(texture);
}

void __wrap_SDL_DestroyRenderer(SDL_Renderer* renderer)
{
    Recorder().RendererDestroyed(renderer);
    __real_SDL_DestroyRenderer(renderer);
}

} // extern "C"
