// The metrics endpoint scraped over loopback: the readings the main loop hands in, the loops'
// counters, the process; a value that was not read is left out (a lost wheel link shows no phase and
// no number); a scrape while other clients hold connections open; the settings of the endpoint and a
// port that is taken.

#include "CaughtExceptions.h"
#include "FakeClock.h"
#include "HallSettings.h"
#include "HttpScrape.h"
#include "ScopedEnv.h"
#include "THallService.h"
#include "TMetricsEndpoint.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using kivra_test::HttpGet;
using kivra_test::MetricValue;

namespace
{
// Runs a real hall::THallService and checks what it says to the outside through HTTP. The fixture
// starts a service on a free port, the tests hand it snapshots through Publish, and Scrape with
// MetricValue reads the page back as optionals, so a missing series is told apart from a zero.
// IdleClients crowds the same port with raw sockets while a scrape is timed. The last two tests do
// without the fixture: one holds a port before the service asks for it, the other calls
// ReadHallSettings under changed environment variables.
hall::THallSettings OnPort(int port)
{
    hall::THallSettings settings;
    settings.MetricsPort = port;
    return settings;
}

// Builds a snapshot of a healthy hall. The history runs from newest to oldest, so {17, 5, 0} makes
// 17 the last number; it must hold at least one number, because front() of an empty vector is
// undefined.
hall::THallReadings WheelUp(int phase, std::vector<int> history)
{
    hall::THallReadings readings;
    readings.Edition = "VULDEK";
    readings.WheelLinkUp = true;
    readings.WheelFailedExchanges = 2;
    readings.GamePhase = phase;
    readings.LastWinNumber = history.front();
    readings.WinHistory = history;
    // Levels 0 and 2 get a pot and level 1 is left alone, so a test can check that the gap gives
    // no series.
    readings.JackpotPotCents[0] = 123456;
    readings.JackpotPotCents[2] = 700;
    readings.DatabaseLinkUp = true;
    return readings;
}

class HallMetricsTest : public ::testing::Test
{
protected:
    // The port has to be known before the service is built, since it goes in through the settings.
    // Another process could take it in between; MetricsPort() would then differ from it, and the
    // ASSERT ends the test here instead of letting each scrape fail.
    void SetUp() override
    {
        port = kivra_test::FreeLoopbackPort();
        ASSERT_NE(port, 0);
        service = std::make_unique<hall::THallService>(OnPort(port), "5.1.0");
        ASSERT_EQ(service->MetricsPort(), port);
    }

    std::string Scrape() { return HttpGet(port, "/metrics"); }

    // Declared before the service, so it is destroyed after it: the service never outlives the
    // clock or the changed environment.
    FakeClock clock{50000};
    // Takes NOTIFY_SOCKET out of the environment, so that a test run started by a service manager
    // does not send that manager messages.
    ScopedEnv noManager{"NOTIFY_SOCKET", nullptr};
    int port = 0;
    std::unique_ptr<hall::THallService> service;
};
} // namespace

TEST_F(HallMetricsTest, TheReadingsAndTheLoopsAreServedOnLoopback)
{
    std::string page = Scrape();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(MetricValue(page, "rotavista_build_info{version=\"5.1.0\"}"), 1.0);
    EXPECT_TRUE(MetricValue(page, "rotavista_frames_drawn_total"));
    EXPECT_TRUE(MetricValue(page, "rotavista_frames_shown_total"));
    EXPECT_TRUE(MetricValue(page, "rotavista_video_pictures_shown_total"));
    // Memory and uptime differ from run to run, so only lower bounds are checked.
    EXPECT_GT(*MetricValue(page, "rotavista_resident_memory_bytes"), 1e6);
    EXPECT_GE(*MetricValue(page, "rotavista_uptime_seconds"), 0.0);
    // Nothing was read yet: no link, phase or number is claimed.
    EXPECT_FALSE(MetricValue(page, "rotavista_wheel_link_up"));
    EXPECT_FALSE(MetricValue(page, "rotavista_game_phase"));

    // The next scrape must already show this snapshot: nothing waits or retries between Publish
    // and Scrape.
    service->Publish(WheelUp(22, {17, 5, 0}));
    page = Scrape();
    EXPECT_EQ(MetricValue(page, "rotavista_wheel_link_up"), 1.0);
    EXPECT_EQ(MetricValue(page, "rotavista_wheel_failed_exchanges_total"), 2.0);
    EXPECT_EQ(MetricValue(page, "rotavista_database_link_up"), 1.0);
    EXPECT_EQ(MetricValue(page, "rotavista_game_phase"), 22.0);
    EXPECT_EQ(MetricValue(page, "rotavista_last_win_number"), 17.0);
    EXPECT_EQ(MetricValue(page, "rotavista_jackpot_pot_cents{level=\"0\"}"), 123456.0);
    EXPECT_EQ(MetricValue(page, "rotavista_jackpot_pot_cents{level=\"2\"}"), 700.0);
    EXPECT_FALSE(MetricValue(page, "rotavista_jackpot_pot_cents{level=\"1\"}"));
    // Not read: left out rather than 0.
    EXPECT_FALSE(MetricValue(page, "rotavista_database_failed_tasks_total"));
    // The same snapshot with one more field set, so the counter's appearance can only come from
    // that field.
    hall::THallReadings counted = WheelUp(22, {17, 5, 0});
    counted.DatabaseFailedTasks = 4;
    service->Publish(counted);
    EXPECT_EQ(MetricValue(Scrape(), "rotavista_database_failed_tasks_total"), 4.0);
}

TEST_F(HallMetricsTest, EveryExceptionACatchAllHandlerCaughtIsCounted)
{
    // ReportCaught takes no service, so the count does not belong to this fixture's service and
    // may be above zero already. Only the difference is checked: from 2 before, the page must show
    // 5 after the three rounds.
    const std::optional<double> before = MetricValue(Scrape(), "rotavista_caught_exceptions_total");
    ASSERT_TRUE(before);
    for (int i = 0; i < 3; ++i)
    {
        try
        {
            throw std::runtime_error("update failed");
        }
        catch (...)
        {
            // Gets nothing but a label, so it has to be called inside the handler, while the
            // thrown exception is still the current one.
            MyUtils::ReportCaught("metrics test");
        }
    }
    EXPECT_EQ(MetricValue(Scrape(), "rotavista_caught_exceptions_total"), *before + 3.0)
        << "counted each time, also while the line is said once a minute";
}

// The command events have a connection of their own: the metric and the service manager's status line
// say when they do not arrive, also while the database link is up.
TEST_F(HallMetricsTest, TheCommandEventsAreShownApartFromTheDatabaseLink)
{
    struct Case
    {
        // Three states: unset means not read, which must leave out both the metric and the words
        // in the status line, while false must show as 0 and "down".
        std::optional<bool> eventsUp;
        bool linkUp;
        std::optional<double> metric;
        std::string status;
    };
    const Case cases[] = {
        {std::nullopt, true, std::nullopt, "edition VULDEK, wheel link up, database link up, last number 17"},
        {true, true, 1.0, "edition VULDEK, wheel link up, database link up, command events up, last number 17"},
        {false, true, 0.0, "edition VULDEK, wheel link up, database link up, command events down, last number 17"},
        {false, false, 0.0,
         "edition VULDEK, wheel link up, database link down, command events down, last number 17"},
    };
    for (const Case& c : cases)
    {
        hall::THallReadings readings = WheelUp(22, {17, 5});
        readings.DatabaseLinkUp = c.linkUp;
        readings.CommandEventsUp = c.eventsUp;
        service->Publish(readings);
        const std::string page = Scrape();
        // Both sides are optionals, and an empty one equals only another empty one. The first row
        // therefore demands that the series is absent, and a 0 there would fail.
        EXPECT_EQ(MetricValue(page, "rotavista_database_command_events_up"), c.metric) << c.status;
        EXPECT_EQ(MetricValue(page, "rotavista_database_link_up"), c.linkUp ? 1.0 : 0.0) << c.status;
        // Asked of the snapshot itself, so the text is checked without a manager's socket.
        EXPECT_EQ(readings.StatusLine(), c.status);
    }
}

TEST_F(HallMetricsTest, ALostWheelLinkShowsNoStaleGame)
{
    // A full snapshot goes first, so that there is a phase, a number and a pot that could wrongly
    // stay on the page.
    service->Publish(WheelUp(35, {8, 1}));
    // WheelLinkUp keeps its default and must be shown as 0. That differs from a service that has
    // had no snapshot yet, whose page has no link series at all.
    hall::THallReadings lost;
    lost.Edition = "VULDEK";
    lost.WheelFailedExchanges = 9;
    lost.DatabaseLinkUp = true;
    service->Publish(lost);
    const std::string page = Scrape();
    EXPECT_EQ(MetricValue(page, "rotavista_wheel_link_up"), 0.0);
    EXPECT_EQ(MetricValue(page, "rotavista_wheel_failed_exchanges_total"), 9.0);
    EXPECT_FALSE(MetricValue(page, "rotavista_game_phase"));
    EXPECT_FALSE(MetricValue(page, "rotavista_last_win_number"));
    EXPECT_FALSE(MetricValue(page, "rotavista_jackpot_pot_cents{level=\"0\"}"));
}

TEST_F(HallMetricsTest, SecondsSinceTheWinNumbersChangedCountFromTheLastNewNumber)
{
    service->Publish(WheelUp(22, {17, 5}));
    // The clock counts milliseconds and the metric seconds. The snapshot after this step has a new
    // phase but the same history, so the count goes on from the first one and reads 7.0.
    clock.Advance(7000);
    service->Publish(WheelUp(30, {17, 5}));
    EXPECT_EQ(MetricValue(Scrape(), "rotavista_seconds_since_win_number_changed"), 7.0);
    // The same number again is a new draw: the history moved.
    service->Publish(WheelUp(35, {17, 17, 5}));
    // The longer history restarted the count just before this step, so the scrape gives 1.5 and
    // not 8.5.
    clock.Advance(1500);
    EXPECT_EQ(MetricValue(Scrape(), "rotavista_seconds_since_win_number_changed"), 1.5);
    // A lost link (no history read) does not count as a change, nor does its return.
    hall::THallReadings lost;
    service->Publish(lost);
    clock.Advance(1000);
    service->Publish(WheelUp(35, {17, 17, 5}));
    // 1500 ms before the loss and 1000 ms during it make 2.5. Had the empty history or its return
    // counted as a change, this would read 1.0 or 0.0.
    EXPECT_EQ(MetricValue(Scrape(), "rotavista_seconds_since_win_number_changed"), 2.5);
}

namespace
{
// Clients that connect and then send nothing, or only the start of a request, and never read.
class IdleClients
{
public:
    IdleClients(int port, size_t count, const std::string& sent)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (size_t i = 0; i < count; ++i)
        {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // MSG_NOSIGNAL turns a send to a connection that is already closed into an error
            // instead of a SIGPIPE that would end the test program. A failure is recorded without
            // leaving the loop, and the descriptor is still kept for the destructor.
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                (!sent.empty() && send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) < 0))
                ADD_FAILURE() << "idle client " << i;
            mFds.push_back(fd);
        }
    }
    ~IdleClients()
    {
        for (const int fd : mFds)
            close(fd);
    }
    // Those the endpoint has closed.
    size_t Closed() const
    {
        // A snapshot without waiting: poll returns at once, and a readable socket counts as closed
        // when recv gives 0 (orderly end) or -1 (reset). An open connection with nothing to read
        // is not counted.
        size_t closed = 0;
        for (const int fd : mFds)
        {
            pollfd waiting{fd, POLLIN, 0};
            char byte;
            if (poll(&waiting, 1, 0) > 0 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0)
                ++closed;
        }
        return closed;
    }

private:
    std::vector<int> mFds;
};
} // namespace

// The endpoint used to serve one connection at a time, each for up to 30 s: one client that connected
// and sent nothing held every scrape that long, and hundreds held it for as long as they stayed.
TEST_F(HallMetricsTest, AScrapeIsAnsweredWithinASecondWhileOtherClientsHoldConnectionsOpen)
{
    struct Case
    {
        const char* what;
        size_t count;
        std::string sent;
        // A lower bound, since the endpoint may close more. It is unsigned, so the 500 - cap in
        // the last row needs a cap of at most 500.
        size_t closedAtLeast;
    };
    const size_t cap = hall::TMetricsEndpoint::MAX_CONNECTIONS;
    const Case cases[] = {
        {"one silent connection", 1, "", 0},
        {"ten connections with half a request", 10, "GET /metr", 0},
        {"as many silent connections as the cap", cap, "", 0},
        {"500 silent connections", 500, "", 500 - cap},
    };
    for (const Case& c : cases)
    {
        // Connects before the timer starts, so the time to open 500 sockets is not measured, and
        // keeps them open until the end of this pass, past the call to Closed().
        IdleClients idle(port, c.count, c.sent);
        const auto before = std::chrono::steady_clock::now();
        const std::string page = Scrape();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_TRUE(MetricValue(page, "rotavista_build_info{version=\"5.1.0\"}")) << c.what;
        EXPECT_LT(seconds, 1.0) << c.what;
        // The endpoint keeps no more connections open than its cap.
        EXPECT_GE(idle.Closed(), c.closedAtLeast) << c.what;
    }
}

// A stop right after a scrape must not wait for anything the endpoint's thread is doing.
TEST_F(HallMetricsTest, StoppingTheEndpointDoesNotWaitOutItsListeningThread)
{
    // Proves that the endpoint was serving, so that the empty answer after Stop means something.
    ASSERT_FALSE(Scrape().empty());
    const auto before = std::chrono::steady_clock::now();
    // The fixture destroys the service later, so the destructor also runs after an explicit Stop.
    service->Stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LT(seconds, 1.0);
    EXPECT_TRUE(HttpGet(port, "/metrics").empty()) << "the endpoint is gone";
}

TEST(HallMetricsEndpoint, APortThatIsTakenLeavesTheEndpointOffAndTheProgramRunning)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still zero, so the kernel picks a free port; getsockname below reads back which
    // one.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Capturing has to start before the service is built, because the message is printed by its
    // constructor.
    testing::internal::CaptureStdout();
    hall::THallService service(OnPort(ntohs(address.sin_port)), "5.1.0");
    const std::string output = testing::internal::GetCapturedStdout();
    // Port 0 is how the service says that its endpoint is off; the constructor must not throw.
    EXPECT_EQ(service.MetricsPort(), 0);
    EXPECT_NE(output.find("could not start"), std::string::npos) << output;
    close(fd);
}

TEST(HallSettings, TheEndpointsAddressAndPortComeFromTheEnvironment)
{
    struct Case
    {
        // A null pointer leaves the variable unset, which is no problem and gives the default.
        const char* address;
        const char* port;
        std::string endpoint;
        bool enabled;
        size_t problems;
    };
    const Case cases[] = {
        {nullptr, nullptr, "127.0.0.1:9464", true, 0},
        {"127.0.0.2", "9500", "127.0.0.2:9500", true, 0},
        {nullptr, "0", "127.0.0.1:0", false, 0},
        {"localhost", "70000", "127.0.0.1:9464", true, 2},
        {"", "nine", "127.0.0.1:9464", true, 2},
        {"0.0.0.0", "-1", "0.0.0.0:9464", true, 1},
    };
    for (const Case& c : cases)
    {
        // Both variables are put back at the end of each pass, so no row sees the values of the
        // one before.
        ScopedEnv address("METRICS_ADDRESS", c.address);
        ScopedEnv port("METRICS_PORT", c.port);
        std::vector<std::string> problems;
        const hall::THallSettings settings = hall::ReadHallSettings(problems);
        const std::string what = std::string(c.address ? c.address : "(unset)") + " " + (c.port ? c.port : "(unset)");
        EXPECT_EQ(settings.MetricsEndpoint(), c.endpoint) << what;
        EXPECT_EQ(settings.MetricsEnabled(), c.enabled) << what;
        EXPECT_EQ(problems.size(), c.problems) << what;
    }
}
