// The database manager started without waiting for its connection (a program that powers up before
// its database server): the worker tries with the pauses of a lost link on the tick clock, refuses
// tasks meanwhile, connects when the server answers, and ends at once when the manager goes first.
#include "CapturedLog.h"
#include "DBManagerFixture.h"
#include "FakeClock.h"
#include "FaultProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
using kivra_test::Eventually;
using LinkState = TDBManager::LinkState;
using Clock = std::chrono::steady_clock;

class DBManagerFirstLink : public kivra_test::DBManagerFixture
{
protected:
    void SetUp() override
    {
        DBManagerFixture::SetUp();
        const std::string host = Database().Host();
        const size_t slash = host.find('/');
        proxy = std::make_unique<FaultProxy>(
            static_cast<uint16_t>(slash == std::string::npos ? 3050 : std::atoi(host.c_str() + slash + 1)));
        Manager().DatabaseAddress = proxy->FirebirdAddress();
    }
    void TearDown() override
    {
        DestroyManager();
        proxy.reset();
        DBManagerFixture::TearDown();
    }

    // Starts the manager; the caller waits for no connection.
    void StartInBackground()
    {
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(0, Manager().LoadInBackground());
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    }

    bool Reads()
    {
        return Manager().ExecuteSync(
            [](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
                st->Execute("SELECT COUNT(*) FROM RDB$RELATIONS");
                st->Fetch();
            },
            0, TTaskOptions::OwnTransaction());
    }

    FakeClock clock;
    CapturedLog log;
    std::unique_ptr<FaultProxy> proxy;
};

TEST_F(DBManagerFirstLink, ServerThatAnswersIsAttachedAtOnce)
{
    StartInBackground();
    ASSERT_TRUE(Eventually([&] { return Manager().Connected(); }, std::chrono::seconds(10)));
    EXPECT_EQ(1u, Manager().LinkEpoch());
    EXPECT_EQ(1u, Manager().ReconnectTries());
    EXPECT_EQ(LinkState::Up, Manager().CurrentLinkState());
    EXPECT_TRUE(Reads());
    EXPECT_TRUE(log.Containing("Database link made after").empty());
}

TEST_F(DBManagerFirstLink, RefusedServerIsTriedAfterTheLinksGrowingPausesUntilItAnswers)
{
    proxy->SetMode(FaultProxy::Mode::Refuse);
    StartInBackground();
    ASSERT_TRUE(WaitingAfterTries(1));
    EXPECT_FALSE(Manager().Connected());
    const Clock::time_point asked = Clock::now();
    EXPECT_FALSE(Reads());
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500)) << "a task while waiting is refused at once";

    // Each pause doubles from 250 ms up to 5 s; a pause a millisecond short brings no try.
    const Uint32 pauses[] = {250, 500, 1000, 2000, 4000, 5000, 5000};
    uint32_t tries = 1;
    for (Uint32 pause : pauses)
    {
        clock.Advance(pause - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(tries, Manager().ReconnectTries()) << "a try before the pause of " << pause << " ms was over";
        clock.Advance(1);
        ASSERT_TRUE(WaitingAfterTries(++tries)) << "no try after a pause of " << pause << " ms";
    }
    EXPECT_EQ(0u, Manager().LinkEpoch());

    proxy->SetMode(FaultProxy::Mode::Pass);
    clock.Advance(5000);
    ASSERT_TRUE(Eventually([&] { return Manager().Connected(); }, std::chrono::seconds(10)));
    EXPECT_EQ(1u, Manager().LinkEpoch());
    EXPECT_EQ(LinkState::Up, Manager().CurrentLinkState());
    EXPECT_TRUE(Reads());
    const auto made = log.Containing("Database link made after");
    ASSERT_EQ(1u, made.size());
    EXPECT_NE(std::string::npos, made[0].Message.find("(9 connection tries)")) << made[0].Message;
}

TEST_F(DBManagerFirstLink, ManagerThatGoesWhileItWaitsEndsItsWorkerAtOnce)
{
    proxy->SetMode(FaultProxy::Mode::Refuse);
    StartInBackground();
    ASSERT_TRUE(WaitingAfterTries(1));
    const Clock::time_point start = Clock::now();
    DestroyManager();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(WaitForNoWorkerThread());
}

} // namespace
