/*
 * Eases a shown percentage toward a target on each draw and turns it into a column where two
 * pictures meet. Each picture carries a flag telling whether the bar owns it: the defaults are
 * borrowed from the shared cache, those set later are owned and destroyed on replacement. After a
 * picture changes, TakeBarSize has to run, since draw and DrawPart work only from the stored size.
 */
#include "TProgressBar.h"

#include "MyUtilsImages.h"

#include <algorithm>

namespace
{
const char* const kDefaultEmptyImage = "BILLBOARD/timebar/time-barE.png";
const char* const kDefaultFullImage = "BILLBOARD/timebar/time-barF.png";
const double kEasingDivisor = 25.0;

int ClampPercent(int position)
{
    return std::max(0, std::min(100, position));
}
} // namespace

TProgressBar::TProgressBar(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name)
    : TGuiComponent(renderer, x, y, w, h, name)
{
    mpEmptyImage = MyUtils::GetTexture(GetRenderer(), kDefaultEmptyImage);
    mpFullImage = MyUtils::GetTexture(GetRenderer(), kDefaultFullImage);
    TakeBarSize();
}

TProgressBar::~TProgressBar()
{
    // Replacing with null destroys an owned picture and merely lets go of a borrowed one.
    ReplaceEmpty(nullptr, false);
    ReplaceFull(nullptr, false);
}

void TProgressBar::SetPosition(int iPosition, bool Animate)
{
    mTargetPos = ClampPercent(iPosition);
    if (!Animate)
        mCurrentPos = mTargetPos;
}

void TProgressBar::SetEmptyImage(const std::string& path)
{
    ReplaceEmpty(MyUtils::LoadTexture(GetRenderer(), path), true);
    TakeBarSize();
}

void TProgressBar::SetFullImage(const std::string& path)
{
    SetFullImage(MyUtils::LoadTexture(GetRenderer(), path));
}

void TProgressBar::SetFullImage(SDL_Texture* texture)
{
    ReplaceFull(texture, true);
    TakeBarSize();
}

void TProgressBar::ReplaceEmpty(SDL_Texture* texture, bool owned)
{
    // Setting the texture already in use must not destroy it, or the bar would keep a dangling
    // pointer.
    if (mOwnsEmptyImage && mpEmptyImage && mpEmptyImage != texture)
        SDL_DestroyTexture(mpEmptyImage);
    mpEmptyImage = texture;
    mOwnsEmptyImage = owned;
}

void TProgressBar::ReplaceFull(SDL_Texture* texture, bool owned)
{
    if (mOwnsFullImage && mpFullImage && mpFullImage != texture)
        SDL_DestroyTexture(mpFullImage);
    mpFullImage = texture;
    mOwnsFullImage = owned;
}

void TProgressBar::TakeBarSize()
{
    SDL_Texture* sizing = mpFullImage ? mpFullImage : mpEmptyImage;
    // Zeroed first, so without a picture the size is 0 x 0 and DrawPart draws nothing.
    mTextureBarW = 0;
    mTextureBarH = 0;
    if (sizing)
        SDL_QueryTexture(sizing, nullptr, nullptr, &mTextureBarW, &mTextureBarH);
}

void TProgressBar::Ease()
{
    // Each frame covers a twenty-fifth of the remaining distance: from 0 toward 100 the first step
    // is 4 and the second 3.84, so the bar slows down as it gets near.
    mStep = (mTargetPos - mCurrentPos) / kEasingDivisor;
    mCurrentPos += mStep;
    if ((mStep < 0.0 && mCurrentPos < mTargetPos) || (mStep > 0.0 && mCurrentPos > mTargetPos))
        mCurrentPos = mTargetPos;
}

void TProgressBar::draw()
{
    Ease();
    // Placed like every component: a child at its parent's position plus its relative position.
    if (mpParent)
    {
        mDestRect.x = mOrigPosX + mpParent->getX();
        mDestRect.y = mOrigPosY + mpParent->getY();
    }
    if ((mpEmptyImage || mpFullImage) && (Orientation == RUN_TO_LEFT || Orientation == RUN_TO_RIGHT))
    {
        // At position 25 a bar 400 pixels wide is cut at column 300; the orientation only chooses
        // which picture lies left of the cut.
        const int emptyColumns = static_cast<int>((100.0 - mCurrentPos) * mTextureBarW / 100.0);
        const int x = mDestRect.x;
        const int y = mDestRect.y;
        SDL_Texture* first = Orientation == RUN_TO_RIGHT ? mpEmptyImage : mpFullImage;
        SDL_Texture* second = Orientation == RUN_TO_RIGHT ? mpFullImage : mpEmptyImage;
        DrawPart(first, 0, emptyColumns, x, y);
        // The second part takes the remaining columns, so rounding the cut down leaves neither a
        // gap nor an overlap.
        DrawPart(second, emptyColumns, mTextureBarW - emptyColumns, x + emptyColumns, y);
    }
    drawChildren();
}

void TProgressBar::DrawPart(SDL_Texture* picture, int from, int width, int x, int y)
{
    if (!picture || width <= 0 || mTextureBarH <= 0)
        return;
    const SDL_Rect source{from, 0, width, mTextureBarH};
    const SDL_Rect target{x, y, width, mTextureBarH};
    SDL_SetTextureAlphaMod(picture, static_cast<Uint8>(mAlpha & 0xFF));
    SDL_RenderCopy(GetRenderer(), picture, &source, &target);
}
