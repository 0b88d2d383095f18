#pragma once
// Decides what the service manager is told about the loops: "READY=1" once the running screen's first
// frame has been shown, "WATCHDOG=1" whenever the draw thread has shown a frame (a new one, or the
// unchanged picture shown again) and the main loop has made a pass since the last ping, at most once
// per ping interval (a twentieth of the manager's watchdog time), and "STOPPING=1" once the main loop
// has begun the program's end (nothing after that). While the start loads the screen after its
// waiting screen, a picture loaded counts as the draw thread's frame (a load that stops loading
// pictures stops the pings as a stuck draw thread does). A draw thread or main loop that is stuck, or a
// draw lock that somebody holds, stops the pings, and the manager restarts the program when its
// watchdog time runs out.
//
// What that promises, with the watchdog looked at every L ms (the hall service: 100 ms) and a screen
// that re-shows its unchanged picture at least every R ms (1000 ms): a loop that stops for less than
// the watchdog time minus (L + R) never leaves the manager without a ping for its watchdog time; a
// loop that stops for longer than the watchdog time plus a ping interval plus L always does.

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
    // While the start loads the screen (after its waiting screen), the pictures it has loaded.
    uint64_t PicturesLoaded = 0;
    bool ScreenLoading = false;
    bool RunningFrameShown = false;
    bool Ending = false;
};

class TFrameWatchdog
{
public:
    // The ping interval is the manager's watchdog time divided by this.
    static constexpr uint32_t PINGS_PER_WATCHDOG_TIME = 20;

    // watchdogMs: the manager's watchdog time; 0: no pings.
    explicit TFrameWatchdog(uint32_t watchdogMs);

    // The messages due at the tick now, in order.
    std::vector<std::string> Step(const TBeatsSnapshot& beats, uint32_t now);

    bool Ready() const { return mReady; }
    bool Stopping() const { return mStopping; }
    uint32_t PingIntervalMs() const { return mPingIntervalMs; }

private:
    bool BothLoopsMoved(const TBeatsSnapshot& beats) const;

    uint32_t mWatchdogMs;
    uint32_t mPingIntervalMs;
    bool mReady = false;
    bool mStopping = false;
    uint32_t mLastPing = 0;
    TBeatsSnapshot mAtLastPing;
};

} // namespace hall
