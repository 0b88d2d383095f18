#include "TLoopPacer.h"

namespace kivra_sdl2
{

uint32_t TLoopPacer::SleepBefore(uint32_t now)
{
    mElapsed = now - mLastPass;
    int64_t rest = static_cast<int64_t>(mPeriod) - static_cast<int64_t>(mElapsed) - mCarry;
    if (rest <= 0)
    {
        mCarry = 0;
        return 0;
    }
    return static_cast<uint32_t>(rest);
}

void TLoopPacer::Slept(uint32_t sleptMs)
{
    int64_t carry = static_cast<int64_t>(sleptMs) + mCarry + static_cast<int64_t>(mElapsed) - mPeriod;
    // Early wakes lengthen the next sleep, by one period at most: a tick counter that stands still
    // must not make the sleeps grow without end.
    if (carry < -static_cast<int64_t>(mPeriod))
        carry = -static_cast<int64_t>(mPeriod);
    if (carry > INT32_MAX)
        carry = INT32_MAX;
    mCarry = static_cast<int32_t>(carry);
}

} // namespace kivra_sdl2
