#pragma once
// A time bar: a proportion from 0 to 100 shown as two pictures of the same size, an "empty" and a
// "full" one, cut at the position and joined side by side. The shown position eases toward the
// position last set, a little on every drawn frame.
//
// The bar is drawn at the size of its full picture, not at the component's size. Built, changed and
// drawn on the draw thread.

#include "TGuiComponent.h"

#include <SDL.h>

#include <string>

class TProgressBar : public TGuiComponent
{
public:
    enum TOrientation
    {
        RUN_TO_LEFT = 1,
        RUN_TO_RIGHT = 2
    };

    // Starts with the default pictures of the shared texture cache, shown 0, target 100, running to
    // the right.
    TProgressBar(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name);
    // Destroys the pictures that were set through the setters (the cache keeps its own).
    ~TProgressBar() override;

    // The target becomes iPosition clamped to 0..100; with Animate the bar eases there, without it
    // the shown position takes it at once.
    void SetPosition(int iPosition, bool Animate);
    // Loads the empty picture from a full path; a file that does not load leaves no empty picture.
    void SetEmptyImage(const std::string& path);
    // Sets the full picture (the bar takes the texture) and takes the bar size from it.
    void SetFullImage(const std::string& path);
    void SetFullImage(SDL_Texture* texture);
    void SetRunToLeft() { Orientation = RUN_TO_LEFT; }
    void SetRunToRight() { Orientation = RUN_TO_RIGHT; }
    // Kept for callers that set a maximum: the bar always runs from 0 to 100.
    void SetMax(int) {}

    // One easing step, then the two parts and the children.
    void draw() override;

    double GetShownPosition() const { return mCurrentPos; }
    int GetTargetPosition() const { return mTargetPos; }
    int GetOrientation() const { return Orientation; }
    int GetBarWidth() const { return mTextureBarW; }
    int GetBarHeight() const { return mTextureBarH; }

private:
    void Ease();
    // The bar size: the full picture's, or the empty picture's while there is no full one.
    void TakeBarSize();
    void ReplaceEmpty(SDL_Texture* texture, bool owned);
    void ReplaceFull(SDL_Texture* texture, bool owned);
    // Columns [from, from + width) of the picture drawn at (x, y); nothing for no picture or no width.
    void DrawPart(SDL_Texture* picture, int from, int width, int x, int y);

    double mStep = 0.0;
    double mCurrentPos = 0.0;
    int mTargetPos = 100;
    int Orientation = RUN_TO_RIGHT;
    SDL_Texture* mpEmptyImage = nullptr;
    SDL_Texture* mpFullImage = nullptr;
    bool mOwnsEmptyImage = false;
    bool mOwnsFullImage = false;
    int mTextureBarW = 0;
    int mTextureBarH = 0;
};
