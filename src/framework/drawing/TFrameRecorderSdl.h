/*
 * Lets the recorder's own code call SDL without going back through its wrappers: in a link with
 * --wrap, a plain SDL_RenderCopy goes to the wrapper, while the __real_ name goes straight to the
 * library. The signatures have to match SDL's exactly, because C linkage carries no parameter
 * types and a mismatch would still link. A name used from here also needs its own --wrap option,
 * or the link ends with an undefined symbol.
 */
#pragma once
// The SDL functions the frame recorder wraps, reached past the linker's wrap (--wrap=NAME makes
// __real_NAME the SDL function itself).

#include <SDL.h>

extern "C" {

int __real_SDL_RenderClear(SDL_Renderer* renderer);
int __real_SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                          const SDL_Rect* destination);
int __real_SDL_RenderCopyEx(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                            const SDL_Rect* destination, double angle, const SDL_Point* center, SDL_RendererFlip flip);
int __real_SDL_RenderCopyF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                           const SDL_FRect* destination);
int __real_SDL_RenderCopyExF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                             const SDL_FRect* destination, double angle, const SDL_FPoint* center,
                             SDL_RendererFlip flip);
int __real_SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_Rect* rect);
int __real_SDL_RenderFillRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count);
int __real_SDL_RenderDrawRect(SDL_Renderer* renderer, const SDL_Rect* rect);
int __real_SDL_RenderDrawRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count);
int __real_SDL_RenderDrawLine(SDL_Renderer* renderer, int x1, int y1, int x2, int y2);
int __real_SDL_RenderDrawLines(SDL_Renderer* renderer, const SDL_Point* points, int count);
int __real_SDL_RenderDrawPoint(SDL_Renderer* renderer, int x, int y);
int __real_SDL_RenderDrawPoints(SDL_Renderer* renderer, const SDL_Point* points, int count);
int __real_SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                              int numVertices, const int* indices, int numIndices);
int __real_SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels,
                                int pitch);
int __real_SDL_RenderSetViewport(SDL_Renderer* renderer, const SDL_Rect* rect);
// A null rect turns clipping off, which is not the same as an empty one; DrawCopy relies on this
// when it puts back a renderer that had no clip.
int __real_SDL_RenderSetClipRect(SDL_Renderer* renderer, const SDL_Rect* rect);
int __real_SDL_RenderSetScale(SDL_Renderer* renderer, float scaleX, float scaleY);
int __real_SDL_RenderSetLogicalSize(SDL_Renderer* renderer, int w, int h);
int __real_SDL_SetRenderTarget(SDL_Renderer* renderer, SDL_Texture* texture);
// Gives the target SDL has bound at this moment, which can be a texture of the recorder's own;
// TargetOf turns it into the one the program set.
SDL_Texture* __real_SDL_GetRenderTarget(SDL_Renderer* renderer);
int __real_SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
int __real_SDL_UpdateYUVTexture(SDL_Texture* texture, const SDL_Rect* rect, const Uint8* y, int yPitch,
                                const Uint8* u, int uPitch, const Uint8* v, int vPitch);
// The pixels handed out are for writing and need not show what the texture held; the change
// reaches the texture with the unlock.
int __real_SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch);
void __real_SDL_UnlockTexture(SDL_Texture* texture);
SDL_Texture* __real_SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
SDL_Texture* __real_SDL_CreateTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface);
int __real_SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode);
void __real_SDL_DestroyTexture(SDL_Texture* texture);
void __real_SDL_DestroyRenderer(SDL_Renderer* renderer);

} // extern "C"
