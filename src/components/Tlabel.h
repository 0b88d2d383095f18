#pragma once
// A text label: UTF-8 text rendered blended with a TrueType font, as lines split at its line breaks
// or, optionally, as two lines split at the first blank, with a drop shadow and placed by one of the nine alignments inside the label
// rectangle. The rendered text is kept as textures and rendered again only after the text or a
// style setting changed. A label can also slide in from outside the screen, stay for a while and
// slide out again.
//
// Built, changed and drawn on the draw thread; only Show/Hide may come from the main thread.

#include "TAlignment.h"
#include "TGuiComponent.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

// Told when the label's text texture changes (only when the text becomes empty: then null).
class LabelChangedListener
{
public:
    virtual ~LabelChangedListener() = default;
    virtual void OnLabelChanged(SDL_Texture* textTexture) = 0;
};

class Tlabel : public TGuiComponent
{
public:
    // The direction the label moves while it slides in; it slides out the way it came.
    enum TAnimationDirection
    {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3
    };

    // The font stays the caller's (several labels may share one).
    Tlabel(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& text, TTF_Font* font,
           SDL_Color color, const std::string& name);
    // Destroys the textures and removes the slide tasks from the task manager.
    ~Tlabel() override;

    void SetText(const std::string& text);
    std::string GetText() const { return mNewText; }
    void SetAlignment(TAlignment alignment);
    TAlignment GetAlignment() const { return mAlign; }
    void SetShadow(bool on, int offset, SDL_Color color);
    void SplitText(bool split);
    void SetFont(TTF_Font* font);
    void SetColor(SDL_Color color);
    void SetLabelChangedListener(LabelChangedListener* listener) { mpLabelChangedListener = listener; }

    // Renders now when the text or a style changed; a layout may call it to learn the text size.
    void updateCachedTextures();
    void draw() override;

    // Shows the label; with the slide on and ms >= 1 it slides in and out again after ms.
    void ShowFor(int ms);
    // Hides the label; with the slide on it slides out first.
    void Hide();
    // Switches the slide on and moves the label to its start outside the screen.
    void SetAnimation(TAnimationDirection direction);

    SDL_Texture* ShadowTexture() const { return mpShadowTexture; }

private:
    enum TSlidePhase
    {
        SLIDE_NONE,
        SLIDE_SHOWING,
        SLIDE_HIDING
    };

    // Renders mText; each returns false when SDL_ttf or SDL failed.
    bool RenderSplit(const std::vector<std::string>& lines);
    // The lines of the text: split at every line break, else (with splitting on) at the first blank.
    std::vector<std::string> Lines() const;
    bool RenderSingle();
    // A texture of the text in that colour with the alpha of the label; null on failure.
    SDL_Texture* RenderLine(const std::string& line, SDL_Color color, int* w, int* h);
    void ReplaceTextTexture(SDL_Texture* texture);
    void ReplaceShadowTexture(SDL_Texture* texture);
    // The text now has the size of the text texture (0 x 0 without one).
    void TakeTextureSize(int w, int h);
    void DrawShadow();

    void EnsureSlideTask();
    void AnimateTask();
    void HideTask();
    // One 2-pixel step of the relative position toward `target` along the slide's axis; true on arrival.
    bool StepToward(const SDL_Rect& target);
    void MoveTo(const SDL_Rect& rect);

    std::string mText;
    std::string mNewText;
    SDL_Rect mLabelRect;
    TTF_Font* mpFont;
    SDL_Color mColor;
    LabelChangedListener* mpLabelChangedListener = nullptr;
    bool mDrawShadow = false;
    int mShadowOffset = 2;
    SDL_Color mShadowColor{64, 64, 64, 255};
    bool mSplitText = false;
    bool mSomethingChanged = true;
    bool mAnimationEnabled = false;
    bool mIsShowing = false;
    TSlidePhase mSlidePhase = SLIDE_NONE;
    SDL_Rect mAnimationDestRect{0, 0, 0, 0};
    SDL_Rect mAnimationStartRect{0, 0, 0, 0};
    uint32_t mTimeUntilHide = 0;
    TAnimationDirection mDirection = LEFT;
    kivra_sdl2::TTimedTaskRef pAniTask;
    kivra_sdl2::TTimedTaskRef pHideTask;
    TAlignment mAlign = LEFT_CENTER;
    SDL_Texture* mpShadowTexture = nullptr;
};
