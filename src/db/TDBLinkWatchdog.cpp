#include "TDBLinkWatchdog.h"

#include "MyUtilsTime.h"

#include <pthread.h>

#include <chrono>

namespace
{
// How often the time of an armed call is looked at (real time; the limit itself is on the tick clock).
constexpr std::chrono::milliseconds CheckInterval(50);
} // namespace

TDBLinkWatchdog::TDBLinkWatchdog() : mThread(&TDBLinkWatchdog::Run, this)
{
    pthread_setname_np(mThread.native_handle(), "DB watchdog");
}

TDBLinkWatchdog::~TDBLinkWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

void TDBLinkWatchdog::Arm(const IBPP::Database& db, uint32_t limitMs)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mArmed = db;
        mStart = MyUtils::GetTicks();
        mLimitMs = limitMs;
        mCut = false;
    }
    mWake.notify_all();
}

bool TDBLinkWatchdog::Disarm()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mArmed.clear();
    const bool cut = mCut;
    mCut = false;
    return cut;
}

void TDBLinkWatchdog::CutNow()
{
    std::lock_guard<std::mutex> lock(mMutex);
    CutLocked();
}

void TDBLinkWatchdog::CutIfRunningFor(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mArmed && MyUtils::GetTicks() - mStart >= ms)
        CutLocked();
}

void TDBLinkWatchdog::CutLocked()
{
    if (!mArmed || mCut)
        return;
    mArmed->AbortLink();
    mCut = true;
}

void TDBLinkWatchdog::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStop)
    {
        // With no call armed there is no time to watch: it sleeps until a call is armed or it ends.
        if (mArmed)
            mWake.wait_for(lock, CheckInterval);
        else
            mWake.wait(lock);
        if (mArmed && !mCut && MyUtils::GetTicks() - mStart >= mLimitMs)
            CutLocked();
    }
}
