#include "TFrameWatchdog.h"

namespace hall
{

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
        mLastCheck = now;
        mAtLastPing = beats;
        return {"READY=1"};
    }
    if (mPeriodMs == 0 || static_cast<uint32_t>(now - mLastCheck) < mPeriodMs)
        return {};
    mLastCheck = now;
    if (!Alive(beats))
        return {};
    mAtLastPing = beats;
    return {"WATCHDOG=1"};
}

bool TFrameWatchdog::Alive(const TBeatsSnapshot& beats) const
{
    return beats.FramesShown > mAtLastPing.FramesShown && beats.MainLoopPasses > mAtLastPing.MainLoopPasses;
}

} // namespace hall
