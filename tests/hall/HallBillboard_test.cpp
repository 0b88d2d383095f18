// The rotavista program as a hall runs it: the test server's database on loopback, the wheel
// simulator (fast rounds, two jackpot levels) as its wheel, a notify socket of the test's own as the
// service manager and the metrics endpoint on a loopback port. The edition TALV has no layout: the
// screen shows little, but the wheel manager, the database and the loops run as in any edition.

#include "BillboardSite.h"
#include "ChildProcess.h"
#include "GameDBAlias.h"
#include "HttpScrape.h"
#include "NotifySocket.h"
#include "TestDatabase.h"
#include "WheelSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

using kivra_test::HttpGet;
using kivra_test::MetricValue;

namespace
{
const int START_TIMEOUT_MS = 90000;
const int CHANGE_TIMEOUT_MS = 15000;

bool Eventually(const std::function<bool()>& condition, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// The newest win number of the simulator's history, -1 when it has none.
int SimulatorsLastNumber(TWheelSim& wheel)
{
    XmlRpc::XmlRpcValue state;
    if (!wheel.Call("GetGameState", XmlRpc::XmlRpcValue(), state) || state.getType() != XmlRpc::XmlRpcValue::TypeArray)
        return -1;
    for (int i = 0; i < state.size(); ++i)
        if (state[i].getType() == XmlRpc::XmlRpcValue::TypeArray && state[i].size() > 0 &&
            state[i][0].getType() == XmlRpc::XmlRpcValue::TypeInt)
            return static_cast<int>(state[i][0]);
    return -1;
}

class HallBillboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kivra_test::TestDatabase::Configured()) << "run the tests through scripts/test";
        ASSERT_TRUE(wheel.Running());
        ASSERT_TRUE(socket.Ready());
        database = std::make_unique<kivra_test::TestDatabase>();
        database->RunSql("SELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', 'TERMINAL_FLAVOUR', NULL, NULL, 11, "
                         "NULL, 'TALV');\nSELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', 'RNG_SERVER', NULL, "
                         "NULL, 11, NULL, 'WHEEL_1');\nSELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', "
                         "'RNG_DEFAULT_SERVER_IP', NULL, NULL, 11, NULL, '127.0.0.1');\nCOMMIT;\n");
        database->RegisterLoopbackWheel(wheel.Port());
        site.LinkArtwork("/TALV/SKIN1/");
        metricsPort = kivra_test::FreeLoopbackPort();
        ASSERT_NE(metricsPort, 0);
    }

    // The site's environment with the game database named by its file (no shared alias needed).
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> environment = site.Environment();
        environment.push_back("DB_NAME=" + database->Path());
        environment.push_back("METRICS_PORT=" + std::to_string(metricsPort));
        environment.push_back("WATCHDOG_USEC=4000000");
        return environment;
    }

    std::string Scrape() { return HttpGet(metricsPort, "/metrics"); }

    std::optional<double> Metric(const std::string& series) { return MetricValue(Scrape(), series); }

    TWheelSim wheel{{"--start-ms", "300", "--open-ms", "300", "--bets-ms", "1500", "--closed-ms", "300", "--spin-ms",
                     "500", "--result-ms", "1500", "--finish-ms", "300", "--jackpot-levels", "2"}};
    NotifySocket socket;
    BillboardSite site;
    std::unique_ptr<kivra_test::TestDatabase> database;
    int metricsPort = 0;
};
} // namespace

TEST_F(HallBillboardTest, ReportsItsScreenAndItsWheelToTheServiceManagerAndTheMetrics)
{
    ChildProcess program(BillboardSite::Program(), {}, Environment());
    ASSERT_TRUE(socket.WaitFor("READY=1", START_TIMEOUT_MS)) << program.Output();
    ASSERT_TRUE(program.Running()) << program.Output();
    EXPECT_TRUE(socket.WaitFor("WATCHDOG=1", CHANGE_TIMEOUT_MS)) << program.Output();
    EXPECT_TRUE(socket.WaitFor("STATUS=edition TALV, wheel link up, database link up, command events up, last number ", CHANGE_TIMEOUT_MS))
        << program.Output();

    // The phase and the last number follow the wheel.
    wheel.SetPhase(30);
    EXPECT_TRUE(Eventually([&] { return Metric("rotavista_game_phase") == 30.0; }, CHANGE_TIMEOUT_MS));
    wheel.SetPhase(-1);
    int number = -1;
    EXPECT_TRUE(Eventually(
        [&] {
            number = SimulatorsLastNumber(wheel);
            return number >= 0 && Metric("rotavista_last_win_number") == static_cast<double>(number);
        },
        CHANGE_TIMEOUT_MS));
    const std::string page = Scrape();
    EXPECT_EQ(MetricValue(page, "rotavista_wheel_link_up"), 1.0);
    EXPECT_EQ(MetricValue(page, "rotavista_database_link_up"), 1.0);
    EXPECT_TRUE(MetricValue(page, "rotavista_database_failed_tasks_total")) << page;
    EXPECT_GT(*MetricValue(page, "rotavista_frames_shown_total"), 0.0);
    EXPECT_LT(*MetricValue(page, "rotavista_seconds_since_last_frame"), 5.0);
    EXPECT_TRUE(MetricValue(page, "rotavista_jackpot_pot_cents{level=\"0\"}")) << page;
    EXPECT_EQ(page.find(database->Password()), std::string::npos);

    // A lost link: no phase or number is claimed any more, and the failed exchanges count up.
    const double failedBefore = *MetricValue(page, "rotavista_wheel_failed_exchanges_total");
    wheel.SetRefuse(true);
    EXPECT_TRUE(Eventually([&] { return Metric("rotavista_wheel_link_up") == 0.0; }, CHANGE_TIMEOUT_MS));
    const std::string lost = Scrape();
    EXPECT_FALSE(MetricValue(lost, "rotavista_game_phase"));
    EXPECT_FALSE(MetricValue(lost, "rotavista_last_win_number"));
    EXPECT_GT(*MetricValue(lost, "rotavista_wheel_failed_exchanges_total"), failedBefore);
    EXPECT_TRUE(socket.WaitFor("STATUS=edition TALV, wheel link down, database link up, command events up, last number none",
                               CHANGE_TIMEOUT_MS));

    // A stop request ends it through its main loop, and the manager is told.
    ASSERT_TRUE(program.Signal(SIGTERM));
    ASSERT_TRUE(program.WaitForExit(30000)) << program.Output();
    EXPECT_EQ(program.ExitCode(), SIGTERM) << program.Output();
    socket.Receive(500);
    EXPECT_EQ(socket.Count("STOPPING=1"), 1);
    EXPECT_EQ(socket.Count("READY=1"), 1);
    for (const std::string& status : socket.Lines("STATUS="))
        EXPECT_EQ(status.find(database->Password()), std::string::npos);
}
