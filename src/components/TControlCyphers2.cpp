#include "TControlCyphers2.h"

#include "MyUtilsImages.h"
#include "MyUtilsSystem.h"
#include "TApplication.h"
#include "TComponentRenderer.h"
#include "TDrawProfile.h"
#include "TFrameCadence.h"
#include "TGlyphLabel.h"
#include "TParamMan.h"
#include "TRenderTargetGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Read or declared with this read/write mode; both default to no extra spacing.
const int kGapParamMode = 79;
// The largest gap between digits either way, in pixels; a stored value beyond it is logged and 0 used.
const int64_t kMaxGap = 1000;
// A roll longer than this first jumps to this far below its goal.
const int64_t kRollJumpFrom = 502;
const int64_t kRollDistance = 500;
// Separators take this share of their width out of the row; the rest overlaps the digits.
const double kSeparatorOverlap = 0.3;
const Uint8 kTransparentAlpha = 50;

int GapSetting(const char* name, const char* caption, const char* description)
{
    kivra_sdl2::TParamMan* params = kivra_sdl2::GetParamManager();
    if (!params)
        return 0;
    kivra_sdl2::TAppParam* param = params->GetOrSetParam(name, "0", caption, description, kGapParamMode);
    return param ? static_cast<int>(param->AsIntegerWithin(-kMaxGap, kMaxGap, 0)) : 0;
}

int TextLength(int64_t value)
{
    return static_cast<int>(std::to_string(value).size());
}

int64_t PowerOfTen(int exponent)
{
    int64_t power = 1;
    for (int i = 0; i < exponent && power < std::numeric_limits<int64_t>::max() / 10; ++i)
        power *= 10;
    return power;
}

// A product or quotient in double made a whole number, cut towards zero and kept inside the range.
int64_t ToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

void DestroyTexture(SDL_Texture*& texture)
{
    if (texture)
        SDL_DestroyTexture(texture);
    texture = nullptr;
}

void TextureSize(SDL_Texture* texture, int& w, int& h)
{
    w = h = 0;
    if (texture)
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
}

SDL_Texture* NewTarget(SDL_Renderer* renderer, int w, int h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (texture)
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// The kept target when it has this size, otherwise a new one in its place (none when it cannot be made).
SDL_Texture* TargetOfSize(SDL_Renderer* renderer, SDL_Texture*& kept, int w, int h)
{
    int keptW = 0, keptH = 0;
    TextureSize(kept, keptW, keptH);
    if (kept && keptW == w && keptH == h)
        return kept;
    DestroyTexture(kept);
    kept = NewTarget(renderer, w, h);
    return kept;
}

// Clears the renderer's target to the colour at alpha 0; the draw colour stays as it was.
void ClearTarget(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b)
{
    Uint8 dr, dg, db, da;
    SDL_GetRenderDrawColor(renderer, &dr, &dg, &db, &da);
    SDL_SetRenderDrawColor(renderer, r, g, b, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, dr, dg, db, da);
}

// Fills the place of the renderer's target with the grey at alpha 0, as ClearTarget does the whole
// target; the draw colour and blend mode stay as they were.
void FillUnblended(SDL_Renderer* renderer, const SDL_Rect& place, Uint8 grey)
{
    Uint8 dr, dg, db, da;
    SDL_GetRenderDrawColor(renderer, &dr, &dg, &db, &da);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawColor(renderer, grey, grey, grey, 0);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer, &place);
    SDL_SetRenderDrawBlendMode(renderer, mode);
    SDL_SetRenderDrawColor(renderer, dr, dg, db, da);
}

// Clears the texture to the colour at alpha 0; the renderer's target and draw colour stay as they were.
void ClearTexture(SDL_Renderer* renderer, SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b)
{
    kivra_sdl2::TRenderTargetGuard onTexture(renderer, texture);
    ClearTarget(renderer, r, g, b);
}

// Copies the area of the source into the whole target as it is (colour and alpha, no blending).
void CopyUnblended(SDL_Renderer* renderer, SDL_Texture* source, const SDL_Rect* area, SDL_Texture* target)
{
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &mode);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    {
        kivra_sdl2::TRenderTargetGuard onTarget(renderer, target);
        SDL_RenderCopy(renderer, source, area, nullptr);
    }
    SDL_SetTextureBlendMode(source, mode);
}

} // namespace

TControlCyphers2::TControlCyphers2(SDL_Renderer* renderer, int x, int y, int w, int h, int cyphersCount,
                                   const std::string& NumbersFilename, const std::string& DotFilename,
                                   const std::string& CommaFilename, const std::string& ComponentName)
    : TGuiComponent(renderer, x, y, w, h, ComponentName), mCyphreImageFileName(NumbersFilename),
      mNumberCount(cyphersCount)
{
    mCyphersGap = GapSetting("J_CYPHERS_GAP_WHOLE_NUMBERS", "Cyphers Gap Whole Numbers",
                             "Razmak med prikazanimi celimi stevilkami (levo od vejice). Pozitivna stevilka poveca "
                             "razmak, negativna stevilka zmanjsa razmak.");
    mCyphersGapDecimals = GapSetting("J_CYPHERS_GAP_DECIMALS", "Cyphers Gap Decimals",
                                     "Razmak med prikazanimi decimalnimi stevilkami (desno od vejice). Pozitivna "
                                     "stevilka poveca razmak, negativna stevilka zmanjsa razmak.");
    if (!MyUtils::FileExists(NumbersFilename))
        return;

    // Measured once; every digit loads a copy of its own.
    SDL_Renderer* drawRenderer = GetRenderer();
    SDL_Texture* strip = MyUtils::LoadTexture(drawRenderer, NumbersFilename);
    int stripH = 0;
    TextureSize(strip, mCypherWidth, stripH);
    DestroyTexture(strip);
    mCypherHeight = stripH / 11;
    // A strip that does not load, or is too low for eleven cells, gives no digits.
    if (mCypherWidth <= 0 || mCypherHeight <= 0)
    {
        mCypherWidth = mCypherHeight = 0;
        return;
    }

    mDotTexture = MyUtils::LoadTexture(drawRenderer, DotFilename);
    TextureSize(mDotTexture, mDotWidth, mDotHeight);
    mCommaTexture = MyUtils::LoadTexture(drawRenderer, CommaFilename);
    TextureSize(mCommaTexture, mCommaWidth, mCommaHeight);

    for (int i = 0; i < cyphersCount; ++i)
    {
        auto* cypher = new TCypher(renderer, i * mCypherWidth, 0, mCypherWidth, mCypherHeight,
                                   "TCypher_" + std::to_string(i));
        if (!AddComponent(cypher))
        {
            delete cypher;
            continue;
        }
        cypher->LoadImage(NumbersFilename);
        CypherList.push_back(cypher);
    }
    mDecimalPlaces = 2;
}

TControlCyphers2::~TControlCyphers2()
{
    if (pTask && kivra_sdl2::pApp)
    {
        pTask.Disable();
        kivra_sdl2::pApp->RemoveTimedTask(pTask, true);
    }
    DestroyTexture(mTargetTexture);
    DestroyTexture(mDotTexture);
    DestroyTexture(mCommaTexture);
    if (mOwnsPrefix)
        DestroyTexture(mpPrefix);
    if (mOwnsSuffix)
        DestroyTexture(mpSuffix);
}

void TControlCyphers2::CheckDrawThread() const
{
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->ThreadCheck(kivra_sdl2::THREAD_DRAW);
}

int64_t TControlCyphers2::Multiplied(int64_t number) const
{
    return ToInt64(static_cast<double>(number) * mMultiplier);
}

int TControlCyphers2::CutOverflow(int64_t v)
{
    // A counter without digits has nothing to cut for.
    const int excess = mNumberCount > 0 ? TextLength(v) - mNumberCount : 0;
    if (excess <= 0)
        return 0;
    mMultiplier /= static_cast<double>(PowerOfTen(excess));
    mDecimalPlaces = std::max(mDecimalPlaces - excess, 0);
    return excess;
}

void TControlCyphers2::ShowDigits(int64_t v)
{
    for (auto it = CypherList.rbegin(); it != CypherList.rend(); ++it)
    {
        const int64_t digit = v % 10;
        (*it)->SetCurrentCypher(digit < 0 ? 0 : static_cast<int>(digit));
        v /= 10;
    }
}

void TControlCyphers2::SetValue(int64_t Number, bool UpdateTarget)
{
    int64_t v = Multiplied(Number);
    if (CutOverflow(v) > 0)
        v = Multiplied(Number);
    if (UpdateTarget)
        mTargetNumber = v;
    ShowDigits(v);
    mHasValue = true;
}

void TControlCyphers2::ClearValue()
{
    mHasValue = false;
    mTargetNumber = -1;
    mDisplayedNumber = -1;
    mCyphersRndSpeed = -1;
}

int TControlCyphers2::SetValueAnimate(int64_t targetNumber)
{
    if (!mHasValue)
    {
        SetValue(targetNumber, true);
        return 0;
    }
    const int64_t displayed = GetDisplayedNumberNotMultiplied();
    const int64_t diff = targetNumber > displayed ? targetNumber - displayed : displayed - targetNumber;
    if (diff == 0)
        return 0;
    if (diff >= kRollJumpFrom)
    {
        // The target stays; the next call, 500 away, rolls the rest.
        SetValue(targetNumber - kRollDistance, false);
        return 0;
    }
    int64_t v = Multiplied(targetNumber);
    const int excess = CutOverflow(v);
    if (excess > 0)
    {
        ShowDigits(mDisplayedNumber / PowerOfTen(excess));
        v = Multiplied(targetNumber);
    }
    mTargetNumber = v;
    return 0;
}

void TControlCyphers2::SetMultiplier(double multiplier)
{
    if (multiplier == mMultiplier)
        return;
    if (!mHasValue)
    {
        mMultiplier = multiplier;
        return;
    }
    const int number = GetDisplayedNumberNotMultiplied();
    mMultiplier = multiplier;
    SetValue(number, true);
    AdvanceFrames();
}

void TControlCyphers2::SetGaps(int gap_hole_numbers, int gap_decimals)
{
    mCyphersGap = gap_hole_numbers;
    mCyphersGapDecimals = gap_decimals;
}

int TControlCyphers2::GetTargetNumber() const
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(mTargetNumber)));
}

int TControlCyphers2::GetDisplayedNumberNotMultiplied() const
{
    if (mMultiplier == 0.0)
        return 0;
    const double value = std::trunc(static_cast<double>(mDisplayedNumber) / mMultiplier);
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void TControlCyphers2::AdvanceFrames()
{
    if (CypherList.empty() || !mHasValue)
        return;
    int64_t displayed = 0;
    for (TCypher* cypher : CypherList)
    {
        cypher->AdvanceFrame();
        displayed = displayed * 10 + cypher->GetCurrentCypher();
    }
    mDisplayedNumber = displayed;

    TCypher* last = CypherList.back();
    if (last->isCypherAligned() && last->GetCurrentCypher() == 9 && mDisplayedNumber < mTargetNumber)
    {
        // The carry: every 9 from the right turns its left neighbour one further.
        for (size_t i = CypherList.size() - 1; i > 0 && CypherList[i]->GetCurrentCypher() == 9; --i)
        {
            TCypher* left = CypherList[i - 1];
            left->SetStopCypher((left->GetStopCypher() + 1) % 10);
        }
    }

    if (mDisplayedNumber >= mTargetNumber)
    {
        last->SetRepeatAnimation(false);
        last->SetCurrentCypher(static_cast<int>(mTargetNumber % 10));
        mCyphersRndSpeed = -1;
        return;
    }

    last->SetRepeatAnimation(true);
    const int remaining = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(mTargetNumber - mDisplayedNumber)));
    if (mCyphersRndSpeed == -1)
        mCyphersRndSpeed = std::rand() % 10;
    const double r = static_cast<double>(remaining);
    const int64_t speed = ToInt64(mCyphersRndSpeed + r * r / 100.0);
    const int step = static_cast<int>(std::clamp<int64_t>(speed - 34, 1, INT_MAX));
    for (TCypher* cypher : CypherList)
        cypher->SetAnimateStep(step);
}

void TControlCyphers2::PrepareTargetTexture()
{
    CheckDrawThread();
    if (!mHasValue || mDisplayedNumber < 0)
    {
        DestroyTexture(mTargetTexture);
        mComposedFrom.clear();
        mHeld = THeldComposition{};
        return;
    }
    SDL_Renderer* renderer = GetRenderer();

    const int D = mDecimalPlaces;
    int L = TextLength(mDisplayedNumber);
    if (L <= D)
        L = D + 1;
    if (mShowLeadingZeros)
        L = mNumberCount;
    const TNumberLayout layout = LayoutOf(L);
    const int W = layout.w, H = layout.h;
    // A number standing still keeps its picture: composed again, its texture would change at every
    // frame, and the screen would be drawn and shown again for it at every frame.
    std::vector<int64_t> from = CompositionOf(L, {D, layout.separators, W, H, layout.prefixW, layout.prefixH,
                                                  layout.suffixW, layout.suffixH, layout.gap, layout.decimalsGap});
    if (mTargetTexture && !from.empty() && from == mComposedFrom)
        return;
    mComposedFrom.clear();
    int left = 0;
    std::vector<TPlacedPicture> pictures = PlacePictures(L, layout, left);
    // Whatever was pushed past the left edge is cut off. A rolling number is composed at every frame:
    // its picture is drawn again into the texture it has while the size stays, only where a picture
    // in it changed (a rolling digit's window). It is drawn when the frame shows it: under a picture
    // that covers it (a jackpot win's presentation) it is not.
    left = std::max(left, 0);
    for (TPlacedPicture& picture : pictures)
        picture.to.x -= left;
    int keptW = 0, keptH = 0;
    TextureSize(mTargetTexture, keptW, keptH);
    const bool kept = mTargetTexture && keptW == W - left && keptH == H;
    if (!TargetOfSize(renderer, mTargetTexture, W - left, H))
        return;
    SDL_Texture* target = mTargetTexture;
    const Uint8 background = mComposedOnWhite ? 255 : 0;
    const std::vector<int64_t> look{W - left, H, background, mAffixChanges};
    const SDL_Rect whole{0, 0, W - left, H};
    SDL_Rect changed = whole;
    // (What the texture holds is known from the last composition drawn into it: one that waited and
    // was taken over by this one never was.)
    if (kept && !from.empty() && mHeld.into == target && mHeld.look == look)
        changed = ChangedPlace(mHeld.pictures, pictures, whole);
    // (Handed over even when nothing changed: it takes the place of a composition still waiting.)
    kivra_sdl2::TComponentRenderer::DrawLater(renderer, target, [=, pictures = std::move(pictures)] {
        mHeld = THeldComposition{target, look, pictures};
        if (changed.w <= 0 || changed.h <= 0)
            return;
        kivra_sdl2::TProfiledStep step(renderer, "number composed into its picture");
        kivra_sdl2::TRenderTargetGuard onTarget(renderer, target);
        const bool part = !SDL_RectEquals(&changed, &whole);
        if (part)
        {
            // Cleared and drawn only there: every pixel of the place is made as the whole picture
            // makes it, in the same order.
            SDL_RenderSetClipRect(renderer, &changed);
            FillUnblended(renderer, changed, background);
        }
        else
            ClearTarget(renderer, background, background, background);
        for (const TPlacedPicture& picture : pictures)
            SDL_RenderCopy(renderer, picture.texture, picture.whole ? nullptr : &picture.source, &picture.to);
        if (part)
            SDL_RenderSetClipRect(renderer, nullptr);
    });
    SDL_SetTextureAlphaMod(mTargetTexture, mTransparent ? kTransparentAlpha : 255);
    mTargetW = W - left;
    mTargetH = H;
    mComposedFrom.swap(from);
}

SDL_Rect TControlCyphers2::ChangedPlace(const std::vector<TPlacedPicture>& before,
                                        const std::vector<TPlacedPicture>& now, const SDL_Rect& whole)
{
    if (before.size() != now.size())
        return whole;
    SDL_Rect changed{0, 0, 0, 0};
    for (size_t i = 0; i < now.size(); ++i)
    {
        const TPlacedPicture& a = before[i];
        const TPlacedPicture& b = now[i];
        if (a.texture != b.texture || a.whole != b.whole || !SDL_RectEquals(&a.to, &b.to))
            return whole;
        if (a.whole || SDL_RectEquals(&a.source, &b.source))
            continue;
        if (changed.w > 0 && changed.h > 0)
            SDL_UnionRect(&changed, &b.to, &changed);
        else
            changed = b.to;
    }
    SDL_Rect inside{0, 0, 0, 0};
    SDL_IntersectRect(&changed, &whole, &inside);
    return inside;
}

TControlCyphers2::TNumberLayout TControlCyphers2::LayoutOf(int L) const
{
    TNumberLayout layout;
    const int D = mDecimalPlaces;
    const int K = D > 0 ? 1 : 0;
    const int N = std::max((L - D - 1) / 3, 0);
    TextureSize(mpPrefix, layout.prefixW, layout.prefixH);
    TextureSize(mpSuffix, layout.suffixW, layout.suffixH);
    layout.separators = N;
    layout.gap = mCyphersGap / 2;
    layout.decimalsGap = mCyphersGapDecimals / 2;
    layout.w = (L + 1) * mCypherWidth + layout.prefixW + layout.gap * (L + 1 - D - N) + layout.decimalsGap * (D - 1) +
               mDotWidth * N + mCommaWidth * K + layout.suffixW;
    layout.h = K == 1 ? mCypherHeight + mCommaHeight / 3 : mCypherHeight;
    return layout;
}

std::vector<TControlCyphers2::TPlacedPicture> TControlCyphers2::PlacePictures(int L, const TNumberLayout& layout,
                                                                              int& left) const
{
    const int D = mDecimalPlaces;
    const int K = D > 0 ? 1 : 0;
    int N = layout.separators;
    const int W = layout.w, H = layout.h;
    const int cw = mCypherWidth, ch = mCypherHeight;
    const int dw = mDotWidth, dh = mDotHeight;
    const int kw = mCommaWidth, kh = mCommaHeight;
    const int pw = layout.prefixW, ph = layout.prefixH, sw = layout.suffixW, sh = layout.suffixH;
    const int G2 = layout.gap, Gd2 = layout.decimalsGap;

    // In the order they are drawn: the suffix, the digits from the right with the separators left of
    // them, the prefix.
    std::vector<TPlacedPicture> pictures;
    auto place = [&pictures](SDL_Texture* texture, const SDL_Rect* source, SDL_Rect to) {
        if (texture)
            pictures.push_back({texture, source ? *source : SDL_Rect{}, source == nullptr, to});
    };
    int x = W;
    place(mpSuffix, nullptr, {x - sw, 0, sw, sh});
    x -= sw;

    const int digits = std::min(L, static_cast<int>(CypherList.size()));
    for (int i = 0; i < digits; ++i)
    {
        TCypher* cypher = CypherList[CypherList.size() - 1 - static_cast<size_t>(i)];
        if (i > 0)
        {
            bool placed = false;
            if (K == 1 && i == D)
            {
                x -= static_cast<int>((1.0 - kSeparatorOverlap) * kw);
                place(mCommaTexture, nullptr, {x, H - kh, kw, kh});
                x += static_cast<int>(kSeparatorOverlap * kw);
                placed = true;
            }
            else if (N > 0 && i > D && L - D > 3 && (i - D) % 3 == 0)
            {
                x -= static_cast<int>((1.0 - kSeparatorOverlap) * dw);
                const int top = K == 1 ? H - dh : static_cast<int>(H + dh / 3.0 - dh);
                place(mDotTexture, nullptr, {x, top, dw, dh});
                x += static_cast<int>(kSeparatorOverlap * dw);
                --N;
                placed = true;
            }
            if (!placed)
                x -= i < D ? Gd2 : G2;
        }
        const SDL_Rect window = cypher->getSrcRect();
        x -= window.w;
        place(cypher->GetTargetTexture(), &window, {x, 0, cw, ch});
    }

    place(mpPrefix, nullptr, {x - pw, 0, pw, ph});
    left = x - pw;
    return pictures;
}

std::vector<int64_t> TControlCyphers2::CompositionOf(int length, std::initializer_list<int> layout) const
{
    // A prefix or suffix handed in is its owner's to draw into: its picture may change under the same
    // texture, so a number with one is composed at every frame.
    if ((mpPrefix && !mOwnsPrefix) || (mpSuffix && !mOwnsSuffix))
        return {};
    auto address = [](const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); };
    std::vector<int64_t> from{mDisplayedNumber,
                              mAffixChanges,
                              mTransparent ? 1 : 0,
                              mComposedOnWhite ? 1 : 0,
                              address(mpPrefix),
                              address(mpSuffix),
                              address(mDotTexture),
                              address(mCommaTexture),
                              mCypherWidth,
                              mCypherHeight,
                              mDotWidth,
                              mDotHeight,
                              mCommaWidth,
                              mCommaHeight};
    from.insert(from.end(), layout.begin(), layout.end());
    const int digits = std::min(length, static_cast<int>(CypherList.size()));
    for (int i = 0; i < digits; ++i)
    {
        TCypher* cypher = CypherList[CypherList.size() - 1 - static_cast<size_t>(i)];
        const SDL_Rect window = cypher->getSrcRect();
        from.insert(from.end(), {address(cypher->GetTargetTexture()), window.x, window.y, window.w, window.h});
    }
    return from;
}

SDL_Rect TControlCyphers2::PlaceComposed(int x, int y)
{
    const int w = mDestRect.w, h = mDestRect.h;
    if (mResize && mTargetW > 0 && mTargetH > 0)
    {
        const double scale = std::min(static_cast<double>(w) / mTargetW, static_cast<double>(h) / mTargetH);
        if (scale < 1.0)
        {
            mTargetW = static_cast<int>(std::lround(mTargetW * scale));
            mTargetH = static_cast<int>(std::lround(mTargetH * scale));
        }
    }
    switch (static_cast<int>(mAlign) % 3)
    {
    case 1:
        x += (w - mTargetW) / 2;
        break;
    case 2:
        x += w - mTargetW;
        break;
    default:
        break;
    }
    // Whatever the row of the alignment, the number is centred vertically.
    y += (h - mTargetH) / 2;
    return SDL_Rect{x, y, mTargetW, mTargetH};
}

SDL_Rect TControlCyphers2::GetCyphersRect()
{
    return PlaceComposed(mDestRect.x, mDestRect.y);
}

void TControlCyphers2::drawLogic()
{
    // A frame that stands for more than one at the target rate rolls as far as they would have.
    const int steps = kivra_sdl2::TFrameCadence::Instance().FrameSteps();
    for (int step = 0; step < steps; ++step)
        AdvanceFrames();
    TGuiComponent::drawLogic();
}

void TControlCyphers2::draw()
{
    if (!mVisible)
        return;
    PrepareTargetTexture();
    if (!mTargetTexture)
        return;
    int px = 0, py = 0;
    if (mpParent)
    {
        px = mpParent->getX();
        py = mpParent->getY();
        if (mPrevX == INT_MIN)
            mPrevX = px;
        if (mPrevY == INT_MIN)
            mPrevY = py;
        // The counter follows its parent by the distance the parent moved since the last frame.
        mDestRect.x += px - mPrevX;
        mDestRect.y += py - mPrevY;
    }
    const SDL_Rect to = PlaceComposed(mDestRect.x, mDestRect.y);
    SDL_RenderCopy(GetRenderer(), mTargetTexture, nullptr, &to);
    mPrevX = px;
    mPrevY = py;
}

void TControlCyphers2::ReplaceOwnTexture(SDL_Texture*& slot, bool& owned, SDL_Texture* texture, bool takeOwnership)
{
    // (A new texture may come at the address of the one it replaces.)
    ++mAffixChanges;
    if (owned && slot != texture)
        DestroyTexture(slot);
    slot = texture;
    owned = texture && takeOwnership;
}

SDL_Texture* TControlCyphers2::RenderWithGlyphFont(const std::string& text, int width, const std::string& labelName)
{
    SDL_Renderer* renderer = GetRenderer();
    TGlyphLabel label(renderer, getX(), getY(), width, 200, text, MyUtils::ImageDir() + mGlyphFont, labelName);
    label.SetAlignment(CENTER_CENTER);
    label.UpdateCachedTextures();
    SDL_Texture* rendered = label.GetTargetTexture();
    if (!rendered)
        return nullptr;
    SDL_Texture* copy = NewTarget(renderer, label.TextureWidth(), label.TextureHeight());
    if (!copy)
        return nullptr;
    ClearTexture(renderer, copy, 0, 0, 0);
    CopyUnblended(renderer, rendered, nullptr, copy);
    return copy;
}

void TControlCyphers2::SetAffixText(const std::string& text, const std::string& glyphFontXML, bool prefix)
{
    CheckDrawThread();
    SDL_Texture*& texture = prefix ? mpPrefix : mpSuffix;
    bool& owned = prefix ? mOwnsPrefix : mOwnsSuffix;
    std::string& shownText = prefix ? mPrefixText : mSuffixText;
    if (text != shownText)
    {
        ReplaceOwnTexture(texture, owned, nullptr, false);
        if (!glyphFontXML.empty())
            mGlyphFont = glyphFontXML;
        if (!text.empty() && !mGlyphFont.empty())
        {
            SDL_Texture* rendered = prefix ? RenderWithGlyphFont(text, 1000, "TControlCyphers2::mpPrefix")
                                           : RenderWithGlyphFont(" " + text, 500, "TControlCyphers2::mpSuffix");
            ReplaceOwnTexture(texture, owned, rendered, true);
        }
        shownText = texture ? text : std::string();
    }
    // The other side goes in every case.
    ReplaceOwnTexture(prefix ? mpSuffix : mpPrefix, prefix ? mOwnsSuffix : mOwnsPrefix, nullptr, false);
    (prefix ? mSuffixText : mPrefixText).clear();
}

void TControlCyphers2::SetPrefix(const std::string& text, const std::string& glyphFontXML)
{
    SetAffixText(text, glyphFontXML, true);
}

void TControlCyphers2::SetSuffix(const std::string& text, const std::string& glyphFontXML)
{
    SetAffixText(text, glyphFontXML, false);
}

void TControlCyphers2::SetPrefix(SDL_Texture* texture)
{
    ReplaceOwnTexture(mpPrefix, mOwnsPrefix, texture, false);
}

void TControlCyphers2::SetSuffix(SDL_Texture* texture)
{
    ReplaceOwnTexture(mpSuffix, mOwnsSuffix, texture, false);
}
