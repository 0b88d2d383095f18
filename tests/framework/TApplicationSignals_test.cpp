// Signals: quit signals end the program gracefully with the signal's number as exit status, fatal
// signals write a backtrace and end the process by the signal (or the recorded reboot), power signals
// call their hooks. Each ending case runs in a child process (a death test).

#include "TApplication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CommandRecorder.h"
#include "EventTrail.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TestApplication.h"

using namespace kivra_sdl2;
using State = TApplication::ApplicationState;

namespace
{

// The text of every daily log file in the folder whose name begins with "app".
std::string ReadLogs(const TempDir& dir)
{
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    {
        if (entry.path().filename().string().rfind("app_", 0) != 0)
            continue;
        std::ifstream in(entry.path());
        std::stringstream content;
        content << in.rdbuf();
        text += content.str();
    }
    return text;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class Signals : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    // Runs an application with two modules, logging into the temporary folder, that raises `signal`
    // from its first RunOnce (or from Init when `duringInit`); never returns normally.
    void RunAndRaise(int signal, bool duringInit = false, int times = 1)
    {
        TestApplication app(&trail);
        auto* db = new TestModule(&trail);
        db->Init(&app, "DBManager1", nullptr, 100);
        auto* files = new TestModule(&trail);
        files->Init(&app, "FileCommandService1", nullptr, -1);
        app.onInit = [&] {
            app.TLogManager::Init(dir / "app.log");
            app.setStatus(State::APP_LOADING_2);
            if (duringInit)
                raise(signal);
            return 0;
        };
        app.onRunOnce = [&] {
            if (app.runOnceCalls == 1 && !duringInit)
                for (int i = 0; i < times; ++i)
                    raise(signal);
            return 0;
        };
        app.Init();
        app.Run();
        std::_Exit(99); // the signal must have ended the process before this
    }

    CommandRecorder recorder;
    TempDir dir;
    EventTrail trail{dir / "trail"};
};

} // namespace

TEST_F(Signals, EachQuitSignalEndsAfterTheModuleHandshakeWithItsNumberAsExitStatus)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
    {
        std::filesystem::remove(trail.Path());
        EXPECT_EXIT(RunAndRaise(signal), ::testing::ExitedWithCode(signal), "") << "signal " << signal;

        std::vector<std::string> expected = {"Init",
                                             "Startup",
                                             "RequestClose FileCommandService1",
                                             "RequestClose DBManager1",
                                             "ReadyToExit FileCommandService1",
                                             "Close FileCommandService1",
                                             "ReadyToExit DBManager1",
                                             "Close DBManager1",
                                             "Destroy",
                                             "Unload FileCommandService1",
                                             "deleted FileCommandService1",
                                             "Unload DBManager1",
                                             "deleted DBManager1"};
        EXPECT_EQ(expected, trail.Lines()) << "signal " << signal;
        EXPECT_NE(std::string::npos, ReadLogs(dir).find("Signal " + std::to_string(signal) + " received. Exiting..."));
    }
    EXPECT_TRUE(recorder.Lines().empty()) << "no GUI module: no end command";
}

TEST_F(Signals, QuitSignalSentTwiceIsActedOnOnce)
{
    EXPECT_EXIT(RunAndRaise(SIGTERM, false, 2), ::testing::ExitedWithCode(SIGTERM), "");
    EXPECT_EQ(1u, Count(ReadLogs(dir), "Signal 15 received. Exiting..."));
    EXPECT_EQ(1u, trail.Starting("RequestClose DBManager1").size());
}

// A quit signal that arrives during start-up keeps its graceful end: the later start-up steps do not
// turn it into an immediate one, so the modules are still asked to close.
TEST_F(Signals, QuitSignalDuringStartupStillEndsGracefully)
{
    EXPECT_EXIT(RunAndRaise(SIGTERM, true), ::testing::ExitedWithCode(SIGTERM), "");
    EXPECT_EQ(2u, trail.Starting("RequestClose").size());
    EXPECT_EQ(2u, trail.Starting("Close").size());
    EXPECT_TRUE(trail.Starting("Startup").empty()) << "no power-on while shutting down";
}

TEST_F(Signals, FatalSignalWritesTheBacktraceAndDiesByTheSignal)
{
    struct Case
    {
        const char* disableReboot;
        bool reboots;
    } cases[] = {{"1", false}, {nullptr, true}};
    for (const Case& c : cases)
    {
        ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", c.disableReboot);
        std::filesystem::remove(trail.Path());
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().rfind("app_", 0) == 0)
                std::filesystem::remove(entry.path());

        EXPECT_EXIT(RunAndRaise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "Error: signal 11:");

        std::string log = ReadLogs(dir);
        EXPECT_NE(std::string::npos, log.find("Signal 11 received. Exiting..."));
        EXPECT_NE(std::string::npos, log.find("================== BACKTRACE =================="));
        EXPECT_NE(std::string::npos, log.find("================ BACKTRACE END ================"));
        EXPECT_NE(std::string::npos, log.find(": (1) ")) << "frame lines";
        EXPECT_EQ(c.reboots, log.find("================ WILL REBOOT ON EXIT!!!!! ================") != std::string::npos);
        EXPECT_EQ(std::vector<std::string>{"Destroy"}, trail.Starting("Destroy"));
        EXPECT_EQ(2u, trail.Starting("Unload").size());
        EXPECT_EQ(c.reboots ? std::vector<std::string>{"reboot"} : std::vector<std::string>{}, recorder.Lines());
        std::filesystem::remove(recorder.Path());
    }
}

TEST_F(Signals, WrongThreadIsHandledAsAbort)
{
    ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", "1");
    TestApplication app;
    app.ThreadCheck(THREAD_MAIN); // the right thread: nothing happens
    EXPECT_EXIT(app.ThreadCheck(THREAD_DRAW), ::testing::KilledBySignal(SIGABRT), "Error: signal 6:");
    EXPECT_EXIT(app.ThreadCheck(static_cast<Threads>(7)), ::testing::KilledBySignal(SIGABRT), "Error: signal 6:");
}

TEST_F(Signals, WithoutApplicationFatalSignalsDieAndSigtermAborts)
{
    {
        TestApplication app; // installs the handlers, which stay after it is gone
    }
    ASSERT_EQ(nullptr, pApp);
    EXPECT_EXIT(raise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(raise(SIGFPE), ::testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(raise(SIGTERM), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(
        {
            raise(SIGINT);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "")
        << "other quit signals are ignored without an application";
}

TEST_F(Signals, PowerSignalsCallTheirHooksOnceOnTheMainThreadAndTheProgramRuns)
{
    TestApplication app(&trail);
    app.onInit = [&] {
        app.TLogManager::Init(dir / "app.log");
        app.setStatus(State::APP_LOADING_2);
        return 0;
    };
    int callsAfterHooks = 0;
    app.onRunOnce = [&] {
        if (app.runOnceCalls == 1)
        {
            raise(SIGUSR1);
            raise(SIGUSR2);
        }
        if (app.powerFailures > 0 && app.powerRestored > 0 && ++callsAfterHooks == 5)
            app.terminate(DEFAULT, false);
        return 0;
    };
    app.Init();
    app.Run();

    EXPECT_EQ(1, app.powerFailures);
    EXPECT_EQ(1, app.powerRestored);
    EXPECT_FALSE(app.powerHooksOffMain);
    EXPECT_EQ(5, callsAfterHooks) << "the program went on running";
    std::string log = ReadLogs(dir);
    EXPECT_NE(std::string::npos, log.find("Signal power status(10) received."));
    EXPECT_NE(std::string::npos, log.find("Signal power status(12) received."));
    EXPECT_EQ(0, app.QuitSignal());
}
