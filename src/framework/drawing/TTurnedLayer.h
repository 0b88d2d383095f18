#pragma once
// Draws a layer turned about its middle as SDL's GL renderer draws a turned copy of it (SDL_RenderCopyEx,
// smoothed and blended), but turns it on the processor into an upright picture that is then copied one
// to one.
//
// llvmpipe draws a turned copy in its general way, at about 12 ns a pixel; an upright one-to-one copy it
// draws on its fast "linear" way (see TDrawBatches), at 1.4 to 3.7. The picture is turned here as GL's
// linear filtering samples (see TTurnPicture). Only pixels that can show are turned: those within the
// circle that holds the layer's visible texels. The picture is turned again only when the turn or the
// layer changed, and only the square around that circle goes to the texture.

#include "TEmptyTiles.h"
#include "TTextureExtent.h"

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivra_sdl2
{

class TTurnedLayer
{
public:
    TTurnedLayer() = default;
    ~TTurnedLayer();
    TTurnedLayer(const TTurnedLayer&) = delete;
    TTurnedLayer& operator=(const TTurnedLayer&) = delete;

    // Reads the pixels of the renderer's target, a texture (the layer, just drawn), as the ones to
    // turn from now on. False, with nothing taken, when they cannot be read.
    bool Take(SDL_Renderer* renderer);
    // Draws what was taken, turned by `degrees` clockwise about its middle, over `destination` (the
    // layer's size), as SDL_RenderCopyEx draws the layer blended, with the layer's scale mode. False, with nothing
    // drawn, when nothing was taken or the picture cannot be made.
    bool Draw(SDL_Renderer* renderer, const SDL_Rect& destination, double degrees);
    // Forgets what was taken and gives the texture back (the renderer is going).
    void Release();

private:
    // The layer's pixels and the turned picture's (llvmpipe's own order: an upright copy of it is drawn
    // without changing it).
    static constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

    bool MakePicture(SDL_Renderer* renderer);
    // Turns the layer into the texture; false when its pixels cannot be reached.
    bool TurnTo(double degrees);

    int mW = 0, mH = 0;
    std::vector<uint32_t> mLayer;
    // Where the layer is transparent, found once for all its turns.
    std::optional<TEmptyTiles> mEmpty;
    // Sampled as the layer is drawn: smoothed, or the nearest texel.
    bool mSmooth = true;
    // Turned pixels farther than this from the middle are transparent; the square around that circle,
    // the part of the turned picture the texture holds.
    double mRadius = 0.0;
    SDL_Rect mSquare{0, 0, 0, 0};
    SDL_Texture* mPicture = nullptr;
    SDL_Renderer* mPictureRenderer = nullptr;
    bool mTurnedOnce = false;
    double mTurnedAt = 0.0;
};

} // namespace kivra_sdl2
