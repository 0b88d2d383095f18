#pragma once
// A database manager set up for a fresh test database, a table of rows that tasks write, and a second
// attachment of the test's own to look at what was committed or to hold rows against the worker.

#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "TestDatabase.h"
#include "GameDBTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kivra_test
{

// A database manager whose queue the tests can look at.
class ObservedDBManager : public TDBManager
{
public:
    uint64_t NewestRequest() const
    {
        SDL_LockMutex(TransactionQueueMutex);
        uint64_t newest = NewestTaskUID;
        SDL_UnlockMutex(TransactionQueueMutex);
        return newest;
    }

    unsigned int ActiveSingleTasks() const { return ActiveTasks.getCopy(); }

    bool TakesTasks() const
    {
        SDL_LockMutex(TransactionQueueMutex);
        bool accepting = bAcceptingTasks;
        SDL_UnlockMutex(TransactionQueueMutex);
        return accepting;
    }
};

// Holds a task on the worker until the test opens the gate.
class WorkerGate
{
public:
    void HoldUntilOpen()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mHeld = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mOpen; });
    }
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mHeld; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mOpen = false;
};

// Rows that the tasks write: TASK_ROWS (TASK_ID, NOTE).
inline void InsertRow(IBPP::Statement& st, int id, const std::string& note)
{
    st->Prepare("INSERT INTO TASK_ROWS (TASK_ID, NOTE) VALUES (?, ?)");
    st->Set(1, int32_t(id));
    st->Set(2, note);
    st->Execute();
}

inline void UpdateNote(IBPP::Statement& st, int id, const std::string& note)
{
    st->Prepare("UPDATE TASK_ROWS SET NOTE = ? WHERE TASK_ID = ?");
    st->Set(1, note);
    st->Set(2, int32_t(id));
    st->Execute();
}

// Rows with this id (all rows for a negative id) as the statement's transaction sees them.
inline int CountRows(IBPP::Statement& st, int id = -1)
{
    if (id < 0)
        st->Prepare("SELECT COUNT(*) FROM TASK_ROWS");
    else
    {
        st->Prepare("SELECT COUNT(*) FROM TASK_ROWS WHERE TASK_ID = ?");
        st->Set(1, int32_t(id));
    }
    st->Execute();
    int32_t count = -1;
    if (st->Fetch())
        st->Get(1, count);
    return count;
}

// Makes the statement's transaction refuse its commit (see RefuseMarkedCommits).
inline void MarkCommitRefused(IBPP::Statement& st)
{
    st->Execute("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '1') FROM RDB$DATABASE");
    st->Fetch();
}

// Polls a condition that another thread makes true; false when it did not within the limit.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// An attachment of the test's own, with one open transaction.
class OtherAttachment
{
public:
    explicit OtherAttachment(const TestDatabase& database)
    {
        mDb = IBPP::DatabaseFactory(database.Host(), database.Path(), database.User(), database.Password(), "",
                                    "UTF8");
        mDb->Connect();
        mTr = IBPP::TransactionFactory(mDb, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        mTr->Start();
        mSt = IBPP::StatementFactory(mDb, mTr);
    }
    ~OtherAttachment()
    {
        if (mTr->Started())
            mTr->Rollback();
        mSt.clear();
        mTr.clear();
        mDb->Disconnect();
    }

    IBPP::Statement& Statement() { return mSt; }
    void UpdateNote(int id, const std::string& note) { kivra_test::UpdateNote(mSt, id, note); }
    bool Open() const { return mTr->Started(); }
    void Commit() { mTr->Commit(); }

private:
    IBPP::Database mDb;
    IBPP::Transaction mTr;
    IBPP::Statement mSt;
};

class DBManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDatabase = std::make_unique<TestDatabase>();
        mDatabase->RunSql("CREATE TABLE TASK_ROWS (TASK_ID INTEGER, NOTE VARCHAR(60));\n");
        mManager = std::make_unique<ObservedDBManager>();
        mManager->DatabaseAddress = mDatabase->Host();
        mManager->DatabaseName = mDatabase->Path();
        mManager->Username = CredentialSetting(mDatabase->User());
        mManager->Password = CredentialSetting(mDatabase->Password());
        // Generous: a loaded machine may take a while to attach; the tests that fail on purpose set
        // their own.
        mManager->ConnectionTimeout = 10000;
        mManager->MaxRetries = 1;
    }

    void TearDown() override { DestroyManager(); }

    ObservedDBManager& Manager() { return *mManager; }
    const TestDatabase& Database() const { return *mDatabase; }

    // Unloads and deletes the manager, as the application does at its end.
    void DestroyManager()
    {
        if (mManager)
            mManager->Unload();
        mManager.reset();
    }

    // Committed rows with this id (all rows for a negative id), seen from a new attachment.
    int CommittedRows(int id = -1)
    {
        OtherAttachment reader(*mDatabase);
        return CountRows(reader.Statement(), id);
    }

    // The number a counting query gives, from a new attachment.
    int CommittedCount(const std::string& sql)
    {
        OtherAttachment reader(*mDatabase);
        IBPP::Statement& st = reader.Statement();
        st->Execute(sql);
        int32_t count = -1;
        if (st->Fetch())
            st->Get(1, count);
        return count;
    }

    std::string CommittedNote(int id)
    {
        OtherAttachment reader(*mDatabase);
        IBPP::Statement& st = reader.Statement();
        st->Prepare("SELECT NOTE FROM TASK_ROWS WHERE TASK_ID = ?");
        st->Set(1, int32_t(id));
        st->Execute();
        std::string note;
        if (st->Fetch())
            st->Get(1, note);
        return note;
    }

    void InsertCommittedRow(int id, const std::string& note = "")
    {
        OtherAttachment writer(*mDatabase);
        InsertRow(writer.Statement(), id, note);
        writer.Commit();
    }

    // Every transaction of the test database that marked itself (MarkCommitRefused) fails to commit.
    void RefuseMarkedCommits()
    {
        mDatabase->RunSql("CREATE EXCEPTION E_COMMIT_REFUSED 'commit refused';\n"
                          "SET TERM ^;\n"
                          "CREATE TRIGGER REFUSE_MARKED_COMMIT ON TRANSACTION COMMIT AS\n"
                          "BEGIN\n"
                          "  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') THEN\n"
                          "    EXCEPTION E_COMMIT_REFUSED;\n"
                          "END^\n"
                          "SET TERM ;^\n");
    }

    void WaitUntilQueued(uint64_t request)
    {
        ASSERT_TRUE(Eventually([&] { return Manager().NewestRequest() >= request; }));
    }

    void WaitUntilRefused()
    {
        ASSERT_TRUE(Eventually([&] { return !Manager().TakesTasks(); }));
    }

    // Waits until the worker waits for its next connection try after the given number of tries.
    ::testing::AssertionResult WaitingAfterTries(uint32_t tries)
    {
        if (Eventually(
                [&] {
                    return Manager().CurrentLinkState() == TDBManager::LinkState::Down &&
                           Manager().ReconnectTries() == tries;
                },
                std::chrono::seconds(10)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "state " << static_cast<int>(Manager().CurrentLinkState())
                                             << ", tries " << Manager().ReconnectTries() << " of " << tries;
    }

    bool WaitForNoWorkerThread()
    {
        return Eventually([] { return TDBManager::RunningWorkerThreads() == 0; });
    }

private:
    std::unique_ptr<TestDatabase> mDatabase;
    std::unique_ptr<ObservedDBManager> mManager;
};

} // namespace kivra_test
