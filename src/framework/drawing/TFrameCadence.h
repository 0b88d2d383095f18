#pragma once
// How often the draw thread makes a frame. Frames come at the target rate ("FPS") unless what the frame
// shows needs fewer: a live picture stream brings a new picture only so many times a second, and
// frames made faster than that show its pictures no sooner. Whatever else moves on the screen (an
// animation, a rolling amount, a turning disc) steps on clocks of its own, out of step with the
// stream's pictures: at the target rate each of them would make frames of its own between two
// pictures, so that a screen with a live camera would draw and show about twice as many frames as the
// camera has pictures. While a frame shows a live stream, frames are therefore made a little faster
// than its pictures come (each picture still gets a frame of its own, none waits for a second one),
// and the other changes are shown with the next picture.
//
// What moves by time (a sprite animation, a fade on the tick clock, a timed task) moves as before; an
// animation of fewer steps a second than the frames loses none of them. What moves by a fixed step at
// every drawn frame (a rolling counter, a fade of so much a frame) takes as many steps in one frame as
// frames at the target rate would have been drawn meanwhile (FrameSteps), so that it moves as fast as
// at the target rate and shows what it would show then at the same moment. A local clip plays one
// picture a frame: while one is shown, frames come at the target rate.
//
// The draw thread alone uses it: the frame's components tell it what they show while they draw, and
// the GUI module takes the frame's duration from it once they have drawn.

#include <cstdint>

namespace kivra_sdl2
{

class TFrameCadence
{
public:
    // The program's one instance.
    static TFrameCadence& Instance();

    // A new frame's drawing begins: nothing it shows is known yet.
    void FrameBegins();
    // The frame shows a live stream whose pictures come `picturesPerSecond` times a second (0 or less:
    // a rate not known, which asks nothing). Of two streams the faster counts.
    void ShowsLivePictures(int picturesPerSecond);
    // The frame shows a local clip, which plays one picture a frame: frames at the target rate.
    void ShowsLocalClip() { mLocalClip = true; }
    // The frame's duration in whole milliseconds for a target of `targetFps` frames a second.
    uint32_t FrameDurationMs(uint32_t targetFps) const
    {
        return DurationMs(targetFps, mLocalClip ? 0 : mLivePicturesPerSecond);
    }
    // The same, taken as the frame's duration: the next frame stands for the frames at the target rate
    // that fit in it. When a sleep does not pace the frames (`sleepPaces` false: vertical sync paces
    // them at the display's rate) the frame lasts one at the target rate whatever it shows.
    uint32_t TakeFrameDuration(uint32_t targetFps, bool sleepPaces = true);
    // How many frames at the target rate the frame being drawn stands for: 1 while frames come at the
    // target rate, 2 (now and then 3) while they follow a live stream slower than it. A fraction
    // left over is carried to the next frame.
    int FrameSteps() const { return mSteps; }

    // The duration of a frame at the target rate, or longer when a live stream's pictures come slower:
    // a frame a little shorter than one picture (at one picture a second more than the stream's rate).
    static uint32_t DurationMs(uint32_t targetFps, int livePicturesPerSecond);

private:
    int mLivePicturesPerSecond = 0;
    bool mLocalClip = false;
    int mSteps = 1;
    int mNextSteps = 1;
    // Frames at the target rate that the frames taken so far stood for, less those stepped.
    double mOwedSteps = 0.0;
};

} // namespace kivra_sdl2
