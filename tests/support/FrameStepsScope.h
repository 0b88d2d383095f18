#pragma once
// While it lives, the frames drawn stand for two frames at a target rate of 60 (as while frames follow a
// live stream of 30 pictures a second): what steps at every frame at the target rate takes two steps a
// frame. Made and ended through the frame cadence itself, on the thread that draws.

#include "TFrameCadence.h"

class FrameStepsScope
{
public:
    FrameStepsScope() { Take(30); }
    ~FrameStepsScope() { Take(0); }
    FrameStepsScope(const FrameStepsScope&) = delete;
    FrameStepsScope& operator=(const FrameStepsScope&) = delete;

private:
    // One frame that shows a live stream of `picturesPerSecond` (0: none), and the next frame begun.
    static void Take(int picturesPerSecond)
    {
        kivra_sdl2::TFrameCadence& cadence = kivra_sdl2::TFrameCadence::Instance();
        cadence.FrameBegins();
        cadence.ShowsLivePictures(picturesPerSecond);
        cadence.TakeFrameDuration(60);
        cadence.FrameBegins();
    }
};
