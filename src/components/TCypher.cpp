/*
 * Models one rolling digit as a window whose top edge, mSrcRect.y, moves down a vertical strip of
 * digit pictures. Loading a strip measures it, which fixes the cell height and default step that
 * all position arithmetic uses, so it has to come before digits are set. A stop is then chosen,
 * and each AdvanceFrame moves the window towards it, wrapping at the bottom.
 */
#include "TCypher.h"

#include "MyUtilsImages.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The strip holds 0 to 9 and 0 again.
const int kCells = 11;
// Before the counter sets a speed, a step is this share of the strip's height.
const int kStepsPerStrip = 100;
} // namespace

TCypher::TCypher(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& ComponentName)
    : TGuiComponent(renderer, x, y, w, h, ComponentName)
{
}

TCypher::~TCypher()
{
    if (mpTargetTexture)
        SDL_DestroyTexture(mpTargetTexture);
    mpTargetTexture = nullptr;
}

void TCypher::LoadImage(const std::string& imageName)
{
    SDL_Renderer* renderer = GetRenderer();
    if (imageName.empty() || !renderer)
        std::printf("The image not found or renderer is null\n");
    SDL_Texture* strip = MyUtils::LoadTexture(renderer, imageName);
    if (strip)
        SetImage(strip);
}

// Takes ownership: the strip is destroyed on replacement or with the digit. Null keeps the old
// one.
void TCypher::SetImage(SDL_Texture* strip)
{
    if (!strip)
        return;
    if (mpTargetTexture && mpTargetTexture != strip)
        SDL_DestroyTexture(mpTargetTexture);
    mpTargetTexture = strip;
    Measure(strip);
}

void TCypher::Measure(SDL_Texture* strip)
{
    SDL_QueryTexture(strip, nullptr, nullptr, &mTextureW, &mTextureH);
    CyphreHeight = mTextureH / kCells;
    mConfiguredStep = mTextureH / kStepsPerStrip;
    // A strip wider than the digit shows its middle.
    const int width = getWidth();
    mSrcRect.x = mTextureW > width ? (mTextureW - width) / 2 : 0;
    mSrcRect.w = mTextureW > width ? width : mTextureW;
    mSrcRect.h = getHeight();
}

int TCypher::BottomPosition() const
{
    return mTextureH - getHeight();
}

int TCypher::PositionOf(int digit) const
{
    if (digit >= 1 && digit <= 9)
        return digit * CyphreHeight;
    return BottomPosition();
}

int TCypher::DigitAt(int position) const
{
    if (position == BottomPosition() || CyphreHeight <= 0)
        return 0;
    // Between 9 and the bottom 0 (strips whose height is no multiple of 11) the window reads 9.
    return std::min(position / CyphreHeight, 9);
}

// With step 30 and stop 200, 180 moves by 20. Past the bottom 0 the window restarts one step down,
// since the top 0 shows the same digit.
void TCypher::AdvanceFrame()
{
    int y = mSrcRect.y;
    if (y == mStopPosY && !mRepeatAnimation)
        return;
    // The last, shorter step lands exactly on the stop.
    const bool landing = !mRepeatAnimation && mStopPosY > y && y > mStopPosY - mConfiguredStep;
    mStep = landing ? mStopPosY - y : mConfiguredStep;
    y += mStep;
    if (y > BottomPosition())
        y = mConfiguredStep;
    mSrcRect.y = y;
}

void TCypher::SetStopPos(int position)
{
    // The wrap skips position 0, so a roll could not stop there; the bottom 0 stands in.
    if (position == 0 && mTextureH > 0)
        position = BottomPosition();
    mStopPosY = position;
}

void TCypher::SetStopCypher(int digit)
{
    SetStopPos(PositionOf(digit));
}

int TCypher::GetStopCypher() const
{
    return DigitAt(mStopPosY);
}

int TCypher::GetCurrentCypher() const
{
    return DigitAt(mSrcRect.y);
}

// Moves the stop too, so the next AdvanceFrame does not roll away unless repeating.
void TCypher::SetCurrentCypher(int digit)
{
    SetStopCypher(digit);
    mSrcRect.y = mStopPosY;
}

// With cells of 100 and step 30, 210 counts as aligned, 230 does not.
bool TCypher::isCypherAligned() const
{
    if (CyphreHeight <= 0)
        return true;
    return mSrcRect.y % CyphreHeight < mConfiguredStep;
}

// Capped at one cell, so a wrap cannot jump past digit 1.
void TCypher::SetAnimateStep(int step)
{
    if (step > CyphreHeight)
        step = CyphreHeight - 1;
    mConfiguredStep = std::max(step, 1);
}
