/*
 * Keeps a wait timer and a one-shot flag: Asked starts the timer, WentStale reports its expiry
 * once, and Answered clears both.
 */
#include "TReadFreshness.h"

#include "MyUtilsTime.h"

void TReadFreshness::Asked()
{
    // Repeated asks leave the start alone, or a steady stream of them would keep postponing the
    // expiry.
    if (mWaiting)
        return;
    mWaiting = true;
    mWaitingSince = MyUtils::GetTicks();
}

void TReadFreshness::Answered()
{
    mWaiting = false;
    mReported = false;
}

bool TReadFreshness::Stale() const
{
    return mWaiting && MyUtils::GetTicks() - mWaitingSince >= kCurrentForMs;
}

bool TReadFreshness::WentStale()
{
    if (mReported || !Stale())
        return false;
    mReported = true;
    return true;
}
