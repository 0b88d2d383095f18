/*
 * Draws a tree of components and runs their fades and slides. Each frame, draw places a component
 * from its parent's current position, copies its texture and then draws the children with its
 * alpha multiplied into theirs. drawLogic moves the fade on and calls the end hooks, while fadeIn
 * and fadeOut only prepare the state and start the animation. Children are kept through
 * TComponentList, whose walks allow a child to remove itself on the way.
 */
#include "TGuiComponent.h"

#include "CaughtExceptions.h"
#include "MyUtilsTime.h"
#include "TComponentList.h"
#include "TComponentRenderer.h"


namespace
{
const int kFadeDurationMs = 500;
const int kSlideStep = 5;

// The index is the blend-mode number that setBlendMode takes and getBlendMode returns, so the
// order must not change.
const SDL_BlendMode kBlendModes[] = {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD, SDL_BLENDMODE_MOD};

long Now()
{
    return static_cast<long>(MyUtils::GetTicks());
}
} // namespace

// The source rectangle starts out at the size of the destination; setWidth and setHeight later
// change only the destination, which scales the picture.
TGuiComponent::TGuiComponent(SDL_Renderer*, int x, int y, int w, int h, std::string name)
    : mOrigPosX(x), mOrigPosY(y), mFadeAnimation(0.0f, 255.0f, kFadeDurationMs, AT_LINEAR), mSrcRect{0, 0, w, h},
      mDestRect{x, y, w, h}, mDestPosX(x), mDestPosY(y), mName(std::move(name))
{
    mFadeAnimation.setLimits(LIMIT_CLAMP, LIMIT_CLAMP);
}

TGuiComponent::~TGuiComponent()
{
    // Taken out first, so a child that looks at its parent while it goes finds no siblings to walk.
    std::list<TGuiComponent*> children;
    // A child that calls RemoveComponent on this parent from its destructor gets false, so it is
    // not deleted twice.
    children.swap(GuiComponentList);
    for (TGuiComponent* child : children)
        delete child;
}

int TGuiComponent::load()
{
    return 0;
}

void TGuiComponent::draw()
{
    try
    {
        if (mpParent)
        {
            // The parent has updated its own rectangle before it draws its children, so a moved
            // parent carries the whole subtree along in the same frame.
            mDestRect.x = mOrigPosX + mpParent->getX();
            mDestRect.y = mOrigPosY + mpParent->getY();
        }
        if (mpTargetTexture)
        {
            // SDL keeps the alpha with the texture, so it is set before each copy; components
            // sharing a texture would otherwise draw with each other's alpha. Only the low eight
            // bits count: 256 would draw as 0.
            SDL_SetTextureAlphaMod(mpTargetTexture, static_cast<Uint8>(mAlpha & 0xFF));
            if (mAngle > 0.0)
                SDL_RenderCopyEx(GetRenderer(), mpTargetTexture, &mSrcRect, &mDestRect, mAngle, nullptr, SDL_FLIP_NONE);
            else
                SDL_RenderCopy(GetRenderer(), mpTargetTexture, &mSrcRect, &mDestRect);
        }
        drawChildren();
    }
    catch (...)
    {
        // The rest of this subtree is not drawn in this frame; the failure goes no further up.
        MyUtils::ReportCaught("TGuiComponent::draw", mName);
    }
}

void TGuiComponent::drawChildren()
{
    TComponentList::ForEach(GuiComponentList, [this](TGuiComponent* child) {
        if (!child->isVisible())
            return;
        const int own = child->mAlpha;
        // The product is stored in the child while it draws, so grandchildren are multiplied by it
        // in turn. A parent at 128 and a child at 128 give 128 * 128 / 255, cut to 64.
        child->setAlpha(static_cast<int>(static_cast<float>(own) * (static_cast<float>(mAlpha) / 255.0f)));
        try
        {
            child->draw();
        }
        catch (...)
        {
            // Checked by address first, because a child that deleted itself must not be touched.
            // The rethrow ends the walk, so the siblings after this child are left out of the
            // frame.
            if (FindComponent(child))
                child->setAlpha(own);
            throw;
        }
        // Restoring matters because the product would otherwise shrink again with each frame. It
        // also overwrites an alpha that the child set on itself while drawing.
        if (FindComponent(child)) // it may have removed itself while drawing
            child->setAlpha(own);
    });
}

void TGuiComponent::drawLogic()
{
    const long now = Now();
    const EAnimationState state = mFadeAnimation.state(now);
    if (state == ASTATE_RUNNING)
        setAlpha(static_cast<int>(mFadeAnimation.value(now)));
    else if (state == ASTATE_COMPLETED)
    {
        if (mFadeAnimation.reverse())
            OnFadeOutEnd();
        else
            OnFadeInEnd();
        // Comes after the hooks, since OnFadeOutEnd still reads the value of the finished
        // animation.
        mFadeAnimation.reset();
    }
    drawLogicChildren();
}

void TGuiComponent::mainLogic()
{
    mainLogicChildren();
}

void TGuiComponent::mainLogicChildren()
{
    TComponentList::ForEach(GuiComponentList, [](TGuiComponent* child) { child->mainLogic(); });
}

void TGuiComponent::drawLogicChildren()
{
    TComponentList::ForEach(GuiComponentList, [](TGuiComponent* child) {
        // The fade of a hidden child does not advance, which is why OnFadeInStart shows the
        // component at the start and not at the end.
        if (child->isVisible())
            child->drawLogic();
    });
}

void TGuiComponent::setX(int x)
{
    // With a parent the value is relative, but getX returns it unshifted until the next draw:
    // under a parent at 100, setX(20) reads as 20 and after the draw as 120.
    mDestRect.x = x;
    if (mpParent)
        mOrigPosX = x;
}

void TGuiComponent::setY(int y)
{
    mDestRect.y = y;
    if (mpParent)
        mOrigPosY = y;
}

void TGuiComponent::setWidth(int w)
{
    mDestRect.w = w;
}

void TGuiComponent::setHeight(int h)
{
    mDestRect.h = h;
}

void TGuiComponent::setAngle(double angle)
{
    mAngle = angle;
}

void TGuiComponent::setAlpha(int alpha)
{
    mAlpha = alpha;
}

int16_t TGuiComponent::getX() const
{
    // Positions have to lie between -32768 and 32767 to come through the cast unchanged.
    return static_cast<int16_t>(mDestRect.x);
}

int16_t TGuiComponent::getY() const
{
    return static_cast<int16_t>(mDestRect.y);
}

int16_t TGuiComponent::getWidth() const
{
    return static_cast<int16_t>(mDestRect.w);
}

int16_t TGuiComponent::getHeight() const
{
    return static_cast<int16_t>(mDestRect.h);
}

double TGuiComponent::getAngle() const
{
    return mAngle;
}

SDL_Rect TGuiComponent::getSrcRect()
{
    return mSrcRect;
}

void TGuiComponent::setSrcRect(SDL_Rect rect)
{
    mSrcRect = rect;
}

SDL_Rect TGuiComponent::getDestRect()
{
    return mDestRect;
}

void TGuiComponent::setDestRect(SDL_Rect rect)
{
    setX(rect.x);
    setY(rect.y);
    setWidth(rect.w);
    setHeight(rect.h);
}

void TGuiComponent::setDestPos(int x, int y)
{
    mDestPosX = x;
    mDestPosY = y;
    // The direction is fixed here from the current position, so the destination has to be set
    // again if the component is moved by other means before it slides.
    mIncreaseX = x > getX();
    mIncreaseY = y > getY();
}

void TGuiComponent::onShow() {}

void TGuiComponent::onHide() {}

void TGuiComponent::OnFadeOutStart()
{
    mTargetTextureBlendMode = getBlendMode();
    // SDL ignores a texture's alpha in mode none, so the fade would not be seen without blending.
    setBlendMode(1);
    setAlpha(static_cast<int>(mFadeAnimation.value()));
    mFadingOut = true;
    mFadingIn = false;
}

void TGuiComponent::OnFadeOutEnd()
{
    Hide();
    setBlendMode(mTargetTextureBlendMode);
    // Show does not touch the alpha, so this value stays until a fade or setAlpha changes it.
    setAlpha(static_cast<int>(mFadeAnimation.value()));
    mFadingOut = false;
    mFadingIn = false;
}

void TGuiComponent::OnFadeInStart()
{
    mTargetTextureBlendMode = getBlendMode();
    setBlendMode(1);
    // Set before Show, so that the component does not appear at its old opacity before the first
    // fade step.
    setAlpha(0);
    Show();
    mFadingIn = true;
    mFadingOut = false;
}

void TGuiComponent::OnFadeInEnd()
{
    setBlendMode(mTargetTextureBlendMode);
    // A fade in ends fully opaque, whatever alpha the component had before.
    setAlpha(255);
    mFadingIn = false;
}

void TGuiComponent::Show()
{
    if (!mVisible)
        onShow();
    mVisible = true;
}

void TGuiComponent::Hide()
{
    if (mVisible)
        onHide();
    mVisible = false;
}

void TGuiComponent::fadeIn()
{
    // Asking again during the same fade does nothing; without this the saved blend mode would be
    // overwritten with the fade's own.
    if (mFadingIn)
        return;
    OnFadeInStart();
    StartFade(false);
}

void TGuiComponent::fadeOut()
{
    if (mFadingOut)
        return;
    OnFadeOutStart();
    StartFade(true);
}

void TGuiComponent::StartFade(bool reverse)
{
    const long now = Now();
    mFadeAnimation.setReverse(reverse);
    if (mFadeAnimation.state(now) == ASTATE_RUNNING)
    {
        // A fade the other way is under way: go on from where it has got to.
        const int64_t remaining = mFadeAnimation.duration() - mFadeAnimation.intervalElapsedMs();
        // The start is moved back so that the opacity does not jump. If a fade in is 200 of 500 ms
        // along, at 102, 300 ms remain; the reversed fade starts as if 300 ms had passed, which is
        // again 102, and has 200 ms to go.
        mFadeAnimation.start(static_cast<long>(now - remaining));
    }
    else
    {
        mFadeAnimation.start(now);
    }
}

void TGuiComponent::setBlendMode(int mode)
{
    // Numbers outside the table are ignored, among them the -1 that getBlendMode returns for
    // another SDL mode.
    if (mode < 0 || mode > 3 || !mpTargetTexture)
        return;
    SDL_SetTextureBlendMode(mpTargetTexture, kBlendModes[mode]);
}

int TGuiComponent::getBlendMode()
{
    if (!mpTargetTexture)
        return 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(mpTargetTexture, &mode);
    for (int i = 0; i < 4; ++i)
        if (kBlendModes[i] == mode)
            return i;
    return -1;
}

void TGuiComponent::moveToDestPos()
{
    // An axis stops when it equals the destination exactly: from 100 to 120 it takes four calls,
    // through 105, 110 and 115.
    if (getX() != mDestPosX)
        setX(getX() + (mIncreaseX ? kSlideStep : -kSlideStep));
    if (getY() != mDestPosY)
        setY(getY() + (mIncreaseY ? kSlideStep : -kSlideStep));
}

void TGuiComponent::moveFromDestPos()
{
    // Goes against the direction stored by setDestPos. Without a parent, mOrigPosX is untouched by
    // setX and so remains the home position.
    if (getX() != mOrigPosX)
        setX(getX() + (mIncreaseX ? -kSlideStep : kSlideStep));
    if (getY() != mOrigPosY)
        setY(getY() + (mIncreaseY ? -kSlideStep : kSlideStep));
}

SDL_Renderer* TGuiComponent::GetRenderer()
{
    return kivra_sdl2::TComponentRenderer::Renderer();
}

TGuiComponent* TGuiComponent::AddComponent(TGuiComponent* child)
{
    return TComponentList::Add(GuiComponentList, child, this, mName);
}

bool TGuiComponent::RemoveComponent(TGuiComponent* child, bool deleteInstance)
{
    return TComponentList::Remove(GuiComponentList, child, deleteInstance, mName);
}

bool TGuiComponent::RemoveComponent(std::string name, bool deleteInstance)
{
    // An unknown or empty name gives a null child, for which the other overload returns false.
    return RemoveComponent(FindComponentByName(name), deleteInstance);
}

TGuiComponent* TGuiComponent::FindComponentByName(std::string name)
{
    return TComponentList::FindByName(GuiComponentList, name);
}

bool TGuiComponent::FindComponent(TGuiComponent* child)
{
    return TComponentList::Contains(GuiComponentList, child);
}

bool TGuiComponent::BringComponentToFront(TGuiComponent* child)
{
    return TComponentList::BringToFront(GuiComponentList, child);
}

bool TGuiComponent::SendComponentToBack(TGuiComponent* child)
{
    return TComponentList::SendToBack(GuiComponentList, child);
}
