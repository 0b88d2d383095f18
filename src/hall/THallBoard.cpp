#include "THallBoard.h"

namespace hall
{

void THallBoard::Publish(const THallReadings& readings, uint32_t now)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!readings.WinHistory.empty() &&
        (!mLatest.WinNumbersChangedAt || readings.WinHistory != mLatest.Readings->WinHistory))
        mLatest.WinNumbersChangedAt = now;
    if (readings.WinHistory.empty() && mLatest.Readings && !mLatest.Readings->WinHistory.empty())
    {
        // A wheel whose link is down reports no history: the last one read is kept for the comparison.
        THallReadings kept = readings;
        kept.WinHistory = mLatest.Readings->WinHistory;
        mLatest.Readings = kept;
        return;
    }
    mLatest.Readings = readings;
}

THallBoard::Snapshot THallBoard::Take() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLatest;
}

} // namespace hall
