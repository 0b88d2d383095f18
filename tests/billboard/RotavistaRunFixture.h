#pragma once
// The rotavista program running for real for one test: the test server's database on loopback, the
// wheel simulator as its wheel, its window on the test's X display, and the recorder in place of every
// machine command.

#include "BillboardSite.h"
#include "ChildProcess.h"
#include "GameDBAlias.h"
#include "PrivateDisplay.h"
#include "TestDatabase.h"
#include "WheelSim.h"
#include "XWindowProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace rotavista_run
{

const int START_TIMEOUT_MS = 90000;
const int END_TIMEOUT_MS = 30000;
const int CHANGE_TIMEOUT_MS = 10000;

inline std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The environment with each "NAME=value" entry in place of the one of the same name, or added.
inline std::vector<std::string> WithEntries(std::vector<std::string> environment,
                                            const std::vector<std::string>& entries)
{
    for (const std::string& own : entries)
    {
        const std::string name = own.substr(0, own.find('=') + 1);
        auto same = std::find_if(environment.begin(), environment.end(),
                                 [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
        if (same != environment.end())
            *same = own;
        else
            environment.push_back(own);
    }
    return environment;
}

inline bool IsLabelRed(int r, int g, int b)
{
    return r > 150 && g < 90 && b < 90;
}

// Polls (real time) until the condition holds; the program runs on its own clock.
inline bool Eventually(const std::function<bool()>& condition, int timeoutMs)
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
        ASSERT_FALSE(display.Name().empty()) << "the test starts an X display of its own (Xvfb)";
        ASSERT_TRUE(probe.Connected()) << display.Name();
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

    // The names of the running program's threads.
    std::vector<std::string> ThreadNames() const
    {
        std::vector<std::string> names;
        std::error_code error;
        const std::filesystem::path tasks = "/proc/" + std::to_string(program->Pid()) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            names.push_back(name);
        }
        return names;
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
                                                 Environment());
        ASSERT_TRUE(Eventually([&] { return InstanceStatus() == "ONLINE" || !program->Running(); },
                               START_TIMEOUT_MS))
            << program->Output();
        ASSERT_TRUE(program->Running()) << program->Output();
        window = probe.WaitForWindow("Rotavista", START_TIMEOUT_MS, program->Pid());
        ASSERT_NE(window, 0u) << program->Output();
        ASSERT_TRUE(Eventually([&] { return Fetched("NOTHING_TO_DO"); }, START_TIMEOUT_MS)) << program->Output();
    }

    // The site's environment with the test's display and its own entries in place of those of the same
    // name.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> entries = {"DISPLAY=" + display.Name()};
        entries.insert(entries.end(), environmentOverrides.begin(), environmentOverrides.end());
        return WithEntries(site.Environment(), entries);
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
        window = probe.WaitForWindow("Rotavista", 500, program->Pid());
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
    // The program's window is alone on a display of the test's own: programs of other tests never
    // cover it, take its keys or its close request.
    PrivateDisplay display;
    XWindowProbe probe{display.Name()};
    BillboardSite site;
    std::unique_ptr<kivra_test::TestDatabase> database;
    std::unique_ptr<GameDBAlias> alias;
    std::unique_ptr<ChildProcess> program;
    XWindowProbe::WindowId window = 0;
    // "NAME=value" entries that the program gets instead of the site's.
    std::vector<std::string> environmentOverrides;
};

} // namespace rotavista_run
