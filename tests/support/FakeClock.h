#pragma once
// Fake clocks for tests: each installs itself as the process's source on construction and restores the
// real one when it goes out of scope. Timing tests move these clocks instead of sleeping.

#include "MyUtilsTime.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>

// The tick counter (milliseconds) behind MyUtils::GetTicks(). It can count the reads of one thread, so
// that a test moves it in step with that thread (see WatchReadsOf).
class FakeClock
{
public:
    explicit FakeClock(Uint32 start = 1000) : mState(std::make_shared<State>())
    {
        mState->Ticks = start;
        auto state = mState;
        MyUtils::SetTickSource([state] {
            if (state->Watched.load() == std::this_thread::get_id())
                state->WatchedReads.fetch_add(1);
            return state->Ticks.load();
        });
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock() { MyUtils::SetTickSource(nullptr); }

    void Set(Uint32 ticks) { mState->Ticks.store(ticks); }
    // Wraps around like the real 32-bit counter.
    void Advance(Uint32 ms) { mState->Ticks.fetch_add(ms); }
    Uint32 Now() const { return mState->Ticks.load(); }

    // From now on WatchedReads counts the times that thread reads the clock (one thread at a time).
    void WatchReadsOf(std::thread::id thread) { mState->Watched.store(thread); }
    uint64_t WatchedReads() const { return mState->WatchedReads.load(); }

private:
    struct State
    {
        std::atomic<Uint32> Ticks{0};
        std::atomic<std::thread::id> Watched{};
        std::atomic<uint64_t> WatchedReads{0};
    };
    std::shared_ptr<State> mState;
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
