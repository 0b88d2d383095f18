// The database manager's link through the fault proxy, against the real server: going down, connecting
// again with growing pauses on the tick clock, coming back, held links, and what the log says meanwhile.
#include "CapturedLog.h"
#include "DBManagerFixture.h"
#include "FakeClock.h"
#include "FaultProxy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kivra_test::Eventually;
using LinkState = TDBManager::LinkState;
using Clock = std::chrono::steady_clock;

uint16_t ServerPort(const std::string& host)
{
    const size_t slash = host.find('/');
    return static_cast<uint16_t>(slash == std::string::npos ? 3050 : std::atoi(host.c_str() + slash + 1));
}

// A task that reads from the database (so that it needs the link).
TDBManager::WorkerFunc ReadTask()
{
    // The function captures nothing, so it can run on the worker after the caller's locals are
    // gone.
    return [](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
        st->Execute("SELECT COUNT(*) FROM RDB$RELATIONS");
        st->Fetch();
    };
}

// The manager connects to the proxy, and the proxy to the real server. A test sets the proxy's
// mode to make a fault, moves the tick clock to let pauses and time limits pass, and then looks at
// the link state, the counters and the log. Real time serves only to wait for the worker and to
// bound how long a call may block.
class DBManagerLink : public kivra_test::DBManagerFixture
{
protected:
    void SetUp() override
    {
        DBManagerFixture::SetUp();
        proxy = std::make_unique<FaultProxy>(ServerPort(Database().Host()));
        Manager().DatabaseAddress = proxy->FirebirdAddress();
        // Set before Load, so it is in place from the first connection on. Its returned text ends
        // up in the log line that reports the link as back.
        Manager().SetLinkRestoredTask([this](TGameDBSrv* db) {
            ++restoredRuns;
            restoredOnAttachment = db->isConnected();
            return std::string("; restored task ran");
        });
        ASSERT_EQ(0, Manager().Load(nullptr));
        // The first connection is epoch 1; tests compare with it to tell a new connection from the
        // old one.
        ASSERT_EQ(1u, Manager().LinkEpoch());
    }
    void TearDown() override
    {
        // The manager goes first: its worker uses the proxy, and the restored task writes to
        // members of this fixture.
        DestroyManager();
        proxy.reset();
        DBManagerFixture::TearDown();
    }

    // Cuts the link and lets a task find out.
    void BreakLink(FaultProxy::Mode mode = FaultProxy::Mode::Drop)
    {
        proxy->SetMode(mode);
        // Changing the proxy's mode does not tell the manager anything; a task has to fail on the
        // link first. The state is then waited for, because the task's result can arrive before
        // the worker has marked the link down.
        EXPECT_FALSE(Manager().ExecuteSync(ReadTask(), 0, TTaskOptions::OwnTransaction()));
        ASSERT_TRUE(Eventually([&] { return Manager().CurrentLinkState() == LinkState::Down; }));
    }

    // No try comes for a moment of real time while the tick clock stands still.
    void ExpectNoTryFor(uint32_t tries)
    {
        // The pause is real time, giving the worker a chance to make a try it should not make.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(tries, Manager().ReconnectTries());
    }

    FakeClock clock;
    CapturedLog log;
    std::unique_ptr<FaultProxy> proxy;
    // Atomic because the restored task may write these on the worker while the test reads them.
    std::atomic<int> restoredRuns{0};
    std::atomic<bool> restoredOnAttachment{false};
};

TEST_F(DBManagerLink, DroppedLinkGoesDownAndTasksAreRefusedAtOnce)
{
    const uint64_t failedBefore = Manager().FailedTasks();
    BreakLink();
    EXPECT_FALSE(Manager().Connected());
    EXPECT_EQ(1u, Manager().LinkEpoch());

    bool reported = false;
    bool succeeded = true;
    // A refused task gets the number 0. The plain bools can be captured by reference because the
    // callback has run before ExecuteAsync returns.
    EXPECT_EQ(0u, Manager().ExecuteAsync(ReadTask(), TTaskOptions::OwnTransaction(), [&](bool ok) {
        reported = true;
        succeeded = ok;
    }));
    EXPECT_TRUE(reported) << "a refused task reports at once, on the caller's thread";
    EXPECT_FALSE(succeeded);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(Manager().ExecuteSync(ReadTask(), 0, TTaskOptions::OwnTransaction()));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "a call while down waits for nothing";
    // Three failures are added here: the task that found the break, the refused background task
    // and the refused synchronous one.
    EXPECT_GE(Manager().FailedTasks(), failedBefore + 3);

    const auto lost = log.Containing("Database link lost");
    ASSERT_EQ(1u, lost.size());
    EXPECT_NE(std::string::npos, lost[0].Message.find("code")) << lost[0].Message;
    EXPECT_TRUE(log.Containing("IBPP:SQLEXCEPTION").empty()) << "no exception text for a lost link";
}

TEST_F(DBManagerLink, ConnectionTriesComeAfterPausesThatGrowToFiveSeconds)
{
    BreakLink();
    // The worker must be in its pause before the clock moves; otherwise the advance could pass
    // before the pause begins, and the counts below would be off.
    ASSERT_TRUE(WaitingAfterTries(0));
    ExpectNoTryFor(0);
    // Each pause doubles from 250 ms up to 5 s; a pause a millisecond short brings no try.
    const Uint32 pauses[] = {250, 500, 1000, 2000, 4000, 5000, 5000};
    uint32_t tries = 0;
    for (Uint32 pause : pauses)
    {
        // For the first pause, 249 ms must bring no try and the 250th must bring one. Each try
        // fails, so the next, longer pause follows.
        clock.Advance(pause - 1);
        ExpectNoTryFor(tries);
        clock.Advance(1);
        ASSERT_TRUE(WaitingAfterTries(++tries)) << "no try after a pause of " << pause << " ms";
    }
    EXPECT_FALSE(Manager().Connected());
}

TEST_F(DBManagerLink, LinkComesBackWithANewEpochAndTheRestoredTaskFirst)
{
    BreakLink(FaultProxy::Mode::Refuse);
    ASSERT_TRUE(WaitingAfterTries(0));
    clock.Advance(250);
    ASSERT_TRUE(WaitingAfterTries(1));

    proxy->SetMode(FaultProxy::Mode::Pass);
    // The first pause of 250 ms ended in a refused try. The second lasts 500 ms and its try
    // succeeds, hence the "2 connection tries" in the log.
    clock.Advance(500);
    ASSERT_TRUE(Eventually([&] { return Manager().Connected(); }, std::chrono::seconds(10)));
    EXPECT_EQ(2u, Manager().LinkEpoch());
    EXPECT_EQ(LinkState::Up, Manager().CurrentLinkState());
    // Tasks taken from here on run after the restored task.
    EXPECT_TRUE(Manager().ExecuteSync(ReadTask(), 0, TTaskOptions::OwnTransaction()));
    // The read above has finished, so the restored task has too. One run, not two: the first
    // connection in SetUp did not start it.
    EXPECT_EQ(1, restoredRuns.load());
    EXPECT_TRUE(restoredOnAttachment.load());

    const auto back = log.Containing("Database link back after");
    ASSERT_EQ(1u, back.size());
    EXPECT_NE(std::string::npos, back[0].Message.find("2 connection tries")) << back[0].Message;
    EXPECT_NE(std::string::npos, back[0].Message.find("; restored task ran")) << back[0].Message;
}

TEST_F(DBManagerLink, LogSaysLittleWhileTheLinkStaysDown)
{
    BreakLink();
    ASSERT_TRUE(WaitingAfterTries(0));
    // 130 s of tries: about thirty of them, each failing.
    uint32_t tries = 0;
    // A step of 5 s is as long as the longest pause, so each step brings exactly one try: 130000 /
    // 5000 = 26. Waiting after every step keeps two steps from falling into one pause.
    for (Uint32 waited = 0; waited < 130000; waited += 5000)
    {
        clock.Advance(5000);
        ASSERT_TRUE(WaitingAfterTries(++tries));
    }
    EXPECT_EQ(1u, log.Containing("Database link lost").size());
    const auto stillDown = log.Containing("Database link still down after");
    // 130 s contain two full minutes; the last 10 s are too short for a third line.
    EXPECT_EQ(2u, stillDown.size()) << "one line a minute";
    EXPECT_LE(log.Entries().size(), 6u) << "nothing else said per try";
}

TEST_F(DBManagerLink, HeldTaskIsCutAtItsTimeLimitAndTheLinkComesBack)
{
    proxy->SetMode(FaultProxy::Mode::Hold);
    // -1 means not reported yet, 0 failed and 1 succeeded, so a missing report cannot pass for a
    // failure.
    std::atomic<int> result{-1};
    ASSERT_NE(0u, Manager().ExecuteAsync(ReadTask(), TTaskOptions::OwnTransaction(),
                                         [&](bool ok) { result = ok ? 1 : 0; }));
    ASSERT_TRUE(proxy->WaitForWaitingRequest()) << "the task never reached the held link";
    EXPECT_TRUE(Manager().Connected()) << "a slow answer is not a lost link yet";
    // The clock moves only once the request is known to be held, so the limit runs out on a task
    // that is waiting for the server.
    clock.Advance(Manager().TaskTimeLimitMs);
    ASSERT_TRUE(Eventually([&] { return result.load() >= 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(0, result.load());
    // The task reports before the worker takes the link down.
    ASSERT_TRUE(Eventually([&] { return !log.Containing("Database link lost").empty(); }));
    EXPECT_FALSE(Manager().Connected());
    EXPECT_NE(std::string::npos, log.Containing("Database link lost").at(0).Message.find("no answer within"));

    proxy->SetMode(FaultProxy::Mode::Pass);
    ASSERT_TRUE(WaitingAfterTries(0));
    clock.Advance(250);
    ASSERT_TRUE(Eventually([&] { return Manager().Connected(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(Manager().ExecuteSync(ReadTask(), 0, TTaskOptions::OwnTransaction()));
}

TEST_F(DBManagerLink, CloseEndsSoonWhileTheLinkIsHeld)
{
    proxy->SetMode(FaultProxy::Mode::Hold);
    std::atomic<int> result{-1};
    Manager().ExecuteAsync(ReadTask(), TTaskOptions::OwnTransaction(), [&](bool ok) { result = ok ? 1 : 0; });
    // The first task is held at the proxy and this one waits behind it, so Close meets both a
    // running and a queued task.
    Manager().ExecuteAsync(ReadTask(), TTaskOptions::OwnTransaction());
    ASSERT_TRUE(proxy->WaitForWaitingRequest()) << "the first task never reached the held link";
    const Clock::time_point start = Clock::now();
    Manager().Close();
    // The tick clock stands still, so the task's time limit cannot end the wait; Close has to cut
    // the held task itself.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    // Read without waiting: the callback must have run by the time Close returns.
    EXPECT_EQ(0, result.load());
}

// The end of the program found the database not answering: the held task is cut, later calls are
// refused without a wait, and the worker tries no new connection (while the tick clock would allow it).
TEST_F(DBManagerLink, StoppedTakingTasksNothingWaitsAndNoConnectionIsTried)
{
    proxy->SetMode(FaultProxy::Mode::Hold);
    std::atomic<int> held{-1};
    ASSERT_NE(0u, Manager().ExecuteAsync(ReadTask(), TTaskOptions::OwnTransaction(),
                                         [&](bool ok) { held = ok ? 1 : 0; }));
    ASSERT_TRUE(proxy->WaitForWaitingRequest()) << "the task never reached the held link";
    // No clock advance follows, so it is the stop that cuts the held task and not its time limit.
    Manager().StopTakingTasks();
    ASSERT_TRUE(Eventually([&] { return held.load() >= 0; }, std::chrono::seconds(5))) << "the held task is cut";
    EXPECT_EQ(0, held.load());

    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(Manager().ExecuteSync(ReadTask(), 0, TTaskOptions::OwnTransaction()));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "a call after the stop waits for nothing";

    proxy->SetMode(FaultProxy::Mode::Pass);
    // A minute is far beyond the longest pause of 5 s and the proxy lets connections through
    // again, so only the stop can explain that no try comes.
    clock.Advance(60000);
    ExpectNoTryFor(0);
    EXPECT_FALSE(Manager().Connected());
    const Clock::time_point closing = Clock::now();
    Manager().Close();
    EXPECT_LT(Clock::now() - closing, std::chrono::milliseconds(500));
}

TEST_F(DBManagerLink, CloseEndsAtOnceWhileTheLinkIsDown)
{
    BreakLink();
    const Clock::time_point start = Clock::now();
    // The worker is in a pause that cannot run out while the tick clock stands still, so Close
    // must wake it.
    Manager().Close();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

} // namespace
