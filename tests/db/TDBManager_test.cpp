// The database manager against the real Firebird server on loopback: connecting and stopping, the order
// of tasks and their request numbers, nested tasks, failures and retries with their effect on the rows
// that reach the database, pooling, conflicts with a second attachment, and connection tries that fail.

#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "CapturedLog.h"
#include "CaughtExceptions.h"
#include "DBManagerFixture.h"
#include "SilentListener.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kivra_test::CountRows;
using kivra_test::InsertRow;
using kivra_test::MarkCommitRefused;
using kivra_test::WorkerGate;

using DBManager = kivra_test::DBManagerFixture;

namespace
{
using Task = TDBManager::WorkerFunc;

// A task that holds the worker until the gate opens, so that later tasks queue up behind it.
Task HoldWorker(const std::shared_ptr<WorkerGate>& gate)
{
    // The task holds its own share of the gate, so the gate lasts as long as the queued task does.
    // Tests call WaitUntilHeld before queueing more: only then has the worker taken this task, and
    // what follows is sure to wait behind it.
    return [gate](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) { gate->HoldUntilOpen(); };
}

// Keeps a copy of the note, because a queued task may run after the caller's string is gone.
Task InsertTask(int id, const std::string& note = "")
{
    return [id, note](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) { InsertRow(st, id, note); };
}

std::string ThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Connecting and stopping

TEST_F(DBManager, LoadPublishesTheWorkerAndCloseStopsIt)
{
    // Repeated to show that one manager can be loaded again after Close, with a new worker and a
    // new connection each time.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_EQ(0, Manager().Load(nullptr));
        // No window between a successful Load and a connected manager.
        EXPECT_TRUE(Manager().Connected());
        EXPECT_FALSE(Manager().IsInDBThread());
        EXPECT_EQ(1u, TDBManager::RunningWorkerThreads());

        std::string nameSeen;
        bool inWorker = false;
        std::thread::id workerId;
        // The task may write to the locals by reference because ExecuteSync returns only when the
        // task is over.
        EXPECT_TRUE(Manager().ExecuteSync(
            [&](TGameDBSrv* provider, IBPP::Statement& st, IBPP::Transaction& tr) {
                nameSeen = ThreadName();
                inWorker = Manager().IsInDBThread();
                workerId = std::this_thread::get_id();
                EXPECT_NE(nullptr, provider);
                EXPECT_TRUE(st);
                EXPECT_TRUE(tr && tr->Started());
            },
            0, TTaskOptions::OwnTransaction()));
        EXPECT_EQ("DB thread", nameSeen);
        EXPECT_TRUE(inWorker);
        EXPECT_NE(std::this_thread::get_id(), workerId);

        EXPECT_EQ(0, Manager().Close());
        EXPECT_FALSE(Manager().Connected());
        // Checked without polling: Close returns when the worker thread has ended, not just when
        // it was told to.
        EXPECT_EQ(0u, TDBManager::RunningWorkerThreads());
        // A second Close has nothing to wait for.
        EXPECT_EQ(0, Manager().Close());
    }
    EXPECT_EQ(0, Manager().Unload());
}

// The application owns the manager after Init, so this test never deletes it. The fixture's own
// manager only supplies the settings and is never loaded here, so the worker counted below belongs
// to the registered one.
TEST_F(DBManager, ApplicationUnloadsAndDeletesTheRegisteredManager)
{
    TestApplication app;
    auto* manager = new TDBManager();
    manager->DatabaseAddress = Manager().DatabaseAddress;
    manager->DatabaseName = Manager().DatabaseName;
    manager->Username = Manager().Username;
    manager->Password = Manager().Password;
    // The setting is atomic, so load() takes its plain value for the copy.
    manager->ConnectionTimeout = Manager().ConnectionTimeout.load();

    // Registered without load data: not connected until loaded.
    ASSERT_EQ(0, manager->Init(&app, "DBManager1", nullptr, 100));
    EXPECT_EQ(manager, app.GetModuleByName("DBManager1"));
    EXPECT_FALSE(manager->Connected());
    ASSERT_EQ(0, manager->Load(nullptr));
    EXPECT_TRUE(manager->ExecuteSync(InsertTask(1), 0, TTaskOptions::OwnTransaction()));

    EXPECT_EQ(0, app.DestroyModules());
    EXPECT_EQ(nullptr, app.GetModuleByName("DBManager1"));
    EXPECT_EQ(0u, TDBManager::RunningWorkerThreads());
    // Read after the application has destroyed the manager, so the row was really committed and
    // not just visible on the worker's connection.
    EXPECT_EQ(1, CommittedRows(1));
}

// Runs the same refused calls in three states: never loaded, closed and unloaded. One good call in
// between shows that the tasks themselves work.
TEST_F(DBManager, CallsWithoutARunningWorkerReturnAtOnceWithTheirErrorValue)
{
    std::atomic<int> ran{0};
    Task count = [&](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) { ++ran; };
    std::function<int(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> typed =
        [&](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) { return ++ran; };

    auto expectRefused = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(Manager().Connected());
        // Request numbers start at 1, so 0 can stand for a refusal.
        EXPECT_EQ(0u, Manager().ExecuteAsync(count, TTaskOptions::PooledTransaction()));
        EXPECT_FALSE(Manager().ExecuteSync(count, 0, TTaskOptions::OwnTransaction()));
        EXPECT_EQ(-7, Manager().ExecuteSync<int>(typed, -7, 0, TTaskOptions::OwnTransaction()));
    };

    expectRefused("before Load");
    ASSERT_EQ(0, Manager().Load(nullptr));
    // The answer 1 also proves that the refused calls queued nothing: a task left over from before
    // Load would have raised ran first, and this would return 2.
    EXPECT_EQ(1, Manager().ExecuteSync<int>(typed, -7, 0, TTaskOptions::OwnTransaction()));
    Manager().Close();
    expectRefused("after Close");
    Manager().Unload();
    expectRefused("after Unload");
    EXPECT_EQ(1, ran.load());
}

// ---------------------------------------------------------------------------------------------
// Order and request numbers

TEST_F(DBManager, TasksRunInArrivalOrderWithRisingRequestNumbers)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    // Number 0 stands for no request and counts as completed, so a caller whose ExecuteAsync was
    // refused doesn't wait for ever.
    EXPECT_TRUE(Manager().HasCompletedAsyncRequest(0));
    EXPECT_TRUE(Manager().WaitForAsyncRequest(0, 0));

    auto gate = std::make_shared<WorkerGate>();
    // Takes number 1, so the twenty tasks below get 2 to 21.
    ASSERT_EQ(1u, Manager().ExecuteAsync(HoldWorker(gate), TTaskOptions::NoTransaction()));
    gate->WaitUntilHeld();

    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<uint64_t> numbers;
    for (int i = 0; i < 20; ++i)
    {
        // Alternate the options: pooling and transactions never change the order.
        TTaskOptions options;
        // The first four tasks already cover each mix: 0 pools without a transaction, 1 has a
        // transaction without pooling, 2 has both and 3 has neither.
        options.allowTransactionPooling = i % 2 == 0;
        options.startTransaction = i % 3 != 0;
        numbers.push_back(Manager().ExecuteAsync(
            [&, i](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            },
            options));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(uint64_t(i + 2), numbers[i]);
    // The worker is still held, so even the first of the twenty can't be done.
    EXPECT_FALSE(Manager().HasCompletedAsyncRequest(2));
    // Not handed out yet: false at once, even without a time limit.
    EXPECT_FALSE(Manager().WaitForAsyncRequest(22, 0));

    gate->Open();
    // Waiting for the last number is enough: tasks run in order, so the other nineteen have
    // finished by then and order can be read without the lock.
    EXPECT_TRUE(Manager().WaitForAsyncRequest(21, 0));
    EXPECT_TRUE(Manager().HasCompletedAsyncRequest(21));
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, order);
}

// Four threads send 25 tasks each and wait for every answer. The value t * 100 + i is unique, such
// as 324 for the last call of the last thread, so an answer handed to the wrong caller would show.
TEST_F(DBManager, ConcurrentCallersGetDistinctNumbersAndTheirOwnResults)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    std::vector<std::thread> callers;
    // Each thread appends to its own inner vector and the outer one keeps its size, so no lock is
    // needed.
    std::vector<std::vector<int>> results(4);
    for (int t = 0; t < 4; ++t)
    {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
            {
                std::function<int(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> echo =
                    [t, i](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) { return t * 100 + i; };
                results[t].push_back(Manager().ExecuteSync<int>(echo, -1, 0, TTaskOptions::OwnTransaction()));
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(t * 100 + i, results[t][i]);
    // One hundred requests were numbered 1 to 100: the next one is 101.
    EXPECT_EQ(101u, Manager().ExecuteAsync(Task(), TTaskOptions::NoTransaction()));
}

// ---------------------------------------------------------------------------------------------
// Nested synchronous tasks

TEST_F(DBManager, SyncTaskIssuedOnTheWorkerRunsAtOnceOnTheSameTransaction)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    bool nestedRan = false;
    bool sameTransaction = false;
    bool ownStatement = false;
    int rowsSeenInside = -1;
    bool nestedFailureReachedOuter = false;

    EXPECT_TRUE(Manager().ExecuteSync(
        [&](TGameDBSrv* provider, IBPP::Statement& outerSt, IBPP::Transaction& outerTr) {
            InsertRow(outerSt, 1, "outer");
            EXPECT_TRUE(Manager().ExecuteSync(
                [&](TGameDBSrv* nestedProvider, IBPP::Statement& st, IBPP::Transaction& tr) {
                    nestedRan = true;
                    EXPECT_EQ(provider, nestedProvider);
                    sameTransaction = tr == outerTr;
                    // With a separate statement the nested task can run its SQL without disturbing
                    // a result that the outer task is still reading.
                    ownStatement = st && st != outerSt;
                },
                0, TTaskOptions::OwnTransaction()));
            EXPECT_TRUE(nestedRan);
            // The typed form sees the outer task's uncommitted row: it is the same transaction.
            std::function<int(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> count =
                [](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) { return CountRows(st); };
            rowsSeenInside = Manager().ExecuteSync<int>(count, -1, 0, TTaskOptions::OwnTransaction());
            // A nested failure arrives as an exception and not as false. The outer task catches it
            // here, so it goes on, ends normally and has its row committed; uncaught, it would
            // fail the outer task as well.
            try
            {
                Manager().ExecuteSync(
                    [](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) { throw std::runtime_error("nested"); }, 0,
                    TTaskOptions::OwnTransaction());
            }
            catch (const std::runtime_error&)
            {
                nestedFailureReachedOuter = true;
            }
        },
        0, TTaskOptions::OwnTransaction()));

    EXPECT_TRUE(nestedRan);
    EXPECT_TRUE(sameTransaction);
    EXPECT_TRUE(ownStatement);
    EXPECT_EQ(1, rowsSeenInside);
    EXPECT_TRUE(nestedFailureReachedOuter);
    EXPECT_EQ(1, CommittedRows());
    // Only the outer task was queued.
    EXPECT_EQ(2u, Manager().ExecuteAsync(Task(), TTaskOptions::NoTransaction()));
}

// ---------------------------------------------------------------------------------------------
// Failures and retries

namespace
{
// One way for a task to fail after its insert, with the attempts, log lines and result expected of
// the manager. attempts includes the first run.
struct FailureCase
{
    const char* name;
    // Called once per attempt (counting from 1) after the task has inserted its row.
    std::function<void(int attempt, IBPP::Statement& st)> afterInsert;
    bool succeeds;
    int attempts;
    // The worker's log lines for the case: how many, and a text each of them holds.
    int logLines;
    const char* logText;
};

// The table doesn't exist, so the engine itself rejects the statement and IBPP throws an SQL
// exception.
void RunInvalidSql(IBPP::Statement& st)
{
    st->Execute("SELECT NOTHING FROM NO_SUCH_TABLE");
}

// The cases show the retry rule: exceptions from IBPP are tried again, up to TaskAttempts runs,
// while a standard exception, a rollback request or an unknown type ends the task after one run.
// Each failed run logs one line, except the rollback request, which logs none.
const FailureCase failureCases[] = {
    {"standard exception", [](int, IBPP::Statement&) { throw std::runtime_error("task failed"); }, false, 1, 1,
     "Exception thrown executing DB task: task failed (SQL is INSERT INTO TASK_ROWS"},
    {"rollback request", [](int, IBPP::Statement&) { throw RollbackTransaction("undo"); }, false, 1, 0, ""},
    {"unknown exception", [](int, IBPP::Statement&) { throw 42; }, false, 1, 1,
     "Unknown exception thrown executing DB task with SQL INSERT INTO TASK_ROWS"},
    {"engine error in every attempt", [](int, IBPP::Statement& st) { RunInvalidSql(st); }, false,
     TDBManager::TaskAttempts, TDBManager::TaskAttempts, "IBPP:SQLEXCEPTION "},
    {"engine error twice, then success",
     [](int attempt, IBPP::Statement& st) {
         // Attempts 1 and 2 fail and the third succeeds: three attempts, but two log lines.
         if (attempt < 3)
             RunInvalidSql(st);
     },
     true, 3, 2, "IBPP:SQLEXCEPTION "},
    {"error outside the engine once, then success",
     [](int attempt, IBPP::Statement&) {
         // IBPP's logic error isn't an SQL exception, yet it is tried again too: one failure gives
         // two attempts and one log line.
         if (attempt == 1)
             throw IBPP::LogicException("test", "not an engine error");
     },
     true, 2, 1, "Not an engine error : "},
};
} // namespace

TEST_F(DBManager, FailedAttemptsLeaveNoPartialOrDuplicateRows)
{
    CapturedLog log;
    ASSERT_EQ(0, Manager().Load(nullptr));
    int id = 0;
    for (const FailureCase& c : failureCases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        // The log is shared by the cases, so the lines before this point are cut off below.
        const size_t linesBefore = log.Entries().size();
        int attempts = 0;
        bool succeeded = Manager().ExecuteSync(
            [&](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
                ++attempts;
                // Inserted anew in each attempt. If a failed attempt were not rolled back, the
                // case that succeeds on its third try could leave more than the one row expected.
                InsertRow(st, id, c.name);
                c.afterInsert(attempts, st);
            },
            0, TTaskOptions::OwnTransaction());
        EXPECT_EQ(c.succeeds, succeeded);
        EXPECT_EQ(c.attempts, attempts);
        EXPECT_EQ(c.succeeds ? 1 : 0, CommittedRows(id));

        std::vector<kivra_sdl2::TLogEntry> lines = log.Entries();
        lines.erase(lines.begin(), lines.begin() + linesBefore);
        EXPECT_EQ(size_t(c.logLines), lines.size());
        for (const kivra_sdl2::TLogEntry& line : lines)
        {
            EXPECT_NE(std::string::npos, line.Message.find(c.logText)) << line.Message;
            // What a catch-all caught is a warning.
            EXPECT_EQ(std::string(c.name) == "unknown exception" ? MyUtils::kCaughtReportLevel : 0u, line.LogType);
        }
    }
}

TEST_F(DBManager, TypedTaskReportsFailureWithItsErrorValue)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    std::function<int(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> failing =
        [](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) -> int {
        // Written before the throw, so the final row count shows that the write was undone as well
        // as that the error value came back.
        InsertRow(st, 1, "typed");
        throw std::runtime_error("after the write");
    };
    EXPECT_EQ(-4, Manager().ExecuteSync<int>(failing, -4, 0, TTaskOptions::OwnTransaction()));

    // A service of another type than the task asks for fails the task too.
    struct OtherService : TGameDBSrv
    {
    };
    std::function<int(OtherService*, IBPP::Statement&, IBPP::Transaction&)> wrongType =
        [](OtherService*, IBPP::Statement&, IBPP::Transaction&) { return 1; };
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ(-5, (Manager().ExecuteSync<OtherService, int>(wrongType, -5, 0, TTaskOptions::OwnTransaction())));
    EXPECT_EQ(0, CommittedRows());
}

TEST_F(DBManager, FailedPooledTaskKeepsTheWorkOfTheOthers)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    auto gate = std::make_shared<WorkerGate>();
    // Holds the worker so that the three pooled tasks are all queued when it comes to them, and
    // can share a transaction.
    Manager().ExecuteAsync(HoldWorker(gate), TTaskOptions::OwnTransaction());
    gate->WaitUntilHeld();

    Manager().ExecuteAsync(InsertTask(1), TTaskOptions::PooledTransaction());
    Manager().ExecuteAsync(
        [](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
            InsertRow(st, 2, "");
            // Thrown after the insert, so row 2 has to be undone while row 1, written earlier in
            // the pool, stays.
            throw std::runtime_error("second pooled task fails");
        },
        TTaskOptions::PooledTransaction());
    // Once the last of the three has completed, the two before it have too.
    uint64_t last = Manager().ExecuteAsync(InsertTask(3), TTaskOptions::PooledTransaction());
    gate->Open();
    ASSERT_TRUE(Manager().WaitForAsyncRequest(last, 0));

    EXPECT_EQ(1, CommittedRows(1));
    EXPECT_EQ(0, CommittedRows(2));
    EXPECT_EQ(1, CommittedRows(3));
}

TEST_F(DBManager, PoolIsClosedWhenItsLastTaskIsWithdrawn)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    // Two gates are needed. This one keeps the worker busy until all three pooled tasks are
    // queued; the second stops it inside the pool, after the first insert, so that the third task
    // can be withdrawn in time.
    auto queueing = std::make_shared<WorkerGate>();
    Manager().ExecuteAsync(HoldWorker(queueing), TTaskOptions::NoTransaction());
    queueing->WaitUntilHeld();

    // The first pooled task opens a pool up to the third and then holds the worker.
    auto pooled = std::make_shared<WorkerGate>();
    Manager().ExecuteAsync(
        [pooled](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
            InsertRow(st, 1, "");
            pooled->HoldUntilOpen();
        },
        TTaskOptions::PooledTransaction());
    uint64_t second = Manager().ExecuteAsync(InsertTask(2), TTaskOptions::PooledTransaction());
    uint64_t third = Manager().ExecuteAsync(InsertTask(3), TTaskOptions::PooledTransaction());
    queueing->Open();
    pooled->WaitUntilHeld();
    // The pool's last task times out before the worker takes it and is withdrawn.
    EXPECT_FALSE(Manager().WaitForAsyncRequest(third, 1));
    // Opened only after the withdrawal has returned, so the worker can't take the third task
    // before.
    pooled->Open();
    ASSERT_TRUE(Manager().WaitForAsyncRequest(second, 0));

    // Another attachment commits a row; a later reading task must see it, which it cannot while the
    // pool's transaction (and its snapshot) stays open.
    InsertCommittedRow(99);
    std::function<int(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> count =
        [](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) { return CountRows(st); };
    // Counts rows 1, 2 and 99. Under the pool's old snapshot row 99 would be missing, and row 3
    // was withdrawn before it ran.
    EXPECT_EQ(3, Manager().ExecuteSync<int>(count, -1, 0, TTaskOptions::OwnTransaction()));
    EXPECT_EQ(1, CommittedRows(2));
    EXPECT_EQ(0, CommittedRows(3));
}

TEST_F(DBManager, CommitFailureFailsTheTaskAndTheWorkerGoesOn)
{
    RefuseMarkedCommits();
    ASSERT_EQ(0, Manager().Load(nullptr));
    // The task's body ends normally and the failure comes only at the commit. ExecuteSync must
    // still return false, or the caller would believe in a row that was never stored.
    EXPECT_FALSE(Manager().ExecuteSync(
        [](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
            InsertRow(st, 1, "refused");
            MarkCommitRefused(st);
        },
        0, TTaskOptions::OwnTransaction()));
    EXPECT_EQ(0, CommittedRows(1));

    EXPECT_TRUE(Manager().ExecuteSync(InsertTask(2), 0, TTaskOptions::OwnTransaction()));
    EXPECT_EQ(1, CommittedRows(2));
    // A refused commit costs the task, not the connection.
    EXPECT_TRUE(Manager().Connected());
}

// ---------------------------------------------------------------------------------------------
// Conflicts with another attachment

namespace
{
struct ConflictCase
{
    const char* name;
    // Whether the other attachment commits its change before the task's first write or only when the
    // first write has failed on its lock.
    bool changedBeforeTaskWrites;
};

// In the first case the other attachment still holds its change uncommitted when the task writes;
// in the second it commits the change during the task's first attempt.
const ConflictCase conflictCases[] = {
    {"row locked by an open transaction", false},
    {"row changed after the task's snapshot began", true},
};
} // namespace

// Lets the first attempt run into a change made by another attachment and expects the second to
// succeed. Only a new transaction can do that: the old one would keep its snapshot and meet the
// same conflict again.
TEST_F(DBManager, ConflictIsRetriedInAFreshTransactionAndCommitted)
{
    CapturedLog log;
    ASSERT_EQ(0, Manager().Load(nullptr));
    int id = 0;
    for (const ConflictCase& c : conflictCases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        InsertCommittedRow(id, "start");
        kivra_test::OtherAttachment other(Database());
        // Takes the lock on the row before the task starts and keeps it until the task's first
        // write has failed.
        if (!c.changedBeforeTaskWrites)
            other.UpdateNote(id, "other");

        int attempts = 0;
        std::vector<int> codes;
        bool succeeded = Manager().ExecuteSync(
            [&](TGameDBSrv*, IBPP::Statement& st, IBPP::Transaction&) {
                ++attempts;
                // Done inside the task because its transaction has begun by then, which makes the
                // change newer than its snapshot. Limited to the first attempt, so that the retry
                // meets no new conflict.
                if (attempts == 1 && c.changedBeforeTaskWrites)
                {
                    other.UpdateNote(id, "other");
                    other.Commit();
                }
                // Written before the conflict and again in the retry. Finding row 101 or 102 once
                // shows that the first attempt was rolled back as a whole.
                InsertRow(st, 100 + id, "written once");
                try
                {
                    kivra_test::UpdateNote(st, id, "task");
                }
                catch (const IBPP::SQLException& e)
                {
                    codes.push_back(e.SqlCode());
                    // In the first case this commit frees the row, without which the retry would
                    // fail on the same lock. In the second the change was committed before, so
                    // there is nothing left to do.
                    if (other.Open())
                        other.Commit();
                    // The manager has to see the exception to roll back and retry; swallowed here,
                    // the attempt would count as a success.
                    throw;
                }
            },
            0, TTaskOptions::OwnTransaction());

        EXPECT_TRUE(succeeded);
        EXPECT_EQ(2, attempts);
        ASSERT_EQ(1u, codes.size());
        // Firebird reports a deadlock or update conflict as -913 and a lock conflict in a
        // transaction that doesn't wait as -901.
        EXPECT_TRUE(codes[0] == -913 || codes[0] == -901) << codes[0];
        // The retry wrote over the other attachment's "other", so that is not the final value.
        EXPECT_EQ("task", CommittedNote(id));
        EXPECT_EQ(1, CommittedRows(100 + id));
        // The log isn't cleared between cases, and each adds one such line: 1 after the first
        // case, 2 after the second.
        EXPECT_EQ(size_t(id), log.Containing("Error 913: deadlock detected, waiting... ").size());
    }
}

// ---------------------------------------------------------------------------------------------
// Waiting, time-outs and stopping

TEST_F(DBManager, TimedOutSyncTaskIsWithdrawnOrWaitedForToItsEnd)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    auto gate = std::make_shared<WorkerGate>();
    Manager().ExecuteAsync(HoldWorker(gate), TTaskOptions::NoTransaction());
    gate->WaitUntilHeld();

    // Not taken yet when the time runs out: withdrawn, never run.
    std::atomic<bool> withdrawnRan{false};
    // The worker is held for the whole 20 ms, so this task is still in the queue when its time
    // runs out.
    EXPECT_FALSE(Manager().ExecuteSync(
        [&](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) { withdrawnRan = true; }, 20,
        TTaskOptions::OwnTransaction()));
    gate->Open();

    // Already running when the time runs out: the caller waits for its end (it may use the caller's
    // data), and its result is dropped.
    std::atomic<bool> finished{false};
    std::function<int(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> slow =
        [&](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) {
            // Far longer than the 20 ms limit, so the time runs out while the task is running.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            finished = true;
            return 5;
        };
    // The error value comes back although the task returned 5, but not before the task has ended:
    // it writes to finished through a reference into this function.
    EXPECT_EQ(-1, Manager().ExecuteSync<int>(slow, -1, 20, TTaskOptions::OwnTransaction()));
    EXPECT_TRUE(finished);

    // An empty task that waits its turn: when it returns, anything queued earlier has run, so
    // withdrawnRan can't change after the check.
    EXPECT_TRUE(Manager().ExecuteSync(Task(), 0, TTaskOptions::NoTransaction()));
    EXPECT_FALSE(withdrawnRan);
}

TEST_F(DBManager, CloseRunsTheQueuedTasksAndWakesTheirWaiters)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    auto gate = std::make_shared<WorkerGate>();
    Manager().ExecuteAsync(HoldWorker(gate), TTaskOptions::NoTransaction());
    gate->WaitUntilHeld();

    Manager().ExecuteAsync(InsertTask(1), TTaskOptions::PooledTransaction());
    // Carries the result out of the calling thread, so that it can be checked after the join.
    std::promise<bool> syncResult;
    std::thread syncCaller(
        [&] { syncResult.set_value(Manager().ExecuteSync(InsertTask(2), 0, TTaskOptions::OwnTransaction())); });
    // The held task is request 1, the first insert 2 and the synchronous one 3. Close must not
    // start before all three are queued, or the synchronous task could be refused instead of run.
    WaitUntilQueued(3);

    // Needs its own thread: Close blocks until the worker ends, and the worker is held by a gate
    // that this thread has yet to open.
    std::thread closer([&] { Manager().Close(); });
    // Close refuses new tasks at once, while the queued ones still wait for the worker.
    WaitUntilRefused();
    EXPECT_EQ(0u, Manager().ExecuteAsync(InsertTask(4), TTaskOptions::OwnTransaction()));
    gate->Open();
    closer.join();
    syncCaller.join();

    // The waiting caller is woken with the true result of its task, not with a failure caused by
    // the stop.
    EXPECT_TRUE(syncResult.get_future().get());
    EXPECT_FALSE(Manager().Connected());
    EXPECT_EQ(0u, TDBManager::RunningWorkerThreads());
    EXPECT_EQ(1, CommittedRows(1));
    EXPECT_EQ(1, CommittedRows(2));
    EXPECT_EQ(0, CommittedRows(4));
}

TEST_F(DBManager, EventsOfTheServiceEndWithTheWorker)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    // The listener refers to this local, so Close must end the service before the test returns.
    std::atomic<int> delivered{0};
    ASSERT_TRUE(Manager().ExecuteSync(
        [&](TGameDBSrv* provider, IBPP::Statement&, IBPP::Transaction&) {
            provider->SetEventListener([&](const std::string&, int) { ++delivered; });
            provider->ev->Add("DBMANAGER_TEST", provider);
        },
        0, TTaskOptions::NoTransaction()));

    // Notifications keep coming in on the client library's thread while the worker ends.
    for (int i = 0; i < 5; ++i)
    {
        kivra_test::OtherAttachment poster(Database());
        // Firebird sends a posted event only when the posting transaction commits, so each round
        // commits to send its own.
        poster.Statement()->Execute("EXECUTE BLOCK AS BEGIN POST_EVENT 'DBMANAGER_TEST'; END");
        poster.Commit();
    }
    // Called right after the last commit, so notifications may still be arriving while the service
    // is torn down.
    EXPECT_EQ(0, Manager().Close());
    EXPECT_EQ(0u, TDBManager::RunningWorkerThreads());
    // Counts are handed to the listener only on the worker's dispatch, which never ran.
    EXPECT_EQ(0, delivered.load());
}

// ---------------------------------------------------------------------------------------------
// Connection tries that fail

TEST_F(DBManager, LoadAgainstAClosedPortFailsAfterEveryTry)
{
    // Firebird takes a port after the host name, separated by a slash.
    Manager().DatabaseAddress = "127.0.0.1/" + std::to_string(ClosedPort());
    Manager().MaxRetries = 2;
    Manager().ConnectionTimeout = 200;

    // The messages checked here are printed to standard output rather than logged, so they are
    // captured there.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, Manager().Load(nullptr));
    // Pushes out what the C library still buffers; otherwise the captured text could miss the last
    // lines.
    fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_NE(std::string::npos, printed.find("TDBManager:: Cannot load DB manager in try 0/2!!\n"));
    EXPECT_NE(std::string::npos, printed.find("TDBManager:: Cannot load DB manager in try 1/2!!\n"));
    // Tries are counted from 0, so MaxRetries 2 means tries 0 and 1 and no third one.
    EXPECT_EQ(std::string::npos, printed.find("in try 2/2"));
    EXPECT_FALSE(Manager().Connected());
    EXPECT_FALSE(Manager().ExecuteSync(Task(), 0, TTaskOptions::NoTransaction()));
    // Unload has to succeed after a failed Load too, when there is no worker to stop.
    EXPECT_EQ(0, Manager().Unload());
}

TEST_F(DBManager, TriesGivenUpOnOutliveTheManagerSafely)
{
    SilentListener listener;
    Manager().DatabaseAddress = "127.0.0.1/" + std::to_string(listener.Port());
    Manager().MaxRetries = 2;
    Manager().ConnectionTimeout = 200;

    // Gives up on each try after 200 ms without an answer, and returns -1 after the second.
    EXPECT_EQ(-1, Manager().Load(nullptr));
    EXPECT_FALSE(Manager().Connected());
    // Both tries still wait for an answer, each on its own worker.
    EXPECT_EQ(2u, TDBManager::RunningWorkerThreads());

    // Destroyed while both threads still wait, so whatever they need afterwards must not belong to
    // the manager.
    DestroyManager();
    // The workers learn now that their connection failed; they end without touching the manager.
    listener.Stop();
    EXPECT_TRUE(WaitForNoWorkerThread());
}
