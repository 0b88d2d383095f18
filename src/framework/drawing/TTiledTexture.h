#pragma once
// One texture that shows the pictures of a pool of tiles (TTiledPictures), one at a time.
//
// The texture is made on the first picture shown, at its size, and lasts across pictures of other
// sizes: a picture larger than the texture either way makes it again, as wide as the widest and as
// tall as the tallest picture shown (never larger than the pool's largest ones), and a smaller one
// takes its top-left corner. Show hands back the texels the picture takes: only those are drawn.
//
// Showing another picture of the same size changes only the tiles where the two differ (their prints
// tell where); one of another size is uploaded whole. Where the texture is larger than the picture,
// the texel column right of it and the row below it repeat its edge, as the texture's own edge would,
// so that a smoothed copy of the picture blends in the same texels at its edges as from a texture of
// its size. The frame recorder is told what the texture holds then (the picture's visible pixels and
// its tiles' prints), so that a frame redraws only those tiles. ReleaseUnshown destroys the texture
// once it has not been shown for a while, so that a picture no longer shown costs no texture.
//
// Used on the draw thread only.

#include "TTiledPictures.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace kivra_sdl2
{

class TTiledTexture
{
public:
    TTiledTexture() = default;
    TTiledTexture(const TTiledTexture&) = delete;
    TTiledTexture& operator=(const TTiledTexture&) = delete;
    ~TTiledTexture() { Release(); }

    // The texture holding picture `picture` of `pictures` (made, or changed where it differs from the
    // picture it held), shown at `now` (ticks in ms), and in `source` the texels the picture takes in
    // it; null when it cannot be made. The texture stays this object's.
    SDL_Texture* Show(SDL_Renderer* renderer, const TTiledPictures& pictures, int picture, Uint32 now,
                      SDL_Rect* source);
    // Destroys the texture; the next Show makes it again.
    void Release();
    bool Holds() const { return mTexture != nullptr; }
    // Releases every texture of this kind last shown more than `unshownMs` before `now`.
    static void ReleaseUnshown(Uint32 now, Uint32 unshownMs);
    // The bytes of the textures of this kind that exist.
    static size_t AllBytes();

private:
    // Makes the texture (again) when it cannot hold a picture of w x h pixels; false when it cannot.
    bool MakeRoomFor(SDL_Renderer* renderer, int w, int h);
    // Uploads the tiles of the picture inside `area` (whole tiles).
    void Upload(const TTiledPictures& pictures, int picture, const SDL_Rect& area);
    // The texels right of and below the picture, where the texture is larger, take its edge's.
    void RepeatEdges(const TTiledPictures& pictures, int picture);

    SDL_Texture* mTexture = nullptr;
    int mW = 0, mH = 0;
    // The prints of the picture the texture holds (null: none).
    std::shared_ptr<const TTilePrint> mHeld;
    Uint32 mShownAt = 0;
    std::vector<uint32_t> mEdge; // passing room for an edge's texels
};

} // namespace kivra_sdl2
