// The application's main loop without a GUI module: start-up, RunOnce pacing, actions and tasks on
// the main thread, deferred calls, the close handshake and the end.

#include "TApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "CommandRecorder.h"
#include "EventTrail.h"
#include "FakeClock.h"
#include "MyUtils.h"
#include "TActionHandler.h"
#include "TLoopBeats.h"
#include "TTimedTaskHandler.h"
#include "TempDir.h"
#include "TestApplication.h"

using namespace kivra_sdl2;
using State = TApplication::ApplicationState;

namespace
{

// Members are built top down and destroyed bottom up: the trail needs the directory's path and the
// application holds a pointer to the trail, so the application has to stay declared after both.
class MainLoop : public ::testing::Test
{
protected:
    CommandRecorder recorder;
    TempDir dir;
    EventTrail trail{dir / "trail"};
    TestApplication app{&trail};

    // Ends the program from RunOnce once `done` holds.
    void EndWhen(std::function<bool()> done, int result = 1)
    {
        // The hook keeps its own copies of `done` and `result`, so callers may pass temporaries.
        // It runs once per RunOnce and returns 0 until `done` holds. What `done` captures by
        // reference must outlive the run.
        app.onRunOnce = [this, done, result] {
            if (!done())
                return 0;
            app.terminate(DEFAULT, false);
            return result;
        };
    }
};

} // namespace

TEST_F(MainLoop, RunWithoutGuiStartsRunsAndEndsThroughDestroyOnce)
{
    std::vector<State> states;
    app.onStateChanged = [&](State s) { states.push_back(s); };
    // The counter already includes the current call when the hook runs. Calls 1 and 2 return 0,
    // call 3 terminates and returns 5, and that 5 is what Run must hand back.
    EndWhen([this] { return app.runOnceCalls == 3; }, 5);

    ASSERT_EQ(0, app.Init());
    EXPECT_EQ(5, app.Run());

    EXPECT_EQ(State::APP_QUIT, app.status());
    EXPECT_EQ(1, app.destroyCalls);
    EXPECT_EQ((std::vector<std::string>{"Init", "Startup", "Destroy"}), trail.Lines());
    // Ending with terminate(..., false) goes straight from APP_RUNNING to APP_TERMINATE;
    // APP_SHUTTING_DOWN belongs to the graceful end and must not show up here.
    std::vector<State> expected = {State::APP_LOADING_2, State::APP_STARTUP, State::APP_RUNNING,
                                   State::APP_TERMINATE, State::APP_QUIT};
    EXPECT_EQ(expected, states);
    // Without a GUI module there is no restart or shutdown command at the end.
    EXPECT_TRUE(recorder.Lines().empty());
    // The callback writes into the local `states`, which dies before the fixture's application
    // does. Clearing it keeps a state change during teardown from touching a dead vector.
    app.onStateChanged = nullptr;
}

TEST_F(MainLoop, RunOnceIsCalledAtMostOncePerLogicInterval)
{
    // A tick counter that moves one millisecond at every reading: the main thread is its only reader,
    // so the loop sees the same time whatever the machine's speed.
    std::atomic<Uint32> now{5000};
    // The first reading gives 5001, and time then passes only through further readings, including
    // the one the end condition makes below.
    MyUtils::SetTickSource([&now] { return ++now; });
    app.SetLogicInterval(25);
    std::vector<Uint32> ticks;
    EndWhen([&] {
        ticks.push_back(MyUtils::GetTicks());
        return ticks.size() == 6;
    });

    app.Init();
    app.Run();
    // The tick source refers to the local `now`, so it has to be removed before this test returns.
    MyUtils::SetTickSource(nullptr);

    ASSERT_EQ(6u, ticks.size());
    for (size_t i = 1; i < ticks.size(); ++i)
    {
        // Each reading costs a millisecond, so the loop's own readings add to the gap. The 30 on
        // top of the interval leaves room for them: after a call at 5030 the next may come from
        // 5055 to 5084.
        EXPECT_GE(ticks[i] - ticks[i - 1], 25u) << "call " << i;
        EXPECT_LT(ticks[i] - ticks[i - 1], 25u + 30u) << "call " << i << ": not called when due";
    }
}

TEST_F(MainLoop, ActionsAndTasksRunOnTheThreadsAndLocksOfTheirKind)
{
    // The fields are atomic because the asynchronous action fills its record on another thread
    // while the end condition reads it on the main thread.
    struct Seen
    {
        std::atomic<int> runs{0};
        std::atomic<bool> onMain{false};
        std::atomic<bool> drawLockFree{false};
    } normalAction, safeAction, asyncAction, normalTask, safeTask;
    // `runs` is raised last: once the end condition sees a run counted, the two flags of that run
    // are already stored.
    auto look = [this](Seen& seen) {
        seen.onMain = app.IsInMainThread();
        seen.drawLockFree = app.DrawLockFreeElsewhere();
        ++seen.runs;
    };
    auto handler = [&](Seen& seen) {
        return new TahLambda([&seen, look](std::string, void*) { look(seen); }, TActionHandler::ahtExecuteEndless);
    };
    // All three listeners share one action name, so the single GenerateAction with ACTION_ANY
    // below has to reach every kind.
    app.AddActionListener("TestAction", handler(normalAction), ACTION_NORMAL);
    app.AddActionListener("TestAction", handler(safeAction), ACTION_THREAD_SAFE);
    app.AddActionListener("TestAction", handler(asyncAction), ACTION_ASYNC);
    app.AddTimedTask(new TtthLambda([&] { look(normalTask); }, 5, TTimedTaskHandler::ENDLESS, "normal"), TASK_NORMAL);
    app.AddTimedTask(new TtthLambda([&] { look(safeTask); }, 5, TTimedTaskHandler::ENDLESS, "safe"),
                     TASK_THREAD_SAFE);

    // The action is raised off the main thread and the raiser is joined before Init. The onMain
    // checks therefore show that the loop ran the normal and thread-safe listeners, not the thread
    // that raised the action.
    std::thread raiser([this] { app.GenerateAction("TestAction", nullptr, ACTION_ANY); });
    raiser.join();
    // The action is raised once, so one run per listener is enough; the tasks must run at least
    // twice, which shows that they repeat.
    EndWhen([&] {
        return normalAction.runs > 0 && safeAction.runs > 0 && asyncAction.runs > 0 && normalTask.runs > 1 &&
               safeTask.runs > 1;
    });
    app.Init();
    app.Run();

    EXPECT_TRUE(normalAction.onMain);
    EXPECT_FALSE(normalAction.drawLockFree) << "normal actions run inside the draw lock";
    EXPECT_TRUE(safeAction.onMain);
    EXPECT_TRUE(safeAction.drawLockFree) << "thread-safe actions run outside the draw lock";
    EXPECT_FALSE(asyncAction.onMain) << "asynchronous actions run on a thread of their own";
    EXPECT_TRUE(normalTask.onMain);
    EXPECT_FALSE(normalTask.drawLockFree);
    EXPECT_TRUE(safeTask.onMain);
    EXPECT_TRUE(safeTask.drawLockFree);
}

TEST_F(MainLoop, ExceptionsOfTheLogicArePrintedAndTheLoopGoesOn)
{
    // Call 1 throws a std::exception, call 2 an int that only a catch-all can take, and call 3
    // ends the loop. Each exception may cost no more than its own call.
    app.onRunOnce = [this]() -> int {
        int call = app.runOnceCalls;
        if (call == 1)
            throw std::runtime_error("logic failed");
        if (call == 2)
            throw 42;
        app.terminate(DEFAULT, false);
        return 0;
    };
    app.Init();
    testing::internal::CaptureStdout();
    app.Run();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(std::string::npos, out.find("Std exception: logic failed\n"));
    EXPECT_NE(std::string::npos, out.find("Unknown exception\n"));
    EXPECT_EQ(3, app.runOnceCalls);
}

TEST_F(MainLoop, GracefulEndAsksTheModulesInReverseOrderUntilAllAreReady)
{
    // The modules are added in the order first, second. The close walk starts at the end of the
    // list, so the unready `second` holds up `first`.
    auto* first = new TestModule(&trail);
    first->Init(&app, "first", nullptr, 10);
    auto* second = new TestModule(&trail);
    second->Init(&app, "second", nullptr, 5);
    second->ready = false;
    std::atomic<int> passesWhileBlocked{0};
    bool canExit = false;
    app.onCanExit = [&] { return canExit; };
    // Call 1 asks for a graceful end. Each later call in APP_SHUTTING_DOWN raises the counter,
    // even when the comparison with 5 fails. The fifth such call makes `second` ready; the next
    // raises the counter to 6, fails the comparison and falls through to set `canExit`.
    app.onRunOnce = [&] {
        if (app.runOnceCalls == 1)
            app.terminate(RESTART, true);
        else if (app.status() == State::APP_SHUTTING_DOWN && ++passesWhileBlocked == 5)
            second->ready = true;
        else if (passesWhileBlocked > 5)
            canExit = true;
        return 0;
    };

    app.Init();
    EXPECT_EQ(0, app.Run());

    std::vector<std::string> lines = trail.Lines();
    auto firstClose = std::find(lines.begin(), lines.end(), "Close first");
    auto secondClose = std::find(lines.begin(), lines.end(), "Close second");
    ASSERT_NE(lines.end(), firstClose);
    ASSERT_NE(lines.end(), secondClose);
    EXPECT_LT(secondClose, firstClose) << "walked from the end of the list";
    // While "second" was not ready, "first" (behind it in the walk) was never asked.
    auto firstAsked = std::find(lines.begin(), lines.end(), "ReadyToExit first");
    EXPECT_LT(secondClose, firstAsked);
    // The lists are compared whole, so each module must get exactly one RequestClose, although
    // `second` stayed unready over several passes.
    EXPECT_EQ((std::vector<std::string>{"RequestClose second", "RequestClose first"}), trail.Starting("RequestClose"));
    EXPECT_EQ((std::vector<std::string>{"Unload second", "Unload first"}), trail.Starting("Unload"));
    EXPECT_EQ(RESTART, app.GetTerminationType());
}

TEST_F(MainLoop, BlockedGracefulEndCanStillBeEndedAtOnce)
{
    auto* stubborn = new TestModule(&trail);
    stubborn->Init(&app, "stubborn", nullptr, 0);
    stubborn->ready = false;
    // The module never becomes ready, so the graceful request of call 1 cannot complete. RunOnce
    // still being called is what lets call 20 replace it with an immediate end.
    app.onRunOnce = [&] {
        if (app.runOnceCalls == 1)
            app.terminate(DEFAULT, true);
        if (app.runOnceCalls == 20)
            app.terminate(SHUTDOWN, false);
        return 0;
    };
    app.Init();
    app.Run();

    // The immediate end skips Close for the module that was not ready, but still unloads it.
    EXPECT_TRUE(trail.Starting("Close").empty());
    EXPECT_EQ(std::vector<std::string>{"Unload stubborn"}, trail.Starting("Unload"));
    EXPECT_EQ(State::APP_QUIT, app.status());
}

TEST_F(MainLoop, DeferRunsAtOnceOnTheMainThreadOrInTheNextRun)
{
    std::vector<std::string> order;
    // This thread counts as the main thread even before Init, so the call runs inside Defer.
    // Passing true as the second argument, as below, queues it even here.
    app.Defer([&] { order.push_back("now"); });
    EXPECT_EQ(std::vector<std::string>{"now"}, order);

    // A call queued by a queued call runs in the same run only when others were still queued behind
    // its parent.
    app.Defer([&] {
        order.push_back("A");
        app.Defer([&] { order.push_back("C"); });
    }, true);
    app.Defer([&] { order.push_back("B"); }, true);
    EXPECT_EQ(std::vector<std::string>{"now"}, order);
    app.ExecuteDeferredMethods();
    EXPECT_EQ((std::vector<std::string>{"now", "A", "B", "C"}), order);

    order.clear();
    app.Defer([&] {
        order.push_back("A");
        app.Defer([&] { order.push_back("C"); });
    }, true);
    // A is alone in the queue, so the C it adds is left for the second run.
    app.ExecuteDeferredMethods();
    EXPECT_EQ(std::vector<std::string>{"A"}, order);
    app.ExecuteDeferredMethods();
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), order);
}

TEST_F(MainLoop, WaitingDeferReturnsOnlyAfterTheCallRanEvenWhenItThrows)
{
    std::atomic<int> ran{0};
    std::atomic<bool> ranOnMain{true};
    std::atomic<bool> workerDone{false};
    std::thread worker;
    // The worker starts from the startup hook, so its waiting calls depend on the main loop to run
    // them. If one never returned, `workerDone` would stay false and the loop would not end.
    app.onStartup = [&] {
        worker = std::thread([&] {
            app.Defer([&] {
                // The flag starts true and is combined with each result, so a single run off the
                // main thread would leave it false.
                ranOnMain = ranOnMain && app.IsInMainThread();
                ++ran;
            }, false, true);
            EXPECT_EQ(1, ran);
            app.Defer([&] {
                ++ran;
                // The count is raised before the throw, so the 2 expected below shows that the
                // call ran and its caller was woken despite the exception.
                throw std::runtime_error("deferred call failed");
            }, false, true);
            EXPECT_EQ(2, ran);
            app.Defer(nullptr, false, true); // an empty call still wakes its caller
            workerDone = true;
        });
    };
    EndWhen([&] { return workerDone.load(); });
    app.Init();
    app.Run();
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(MainLoop, WaitingDeferWakesWhenTheLoopEndsWithoutRunningIt)
{
    // Another thread holds the draw lock for the whole run: the main loop never gets to its queue.
    std::promise<void> locked, release;
    std::thread holder([&] {
        app.lockDrawMutex();
        locked.set_value();
        release.get_future().wait();
        app.unlockDrawMutex();
    });
    // Without this wait the main loop could take the draw lock before the holder and run the
    // queued call.
    locked.get_future().wait();

    std::atomic<bool> ran{false};
    std::thread waiter([&] { app.Defer([&] { ran = true; }, false, true); });
    std::thread ender([&] {
        app.waitForStatus(State::APP_RUNNING);
        // The pause gives the loop and the waiter time to block first, so that the end is what has
        // to wake the waiter.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        app.terminate(DEFAULT, false);
    });
    app.Init();
    app.Run();
    waiter.join(); // must return
    ender.join();
    // The lock is released only after Run and the waiter have returned, so neither can owe its
    // return to a freed lock.
    release.set_value();
    holder.join();
    EXPECT_FALSE(ran);

    // After the loop nothing waits any more.
    std::thread late([&] { app.Defer([] {}, false, true); });
    // This join returns only if a waiting Defer made after the end of the loop comes back by
    // itself.
    late.join();
}

TEST_F(MainLoop, WaitingDeferFromTheMainThreadDoesNotDeadlock)
{
    std::atomic<int> ran{0};
    app.onRunOnce = [&] {
        if (app.runOnceCalls == 1)
        {
            // Both flags are set: queue and wait. Waiting here would block the very thread that
            // has to run the call, so Defer must return with `ran` still 0; a later RunOnce sees 1
            // and ends the program.
            app.Defer([&] { ++ran; }, true, true);
            EXPECT_EQ(0, ran) << "queued, not waited for";
        }
        if (ran == 1)
            app.terminate(DEFAULT, false);
        return 0;
    };
    app.Init();
    app.Run();
    EXPECT_EQ(1, ran);
}

// While nothing is due the loop sleeps, and whatever another thread hands it wakes it at once. The
// clock stands still, so neither RunOnce nor a task of its own comes due: only the hand-in can wake the
// loop. Each way ends the program from the work it hands in.
struct HandIn
{
    // The name also becomes the test's suffix, so it has to be unique and made of characters
    // googletest accepts in test names.
    const char* name;
    // Prepares the application before it runs; returns what the other thread does while it runs.
    std::function<std::function<void()>(TestApplication& app, std::function<void()> end)> prepare;
};

// googletest finds this overload by argument type and prints the name in messages instead of the
// object's bytes.
void PrintTo(const HandIn& handIn, std::ostream* out)
{
    *out << handIn.name;
}

// MainLoop already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class IdleMainLoop : public MainLoop, public ::testing::WithParamInterface<HandIn>
{
};

TEST_P(IdleMainLoop, WakesForWorkHandedInFromAnotherThread)
{
    FakeClock clock(5000);
    // At most one sleep of 20 s before RunOnce would see the clock that the guard below moves.
    app.SetLogicInterval(20000);
    std::atomic<bool> handedInWorkRan{false};
    auto end = [this, &handedInWorkRan] {
        handedInWorkRan = true;
        app.terminate(DEFAULT, false);
    };
    std::function<void()> handIn = GetParam().prepare(app, end);
    EndWhen([] { return true; }); // only when the guard moved the clock

    std::atomic<uint64_t>& passes = TLoopBeats::Instance().MainLoopPasses;
    // The counter belongs to a shared instance and may already have counted earlier runs, so the
    // first pass is recognised by a change from this value, not by a fixed number.
    const uint64_t passesBefore = passes.load();
    std::thread other([&] {
        app.waitForStatus(State::APP_RUNNING);
        // After its first pass the loop has nothing to do: the hand-in comes while it sleeps.
        while (passes.load() == passesBefore)
            std::this_thread::yield();
        handIn();
    });
    std::promise<void> ended;
    std::atomic<bool> clockMoved{false};
    std::thread guard([&] {
        // This timeout runs on real time, as the fake clock stands still. When the run ends in
        // time, the promise releases the guard early.
        if (ended.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return;
        clockMoved = true;
        // The jump exceeds both the 20000 logic interval and the 60000 task period. A loop that
        // missed its wake-up then reaches RunOnce and ends, so the test fails at the check below
        // instead of hanging.
        clock.Advance(1000000);
    });
    app.Init();
    app.Run();
    ended.set_value();
    other.join();
    guard.join();
    EXPECT_FALSE(clockMoved) << "the loop slept on until RunOnce came due";
    EXPECT_TRUE(handedInWorkRan);
}

INSTANTIATE_TEST_SUITE_P(
    EveryHandIn, IdleMainLoop,
    ::testing::Values(
        HandIn{"Action",
               [](TestApplication& app, std::function<void()> end) -> std::function<void()> {
                   app.AddActionListener("WakeUp", new TahLambda([end](std::string, void*) { end(); },
                                                                 TActionHandler::ahtExecuteEndless),
                                         ACTION_NORMAL);
                   return [&app] { app.GenerateAction("WakeUp", nullptr, ACTION_ANY); };
               }},
        HandIn{"DeferredCall",
               [](TestApplication& app, std::function<void()> end) -> std::function<void()> {
                   return [&app, end] { app.Defer(end); };
               }},
        HandIn{"NewTask",
               [](TestApplication& app, std::function<void()> end) -> std::function<void()> {
                   // The task is armed before the loop runs, so adding it is the only step left to
                   // the other thread.
                   auto* task = new TtthLambda(end, 0, TTimedTaskHandler::EXECUTE_ONCE, "wake");
                   task->EnableAndExecuteImmediate();
                   return [&app, task] { app.AddTimedTask(task, TASK_THREAD_SAFE); };
               }},
        HandIn{"TaskMadeDue",
               [](TestApplication& app, std::function<void()> end) -> std::function<void()> {
                   TTimedTaskRef task = app.AddTimedTask(
                       new TtthLambda(end, 60000, TTimedTaskHandler::ENDLESS, "wake"), TASK_NORMAL);
                   // The task is already listed but disabled, so it cannot come due by itself. The
                   // other thread only enables it through the captured reference, which must wake
                   // the loop without anything being added.
                   task.Disable();
                   return [task] { task.EnableAndExecuteImmediate(); };
               }},
        HandIn{"Terminate",
               [](TestApplication&, std::function<void()> end) -> std::function<void()> { return end; }}),
    [](const ::testing::TestParamInfo<HandIn>& info) { return std::string(info.param.name); });
