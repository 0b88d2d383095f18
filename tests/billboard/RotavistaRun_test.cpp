// The rotavista program running for real: the test server's database on loopback, the wheel
// simulator as its wheel, its window on the test's X display, and the recorder in place of every
// machine command. The edition TALV has no layout, so the window shows only what the application
// itself puts there: the cleared picture and the frame-rate labels.

#include "BillboardSite.h"
#include "ChildProcess.h"
#include "GameDBAlias.h"
#include "TestDatabase.h"
#include "WheelSim.h"
#include "XWindowProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace
{

const int START_TIMEOUT_MS = 90000;
const int END_TIMEOUT_MS = 30000;
const int CHANGE_TIMEOUT_MS = 10000;

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool IsLabelRed(int r, int g, int b)
{
    return r > 150 && g < 90 && b < 90;
}

// Polls (real time) until the condition holds; the program runs on its own clock.
bool Eventually(const std::function<bool()>& condition, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

class RotavistaRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kivra_test::TestDatabase::Configured()) << "run the tests through scripts/test";
        ASSERT_TRUE(probe.Connected()) << "the test needs an X display (scripts/test runs it under Xvfb)";
        ASSERT_TRUE(wheel.Running());
        database = std::make_unique<kivra_test::TestDatabase>();
        Setting("TERMINAL_FLAVOUR", "TALV");
        Setting("RNG_DEFAULT_SERVER_IP", "127.0.0.1");
        Setting("RNG_SERVER", "WHEEL_1");
        database->RegisterLoopbackWheel(wheel.Port());
        site.LinkArtwork("/TALV/SKIN1/");
        alias = std::make_unique<GameDBAlias>(database->Path());
    }

    void TearDown() override
    {
        program.reset();
        alias.reset();
    }

    void Setting(const std::string& name, const std::string& value)
    {
        database->RunSql("SELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', " + Quoted(name) +
                         ", NULL, NULL, 11, NULL, " + Quoted(value) + ");\nCOMMIT;\n");
    }

    std::string InstanceStatus()
    {
        std::string output =
            database->RunSql("SELECT 'STATUS=' || INSTANCE_STATUS FROM INSTANCES WHERE INSTANCE_ID = 'BILLBOARD_1';\n");
        size_t at = output.find("STATUS=");
        if (at == std::string::npos)
            return "";
        size_t end = output.find_first_of(" \r\n", at);
        return output.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    }

    // Starts the program and waits until it is registered ONLINE, its window is up and it runs.
    void Start()
    {
        // Settings read when the program starts running (the function-key switch) hold from then on,
        // right after its graphics are set up, which also fetches the commands waiting for it: a
        // command nobody acts on shows when that happened.
        database->RunSql("SELECT RES_RESULT FROM CMD_NEW_2('TEST', 'BILLBOARD_1', 'NOTHING_TO_DO', NULL, NULL, "
                         "NULL, NULL, 0);\nCOMMIT;\n");
        program = std::make_unique<ChildProcess>(BillboardSite::Program(), std::vector<std::string>{},
                                                 site.Environment());
        ASSERT_TRUE(Eventually([&] { return InstanceStatus() == "ONLINE" || !program->Running(); },
                               START_TIMEOUT_MS))
            << program->Output();
        ASSERT_TRUE(program->Running()) << program->Output();
        window = probe.WaitForWindow("Rotavista", START_TIMEOUT_MS);
        ASSERT_NE(window, 0u) << program->Output();
        ASSERT_TRUE(Eventually([&] { return Fetched("NOTHING_TO_DO"); }, START_TIMEOUT_MS)) << program->Output();
    }

    // Whether the program has fetched the command of that name waiting for it.
    bool Fetched(const std::string& command)
    {
        const std::string output = database->RunSql(
            "SELECT 'COUNT=' || MAX(CMD_EXECUTE_COUNT) FROM COMMAND_QUEUE WHERE CMD_NAME = " + Quoted(command) + ";\n");
        const size_t at = output.find("COUNT=");
        return at != std::string::npos && std::strtol(output.c_str() + at + 6, nullptr, 10) > 0;
    }

    int RedPixelsTopLeft()
    {
        return CountOnWindow([&] { return probe.CountPixels(window, 0, 0, 500, 120, IsLabelRed); });
    }

    int RedPixelsBottomRight()
    {
        return CountOnWindow([&] {
            int width = 0, height = 0;
            probe.Size(window, width, height);
            return probe.CountPixels(window, width - 500, height - 120, 500, 120, IsLabelRed);
        });
    }

    // A count on the program's window; when the window has gone, on the one that took its place.
    int CountOnWindow(const std::function<int()>& count)
    {
        const int result = count();
        if (result >= 0)
            return result;
        window = probe.WaitForWindow("Rotavista", 500);
        return window ? count() : -1;
    }

    void ExpectEndedWithRestart()
    {
        ASSERT_TRUE(program->WaitForExit(END_TIMEOUT_MS)) << program->Output();
        EXPECT_EQ(program->ExitCode(), 0) << program->Output();
        EXPECT_NE(program->Output().find("========== APP EXITED SUCCESSFULLY =========="), std::string::npos);
        const std::vector<std::string> recorded = site.MachineCommands();
        EXPECT_EQ(recorded,
                  (std::vector<std::string>{"background 2 ./ultra_fast_reboot.sh", "run ./ultra_fast_reboot.sh"}));
        EXPECT_EQ(InstanceStatus(), "OFFLINE");
    }

    // The text of the program's daily log files so far.
    std::string LogText() const
    {
        std::string text;
        const std::filesystem::path folder = std::filesystem::path(site.LogFile()).parent_path();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        {
            std::ifstream in(entry.path());
            text += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return text;
    }

    TWheelSim wheel;
    XWindowProbe probe;
    BillboardSite site;
    std::unique_ptr<kivra_test::TestDatabase> database;
    std::unique_ptr<GameDBAlias> alias;
    std::unique_ptr<ChildProcess> program;
    XWindowProbe::WindowId window = 0;
};

TEST_F(RotavistaRunTest, RunsOnlineInABorderlessWindowUntilTerminated)
{
    Start();
    EXPECT_TRUE(probe.IsBorderless(window));

    // F10 shows the frame-rate labels and hides them again.
    EXPECT_EQ(RedPixelsTopLeft(), 0);
    probe.PressKey(window, "F10");
    EXPECT_TRUE(Eventually([&] { return RedPixelsTopLeft() > 20; }, CHANGE_TIMEOUT_MS));
    // F3 turns the picture: the labels move to the opposite corner.
    probe.PressKey(window, "F3");
    EXPECT_TRUE(Eventually([&] { return RedPixelsBottomRight() > 20 && RedPixelsTopLeft() == 0; },
                           CHANGE_TIMEOUT_MS));
    probe.PressKey(window, "F3");
    probe.PressKey(window, "F10");
    EXPECT_TRUE(Eventually([&] { return RedPixelsTopLeft() == 0 && RedPixelsBottomRight() == 0; },
                           CHANGE_TIMEOUT_MS));

    // F9 asks the current wheel to run its maintenance script.
    probe.PressKey(window, "F9");
    ASSERT_TRUE(wheel.WaitForCalls("RunScriptDetach", 1, CHANGE_TIMEOUT_MS));
    std::vector<TSimCall> calls = wheel.Calls("RunScriptDetach");
    EXPECT_EQ(std::string(calls.front().Params[0]), "/Corvanta/CallHome1.sh;");

    // A quit signal ends the program with the signal's number; nothing restarts the machine.
    ASSERT_TRUE(program->Signal(SIGTERM));
    ASSERT_TRUE(program->WaitForExit(END_TIMEOUT_MS)) << program->Output();
    EXPECT_EQ(program->ExitCode(), SIGTERM);
    EXPECT_EQ(InstanceStatus(), "OFFLINE") << program->Output();
    EXPECT_TRUE(site.MachineCommands().empty());
}

// Settings that size the money texts, stored far out of bounds: each is logged and its default used,
// and the billboard starts and runs as usual.
TEST_F(RotavistaRunTest, OutOfBoundsNumberSettingsKeepTheirDefaultsAndTheProgramRuns)
{
    const std::pair<const char*, const char*> settings[] = {{"SYSTEM_CURRENCY_DECIMAL_PLACES", "2"},
                                                            {"SYSTEM_THOUSAND_GROUP_BY", "3"}};
    for (const auto& setting : settings)
        Setting(setting.first, "100000000");
    Start();
    for (const auto& setting : settings)
    {
        const std::string line = std::string("Setting ") + setting.first + " = \"100000000\" is outside";
        EXPECT_TRUE(Eventually([&] { return LogText().find(line) != std::string::npos; }, CHANGE_TIMEOUT_MS))
            << line;
        EXPECT_NE(LogText().find(line + " 0.."), std::string::npos);
        EXPECT_NE(LogText().find(std::string(", using ") + setting.second, LogText().find(line)), std::string::npos);
    }
    ASSERT_TRUE(program->Running()) << program->Output();
    ASSERT_TRUE(program->Signal(SIGTERM));
    ASSERT_TRUE(program->WaitForExit(END_TIMEOUT_MS)) << program->Output();
    EXPECT_EQ(program->ExitCode(), SIGTERM);
}

TEST_F(RotavistaRunTest, CommandFileRestartEndsWithTheRestartCommand)
{
    Start();
    std::filesystem::create_directories(site.OldGamesDir() + "/CMD");
    std::ofstream(site.OldGamesDir() + "/CMD/command.txt") << "  restart  \n";
    ExpectEndedWithRestart();
}

TEST_F(RotavistaRunTest, RemoteRestartEndsWithTheRestartCommand)
{
    Start();
    database->RunSql("SELECT RES_RESULT FROM CMD_NEW_2('TEST', 'BILLBOARD_1', 'RESTART', NULL, NULL, NULL, 60, 0);\n"
                     "COMMIT;\n");
    ExpectEndedWithRestart();
}

TEST_F(RotavistaRunTest, EscapeAndWindowCloseEndWithoutRestart)
{
    for (bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Esc" : "close");
        Start();
        if (escape)
            probe.PressKey(window, "Escape");
        else
            probe.RequestClose(window);
        ASSERT_TRUE(program->WaitForExit(END_TIMEOUT_MS)) << program->Output();
        EXPECT_EQ(program->ExitCode(), 0) << program->Output();
        // The default end would be a restart, but reboot on exit is disabled.
        EXPECT_TRUE(site.MachineCommands().empty());
        EXPECT_EQ(InstanceStatus(), "OFFLINE");
    }
}

TEST_F(RotavistaRunTest, ControlF10RegistersAgainAndEnds)
{
    Start();
    probe.PressKey(window, "F10", true);
    ASSERT_TRUE(program->WaitForExit(END_TIMEOUT_MS)) << program->Output();
    EXPECT_EQ(program->ExitCode(), 0) << program->Output();
    // Registered again under its own number, as an instance without address.
    std::string row = database->RunSql(
        "SELECT 'ROW=' || INSTANCE_TYPE || ':' || INSTANCE_TYPE_NUMBER || ':' || COALESCE(INSTANCE_MAC_ADDRESS, '-') "
        "FROM INSTANCES WHERE INSTANCE_ID = 'BILLBOARD_1';\n");
    EXPECT_NE(row.find("ROW=BILLBOARD:1:"), std::string::npos) << row;
    EXPECT_TRUE(site.MachineCommands().empty());
}

TEST_F(RotavistaRunTest, DisabledFunctionKeysLeaveOnlyEscape)
{
    Setting("DISABLE_FUNCTION_KEYS", "1");
    Start();
    probe.PressKey(window, "F10");
    probe.PressKey(window, "F10", true);
    // Nothing shows within the time the labels need to appear.
    EXPECT_FALSE(Eventually([&] { return RedPixelsTopLeft() > 0; }, 3000));
    EXPECT_TRUE(program->Running()) << program->Output();
    probe.PressKey(window, "Escape");
    ASSERT_TRUE(program->WaitForExit(END_TIMEOUT_MS)) << program->Output();
    EXPECT_EQ(program->ExitCode(), 0);
}

} // namespace
