// The rotavista program at the edges of its start, as a hall's service manager sees it (a notify socket
// of the test's own): without its display it says so and ends, never ready; started before its
// database it keeps trying, shows the waiting screen on its display, says what it waits for and feeds
// the watchdog, and starts the hall's screen when the database answers.

#include "FaultProxy.h"
#include "NotifySocket.h"
#include "RotavistaRunFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using rotavista_run::Quoted;
using rotavista_run::WithEntries;

namespace
{

using Clock = std::chrono::steady_clock;

const int EXIT_TIMEOUT_MS = 30000;
const int READY_TIMEOUT_MS = 60000;
// The watchdog time the test's service manager asks for. The program pings up to twenty times in it;
// the test wants a ping at least every half of it, the margin a service keeps for its manager, which
// leaves room for a frame drawn in software under the sanitizers on a loaded machine.
const int WATCHDOG_MS = 10000;

// ":N" where no X server listens.
std::string DisplayWithoutServer()
{
    for (int number = 871;; ++number)
    {
        const std::string n = std::to_string(number);
        std::error_code error;
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n, error) && !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
}

int Lines(const std::string& output, const std::string& start)
{
    int count = 0;
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1))
        count += at == 0 || output[at - 1] == '\n';
    return count;
}

TEST(RotavistaDisplay, WithoutItsDisplayItSaysSoInOneLineEndsAndIsNeverReady)
{
    NotifySocket socket;
    ASSERT_TRUE(socket.Ready());
    BillboardSite site;
    const std::string missing = DisplayWithoutServer();
    const std::vector<std::string> environment =
        WithEntries(site.Environment(), {"WATCHDOG_USEC=1000000", "METRICS_PORT=0"});
    struct Case
    {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> unset;
        std::string line;
    };
    const Case cases[] = {
        {"a display number without a server", WithEntries(environment, {"DISPLAY=" + missing}), {},
         "No display: the video driver x11 cannot show a window (DISPLAY=\"" + missing + "\": "},
        {"no display named", environment, {"DISPLAY"},
         "No display: the video driver x11 cannot show a window (DISPLAY=\"\": "},
    };
    // Side by side: each ends only after the pause that keeps a failing start from repeating at once.
    std::vector<std::unique_ptr<ChildProcess>> programs;
    for (const Case& c : cases)
        programs.push_back(std::make_unique<ChildProcess>(BillboardSite::Program(), std::vector<std::string>{},
                                                          c.environment, c.unset));
    for (size_t i = 0; i < programs.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        ChildProcess& program = *programs[i];
        ASSERT_TRUE(program.WaitForExit(EXIT_TIMEOUT_MS)) << program.Output();
        EXPECT_NE(program.ExitCode(), 0) << program.Output();
        EXPECT_NE(program.Output().find(cases[i].line), std::string::npos) << program.Output();
        EXPECT_EQ(Lines(program.Output(), "No display"), 1) << program.Output();
        EXPECT_EQ(program.Output().find("SDL initialized"), std::string::npos) << program.Output();
    }
    socket.Receive(200);
    EXPECT_EQ(socket.Count("READY=1"), 0);
    EXPECT_EQ(socket.Count("WATCHDOG=1"), 0);
    EXPECT_TRUE(site.MachineCommands().empty());
}

bool IsBackground(int r, int g, int b)
{
    return r < 30 && g < 30 && b < 40;
}

bool IsLetter(int r, int g, int b)
{
    return r > 120 && g > 120 && b > 120;
}

// The attempt number of each waiting status line, in order; -1 for a line of another form.
std::vector<int> AttemptsOf(const std::vector<std::string>& statusLines, const std::string& address)
{
    const std::regex waiting("STATUS=waiting for the database at " + address + " \\(attempt ([0-9]+)\\)");
    std::vector<int> attempts;
    for (const std::string& line : statusLines)
    {
        std::smatch match;
        attempts.push_back(std::regex_match(line, match, waiting) ? std::stoi(match[1]) : -1);
    }
    return attempts;
}

// A billboard whose database server is reached through a proxy that refuses it until the test lets it
// through, on an X display of the test's own.
class RotavistaPowerUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kivra_test::TestDatabase::Configured()) << "run the tests through scripts/test";
        ASSERT_FALSE(display.Name().empty());
        ASSERT_TRUE(probe.Connected());
        ASSERT_TRUE(socket.Ready());
        ASSERT_TRUE(wheel.Running());
        database = std::make_unique<kivra_test::TestDatabase>();
        for (const auto& setting : {std::pair<const char*, const char*>{"TERMINAL_FLAVOUR", "TALV"},
                                    {"RNG_SERVER", "WHEEL_1"},
                                    {"RNG_DEFAULT_SERVER_IP", "127.0.0.1"}})
            database->RunSql("SELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', " + Quoted(setting.first) +
                             ", NULL, NULL, 11, NULL, " + Quoted(setting.second) + ");\nCOMMIT;\n");
        database->RegisterLoopbackWheel(wheel.Port());
        site.LinkArtwork("/TALV/SKIN1/");
        const std::string host = database->Host();
        proxy = std::make_unique<FaultProxy>(static_cast<uint16_t>(std::atoi(host.c_str() + host.find('/') + 1)));
        proxy->SetMode(FaultProxy::Mode::Refuse);
    }

    void StartProgram()
    {
        started = Clock::now();
        program = std::make_unique<ChildProcess>(
            BillboardSite::Program(), std::vector<std::string>{},
            WithEntries(site.Environment(), {"DISPLAY=" + display.Name(), "DB_SRV=" + proxy->FirebirdAddress(),
                                      "DB_NAME=" + database->Path(),
                                      "WATCHDOG_USEC=" + std::to_string(WATCHDOG_MS * 1000), "METRICS_PORT=0"}));
    }

    int CountInWindow(int x, int y, int w, int h, bool (*wanted)(int, int, int))
    {
        return probe.CountPixels(window, x, y, w, h, [wanted](int r, int g, int b) { return wanted(r, g, b); });
    }

    PrivateDisplay display;
    XWindowProbe probe{display.Name()};
    NotifySocket socket;
    TWheelSim wheel;
    BillboardSite site;
    std::unique_ptr<kivra_test::TestDatabase> database;
    std::unique_ptr<FaultProxy> proxy;
    std::unique_ptr<ChildProcess> program;
    Clock::time_point started;
    XWindowProbe::WindowId window = 0;
};

TEST_F(RotavistaPowerUpTest, BeforeItsDatabaseItWaitsOnAnHonestScreenAndStartsWhenTheDatabaseAnswers)
{
    StartProgram();
    // Ready once the waiting screen is on the display.
    ASSERT_TRUE(socket.WaitFor("READY=1", READY_TIMEOUT_MS)) << program->Output();
    window = probe.WaitForWindow("Rotavista", 10000, program->Pid());
    ASSERT_NE(window, 0u) << program->Output();

    // Dark, with one line of text across the middle and nothing anywhere else.
    int width = 0, height = 0;
    probe.Size(window, width, height);
    ASSERT_GT(height, 400);
    const int band = height / 5;
    const int middle = (height - band) / 2;
    EXPECT_EQ(CountInWindow(0, 0, width, middle, IsBackground), width * middle);
    EXPECT_EQ(CountInWindow(0, middle + band, width, height - middle - band, IsBackground),
              width * (height - middle - band));
    EXPECT_GT(CountInWindow(0, middle, width, band, IsLetter), 500);
    EXPECT_EQ(CountInWindow(0, middle, width / 4, band, IsLetter), 0) << "the line is centred";

    // 40 s after its start (and for 15 s at least) it still runs, still tries and feeds the watchdog.
    const size_t before = socket.Messages().size();
    const Clock::time_point watched = Clock::now();
    socket.ReceiveFor(static_cast<int>(std::max<long>(
        15000, 40000 - std::chrono::duration_cast<std::chrono::milliseconds>(watched - started).count())));
    ASSERT_TRUE(program->Running()) << program->Output();
    // (Messages that waited in the socket while the pixels were read carry the time the watch began.)
    std::vector<Clock::time_point> fed{watched};
    for (size_t i = before; i < socket.Messages().size(); ++i)
        if (socket.Messages()[i].Text.find("WATCHDOG=1") != std::string::npos)
            fed.push_back(socket.Messages()[i].At);
    fed.push_back(Clock::now());
    EXPECT_GT(fed.size(), 2u) << "no ping while it waited";
    for (size_t i = 1; i < fed.size(); ++i)
        EXPECT_LT(fed[i] - fed[i - 1], std::chrono::milliseconds(WATCHDOG_MS / 2))
            << "no ping for half the watchdog time, after " << (i == 1 ? "the watch began" : "a ping");
    const std::vector<int> attempts = AttemptsOf(socket.Lines("STATUS="), proxy->FirebirdAddress());
    ASSERT_FALSE(attempts.empty());
    for (size_t i = 0; i < attempts.size(); ++i)
    {
        ASSERT_GE(attempts[i], 1) << socket.Lines("STATUS=")[i];
        EXPECT_GE(attempts[i], i == 0 ? 1 : attempts[i - 1]);
    }
    // The pauses grow to 5 s: about a dozen tries in 40 s (a try every second would make 40).
    EXPECT_GE(attempts.back(), 7);
    EXPECT_LE(attempts.back(), 16);
    EXPECT_EQ(program->Output().find("APP EXITED"), std::string::npos);

    // The database answers: it is attached within the longest pause (5 s) and a try, and the hall's
    // screen starts.
    proxy->SetMode(FaultProxy::Mode::Pass);
    const Clock::time_point opened = Clock::now();
    ASSERT_TRUE(program->WaitForOutput("The database answered: the screen starts", READY_TIMEOUT_MS))
        << program->Output();
    EXPECT_LT(Clock::now() - opened, std::chrono::seconds(10));
    ASSERT_TRUE(socket.WaitFor("STATUS=edition TALV, ", READY_TIMEOUT_MS)) << program->Output();
    EXPECT_NE(program->Output().find("POWER_ON"), std::string::npos) << program->Output();
    EXPECT_NE(probe.WaitForWindow("Rotavista", 10000, program->Pid()), 0u);

    ASSERT_TRUE(program->Signal(SIGTERM));
    ASSERT_TRUE(program->WaitForExit(EXIT_TIMEOUT_MS)) << program->Output();
    EXPECT_EQ(program->ExitCode(), SIGTERM) << program->Output();
    socket.Receive(500);
    EXPECT_EQ(socket.Count("READY=1"), 1);
    EXPECT_TRUE(site.MachineCommands().empty());
}

TEST_F(RotavistaPowerUpTest, QuitSignalWhileItWaitsEndsItWithTheSignalsNumber)
{
    StartProgram();
    ASSERT_TRUE(socket.WaitFor("STATUS=waiting for the database at " + proxy->FirebirdAddress(), READY_TIMEOUT_MS))
        << program->Output();
    ASSERT_TRUE(program->Signal(SIGTERM));
    ASSERT_TRUE(program->WaitForExit(EXIT_TIMEOUT_MS)) << program->Output();
    EXPECT_EQ(program->ExitCode(), SIGTERM) << program->Output();
    EXPECT_TRUE(socket.WaitFor("STOPPING=1", 1000));
    EXPECT_TRUE(site.MachineCommands().empty());
}

} // namespace
