#include "TTurnedLayer.h"

#include "TDrawProfile.h"
#include "TFrameRecorder.h"
#include "TTurnPicture.h"

#include <algorithm>
#include <cmath>

namespace kivra_sdl2
{

TTurnedLayer::~TTurnedLayer()
{
    Release();
}

void TTurnedLayer::Release()
{
    if (mPicture)
        SDL_DestroyTexture(mPicture);
    mPicture = nullptr;
    mPictureRenderer = nullptr;
    mLayer.clear();
    mEmpty.reset();
    mW = mH = 0;
    mTurnedOnce = false;
}

bool TTurnedLayer::Take(SDL_Renderer* renderer)
{
    SDL_Texture* layer = renderer ? SDL_GetRenderTarget(renderer) : nullptr;
    int w = 0, h = 0;
    if (!layer || SDL_QueryTexture(layer, nullptr, nullptr, &w, &h) != 0 || w <= 0 || h <= 0)
        return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    if (SDL_GetTextureScaleMode(layer, &scale) != 0 || SDL_RenderReadPixels(renderer, nullptr, kFormat, pixels.data(), w * 4) != 0)
        return false;
    if (w != mW || h != mH)
    {
        Release();
        mW = w;
        mH = h;
    }
    mLayer.swap(pixels);
    mEmpty.emplace(mLayer.data(), w, w, h);
    mSmooth = scale != SDL_ScaleModeNearest;
    // The turned pixels that can show lie within the circle of the layer's visible texels, with the
    // reach of the four texels a pixel mixes.
    const TTextureExtent visible = TTextureExtent::OfPixels(mLayer.data(), w * 4, kFormat, w, h);
    const double middleX = w / 2.0, middleY = h / 2.0;
    mRadius = visible.Nothing() ? 0.0 : std::min(visible.radius + 1.5, std::hypot(middleX, middleY));
    const int left = std::max(0, static_cast<int>(std::floor(middleX - mRadius)));
    const int top = std::max(0, static_cast<int>(std::floor(middleY - mRadius)));
    const int right = std::min(w, static_cast<int>(std::ceil(middleX + mRadius)));
    const int bottom = std::min(h, static_cast<int>(std::ceil(middleY + mRadius)));
    const SDL_Rect square{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    if (!SDL_RectEquals(&square, &mSquare) && mPicture)
    {
        SDL_DestroyTexture(mPicture);
        mPicture = nullptr;
    }
    mSquare = square;
    mTurnedOnce = false;
    return true;
}

bool TTurnedLayer::MakePicture(SDL_Renderer* renderer)
{
    if (mPicture)
        SDL_DestroyTexture(mPicture);
    mPicture = SDL_CreateTexture(renderer, kFormat, SDL_TEXTUREACCESS_STREAMING, mSquare.w, mSquare.h);
    mPictureRenderer = mPicture ? renderer : nullptr;
    if (!mPicture)
        return false;
    SDL_SetTextureBlendMode(mPicture, SDL_BLENDMODE_BLEND);
    mTurnedOnce = false;
    return true;
}

bool TTurnedLayer::TurnTo(double degrees)
{
    // Turned straight into the texture's own buffer (an upload through SDL_UpdateTexture would have
    // the frame recorder look at every pixel for where the visible ones lie, which is known here).
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(mPicture, nullptr, &pixels, &pitch) != 0)
        return false;
    // Every pixel of the square is written, turned within the circle and 0 around it: the buffer a lock
    // gives holds what was there before (what another renderer gives is not known).
    ClearAroundTurn(mW, mH, mRadius, static_cast<uint32_t*>(pixels), pitch / 4, mSquare);
    TurnPicture(mLayer.data(), mW, mW, mH, degrees, mRadius, mSmooth, static_cast<uint32_t*>(pixels), pitch / 4,
                mSquare, mEmpty ? &*mEmpty : nullptr);
    SDL_UnlockTexture(mPicture);
    // Nothing shows outside the circle about the square's middle (a pixel's corners a pixel farther
    // than its centre, the square's middle half a pixel from the layer's at most).
    TTextureExtent extent = TTextureExtent::Whole(mSquare.w, mSquare.h);
    extent.radius = std::min(mRadius + 1.5, std::hypot(mSquare.w / 2.0, mSquare.h / 2.0));
    TFrameRecorder::Instance().Holds(mPicture, extent, nullptr);
    mTurnedAt = degrees;
    mTurnedOnce = true;
    return true;
}

bool TTurnedLayer::Draw(SDL_Renderer* renderer, const SDL_Rect& destination, double degrees)
{
    if (mLayer.empty() || !renderer)
        return false;
    if (mSquare.w <= 0 || mSquare.h <= 0)
        return true; // nothing visible to turn
    if ((!mPicture || mPictureRenderer != renderer) && !MakePicture(renderer))
        return false;
    if (!mTurnedOnce || degrees != mTurnedAt)
    {
        TProfiledStep step(renderer, "layer turned on the processor and uploaded", M_PI * mRadius * mRadius);
        if (!TurnTo(degrees))
            return false;
    }
    const SDL_Rect at{destination.x + mSquare.x, destination.y + mSquare.y, mSquare.w, mSquare.h};
    return SDL_RenderCopy(renderer, mPicture, nullptr, &at) == 0;
}

} // namespace kivra_sdl2
