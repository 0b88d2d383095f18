/*
 * Drives the action manager through its two stages: a raised name waits until ProcessActions turns
 * it into run entries for the matching actions, and ExecuteActions then runs the entries of one
 * handle type. Handlers write into a journal owned by the fixture, so a test compares names and
 * order in one step. Other tests count destructions, to pin down who owns a handler after it is
 * unregistered, after a once-only run and when the manager goes. The last tests raise from several
 * threads and run handlers on threads of their own.
 */
#include "TActionMan.h"

#include "TLogManager.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kivra_sdl2;

namespace
{
// A handler that writes "<label>:<action name>" into a journal and counts its destructions.
class Recorder : public TActionHandler
{
public:
    // The journal is kept by reference and must outlive the handler. The counter may be null when
    // a test does not look at destructions.
    Recorder(std::vector<std::string>& journal, std::string label, TAHType type = ahtExecuteEndless,
             std::atomic<int>* destroyed = nullptr)
        : TActionHandler(nullptr, type), mJournal(journal), mLabel(std::move(label)), mDestroyed(destroyed)
    {
    }
    ~Recorder() override
    {
        if (mDestroyed)
            ++*mDestroyed;
    }

    void execute(std::string name, void* data) override
    {
        // Only the address is kept, so a test can check that the pointer given to the raise
        // arrives unchanged.
        LastData = data;
        mJournal.push_back(mLabel + ":" + name);
    }

    void* LastData = nullptr;

private:
    std::vector<std::string>& mJournal;
    std::string mLabel;
    std::atomic<int>* mDestroyed;
};

class ActionManTest : public ::testing::Test
{
protected:
    ActionManTest() { mLog.Init(mFolder / "actions.log"); }
    ~ActionManTest() override { mLog.Destroy(); }

    // The label is the action's own name, so a run shows up as "door:door". The manager owns the
    // handler from here on: the returned pointer is good only until the handler is unregistered
    // with deletion or, if once-only, has run.
    Recorder* Listen(const std::string& name, ActionHandleType type = ACTION_NORMAL,
                     TActionHandler::TAHType kind = TActionHandler::ahtExecuteEndless,
                     std::atomic<int>* destroyed = nullptr)
    {
        auto* handler = new Recorder(mJournal, name, kind, destroyed);
        mActions.AddActionListener(name, handler, type);
        return handler;
    }

    // The main loop's order: raised actions into run entries, then the entries of each type.
    void Pump(ActionHandleType type = ACTION_NORMAL)
    {
        mActions.ProcessActions();
        // Entries of the other handle types stay queued until they are executed by their own type.
        mActions.ExecuteActions(type);
    }

    // The journal is cleared first, so the result holds just what this round ran. That includes
    // names raised by a handler in the round before, which are still waiting when this one starts.
    std::vector<std::string> Raise(const std::string& name, ActionHandleType restriction = ACTION_ANY)
    {
        mJournal.clear();
        mActions.GenerateAction(name, nullptr, restriction);
        Pump();
        return mJournal;
    }

    // Members are destroyed in reverse order: mActions goes first, with the handlers it still
    // owns, while the journal they refer to exists. The folder goes last, after the log that was
    // opened in it.
    TempDir mFolder;
    TLogManager mLog;
    std::vector<std::string> mJournal;
    TActionMan mActions;
};

using Journal = std::vector<std::string>;
} // namespace

TEST_F(ActionManTest, RaisedNameReachesEveryRegisteredPrefixLongerThanThreeCharacters)
{
    for (const char* name : {"door", "doorA", "doorAlpha", "doorOpen", "doorOpenBigger", "doo", "do", "ShowFPS",
                             "ShowJackpotWin", "PowerUP", "Power"})
        Listen(name);

    // The registered names that run, in order; each handler is told its own action's name.
    struct Case
    {
        const char* raised;
        Journal ran;
    };
    // A registered name runs when the raised name begins with it, case included, and it has at
    // least four characters. "doorOpenBig" runs "door" and "doorOpen", but not "doorOpenBigger",
    // which is longer than the raised name. "doo" is registered and still does not run when raised
    // exactly. "Power" runs before "PowerUP" although it was registered after it, so the order
    // across actions does not follow registration.
    const Case cases[] = {
        {"doorOpenBig", {"door", "doorOpen"}},
        {"doorOpen", {"door", "doorOpen"}},
        {"doorOpenBigger", {"door", "doorOpen", "doorOpenBigger"}},
        {"doorClose", {"door"}},
        {"doorAlphabet", {"door", "doorA", "doorAlpha"}},
        {"door", {"door"}},
        {"doo", {}},
        {"do", {}},
        {"", {}},
        {"doorOpe", {"door"}},
        {"ShowFPS", {"ShowFPS"}},
        {"ShowFPSNow", {"ShowFPS"}},
        {"Show", {}},
        {"PowerUP", {"Power", "PowerUP"}},
        {"PowerU", {"Power"}},
        {"powerUP", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raised);
        Journal expected;
        // Both halves are the registered name: raising "doorOpenBig" gives "door:door", not
        // "door:doorOpenBig".
        for (const std::string& name : c.ran)
            expected.push_back(name + ":" + name);
        EXPECT_EQ(expected, Raise(c.raised));
    }
}

TEST_F(ActionManTest, ImmediateRaiseUsesTheSameMatchingAndCountsTheRuns)
{
    Listen("door");
    Listen("doorOpen");
    Listen("doorOpen", ACTION_DRAW);
    // The result counts handlers, not actions: one under "door" plus the normal and the draw
    // handler under "doorOpen" make 3. They have run when the call returns, with neither queue
    // stage called.
    EXPECT_EQ(3, mActions.GenerateAction_immediate("doorOpenBig", nullptr, ACTION_ANY));
    EXPECT_EQ((Journal{"door:door", "doorOpen:doorOpen", "doorOpen:doorOpen"}), mJournal);
    EXPECT_EQ(0, mActions.GenerateAction_immediate("doo", nullptr, ACTION_ANY));
}

TEST_F(ActionManTest, ListenersRunInRegistrationOrderOnlyAfterBothStages)
{
    Recorder* first = Listen("PowerUP");
    // A second listener for a known name joins the existing action, so a single raise reaches
    // both.
    mActions.AddActionListener("PowerUP", new Recorder(mJournal, "second"), ACTION_NORMAL);
    // The queue carries the address alone, so the data has to stay alive until the entry has run.
    int data = 7;
    mActions.GenerateAction("PowerUP", &data, ACTION_ANY);
    mActions.ExecuteActions(ACTION_NORMAL);
    EXPECT_TRUE(mJournal.empty()) << "not turned into run entries yet";
    mActions.ProcessActions();
    EXPECT_TRUE(mJournal.empty()) << "not run yet";
    mActions.ExecuteActions(ACTION_NORMAL);
    EXPECT_EQ((Journal{"PowerUP:PowerUP", "second:PowerUP"}), mJournal);
    EXPECT_EQ(&data, first->LastData);
}

TEST_F(ActionManTest, RestrictionSelectsTheHandleTypes)
{
    Listen("Refresh", ACTION_NORMAL);
    mActions.AddActionListener("Refresh", new Recorder(mJournal, "draw"), ACTION_DRAW);
    mActions.AddActionListener("Refresh", new Recorder(mJournal, "safe"), ACTION_THREAD_SAFE);

    // The restriction belongs to the raise. The first one reaches the draw handler alone and the
    // second reaches all three, so normal runs once, draw twice, thread-safe once, and async finds
    // nothing.
    mActions.GenerateAction("Refresh", nullptr, ACTION_DRAW);
    mActions.GenerateAction("Refresh", nullptr, ACTION_ANY);
    mActions.ProcessActions();
    mActions.ExecuteActions(ACTION_NORMAL);
    EXPECT_EQ((Journal{"Refresh:Refresh"}), mJournal);
    mJournal.clear();
    mActions.ExecuteActions(ACTION_DRAW);
    EXPECT_EQ((Journal{"draw:Refresh", "draw:Refresh"}), mJournal);
    mJournal.clear();
    mActions.ExecuteActions(ACTION_THREAD_SAFE);
    mActions.ExecuteActions(ACTION_ASYNC);
    EXPECT_EQ((Journal{"safe:Refresh"}), mJournal);
}

TEST_F(ActionManTest, OnceOnlyHandlerRunsOnceIsFreedOnceAndTheActionStays)
{
    std::atomic<int> destroyed{0};
    Listen("PowerUP", ACTION_NORMAL, TActionHandler::ahtExecuteOnce, &destroyed);
    Listen("PowerUP");
    EXPECT_EQ((Journal{"PowerUP:PowerUP", "PowerUP:PowerUP"}), Raise("PowerUP"));
    EXPECT_EQ(1, destroyed.load());
    // The once-only handler was removed and deleted during the first round, so the endless one
    // answers alone.
    EXPECT_EQ((Journal{"PowerUP:PowerUP"}), Raise("PowerUP"));
    ASSERT_NE(nullptr, mActions.GetAction("PowerUP"));
    EXPECT_EQ(1u, mActions.GetAction("PowerUP")->GetHandlersCount(ACTION_ANY));
    EXPECT_EQ(1, destroyed.load());
}

TEST_F(ActionManTest, ThrowingHandlerIsLoggedAndOtherEntriesStillRun)
{
    std::atomic<int> destroyed{0};
    class Thrower : public Recorder
    {
    public:
        using Recorder::Recorder;
        // Leaves by exception before anything is recorded, so the journal shows only what ran
        // besides it.
        void execute(std::string, void*) override { throw std::runtime_error("no"); }
    };
    mActions.AddActionListener("Broken", new Thrower(mJournal, "thrower", TActionHandler::ahtExecuteOnce, &destroyed),
                               ACTION_NORMAL);
    Listen("Broken");
    Listen("Other");
    // Two raises make two separate entries: the exception ends the first one early, and the second
    // must not suffer from it.
    mActions.GenerateAction("Broken", nullptr, ACTION_ANY);
    mActions.GenerateAction("Other", nullptr, ACTION_ANY);
    Pump();
    EXPECT_EQ((Journal{"Other:Other"}), mJournal) << "the handler after the thrower is skipped for that entry";
    EXPECT_EQ("ActionMan: handler Execute() threw exception [triggered by action Broken and type 0]: no "
              "(std::runtime_error)",
              mLog.GetLastLog());
    EXPECT_EQ(0, destroyed.load()) << "a once-only handler that threw stays registered";
    EXPECT_EQ(2u, mActions.GetAction("Broken")->GetHandlersCount(ACTION_NORMAL));
    // Unregistering with true deletes the action's handlers too, which is what finally frees the
    // thrower.
    mActions.UnregisterAction("Broken", true);
    EXPECT_EQ(1, destroyed.load());
}

TEST_F(ActionManTest, AnyIsRefusedForRegistrationAndExecution)
{
    // This handler may live on the stack only because the registration is refused. If the manager
    // took it, it would later delete an object that was not allocated with new.
    Recorder handler(mJournal, "any");
    TAction* action = mActions.AddActionListener("Anything", &handler, ACTION_ANY);
    // The action itself is created and returned even though its handler was turned away.
    ASSERT_NE(nullptr, action);
    EXPECT_EQ(0u, action->GetHandlersCount(ACTION_ANY));
    EXPECT_EQ("Tried to use handle type ANY for action Anything will effectively trigger it 3 times and is not allowed!",
              mLog.GetLastLog());

    mActions.ExecuteActions(ACTION_ANY);
    EXPECT_EQ("Tried to execute actions as ANY, which is not allowed! Execution type must be specified.",
              mLog.GetLastLog());
    // A direct call on the action has its own check, and its message names the action, unlike the
    // manager's.
    action->Execute(nullptr, ACTION_ANY);
    EXPECT_EQ("Tried to execute action Anything as ANY, which is not allowed! Execution type must be specified.",
              mLog.GetLastLog());
}

TEST_F(ActionManTest, UnregisteringAnEmptyOrUnknownNameFails)
{
    Listen("Known");
    EXPECT_EQ(-1, mActions.UnregisterAction("", true));
    EXPECT_EQ(-1, mActions.UnregisterAction("Unknown", true));
    EXPECT_EQ(nullptr, mActions.GetAction(""));
    EXPECT_EQ(0, mActions.UnregisterAction("Known", true));
    EXPECT_EQ(nullptr, mActions.GetAction("Known"));
    // After a successful removal the name counts as unknown, so repeating the call fails like the
    // second one above.
    EXPECT_EQ(-1, mActions.UnregisterAction("Known", true));
}

// Run entries hold their action by pointer: deleting the action must take its queued entries along.
TEST_F(ActionManTest, ActionDeletedWithQueuedRunEntriesLeavesNothingBehind)
{
    std::atomic<int> destroyed{0};
    Listen("Doomed", ACTION_NORMAL, TActionHandler::ahtExecuteEndless, &destroyed);
    // A second handle type makes entries wait in more than one type when the action goes, and both
    // kinds have to be dropped.
    Listen("Doomed", ACTION_DRAW, TActionHandler::ahtExecuteEndless, &destroyed);
    mActions.GenerateAction("Doomed", nullptr, ACTION_ANY);
    mActions.ProcessActions();
    EXPECT_EQ(0, mActions.UnregisterAction("Doomed", true));
    // No handler is running at this point, so both are deleted within the call; an action removed
    // from inside its own run is freed later.
    EXPECT_EQ(2, destroyed.load());
    mActions.ExecuteActions(ACTION_NORMAL);
    mActions.ExecuteActions(ACTION_DRAW);
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(ActionManTest, ActionDeletedByItsOwnHandlerGoesAfterItsRun)
{
    std::atomic<int> destroyed{0};
    mActions.AddActionListener("SelfDestruct",
                               new TahLambda([&](std::string name, void*) {
                                   mJournal.push_back("first:" + name);
                                   // Removes the action while its entry is being run. Deletion has
                                   // to wait for the end of that entry, because this lambda and
                                   // the recorder after it belong to the action.
                                   mActions.UnregisterAction(name, true);
                                   EXPECT_EQ(0, destroyed.load()) << "still running";
                               },
                                             TActionHandler::ahtExecuteEndless),
                               ACTION_NORMAL);
    Listen("SelfDestruct", ACTION_NORMAL, TActionHandler::ahtExecuteEndless, &destroyed);
    mActions.GenerateAction("SelfDestruct", nullptr, ACTION_ANY);
    // Makes a second entry for the same action. It must be discarded with the action, or it would
    // run through a pointer to a deleted object.
    mActions.GenerateAction("SelfDestruct", nullptr, ACTION_ANY);
    Pump();
    EXPECT_EQ((Journal{"first:SelfDestruct", "SelfDestruct:SelfDestruct"}), mJournal)
        << "the second entry went with the action";
    EXPECT_EQ(1, destroyed.load());
    EXPECT_EQ(nullptr, mActions.GetAction("SelfDestruct"));
}

TEST_F(ActionManTest, UnregisteringAHandlerDeletesItOnlyWhenFound)
{
    std::atomic<int> destroyed{0};
    Listen("Keep", ACTION_NORMAL);
    TAction* action = mActions.GetAction("Keep");
    auto* stranger = new Recorder(mJournal, "stranger", TActionHandler::ahtExecuteEndless, &destroyed);
    // The result is 0 although the handler was not found, so a caller cannot tell from it whether
    // the handler was deleted.
    EXPECT_EQ(0, action->UnregisterActionHandler(stranger, true, ACTION_NORMAL));
    EXPECT_EQ(0, destroyed.load()) << "not found: still the caller's";

    action->RegisterActionHandler(stranger, ACTION_DRAW);
    // The same pointer is now listed twice under one type. Removal has to take out both places but
    // call delete a single time.
    action->RegisterActionHandler(stranger, ACTION_DRAW);
    EXPECT_EQ(0, action->UnregisterActionHandler(stranger, true, ACTION_NORMAL));
    EXPECT_EQ(0, destroyed.load()) << "registered under another type only";
    EXPECT_EQ(0, action->UnregisterActionHandler(stranger, true, ACTION_ANY));
    EXPECT_EQ(1, destroyed.load()) << "every occurrence removed, deleted once";
    // The one left is the recorder that Listen registered under the normal type.
    EXPECT_EQ(1u, action->GetHandlersCount(ACTION_ANY));
}

TEST_F(ActionManTest, HandlerRemovedFromEveryActionIsDeletedOnce)
{
    std::atomic<int> destroyed{0};
    // One handler is about to be listed in three places, across two actions and three handle
    // types. Deleting it at the first place found would leave the other two dangling.
    auto* shared = new Recorder(mJournal, "shared", TActionHandler::ahtExecuteEndless, &destroyed);
    mActions.AddActionListener("First", shared, ACTION_NORMAL);
    mActions.AddActionListener("Second", shared, ACTION_DRAW);
    mActions.AddActionListener("Second", shared, ACTION_ASYNC);
    EXPECT_EQ(0, mActions.UnregisterAllActionHandlers(shared, true));
    EXPECT_EQ(1, destroyed.load());
    // The actions stay registered with no handlers left.
    EXPECT_EQ(0u, mActions.GetAction("First")->GetHandlersCount(ACTION_ANY));
    EXPECT_EQ(0u, mActions.GetAction("Second")->GetHandlersCount(ACTION_ANY));

    auto* unknown = new Recorder(mJournal, "unknown", TActionHandler::ahtExecuteEndless, &destroyed);
    mActions.UnregisterAllActionHandlers(unknown, true);
    EXPECT_EQ(1, destroyed.load()) << "not found: not deleted";
    // The manager never held this one, so the test still owns it and has to free it.
    delete unknown;
}

TEST_F(ActionManTest, HandlersOfAnObjectGoFromEveryAction)
{
    // Both objects have the same type and use the same method, so handlers can be told apart only
    // by the object's address.
    struct Panel
    {
        void Show() { ++shown; }
        int shown = 0;
    } panel, other;
    mActions.AddActionListener("ShowJackpotWin", new TahMember<Panel>(&panel, &Panel::Show, TActionHandler::ahtExecuteEndless),
                               ACTION_NORMAL);
    mActions.AddActionListener("PowerUP", new TahMember<Panel>(&panel, &Panel::Show, TActionHandler::ahtExecuteEndless),
                               ACTION_DRAW);
    mActions.AddActionListener("PowerUP", new TahMember<Panel>(&other, &Panel::Show, TActionHandler::ahtExecuteEndless),
                               ACTION_NORMAL);
    EXPECT_EQ(0, mActions.UnregisterAllActionHandlersByRelatedObject(&panel, true));
    mActions.GenerateAction("ShowJackpotWin", nullptr, ACTION_ANY);
    mActions.GenerateAction("PowerUP", nullptr, ACTION_ANY);
    mActions.ProcessActions();
    // Both types are executed, so a handler of the panel left behind under either action would
    // show in its count.
    mActions.ExecuteActions(ACTION_NORMAL);
    mActions.ExecuteActions(ACTION_DRAW);
    EXPECT_EQ(0, panel.shown);
    EXPECT_EQ(1, other.shown);
}

// A handler that destroys an object whose handler comes later in the same run: that one is skipped.
TEST_F(ActionManTest, HandlerRemovedByAnEarlierHandlerOfTheSameRunIsSkipped)
{
    std::atomic<int> destroyed{0};
    struct Panel
    {
        void Show() { ++shown; }
        int shown = 0;
    };
    auto panel = std::make_unique<Panel>();
    mActions.AddActionListener("Close", new TahLambda([&](std::string, void*) {
                                            // The order matters: the handlers are looked up by the
                                            // panel's address, which reset() clears. Resetting
                                            // first would leave the member handler registered with
                                            // a pointer to a destroyed panel.
                                            mActions.UnregisterAllActionHandlersByRelatedObject(panel.get(), true);
                                            panel.reset();
                                        },
                                                      TActionHandler::ahtExecuteEndless),
                               ACTION_NORMAL);
    // Registered second, so its turn in the same run comes after the panel is gone. Running it
    // would write to freed memory, which is why a removed handler must be skipped even when the
    // run has already begun.
    mActions.AddActionListener("Close", new TahMember<Panel>(panel.get(), &Panel::Show, TActionHandler::ahtExecuteEndless),
                               ACTION_NORMAL);
    Raise("Close");
    EXPECT_EQ(nullptr, panel);
    // The lambda is the one that remains.
    EXPECT_EQ(1u, mActions.GetAction("Close")->GetHandlersCount(ACTION_NORMAL));
}

TEST_F(ActionManTest, WhatAHandlerAddsOrRaisesWaitsForTheNextRound)
{
    mActions.AddActionListener("Grow", new TahLambda([&](std::string name, void*) {
                                           mJournal.push_back("grow:" + name);
                                           // Adds to the handler list of the action being run. The
                                           // newcomer must not be reached by the current run, so
                                           // "late" is missing from the first result below.
                                           mActions.AddActionListener("Grow", new Recorder(mJournal, "late"),
                                                                      ACTION_NORMAL);
                                           // Raised while entries are being executed, so it waits
                                           // as a name until the next ProcessActions.
                                           mActions.GenerateAction("Echo", nullptr, ACTION_ANY);
                                       },
                                                     TActionHandler::ahtExecuteOnce),
                               ACTION_NORMAL);
    Listen("Echo");
    EXPECT_EQ((Journal{"grow:Grow"}), Raise("Grow"));
    // "Nothing" matches no action; the round only picks up the "Echo" left waiting by the one
    // before.
    EXPECT_EQ((Journal{"Echo:Echo"}), Raise("Nothing"));
    // The growing lambda was once-only, so the recorder it added answers alone.
    EXPECT_EQ((Journal{"late:Grow"}), Raise("Grow"));
}

TEST_F(ActionManTest, BuiltInListenerRaisesOnActionHandlerExecuteWithTheSameData)
{
    Recorder* listener = Listen("OnActionHandlerExecute");
    int data = 3;
    // The test registers no listener under this name. A listener the manager brings along answers
    // it in the first round by raising "OnActionHandlerExecute", which a second round then
    // delivers with the same pointer.
    mActions.GenerateAction("SACalculateWinsCreate", &data, ACTION_ANY);
    Pump();
    EXPECT_TRUE(mJournal.empty());
    Pump();
    EXPECT_EQ((Journal{"OnActionHandlerExecute:OnActionHandlerExecute"}), mJournal);
    EXPECT_EQ(&data, listener->LastData);
}

TEST_F(ActionManTest, ActionsRaisedFromManyThreadsArriveOnceEach)
{
    std::atomic<int> seen{0};
    mActions.AddActionListener("Count", new TahLambda([&](std::string, void*) { ++seen; }, TActionHandler::ahtExecuteEndless),
                               ACTION_NORMAL);
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    std::vector<std::thread> raisers;
    for (int t = 0; t < kThreads; ++t)
        raisers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                mActions.GenerateAction("Count", nullptr, ACTION_ANY);
        });
    // Pumps while the threads are still raising, so raising and processing overlap. It goes on
    // until at least 2000 of the 4000 raises have arrived, which leaves the rest to come in during
    // or after the loop.
    while (seen.load() < kThreads * kEach / 2)
        Pump();
    for (std::thread& raiser : raisers)
        raiser.join();
    // After the joins nothing more is raised, so one last round must bring the count to exactly 8
    // * 500 = 4000; a lost or doubled raise would change it.
    Pump();
    EXPECT_EQ(kThreads * kEach, seen.load());
}

TEST_F(ActionManTest, AsyncHandlerRunsOnAThreadOfItsOwnForEveryRaise)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> names;
    std::atomic<int> destroyed{0};
    class NameRecorder : public TActionHandler
    {
    public:
        NameRecorder(std::mutex& mutex, std::condition_variable& changed, std::vector<std::string>& names,
                     std::atomic<int>& destroyed)
            : TActionHandler(nullptr, ahtExecuteEndless), mMutex(mutex), mChanged(changed), mNames(names),
              mDestroyed(destroyed)
        {
        }
        ~NameRecorder() override { ++mDestroyed; }
        void execute(std::string, void*) override
        {
            // Linux limits a thread name to 16 bytes with the terminating zero, so the buffer has
            // room to spare.
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            // The two runs may overlap on different threads, so the shared list is changed only
            // under the mutex the test waits with.
            std::lock_guard<std::mutex> lock(mMutex);
            mNames.push_back(name);
            mChanged.notify_all();
        }

    private:
        std::mutex& mMutex;
        std::condition_variable& mChanged;
        std::vector<std::string>& mNames;
        std::atomic<int>& mDestroyed;
    };
    auto* handler = new NameRecorder(mutex, changed, names, destroyed);
    mActions.AddActionListener("Background", handler, ACTION_ASYNC);
    EXPECT_EQ(1u, mActions.GetAction("Background")->GetHandlersCount(ACTION_ASYNC));
    mActions.GenerateAction("Background", nullptr, ACTION_ANY);
    mActions.GenerateAction("Background", nullptr, ACTION_ANY);
    // Turns both raises into run entries but executes the normal type only, so the async ones must
    // still be waiting. No handler thread has been started yet, so the list can be read without
    // the lock.
    Pump(ACTION_NORMAL);
    EXPECT_TRUE(names.empty());
    mActions.ExecuteActions(ACTION_ASYNC);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked before waiting and after each wake-up, so a run that finished
        // early is not missed. The limit keeps a run that never comes from hanging the test.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return names.size() == 2; }));
        // Both threads carry the same name, so the comparison does not depend on which finished
        // first.
        EXPECT_EQ((Journal{"asyncAction", "asyncAction"}), names);
    }
    // Without deletion the handler goes back to the caller; the wrapper is freed.
    mActions.GetAction("Background")->UnregisterActionHandler(handler, false, ACTION_ANY);
    EXPECT_EQ(0, destroyed.load());
    EXPECT_EQ(0u, mActions.GetAction("Background")->GetHandlersCount(ACTION_ANY));
    // Unregistered with false, the handler belongs to the test again.
    delete handler;
}

TEST_F(ActionManTest, AsyncOnceOnlyHandlerIsDeletedAfterItsRun)
{
    std::atomic<int> destroyed{0};
    std::mutex mutex;
    std::condition_variable changed;
    class Once : public TActionHandler
    {
    public:
        Once(std::atomic<int>& destroyed, std::mutex& mutex, std::condition_variable& changed)
            : TActionHandler(nullptr, ahtExecuteOnce), mDestroyed(destroyed), mMutex(mutex), mChanged(changed)
        {
        }
        ~Once() override
        {
            // Notifying under the lock keeps the test from waking and destroying the condition
            // variable while the call is still in progress.
            std::lock_guard<std::mutex> lock(mMutex);
            ++mDestroyed;
            mChanged.notify_all();
        }
        void execute(std::string, void*) override {}

    private:
        std::atomic<int>& mDestroyed;
        std::mutex& mMutex;
        std::condition_variable& mChanged;
    };
    mActions.AddActionListener("Background", new Once(destroyed, mutex, changed), ACTION_ASYNC);
    mActions.GenerateAction("Background", nullptr, ACTION_ANY);
    mActions.ProcessActions();
    mActions.ExecuteActions(ACTION_ASYNC);
    // The handler leaves the action's list as soon as its run is started. Its deletion follows on
    // the other thread, so that has to be waited for.
    EXPECT_EQ(0u, mActions.GetAction("Background")->GetHandlersCount(ACTION_ANY));
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return destroyed.load() == 1; }));
}

TEST_F(ActionManTest, DestroyingTheManagerDeletesEveryHandler)
{
    std::atomic<int> destroyed{0};
    {
        // The inner scope destroys the manager before the counter is read.
        TActionMan manager;
        auto* shared = new Recorder(mJournal, "shared", TActionHandler::ahtExecuteEndless, &destroyed);
        manager.AddActionListener("One", shared, ACTION_NORMAL);
        // The shared handler is listed under two types of one action and again under another
        // action, yet must be deleted once. With the separate "two" recorder that makes 2
        // destructions, not 4.
        manager.AddActionListener("One", shared, ACTION_DRAW);
        manager.AddActionListener("Three", shared, ACTION_NORMAL);
        manager.AddActionListener("Two", new Recorder(mJournal, "two", TActionHandler::ahtExecuteEndless, &destroyed),
                                  ACTION_THREAD_SAFE);
        manager.GenerateAction("One", nullptr, ACTION_ANY);
        // Leaves run entries queued, so the manager is destroyed with work still pending.
        manager.ProcessActions();
    }
    EXPECT_EQ(2, destroyed.load());
}
