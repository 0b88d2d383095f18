/*
 * Draws a row of components into an off-screen layer and copies the layer to the screen, shifted a
 * little further on each frame. The shift comes from the clock alone: the time since mFirstDraw,
 * taken modulo the loop time, is walked through the elements, each of which first waits and then
 * moves by its own width plus the spacing. LoopTime, Offset and DrawRow must therefore agree on
 * widths and spacing. A new pause is held back until the running loop ends, and draw applies it
 * there.
 */
#include "TScrollingComponent.h"

#include "MyUtilsTime.h"
#include "TAppGuiModule.h"
#include "TRenderTargetGuard.h"

#include <cmath>
#include <cstdlib>

namespace
{
float Linear(float progress, float)
{
    return progress;
}
} // namespace

TScrollingComponent::TScrollingComponent(SDL_Renderer* renderer, int x, int y, int w, int h,
                                         const std::string& name)
    : TGuiComponent(renderer, x, y, w, h, name), fMovementFunction(Linear)
{
    mpTargetTexture = kivra_sdl2::TAppGuiModule::CreateLayer(nullptr, w, h, 1, 0, 0, 0, 32);
}

TScrollingComponent::~TScrollingComponent()
{
    if (mpTargetTexture)
        SDL_DestroyTexture(mpTargetTexture);
    mpTargetTexture = nullptr;
}

TGuiComponent* TScrollingComponent::AddContent(TGuiComponent* component, int position, ContentAlign alignment)
{
    // A component the base does not accept never enters the row.
    if (!AddComponent(component))
        return nullptr;
    // Drawn at row positions inside the layer, not relative to the ticker.
    component->setParent(nullptr);
    const Content content{component, alignment};
    if (position < 0 || position >= NumberOfChildren())
        mpContent.push_back(content);
    else
        mpContent.insert(mpContent.begin() + position, content);
    return component;
}

void TScrollingComponent::RemoveAllContents()
{
    // The row is emptied before the components are removed, so mpContent holds no pointer to one
    // that is already gone.
    std::vector<Content> contents;
    contents.swap(mpContent);
    for (const Content& content : contents)
        RemoveComponent(content.component, true);
}

TGuiComponent* TScrollingComponent::ContentAt(int i)
{
    if (i < 0 || i >= NumberOfChildren())
        return nullptr;
    return mpContent[static_cast<size_t>(i)].component;
}

void TScrollingComponent::SetScrollSpeedRelative(float percentPerSecond)
{
    // No speed would be an endless scroll time; the row keeps the one it has.
    if (percentPerSecond == 0.0f || !std::isfinite(percentPerSecond))
        return;
    // The duration is the milliseconds needed to cross one full width: 20 percent per second gives
    // 5000. A negative speed gives a negative duration, whose sign draw reads as the direction.
    mScrollDuration = static_cast<int64_t>(std::llround(100000.0 / percentPerSecond));
}

void TScrollingComponent::SetScrollSpeedFixed(float pixelsPerSecond)
{
    if (mDestRect.w <= 0)
        return;
    // 64 pixels per second on a width of 1280 is 5 percent, hence 20000 ms.
    SetScrollSpeedRelative(100.0f * pixelsPerSecond / static_cast<float>(mDestRect.w));
}

void TScrollingComponent::SetSpacingFixed(float pixels)
{
    mSpacing = pixels;
    mIsRelativeSpacing = false;
}

void TScrollingComponent::SetSpacingRelative(float percentOfWidth)
{
    mSpacing = percentOfWidth;
    mIsRelativeSpacing = true;
}

void TScrollingComponent::SetMovementFunction(MovementFunction function)
{
    // Offset calls the function without a test, so an empty one is replaced by the linear
    // movement.
    fMovementFunction = function ? std::move(function) : MovementFunction(Linear);
}

void TScrollingComponent::SetVisible(bool visible)
{
    for (const Content& content : mpContent)
        content.component->_setVisible(visible);
    _setVisible(visible);
}

int64_t TScrollingComponent::PauseOf(float seconds)
{
    // Any negative pause becomes -1, which draw takes as a row standing still; 1.5 seconds becomes
    // 1500.
    return seconds < 0.0f ? -1 : static_cast<int64_t>(std::llround(1000.0 * seconds));
}

void TScrollingComponent::SetWaitDuration(float seconds)
{
    if (mpContent.empty())
    {
        mWaitDuration = static_cast<int64_t>(std::llround(1000.0 * seconds));
        mWaitChangeAt = 0;
        return;
    }
    // Nothing has been drawn yet, so there is no running loop to wait for.
    if (mFirstDraw == 0)
    {
        mWaitDuration = PauseOf(seconds);
        return;
    }
    const uint32_t now = MyUtils::GetTicks();
    // The loop boundary counts the spacing as the drawing does, so no element jumps.
    const double loop = std::floor(LoopTime());
    if (mWaitDuration < 0 || loop <= 0.0)
    {
        // A stopped row has no loop to finish: the new pause starts a loop now.
        mWaitDuration = PauseOf(seconds);
        mFirstDraw = now;
        mWaitChangeAt = 0;
        return;
    }
    const double elapsed = static_cast<double>(now - mFirstDraw);
    // The next loop boundary: with a loop of 5000 ms and 12500 ms elapsed, the change is due 15000
    // ms after mFirstDraw.
    mWaitChangeAt = mFirstDraw + static_cast<uint32_t>(std::floor((std::floor(elapsed / loop) + 1.0) * loop));
    // 0 means that no change is pending, so a tick sum that wraps to exactly 0 is moved to 1.
    if (mWaitChangeAt == 0)
        mWaitChangeAt = 1;
    mWaitChange = PauseOf(seconds);
}

double TScrollingComponent::Spacing() const
{
    return mIsRelativeSpacing ? mSpacing * mDestRect.w / 100.0 : mSpacing;
}

double TScrollingComponent::MoveTime(const TGuiComponent* element) const
{
    const double length = element->getWidth() + Spacing();
    // Time grows with length, so all elements move at the same average speed: 640 pixels on a
    // width of 1280 at 20000 ms per width take 10000 ms. The sign of the duration plays no part
    // here.
    return length * static_cast<double>(std::llabs(mScrollDuration)) / mDestRect.w;
}

double TScrollingComponent::LoopTime() const
{
    double loop = 0.0;
    for (const Content& content : mpContent)
        loop += MoveTime(content.component) + static_cast<double>(mWaitDuration);
    return loop;
}

double TScrollingComponent::Offset(double elapsed) const
{
    // Two elements of 640 pixels, each waiting 2000 ms and moving 10000 ms: at 17000 ms the first
    // is done and adds 640, the second is 3000 ms into its move and adds 0.3 of 640, so linear
    // movement gives 832.
    const double wait = static_cast<double>(mWaitDuration);
    double offset = 0.0;
    double start = 0.0;
    for (const Content& content : mpContent)
    {
        const double length = content.component->getWidth() + Spacing();
        const double move = MoveTime(content.component);
        if (elapsed - start >= wait + move)
        {
            offset += length;
            start += wait + move;
            continue;
        }
        // An element with no move time was already passed by the test above, so the division is by
        // a positive number.
        if (elapsed - start > wait)
            offset += fMovementFunction(static_cast<float>((elapsed - start - wait) / move),
                                        static_cast<float>(std::fabs(move) / 1000.0)) *
                      length;
        break;
    }
    return offset;
}

void TScrollingComponent::draw()
{
    // DrawRow indexes the contents without a test and MoveTime divides by the width, so both
    // conditions must hold from here on.
    if (mpContent.empty() || !mpTargetTexture || mDestRect.w <= 0 || mDestRect.h <= 0)
        return;
    if (mpParent)
    {
        mDestRect.x = mOrigPosX + mpParent->getX();
        mDestRect.y = mOrigPosY + mpParent->getY();
    }
    const uint32_t now = MyUtils::GetTicks();
    if (mFirstDraw == 0)
        mFirstDraw = now;
    // The signed difference stays right when the 32-bit tick counter wraps: a change due at
    // 4294967290 is seen as 11 ms late at tick 5.
    if (mWaitChangeAt != 0 && static_cast<int32_t>(now - mWaitChangeAt) >= 0)
    {
        // The new loop starts at the boundary rather than at this frame, so a late frame does not
        // shift the timing.
        mFirstDraw = mWaitChangeAt;
        mWaitDuration = mWaitChange;
        mWaitChangeAt = 0;
    }

    double offset = 0.0;
    const double loop = LoopTime();
    // A loop of no time (no scroll time, no pause) has nowhere to be: the row stands still.
    if (mWaitDuration >= 0 && loop > 0.0)
        offset = Offset(std::fmod(static_cast<double>(now - mFirstDraw), loop));
    if (mScrollDuration < 0)
        offset = -offset;
    // Added after the sign is applied, so the padding shifts the row the same way in both
    // directions.
    offset += mPadding;

    DrawRow(static_cast<int>(std::lround(offset)));
    SDL_SetTextureAlphaMod(mpTargetTexture, static_cast<Uint8>(mAlpha & 0xFF));
    SDL_RenderCopy(GetRenderer(), mpTargetTexture, nullptr, &mDestRect);
}

void TScrollingComponent::DrawRow(int offset)
{
    SDL_Renderer* renderer = GetRenderer();
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    kivra_sdl2::TRenderTargetGuard onRow(renderer, mpTargetTexture);
    // Cleared to full transparency, so the previous frame's row does not remain in the layer.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);

    const int width = mDestRect.w;
    const int height = mDestRect.h;
    const double spacing = Spacing();
    int x = offset;
    size_t index = 0;
    int cycleStart = x;
    while (x < width)
    {
        const Content& content = mpContent[index];
        TGuiComponent* element = content.component;
        const int w = element->getWidth();
        const int h = element->getHeight();
        // Elements wholly left of the layer are not drawn but still advance x.
        if (x + w > 0)
        {
            // A centred element treats its own y as a shift: y 5 and height 40 in a layer of 100
            // give 35. It is put back after drawing, or the shift would grow with every draw, even
            // within one frame when the row repeats.
            const int ownY = element->getY();
            int y = ownY + (height - h) / 2;
            if (content.alignment == TOP)
                y = 0;
            else if (content.alignment == BOTTOM)
                y = height - h;
            element->setX(x);
            element->setY(y);
            element->draw();
            element->setY(ownY);
        }
        x = static_cast<int>(x + w + spacing);
        if (++index == mpContent.size())
        {
            // The row begins again until the layer's right edge is reached, so a short row appears
            // several times.
            index = 0;
            // A row that takes no room would never leave the layer.
            if (x <= cycleStart)
                break;
            cycleStart = x;
        }
    }
    onRow.Restore();
    // The draw colour belongs to the renderer, not to the target, so the guard does not bring it
    // back.
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
}
