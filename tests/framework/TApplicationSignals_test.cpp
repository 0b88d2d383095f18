// Signals: quit signals end the program gracefully with the signal's number as exit status, fatal
// signals write a backtrace and end the process by the signal (or the recorded reboot), power signals
// call their hooks. Each ending case runs in a child process (a death test).

#include "TApplication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// The lines of the raw trace between its two markers (each frame is "file(symbol+offset)[address]").
size_t FrameLines(const std::string& log)
{
    size_t begin = log.find("================== BACKTRACE ==================");
    size_t end = log.find("================ BACKTRACE END ================");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return 0;
    std::istringstream frames(log.substr(begin, end - begin));
    size_t count = 0;
    for (std::string line; std::getline(frames, line);)
        if (line.find("[0x") != std::string::npos)
            ++count;
    return count;
}

// Runs `body` in a forked child that must end by itself; its wait status, or -1 when it still runs
// after a generous real-time guard (it is then killed). The guard only tells a hang from an end.
int RunForked(const std::function<void()>& body)
{
    const int HANG_GUARD_MS = 60000;
    pid_t child = fork();
    if (child == 0)
    {
        body();
        std::_Exit(99);
    }
    for (int waited = 0; waited < HANG_GUARD_MS; waited += 10)
    {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

class Signals : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    void RemoveLogs()
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().rfind("app_", 0) == 0)
                std::filesystem::remove(entry.path());
    }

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

TEST_F(Signals, FatalSignalWritesTheRawBacktraceAndRebootsOrDiesByTheSignal)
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
        RemoveLogs();

        EXPECT_EXIT(RunAndRaise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "Error: signal 11:");

        std::string log = ReadLogs(dir);
        EXPECT_NE(std::string::npos, log.find("Signal 11 received. Exiting..."));
        EXPECT_LE(2u, FrameLines(log)) << log;
        EXPECT_EQ(c.reboots, log.find("================ WILL REBOOT ON EXIT!!!!! ================") != std::string::npos);
        // Nothing is torn down inside the handler: the modules may be what faulted.
        EXPECT_TRUE(trail.Starting("Destroy").empty());
        EXPECT_EQ(c.reboots ? std::vector<std::string>{"reboot"} : std::vector<std::string>{}, recorder.Lines());
        std::filesystem::remove(recorder.Path());
    }
}

namespace
{

volatile int gRecursionStop = 0;

[[gnu::noinline]] int Recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (gRecursionStop == depth + 1)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

// An application with a log file, past its loading states, ready to fault.
class LoggingApplication : public TestApplication
{
public:
    explicit LoggingApplication(const TempDir& dir)
    {
        TLogManager::Init(dir / "app.log");
        setStatus(State::APP_LOADING_2);
    }
    // Takes the log's queue lock on another thread and keeps it for good.
    void HoldLogLockOnAnotherThread()
    {
        std::promise<void> held;
        std::thread([this, &held] {
            mLogEntries.Lock();
            held.set_value();
            for (;;)
                pause();
        }).detach();
        held.get_future().wait();
    }
};

} // namespace

// Faults that the old handler could not survive: a stack overflow (no stack left to run a handler
// on), a fault while another thread holds the logger's lock, and faults off the main thread. Each
// still ends the process at once with the raw trace in the log and the recorded reboot.
TEST_F(Signals, FaultsThatLeaveNoStackOrAHeldLockStillReboot)
{
    ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", nullptr);
    struct Case
    {
        const char* name;
        int signal;
        std::function<void(LoggingApplication&)> fault;
    } cases[] = {
        {"stack overflow", SIGSEGV, [](LoggingApplication&) { Recurse(0); }},
        {"logger lock held elsewhere", SIGSEGV,
         [](LoggingApplication& app) {
             app.HoldLogLockOnAnotherThread();
             raise(SIGSEGV);
         }},
        {"abort on another thread", SIGABRT, [](LoggingApplication&) { std::thread([] { abort(); }).join(); }},
        {"write to a page without access", SIGSEGV,
         [](LoggingApplication&) {
             void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         }},
    };
    for (const Case& c : cases)
    {
        RemoveLogs();
        std::filesystem::remove(recorder.Path());
        int status = RunForked([&] {
            LoggingApplication app(dir);
            c.fault(app);
        });
        ASSERT_NE(-1, status) << c.name << ": still running, the fatal path hangs";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": status " << status;
        std::string log = ReadLogs(dir);
        EXPECT_NE(std::string::npos, log.find("Signal " + std::to_string(c.signal) + " received. Exiting..."))
            << c.name << log;
        EXPECT_LE(2u, FrameLines(log)) << c.name << log;
        EXPECT_EQ(std::vector<std::string>{"reboot"}, recorder.Lines()) << c.name;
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
