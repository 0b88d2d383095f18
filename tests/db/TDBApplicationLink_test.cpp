// The database application through the fault proxy: what it keeps while the link is down and does when it
// is back, and how its end goes with the link down or held.
#include "DBApplicationFixture.h"
#include "FakeClock.h"
#include "FaultProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kivra_test::OnceThen;
using Clock = std::chrono::steady_clock;

uint16_t ServerPort(const std::string& host)
{
    const size_t slash = host.find('/');
    return static_cast<uint16_t>(slash == std::string::npos ? 3050 : std::atoi(host.c_str() + slash + 1));
}

class DBApplicationLink : public kivra_test::DBApplicationTest
{
protected:
    void SetUp() override
    {
        app.dbServer = proxy.FirebirdAddress();
        PreviousCleanRun();
        ASSERT_EQ(0, app.Init());
        app.DBManager()->ReconnectMaxPauseMs = 300;
    }

    bool Connected() { return app.DBManager() && app.DBManager()->Connected(); }

    std::vector<std::string> LogRows(const std::string& containing)
    {
        return kivra_test::LogRowsContaining(probe, containing);
    }

    FaultProxy proxy{ServerPort(database.Host())};
};

TEST_F(DBApplicationLink, WhatHappensWhileTheLinkIsDownIsWrittenWhenItIsBack)
{
    FakeLocalTime calendar(2026, 12, 15, 12, 0, 0);
    app.steps.Add("online", [&] { return Status() == "ONLINE"; });
    app.steps.Add("link down", OnceThen([&] { proxy.SetMode(FaultProxy::Mode::Drop); }, [&] { return !Connected(); }));
    app.steps.Add("rows logged while down", [&] {
        // Meanwhile the hall's tools marked the instance as gone.
        probe.Execute("UPDATE INSTANCES SET INSTANCE_STATUS = 'OFFLINE' WHERE INSTANCE_ID = 'BILLBOARD_1'");
        calendar.SetLocal(2026, 12, 15, 12, 0, 10);
        for (int row = 1; row <= 3; ++row)
            app.WriteLog(3, 7, "outage row %d", row);
        return true;
    });
    app.steps.Add("link back", OnceThen(
                                   [&] {
                                       calendar.SetLocal(2026, 12, 15, 12, 0, 30);
                                       proxy.SetMode(FaultProxy::Mode::Pass);
                                   },
                                   [&] { return Connected(); }));
    app.steps.Add("rows written", [&] { return LogRows("outage row").size() == 3; });
    app.steps.Add("status written again", [&] { return Status() == "ONLINE"; });
    app.steps.Add("a row logged now has no time of its own",
                  OnceThen([&] { app.WriteLog(3, 7, "%s", "row after the outage"); },
                           [&] { return LogRows("row after the outage").size() == 1; }));
    app.Run();
    ASSERT_EQ("", app.steps.Failure());

    const std::vector<std::string> expected = {"[logged at 2026-12-15 12:00:10] outage row 1",
                                               "[logged at 2026-12-15 12:00:10] outage row 2",
                                               "[logged at 2026-12-15 12:00:10] outage row 3"};
    EXPECT_EQ(expected, LogRows("outage row"));
    EXPECT_EQ(std::vector<std::string>{"row after the outage"}, LogRows("row after the outage"));
    EXPECT_EQ(1u, LogRows("Database link lost").size());
    const auto back = LogRows("Database link back after");
    ASSERT_EQ(1u, back.size());
    EXPECT_NE(std::string::npos, back[0].find("log rows kept meanwhile are being written")) << back[0];
    // The queries that failed with the link are said by the link's lines, not each with the engine's text.
    EXPECT_EQ(std::vector<std::string>{}, LogRows("SQLException"));
}

// A quit signal ends the program soon whatever the link does; the status is left for the next start.
class DBApplicationQuit : public DBApplicationLink, public ::testing::WithParamInterface<FaultProxy::Mode>
{
};

TEST_P(DBApplicationQuit, AQuitSignalEndsTheProgramWithinThreeSeconds)
{
    const FaultProxy::Mode mode = GetParam();
    Clock::time_point signalled;
    app.steps.Add("online", [&] { return Status() == "ONLINE"; });
    app.steps.Add("link broken", OnceThen([&] { proxy.SetMode(mode); },
                                          [&] {
                                              // A held link counts as up until something has waited on it.
                                              return mode == FaultProxy::Mode::Hold || !Connected();
                                          }));
    app.steps.Add("quit signal", [&] {
        signalled = Clock::now();
        // What a quit signal starts; the signal itself would also end the test's process at the end of Run.
        app.terminate(kivra_sdl2::DEFAULT, true);
        return true;
    });
    app.Run();
    EXPECT_EQ("", app.steps.Failure());
    EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(3));
    proxy.SetMode(FaultProxy::Mode::Pass);
}

INSTANTIATE_TEST_SUITE_P(LinkDownOrHeld, DBApplicationQuit,
                         ::testing::Values(FaultProxy::Mode::Drop, FaultProxy::Mode::Hold));

} // namespace
