// The application object before Run: construction from the environment, the state machine and its
// waiters, and destruction from every state.

#include "TApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "CommandRecorder.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TestApplication.h"

using kivra_sdl2::TApplication;
using State = TApplication::ApplicationState;

// A value counts by the number it begins with, leading blanks skipped: "25fps" gives 25 and " 40"
// gives 40. Zero, a negative number, plain text, an empty value or no value at all gives the
// default, 60 for FPS and 1000 for CPU_FPS.
TEST(ApplicationEnvironment, FrameAndLoopRatesFallBackWhenNotPositiveNumbers)
{
    struct Case
    {
        const char* fps;
        const char* cpuFps;
        uint32_t targetFps;
        uint32_t targetFrequency;
    } cases[] = {
        {nullptr, nullptr, 60, 1000}, {"30", "500", 30, 500},  {"0", "0", 60, 1000},      {"abc", "x1", 60, 1000},
        {"-5", "-1", 60, 1000},       {"25fps", "2000", 25, 2000}, {" 40", "", 40, 1000},
    };
    for (const Case& c : cases)
    {
        // Both variables are set before the application is constructed. Locals are destroyed in
        // reverse order, so the application is gone before the environment is restored.
        ScopedEnv fps("FPS", c.fps);
        ScopedEnv cpu("CPU_FPS", c.cpuFps);
        TestApplication app;
        EXPECT_EQ(c.targetFps, app.GetTargetFPS()) << (c.fps ? c.fps : "unset");
        EXPECT_EQ(c.targetFrequency, app.GetTargetFrequency()) << (c.cpuFps ? c.cpuFps : "unset");
    }
}

TEST(ApplicationEnvironment, VsyncRebootAndLogFileSettings)
{
    // The whole text must equal "1": " 1" and "10" both begin or end with a 1 and still leave
    // vsync off.
    struct VsyncCase
    {
        const char* value;
        bool on;
    } vsyncCases[] = {{"1", true}, {nullptr, false}, {"yes", false}, {" 1", false}, {"10", false}};
    for (const VsyncCase& c : vsyncCases)
    {
        ScopedEnv vsync("VSYNC", c.value);
        TestApplication app;
        EXPECT_EQ(c.on, app.GetVSync()) << (c.value ? c.value : "unset");
    }

    // The variable disables, so the result is inverted. Unset, empty and "0" keep the reboot;
    // other text switches it off. The comparison is by text and not by number, which is why "00"
    // disables it although its value is zero.
    struct RebootCase
    {
        const char* value;
        bool reboot;
    } rebootCases[] = {{nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"no", false}, {"00", false}};
    for (const RebootCase& c : rebootCases)
    {
        ScopedEnv disable("DISABLE_REBOOT_ON_EXIT", c.value);
        TestApplication app;
        EXPECT_EQ(c.reboot, app.RebootOnExit()) << (c.value ? c.value : "unset");
    }

    {
        ScopedEnv log("LOG_FILENAME", nullptr);
        TestApplication app;
        EXPECT_EQ("tmpLog.txt", app.LogFile());
    }
    {
        // Blanks and tabs at both ends are cut off, so a padded setting still names the right
        // file.
        ScopedEnv log("LOG_FILENAME", "  logs/app.log \t");
        TestApplication app;
        EXPECT_EQ("logs/app.log", app.LogFile());
    }
}

TEST(ApplicationObject, GlobalPointerLivesWithTheObject)
{
    EXPECT_EQ(nullptr, kivra_sdl2::pApp);
    {
        TestApplication app;
        EXPECT_EQ(&app, kivra_sdl2::pApp);
        // The application itself is the parameter manager. The expected address is that of its
        // TParamMan base, which need not equal the address of the whole object.
        EXPECT_EQ(static_cast<kivra_sdl2::TParamMan*>(&app), kivra_sdl2::GetParamManager());
        EXPECT_TRUE(app.IsInMainThread());
        EXPECT_FALSE(app.IsInDrawThread());
        EXPECT_EQ(State::APP_INITIALIZING, app.status());
    }
    EXPECT_EQ(nullptr, kivra_sdl2::pApp);
}

// The name must match in case and length. One application serves all cases, so the unknown names
// at the end, which follow MIRVANO with flavour 9, also show that a failed match puts the global
// back to 0.
TEST(ApplicationObject, TerminalFlavourByExactName)
{
    TestApplication app;
    struct Case
    {
        const char* name;
        int32_t flavour;
    } cases[] = {{"QUORVEL", 1}, {"DRENT", 2}, {"DRENT2", 3}, {"PELUX", 4},  {"OXU", 5},   {"TALV", 6},
                 {"TAVRUNE", 7}, {"VULDEK", 8}, {"MIRVANO", 9}, {"drent2", 0}, {"DRENT2 ", 0}, {"", 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.flavour, app.SetTerminalFlavour(c.name)) << c.name;
        EXPECT_EQ(c.flavour, static_cast<int32_t>(kivra_sdl2::TerminalFlavour)) << c.name;
    }
}

TEST(ApplicationState, MovesOnlyForwardAndReportsEveryChange)
{
    TestApplication app;
    std::vector<State> changes;
    app.onStateChanged = [&](State s) { changes.push_back(s); };

    app.setStatus(State::APP_LOADING_2);
    app.setStatus(State::APP_LOADING);   // lower: nothing
    app.setStatus(State::APP_LOADING_2); // equal: nothing
    app.advanceStatus();
    EXPECT_EQ(State::APP_STARTUP, app.status());
    // Without a graceful end the state goes straight to APP_TERMINATE, with no shutting-down state
    // reported in between.
    app.terminate(kivra_sdl2::SHUTDOWN, false);
    app.advanceStatus(); // from APP_TERMINATE: nothing
    EXPECT_EQ(State::APP_TERMINATE, app.status());
    EXPECT_EQ(kivra_sdl2::SHUTDOWN, app.GetTerminationType());
    app.terminate(kivra_sdl2::RESTART, true); // the type is stored, the state does not go back
    EXPECT_EQ(kivra_sdl2::RESTART, app.GetTerminationType());
    EXPECT_EQ(State::APP_TERMINATE, app.status());
    app.setStatus(State::APP_QUIT);
    app.setStatus(State::APP_QUIT);

    std::vector<State> expected = {State::APP_LOADING_2, State::APP_STARTUP, State::APP_TERMINATE, State::APP_QUIT};
    EXPECT_EQ(expected, changes);
    // The callback writes into the vector, which was declared after the application and is
    // therefore destroyed before it. Clearing the callback keeps a late state change in the
    // destructor from reaching a dead vector.
    app.onStateChanged = nullptr;
}

TEST(ApplicationState, EveryWaiterWakesAndLaterWaitersPassAtOnce)
{
    TestApplication app;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 6; ++i)
        waiters.emplace_back([&] {
            app.waitForStatus(State::APP_STARTUP);
            ++woken;
        });
    // Waiters of a state that is passed over wake as well.
    std::thread skipped([&] {
        app.waitForStatus(State::APP_LOADING_GRAPHICS);
        ++woken;
    });

    // No start signal is needed for the threads: one that begins to wait after this call finds its
    // state already passed and returns at once.
    app.setStatus(State::APP_STARTUP_GRAPHICS);
    for (std::thread& t : waiters)
        t.join();
    skipped.join();
    EXPECT_EQ(7, woken);

    app.waitForStatus(State::APP_STARTUP); // already passed: returns at once
}

// APP_QUIT lies beyond APP_TERMINATE and is not reached here, yet its waiter must return. A
// failure shows as a hang in join, not as a failed check.
TEST(ApplicationState, TerminationReleasesWaitersOfAnyState)
{
    TestApplication app;
    std::thread waiter([&] { app.waitForStatus(State::APP_QUIT); });
    app.terminate(kivra_sdl2::DEFAULT, false);
    waiter.join();
    app.waitForStatus(State::APP_RUNNING);
    SUCCEED();
}

TEST(ApplicationState, GracefulEndWaitersWaitForTheHandshake)
{
    TestApplication app;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        app.waitForStatus(State::APP_TERMINATE);
        woke = true;
    });
    app.terminate(kivra_sdl2::DEFAULT, true);
    EXPECT_TRUE(app.shuttingDown());
    app.waitForStatus(State::APP_RUNNING); // passed
    EXPECT_FALSE(woke);
    // This step stands for the end of the handshake: it moves the state from shutting down to
    // APP_TERMINATE, which the waiter needs.
    app.advanceStatus();
    waiter.join();
    EXPECT_TRUE(woke);
}

// Destroying the application stops its draw thread first, whatever state it stands in: a program whose
// Init failed ends cleanly, its modules unloaded and no machine command run.
TEST(ApplicationDestruction, EndsCleanlyFromEveryStateWithoutRun)
{
    CommandRecorder recorder;
    TempDir dir;
    for (int s = State::APP_INITIALIZING; s <= static_cast<int>(State::APP_QUIT); ++s)
    {
        // Each state gets its own trail file, so the lines of one round cannot mix with those of
        // another.
        EventTrail trail(dir / ("trail" + std::to_string(s)));
        {
            // The inner block destroys the application before the trail is read, since the unload
            // and delete lines are written by its destructor.
            TestApplication app(&trail);
            app.onInit = [&] { return -1; };
            // The test does not delete the module: the application does, as the "deleted" line
            // shows.
            auto* module = new TestModule(&trail);
            module->Init(&app, "DBManager1", nullptr, 100);
            EXPECT_EQ(-1, app.Init());
            app.setStatus(static_cast<State>(s));
        }
        EXPECT_EQ((std::vector<std::string>{"Init", "Unload DBManager1", "deleted DBManager1"}), trail.Lines())
            << "state " << s;
    }
    EXPECT_TRUE(recorder.Lines().empty());
}
