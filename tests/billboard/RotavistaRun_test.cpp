// The rotavista program running for real. The edition TALV has no layout, so the window shows only what
// the application itself puts there: the cleared picture and the frame-rate labels.

#include "RotavistaRunFixture.h"

#include <csignal>

using namespace rotavista_run;

namespace
{

TEST_F(RotavistaRunTest, RunsOnlineInABorderlessWindowUntilTerminated)
{
    Start();
    EXPECT_TRUE(probe.IsBorderless(window));
    // Nothing plays sound: no audio device is watched (its end held up the program's end for seconds).
    const std::vector<std::string> threads = ThreadNames();
    EXPECT_EQ(std::count_if(threads.begin(), threads.end(),
                            [](const std::string& name) { return name.find("Hotplug") != std::string::npos; }),
              0);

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
