#include "TFrameWatchdog.h"

namespace hall
{

TFrameWatchdog::TFrameWatchdog(uint32_t watchdogMs)
    : mWatchdogMs(watchdogMs), mPingIntervalMs(watchdogMs / PINGS_PER_WATCHDOG_TIME)
{
}

std::vector<std::string> TFrameWatchdog::Step(const TBeatsSnapshot& beats, uint32_t now)
{
    if (mStopping)
        return {};
    if (beats.Ending)
    {
        mStopping = true;
        return {"STOPPING=1"};
    }
    if (!mReady)
    {
        if (!beats.RunningFrameShown)
            return {};
        mReady = true;
        mLastPing = now;
        mAtLastPing = beats;
        return {"READY=1"};
    }
    // A ping needs a frame and a pass since the previous ping, whenever they came: the ping for the
    // last beats before a stall goes out within a ping interval, and the next one with the first beats
    // after it.
    if (mWatchdogMs == 0 || static_cast<uint32_t>(now - mLastPing) < mPingIntervalMs || !BothLoopsMoved(beats))
        return {};
    mLastPing = now;
    mAtLastPing = beats;
    return {"WATCHDOG=1"};
}

bool TFrameWatchdog::BothLoopsMoved(const TBeatsSnapshot& beats) const
{
    const bool drawing = beats.FramesShown > mAtLastPing.FramesShown ||
                         (beats.ScreenLoading && beats.PicturesLoaded > mAtLastPing.PicturesLoaded);
    return drawing && beats.MainLoopPasses > mAtLastPing.MainLoopPasses;
}

} // namespace hall
