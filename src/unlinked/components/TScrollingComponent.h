#pragma once
// A ticker: a row of child components (labels, pictures) moving horizontally through the
// component's rectangle one element at a time. Each element first stands still for the pause, then
// the row moves on by that element's width plus the spacing; the row repeats endlessly. The row is
// drawn into a layer of the component's size, so elements are cut at its edges.
//
// A negative scroll time moves the row to the left as a closed band; a positive one moves it to the
// right. Built, changed and drawn on the draw thread; times come from the tick counter.

#include "TGuiComponent.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TScrollingComponent : public TGuiComponent
{
public:
    // Vertical place of an element in the row.
    enum ContentAlign
    {
        CENTER = 0,
        TOP = 1,
        BOTTOM = 2
    };

    struct Content
    {
        TGuiComponent* component;
        ContentAlign alignment;
    };

    // (progress of one move 0..1, the move's time in seconds) -> share of the element's length.
    using MovementFunction = std::function<float(float progress, float seconds)>;

    // Makes the layer of w x h (draw thread).
    TScrollingComponent(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name);
    // Destroys the layer; the elements go with the children.
    ~TScrollingComponent() override;

    // The element becomes a child (loaded as children are) without a parent link, inserted before
    // `position`, or appended when `position` is negative or not below the number of elements.
    // Returns the element, or null when it was refused (null, or its name is taken; the caller then
    // keeps it).
    TGuiComponent* AddContent(TGuiComponent* component, int position, ContentAlign alignment);
    // Removes and deletes every element.
    void RemoveAllContents();
    // Element i, or null outside the row.
    TGuiComponent* ContentAt(int i);
    int NumberOfChildren() const { return static_cast<int>(mpContent.size()); }

    // Percent of the component's width per second; the sign gives the direction. 0 changes nothing.
    void SetScrollSpeedRelative(float percentPerSecond);
    // Pixels per second.
    void SetScrollSpeedFixed(float pixelsPerSecond);
    void SetSpacingFixed(float pixels);
    void SetSpacingRelative(float percentOfWidth);
    void SetPadding(int pixels) { mPadding = pixels; }
    // The pause before each element moves on; negative stops the row. While the row runs the new
    // pause takes effect at the end of the current loop.
    void SetWaitDuration(float seconds);
    void SetMovementFunction(MovementFunction function);
    // The visibility flag of every element and of the ticker, without the show and hide hooks.
    void SetVisible(bool visible);

    void draw() override;

    int64_t GetScrollDuration() const { return mScrollDuration; }
    int64_t GetWaitDuration() const { return mWaitDuration; }

private:
    double Spacing() const;
    // Time of one element's move, in ms.
    double MoveTime(const TGuiComponent* element) const;
    // One loop of the row: every element's pause and move, in ms.
    double LoopTime() const;
    // How far the row has moved at `elapsed` ms into the loop (before the direction's sign).
    double Offset(double elapsed) const;
    // Draws the elements into the layer from x = offset on.
    void DrawRow(int offset);
    // round(1000 x seconds), or -1 for a negative value.
    static int64_t PauseOf(float seconds);

    float mSpacing = 100.0f;
    bool mIsRelativeSpacing = false;
    int mPadding = 0;
    int64_t mScrollDuration = 1000;
    int64_t mWaitDuration = 0;
    int64_t mWaitChange = 0;
    uint32_t mWaitChangeAt = 0;
    uint32_t mFirstDraw = 0;
    std::vector<Content> mpContent;
    MovementFunction fMovementFunction;
};
