#pragma once
// Fake clocks for tests: each installs itself as the process's source on construction and restores the
// real one when it goes out of scope. Timing tests move these clocks instead of sleeping.

#include "MyUtilsTime.h"

#include <atomic>
#include <ctime>
#include <memory>

// The tick counter (milliseconds) behind MyUtils::GetTicks().
class FakeClock
{
public:
    explicit FakeClock(Uint32 start = 1000) : mTicks(std::make_shared<std::atomic<Uint32>>(start))
    {
        auto ticks = mTicks;
        MyUtils::SetTickSource([ticks] { return ticks->load(); });
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock() { MyUtils::SetTickSource(nullptr); }

    void Set(Uint32 ticks) { mTicks->store(ticks); }
    // Wraps around like the real 32-bit counter.
    void Advance(Uint32 ms) { mTicks->fetch_add(ms); }
    Uint32 Now() const { return mTicks->load(); }

private:
    std::shared_ptr<std::atomic<Uint32>> mTicks;
};

// The local date and time behind MyUtils::GetCalendarTime() (log lines, daily log files, clock texts).
class FakeLocalTime
{
public:
    // Month 1 to 12, as written in a date.
    FakeLocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
        : mTime(std::make_shared<std::atomic<std::time_t>>(0))
    {
        SetLocal(year, month, day, hour, minute, second);
        auto time = mTime;
        MyUtils::SetCalendarTimeSource([time] { return time->load(); });
    }
    FakeLocalTime(const FakeLocalTime&) = delete;
    FakeLocalTime& operator=(const FakeLocalTime&) = delete;
    ~FakeLocalTime() { MyUtils::SetCalendarTimeSource(nullptr); }

    void SetLocal(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
    {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        mTime->store(std::mktime(&local));
    }
    void AdvanceSeconds(long seconds) { mTime->fetch_add(seconds); }
    std::time_t Now() const { return mTime->load(); }

private:
    std::shared_ptr<std::atomic<std::time_t>> mTime;
};
