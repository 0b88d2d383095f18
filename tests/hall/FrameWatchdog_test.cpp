// The watchdog's messages on a notify socket of the test's own, the loops' counters and the clock
// moved by the test: READY after the running screen's first frame, pings only while both loops go
// on, STOPPING once at the end, nothing without a service manager; stalls of the loops a little
// shorter and a little longer than the manager's watchdog time, wherever they fall between pings.

#include "NotifySocket.h"
#include "ScopedEnv.h"
#include "TFrameWatchdog.h"
#include "THallService.h"
#include "TServiceNotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using hall::TBeatsSnapshot;
using hall::TFrameWatchdog;
using hall::TServiceNotifier;

namespace
{
const uint32_t PERIOD_MS = 5000;

// The loops as the test drives them, and a watchdog whose messages go to the test's socket.
class WatchdogRun
{
public:
    WatchdogRun() : mWatchdog(mNotifier.WatchdogMs()) {}

    // The loops run for a period: the draw thread shows frames unless held, the main loop makes passes
    // unless stuck; then the watchdog looks.
    void Period(bool drawing, bool mainLoop)
    {
        mNow += PERIOD_MS;
        if (drawing)
            mBeats.FramesShown += 3;
        if (mainLoop)
            mBeats.MainLoopPasses += 200;
        Look();
    }
    void Look()
    {
        for (const std::string& message : mWatchdog.Step(mBeats, mNow))
            EXPECT_TRUE(mNotifier.Send(message)) << message;
    }

    TBeatsSnapshot mBeats;
    uint32_t mNow = 1000;
    TServiceNotifier mNotifier;
    TFrameWatchdog mWatchdog;
};

class FrameWatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(socket.Ready()); }

    // The pings (and other lines) received since the last call (a datagram is queued when it is sent).
    std::vector<std::string> Received()
    {
        socket.Receive(0);
        std::vector<std::string> lines = socket.Lines("");
        std::vector<std::string> fresh(lines.begin() + static_cast<long>(mSeen), lines.end());
        mSeen = lines.size();
        return fresh;
    }

    NotifySocket socket;
    ScopedEnv watchdogTime{"WATCHDOG_USEC", std::to_string(2 * PERIOD_MS * 1000).c_str()};
    ScopedEnv watchdogPid{"WATCHDOG_PID", nullptr};
    size_t mSeen = 0;
};

using Lines = std::vector<std::string>;
} // namespace

TEST_F(FrameWatchdogTest, ReadyComesWithTheRunningScreensFirstFrameNotBefore)
{
    WatchdogRun run;
    EXPECT_EQ(run.mNotifier.WatchdogMs(), 2 * PERIOD_MS);
    // The loader is on the screen and the loops run: no READY, and no ping before it.
    run.Period(true, true);
    run.Period(true, true);
    EXPECT_EQ(Received(), Lines{});
    run.mBeats.RunningFrameShown = true;
    run.Look();
    EXPECT_EQ(Received(), Lines{"READY=1"});
    run.Look();
    EXPECT_EQ(Received(), Lines{});
}

TEST_F(FrameWatchdogTest, PingsOnlyWhileTheDrawThreadShowsFramesAndTheMainLoopRuns)
{
    WatchdogRun run;
    run.mBeats.RunningFrameShown = true;
    run.Look();
    EXPECT_EQ(Received(), Lines{"READY=1"});

    struct Case
    {
        const char* what;
        bool drawing;
        bool mainLoop;
        bool ping;
    };
    const Case cases[] = {
        {"both loops run", true, true, true},
        {"both loops run again", true, true, true},
        {"draw thread held (first period)", false, true, false},
        {"draw thread held (second period)", false, true, false},
        {"draw thread drawing again", true, true, true},
        {"main loop stuck (first period)", true, false, false},
        {"main loop stuck (second period)", true, false, false},
        {"main loop running again", true, true, true},
        {"both stuck", false, false, false},
    };
    for (const Case& c : cases)
    {
        run.Period(c.drawing, c.mainLoop);
        EXPECT_EQ(Received(), c.ping ? Lines{"WATCHDOG=1"} : Lines{}) << c.what;
    }
}

// After the waiting screen (READY sent) the start loads the hall's screen without showing a frame: the
// pictures it loads stand for the frames while it does, and only then.
TEST_F(FrameWatchdogTest, WhileTheScreenLoadsThePicturesLoadedStandForTheFrames)
{
    WatchdogRun run;
    run.mBeats.RunningFrameShown = true;
    run.Look();
    EXPECT_EQ(Received(), Lines{"READY=1"});

    struct Case
    {
        const char* what;
        bool screenLoading;
        int picturesLoaded;
        bool mainLoop;
        bool ping;
    };
    const Case cases[] = {
        {"pictures loaded while the main thread waits for them", true, 4, true, true},
        {"and again", true, 1, true, true},
        {"the load stuck on one picture", true, 0, true, false},
        {"the load goes on", true, 2, true, true},
        {"pictures loaded, the main thread stuck", true, 3, false, false},
        {"pictures loaded outside the screen's load", false, 5, true, false},
    };
    for (const Case& c : cases)
    {
        run.mBeats.ScreenLoading = c.screenLoading;
        run.mBeats.PicturesLoaded += static_cast<uint64_t>(c.picturesLoaded);
        run.Period(false, c.mainLoop);
        EXPECT_EQ(Received(), c.ping ? Lines{"WATCHDOG=1"} : Lines{}) << c.what;
    }
}

TEST_F(FrameWatchdogTest, PingsAtMostOncePerPingInterval)
{
    WatchdogRun run;
    const uint32_t interval = run.mWatchdog.PingIntervalMs();
    EXPECT_EQ(interval, 2 * PERIOD_MS / TFrameWatchdog::PINGS_PER_WATCHDOG_TIME);
    run.mBeats.RunningFrameShown = true;
    run.Look();
    Received();
    // Frames and passes keep coming, and the watchdog is asked four times per ping interval.
    for (int i = 0; i < 8; ++i)
    {
        run.mNow += interval / 4;
        run.mBeats.FramesShown += 1;
        run.mBeats.MainLoopPasses += 1;
        run.Look();
    }
    EXPECT_EQ(Received(), (Lines{"WATCHDOG=1", "WATCHDOG=1"}));
}

TEST_F(FrameWatchdogTest, StoppingOnceAtTheEndAndNothingAfter)
{
    WatchdogRun run;
    run.mBeats.RunningFrameShown = true;
    run.Look();
    run.Period(true, true);
    EXPECT_EQ(Received(), (Lines{"READY=1", "WATCHDOG=1"}));
    run.mBeats.Ending = true;
    run.Look();
    run.Period(true, true);
    run.Look();
    EXPECT_EQ(Received(), Lines{"STOPPING=1"});
}

namespace
{
// The hall service looks at the loops this often; an unchanged picture is shown again this often.
const uint32_t LOOK_MS = hall::THallService::LOOK_INTERVAL_MS;
const uint32_t RESHOW_MS = 1000;
const uint32_t MAIN_LOOP_MS = 10;
const uint32_t START_MS = 1000;

// One loop's beats: one every cadence, none from the stall's start to its end, and the first right
// when it ends (a held draw thread shows its picture as soon as it runs again).
struct LoopModel
{
    uint32_t CadenceMs;
    uint32_t StallFrom = 0;
    uint32_t StallUntil = 0;
    uint64_t Count = 0;
    uint32_t Next = START_MS;

    void RunUntil(uint32_t now)
    {
        while (Next <= now)
        {
            if (Next >= StallFrom && Next < StallUntil)
            {
                Next = StallUntil;
                continue;
            }
            ++Count;
            Next += CadenceMs;
        }
    }
};

// The longest time the manager goes without a ping (READY counts as one), looking every LOOK_MS
// until the end.
uint32_t LongestSilence(uint32_t watchdogMs, LoopModel draw, LoopModel main, uint32_t end)
{
    TFrameWatchdog watchdog(watchdogMs);
    TBeatsSnapshot beats;
    beats.RunningFrameShown = true;
    uint32_t lastPing = START_MS, longest = 0;
    for (uint32_t now = START_MS; now <= end; now += LOOK_MS)
    {
        draw.RunUntil(now);
        main.RunUntil(now);
        beats.FramesShown = draw.Count;
        beats.MainLoopPasses = main.Count;
        if (!watchdog.Step(beats, now).empty())
        {
            longest = std::max(longest, now - lastPing);
            lastPing = now;
        }
    }
    return std::max(longest, end - lastPing);
}
} // namespace

// A stall a little shorter than the manager's watchdog time never lets it run out, one a little longer
// always does: the stall is started at every 10 ms over a ping interval and a re-show interval, so
// that it falls at every place between the pings, the looks and the frames.
TEST(FrameWatchdogStalls, AStallOf0_8WatchdogTimesIsSurvivedAndOneOf1_2IsNot)
{
    enum Stalled
    {
        DRAW,
        MAIN,
        BOTH
    };
    struct Case
    {
        const char* what;
        uint32_t watchdogMs;
        uint32_t frameMs;
        Stalled stalled;
    };
    const Case cases[] = {
        {"4 s watchdog, changing picture, draw thread held", 4000, 20, DRAW},
        {"10 s watchdog, unchanged picture, draw thread held", 10000, RESHOW_MS, DRAW},
        {"30 s watchdog, changing picture, draw thread held", 30000, 20, DRAW},
        {"30 s watchdog, unchanged picture, draw thread held", 30000, RESHOW_MS, DRAW},
        {"30 s watchdog, changing picture, main loop stuck", 30000, 20, MAIN},
        {"30 s watchdog, unchanged picture, both loops stuck", 30000, RESHOW_MS, BOTH},
    };
    for (const Case& c : cases)
    {
        for (const double share : {0.8, 1.2})
        {
            const uint32_t stallMs = static_cast<uint32_t>(share * c.watchdogMs);
            const uint32_t sweepMs = c.watchdogMs / TFrameWatchdog::PINGS_PER_WATCHDOG_TIME + RESHOW_MS;
            uint32_t shortest = UINT32_MAX, longest = 0;
            for (uint32_t offset = 0; offset < sweepMs; offset += 10)
            {
                const uint32_t from = START_MS + 5000 + offset;
                LoopModel draw{c.frameMs}, main{MAIN_LOOP_MS};
                for (LoopModel* loop : {&draw, &main})
                {
                    const bool stalls = c.stalled == BOTH || (loop == &draw) == (c.stalled == DRAW);
                    loop->StallFrom = stalls ? from : 0;
                    loop->StallUntil = stalls ? from + stallMs : 0;
                }
                const uint32_t silence = LongestSilence(c.watchdogMs, draw, main, from + stallMs + 5000);
                shortest = std::min(shortest, silence);
                longest = std::max(longest, silence);
            }
            const std::string row = std::string(c.what) + ", stall of " + std::to_string(stallMs) +
                                    " ms: longest time without a ping " + std::to_string(shortest) + " to " +
                                    std::to_string(longest) + " ms";
            if (share < 1.0)
                EXPECT_LT(longest, c.watchdogMs) << row;
            else
                EXPECT_GE(shortest, c.watchdogMs) << row;
            std::printf("%s\n", row.c_str());
        }
    }
}

TEST(ServiceNotifier, WithoutNotifySocketNothingIsSent)
{
    ScopedEnv noSocket("NOTIFY_SOCKET", nullptr);
    ScopedEnv watchdog("WATCHDOG_USEC", "10000000");
    TServiceNotifier notifier;
    EXPECT_FALSE(notifier.Enabled());
    EXPECT_EQ(notifier.WatchdogMs(), 0u);
    EXPECT_FALSE(notifier.Send("READY=1"));
}

TEST(ServiceNotifier, AWatchdogTimeForAnotherProcessIsNotOurs)
{
    NotifySocket socket;
    ASSERT_TRUE(socket.Ready());
    ScopedEnv watchdog("WATCHDOG_USEC", "10000000");
    ScopedEnv otherPid("WATCHDOG_PID", "1");
    TServiceNotifier notifier;
    EXPECT_TRUE(notifier.Enabled());
    EXPECT_EQ(notifier.WatchdogMs(), 0u);
}
