#pragma once
// Log rows on their way to the database log. A row stays here from the moment it was logged until its
// write has been committed, so that rows logged while the database link is down, and rows whose write the
// link broke, are written when it is back, in the order they were logged.
//
// The log procedure has no argument for the time, and the row's time is that of its write: a row written
// LateAfterSeconds or more after it was logged carries the time it was logged at the start of its text,
// as "[logged at YYYY-MM-DD HH:MM:SS] ".
//
// At most Capacity rows are kept; when more come, the oldest go, and one row, written before the next
// ones, says how many went.
//
// Rows of an earlier run (its log spool file) are put back in front of the others (Restore); RestoredLeft
// says how many of them are not written yet.
//
// Threads: any thread adds; one write is out at a time (TakeBatch, then Written).

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class TDBLogBacklog
{
public:
    struct Row
    {
        std::string ClientID;
        uint64_t GameId = 0;
        uint64_t LogType = 0;
        std::string Text;
        std::time_t LoggedAt = 0;
    };

    static constexpr size_t DefaultCapacity = 10000;
    static constexpr std::time_t LateAfterSeconds = 2;

    explicit TDBLogBacklog(size_t capacity = DefaultCapacity);

    // Keeps a row logged at the given calendar time.
    void Add(const std::string& clientID, uint64_t gameId, uint64_t logType, const std::string& text,
             std::time_t loggedAt);
    // Up to maxRows of the oldest rows for one write, as they are to be written (a late row with its time,
    // the note of dropped rows first); nothing while a write is out. They stay kept until Written.
    std::vector<Row> TakeBatch(size_t maxRows);
    // The write of the last batch has ended: committed rows go, the others stay for the next write.
    void Written(bool committed);

    // Puts rows logged before all the others (the oldest first) in front of them; only while no write is
    // out (false otherwise). The oldest go when they are more than the bound.
    bool Restore(const std::vector<Row>& rows);
    // The restored rows that are neither written nor dropped.
    size_t RestoredLeft() const;
    // Every row kept, as it was logged, the oldest first; a row that counts the dropped ones first.
    std::vector<Row> Kept() const;

    size_t Size() const;

private:
    Row DroppedNote(std::time_t now) const;
    // Drops the oldest row that is not out.
    void DropOldest();

    mutable std::mutex mMutex;
    const size_t mCapacity;
    std::deque<Row> mRows;
    // Rows of the write that is out (the oldest of mRows), and the dropped rows its note counts.
    size_t mOut = 0;
    bool mWriteOut = false;
    // The first rows of mRows that were restored and are not written yet.
    size_t mRestored = 0;
    uint64_t mDropped = 0;
    uint64_t mDroppedInBatch = 0;
    std::string mDroppedClient;
};
