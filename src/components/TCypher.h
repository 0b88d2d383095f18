#pragma once
// One digit of the rolling counter: a window one cell high onto a vertical strip of eleven digit
// pictures (0 to 9 and 0 again at the bottom, so the window can scroll from 9 to 0 without a jump).
// The window's top is the source rectangle's y. The counter steps the window and reads it; the digit
// never draws itself.
//
// Draw thread only.

#include "TGuiComponent.h"

#include <SDL.h>

#include <string>

class TCypher : public TGuiComponent
{
public:
    TCypher(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& ComponentName);
    // Destroys the strip texture.
    ~TCypher() override;

    // Loads the digit's own copy of the strip (full path) and measures it; a strip that does not
    // load leaves the digit as it was.
    void LoadImage(const std::string& imageName);
    // Takes a ready strip instead of loading one; the digit owns it from then on.
    void SetImage(SDL_Texture* strip);

    // One step of the window towards its stop (past it while repeating); wraps from the bottom 0
    // back to the top.
    void AdvanceFrame();
    // A window position; 0 on a loaded strip stands for the bottom cell.
    void SetStopPos(int position);
    void SetRepeatAnimation(bool repeat) { mRepeatAnimation = repeat; }
    // Digits 0 to 9; anything else is 0.
    void SetStopCypher(int digit);
    int GetStopCypher() const;
    // The digit the window shows; a window between two cells reads the upper one.
    int GetCurrentCypher() const;
    // Sets the stop and moves the window there at once.
    void SetCurrentCypher(int digit);
    // True while the window stands less than one step below a cell's top.
    bool isCypherAligned() const;
    // Pixels per step, from 1 to one less than a cell.
    void SetAnimateStep(int step);

    int WindowPosition() const { return mSrcRect.y; }
    int StopPosition() const { return mStopPosY; }
    int ConfiguredStep() const { return mConfiguredStep; }

private:
    // Where the window stands for a digit, and the digit a window position shows.
    int PositionOf(int digit) const;
    int DigitAt(int position) const;
    int BottomPosition() const;
    void Measure(SDL_Texture* strip);

    int mTextureW = 0;
    int mTextureH = 0;
    int CyphreHeight = 0;
    int mConfiguredStep = 20;
    int mStopPosY = 0;
    int mStep = 0;
    bool mRepeatAnimation = false;
};
