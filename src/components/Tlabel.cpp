/*
 * Setters only record the new text or style; the next draw or updateCachedTextures call renders it
 * to textures, takes their size and places the result inside the label rectangle. The label owns
 * its text and shadow textures and destroys the old ones as it replaces them. For the slide,
 * SetAnimation derives a start and a resting rectangle from the current position, ShowFor and Hide
 * choose the phase, and a repeating timed task moves the label step by step. A new size moves
 * those rectangles, so rendering works them out again and then puts the label back where it
 * belongs.
 */
#include "Tlabel.h"

#include "TAppGuiModule.h"
#include "TApplication.h"
#include "TRenderTargetGuard.h"
#include "TLogManager.h"

#include <algorithm>
#include <cstdlib>

namespace
{
const uint32_t kLogError = 5;
const uint32_t kSlideTaskInterval = 30;
// Pixels moved per run of the slide task: a way of 180 pixels takes 90 runs.
const int kSlideStep = 2;

// Left column 0, centre column 1, right column 2.
int Column(TAlignment alignment)
{
    // The alignments are numbered row by row, three to a row: value 5 gives column 5 % 3 = 2 and
    // row 5 / 3 = 1, so right and middle.
    return static_cast<int>(alignment) % 3;
}

int Row(TAlignment alignment)
{
    return static_cast<int>(alignment) / 3;
}

// Where a span of `size` starts inside `extent` at `start` for the column or row `place`.
int Place(int place, int start, int extent, int size)
{
    // Both halves are rounded down: a size of 51 in an extent of 200 starts at 100 - 25 = 75. A
    // span larger than its extent hangs over on both sides when centred: 140 in 100 starts at 50 -
    // 70 = -20.
    switch (place)
    {
    case 1:
        return start + extent / 2 - size / 2;
    case 2:
        return start + extent - size;
    default:
        return start;
    }
}

int ScreenParam(const char* name)
{
    if (!kivra_sdl2::pApp)
        return 0;
    kivra_sdl2::TAppParam* param = kivra_sdl2::pApp->GetParam(name, 15);
    return param ? static_cast<int>(param->AsInteger(0)) : 0;
}

void DestroyTexture(SDL_Texture*& texture)
{
    // The pointer is taken by reference and cleared, so destroying the same member twice does no
    // harm.
    if (texture)
        SDL_DestroyTexture(texture);
    texture = nullptr;
}
} // namespace

Tlabel::Tlabel(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& text, TTF_Font* font,
               SDL_Color color, const std::string& name)
    : TGuiComponent(renderer, x, y, w, h, name), mNewText(text), mLabelRect{x, y, w, h}, mpFont(font), mColor(color)
{
}

Tlabel::~Tlabel()
{
    // Both tasks call methods of this object, so they have to go before it does.
    if (kivra_sdl2::pApp)
    {
        kivra_sdl2::pApp->RemoveTimedTask(pAniTask, true);
        kivra_sdl2::pApp->RemoveTimedTask(pHideTask, true);
    }
    DestroyTexture(mpShadowTexture);
    DestroyTexture(mpTargetTexture);
}

void Tlabel::SetText(const std::string& text)
{
    // No flag is needed: updateCachedTextures compares this with mText, so setting the same text
    // again costs no rendering. GetText already returns the new text before it is rendered.
    mNewText = text;
}

void Tlabel::SetAlignment(TAlignment alignment)
{
    // The column also places the lines inside a split texture, so a new alignment needs a new
    // rendering and not just a move.
    if (alignment != mAlign)
        mSomethingChanged = true;
    mAlign = alignment;
    setX(Place(Column(alignment), mLabelRect.x, mLabelRect.w, mDestRect.w));
    setY(Place(Row(alignment), mLabelRect.y, mLabelRect.h, mDestRect.h));
}

void Tlabel::SetShadow(bool on, int offset, SDL_Color color)
{
    // The colour is part of the shadow texture, hence the changed flag. The sign of the offset
    // picks the side: DrawShadow turns -3 into 3 pixels to the left and 3 down.
    mDrawShadow = on;
    mShadowOffset = offset;
    mShadowColor = color;
    mSomethingChanged = true;
}

void Tlabel::SplitText(bool split)
{
    mSplitText = split;
    mSomethingChanged = true;
}

void Tlabel::SetFont(TTF_Font* font)
{
    mpFont = font;
    mSomethingChanged = true;
}

void Tlabel::SetColor(SDL_Color color)
{
    mColor = color;
    mSomethingChanged = true;
}

void Tlabel::updateCachedTextures()
{
    if (!mSomethingChanged && mText == mNewText)
        return;
    mText = mNewText;
    // Cleared before rendering, so a text that cannot be rendered is tried and logged once, not on
    // each draw.
    mSomethingChanged = false;
    // Without a font the change counts as taken; SetFont raises the flag again and so brings the
    // rendering about.
    if (!mpFont)
        return;

    if (mText.empty())
    {
        DestroyTexture(mpTargetTexture);
        DestroyTexture(mpShadowTexture);
        if (mpLabelChangedListener)
            mpLabelChangedListener->OnLabelChanged(mpTargetTexture);
        return;
    }

    // Mid-slide the label keeps its place; the slide takes up the new size.
    const SDL_Rect before{mpParent ? mOrigPosX : mDestRect.x, mpParent ? mOrigPosY : mDestRect.y, 0, 0};
    const std::vector<std::string> lines = Lines();
    // Two or more lines are composed on one layer; a single line also gets a shadow texture.
    const bool rendered = lines.size() > 1 ? RenderSplit(lines) : RenderSingle();
    if (!rendered)
    {
        DestroyTexture(mpTargetTexture);
        return;
    }
    // Rendering has just changed the width and height in mDestRect, from which the aligned
    // position follows.
    SetAlignment(mAlign);
    if (mAnimationEnabled)
    {
        // SetAnimation takes the position just aligned as the new resting place, moves the label
        // to the start and raises the changed flag, which must be cleared or each draw would
        // render again. A sliding label then returns to where it was and a visible one at rest to
        // its resting place; a hidden one stays at the start.
        const TSlidePhase phase = mSlidePhase;
        const bool visible = isVisible();
        SetAnimation(mDirection);
        mSomethingChanged = false;
        if (phase != SLIDE_NONE)
            MoveTo(before);
        else if (visible)
            MoveTo(mAnimationDestRect);
    }
}

SDL_Texture* Tlabel::RenderLine(const std::string& line, SDL_Color color, int* w, int* h)
{
    SDL_Surface* surface = TTF_RenderUTF8_Blended(mpFont, line.c_str(), color);
    if (!surface)
    {
        kivra_sdl2::logman::WriteLog(kLogError, 0, "Tlabel %s: cannot render \"%s\": %s", mName.c_str(), line.c_str(),
                                     TTF_GetError());
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(GetRenderer(), surface);
    *w = surface->w;
    *h = surface->h;
    // The texture has its own copy of the pixels, so the surface goes whether or not the texture
    // was made. The texture belongs to the caller.
    SDL_FreeSurface(surface);
    if (!texture)
        kivra_sdl2::logman::WriteLog(kLogError, 0, "Tlabel %s: cannot make a texture: %s", mName.c_str(),
                                     SDL_GetError());
    return texture;
}

bool Tlabel::RenderSingle()
{
    int w = 0, h = 0;
    SDL_Texture* text = RenderLine(mText, mColor, &w, &h);
    if (!text)
        return false;
    int sw = 0, sh = 0;
    SDL_Texture* shadow = RenderLine(mText, mShadowColor, &sw, &sh);
    // The old textures are given up only once the new text exists. A shadow that failed is stored
    // as null, and draw then leaves it out.
    ReplaceTextTexture(text);
    ReplaceShadowTexture(shadow);
    SDL_SetTextureAlphaMod(text, static_cast<Uint8>(mAlpha & 0xFF));
    if (shadow)
        SDL_SetTextureAlphaMod(shadow, static_cast<Uint8>(mAlpha & 0xFF));
    TakeTextureSize(w, h);
    return true;
}

std::vector<std::string> Tlabel::Lines() const
{
    // A line break always starts a new line: a font has no picture for it.
    if (mText.find('\n') != std::string::npos)
    {
        std::vector<std::string> lines;
        std::string::size_type start = 0;
        // "a\nb\n" gives "a", "b" and an empty last line.
        for (std::string::size_type end; (end = mText.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(mText.substr(start, end - start));
        lines.push_back(mText.substr(start));
        return lines;
    }
    const std::string::size_type blank = mSplitText ? mText.find(' ') : std::string::npos;
    if (blank == std::string::npos)
        return {mText};
    // Only the first blank splits: "one two three" gives "one" and "two three".
    return {mText.substr(0, blank), mText.substr(blank + 1)};
}

// Lines that are empty (a text beginning or ending with the blank) are left out: SDL_ttf renders
// nothing for them. Split labels cast no shadow: an earlier one would show the wrong text.
bool Tlabel::RenderSplit(const std::vector<std::string>& lines)
{
    const size_t count = lines.size();
    std::vector<SDL_Texture*> textures(count, nullptr);
    std::vector<int> w(count, 0), h(count, 0);
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i)
        if (!lines[i].empty())
            ok = (textures[i] = RenderLine(lines[i], mColor, &w[i], &h[i])) != nullptr;

    // There are at least two lines here, so the maximum exists. Skipped lines count as 0 wide and
    // 0 high.
    const int width = *std::max_element(w.begin(), w.end());
    int height = 0;
    for (int lineHeight : h)
        height += lineHeight;
    SDL_Texture* layer = nullptr;
    // If all lines are empty, as for the text " ", no layer is made; that is a success with a null
    // texture and the size 0 x 0.
    if (ok && width > 0 && height > 0)
    {
        layer = kivra_sdl2::TAppGuiModule::CreateLayer(nullptr, width, height, 1, 0, 0, 0, 32);
        ok = layer != nullptr;
    }
    if (layer)
    {
        SDL_Renderer* renderer = GetRenderer();
        kivra_sdl2::TRenderTargetGuard onLayer(renderer, layer);
        ok = onLayer.IsSet();
        int y = 0;
        for (size_t i = 0; i < count && ok; ++i)
        {
            if (!textures[i])
                continue;
            // The lines do not overlap: copied as they are, without blending onto the clear layer.
            SDL_SetTextureBlendMode(textures[i], SDL_BLENDMODE_NONE);
            // Each line is aligned within the widest one: 60 pixels centred in 100 start at 50 -
            // 30 = 20.
            const SDL_Rect to{Place(Column(mAlign), 0, width, w[i]), y, w[i], h[i]};
            ok = SDL_RenderCopy(renderer, textures[i], nullptr, &to) == 0;
            y += h[i];
        }
        onLayer.Restore();
        if (!ok)
            kivra_sdl2::logman::WriteLog(kLogError, 0, "Tlabel %s: cannot compose the lines: %s", mName.c_str(),
                                         SDL_GetError());
    }
    // The line textures were needed only for composing and go on success and on failure alike.
    for (SDL_Texture*& texture : textures)
        DestroyTexture(texture);
    if (!ok)
    {
        DestroyTexture(layer);
        return false;
    }
    ReplaceTextTexture(layer);
    ReplaceShadowTexture(nullptr);
    TakeTextureSize(layer ? width : 0, layer ? height : 0);
    return true;
}

void Tlabel::ReplaceTextTexture(SDL_Texture* texture)
{
    // Handing in the texture already held must not destroy it.
    if (texture != mpTargetTexture)
        DestroyTexture(mpTargetTexture);
    mpTargetTexture = texture;
}

void Tlabel::ReplaceShadowTexture(SDL_Texture* texture)
{
    if (texture != mpShadowTexture)
        DestroyTexture(mpShadowTexture);
    mpShadowTexture = texture;
}

void Tlabel::TakeTextureSize(int w, int h)
{
    mSrcRect = SDL_Rect{0, 0, w, h};
    mDestRect.w = w;
    mDestRect.h = h;
}

void Tlabel::draw()
{
    // Pending changes are rendered first, so that shadow and text are drawn with the current size.
    // The shadow comes before the base class's drawing and so lies under the text.
    updateCachedTextures();
    if (mDrawShadow && mpShadowTexture)
        DrawShadow();
    TGuiComponent::draw();
}

void Tlabel::DrawShadow()
{
    // With a parent the own position is relative to it, so the parent's is added to get the place
    // on the screen.
    const int x = mpParent ? mOrigPosX + mpParent->getX() : mDestRect.x;
    const int y = mpParent ? mOrigPosY + mpParent->getY() : mDestRect.y;
    const SDL_Rect to{x + mShadowOffset, y + std::abs(mShadowOffset), mDestRect.w, mDestRect.h};
    SDL_SetTextureAlphaMod(mpShadowTexture, static_cast<Uint8>(mAlpha & 0xFF));
    if (mAngle > 0.0)
        SDL_RenderCopyEx(GetRenderer(), mpShadowTexture, nullptr, &to, mAngle, nullptr, SDL_FLIP_NONE);
    else
        SDL_RenderCopy(GetRenderer(), mpShadowTexture, nullptr, &to);
}

void Tlabel::SetAnimation(TAnimationDirection direction)
{
    mAnimationEnabled = true;
    mDirection = direction;
    // The present position becomes the resting place, so the label must already be placed. With
    // RIGHT, a label 80 wide at x = 100 starts at -80 and has 180 pixels to go.
    const SDL_Rect current{mpParent ? mOrigPosX : mDestRect.x, mpParent ? mOrigPosY : mDestRect.y, mDestRect.w,
                           mDestRect.h};
    mAnimationDestRect = current;
    mAnimationStartRect = current;
    switch (direction)
    {
    case LEFT:
        mAnimationStartRect.x = ScreenParam("ScreenW");
        break;
    case RIGHT:
        mAnimationStartRect.x = -current.w;
        break;
    case UP:
        mAnimationStartRect.y = ScreenParam("ScreenH");
        break;
    case DOWN:
        mAnimationStartRect.y = -current.h;
        break;
    }
    MoveTo(mAnimationStartRect);
    // Makes the next update render and work the rectangles out again from the real text size.
    mSomethingChanged = true;
}

void Tlabel::ShowFor(int ms)
{
    // A label still sliding out counts as visible, so it cannot be shown again until it has gone.
    if (isVisible())
        return;
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->DeferToDraw([this]() { onShow(); });
    else
        onShow();
    _setVisible(true);
    // Without a slide or a time the label stays until Hide is called.
    if (!mAnimationEnabled || ms < 1)
        return;
    mTimeUntilHide = static_cast<uint32_t>(ms);
    MoveTo(mAnimationStartRect);
    mSlidePhase = SLIDE_SHOWING;
    EnsureSlideTask();
    pAniTask.Enable();
}

void Tlabel::Hide()
{
    if (!isVisible())
        return;
    onHide();
    if (!mAnimationEnabled)
    {
        _setVisible(false);
        return;
    }
    // The way out begins at the resting place, even if the label was still on its way in.
    MoveTo(mAnimationDestRect);
    mSlidePhase = SLIDE_HIDING;
    EnsureSlideTask();
    pAniTask.Enable();
}

void Tlabel::EnsureSlideTask()
{
    // One task serves all slides: it is created at the first and afterwards only enabled and
    // disabled.
    if (pAniTask || !kivra_sdl2::pApp)
        return;
    pAniTask = kivra_sdl2::pApp->AddTimedTask(
        new kivra_sdl2::TtthMember<Tlabel>(this, &Tlabel::AnimateTask, kSlideTaskInterval,
                                           kivra_sdl2::TTimedTaskHandler::ENDLESS, "Tlabel::AnimateTask"),
        kivra_sdl2::TASK_NORMAL);
}

void Tlabel::AnimateTask()
{
    if (mSlidePhase == SLIDE_SHOWING)
    {
        if (!StepToward(mAnimationDestRect))
            return;
        pAniTask.Disable();
        mSlidePhase = SLIDE_NONE;
        // The time until hiding counts from the arrival, not from the call of ShowFor.
        if (kivra_sdl2::pApp)
            pHideTask = kivra_sdl2::pApp->AddTimedTask(
                new kivra_sdl2::TtthMember<Tlabel>(this, &Tlabel::HideTask, mTimeUntilHide,
                                                   kivra_sdl2::TTimedTaskHandler::EXECUTE_ONCE,
                                                   "Tlabel::Hide"),
                kivra_sdl2::TASK_NORMAL);
    }
    else if (mSlidePhase == SLIDE_HIDING)
    {
        if (!StepToward(mAnimationStartRect))
            return;
        pAniTask.Disable();
        mSlidePhase = SLIDE_NONE;
        _setVisible(false);
    }
}

void Tlabel::HideTask()
{
    Hide();
}

bool Tlabel::StepToward(const SDL_Rect& target)
{
    const bool horizontal = mDirection == LEFT || mDirection == RIGHT;
    const int current = horizontal ? (mpParent ? mOrigPosX : mDestRect.x) : (mpParent ? mOrigPosY : mDestRect.y);
    const int goal = horizontal ? target.x : target.y;
    // The last step is cut short at the goal: from 7 toward 10 the label goes to 9, then to 10.
    // Already being there counts as arrival.
    const int next = current < goal ? std::min(current + kSlideStep, goal) : std::max(current - kSlideStep, goal);
    if (horizontal)
        setX(next);
    else
        setY(next);
    return next == goal;
}

void Tlabel::MoveTo(const SDL_Rect& rect)
{
    setX(rect.x);
    setY(rect.y);
}
