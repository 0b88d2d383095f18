// The application with a real GUI module in a real window (under Xvfb): the draw thread loads the
// module, draws, sets up graphics, runs the draw-thread work, and ends the program with the restart
// or shutdown command (recorded, never run) after destroying the modules and shutting SDL down.

#include "TApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "EventTrail.h"
#include "FakeClock.h"
#include "ScopedEnv.h"
#include "SdlTestWindow.h"
#include "TActionHandler.h"
#include "TAppGuiModule.h"
#include "TMachineCommands.h"
#include "TTimedTaskHandler.h"
#include "TempDir.h"
#include "TestApplication.h"

using namespace kivra_sdl2;
using State = TApplication::ApplicationState;

namespace
{

// The trail the GUI module of the running test writes to.
const EventTrail* gGuiTrail = nullptr;

// A GUI module that opens a small window and reports what happens to it. Its counters and switches
// are static because the application creates and deletes the object itself, and tests set them
// before it exists and read them after it is gone. They are atomic because the draw thread and the
// test thread both use them.
class TestGuiModule : public TAppGuiModule
{
public:
    static std::atomic<int> mainLogicCalls;
    static std::atomic<int> refreshes;
    static std::atomic<bool> loadedOnDrawThread;
    static std::atomic<bool> throwOnLoad;

    ~TestGuiModule() override { Note("deleted GUI"); }

    int Load(void* data) override
    {
        // Recorded before anything can fail, so the thread and the "Load GUI" event are known even
        // when Load throws or the window cannot be created.
        loadedOnDrawThread = pApp && pApp->IsInDrawThread();
        Note("Load GUI");
        if (throwOnLoad)
            throw std::runtime_error("no window today");
        int created = CreateWindow("test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 48,
                                   SDL_WINDOW_BORDERLESS | SDL_WINDOW_OPENGL, -1, SDL_RENDERER_ACCELERATED);
        if (created != 0)
            return created;
        TAppGuiModule::Load(data);
        // The load data points to the result the test wants back, so 7 gives 7, and null gives 0.
        return data ? *static_cast<int*>(data) : 0;
    }
    int Unload() override
    {
        Note("Unload GUI");
        return 0;
    }
    void mainLogic() override
    {
        ++mainLogicCalls;
        TAppGuiModule::mainLogic();
    }
    void RefreshSize() override
    {
        ++refreshes;
        TAppGuiModule::RefreshSize();
    }

private:
    void Note(const std::string& event) const
    {
        // The pointer is null outside a running test, and then events are dropped.
        if (gGuiTrail)
            gGuiTrail->Add(event);
    }
};

std::atomic<int> TestGuiModule::mainLogicCalls{0};
std::atomic<int> TestGuiModule::refreshes{0};
std::atomic<bool> TestGuiModule::loadedOnDrawThread{false};
std::atomic<bool> TestGuiModule::throwOnLoad{false};

// Records the requests like the recorder, into the test's trail, and whether SDL was still up.
class TrailCommands : public TMachineCommands
{
public:
    // Only a reference is kept, so this object must be replaced before the trail is destroyed;
    // TearDown does that.
    explicit TrailCommands(const EventTrail& trail) : mTrail(trail) {}
    void RunShellInBackground(const std::string& command, unsigned delay) override
    {
        // The delay comes first in the line, so a delay of 2 reads "background 2 restart-cmd (SDL
        // up)".
        mTrail.Add("background " + std::to_string(delay) + " " + command + SdlState());
    }
    int RunShell(const std::string& command) override
    {
        mTrail.Add("run " + command + SdlState());
        return 0;
    }
    int Reboot() override
    {
        mTrail.Add("reboot");
        return -1;
    }
    int RunQuietly(const std::vector<std::string>& argv) override
    {
        mTrail.Add("program " + argv.front() + SdlState());
        return 0;
    }
    bool StartDetached(const std::vector<std::string>& argv) override
    {
        mTrail.Add("detached " + argv.front() + SdlState());
        return true;
    }
    std::string Capture(const std::vector<std::string>& argv) override
    {
        mTrail.Add("capture " + argv.front() + SdlState());
        return std::string();
    }

private:
    // Shows on which side of the SDL shutdown a command was issued, which the expected trails
    // depend on.
    static std::string SdlState() { return SDL_WasInit(SDL_INIT_VIDEO) ? " (SDL up)" : " (SDL down)"; }
    const EventTrail& mTrail;
};

class DrawThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PinGlDriver();
        gGuiTrail = &trail;
        // The statics outlive each test, so values left by the previous one have to be cleared
        // here.
        TestGuiModule::mainLogicCalls = 0;
        TestGuiModule::refreshes = 0;
        TestGuiModule::loadedOnDrawThread = false;
        TestGuiModule::throwOnLoad = false;
        // From here on commands are only written to the trail; nothing reaches a shell.
        SetMachineCommands(std::make_unique<TrailCommands>(trail));
    }
    void TearDown() override
    {
        // The recorder for the test must go before the fixture's trail does, because it refers to
        // it.
        SetMachineCommands(std::make_unique<TRecordingMachineCommands>("/dev/null"));
        gGuiTrail = nullptr;
    }

    // Starts SDL, sets and loads the GUI module, as a program's Init does; the Load result.
    int StartGui(TestApplication& app, int loadResult = 0)
    {
        // The result is captured by value, so the copy lives inside the callback and remains valid
        // while the draw thread reads it through the pointer given to LoadGUI. The lambda is
        // mutable because that pointer must not be const.
        app.onInit = [&app, loadResult]() mutable {
            if (SDL_Init(SDL_INIT_VIDEO) != 0)
                return -1;
            app.SetParam("SHELL_CMD_RESTART", "restart-cmd", PARAM_CACHE);
            app.SetParam("SHELL_CMD_SHUTDOWN", "shutdown-cmd", PARAM_CACHE);
            // Null load data makes SetGUI register the module without loading it; loading is left
            // to LoadGUI, which has it done on the draw thread.
            if (app.SetGUI<TestGuiModule>(nullptr) != 0)
                return -1;
            return app.LoadGUI(&loadResult);
        };
        // A test may have set its own drawing before this call, and that one is kept. Without a
        // GUI module the default returns 2, which counts as a failed frame.
        if (!app.onDrawOnce)
            app.onDrawOnce = [&app] { return app.GUI() ? app.GUI()->draw() : 2; };
        return app.Init();
    }

    // Runs the program on this thread; fails (and ends the process) when it does not end in time.
    int32_t RunToEnd(TestApplication& app)
    {
        std::atomic<bool> ended{false};
        // Waits 600 times 100 ms, about a minute. A deadlocked thread cannot be joined, so the
        // process is ended with _Exit, which runs no destructors that could hang as well.
        std::thread watchdog([&ended] {
            for (int i = 0; i < 600 && !ended; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!ended)
            {
                ADD_FAILURE() << "the program did not end: deadlock";
                std::_Exit(3);
            }
        });
        int32_t result = app.Run();
        // Must be set before the join; otherwise the watchdog would go on waiting and finally end
        // the process.
        ended = true;
        watchdog.join();
        return result;
    }

    TempDir dir;
    EventTrail trail{dir / "trail"};
};


} // namespace

TEST_F(DrawThread, EndRunsTheCommandInTheBackgroundThenAgainAfterSdlQuit)
{
    // An unset variable lets the default end restart the program, while "1" turns that off. An
    // explicit RESTART or SHUTDOWN runs its command whatever the variable says, as the last two
    // cases show.
    struct Case
    {
        const char* disableReboot;
        ETerminateType type;
        bool graceful;
        const char* command; // null: none
    } cases[] = {
        {nullptr, DEFAULT, false, "restart-cmd"}, // reboot on exit: the default end restarts
        {"1", DEFAULT, false, nullptr},
        {nullptr, SHUTDOWN, true, "shutdown-cmd"},
        {"1", RESTART, false, "restart-cmd"},
        {"yes", SHUTDOWN, false, "shutdown-cmd"},
    };
    for (const Case& c : cases)
    {
        std::string label = std::string(c.disableReboot ? c.disableReboot : "unset") + " type " + std::to_string(c.type);
        // All cases write to the same trail file, so the events of the previous case have to go
        // first.
        std::filesystem::remove(trail.Path());
        ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", c.disableReboot);
        TestApplication app(&trail);
        ASSERT_EQ(0, StartGui(app)) << label;
        app.onRunOnce = [&] {
            // The status check keeps the end from being requested before the program is running,
            // and from being requested again once it is ending.
            if (app.status() == State::APP_RUNNING && app.runOnceCalls > 5)
                app.terminate(c.type, c.graceful);
            return 0;
        };
        RunToEnd(app);

        std::vector<std::string> expected = {"Init", "Load GUI", "Startup", "SetupGraphics"};
        // The command is issued twice: first in the background with a delay of 2, before the
        // modules are destroyed, and then directly once SDL is down.
        if (c.command)
            expected.push_back(std::string("background 2 ") + c.command + " (SDL up)");
        expected.insert(expected.end(), {"Destroy", "Unload GUI", "deleted GUI"});
        if (c.command)
            expected.push_back(std::string("run ") + c.command + " (SDL down)");
        EXPECT_EQ(expected, trail.Lines()) << label;
        EXPECT_EQ(State::APP_QUIT, app.status());
        EXPECT_EQ(nullptr, app.GUI()) << "the deleted GUI module is forgotten";
    }
}

// A module that never gets ready cannot hold a graceful end for ever: once the close handshake has
// gone unanswered for the limit (on the tick counter), the end goes on with its restart command, and
// the log names the module.
TEST_F(DrawThread, GracefulEndThatAModuleNeverAnswersStillRestartsAfterTheLimit)
{
    // A null value leaves the variable unset, so a default end issues the restart command.
    ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", nullptr);
    FakeClock clock;
    TestApplication app(&trail);
    auto* stuck = new TestModule;
    // The module keeps answering that it is not ready to exit, so only the time limit can finish
    // the handshake.
    stuck->ready = false;
    stuck->Init(&app, "StuckModule", nullptr, 100);
    ASSERT_EQ(0, StartGui(app));
    app.TLogManager::Init(dir / "app.log");

    const uint32_t STEP_MS = 1000;
    std::atomic<uint32_t> advancedWhileShuttingDown{0};
    // Run occupies the test thread, so a second thread has to request the end and move the clock.
    // Each 5 ms of real time counts as 1000 ms on the tick counter, which keeps the test short.
    std::thread driver([&] {
        // The end is requested only once the program is running, so that the close handshake is
        // what gets tested.
        while (app.status() < State::APP_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        app.terminate(DEFAULT, true);
        // The clock moves only while the program is shutting down, so the sum is the time the
        // handshake was given.
        while (app.status() == State::APP_SHUTTING_DOWN)
        {
            clock.Advance(STEP_MS);
            advancedWhileShuttingDown += STEP_MS;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    RunToEnd(app);
    driver.join();

    // A sum below the limit would mean that the program gave up on the module too early.
    EXPECT_GE(advancedWhileShuttingDown.load(), CLOSE_HANDSHAKE_LIMIT_MS) << "ended before the limit";
    std::vector<std::string> lines = trail.Lines();
    auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("background 2 restart-cmd (SDL up)"));
    EXPECT_TRUE(has("run restart-cmd (SDL down)"));
    std::string log;
    // The log's file name starts with "app_", so all such files are collected into one text.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("app_", 0) == 0)
        {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            log += text.str();
        }
    EXPECT_NE(std::string::npos, log.find("no answer from StuckModule within " +
                                          std::to_string(CLOSE_HANDSHAKE_LIMIT_MS) + " ms"))
        << log;
}

TEST_F(DrawThread, LoadsTheGuiOnTheDrawThreadAndSetsUpGraphicsOnce)
{
    TestApplication app(&trail);
    // The 7 travels from the load data through Load, LoadGUI and the start-up callback to the
    // result of Init. The program can still be run afterwards.
    EXPECT_EQ(7, StartGui(app, 7)) << "LoadGUI returns the module's Load result";
    EXPECT_TRUE(TestGuiModule::loadedOnDrawThread);
    EXPECT_EQ(nullptr, GUI_LoadData);
    EXPECT_EQ(State::APP_LOADING_2, app.status());

    std::atomic<bool> setupOnDraw{false};
    app.onSetupGraphics = [&] {
        setupOnDraw = app.IsInDrawThread();
        return true;
    };
    int framesAtRunning = -1;
    // Notes the frame count at the first pass in APP_RUNNING and ends more than ten frames later,
    // so drawing is observed for a while in that state.
    app.onRunOnce = [&] {
        if (app.status() == State::APP_RUNNING && framesAtRunning < 0)
            framesAtRunning = app.drawOnceCalls;
        if (framesAtRunning >= 0 && app.drawOnceCalls > framesAtRunning + 10)
            app.terminate(DEFAULT, false);
        return 0;
    };
    RunToEnd(app);

    EXPECT_TRUE(setupOnDraw);
    EXPECT_EQ(1u, trail.Starting("SetupGraphics").size());
    // mainLogic runs once per drawn frame at most.
    EXPECT_GT(TestGuiModule::mainLogicCalls, 0);
    EXPECT_LE(TestGuiModule::mainLogicCalls, app.drawOnceCalls + 1);
}

TEST_F(DrawThread, DrawWorkRunsOnTheDrawThreadInsideTheFrameOnlyWhileRunning)
{
    TestApplication app(&trail);
    // Collects what several runs of one kind of work saw. The flags start at their good value and
    // can only turn bad, so a single wrong run is still visible at the end.
    struct Seen
    {
        std::atomic<int> runs{0};
        std::atomic<bool> onDraw{true};
        std::atomic<bool> lockFree{false};
        std::atomic<bool> running{true};
    } action, task, deferred;
    auto look = [&app](Seen& seen) {
        seen.onDraw = seen.onDraw && app.IsInDrawThread();
        // Asks whether the draw lock could be had elsewhere at this moment; inside a frame the
        // answer has to be no.
        seen.lockFree = seen.lockFree || app.DrawLockFreeElsewhere();
        seen.running = seen.running && app.status() == State::APP_RUNNING;
        // Counted last: when the main loop sees a run, the flags of that run are already written.
        ++seen.runs;
    };
    ASSERT_EQ(0, StartGui(app));
    std::atomic<SDL_Renderer*> rendererSeen{nullptr};
    // Queued before the program runs: it runs at the first frame in APP_RUNNING.
    app.DeferToDrawRender([&](SDL_Renderer* renderer) {
        rendererSeen = renderer;
        look(deferred);
    });
    // The action is generated from RunOnce on the main loop, but ACTION_DRAW assigns the listener
    // to the draw thread, which is what the test checks.
    app.AddActionListener("DrawAction", new TahLambda([&](std::string, void*) { look(action); },
                                                      TActionHandler::ahtExecuteEndless),
                          ACTION_DRAW);
    app.AddTimedTask(new TtthLambda([&] { look(task); }, 5, TTimedTaskHandler::ENDLESS, "drawTask"), TASK_DRAW);
    app.onRunOnce = [&] {
        if (app.runOnceCalls == 3)
            app.GenerateAction("DrawAction", nullptr, ACTION_ANY);
        // Ends only after each of the three kinds has run, so none of the checks below passes for
        // lack of runs.
        if (action.runs > 0 && task.runs > 2 && deferred.runs > 0)
            app.terminate(DEFAULT, false);
        return 0;
    };
    RunToEnd(app);

    for (Seen* seen : {&action, &task, &deferred})
    {
        EXPECT_TRUE(seen->onDraw);
        EXPECT_FALSE(seen->lockFree) << "draw work runs inside the frame's draw lock";
        EXPECT_TRUE(seen->running);
    }
    // Deferred work is done once, unlike the endless task and listener beside it.
    EXPECT_EQ(1, deferred.runs);
    EXPECT_NE(nullptr, rendererSeen.load());
}

TEST_F(DrawThread, SetupGraphicsRefusedKeepsTheProgramBeforeRunningUntilItEnds)
{
    TestApplication app(&trail);
    std::atomic<int> drawTasks{0};
    std::atomic<int> deferredDraws{0};
    ASSERT_EQ(0, StartGui(app));
    // Set after the start-up but still in time, because SetupGraphics is called only after
    // Startup, once the program is run.
    app.onSetupGraphics = [] { return false; };
    app.AddTimedTask(new TtthLambda([&] { ++drawTasks; }, 1, TTimedTaskHandler::ENDLESS, "drawTask"), TASK_DRAW);
    app.DeferToDraw([&] { ++deferredDraws; });
    // RunOnce is called before APP_RUNNING too, so the program can be ended from here. Waiting for
    // more than 20 frames gives the task and the deferred work time to run if they wrongly could.
    app.onRunOnce = [&] {
        if (app.drawOnceCalls > 20)
            app.terminate(DEFAULT, false);
        return 0;
    };
    RunToEnd(app);

    // A refusal is final: SetupGraphics is not tried again on later frames.
    EXPECT_EQ(1u, trail.Starting("SetupGraphics").size());
    EXPECT_EQ(0, drawTasks);
    EXPECT_EQ(0, deferredDraws);
    EXPECT_EQ(1u, trail.Starting("Destroy").size());
}

// A slow frame holds the draw lock for 300 ms while the program is told to end: the main loop keeps
// passing (it waits for the draw lock one period at most) and the end completes.
TEST_F(DrawThread, SlowFrameDuringTheEndDoesNotDeadlock)
{
    TestApplication app(&trail);
    std::atomic<int> passesDuringSlowFrame{0};
    std::atomic<bool> inSlowFrame{false};
    app.onDrawOnce = [&] {
        if (app.status() == State::APP_RUNNING && app.drawOnceCalls == 10)
        {
            // The end is requested while this thread holds the draw lock, the point where main
            // loop and draw thread could end up waiting for each other.
            app.lockDrawMutex();
            inSlowFrame = true;
            app.terminate(RESTART, false);
            SDL_Delay(300);
            inSlowFrame = false;
            app.unlockDrawMutex();
        }
        return app.GUI()->draw();
    };
    ASSERT_EQ(0, StartGui(app));
    app.AddTimedTask(new TtthLambda([&] { passesDuringSlowFrame += inSlowFrame ? 1 : 0; }, 0,
                                    TTimedTaskHandler::ENDLESS, "counter"),
                     TASK_THREAD_SAFE);
    RunToEnd(app);

    EXPECT_EQ(State::APP_QUIT, app.status());
    EXPECT_EQ(1u, trail.Starting("run restart-cmd").size());
}

TEST_F(DrawThread, MainLoopResultCombinesTheDrawAndRunOnceResults)
{
    // A failing draw result enters negated and is combined with the RunOnce result by a bitwise
    // or. Draw 2 alone gives -2; together with RunOnce 1 it gives -2 | 1, which is -1. In the last
    // case a non-zero RunOnce result ends the loop without a call to terminate.
    struct Case
    {
        const char* name;
        int runOnceResult; // returned from the 5th RunOnce in APP_RUNNING
        bool runOnceTerminates;
        int drawResult;         // returned from the 5th frame in APP_RUNNING (0: frames go on)
        bool drawWaitsForLoop;  // that frame returns only once the main loop has ended
        int32_t expected;
    } cases[] = {
        {"RunOnce ends with 5", 5, true, 0, false, 5},
        {"draw fails with 2", 0, false, 2, false, -2},
        {"draw 2 and RunOnce 1", 1, false, 2, true, -2 | 1},
        {"RunOnce 3 without terminating", 3, false, 0, false, 3},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove(trail.Path());
        TestApplication app(&trail);
        // Atomic because the draw thread counts and the main loop reads; the RunOnce counter
        // further down is used by the main loop alone.
        std::atomic<int> runningFrames{0};
        app.onDrawOnce = [&]() -> int {
            if (app.status() == State::APP_RUNNING && ++runningFrames == 5 && c.drawResult)
            {
                // Holds the failing frame back until the main loop has ended, so that the RunOnce
                // result is certain to be part of the sum.
                while (c.drawWaitsForLoop && app.status() < State::APP_TERMINATE)
                    SDL_Delay(1);
                return c.drawResult;
            }
            int drawn = app.GUI()->draw();
            return drawn == 1 ? 0 : drawn; // a frame cut short by the end counts as drawn
        };
        int runningCalls = 0;
        app.onRunOnce = [&]() -> int {
            // When a draw result is expected, RunOnce starts counting only once the fifth frame
            // has been reached, so it cannot end the program before that frame takes place.
            if (app.status() != State::APP_RUNNING || (c.drawResult && runningFrames < 5))
                return 0;
            if (++runningCalls < 5)
                return 0;
            // Called before the result is returned, so the status has already left APP_RUNNING
            // when the loop evaluates it.
            if (c.runOnceTerminates)
                app.terminate(DEFAULT, false);
            return c.runOnceResult;
        };
        ASSERT_EQ(0, StartGui(app)) << c.name;
        EXPECT_EQ(c.expected, RunToEnd(app)) << c.name;
        EXPECT_EQ(1u, trail.Starting("Destroy").size()) << c.name;
    }
}

TEST_F(DrawThread, ExceptionsOnTheDrawThreadArePrintedAndDrawingGoesOn)
{
    TestApplication app(&trail);
    app.onDrawOnce = [&]() -> int {
        // Two frames fail in different ways: an exception derived from std::exception is printed
        // with its text, and a thrown int can only be reported as unknown.
        if (app.drawOnceCalls == 3)
            throw std::runtime_error("frame failed");
        if (app.drawOnceCalls == 4)
            throw 7;
        return app.GUI()->draw();
    };
    std::atomic<int> setups{0};
    app.onSetupGraphics = [&]() -> bool {
        // Only the first call throws. A second call would succeed, so a count of 1 proves that
        // there was none.
        if (++setups == 1)
            throw std::logic_error("setup failed");
        return true;
    };
    // Capturing starts before the program does, so that everything the draw thread prints from
    // start-up on is included.
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, StartGui(app));
    app.onRunOnce = [&] {
        if (app.drawOnceCalls > 30)
            app.terminate(DEFAULT, false);
        return 0;
    };
    RunToEnd(app);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(std::string::npos, out.find("Std exception: frame failed\n"));
    EXPECT_NE(std::string::npos, out.find("Unknown exception\n"));
    EXPECT_NE(std::string::npos, out.find("Std exception: setup failed\n"));
    EXPECT_GT(app.drawOnceCalls, 30);
    EXPECT_EQ(1, setups) << "SetupGraphics is called once, even when it throws";
}

TEST_F(DrawThread, LoadThatThrowsReportsFailureAndTheProgramStillEnds)
{
    TestGuiModule::throwOnLoad = true;
    TestApplication app(&trail);
    testing::internal::CaptureStdout();
    // The requested Load result was 0, so the -1 can only come from the exception.
    EXPECT_EQ(-1, StartGui(app));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Std exception: no window today\n"));
    // Start-up goes on; the GUI module has no renderer, so its first frame fails and ends the program.
    RunToEnd(app);
    EXPECT_EQ(State::APP_QUIT, app.status());
}

TEST_F(DrawThread, DestroyingWithoutRunEndsCleanlyFromEveryStartupPoint)
{
    // The stages at which a start-up can break off. The application is destroyed at each of them
    // without Run ever being called.
    enum Point
    {
        AFTER_SETGUI,
        GUI_INIT_FAILED,
        AFTER_LOADGUI,
        TERMINATED_AFTER_LOADGUI,
    };
    for (Point point : {AFTER_SETGUI, GUI_INIT_FAILED, AFTER_LOADGUI, TERMINATED_AFTER_LOADGUI})
    {
        std::filesystem::remove(trail.Path());
        {
            // The inner block ends the application's life before the trail is read, so the events
            // of its destructor are included.
            TestApplication app(&trail);
            auto* db = new TestModule(&trail);
            db->Init(&app, "DBManager1", nullptr, 100);
            app.onInit = [&] {
                SDL_Init(SDL_INIT_VIDEO);
                // Non-null data makes SetGUI load the module at once, and Load returns the 1 it
                // points to, so SetGUI fails.
                int load = 1;
                if (point == GUI_INIT_FAILED)
                    EXPECT_NE(0, app.SetGUI<TestGuiModule>(&load)) << "Load with data fails at once";
                else
                    app.SetGUI<TestGuiModule>(nullptr);
                if (point == AFTER_LOADGUI || point == TERMINATED_AFTER_LOADGUI)
                    app.LoadGUI(nullptr);
                if (point == TERMINATED_AFTER_LOADGUI)
                    app.terminate(DEFAULT, false);
                return -1; // a later start-up step failed
            };
            // The -1 comes from the start-up callback and is the same for each point, so the
            // points differ only in how far the GUI got.
            EXPECT_EQ(-1, app.Init());
        }
        std::vector<std::string> lines = trail.Lines();
        EXPECT_EQ(1u, trail.Starting("Unload DBManager1").size()) << "point " << point;
        EXPECT_EQ(1u, trail.Starting("deleted GUI").size()) << "point " << point;
        EXPECT_TRUE(trail.Starting("background").empty()) << "no end command without Run";
        EXPECT_TRUE(trail.Starting("run").empty());
        // Run would have shut SDL down; here the test does it, so that each point starts without
        // SDL.
        SDL_Quit();
    }
}

TEST_F(DrawThread, RefusedGuiModuleIsDeletedAndTheProgramTerminates)
{
    TestApplication app(&trail);
    SDL_Init(SDL_INIT_VIDEO);
    auto* squatter = new TestModule(&trail);
    squatter->Init(&app, "GUI12", nullptr, 0); // "GUI1" is its beginning: the name is taken
    // The -2 is the registry's answer to a taken name. SetGUI then deletes the module it created,
    // forgets it, and sets the program to terminate, since it cannot go on without a GUI.
    EXPECT_EQ(-2, app.SetGUI<TestGuiModule>(nullptr));
    EXPECT_EQ(nullptr, app.GUI());
    EXPECT_EQ(1u, trail.Starting("deleted GUI").size());
    EXPECT_EQ(State::APP_TERMINATE, app.status());
    // Run is not called, so the test has the remaining module unloaded itself, before SDL goes
    // down.
    app.DestroyModules();
    SDL_Quit();
}

// A window size change only asks the GUI module to read its size again before its next frame: SDL's
// own handling of it would use the renderer on the thread that takes the events.
TEST_F(DrawThread, WindowResizeEventAsksTheGuiToReadItsSizeAgain)
{
    TestApplication app(&trail);
    ASSERT_EQ(0, StartGui(app));
    for (int i = 0; i < 20; ++i)
    {
        SDL_Event resized{};
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        int before = TestGuiModule::refreshes;
        SDL_PushEvent(&resized);
        // The count must have risen as soon as the push returns, before an event is taken from the
        // queue.
        EXPECT_GT(TestGuiModule::refreshes, before);
        // Empties the queue and makes sure the size change is not among the events handed out,
        // since it was already dealt with during the push.
        while (app.ProcessNextEvent() == 1)
            EXPECT_FALSE(app.GetLastEvent().type == SDL_WINDOWEVENT &&
                         app.GetLastEvent().window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
    }
    app.terminate(DEFAULT, false);
    RunToEnd(app);
}

TEST_F(DrawThread, SigtermEndsAfterTheHandshakeThenRestartsWithTheSignalAsExitStatus)
{
    // The fast style forks without starting the test again, so the child writes to the same trail
    // file that the parent reads afterwards. A restarted test would get a temporary directory of
    // its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", nullptr);
    // Runs in the child process. Exit code 98 means that the start-up failed and 99 that Run
    // returned; neither can be mistaken for the expected signal number.
    auto runAndRaise = [this] {
        TestApplication app(&trail);
        auto* db = new TestModule(&trail);
        db->Init(&app, "DBManager1", nullptr, 100);
        if (StartGui(app) != 0)
            std::_Exit(98);
        app.onRunOnce = [&] {
            // The signal is raised on a running program, and only while none has been noted, so
            // repeated passes do not send it again.
            if (app.status() == State::APP_RUNNING && app.runOnceCalls > 5 && app.QuitSignal() == 0)
                raise(SIGTERM);
            return 0;
        };
        app.Run();
        std::_Exit(99);
    };
    // The process has to exit normally with the signal's number as its status; being killed by the
    // signal would not match.
    EXPECT_EXIT(runAndRaise(), ::testing::ExitedWithCode(SIGTERM), "");

    // The handshake (RequestClose, ReadyToExit, Close) is complete before the first restart
    // command. The GUI is then unloaded before DBManager1, which has priority 100 and is the last
    // to go, and the second command follows when SDL is down.
    std::vector<std::string> expected = {"Init",
                                         "Load GUI",
                                         "Startup",
                                         "SetupGraphics",
                                         "RequestClose DBManager1",
                                         "ReadyToExit DBManager1",
                                         "Close DBManager1",
                                         "background 2 restart-cmd (SDL up)",
                                         "Destroy",
                                         "Unload GUI",
                                         "deleted GUI",
                                         "Unload DBManager1",
                                         "deleted DBManager1",
                                         "run restart-cmd (SDL down)"};
    EXPECT_EQ(expected, trail.Lines());
}
