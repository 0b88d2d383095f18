#include "TTurnedCopy.h"

#include "TDrawProfile.h"
#include "TFrameRecorder.h"
#include "TRenderTargetGuard.h"

#include <algorithm>
#include <cmath>

namespace kivra_sdl2
{

namespace
{

// The picture's place for a w x h destination turned by `degrees`, from the destination's corner: the
// pixels the turned rectangle can cover, and a pixel more on each side.
SDL_Rect PictureAround(int w, int h, double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
    const double halfW = (c * w + s * h) / 2.0, halfH = (s * w + c * h) / 2.0;
    const int left = static_cast<int>(std::floor(w / 2.0 - halfW)) - 1;
    const int top = static_cast<int>(std::floor(h / 2.0 - halfH)) - 1;
    const int right = static_cast<int>(std::ceil(w / 2.0 + halfW)) + 1;
    const int bottom = static_cast<int>(std::ceil(h / 2.0 + halfH)) + 1;
    return SDL_Rect{left, top, right - left, bottom - top};
}

// The texture's modulation and blend mode, set aside while it is copied into the picture unchanged.
struct TextureLook
{
    explicit TextureLook(SDL_Texture* texture) : texture(texture)
    {
        SDL_GetTextureColorMod(texture, &r, &g, &b);
        SDL_GetTextureAlphaMod(texture, &a);
        SDL_GetTextureBlendMode(texture, &blend);
    }
    void Plain() const
    {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    void Restore() const
    {
        SDL_SetTextureColorMod(texture, r, g, b);
        SDL_SetTextureAlphaMod(texture, a);
        SDL_SetTextureBlendMode(texture, blend);
    }
    // Puts the modulation on the picture that stands in for the texture.
    void ModulateAlike(SDL_Texture* picture) const
    {
        SDL_SetTextureColorMod(picture, r, g, b);
        SDL_SetTextureAlphaMod(picture, a);
    }

    SDL_Texture* texture;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
};

// The scratch picture of the target's size the turned copies are drawn into before their part is kept.
// Shared: the labels of a screen are turned together (a new round's texts), one after the other on the
// draw thread; it goes at the next copy drawn from a picture already made, or when a picture goes.
class Scratch
{
public:
    static Scratch& Instance()
    {
        static Scratch scratch;
        return scratch;
    }
    // Transparent where it was used; null when it cannot be made.
    SDL_Texture* For(SDL_Renderer* renderer, int w, int h)
    {
        if (mTexture && (renderer != mRenderer || w != mW || h != mH))
            Drop();
        if (!mTexture)
        {
            mTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!mTexture)
                return nullptr;
            SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(mTexture, SDL_ScaleModeNearest);
            mRenderer = renderer;
            mW = w;
            mH = h;
        }
        return mTexture;
    }
    void Drop()
    {
        if (mTexture)
            SDL_DestroyTexture(mTexture);
        mTexture = nullptr;
    }

private:
    SDL_Texture* mTexture = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    int mW = 0, mH = 0;
};

} // namespace

TTurnedCopy::~TTurnedCopy()
{
    Release();
}

void TTurnedCopy::Release()
{
    if (mPicture)
        Scratch::Instance().Drop();
    DropPicture();
}

void TTurnedCopy::DropPicture()
{
    if (mPicture)
        SDL_DestroyTexture(mPicture);
    mPicture = nullptr;
    mPictureRenderer = nullptr;
    mTurned = false;
}

bool TTurnedCopy::Shown::operator==(const Shown& other) const
{
    return renderer == other.renderer && texture == other.texture && degrees == other.degrees &&
           SDL_RectEquals(&destination, &other.destination) && targetW == other.targetW && targetH == other.targetH;
}

bool TTurnedCopy::MakePicture(SDL_Renderer* renderer, int w, int h)
{
    int heldW = 0, heldH = 0;
    if (mPicture && renderer == mPictureRenderer && SDL_QueryTexture(mPicture, nullptr, nullptr, &heldW, &heldH) == 0 &&
        heldW == w && heldH == h)
        return true;
    DropPicture();
    mPicture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    mPictureRenderer = mPicture ? renderer : nullptr;
    if (!mPicture)
        return false;
    SDL_SetTextureBlendMode(mPicture, SDL_BLENDMODE_BLEND);
    return true;
}

bool TTurnedCopy::Turn(SDL_Renderer* renderer, const Shown& shown)
{
    mTurned = false;
    SDL_Rect around = PictureAround(shown.destination.w, shown.destination.h, shown.degrees);
    around.x += shown.destination.x;
    around.y += shown.destination.y;
    const SDL_Rect all{0, 0, shown.targetW, shown.targetH};
    SDL_Rect place{0, 0, 0, 0};
    if (SDL_IntersectRect(&around, &all, &place))
    {
        if (!MakePicture(renderer, place.w, place.h))
            return false;
        TProfiledStep step(renderer, "turned copy made into its upright picture",
                           static_cast<double>(shown.destination.w) * shown.destination.h);
        if (!DrawPicture(renderer, shown, place))
            return false;
    }
    mPlace = place;
    mShown = shown;
    mTurned = true;
    return true;
}

bool TTurnedCopy::DrawPicture(SDL_Renderer* renderer, const Shown& shown, const SDL_Rect& place)
{
    // Drawn as on the target, into a scratch picture of the target's size: where the renderer puts the
    // turned corners and which points it samples is rounded in ways that depend on the target's size and
    // on the place (drawn at another place, a pixel at an edge or a sample here and there differs).
    SDL_Texture* scratch = Scratch::Instance().For(renderer, shown.targetW, shown.targetH);
    if (!scratch)
        return false;
    const TextureLook look(shown.texture);
    look.Plain();
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_BlendMode drawBlend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &drawBlend);
    bool drawn = false;
    {
        TRenderTargetGuard onScratch(renderer, scratch);
        if (onScratch.IsSet())
        {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(renderer, &place); // transparent where the copy does not reach
            drawn = SDL_RenderCopyEx(renderer, shown.texture, nullptr, &shown.destination, shown.degrees, nullptr,
                                     SDL_FLIP_NONE) == 0;
        }
        onScratch.Restore();
        TRenderTargetGuard onPicture(renderer, mPicture);
        drawn = drawn && onPicture.IsSet() && SDL_RenderCopy(renderer, scratch, &place, nullptr) == 0;
    }
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    SDL_SetRenderDrawBlendMode(renderer, drawBlend);
    look.Restore();
    if (!drawn)
        return false;
    // Its visible pixels are those whose centres lie within the turned rectangle: within half its
    // diagonal of the rectangle's middle, their corners within a pixel more.
    const double middleX = shown.destination.x + shown.destination.w / 2.0 - place.x;
    const double middleY = shown.destination.y + shown.destination.h / 2.0 - place.y;
    TTextureExtent extent = TTextureExtent::Whole(place.w, place.h);
    extent.radius = std::min(extent.radius, std::hypot(middleX - place.w / 2.0, middleY - place.h / 2.0) +
                                                std::hypot(shown.destination.w, shown.destination.h) / 2.0 + 1.0);
    TFrameRecorder::Instance().Holds(mPicture, extent, nullptr);
    return true;
}

bool TTurnedCopy::Draw(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& destination, double degrees)
{
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    if (!renderer || !texture || destination.w <= 0 || destination.h <= 0 ||
        SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_BLEND)
        return false;
    // Only into a texture drawn one to one (the window is drawn upside down).
    Shown shown{renderer, texture, degrees, destination, 0, 0};
    SDL_Texture* target = SDL_GetRenderTarget(renderer);
    if (!target || SDL_QueryTexture(target, nullptr, nullptr, &shown.targetW, &shown.targetH) != 0 ||
        !TFrameRecorder::DrawsOneToOne(renderer, shown.targetW, shown.targetH))
        return false;
    if (mTurned && shown == mShown)
        Scratch::Instance().Drop(); // the turning is over
    else if (!Turn(renderer, shown))
        return false;
    if (mPlace.w <= 0)
        return true; // nothing of it lies on the target
    TextureLook(texture).ModulateAlike(mPicture);
    return SDL_RenderCopy(renderer, mPicture, nullptr, &mPlace) == 0;
}

} // namespace kivra_sdl2
