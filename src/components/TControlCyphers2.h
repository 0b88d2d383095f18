#pragma once
// A whole number shown like a mechanical odometer. Every digit (a TCypher child) is a window onto a
// strip of digit pictures; a new value is reached by rolling upward, the rightmost digit spinning and
// carrying into its neighbours, slowly near the goal and fast far from it, by a step at every frame
// drawn at the target rate (a frame that stands for more takes their steps: TFrameCadence). Each
// frame the digits' windows, thousands separators, a decimal separator and an optional prefix or
// suffix are composed into one texture, placed in the counter's rectangle by its alignment and
// shrunk to fit on request.
//
// A new counter has no value and draws nothing until its first SetValue (or after ClearValue).
//
// Values are multiplied by a factor before they are shown; a value with more digits than the counter
// has drops its lowest digits (the factor and the decimal places go down with it).
//
// Everything runs on the draw thread; composition and the text prefix and suffix check it.

#include "TAlignment.h"
#include "TCypher.h"
#include "TGuiComponent.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TControlCyphers2 : public TGuiComponent
{
public:
    // The three files are full paths. A missing digit strip leaves a counter without digits that
    // draws nothing; a separator picture that does not load is left out.
    TControlCyphers2(SDL_Renderer* renderer, int x, int y, int w, int h, int cyphersCount,
                     const std::string& NumbersFilename, const std::string& DotFilename,
                     const std::string& CommaFilename, const std::string& ComponentName);
    ~TControlCyphers2() override;

    // Shows the value at once, without rolling; with UpdateTarget it also becomes the target.
    void SetValue(int64_t Number, bool UpdateTarget);
    // Rolls to the value; far below it, the display first jumps to 500 under it. Always 0.
    int SetValueAnimate(int64_t targetNumber);
    // Back to the state of a new counter: no value read yet, nothing drawn until the next SetValue.
    void ClearValue();
    // A value was set since construction or the last ClearValue.
    bool HasValue() const { return mHasValue; }
    void SetDecimalPlaces(int places) { mDecimalPlaces = places; }
    void ShowLeadingZeros(bool show) { mShowLeadingZeros = show; }
    // Shows the current number again under the new factor.
    void SetMultiplier(double multiplier);
    void SetAlignment(TAlignment align) { mAlign = align; }
    void SetGaps(int gap_hole_numbers, int gap_decimals);
    void SetResize(bool resize) { mResize = resize; }
    // The composed number lies on transparent white instead of transparent black: artwork whose
    // digits are keyed on white keeps white edges where the picture is scaled.
    void ComposeOnWhite(bool white) { mComposedOnWhite = white; }

    // The text rendered with a bitmap font (name relative to the image folder; empty keeps the last
    // one); the counter owns the rendering. Setting a prefix removes the suffix and the other way
    // round. Draw thread only.
    void SetPrefix(const std::string& text, const std::string& glyphFontXML);
    void SetSuffix(const std::string& text, const std::string& glyphFontXML);
    // A ready texture; it stays the caller's and may be shared by several counters.
    void SetPrefix(SDL_Texture* texture);
    void SetSuffix(SDL_Texture* texture);

    // The target, cut to 32 bits.
    int GetTargetNumber() const;
    // The number on display divided by the factor.
    int GetDisplayedNumberNotMultiplied() const;
    // Where the composed number is drawn (its parent's movement left out); shrinks it like draw.
    SDL_Rect GetCyphersRect();

    // One step of the roll.
    void AdvanceFrames();
    // Composes the number shown by the digits into one texture. Draw thread only.
    void PrepareTargetTexture();

    void drawLogic() override;
    void draw() override;

    int DecimalPlaces() const { return mDecimalPlaces; }
    double Multiplier() const { return mMultiplier; }
    int64_t DisplayedNumber() const { return mDisplayedNumber; }
    const std::vector<TCypher*>& Cyphers() const { return CypherList; }
    SDL_Texture* ComposedTexture() const { return mTargetTexture; }

private:
    // A picture drawn into the composed number: all of its texture (whole) or the source part of it.
    struct TPlacedPicture
    {
        SDL_Texture* texture;
        SDL_Rect source;
        bool whole;
        SDL_Rect to;
    };
    // The sizes a number of `length` places is laid out with: the row (w x h, before what is pushed
    // past its left edge is cut), the prefix and suffix, the thousands separators, the halved gaps.
    struct TNumberLayout
    {
        int w = 0, h = 0;
        int prefixW = 0, prefixH = 0, suffixW = 0, suffixH = 0;
        int separators = 0;
        int gap = 0, decimalsGap = 0;
    };
    TNumberLayout LayoutOf(int length) const;
    // What the composed texture holds, as last drawn into it: the look of the whole (size,
    // background, prefix and suffix) and the pictures placed in it.
    struct THeldComposition
    {
        SDL_Texture* into = nullptr;
        std::vector<int64_t> look;
        std::vector<TPlacedPicture> pictures;
    };
    // Where the pictures of a composition differ from those of the one before it, within `whole`:
    // the places of the digits whose windows moved; all of it when more than windows differ.
    static SDL_Rect ChangedPlace(const std::vector<TPlacedPicture>& before, const std::vector<TPlacedPicture>& now,
                                 const SDL_Rect& whole);
    // The pictures of the number in its row, in the order they are drawn, and the left edge of the
    // leftmost (negative when pushed past the row's edge).
    std::vector<TPlacedPicture> PlacePictures(int length, const TNumberLayout& layout, int& left) const;
    // The digits of v from the right, at once; negative places show 0.
    void ShowDigits(int64_t v);
    // Lowers the factor and the decimal places when v has more digits than the counter; returns by how
    // many digits (0 for none).
    int CutOverflow(int64_t v);
    int64_t Multiplied(int64_t number) const;
    void ReplaceOwnTexture(SDL_Texture*& slot, bool& owned, SDL_Texture* texture, bool takeOwnership);
    // The text through a temporary bitmap-font label, copied into a texture of its own; null when
    // nothing rendered.
    SDL_Texture* RenderWithGlyphFont(const std::string& text, int width, const std::string& labelName);
    // The text forms of SetPrefix (prefix true) and SetSuffix.
    void SetAffixText(const std::string& text, const std::string& glyphFontXML, bool prefix);
    // What the composed picture is made of (with the sizes and places in `layout`): the same for the
    // same picture; empty when that cannot be told.
    std::vector<int64_t> CompositionOf(int length, std::initializer_list<int> layout) const;
    // Where the composed number goes inside the rectangle whose top-left corner is (x, y).
    SDL_Rect PlaceComposed(int x, int y);
    void CheckDrawThread() const;

    std::vector<TCypher*> CypherList;
    std::string mCyphreImageFileName;
    kivra_sdl2::TTimedTaskRef pTask;
    SDL_Texture* mTargetTexture = nullptr;
    // What mTargetTexture was composed of (see CompositionOf).
    std::vector<int64_t> mComposedFrom;
    THeldComposition mHeld;
    int64_t mAffixChanges = 0;
    SDL_Texture* mDotTexture = nullptr;
    SDL_Texture* mCommaTexture = nullptr;
    SDL_Texture* mpPrefix = nullptr;
    SDL_Texture* mpSuffix = nullptr;
    bool mOwnsPrefix = false;
    bool mOwnsSuffix = false;
    std::string mPrefixText;
    std::string mSuffixText;
    std::string mGlyphFont;
    int mCypherWidth = 0;
    int mCypherHeight = 0;
    int mDotWidth = 0;
    int mDotHeight = 0;
    int mCommaWidth = 0;
    int mCommaHeight = 0;
    int mNumberCount = 0;
    int mDecimalPlaces = 2;
    double mMultiplier = 1.0;
    int mCyphersGap = 0;
    int mCyphersGapDecimals = 0;
    int64_t mTargetNumber = -1;
    int64_t mDisplayedNumber = -1;
    // Until a value is set the counter draws nothing (not a row of zeros).
    bool mHasValue = false;
    int mCyphersRndSpeed = -1;
    bool mTransparent = false;
    bool mResize = false;
    bool mShowLeadingZeros = false;
    bool mComposedOnWhite = false;
    TAlignment mAlign = CENTER_CENTER;
    int mPrevX = INT_MIN;
    int mPrevY = INT_MIN;
    int mTargetW = 0;
    int mTargetH = 0;
};
