/*
 * Keeps log rows in one queue, the oldest first, until a write of them is committed. Add appends
 * at the back, TakeBatch copies rows from the front and marks them as out, and Written then erases
 * them or leaves them for the next batch. A TakeBatch that starts a write needs its Written,
 * because until then further batches come back empty and Restore is refused. One mutex guards the
 * queue and its counters; DropOldest and DroppedNote expect it to be held.
 */
#include "TDBLogBacklog.h"

#include "MyUtilsTime.h"

#include <algorithm>

namespace
{
std::string LocalTimeText(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
} // namespace

TDBLogBacklog::TDBLogBacklog(size_t capacity) : mCapacity(std::max<size_t>(capacity, 1))
{
}

void TDBLogBacklog::Add(const std::string& clientID, uint64_t gameId, uint64_t logType, const std::string& text,
                        std::time_t loggedAt)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The rows of a write that is out stay: it may still commit them.
    while (mRows.size() >= mCapacity + mOut && mRows.size() > mOut)
        DropOldest();
    mRows.push_back(Row{clientID, gameId, logType, text, loggedAt});
    mDroppedClient = clientID;
}

void TDBLogBacklog::DropOldest()
{
    // The rows before index mOut belong to the running write, so the first one behind them goes;
    // it is a restored row exactly when mRestored reaches past mOut.
    mRows.erase(mRows.begin() + static_cast<std::ptrdiff_t>(mOut));
    if (mRestored > mOut)
        --mRestored;
    ++mDropped;
}

bool TDBLogBacklog::Restore(const std::vector<Row>& rows)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mWriteOut)
        return false;
    mRows.insert(mRows.begin(), rows.begin(), rows.end());
    mRestored += rows.size();
    if (mDroppedClient.empty() && !rows.empty())
        mDroppedClient = rows.back().ClientID;
    while (mRows.size() > mCapacity)
        DropOldest();
    return true;
}

size_t TDBLogBacklog::RestoredLeft() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRestored;
}

std::vector<TDBLogBacklog::Row> TDBLogBacklog::Kept() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Row> rows;
    if (mDropped > 0)
        rows.push_back(DroppedNote(MyUtils::GetCalendarTime()));
    rows.insert(rows.end(), mRows.begin(), mRows.end());
    return rows;
}

TDBLogBacklog::Row TDBLogBacklog::DroppedNote(std::time_t now) const
{
    // A warning, like the lines of the lost link that caused it.
    return Row{mDroppedClient, 0, 4,
               std::to_string(mDropped) +
                   " log rows were dropped while the database could not be written (the oldest first)",
               now};
}

std::vector<TDBLogBacklog::Row> TDBLogBacklog::TakeBatch(size_t maxRows)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Row> batch;
    if (mWriteOut || (mRows.empty() && mDropped == 0))
        return batch;
    const std::time_t now = MyUtils::GetCalendarTime();
    if (mDropped > 0)
        batch.push_back(DroppedNote(now));
    // Drops during the write raise mDropped further: with 3 noted here and 2 more later, a commit
    // leaves 2 for the next note.
    mDroppedInBatch = mDropped;
    mOut = std::min(maxRows, mRows.size());
    for (size_t i = 0; i < mOut; ++i)
    {
        // The copy takes the time prefix and mRows keeps the plain text, so a repeated write does
        // not carry the prefix twice.
        Row row = mRows[i];
        if (now - row.LoggedAt >= LateAfterSeconds)
            row.Text = "[logged at " + LocalTimeText(row.LoggedAt) + "] " + row.Text;
        batch.push_back(row);
    }
    mWriteOut = true;
    return batch;
}

void TDBLogBacklog::Written(bool committed)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mWriteOut)
        return;
    if (committed)
    {
        mRows.erase(mRows.begin(), mRows.begin() + static_cast<std::ptrdiff_t>(mOut));
        // With 2 restored rows and 3 written, the minimum stops the unsigned count at 0.
        mRestored -= std::min(mRestored, mOut);
        mDropped -= mDroppedInBatch;
    }
    mOut = 0;
    mDroppedInBatch = 0;
    mWriteOut = false;
}

size_t TDBLogBacklog::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRows.size();
}
