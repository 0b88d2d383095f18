/*
 * Tests the timed task manager by moving a fake clock by hand and calling ProcessTasks, so each
 * expected run is an exact tick. An added task is first staged and joins its set at the next pass
 * of its type; a pass runs what is due and deletes or hands back what is used up or marked for
 * removal. Callers hold references that go empty when the task is deleted, and counters in the
 * tasks show when that happens. One test passes tasks between two threads, and the last two cover
 * tasks with a thread of their own, which use real time.
 */
#include "TTaskMan.h"

#include "FakeClock.h"
#include "TLogManager.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_timer.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kivra_sdl2;

namespace
{
// A function-object task that counts its destructions, so a test can see it freed exactly once.
class CountedTask : public TtthLambda
{
public:
    // Holds only a reference to the counter, so the counter must outlive the task. It is atomic
    // because one test deletes tasks on another thread.
    CountedTask(std::function<void()> run, Uint32 interval, TTaskType type, std::atomic<int>& destroyed)
        : TtthLambda(std::move(run), interval, type, "CountedTask"),
          mDestroyed(destroyed)
    {
    }
    ~CountedTask() override { ++mDestroyed; }

private:
    std::atomic<int>& mDestroyed;
};

// A task that keeps its phase (the real-time variant of the run rule).
class RealTimeTask : public TtthLambda
{
public:
    RealTimeTask(std::function<void()> run, Uint32 interval)
        : TtthLambda(std::move(run), interval, ENDLESS, "RealTimeTask")
    {
        // After a run, the start of the next interval moves on by exactly one interval instead of
        // to the current tick.
        RealTime = true;
    }
};

// The object a member task calls into; it records the ticks of its calls.
class Ticker
{
public:
    virtual ~Ticker() = default;
    // Virtual, so that a task built from &Ticker::Tick can be shown to reach an override.
    virtual void Tick() { Runs.push_back(MyUtils::GetTicks()); }
    int Count() { return static_cast<int>(Runs.size()); }
    std::vector<Uint32> Runs;
};

// Records 0, a tick the fixture's clock never shows, so its entry can't be mistaken for one made
// by the base class.
class LoudTicker : public Ticker
{
public:
    void Tick() override { Runs.push_back(0); }
};

class TaskManTest : public ::testing::Test
{
protected:
    // The fake clock starts at tick 5000, the base of the expected ticks in the fixture's tests.
    TaskManTest() : mClock(5000) { mLog.Init(mFolder / "tasks.log"); }
    ~TaskManTest() override { mLog.Destroy(); }

    // One pass every millisecond from now until the given tick.
    void RunUntil(Uint32 tick, TimedTaskType type = TASK_NORMAL)
    {
        // The clock moves before each pass: from 5000, RunUntil(5040) makes passes at 5001 up to
        // and including 5040. If the tick is already reached, no pass is made.
        while (mClock.Now() < tick)
        {
            mClock.Advance(1);
            mTasks.ProcessTasks(type);
        }
    }

    // The manager takes the task but not the ticker, so the ticker must stay alive for as long as
    // the task may still run.
    TTimedTaskRef AddTicker(Ticker& ticker, Uint32 interval, TTimedTaskHandler::TTaskType kind,
                            TimedTaskType type = TASK_NORMAL)
    {
        return mTasks.AddTimedTask(new TtthMember<Ticker>(&ticker, &Ticker::Tick, interval, kind, "Ticker::Tick"),
                                   type);
    }

    FakeClock mClock;
    TempDir mFolder;
    TLogManager mLog;
    TTaskMan mTasks;
};
} // namespace

// A task's label names it and the interval it runs at, whatever interval it is given.
TEST(TimedTaskLabel, IsTheNameAndTheInterval)
{
    for (Uint32 interval : {0u, 10u, 60000u})
    {
        TtthLambda task([] {}, interval, TTimedTaskHandler::ENDLESS, "Panel::Slide");
        EXPECT_EQ("Panel::Slide, " + std::to_string(interval), task.GetName());
    }
}

TEST_F(TaskManTest, EndlessTaskRunsStrictlyAfterItsIntervalCountedFromEachRun)
{
    Ticker ticker;
    AddTicker(ticker, 1000, TTimedTaskHandler::ENDLESS);
    RunUntil(8100);
    // Due means more than 1000 ticks have gone by, so the first run is at 6001. The next interval
    // counts from that run, which gives 7002 and then 8003.
    EXPECT_EQ((std::vector<Uint32>{6001, 7002, 8003}), ticker.Runs);
}

TEST_F(TaskManTest, LatePassRunsOnceAndShiftsThePhase)
{
    Ticker ticker;
    AddTicker(ticker, 100, TTimedTaskHandler::ENDLESS);
    // 101 ticks after the start at 5000, the first tick at which an interval of 100 is over.
    mClock.Set(5101);
    mTasks.ProcessTasks(TASK_NORMAL);
    // Four intervals late: one run, no catching up.
    mClock.Set(5600);
    mTasks.ProcessTasks(TASK_NORMAL);
    mTasks.ProcessTasks(TASK_NORMAL);
    // Exactly 100 ticks after the run at 5600 is still too early; the task runs at 5701.
    mClock.Set(5700);
    mTasks.ProcessTasks(TASK_NORMAL);
    mClock.Set(5701);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ((std::vector<Uint32>{5101, 5600, 5701}), ticker.Runs);
}

TEST_F(TaskManTest, RealTimeTaskKeepsItsPhaseAndCatchesUp)
{
    std::vector<Uint32> runs;
    mTasks.AddTimedTask(new RealTimeTask([&] { runs.push_back(MyUtils::GetTicks()); }, 100), TASK_NORMAL);
    mClock.Set(5350);
    // A pass runs a task at most once, so catching up takes one pass for each missed interval. The
    // last two of the five passes find nothing due, as only 50 ticks remain.
    for (int pass = 0; pass < 5; ++pass)
        mTasks.ProcessTasks(TASK_NORMAL);
    // Each run moves the start by exactly the interval: due after 5100, 5200 and 5300, so three runs.
    EXPECT_EQ((std::vector<Uint32>{5350, 5350, 5350}), runs);
}

TEST_F(TaskManTest, TaskBuiltLongBeforeRegistrationRunsAtTheFirstPass)
{
    mClock.Set(2000);
    Ticker ticker;
    // The interval counts from construction, not from registration: at the first pass 8000 ticks
    // have gone by, well over 1000.
    auto* task = new TtthMember<Ticker>(&ticker, &Ticker::Tick, 1000, TTimedTaskHandler::ENDLESS, "Ticker::Tick");
    mClock.Set(10000);
    mTasks.AddTimedTask(task, TASK_NORMAL);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ((std::vector<Uint32>{10000}), ticker.Runs);
}

// Tasks whose runs are used up after one run: freed by the manager exactly once, and an owner that
// kept the reference and later disables and removes it (the usual destructor pattern) touches nothing.
class UsedUpTaskTest : public TaskManTest, public ::testing::WithParamInterface<TTimedTaskHandler::TTaskType>
{
};

TEST_P(UsedUpTaskTest, RunsOnceIsFreedOnceAndItsReferenceGoesEmpty)
{
    std::atomic<int> destroyed{0};
    int runs = 0;
    TTimedTaskRef kept = mTasks.AddTimedTask(new CountedTask([&] { ++runs; }, 10, GetParam(), destroyed), TASK_NORMAL);
    ASSERT_TRUE(kept);

    // With an interval of 10 the run falls on 5011, the last pass made here.
    RunUntil(5011);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1, destroyed.load()) << "deleted in the pass of its run";
    EXPECT_FALSE(kept.IsAlive());

    // Written as for a pointer, as owners' destructors do.
    EXPECT_TRUE(kept == nullptr);
    // The reference is already empty, and calls through it must do nothing rather than reach the
    // freed task. The later passes would show a second run or a second deletion.
    kept->Disable();
    mTasks.RemoveTimedTask(kept, true);
    EXPECT_FALSE(mTasks.IsTimedTaskValid(kept, TASK_NORMAL));
    kept = nullptr;
    EXPECT_FALSE(kept);
    RunUntil(5100);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1, destroyed.load());
}

INSTANTIATE_TEST_SUITE_P(OnceAndCount, UsedUpTaskTest,
                         ::testing::Values(TTimedTaskHandler::EXECUTE_ONCE, TTimedTaskHandler::EXECUTE_COUNT));

TEST_F(TaskManTest, CountNoFreeTaskStaysRegisteredUntilResetAndOutlivesTheManager)
{
    std::atomic<int> destroyed{0};
    int runs = 0;
    // The raw pointer is kept because a task of this kind is never deleted by the manager when its
    // runs are used up; the test must delete it itself.
    auto* task = new CountedTask([&] { ++runs; }, 10, TTimedTaskHandler::EXECUTE_COUNT_NO_FREE, destroyed);
    {
        TTaskMan manager;
        TTimedTaskRef kept = manager.AddTimedTask(task, TASK_DRAW);
        // The task runs once, 11 ticks in, and then sits idle in its set for the remaining passes,
        // still enabled and valid.
        for (int pass = 0; pass < 50; ++pass)
        {
            mClock.Advance(1);
            manager.ProcessTasks(TASK_DRAW);
        }
        EXPECT_EQ(1, runs);
        EXPECT_TRUE(kept.IsEnabled());
        EXPECT_TRUE(manager.IsTimedTaskValid(kept, TASK_DRAW));

        // Reset gives the used-up task its run back. Eleven ticks exceed the interval of 10 even
        // when counted from the reset, and the second pass shows that it is again good for one run
        // only.
        kept.Reset();
        mClock.Advance(11);
        manager.ProcessTasks(TASK_DRAW);
        manager.ProcessTasks(TASK_DRAW);
        EXPECT_EQ(2, runs);
    }
    EXPECT_EQ(0, destroyed.load()) << "the manager leaves it to its creator";
    EXPECT_FALSE(task->IsRegistered());
    delete task;
    EXPECT_EQ(1, destroyed.load());
}

TEST_F(TaskManTest, ManagerDestructorDeletesStagedAndActiveTasks)
{
    std::atomic<int> destroyed{0};
    TTimedTaskRef active;
    TTimedTaskRef staged;
    {
        TTaskMan manager;
        active = manager.AddTimedTask(new CountedTask([] {}, 10, TTimedTaskHandler::ENDLESS, destroyed), TASK_NORMAL);
        // This pass moves the first task from the staging area into its set. The second is added
        // afterwards and stays staged, so the destructor meets one of each.
        manager.ProcessTasks(TASK_NORMAL);
        staged = manager.AddTimedTask(new CountedTask([] {}, 10, TTimedTaskHandler::ENDLESS, destroyed), TASK_THREAD_SAFE);
    }
    EXPECT_EQ(2, destroyed.load());
    EXPECT_FALSE(active.IsAlive());
    EXPECT_FALSE(staged.IsAlive());
}

TEST_F(TaskManTest, TaskAddedDuringAPassWaitsForTheNextPass)
{
    int newRuns = 0;
    bool added = false;
    mTasks.AddTimedTask(new TtthLambda(
                            [&] {
                                // The adder is endless, so without this guard each of its runs
                                // would register another task.
                                if (added)
                                    return;
                                added = true;
                                auto* fresh = new TtthLambda([&] { ++newRuns; }, 0, TTimedTaskHandler::ENDLESS, "fresh");
                                // Makes the new task due at once, so only the staging can hold it
                                // back. That is also why it runs in the second pass, although the
                                // clock doesn't move in between.
                                fresh->EnableAndExecuteImmediate();
                                mTasks.AddTimedTask(fresh, TASK_NORMAL);
                            },
                            0, TTimedTaskHandler::ENDLESS, "adder"),
                        TASK_NORMAL);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    ASSERT_TRUE(added);
    EXPECT_EQ(0, newRuns);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(1, newRuns);
}

TEST_F(TaskManTest, RefusedRegistrationsLeaveTheTaskToItsCaller)
{
    struct Case
    {
        const char* what;
        bool nullTask;
        TimedTaskType type;
    };
    const Case cases[] = {
        {"null task", true, TASK_NORMAL},
        {"TASK_ANY", false, TASK_ANY},
        {"a type beyond the sets", false, static_cast<TimedTaskType>(7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::atomic<int> destroyed{0};
        auto* task = c.nullTask ? nullptr : new CountedTask([] {}, 0, TTimedTaskHandler::ENDLESS, destroyed);
        // A refused registration gives an empty reference, which converts to false. Ownership
        // stays with the caller, who deletes the task below.
        EXPECT_FALSE(mTasks.AddTimedTask(task, c.type));
        if (task)
        {
            EXPECT_FALSE(task->IsRegistered());
            // A pass over all the sets would run or delete the task if it had been taken in
            // despite the refusal.
            mTasks.ProcessTasks(TASK_ANY);
            EXPECT_EQ(0, destroyed.load());
            delete task;
        }
    }
}

TEST_F(TaskManTest, AddingTheSameTaskTwiceIsRefused)
{
    Ticker ticker;
    auto* task = new TtthMember<Ticker>(&ticker, &Ticker::Tick, 0, TTimedTaskHandler::ENDLESS, "Ticker::Tick");
    EXPECT_TRUE(mTasks.AddTimedTask(task, TASK_NORMAL));
    // Refused while the task is still staged, even for a different type. The pass that follows
    // moves it into its set, and the next attempt checks the refusal there.
    EXPECT_FALSE(mTasks.AddTimedTask(task, TASK_DRAW));
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_FALSE(mTasks.AddTimedTask(task, TASK_NORMAL));
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_ANY);
    EXPECT_EQ(1, ticker.Count()) << "it runs in one set only";
}

TEST_F(TaskManTest, RemovingANeverAddedTaskDeletesItAtOnce)
{
    std::atomic<int> destroyed{0};
    auto* task = new CountedTask([] {}, 0, TTimedTaskHandler::ENDLESS, destroyed);
    // Without deletion, removing an unregistered task leaves it as it was. With deletion it is
    // freed on the spot, since no pass will ever come across it.
    mTasks.RemoveTimedTask(task, false);
    EXPECT_EQ(0, destroyed.load());
    mTasks.RemoveTimedTask(task, true);
    EXPECT_EQ(1, destroyed.load());
    // The cast chooses the pointer overload, as a bare nullptr could also mean a reference.
    mTasks.RemoveTimedTask(static_cast<TTimedTaskHandler*>(nullptr), true);
}

TEST_F(TaskManTest, RemovedStagedTaskIsDroppedWithoutRunning)
{
    std::atomic<int> destroyed{0};
    int runs = 0;
    TTimedTaskRef task = mTasks.AddTimedTask(new CountedTask([&] { ++runs; }, 0, TTimedTaskHandler::ENDLESS, destroyed),
                                             TASK_NORMAL);
    mTasks.RemoveTimedTask(task, true);
    EXPECT_EQ(0, destroyed.load()) << "only marked; the pass of its type deletes it";
    // With an interval of 0 the task would be due by now, so only its mark keeps it from running.
    mClock.Advance(5);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(0, runs);
    EXPECT_EQ(1, destroyed.load());
}

TEST_F(TaskManTest, RemovedWithoutDeletionGoesBackToItsCreatorAndNeverRunsAgain)
{
    std::atomic<int> destroyed{0};
    int runs = 0;
    auto* task = new CountedTask([&] { ++runs; }, 0, TTimedTaskHandler::ENDLESS, destroyed);
    TTimedTaskRef kept = mTasks.AddTimedTask(task, TASK_NORMAL);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    // The task is only marked here. The next pass takes it out of its set without running it and
    // leaves the object to the test.
    mTasks.RemoveTimedTask(kept, false);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(0, destroyed.load());
    EXPECT_FALSE(task->IsRegistered());

    // Enabling doesn't lift the mark for removal, so a task handed back can't be brought to life
    // again this way.
    task->Enable();
    EXPECT_FALSE(task->IsEnabled()) << "the mark stays";
    mTasks.RemoveTimedTask(kept, true);
    EXPECT_EQ(1, destroyed.load()) << "not registered: deleted at once";
    EXPECT_FALSE(kept.IsAlive());
}

TEST_F(TaskManTest, TaskRemovingItselfIsDeletedRightAfterItsRun)
{
    std::atomic<int> destroyed{0};
    int runs = 0;
    // Declared on its own so that the lambda can capture it; it is assigned before the first pass
    // can run the task.
    TTimedTaskRef self;
    self = mTasks.AddTimedTask(new CountedTask(
                                   [&] {
                                       ++runs;
                                       // The function object belongs to the task it removes, so
                                       // the deletion must wait until this call has returned.
                                       mTasks.RemoveTimedTask(self, true);
                                   },
                                   0, TTimedTaskHandler::ENDLESS, destroyed),
                               TASK_THREAD_SAFE);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_THREAD_SAFE);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1, destroyed.load());
}

TEST_F(TaskManTest, TaskMarkedByAnotherTaskNeverRunsAfterThatRun)
{
    std::atomic<int> destroyed{0};
    int victimRuns = 0;
    // Two tasks whose order in the set (by address) is not known: whichever comes first, the victim
    // never runs after the remover has run.
    TTimedTaskRef victim = mTasks.AddTimedTask(
        new CountedTask([&] { ++victimRuns; }, 0, TTimedTaskHandler::ENDLESS, destroyed), TASK_NORMAL);
    // The remover is endless and removes the victim again in the second pass, when it may already
    // be gone; the reference makes that harmless.
    mTasks.AddTimedTask(new TtthLambda([&] { mTasks.RemoveTimedTask(victim, true); }, 0, TTimedTaskHandler::ENDLESS,
                                       "remover"),
                        TASK_NORMAL);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    // 0 if the remover came first in the set, 1 if the victim did. If the victim came first, it is
    // marked after its turn and the second pass deletes it, so the deletion count is checked only
    // at the end.
    const int afterFirst = victimRuns;
    EXPECT_LE(afterFirst, 1);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(afterFirst, victimRuns);
    EXPECT_EQ(1, destroyed.load());
}

TEST_F(TaskManTest, EnableRestartsTheIntervalAndExecuteImmediateMakesItDue)
{
    Ticker ticker;
    TTimedTaskRef task = AddTicker(ticker, 100, TTimedTaskHandler::ENDLESS);
    // Off for 500 ticks, five times its interval. Enable then counts from 5500 rather than from
    // the old start, so the run comes at 5601 and not at once.
    task.Disable();
    RunUntil(5500);
    EXPECT_EQ(0, ticker.Count()) << "a disabled task never runs";

    task.Enable();
    RunUntil(5700);
    EXPECT_EQ((std::vector<Uint32>{5601}), ticker.Runs);

    // At 5700 only 99 ticks have passed since the last run, so the task runs only because it was
    // made due by hand.
    task.Disable();
    task.EnableAndExecuteImmediate();
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ((std::vector<Uint32>{5601, 5700}), ticker.Runs);

    task.Invalidate(false);
    task.Enable();
    task.EnableAndExecuteImmediate();
    EXPECT_FALSE(task.IsEnabled()) << "neither revives a marked task";
}

// What the main loop sleeps by: the time until a set's next run is exactly when a pass first runs it.
TEST_F(TaskManTest, TimeUntilDueIsWhenAPassFirstRunsTheTask)
{
    // prepare puts a task with an interval of 100 into some state after its first pass at 5000;
    // expected is the wait from the clock's tick at that moment.
    struct Case
    {
        const char* name;
        std::function<void(TTimedTaskRef&)> prepare;
        Uint32 expected;
    };
    const Uint32 never = TTimedTaskHandler::kNeverDue;
    // A fresh interval of 100 takes 101 ticks, because the run comes strictly after it. At 5040
    // the run at 5101 is 61 ticks away.
    const std::vector<Case> cases = {
        {"registered, not run yet", [](TTimedTaskRef&) {}, 101},
        {"forty ticks after its start", [this](TTimedTaskRef&) { RunUntil(5040); }, 61},
        {"right after a run", [this](TTimedTaskRef&) { RunUntil(5101); }, 101},
        {"late: due now", [this](TTimedTaskRef&) { mClock.Set(5300); }, 0},
        {"enabled again", [this](TTimedTaskRef& task) { RunUntil(5050); task.Enable(); }, 101},
        {"due at once", [](TTimedTaskRef& task) { task.EnableAndExecuteImmediate(); }, 0},
        {"disabled", [](TTimedTaskRef& task) { task.Disable(); }, never},
        {"marked for removal", [](TTimedTaskRef& task) { task.Invalidate(false); }, never},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mClock.Set(5000);
        Ticker ticker;
        TTimedTaskRef task = AddTicker(ticker, 100, TTimedTaskHandler::ENDLESS);
        // Takes the staged task into its set first, because a staged task would make the answer 0.
        mTasks.ProcessTasks(TASK_NORMAL);
        c.prepare(task);
        const int runsBefore = ticker.Count();
        const Uint32 now = mClock.Now();
        const Uint32 until = mTasks.MsUntilDue(TASK_NORMAL, now);
        EXPECT_EQ(c.expected, until);
        if (until != never && until > 0)
        {
            // Checks the answer against real passes: one tick before the time nothing may run, and
            // at that time exactly one run must follow. A sleep based on it is then neither too
            // short nor too long.
            mClock.Set(now + until - 1);
            mTasks.ProcessTasks(TASK_NORMAL);
            EXPECT_EQ(runsBefore, ticker.Count()) << "not yet due a tick earlier";
        }
        if (until != never)
        {
            mClock.Set(now + until);
            mTasks.ProcessTasks(TASK_NORMAL);
            EXPECT_EQ(runsBefore + 1, ticker.Count()) << "due then";
        }
        // The task points to this round's ticker, so it has to be deleted before the ticker goes
        // out of scope.
        task.Invalidate(true);
        mTasks.ProcessTasks(TASK_NORMAL);
    }
}

TEST_F(TaskManTest, TimeUntilDueIsTheSoonestTaskOfTheSetAndNowForAStagedOne)
{
    EXPECT_EQ(TTimedTaskHandler::kNeverDue, mTasks.MsUntilDue(TASK_NORMAL, 5000)) << "an empty set";
    Ticker slow, fast, drawn, once;
    AddTicker(slow, 500, TTimedTaskHandler::ENDLESS);
    AddTicker(drawn, 5, TTimedTaskHandler::ENDLESS, TASK_DRAW);
    EXPECT_EQ(0u, mTasks.MsUntilDue(TASK_NORMAL, 5000)) << "a staged task joins at the next pass";
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(501u, mTasks.MsUntilDue(TASK_NORMAL, 5000));

    AddTicker(fast, 30, TTimedTaskHandler::ENDLESS);
    mTasks.ProcessTasks(TASK_NORMAL);
    // The tick is passed in, so the clock may stay at 5000. The fast task was built at 5000 with
    // an interval of 30 and is due at 5031, which is 21 ticks after 5010.
    EXPECT_EQ(21u, mTasks.MsUntilDue(TASK_NORMAL, 5010)) << "the soonest; another set's task is not counted";

    // An interval of 1 counted from 5000 makes it due at 5002. After that run the fast task is the
    // soonest again, at 5031 - 5002 = 29.
    TTimedTaskRef usedUp = AddTicker(once, 1, TTimedTaskHandler::EXECUTE_COUNT_NO_FREE);
    RunUntil(5002);
    ASSERT_EQ(1, once.Count());
    EXPECT_EQ(29u, mTasks.MsUntilDue(TASK_NORMAL, 5002)) << "a task whose runs are used up is never due";
    // TASK_ANY names no single set, so there is no due time to give.
    EXPECT_EQ(TTimedTaskHandler::kNeverDue, mTasks.MsUntilDue(TASK_ANY, 5002));
    // A used-up task of this kind would be left to its creator, so the deletion has to be asked
    // for; the pass then carries it out.
    usedUp.Invalidate(true);
    mTasks.ProcessTasks(TASK_NORMAL);
}

TEST_F(TaskManTest, DisableThenRemoveLetsTheOwnerGoAtOnce)
{
    auto ticker = std::make_unique<Ticker>();
    TTimedTaskRef task = AddTicker(*ticker, 0, TTimedTaskHandler::ENDLESS);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    task.Disable();
    mTasks.RemoveTimedTask(task, true);
    // The ticker dies before the pass that deletes its task. That works because a marked task is
    // no longer called, only freed.
    ticker.reset();
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_FALSE(task.IsAlive());
}

TEST_F(TaskManTest, ObjectRemovesAllItsTasksWithoutKeepingThem)
{
    auto ticker = std::make_unique<Ticker>();
    Ticker other;
    AddTicker(*ticker, 0, TTimedTaskHandler::ENDLESS, TASK_NORMAL);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    AddTicker(*ticker, 0, TTimedTaskHandler::EXECUTE_ONCE, TASK_DRAW);
    AddTicker(other, 0, TTimedTaskHandler::ENDLESS, TASK_NORMAL);

    // Counts one active task in the normal set and one still staged for drawing. The task of the
    // other ticker is staged in the normal set and must be left alone.
    EXPECT_EQ(2, mTasks.RemoveTimedTasksByRelatedObject(ticker.get()));
    EXPECT_EQ(0, mTasks.RemoveTimedTasksByRelatedObject(nullptr)) << "null relates to every function-object task";
    const int runsBefore = ticker->Count();
    // Only the address is kept, as a key for the lookup below; it is never followed.
    const void* gone = ticker.get();
    ticker.reset();
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_ANY);
    EXPECT_EQ(1, runsBefore);
    EXPECT_EQ(1, other.Count());
    EXPECT_EQ(nullptr, mTasks.GetTimedTask(gone));
}

TEST_F(TaskManTest, GetTimedTaskFindsByRelatedObject)
{
    Ticker ticker;
    // Nothing is registered yet. After the lambda task is added, the same call finds it, because
    // its related object is null.
    EXPECT_EQ(nullptr, mTasks.GetTimedTask(nullptr));
    auto* lambda = new TtthLambda([] {}, 0, TTimedTaskHandler::ENDLESS, "lambda");
    mTasks.AddTimedTask(lambda, TASK_THREAD_SAFE);
    auto* member = new TtthMember<Ticker>(&ticker, &Ticker::Tick, 0, TTimedTaskHandler::ENDLESS, "member");
    mTasks.AddTimedTask(member, TASK_DRAW);
    EXPECT_EQ(lambda, mTasks.GetTimedTask(nullptr)) << "function-object tasks relate to nothing";
    EXPECT_EQ(member, mTasks.GetTimedTask(&ticker)) << "staged";
    mTasks.ProcessTasks(TASK_ANY);
    EXPECT_EQ(member, mTasks.GetTimedTask(&ticker)) << "active";
}

TEST_F(TaskManTest, ValidityQueries)
{
    Ticker ticker;
    // Never registered, so the queries must not find it although it relates to the same ticker as
    // the registered task. The test deletes it at the end.
    auto* spare = new TtthMember<Ticker>(&ticker, &Ticker::Tick, 0, TTimedTaskHandler::ENDLESS, "spare");
    TTimedTaskRef registered = AddTicker(ticker, 0, TTimedTaskHandler::ENDLESS, TASK_DRAW);
    TTimedTaskHandler* live = mTasks.GetTimedTask(&ticker);

    EXPECT_EQ(TASK_ANY, mTasks._IsTimedTaskValid(nullptr, TASK_NORMAL));
    EXPECT_EQ(TASK_ANY, mTasks._IsTimedTaskValid(spare, TASK_NORMAL));
    // For a registered task the asked type comes back even though the task is in the draw set.
    // Asking with TASK_ANY gives TASK_NORMAL, and TASK_ANY as the answer means not found.
    EXPECT_EQ(TASK_THREAD_SAFE, mTasks._IsTimedTaskValid(live, TASK_THREAD_SAFE)) << "the type is not compared";
    EXPECT_EQ(TASK_NORMAL, mTasks._IsTimedTaskValid(live, TASK_ANY));
    EXPECT_TRUE(mTasks.IsTimedTaskValid(live, TASK_NORMAL));
    EXPECT_FALSE(mTasks.IsTimedTaskValid(spare, TASK_DRAW));
    EXPECT_FALSE(mTasks.IsTimedTaskValid(static_cast<TTimedTaskHandler*>(nullptr), TASK_DRAW));
    EXPECT_TRUE(registered.Refers(live));
    delete spare;
}

TEST_F(TaskManTest, ThrowingTaskIsLoggedCountedAndThePassGoesOn)
{
    std::atomic<int> destroyed{0};
    Ticker ticker;
    // A second task in the same set shows that the exception doesn't end the pass, whichever of
    // the two comes first.
    AddTicker(ticker, 0, TTimedTaskHandler::ENDLESS);
    TTimedTaskRef thrower = mTasks.AddTimedTask(
        new CountedTask([] { throw std::runtime_error("boom"); }, 0, TTimedTaskHandler::EXECUTE_ONCE, destroyed),
        TASK_NORMAL);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(1, ticker.Count());
    EXPECT_EQ(1, destroyed.load()) << "the run counts: its runs are used up";
    // The logged text is built from the task's label, which is its name and interval, then the
    // exception's message and its type.
    EXPECT_EQ("ExecuteConditional: unhandled exception in task CountedTask, 0: boom (std::runtime_error)",
              mLog.GetLastLog());

    // An empty function object can be registered; calling it throws std::bad_function_call, which
    // is logged like any other exception.
    mTasks.AddTimedTask(new TtthLambda(nullptr, 0, TTimedTaskHandler::ENDLESS, "empty"), TASK_NORMAL);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ("ExecuteConditional: unhandled exception in task empty, 0: bad_function_call (std::bad_function_call)",
              mLog.GetLastLog());
    EXPECT_EQ(2, ticker.Count());
}

TEST_F(TaskManTest, MemberTaskCallsTheOverrideAndIgnoresAResult)
{
    struct Counter
    {
        int Next() { return ++value; }
        int value = 0;
    } counter;
    LoudTicker loud;
    // The task is built from the base class's method, yet the call goes through virtual dispatch,
    // so the recorded value is the override's 0.
    mTasks.AddTimedTask(new TtthMember<Ticker>(&loud, &Ticker::Tick, 0, TTimedTaskHandler::ENDLESS, "virtual"),
                        TASK_NORMAL);
    // The second template argument is the method's result type; the result is dropped, and only
    // the counter shows the call.
    mTasks.AddTimedTask(new TtthMember<Counter, int>(&counter, &Counter::Next, 0, TTimedTaskHandler::ENDLESS, "int"),
                        TASK_NORMAL);
    // A task without an object must get through the pass without calling anything.
    mTasks.AddTimedTask(new TtthMember<Ticker>(nullptr, &Ticker::Tick, 0, TTimedTaskHandler::ENDLESS, "no object"),
                        TASK_NORMAL);
    mClock.Advance(1);
    mTasks.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ((std::vector<Uint32>{0}), loud.Runs);
    EXPECT_EQ(1, counter.value);
}

// The run-once fault across threads: the owner drops its once-task from another thread (disable, then
// remove with deletion) while the pass of the task's type runs and deletes it. Under AddressSanitizer
// any use of a freed task fails this test.
TEST_F(TaskManTest, OwnersOnOtherThreadsNeverTouchAFreedTask)
{
    std::atomic<bool> stop{false};
    std::atomic<int> destroyed{0};
    std::atomic<int> runs{0};
    // This thread also moves the clock, so that tasks with an interval of 0 become due while the
    // owner is still working with them.
    std::thread draw([&] {
        while (!stop.load())
        {
            mClock.Advance(1);
            mTasks.ProcessTasks(TASK_DRAW);
        }
    });
    constexpr int kTasks = 2000;
    for (int i = 0; i < kTasks; ++i)
    {
        TTimedTaskRef task = mTasks.AddTimedTask(
            new CountedTask([&] { ++runs; }, 0, TTimedTaskHandler::EXECUTE_ONCE, destroyed), TASK_DRAW);
        // Giving up the processor on every third round varies how often a pass gets in between
        // adding a task and disabling it.
        if (i % 3 == 0)
            std::this_thread::yield();
        task.Disable();
        mTasks.RemoveTimedTask(task, true);
        // The task may be marked, running or already freed by now, so the repeated calls check
        // that a reference stays harmless in each of these states.
        task.Enable();
        mTasks.RemoveTimedTask(task, true);
    }
    // The drawing thread must keep making passes until the last task is deleted, as marked tasks
    // are freed only there.
    while (destroyed.load() < kTasks)
        std::this_thread::yield();
    stop = true;
    draw.join();
    EXPECT_EQ(kTasks, destroyed.load());
    // Fewer runs than tasks are fine: a task disabled before its pass is deleted without ever
    // running.
    EXPECT_LE(runs.load(), kTasks);
}

TEST(AsyncTimedTask, CountTaskWithAutoFreeRunsOnceAndFreesItself)
{
    std::promise<void> ran;
    std::promise<void> gone;
    // The function object dies with the task: its captured guard reports the deletion.
    std::shared_ptr<void> guard(nullptr, [&gone](void*) { gone.set_value(); });
    // The pointer isn't kept: the two true flags make the task start by itself and delete itself
    // after its run. Both promises are waited for below, so they are still alive when it uses
    // them.
    new TAsyncTimedTaskHandler([&ran, guard] { ran.set_value(); }, 10, TTimedTaskHandler::EXECUTE_COUNT, "count",
                               true, true);
    // Drops the test's own share, leaving the copies in the task as the last owners. A shared_ptr
    // calls a custom deleter even for a null pointer, so the promise is set when they go.
    guard.reset();
    EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(std::future_status::ready, gone.get_future().wait_for(std::chrono::seconds(10)));
}

TEST(AsyncTimedTask, EndlessTaskRunsOnItsOwnThreadUntilFreed)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> threads;
    // With both flags false the task neither starts nor deletes itself, so the test calls start,
    // free and delete in that order.
    auto* task = new TAsyncTimedTaskHandler(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
        },
        60000, TTimedTaskHandler::ENDLESS, "endless", false, false);
    EXPECT_EQ(0, task->completedCount());
    task->start();
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait is far shorter than the interval of 60 seconds, so it succeeds only if the
        // first run comes right after the start.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !threads.empty(); }));
    }
    // The long interval ends at once when freed.
    task->free();
    // The count and the list are read without the lock, which relies on free having ended the
    // task's work before it returns.
    EXPECT_EQ(1, task->completedCount());
    ASSERT_EQ(1u, threads.size());
    EXPECT_NE(std::this_thread::get_id(), threads[0]);
    delete task;
}
