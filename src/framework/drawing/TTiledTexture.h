#pragma once
// One texture that shows the pictures of a pool of tiles (TTiledPictures), one at a time.
//
// Showing another picture of the same size changes only the tiles where the two differ (their prints
// tell where), and tells the frame recorder what the texture holds then (its visible pixels and its
// tiles' prints), so that a frame redraws only those tiles. The texture is made on the first picture
// shown and destroyed by Release, or by ReleaseUnshown once it has not been shown for a while, so that
// a picture no longer shown costs no texture.
//
// Used on the draw thread only.

#include "TTiledPictures.h"

#include <SDL.h>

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
    // picture it held), shown at `now` (ticks in ms); null when it cannot be made. The texture stays
    // this object's.
    SDL_Texture* Show(SDL_Renderer* renderer, const TTiledPictures& pictures, int picture, Uint32 now);
    // Destroys the texture; the next Show makes it again.
    void Release();
    bool Holds() const { return mTexture != nullptr; }
    // Releases every texture of this kind last shown more than `unshownMs` before `now`.
    static void ReleaseUnshown(Uint32 now, Uint32 unshownMs);
    // The bytes of the textures of this kind that exist.
    static size_t AllBytes();

private:
    // Uploads the tiles of the picture inside `area` (whole tiles).
    void Upload(const TTiledPictures& pictures, int picture, const SDL_Rect& area);

    SDL_Texture* mTexture = nullptr;
    const TTiledPictures* mPictures = nullptr;
    int mShown = -1;
    Uint32 mShownAt = 0;
};

} // namespace kivra_sdl2
