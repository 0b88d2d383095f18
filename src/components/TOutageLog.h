#pragma once
// A source's outage told in the log the way the database link tells its own: one line when it is
// lost (or cannot be had at the start), at most one a minute while it stays down, and one when it is
// back, with the time it was away and the failed tries. A source that keeps failing thus writes a
// handful of lines an hour, not one a try. Times are on the tick clock.
//
// One thread at a time (the source's reader).

#include <cstdint>
#include <string>

class TOutageLog
{
public:
    // While it is down, at most one line a minute says so.
    static constexpr uint32_t kDownReportIntervalMs = 60000;
    // A warning, which the database log keeps as well.
    static constexpr uint32_t kLevel = 4;

    // subject opens every line, e.g. "[AVI] Camera stream http://...".
    explicit TOutageLog(std::string subject = std::string());
    void SetSubject(std::string subject) { mSubject = std::move(subject); }

    // A try failed for the reason given: the first failure of an outage is said at once, later ones
    // at most once a minute.
    void Failed(const std::string& reason);
    // The source works: an outage ends with one line.
    void Up();

    bool Down() const { return mDown; }
    // Failed tries of the outage under way (0 when up).
    unsigned FailedTries() const { return mDown ? mTries : 0; }

private:
    std::string mSubject;
    bool mDown = false;
    bool mEverUp = false;
    unsigned mTries = 0;
    uint32_t mDownSince = 0;
    uint32_t mLastReport = 0;
};
