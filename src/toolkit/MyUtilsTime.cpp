/*
 * Supplies two process-wide clocks, millisecond ticks and calendar seconds, and builds interval
 * checks and time texts on them. Each clock is a static holding a fallback function and an
 * optional replacement. IsTime takes its tick from the first clock; the text functions format the
 * second after GetLocalTime has broken it down. CompareTimes works on its arguments alone.
 */
#include "MyUtilsTime.h"

#include "ToolkitLog.h"

#include <SDL_timer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace
{

// A process-wide replaceable source. The flag keeps the default path free of any lock; the shared
// pointer keeps a source alive while another thread is still calling it during a replacement.
template <typename Result>
class ReplaceableSource
{
public:
    using Function = std::function<Result()>;

    explicit ReplaceableSource(Result (*fallback)()) : mFallback(fallback) {}

    Result Read() const
    {
        if (!mInstalled.load(std::memory_order_acquire))
            return mFallback();
        // The pointer is copied under the lock but called after its release, so a source may
        // itself install another one without deadlocking.
        std::shared_ptr<const Function> source;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            source = mSource;
        }
        // A source removed after the flag was read leaves a null pointer here, and the fallback
        // answers.
        return source ? (*source)() : mFallback();
    }

    void Replace(Function source)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (source)
            mSource = std::make_shared<const Function>(std::move(source));
        else
            mSource.reset();
        // Stored while the lock is still held, so that concurrent replacements cannot leave the
        // flag disagreeing with the pointer.
        mInstalled.store(mSource != nullptr, std::memory_order_release);
    }

    bool Replaced() const { return mInstalled.load(std::memory_order_acquire); }

private:
    Result (*mFallback)();
    mutable std::mutex mMutex;
    std::shared_ptr<const Function> mSource;
    std::atomic<bool> mInstalled{false};
};

Uint32 SdlTicks() { return SDL_GetTicks(); }
std::time_t SystemCalendarTime() { return std::time(nullptr); }

ReplaceableSource<Uint32>& Ticks()
{
    // Built on first use, so other static initialisers can already read the clock.
    static ReplaceableSource<Uint32> source(&SdlTicks);
    return source;
}

ReplaceableSource<std::time_t>& CalendarTime()
{
    static ReplaceableSource<std::time_t> source(&SystemCalendarTime);
    return source;
}

constexpr long long kTickJump = 2147483648LL; // 2^31
constexpr Uint32 kOverflowConstant = 2147483647U;

} // namespace

namespace MyUtils
{

Uint32 GetTicks() { return Ticks().Read(); }

void SetTickSource(TickSource source) { Ticks().Replace(std::move(source)); }

bool TickSourceReplaced() { return Ticks().Replaced(); }

std::time_t GetCalendarTime() { return CalendarTime().Read(); }

void SetCalendarTimeSource(CalendarTimeSource source) { CalendarTime().Replace(std::move(source)); }

std::tm GetLocalTime()
{
    const std::time_t now = GetCalendarTime();
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

bool IsTime(Uint32& LastTime, Uint32 Interval, bool UpdateLastTime)
{
    const Uint32 ticks = GetTicks();
    if (LastTime > 1)
    {
        // Widened to signed 64 bits, so the subtraction cannot wrap. With LastTime 4294967290 and
        // a tick of 10 the distance is 4294967280: LastTime becomes 10 even when UpdateLastTime is
        // false, and the check below then sees 0 ms and returns false.
        const long long difference = std::llabs(static_cast<long long>(ticks) - static_cast<long long>(LastTime));
        if (difference >= kTickJump)
        {
            MyUtils::WriteLog(0, "SDLGetTicks overflow detected (LastTime=%u, GetTicks()=%u, overflow_constant=%u)",
                              LastTime, ticks, kOverflowConstant);
            LastTime = ticks;
        }
    }
    if (LastTime != 0 && static_cast<Uint32>(ticks - LastTime) <= Interval)
        return false;
    if (UpdateLastTime)
        LastTime = ticks;
    return true;
}

bool CompareTimes(Uint32 Time1, Uint32 Time2, Uint32 Diff)
{
    if (Diff != 0)
    {
        const long long difference = std::llabs(static_cast<long long>(Time1) - static_cast<long long>(Time2));
        // The limit is exclusive: with Diff 500, times 1500 and 1000 fail while 1499 and 1000
        // pass.
        if (static_cast<Uint32>(difference) >= Diff)
            return false;
    }
    return Time1 >= Time2;
}

std::string GetCurrentTimeString()
{
    const std::tm now = GetLocalTime();
    char text[50];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return text;
}

std::string GetCurrentTimeStampString()
{
    const std::tm now = GetLocalTime();
    char text[50];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %04d-%02d-%02d", now.tm_hour, now.tm_min, now.tm_sec,
                  now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    return text;
}

std::string GetCurrentDateString()
{
    const std::tm now = GetLocalTime();
    // The last byte stays outside the size given to strftime, so its zero ends the text whatever
    // is written.
    char text[80] = {};
    std::strftime(text, sizeof text - 1, "%F", &now);
    return text;
}

} // namespace MyUtils
