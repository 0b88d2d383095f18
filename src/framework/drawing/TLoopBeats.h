#pragma once
// Signs of life of the application's two loops, read by a watchdog outside them (the hall service):
// the draw thread counts the frames it finished and the frames it showed (a frame that is found
// unchanged is not shown again, but an unchanged picture is re-shown at least once a second), the
// video pictures handed to the renderer and the tick of the last frame shown; the main loop counts
// its passes and says when the program's end has begun. While the start loads the screen, the
// pictures loaded and the start's passes stand for them. The loops only store into these atomics and
// never wait on them.

#include <atomic>
#include <cstdint>

namespace kivra_sdl2
{

struct TLoopBeats
{
    std::atomic<uint64_t> FramesDrawn{0};
    std::atomic<uint64_t> FramesShown{0};
    std::atomic<uint64_t> VideoPicturesShown{0};
    std::atomic<uint32_t> LastShownTicks{0};
    // A frame of the running screen (not the loader), or of the waiting screen that start-up shows
    // before it, has been shown on a display.
    std::atomic<bool> RunningFrameShown{false};
    std::atomic<uint64_t> MainLoopPasses{0};
    // Between the waiting screen and the running screen the start shows no frame while it loads the
    // screen; the pictures it loads meanwhile are the draw thread's signs of life (and the start's
    // wait for them the main loop's), while ScreenLoading is set.
    std::atomic<uint64_t> PicturesLoaded{0};
    std::atomic<bool> ScreenLoading{false};
    // The main loop has seen the graceful shut-down or its own end.
    std::atomic<bool> Ending{false};

    // The program's one instance.
    static TLoopBeats& Instance();
};

} // namespace kivra_sdl2
