#pragma once
// Decides what the service manager is told about the loops: "READY=1" once the running screen's first
// frame has been shown, "WATCHDOG=1" once a period only when the draw thread has shown a frame (a new
// one, or the unchanged picture shown again) and the main loop has made a pass since the last ping,
// and "STOPPING=1" once the main loop has begun the program's end (nothing after that). A draw thread
// or main loop that is stuck, or a draw lock that somebody holds, stops the pings, and the manager
// restarts the program when its watchdog time runs out.

#include <cstdint>
#include <string>
#include <vector>

namespace hall
{

// What the loops had counted when the watchdog looked (see kivra_sdl2::TLoopBeats).
struct TBeatsSnapshot
{
    uint64_t FramesShown = 0;
    uint64_t MainLoopPasses = 0;
    bool RunningFrameShown = false;
    bool Ending = false;
};

class TFrameWatchdog
{
public:
    // periodMs: how often a ping may go out (half the manager's watchdog time); 0: no pings.
    explicit TFrameWatchdog(uint32_t periodMs) : mPeriodMs(periodMs) {}

    // The messages due at the tick now, in order.
    std::vector<std::string> Step(const TBeatsSnapshot& beats, uint32_t now);

    bool Ready() const { return mReady; }
    bool Stopping() const { return mStopping; }

private:
    bool Alive(const TBeatsSnapshot& beats) const;

    uint32_t mPeriodMs;
    bool mReady = false;
    bool mStopping = false;
    uint32_t mLastCheck = 0;
    TBeatsSnapshot mAtLastPing;
};

} // namespace hall
