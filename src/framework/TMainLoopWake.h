#pragma once
// The main loop's wake-up: while nothing is due the loop sleeps here, and whatever hands it work from
// another thread (an action, a deferred call, a task, a drawn frame, a new state) or a signal handler
// wakes it at once. One for the process.

#include <cstdint>

namespace kivra_sdl2
{

class TMainLoopWake
{
public:
    static TMainLoopWake& Instance();

    TMainLoopWake(const TMainLoopWake&) = delete;
    TMainLoopWake& operator=(const TMainLoopWake&) = delete;

    // Wakes the sleeping loop, or the next sleep at once. Safe in a signal handler.
    void Nudge();
    // Sleeps up to `ms` milliseconds or until nudged; true when nudged (every nudge until now is taken).
    bool Sleep(uint32_t ms);

private:
    TMainLoopWake();
    ~TMainLoopWake();

    int mEvent = -1;
};

} // namespace kivra_sdl2
