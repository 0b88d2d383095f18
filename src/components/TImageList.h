#pragma once
// A list of pictures of which at most one is shown, chosen by index: a status picture, a number, a
// flag. Several image lists can share one list of pictures: one loads them, the others borrow its
// list, so that a row of places on the screen can show any of one set loaded once.
//
// The chosen picture is stretched over the component, or, with proportional fitting, scaled down to
// fit and kept at one side. An extra texture of the caller's can be drawn under it at an offset.
// Optionally the picture slides in from outside the screen, stays for a while and slides out.
//
// Built, filled and changed on the draw thread; the two-argument DisplayImage checks that.

#include "TGuiComponent.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

class TImageList : public TGuiComponent
{
public:
    // The side that proportional fitting keeps.
    enum TAlignment
    {
        ALEFT = 0,
        ARIGHT = 1,
        AUP = 2,
        ADOWN = 3
    };
    // The direction of motion while the picture slides in.
    enum TAnimationDirection
    {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3
    };

    TImageList(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name);
    // Destroys the pictures of its own list and removes its slide tasks from the task manager.
    ~TImageList() override;

    // Appends the picture of that file (full path) to the list in use; a file that does not load
    // still takes its place, as an entry that shows nothing.
    void LoadImage(const std::string& path);
    // Appends a ready texture to the list in use; the owner of that list owns it from now on.
    void pushImage(SDL_Texture* texture);
    // This image list's own list.
    std::vector<SDL_Texture*>* getImages() { return &Images; }
    // Uses another image list's list from now on (shared, not copied); this image list must not
    // outlive that one.
    void setImages(std::vector<SDL_Texture*>* images);

    // Chooses the picture: an index beyond the list size is ignored, the size itself or a negative
    // index shows none. `time` (ms) is how long a sliding picture stays. Draw thread only.
    void DisplayImage(int imageNumber, Uint32 time);
    // The same, also setting the extra texture (the caller's) drawn at the offset under the picture.
    void DisplayImage(int imageNumber, Uint32 time, SDL_Texture* data, int offset_x, int offset_y);
    int getCurrentImageIndex() const { return current_image_index; }

    // Switches the slide on; the component is not moved.
    void SetAnimation(TAnimationDirection direction);
    // With the slide on, slides out; otherwise hides the component.
    void Hide();

    void SetFitProportionally(bool fit, TAlignment alignment);
    void SetResizeFactor(double factorX, double factorY);

    // The picture (and the extra texture); children are not drawn.
    void draw() override;

private:
    // Where the picture goes inside the component, in screen pixels.
    SDL_Rect DrawnRect(SDL_Texture* picture) const;
    void DrawExtraTexture(const SDL_Rect& drawn);
    void ChoosePicture(int imageNumber);
    void StartSlideIn(Uint32 time);

    void EnsureSlideTask();
    void AnimateTask();
    // The relative position along the slide's axis, and setting it.
    int AxisPosition() const;
    void SetAxisPosition(int position);
    // One 5-pixel step toward `goal` along the slide's axis; true on arrival.
    bool StepToward(int goal);
    int SlideInEnd() const;
    int SlideOutEnd() const;

    int current_image_index = -1;
    uint32_t mTimeUntilHide = 0;
    TAnimationDirection mDirection = LEFT;
    kivra_sdl2::TTimedTaskRef pAniTask;
    kivra_sdl2::TTimedTaskRef pHideTask;
    bool mAnimationEnabled = false;
    bool mIsShowing = false;
    SDL_Rect mAnimationDestRect{0, 0, 0, 0};
    SDL_Rect mAnimationStartRect{0, 0, 0, 0};
    SDL_Texture* mpDataTexture = nullptr;
    int mDataOffsetX = 0;
    int mDataOffsetY = 0;
    float mResizeFactorX = 1.0f;
    float mResizeFactorY = 1.0f;
    std::vector<SDL_Texture*> Images;
    std::vector<SDL_Texture*>* pImages;
    TAlignment mAlignment = ALEFT;
    bool mFitProportionally = false;
};
