#pragma once
// For tests of the game database service (link kivra_db): a service connected to a fresh test
// database the way the program connects (scrambled credential settings), a task bracket that
// gives it a transaction and a statement as the database worker does, and a second attachment
// for looking at what was committed.

#include "HashKey.h"
#include "TGameDBSrv.h"
#include "TestDatabase.h"
#include "ibpp.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kivra_test {

// The value the program holds in "DBUser" / "DBPass" for a plain credential: the environment's
// text scrambled once to hexadecimal.
inline std::string CredentialSetting(const std::string& plain)
{
    std::string stored;
    if (!StoredCredentialFor(plain, stored))
        throw std::runtime_error("credential holds a zero byte");
    return HashKey(stored, true);
}

// Connects a service (TGameDBSrv or a class derived from it) to the test database.
template <class Service>
void ConnectService(Service& service, const TestDatabase& database)
{
    service.mDBAlias = database.Path();
    if (service.Load(database.Host(), CredentialSetting(database.User()),
                     CredentialSetting(database.Password())) != 0)
        throw std::runtime_error("the service did not connect to the test database");
}

// Gives the service a started transaction (concurrency, no waiting, as the worker opens them) and
// a fresh statement for the duration of one task.
class TaskBracket {
public:
    explicit TaskBracket(TGameDBSrv& service)
        : mService(service),
          mTransaction(IBPP::TransactionFactory(service.db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait))
    {
        mTransaction->Start();
        mService.CurrentTransaction = mTransaction;
        mService.CurrentStatement = IBPP::StatementFactory(mService.db, mTransaction);
    }
    // Commits the task's work.
    void Commit()
    {
        Leave();
        if (mTransaction->Started())
            mTransaction->Commit();
    }
    // Uncommitted work is rolled back when the bracket goes.
    ~TaskBracket() { Leave(); }
    TaskBracket(const TaskBracket&) = delete;
    TaskBracket& operator=(const TaskBracket&) = delete;

private:
    // Takes the statement and transaction back from the service, unless a newer task holds it.
    void Leave()
    {
        if (mService.CurrentTransaction == mTransaction) {
            mService.CurrentStatement.clear();
            mService.CurrentTransaction.clear();
        }
    }

    TGameDBSrv& mService;
    IBPP::Transaction mTransaction;
};

// A separate attachment that reads committed data with one-value queries.
class DatabaseProbe {
public:
    explicit DatabaseProbe(const TestDatabase& database)
        : mDb(IBPP::DatabaseFactory(database.Host(), database.Path(), database.User(), database.Password(),
                                    "", "UTF8"))
    {
        mDb->Connect();
    }

    // Column 1 of the first row; NULL or no row gives fallback.
    template <class T>
    T Value(const std::string& sql, const T& fallback = T())
    {
        T value = fallback;
        Run(sql, [&](IBPP::Statement& st) {
            if (st->Fetch() && st->Get(1, value))
                value = fallback;
        });
        return value;
    }

    int64_t Count(const std::string& sql) { return Value<int64_t>(sql, -1); }

    // Runs a statement (with its own committed transaction) and hands it to a reader.
    template <class Reader>
    void Run(const std::string& sql, Reader&& reader)
    {
        auto tr = IBPP::TransactionFactory(mDb, IBPP::amWrite, IBPP::ilReadCommitted, IBPP::lrWait);
        tr->Start();
        auto st = IBPP::StatementFactory(mDb, tr);
        st->Execute(sql);
        reader(st);
        st.clear();
        tr->Commit();
    }

    void Execute(const std::string& sql)
    {
        Run(sql, [](IBPP::Statement&) {});
    }

    IBPP::Database Db() const { return mDb; }

private:
    IBPP::Database mDb;
};

}  // namespace kivra_test
