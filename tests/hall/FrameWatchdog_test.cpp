// The watchdog's messages on a notify socket of the test's own, the loops' counters and the clock
// moved by the test: READY after the running screen's first frame, pings only while both loops go
// on, STOPPING once at the end, nothing without a service manager.

#include "NotifySocket.h"
#include "ScopedEnv.h"
#include "TFrameWatchdog.h"
#include "TServiceNotifier.h"

#include <gtest/gtest.h>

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
    WatchdogRun() : mWatchdog(mNotifier.WatchdogMs() / 2) {}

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

TEST_F(FrameWatchdogTest, PingsAtMostOncePerPeriod)
{
    WatchdogRun run;
    run.mBeats.RunningFrameShown = true;
    run.Look();
    Received();
    // Frames and passes keep coming, but the watchdog is asked more often than its period.
    for (int i = 0; i < 4; ++i)
    {
        run.mNow += PERIOD_MS / 4;
        run.mBeats.FramesShown += 1;
        run.mBeats.MainLoopPasses += 1;
        run.Look();
    }
    EXPECT_EQ(Received(), Lines{"WATCHDOG=1"});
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
