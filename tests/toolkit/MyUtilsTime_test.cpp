/*
 * Checks the interval test, tick source, tick comparison and clock texts of MyUtils against times
 * the tests choose. A FakeClock makes GetTicks return a set value, so a test places the clock
 * first and then calls the code. IsTime works on the caller's own last tick, which is both input
 * and output, so that variable is checked along with the answer.
 */
#include "MyUtilsTime.h"

#include "FakeClock.h"
#include "TLogManager.h"
#include "TempDir.h"

#include <SDL_timer.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace
{

constexpr Uint32 kWrapMinus300 = 4294966996U; // 2^32 - 300
constexpr Uint32 k2Pow31 = 2147483648U;

// One call of IsTime. lastAfter is what the caller's variable must hold afterwards; a counter jump
// changes it even when update is false.
struct IsTimeCase
{
    const char* name;
    Uint32 last;
    Uint32 interval;
    Uint32 now;
    bool update;
    bool expected;
    Uint32 lastAfter;
};

// Due means strictly more than the interval: 6000 - 5000 = 1000 is not due, 6001 is. A last of 0
// means never run and is due whatever the interval. From a last above 1, a distance of 2^31 or
// more is a jump: the new tick is stored and the answer is false, unless that tick is 0, the never
// mark.
const IsTimeCase kIsTimeCases[] = {
    {"fresh timer is due at once", 0, 0xFFFFFFFFU, 5000, true, true, 5000},
    {"fresh timer without update stays unarmed", 0, 1000, 5000, false, true, 0},
    {"exactly the interval is not due", 5000, 1000, 6000, true, false, 5000},
    {"one ms past the interval is due and re-arms", 5000, 1000, 6001, true, true, 6001},
    {"due without update leaves the timer", 5000, 1000, 6001, false, true, 5000},
    {"interval 0 within the same ms", 5000, 0, 5000, true, false, 5000},
    {"interval 0 one ms later", 5000, 0, 5001, true, true, 5001},
    {"last 1 skips the jump guard", 1, 1000, k2Pow31 + 2, true, true, k2Pow31 + 2},
    {"a future last time is due at once", 5010, 1000, 5000, true, true, 5000},
    {"counter wrap is a jump", kWrapMinus300, 1000, 500, true, false, 500},
    {"jump without update still re-arms", kWrapMinus300, 1000, 500, false, false, 500},
    {"a forward jump of 2^31 re-arms", 1000, 1000, 1000 + k2Pow31, true, false, 1000 + k2Pow31},
    {"just below 2^31 is an ordinary elapsed time", 1000, 1000, 1000 + k2Pow31 - 1, true, true,
     1000 + k2Pow31 - 1},
    {"a jump to tick 0 counts as never", k2Pow31 + 5, 1000, 0, true, true, 0},
};

TEST(IsTime, TableOfTicks)
{
    FakeClock clock;
    for (const IsTimeCase& c : kIsTimeCases)
    {
        SCOPED_TRACE(c.name);
        clock.Set(c.now);
        Uint32 last = c.last;
        EXPECT_EQ(c.expected, MyUtils::IsTime(last, c.interval, c.update));
        EXPECT_EQ(c.lastAfter, last);
    }
}

TEST(IsTime, WrapIsLoggedAndTheTimerRunsOnFromTheNewTick)
{
    TempDir dir;
    kivra_sdl2::TLogManager log;
    FakeClock clock(kWrapMinus300);
    log.Init(dir / "app.log");

    Uint32 last = kWrapMinus300;
    clock.Set(500);
    EXPECT_FALSE(MyUtils::IsTime(last, 1000, true));
    EXPECT_EQ("SDLGetTicks overflow detected (LastTime=4294966996, GetTicks()=500, overflow_constant=2147483647)",
              log.GetLastLog());

    // The wrap stored 500, so 1500 is exactly one interval later and not yet due.
    clock.Set(1500);
    EXPECT_FALSE(MyUtils::IsTime(last, 1000, true));
    clock.Set(1501);
    EXPECT_TRUE(MyUtils::IsTime(last, 1000, true));
    EXPECT_EQ(1501U, last);
    log.Destroy();
}

TEST(IsTime, PeriodIsCountedFromTheSuccessfulTest)
{
    FakeClock clock(10000);
    Uint32 last = 10000;
    clock.Set(10150); // late by 50 ms
    EXPECT_TRUE(MyUtils::IsTime(last, 100, true));
    // The success stored 10150, so the next one needs more than 10250; a fixed grid from 10000
    // would be due again at 10201.
    clock.Set(10250);
    EXPECT_FALSE(MyUtils::IsTime(last, 100, true)) << "no catching up";
    clock.Set(10251);
    EXPECT_TRUE(MyUtils::IsTime(last, 100, true));
}

TEST(TickSource, EmptySourceRestoresTheRealCounter)
{
    {
        FakeClock clock(123);
        EXPECT_EQ(123U, MyUtils::GetTicks());
        clock.Advance(7);
        EXPECT_EQ(130U, MyUtils::GetTicks());
    }
    MyUtils::SetTickSource([] { return Uint32(42); });
    EXPECT_EQ(42U, MyUtils::GetTicks());
    MyUtils::SetTickSource(nullptr);
    // The real counter moves on between calls, so the result is bracketed by two direct SDL
    // readings.
    const Uint32 before = SDL_GetTicks();
    const Uint32 real = MyUtils::GetTicks();
    EXPECT_GE(real, before);
    EXPECT_LE(real, SDL_GetTicks());
}

TEST(CompareTimes, Table)
{
    struct Case
    {
        Uint32 t1, t2, diff;
        bool expected;
    };
    // With a diff of 0, t1 must have reached t2. With 100, t1 must lie 0 to 99 past t2: 1099
    // passes, 1100 is too late and 950 too early.
    const Case cases[] = {
        {1000, 1000, 0, true},      {999, 1000, 0, false},  {1100, 1000, 100, false},
        {1099, 1000, 100, true},    {950, 1000, 100, false}, {0xFFFFFFFFU, 0, 0, true},
        {0xFFFFFFFFU, 0, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, MyUtils::CompareTimes(c.t1, c.t2, c.diff)) << c.t1 << " " << c.t2 << " " << c.diff;
}

TEST(ClockTexts, LocalTimeAndDate)
{
    FakeLocalTime now(2025, 3, 7, 9, 5, 3);
    EXPECT_EQ("09:05:03", MyUtils::GetCurrentTimeString());
    EXPECT_EQ("09:05:03 2025-03-07", MyUtils::GetCurrentTimeStampString());
    EXPECT_EQ("2025-03-07", MyUtils::GetCurrentDateString());
    now.SetLocal(2026, 12, 31, 23, 59, 59);
    // One second carries from the seconds right through to the year.
    now.AdvanceSeconds(1);
    EXPECT_EQ("00:00:00 2027-01-01", MyUtils::GetCurrentTimeStampString());
}

} // namespace
