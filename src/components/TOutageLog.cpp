/*
 * Failed and Up turn a stream of single results into a few log lines: mDown separates an outage's
 * first failure from its repeats, and the ticks stored then time the later lines.
 */
#include "TOutageLog.h"

#include "MyUtilsTime.h"
#include "TLogManager.h"

#include <utility>

namespace
{
double SecondsSince(uint32_t ticks)
{
    // The unsigned 32-bit difference stays right when the tick clock wraps past its maximum.
    return static_cast<uint32_t>(MyUtils::GetTicks() - ticks) / 1000.0;
}
} // namespace

TOutageLog::TOutageLog(std::string subject) : mSubject(std::move(subject)) {}

void TOutageLog::Failed(const std::string& reason)
{
    const uint32_t now = MyUtils::GetTicks();
    if (!mDown)
    {
        mDown = true;
        mTries = 1;
        mDownSince = now;
        mLastReport = now;
        if (mEverUp)
            kivra_sdl2::logman::WriteLog(kLevel, 0, "%s lost (%s); opening it again", mSubject.c_str(), reason.c_str());
        else
            kivra_sdl2::logman::WriteLog(kLevel, 0, "%s cannot be opened (%s); trying again", mSubject.c_str(),
                                         reason.c_str());
        return;
    }
    // Tries are counted even when no line is written, so the next report has the full number.
    ++mTries;
    if (static_cast<uint32_t>(now - mLastReport) < kDownReportIntervalMs)
        return;
    mLastReport = now;
    kivra_sdl2::logman::WriteLog(kLevel, 0, "%s still down after %.0f s (%u failed tries; %s)", mSubject.c_str(),
                                 SecondsSince(mDownSince), mTries, reason.c_str());
}

void TOutageLog::Up()
{
    if (mDown)
        kivra_sdl2::logman::WriteLog(kLevel, 0, "%s %s after %.1f s (%u failed tries)", mSubject.c_str(),
                                     mEverUp ? "back" : "opened", SecondsSince(mDownSince), mTries);
    // Cleared after the line above, which still needs mTries and the old mEverUp to choose between
    // "opened" and "back".
    mDown = false;
    mEverUp = true;
    mTries = 0;
}
