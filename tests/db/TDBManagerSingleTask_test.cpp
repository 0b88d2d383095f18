// The database manager's single-task mode against the real Firebird server on loopback: every task on a
// thread and a connection of its own, in order, committed and disconnected before its caller wakes;
// connections that come too late or never, the limit of threads still connecting, failures in the log,
// and a late thread that outlives its manager.

#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "CapturedLog.h"
#include "CaughtExceptions.h"
#include "DBManagerFixture.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kivra_test::CountRows;
using kivra_test::Eventually;
using kivra_test::InsertRow;
using kivra_test::WorkerGate;

namespace
{
using Task = TDBManager::WorkerFunc;

// Services made by the manager's factory: how many were made and are still alive, and a gate that holds
// their construction (so the connection of a task's thread takes as long as the test wants).
struct ServiceControl
{
    // Read by the factory on a task's thread while the test thread writes it, hence atomic. The
    // factory looks at it once per service, so clearing it doesn't free a thread already held:
    // that takes gate.Open().
    std::atomic<bool> hold{false};
    WorkerGate gate;
    // Raised before the gate, while alive rises after it in the constructor. A thread held in the
    // factory thus shows as made 1, alive 0.
    std::atomic<int> made{0};
    std::atomic<int> alive{0};
};

// A service that keeps the alive count in step with its own lifetime. It shares ownership of the
// control because a late thread may still build or destroy a service after the test body has
// ended.
class CountedService : public TGameDBSrv
{
public:
    explicit CountedService(std::shared_ptr<ServiceControl> control) : mControl(std::move(control))
    {
        ++mControl->alive;
    }
    // The body runs before mControl is released, so the counter still exists here. It also runs
    // before the base class destructor, so alive drops at the start of the teardown, not at its
    // end.
    ~CountedService() override { --mControl->alive; }

private:
    std::shared_ptr<ServiceControl> mControl;
};

// The lambda holds its own share of the control, so the counters and the gate live as long as some
// copy of the factory does, even past the manager it was given to.
std::function<TGameDBSrv*()> CountedFactory(const std::shared_ptr<ServiceControl>& control)
{
    return [control]() -> TGameDBSrv* {
        ++control->made;
        // Blocks the calling thread, which is the task's own, as a slow connection would. The
        // order matters: tests wait for made to know that a thread got this far while it is still
        // held.
        if (control->hold)
            control->gate.HoldUntilOpen();
        return new CountedService(control);
    };
}

// The task keeps runs as a plain pointer, so the counter must outlive any thread that could still
// run the task. It is raised before the insert, so a run whose insert fails is counted too.
Task InsertTask(int id, std::atomic<int>* runs = nullptr)
{
    return [id, runs](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
        if (runs)
            ++*runs;
        InsertRow(st, id, "single");
    };
}

std::string ThreadName()
{
    // Zeroed, so a failing call yields an empty name. Linux limits thread names to 15 characters
    // and a terminator, which fits easily.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Returns the first column of the first row, or -1 if the query gives no row.
int32_t QueryInt(IBPP::Statement& st, const std::string& sql)
{
    st->Execute(sql);
    int32_t value = -1;
    if (st->Fetch())
        st->Get(1, value);
    return value;
}

// Leaves out the connection that runs the query and Firebird's own system attachments. COALESCE
// counts an attachment without a flag as a user's, so a missing value can't hide a connection left
// open.
const char* const OtherUserAttachments = "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                         "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0";

class DBSingleTask : public kivra_test::DBManagerFixture
{
protected:
    void SetUp() override
    {
        DBManagerFixture::SetUp();
        // Turns on single-task mode. It is set here so that it holds before a test calls Load.
        Manager().KeepAlive = false;
    }

    void TearDown() override
    {
        // Late threads may still hold a gate: let them finish before the database goes.
        if (mControl)
            mControl->gate.Open();
        // The manager must go before the wait below: a loaded manager keeps a worker thread of its
        // own, and the count could not fall to zero while that runs.
        DestroyManager();
        // An EXPECT and not an ASSERT, so that the base class still cleans up when a thread is
        // left over.
        EXPECT_TRUE(WaitForNoWorkerThread());
        DBManagerFixture::TearDown();
    }

    // The tests call this before Load and at most once each. The reference stays valid because the
    // fixture keeps a share; a second call would replace it, and TearDown would open only the
    // newer gate.
    ServiceControl& CountServices()
    {
        mControl = std::make_shared<ServiceControl>();
        Manager().SetProvider(CountedFactory(mControl));
        return *mControl;
    }

    // Polls, since a task's thread ends on its own time. The first count belongs to this manager,
    // the second is static and covers the worker too: with one late thread they read 1 and 2, and
    // the goal is 0 and 1.
    bool WorkerOnlyAgain()
    {
        return Eventually([&] {
            return Manager().ActiveSingleTasks() == 0 && TDBManager::RunningWorkerThreads() == 1;
        });
    }

    int OtherAttachments() { return CommittedCount(OtherUserAttachments); }

private:
    // Null in tests that never call CountServices, which is why TearDown checks it.
    std::shared_ptr<ServiceControl> mControl;
};
} // namespace

TEST_F(DBSingleTask, LoadStartsTheWorkerWithoutAConnection)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    // In this mode Connected() tells how the latest connection went, not whether one is open now.
    // Before the first task it is false although the manager takes tasks.
    EXPECT_FALSE(Manager().Connected());
    EXPECT_TRUE(Manager().TakesTasks());
    EXPECT_EQ(1u, TDBManager::RunningWorkerThreads());
    EXPECT_EQ(0, OtherAttachments());
    // A second Load finds the worker running.
    EXPECT_EQ(0, Manager().Load(nullptr));
    EXPECT_EQ(1u, TDBManager::RunningWorkerThreads());

    EXPECT_EQ(0, Manager().Close());
    EXPECT_EQ(0u, TDBManager::RunningWorkerThreads());
    EXPECT_FALSE(Manager().TakesTasks());
}

TEST_F(DBSingleTask, EveryTaskConnectsRunsInItsOwnTransactionAndDisconnects)
{
    ServiceControl& services = CountServices();
    ASSERT_EQ(0, Manager().Load(nullptr));

    // Filled in on the task's thread and checked after the loop. The starting values differ from
    // the expected ones, so a field the task never set fails its check. lockTimeout starts at -2
    // because -1 is both QueryInt's "no row" and Firebird's endless wait.
    struct Seen
    {
        std::string threadName;
        bool inDBThread = false;
        int32_t connection = -1;
        int32_t isolation = -1;
        int32_t lockTimeout = -2;
        bool started = false;
    };
    std::vector<Seen> seen;
    for (int id = 1; id <= 2; ++id)
    {
        Seen s;
        // The options ask for no transaction and for one that waits: the task gets its own concurrency
        // transaction that does not wait, whatever they say.
        TTaskOptions options = TTaskOptions::NoTransaction();
        // False for task 1 and true for task 2; both must still report a lock timeout of 0.
        options.waitOnLocks = id == 2;
        ASSERT_TRUE(Manager().ExecuteSync(
            [&](TGameDBSrv* provider, IBPP::Statement& st, IBPP::Transaction& tr) {
                EXPECT_NE(nullptr, provider);
                s.threadName = ThreadName();
                s.inDBThread = Manager().IsInDBThread();
                s.started = tr && tr->Started();
                s.connection = QueryInt(st, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
                s.isolation = QueryInt(st, "SELECT CAST(MON$ISOLATION_MODE AS INTEGER) FROM MON$TRANSACTIONS "
                                           "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
                s.lockTimeout = QueryInt(st, "SELECT CAST(MON$LOCK_TIMEOUT AS INTEGER) FROM MON$TRANSACTIONS "
                                             "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
                InsertRow(st, id, "single");
            },
            0, options))
            << "task " << id;
        seen.push_back(s);
        // Committed, disconnected and its service gone before the caller wakes.
        EXPECT_EQ(1, CommittedRows(id));
        // Checked once, without polling: the connection has to be gone by the time ExecuteSync
        // returns, not some time later.
        EXPECT_EQ(0, OtherAttachments());
        EXPECT_EQ(0, services.alive.load());
        // Still true with no attachment left, since it keeps the outcome of the task's connection.
        EXPECT_TRUE(Manager().Connected());
        EXPECT_EQ(0u, Manager().ActiveSingleTasks());
        EXPECT_EQ(1u, TDBManager::RunningWorkerThreads());
    }
    // One service per task; Load itself makes none.
    EXPECT_EQ(2, services.made.load());
    for (const Seen& s : seen)
    {
        EXPECT_EQ("DB Single task", s.threadName);
        EXPECT_TRUE(s.inDBThread);
        EXPECT_TRUE(s.started);
        EXPECT_EQ(1, s.isolation); // concurrency
        EXPECT_EQ(0, s.lockTimeout); // no wait
    }
    // Firebird gives each attachment an id of its own, so different ids prove that the second task
    // didn't reuse the first one's connection.
    EXPECT_NE(seen[0].connection, seen[1].connection);
    EXPECT_FALSE(Manager().IsInDBThread());
}

TEST_F(DBSingleTask, QueuedTasksRunInOrderAndCloseRunsThemFirst)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    std::mutex orderMutex;
    std::vector<int> order;
    uint64_t last = 0;
    for (int id = 1; id <= 5; ++id)
    {
        last = Manager().ExecuteAsync(
            [id, &orderMutex, &order](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
                {
                    // Each task runs on a thread of its own, so the shared vector needs the lock.
                    // The inner block frees it before the insert. After Close the test reads the
                    // vector without it, as those threads have ended.
                    std::lock_guard<std::mutex> lock(orderMutex);
                    order.push_back(id);
                }
                InsertRow(st, id, "queued");
            },
            TTaskOptions::PooledTransaction());
        // A new manager numbers requests from 1, so the number equals the id.
        ASSERT_EQ(uint64_t(id), last);
    }
    // Called without waiting for the last request, so the five rows below show that Close runs
    // what is still queued before it stops the worker.
    EXPECT_EQ(0, Manager().Close());
    EXPECT_TRUE(Manager().HasCompletedAsyncRequest(last));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), order);
    EXPECT_EQ(5, CommittedRows());
    EXPECT_EQ(0u, TDBManager::RunningWorkerThreads());
}

TEST_F(DBSingleTask, NestedSyncTaskRunsAtOnceOnTheSameTransaction)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    // Stays -1 if the nested task never counts; 0 would mean that it ran in another transaction,
    // which can't see the uncommitted row.
    int seenByNested = -1;
    bool nestedRan = false;
    ASSERT_TRUE(Manager().ExecuteSync(
        [&](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
            InsertRow(st, 1, "outer");
            nestedRan = Manager().ExecuteSync(
                [&](TGameDBSrv*, IBPP::Statement& nested, IBPP::Transaction&) { seenByNested = CountRows(nested, 1); },
                0, TTaskOptions::OwnTransaction());
        },
        0, TTaskOptions::OwnTransaction()));
    EXPECT_TRUE(nestedRan);
    // The outer task's row was not committed yet: only its own transaction sees it.
    EXPECT_EQ(1, seenByNested);
    // The nested call ran directly and took no request number: only the outer task was numbered.
    EXPECT_EQ(1u, Manager().NewestRequest());
}

TEST_F(DBSingleTask, FailedTasksAreLoggedUndoneAndStillCountAsRequestsThatRan)
{
    CapturedLog log;
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        const char* logged; // nullptr: nothing logged
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("boom"); },
         "Exception thrown executing DB Single task: boom (SQL is INSERT INTO TASK_ROWS"},
        {"unknown exception", [] { throw 7; }, "Unknown exception thrown executing DB Single task with SQL INSERT"},
        {"rollback", [] { throw RollbackTransaction("undo"); }, nullptr},
    };
    ASSERT_EQ(0, Manager().Load(nullptr));
    // No task has connected yet, so the true seen in the first case comes from the failing task's
    // own connection.
    EXPECT_FALSE(Manager().Connected());
    int id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        // The log grows over all cases; entries from this index on belong to the current one.
        const size_t before = log.Entries().size();
        std::atomic<int> runs{0};
        EXPECT_FALSE(Manager().ExecuteSync(
            [&, id](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
                ++runs;
                // The insert comes before the failure for two reasons: there must be a row to
                // undo, and the logged text quotes the SQL of this statement.
                InsertRow(st, id, "failing");
                c.fail();
            },
            0, TTaskOptions::OwnTransaction()));
        EXPECT_EQ(1, runs.load());
        // A task that fails is not a connection that fails.
        EXPECT_TRUE(Manager().Connected());
        EXPECT_EQ(0, CommittedRows(id));
        const std::vector<kivra_sdl2::TLogEntry> entries = log.Entries();
        std::vector<std::string> added;
        for (size_t i = before; i < entries.size(); ++i)
            added.push_back(entries[i].Message);
        if (c.logged)
        {
            // An ASSERT, because the next check reads added[0].
            ASSERT_EQ(1u, added.size());
            EXPECT_NE(std::string::npos, added[0].find(c.logged)) << added[0];
            // What a catch-all caught is a warning.
            EXPECT_EQ(std::string(c.name) == "unknown exception" ? MyUtils::kCaughtReportLevel : 0u,
                      entries.back().LogType);
        }
        else
            EXPECT_TRUE(added.empty());
    }
    // The manager goes on with the next task.
    EXPECT_TRUE(Manager().ExecuteSync(InsertTask(10), 0, TTaskOptions::OwnTransaction()));
    EXPECT_EQ(1, CommittedRows(10));
}

TEST_F(DBSingleTask, ConnectionSlowerThanTheTimeoutAbandonsTheTask)
{
    ServiceControl& services = CountServices();
    ASSERT_EQ(0, Manager().Load(nullptr));
    // Makes Connected() true, so that the checks below can tell an old result from a new one.
    ASSERT_TRUE(Manager().ExecuteSync(InsertTask(1), 0, TTaskOptions::OwnTransaction()));
    ASSERT_TRUE(Manager().Connected());

    services.hold = true;
    Manager().ConnectionTimeout = 50;
    std::atomic<int> runs{0};
    EXPECT_FALSE(Manager().ExecuteSync(InsertTask(2, &runs), 0, TTaskOptions::OwnTransaction()));
    // Its thread is still connecting and still counts.
    services.gate.WaitUntilHeld();
    // The one active task is the abandoned one. The thread count of 2 is the worker plus this late
    // thread.
    EXPECT_EQ(1u, Manager().ActiveSingleTasks());
    EXPECT_EQ(2u, TDBManager::RunningWorkerThreads());
    EXPECT_TRUE(Manager().Connected());

    services.gate.Open();
    // The late connection changes the result only when its thread gets past the gate, so this must
    // be polled.
    EXPECT_TRUE(Eventually([&] { return !Manager().Connected(); }));
    EXPECT_TRUE(WorkerOnlyAgain());
    EXPECT_TRUE(Eventually([&] { return services.alive == 0; }));
    EXPECT_TRUE(Eventually([&] { return OtherAttachments() == 0; }));
    // The connection did come in the end, but the caller had already been told false, so the task
    // must not run any more.
    EXPECT_EQ(0, runs.load());
    EXPECT_EQ(0, CommittedRows(2));

    // The next task connects in time again.
    services.hold = false;
    Manager().ConnectionTimeout = 10000;
    EXPECT_TRUE(Manager().ExecuteSync(InsertTask(3), 0, TTaskOptions::OwnTransaction()));
    EXPECT_TRUE(Manager().Connected());
    EXPECT_EQ(1, CommittedRows(3));
}

TEST_F(DBSingleTask, TasksBeyondTheLimitOfConnectingThreadsAreDropped)
{
    ServiceControl& services = CountServices();
    services.hold = true;
    // In this mode MaxRetries limits the threads that may be connecting at the same time.
    Manager().MaxRetries = 2;
    Manager().ConnectionTimeout = 50;
    ASSERT_EQ(0, Manager().Load(nullptr));

    std::atomic<int> runs{0};
    EXPECT_FALSE(Manager().ExecuteSync(InsertTask(1, &runs), 0, TTaskOptions::OwnTransaction()));
    EXPECT_FALSE(Manager().ExecuteSync(InsertTask(2, &runs), 0, TTaskOptions::OwnTransaction()));
    // Either thread may still be on its way to the factory when its 50 ms are over. Waiting for
    // both makes the later check of made prove that the third task started none.
    ASSERT_TRUE(Eventually([&] { return services.made == 2; }));
    EXPECT_EQ(2u, Manager().ActiveSingleTasks());
    EXPECT_EQ(3u, TDBManager::RunningWorkerThreads());

    // A third task starts no thread and completes without running.
    EXPECT_FALSE(Manager().ExecuteSync(InsertTask(3, &runs), 0, TTaskOptions::OwnTransaction()));
    // A dropped task still counts as completed, otherwise a caller waiting for its number would
    // never wake.
    EXPECT_TRUE(Manager().HasCompletedAsyncRequest(3));
    EXPECT_EQ(2, services.made.load());
    EXPECT_EQ(3u, TDBManager::RunningWorkerThreads());

    services.gate.Open();
    EXPECT_TRUE(WorkerOnlyAgain());
    EXPECT_TRUE(Eventually([&] { return services.alive == 0; }));
    EXPECT_EQ(0, runs.load());
    EXPECT_EQ(0, CommittedRows());

    Manager().ConnectionTimeout = 10000;
    // The late threads have ended, so there is room under the limit again. The count of 1 comes
    // from this task alone.
    EXPECT_TRUE(Manager().ExecuteSync(InsertTask(4, &runs), 0, TTaskOptions::OwnTransaction()));
    EXPECT_EQ(1, runs.load());
}

TEST_F(DBSingleTask, NoServiceOrNoConnectionRunsNothingAndLeavesTheLastResult)
{
    struct Case
    {
        const char* name;
        std::function<void(TDBManager&)> breakConnection;
    };
    const Case cases[] = {
        {"factory makes no service", [](TDBManager& m) { m.SetProvider([]() -> TGameDBSrv* { return nullptr; }); }},
        {"wrong password", [](TDBManager& m) { m.Password = kivra_test::CredentialSetting("not the password"); }},
    };
    // Kept before the loop, because the second case overwrites it.
    const std::string password = Manager().Password;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.breakConnection(Manager());
        Manager().ConnectionTimeout = 300;
        // Succeeds even with a wrong password, as Load opens no connection in this mode; the
        // failure shows in the first task.
        ASSERT_EQ(0, Manager().Load(nullptr));
        std::atomic<int> runs{0};
        EXPECT_FALSE(Manager().ExecuteSync(InsertTask(1, &runs), 0, TTaskOptions::OwnTransaction()));
        EXPECT_EQ(0, runs.load());
        EXPECT_FALSE(Manager().Connected());
        EXPECT_TRUE(WorkerOnlyAgain());
        // The worker is stopped before the provider and password are put back, so no thread uses
        // them while they change.
        EXPECT_EQ(0, Manager().Close());

        // Restored, a new worker runs tasks again.
        Manager().SetProvider([] { return new TGameDBSrv(); });
        Manager().Password = password;
        Manager().ConnectionTimeout = 10000;
        ASSERT_EQ(0, Manager().Load(nullptr));
        EXPECT_TRUE(Manager().ExecuteSync(InsertTask(2), 0, TTaskOptions::OwnTransaction()));
        EXPECT_TRUE(Manager().Connected());
        EXPECT_EQ(0, Manager().Close());
    }
}

TEST_F(DBSingleTask, ALateThreadOutlivesItsManager)
{
    ServiceControl& services = CountServices();
    services.hold = true;
    Manager().ConnectionTimeout = 50;
    ASSERT_EQ(0, Manager().Load(nullptr));
    std::atomic<int> runs{0};
    EXPECT_FALSE(Manager().ExecuteSync(InsertTask(1, &runs), 0, TTaskOptions::OwnTransaction()));
    // Makes sure that the thread is inside the factory when the manager is destroyed.
    services.gate.WaitUntilHeld();

    DestroyManager();
    // The manager's own worker has ended; the thread still counted is the late one.
    EXPECT_EQ(1u, TDBManager::RunningWorkerThreads());
    services.gate.Open();
    EXPECT_TRUE(WaitForNoWorkerThread());
    // The service is built after the manager has gone, so the late thread has to delete it itself.
    EXPECT_TRUE(Eventually([&] { return services.alive == 0; }));
    EXPECT_EQ(0, runs.load());
    EXPECT_EQ(0, CommittedRows());
}
