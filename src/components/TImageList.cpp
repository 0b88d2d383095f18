/*
 * Shows one picture of a list by index and, with the slide on, moves it in from outside the screen
 * and out again. DisplayImage picks the picture, and StartSlideIn puts it outside and enables
 * AnimateTask. On arrival that task disables itself and books a one-shot Hide, which enables it
 * again for the way out; the end of that way clears the picture. mIsShowing tells the task which
 * way to go. SetAnimation takes the current position as the end of the slide, so it has to be
 * called while the component stands at its resting place.
 */
#include "TImageList.h"

#include "MyUtilsImages.h"
#include "TApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const Uint32 kSlideTaskInterval = 30;
const int kSlideStep = 5;

// "ScreenW" or "ScreenH" as a whole number, 0 when missing.
int ScreenSize(const char* name)
{
    if (!kivra_sdl2::pApp)
        return 0;
    kivra_sdl2::TAppParam* param = kivra_sdl2::pApp->GetParam(name, 15);
    return param ? static_cast<int>(param->AsInteger(0)) : 0;
}

int Round(float value)
{
    return static_cast<int>(std::lround(value));
}
} // namespace

TImageList::TImageList(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name)
    : TGuiComponent(renderer, x, y, w, h, name), pImages(&Images)
{
}

TImageList::~TImageList()
{
    if (kivra_sdl2::pApp)
    {
        // Both tasks call methods of this object, so they have to be gone before it is.
        kivra_sdl2::pApp->RemoveTimedTask(pAniTask, true);
        kivra_sdl2::pApp->RemoveTimedTask(pHideTask, true);
    }
    // The picture shown may be one of these: it is borrowed, never destroyed by the base.
    mpTargetTexture = nullptr;
    // Images and not pImages: the pictures of a borrowed list belong to the image list that lent
    // it.
    for (SDL_Texture* texture : Images)
        if (texture)
            SDL_DestroyTexture(texture);
}

void TImageList::LoadImage(const std::string& path)
{
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
    {
        std::printf("Component %s: The renderer was not yes set!!!\n", mName.c_str());
        return;
    }
    if (path.empty())
    {
        std::printf("The image name is empy\n");
        return;
    }
    pImages->push_back(MyUtils::LoadTexture(renderer, path));
}

void TImageList::pushImage(SDL_Texture* texture)
{
    pImages->push_back(texture);
}

void TImageList::setImages(std::vector<SDL_Texture*>* images)
{
    // The picture on show stays until the next DisplayImage chooses from the new list. Null goes
    // back to the own list.
    pImages = images ? images : &Images;
}

void TImageList::DisplayImage(int imageNumber, Uint32 time)
{
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->ThreadCheck(kivra_sdl2::THREAD_DRAW);
    const int count = static_cast<int>(pImages->size());
    // With three pictures, 3 clears the display and 4 is ignored. The current index is ignored
    // too, so a repeated call does not restart the slide.
    if (imageNumber > count || imageNumber == current_image_index)
        return;
    ChoosePicture(imageNumber);
    StartSlideIn(time);
}

void TImageList::DisplayImage(int imageNumber, Uint32 time, SDL_Texture* data, int offset_x, int offset_y)
{
    const int count = static_cast<int>(pImages->size());
    // The current index returns here before the extra texture is taken over, so a new extra
    // texture comes in only together with a change of index.
    if (imageNumber > count || imageNumber == current_image_index)
        return;
    ChoosePicture(imageNumber);
    if (imageNumber >= 0 && imageNumber < count)
    {
        mpDataTexture = data;
        mDataOffsetX = offset_x;
        mDataOffsetY = offset_y;
    }
    else
    {
        mpDataTexture = nullptr;
        mDataOffsetX = 0;
        mDataOffsetY = 0;
    }
    StartSlideIn(time);
}

void TImageList::ChoosePicture(int imageNumber)
{
    current_image_index = imageNumber;
    const int count = static_cast<int>(pImages->size());
    if (imageNumber < 0 || imageNumber >= count)
    {
        mpTargetTexture = nullptr;
        return;
    }
    mpTargetTexture = (*pImages)[static_cast<size_t>(imageNumber)];
    int w = 0, h = 0;
    if (mpTargetTexture)
        SDL_QueryTexture(mpTargetTexture, nullptr, nullptr, &w, &h);
    mSrcRect = SDL_Rect{0, 0, w, h};
}

void TImageList::StartSlideIn(Uint32 time)
{
    // A slide under way is not restarted: the new picture takes over in mid-motion, with the
    // direction and time already set. A time of 0 shows the picture where the component stands.
    if (!mAnimationEnabled || !mpTargetTexture || time == 0 || (pAniTask && pAniTask.IsEnabled()))
        return;
    mTimeUntilHide = time;
    SetAxisPosition(SlideOutEnd());
    mIsShowing = true;
    EnsureSlideTask();
    pAniTask.Enable();
}

void TImageList::SetAnimation(TAnimationDirection direction)
{
    mAnimationEnabled = true;
    mDirection = direction;
    // With a parent the slide works on the position relative to it, the same value that
    // AxisPosition reads; start, end and current position must be of one kind to be compared.
    mAnimationDestRect = SDL_Rect{mpParent ? mOrigPosX : mDestRect.x, mpParent ? mOrigPosY : mDestRect.y,
                                  mDestRect.w, mDestRect.h};
    mAnimationStartRect = mAnimationDestRect;
    // The names give the motion, so the start lies on the opposite side: LEFT enters from the
    // right edge at x = ScreenW, RIGHT from x = -width.
    switch (direction)
    {
    case LEFT:
        mAnimationStartRect.x = ScreenSize("ScreenW");
        break;
    case RIGHT:
        mAnimationStartRect.x = -mDestRect.w;
        break;
    case UP:
        mAnimationStartRect.y = ScreenSize("ScreenH");
        break;
    case DOWN:
        mAnimationStartRect.y = -mDestRect.h;
        break;
    }
}

void TImageList::Hide()
{
    if (!mAnimationEnabled)
    {
        TGuiComponent::Hide();
        return;
    }
    // Back to the resting place first, so that the way out starts there even when the slide in was
    // not finished.
    SetAxisPosition(SlideInEnd());
    mIsShowing = false;
    EnsureSlideTask();
    pAniTask.Enable();
}

void TImageList::SetFitProportionally(bool fit, TAlignment alignment)
{
    mFitProportionally = fit;
    mAlignment = alignment;
}

void TImageList::SetResizeFactor(double factorX, double factorY)
{
    mResizeFactorX = static_cast<float>(factorX);
    mResizeFactorY = static_cast<float>(factorY);
}

SDL_Rect TImageList::DrawnRect(SDL_Texture* picture) const
{
    SDL_Rect rect = mDestRect;
    if (mFitProportionally && picture)
    {
        int pw = 0, ph = 0;
        SDL_QueryTexture(picture, nullptr, nullptr, &pw, &ph);
        if (pw > 0 && ph > 0)
        {
            // The 1.0 keeps small pictures at their own size. A 200 x 100 picture in a 100 x 100
            // component gets scale 0.5 and is drawn 100 x 50; ADOWN then moves it down by the 50
            // free pixels.
            const float scale = std::min({1.0f, static_cast<float>(mDestRect.w) / static_cast<float>(pw),
                                          static_cast<float>(mDestRect.h) / static_cast<float>(ph)});
            rect.w = Round(static_cast<float>(pw) * scale);
            rect.h = Round(static_cast<float>(ph) * scale);
            if (mAlignment == ARIGHT)
                rect.x += mDestRect.w - rect.w;
            else if (mAlignment == ADOWN)
                rect.y += mDestRect.h - rect.h;
        }
    }
    // Applied after the alignment, so here the factors change the size and leave the corner where
    // it is.
    rect.w = Round(static_cast<float>(rect.w) * mResizeFactorX);
    rect.h = Round(static_cast<float>(rect.h) * mResizeFactorY);
    return rect;
}

void TImageList::DrawExtraTexture(const SDL_Rect& drawn)
{
    if (!mpDataTexture)
        return;
    SDL_Rect rect{drawn.x + mDataOffsetX, drawn.y + mDataOffsetY, 0, 0};
    SDL_QueryTexture(mpDataTexture, nullptr, nullptr, &rect.w, &rect.h);
    SDL_SetTextureAlphaMod(mpDataTexture, static_cast<Uint8>(mAlpha & 0xFF));
    SDL_RenderCopy(GetRenderer(), mpDataTexture, nullptr, &rect);
}

void TImageList::draw()
{
    if (mpParent)
    {
        mDestRect.x = mpParent->getX() + static_cast<int>(static_cast<float>(mOrigPosX) * mResizeFactorX);
        mDestRect.y = mpParent->getY() + static_cast<int>(static_cast<float>(mOrigPosY) * mResizeFactorY);
    }
    const SDL_Rect drawn = DrawnRect(mpTargetTexture);
    // Drawn first so that the picture covers it, and before the null test, so an entry that did
    // not load still shows its extra texture.
    DrawExtraTexture(drawn);
    if (!mpTargetTexture)
        return;
    // Alpha is a property of the texture, and image lists can share textures, so it is set again
    // before each copy.
    SDL_SetTextureAlphaMod(mpTargetTexture, static_cast<Uint8>(mAlpha & 0xFF));
    if (mAngle > 0.0)
        SDL_RenderCopyEx(GetRenderer(), mpTargetTexture, &mSrcRect, &drawn, mAngle, nullptr, SDL_FLIP_NONE);
    else
        SDL_RenderCopy(GetRenderer(), mpTargetTexture, &mSrcRect, &drawn);
}

void TImageList::EnsureSlideTask()
{
    // Created at the first slide, then kept and only enabled or disabled. AnimateTask insists on
    // the draw thread, hence the draw task.
    if (pAniTask || !kivra_sdl2::pApp)
        return;
    pAniTask = kivra_sdl2::pApp->AddTimedTask(
        new kivra_sdl2::TtthMember<TImageList>(this, &TImageList::AnimateTask, kSlideTaskInterval,
                                               kivra_sdl2::TTimedTaskHandler::ENDLESS, "TImageList::AnimateTask"),
        kivra_sdl2::TASK_DRAW);
}

void TImageList::AnimateTask()
{
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->ThreadCheck(kivra_sdl2::THREAD_DRAW);
    if (mIsShowing)
    {
        if (!StepToward(SlideInEnd()))
            return;
        pAniTask.Disable();
        if (kivra_sdl2::pApp)
            pHideTask = kivra_sdl2::pApp->AddTimedTask(
                new kivra_sdl2::TtthMember<TImageList>(this, &TImageList::Hide, mTimeUntilHide,
                                                       kivra_sdl2::TTimedTaskHandler::EXECUTE_ONCE,
                                                       "TImageList::Hide"),
                kivra_sdl2::TASK_NORMAL);
        return;
    }
    int goal = SlideOutEnd();
    // The extra texture has to leave the screen as well. For RIGHT with width 100, offset 20 and
    // an extra texture 50 wide, the goal is -100 - 20 - 50 = -170, which puts the extra texture's
    // right edge at -100. For LEFT an offset of -40 moves the goal 40 pixels further out.
    if (mDirection == LEFT)
        goal -= mDataOffsetX;
    else if (mDirection == RIGHT)
    {
        int dataWidth = 0;
        if (mpDataTexture)
            SDL_QueryTexture(mpDataTexture, nullptr, nullptr, &dataWidth, nullptr);
        goal -= mDataOffsetX + dataWidth;
    }
    if (!StepToward(goal))
        return;
    pAniTask.Disable();
    // Setting the index to -1 also lets DisplayImage accept the same picture number next time.
    DisplayImage(-1, 0, nullptr, 0, 0);
}

int TImageList::AxisPosition() const
{
    const bool horizontal = mDirection == LEFT || mDirection == RIGHT;
    if (horizontal)
        return mpParent ? mOrigPosX : mDestRect.x;
    return mpParent ? mOrigPosY : mDestRect.y;
}

void TImageList::SetAxisPosition(int position)
{
    if (mDirection == LEFT || mDirection == RIGHT)
        setX(position);
    else
        setY(position);
}

bool TImageList::StepToward(int goal)
{
    const int current = AxisPosition();
    // The step is cut at the goal, so the test for arrival can be exact: from 100 towards 103 it
    // gives min(105, 103) = 103. A position already at the goal stays and counts as arrived.
    const int next = current < goal ? std::min(current + kSlideStep, goal) : std::max(current - kSlideStep, goal);
    SetAxisPosition(next);
    return next == goal;
}

int TImageList::SlideInEnd() const
{
    return (mDirection == LEFT || mDirection == RIGHT) ? mAnimationDestRect.x : mAnimationDestRect.y;
}

int TImageList::SlideOutEnd() const
{
    return (mDirection == LEFT || mDirection == RIGHT) ? mAnimationStartRect.x : mAnimationStartRect.y;
}
