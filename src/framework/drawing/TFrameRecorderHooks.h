#pragma once
// The frame recorder's side for the wrapped SDL calls (TFrameRecorderCalls.cpp): what each call tells
// the recorder, and what the recorder keeps or draws in its place. Nothing else of the program uses
// it; components see only TFrameRecorder's frame methods.

#include "TFrameRecorder.h"

namespace kivra_sdl2
{

class TFrameRecorderHooks
{
public:
    using DrawCall = TFrameRecorder::DrawCall;
    using Effect = TFrameRecorder::Effect;

    TFrameRecorderHooks() : mRecorder(TFrameRecorder::Instance()) {}

    bool Keeps(SDL_Renderer* renderer) const { return mRecorder.Keeps(renderer); }
    void Keep(const DrawCall& call) { mRecorder.Keep(call); }
    DrawCall CopyCall(DrawCall::Kind kind, SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect* destination)
    {
        return mRecorder.CopyCall(kind, texture, source, destination);
    }
    DrawCall ClearCall(SDL_Renderer* renderer) { return mRecorder.ClearCall(renderer); }
    int DrawCopy(SDL_Renderer* renderer, const DrawCall& call) { return mRecorder.DrawCopy(renderer, call); }
    void BeforeOtherCall(SDL_Renderer* renderer, Effect effect) { mRecorder.BeforeOtherCall(renderer, effect); }
    void AfterDraw(SDL_Renderer* renderer, const DrawCall* call) { mRecorder.AfterDraw(renderer, call); }
    void BeforeTextureChange(SDL_Texture* texture) { mRecorder.BeforeTextureChange(texture); }
    void DrawWaiting(SDL_Texture* texture) { mRecorder.DrawWaiting(texture); }
    void BeforeTargetChange(SDL_Texture* texture) { mRecorder.BeforeTargetChange(texture); }
    void TargetSet(SDL_Renderer* renderer, SDL_Texture* texture) { mRecorder.TargetSet(renderer, texture); }
    SDL_Texture* TargetOf(SDL_Renderer* renderer) const { return mRecorder.TargetOf(renderer); }
    void TextureMade(SDL_Texture* texture, SDL_Surface* surface) { mRecorder.TextureMade(texture, surface); }
    void AfterUpload(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
    {
        mRecorder.AfterUpload(texture, rect, pixels, pitch);
    }
    void TextureDestroyed(SDL_Texture* texture) { mRecorder.TextureDestroyed(texture); }
    void RendererDestroyed(SDL_Renderer* renderer) { mRecorder.RendererDestroyed(renderer); }

private:
    TFrameRecorder& mRecorder;
};

} // namespace kivra_sdl2
