// The Firebird access layer against the real server: connecting, statements with bound
// parameters, typed getters and NULLs, transactions.
#include "TestDatabase.h"
#include "ibpp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class IbppStatementTest : public ::testing::Test {
protected:
    // Takes the password separately so that a test can try a wrong one; the overload below uses
    // the right one.
    IBPP::Database Attach(const std::string& password)
    {
        auto db = IBPP::DatabaseFactory(database.Host(), database.Path(), database.User(),
                                        password, "", "UTF8");
        db->Connect();
        return db;
    }
    IBPP::Database Attach() { return Attach(database.Password()); }

    // A statement on a started write transaction of a new attachment (kept in db and tr).
    IBPP::Statement StartStatement()
    {
        // Tests that write through this statement do not commit: their rows are rolled back when
        // the transaction is dropped.
        db = Attach();
        tr = IBPP::TransactionFactory(db);
        tr->Start();
        return IBPP::StatementFactory(db, tr);
    }

    // Declared first, so the handles below are released before the test database goes.
    kivra_test::TestDatabase database;
    IBPP::Database db;
    IBPP::Transaction tr;
};

TEST(IbppVersion, AcceptsAnyBuildOfTheSameVersionOnly)
{
    // The number packs one part per byte: 2 * 16777216 + 5 * 65536 + 3 * 256 + 1 = 33882881, which
    // is 2.5.3 build 1. Adding 1 changes only the build; taking away 256 lowers the third part to
    // 2.
    EXPECT_EQ(IBPP::Version, 33882881u);
    EXPECT_TRUE(IBPP::CheckVersion(33882881u));
    EXPECT_TRUE(IBPP::CheckVersion(33882881u + 1));   // 2.5.3 build 2
    EXPECT_FALSE(IBPP::CheckVersion(33882881u - 256)); // 2.5.2
    EXPECT_FALSE(IBPP::CheckVersion(3u << 24));
    EXPECT_GT(IBPP::GDSVersion(), 0);
}

TEST(IbppHandles, NullHandleRefusesUse)
{
    // A default handle holds no object. Its arrow operator throws instead of following the null
    // pointer.
    IBPP::Database db;
    EXPECT_TRUE(db == nullptr);
    EXPECT_FALSE(static_cast<bool>(db));
    EXPECT_THROW(db->Connect(), IBPP::LogicException);
}

TEST_F(IbppStatementTest, ConnectsAndDisconnects)
{
    auto db = Attach();
    EXPECT_TRUE(db->Connected());
    db->Disconnect();
    EXPECT_FALSE(db->Connected());
    db->Disconnect();  // harmless when not connected
    // The same object can connect again; it keeps the parameters given to the factory.
    db->Connect();
    EXPECT_TRUE(db->Connected());
}

TEST_F(IbppStatementTest, WrongPasswordIsAnEngineErrorWithItsCodes)
{
    try {
        Attach(database.Password() + "x");
        // FAIL() records the failure and returns from the test, so the handler below does not hide
        // it.
        FAIL() << "connected with a wrong password";
    } catch (const IBPP::SQLException& e) {
        EXPECT_NE(e.SqlCode(), 0);
        EXPECT_NE(e.EngineCode(), 0);
        // The message names the call that failed, not only the server's text.
        EXPECT_NE(std::string(e.what()).find("Database::Connect"), std::string::npos);
    }
}

TEST(IbppConnect, ClosedPortOnLoopbackFails)
{
    // Nothing is expected to listen on port 1, so the path and the user need not exist and the
    // test needs no database.
    auto db = IBPP::DatabaseFactory("127.0.0.1/1", "nothing.fdb", "u", "p", "", "UTF8");
    EXPECT_THROW(db->Connect(), IBPP::SQLException);
    EXPECT_FALSE(db->Connected());
}

TEST_F(IbppStatementTest, TextRoundTripsUnchangedThroughBoundParameters)
{
    auto st = StartStatement();
    // Quotes, a semicolon and a comment mark would break a statement put together as text. The
    // others cover the empty string, UTF-8 beyond ASCII and a long value.
    const std::vector<std::string> texts = {
        "plain", "it's", "''double''", "", "Statisticile se bazează pe ultimele rezultate.",
        "\xCB\x87 caron and ^", "semi; -- not a comment", std::string(4000, 'x')};
    st->Prepare("INSERT INTO LANG_MESSAGES (LANG_MSG_ID, LANG_MSG_SUB_ID, LANG_ID, LANG_MESSAGE) "
                "VALUES (?, 0, 11, ?)");
    // One prepared statement runs eight times with new values. The index serves as the id, so
    // ordering by id below brings the rows back in the order of the list.
    for (size_t i = 0; i < texts.size(); ++i) {
        st->Set(1, static_cast<int32_t>(i));
        st->Set(2, texts[i]);
        st->Execute();
    }
    // Executing a new text replaces the prepared insert. The select sees the uncommitted rows
    // because it runs in the same transaction.
    st->Execute("SELECT LANG_MSG_ID, LANG_MESSAGE FROM LANG_MESSAGES ORDER BY LANG_MSG_ID");
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(st->Fetch());
        int32_t id = -1;
        // The starting value shows that Get() really writes: for the empty text the target has to
        // become "", and the false result says the column is not NULL.
        std::string text = "unchanged";
        EXPECT_FALSE(st->Get(1, id));
        EXPECT_FALSE(st->Get(2, text));
        EXPECT_EQ(id, static_cast<int32_t>(i));
        EXPECT_EQ(text, texts[i]);
    }
    EXPECT_FALSE(st->Fetch());
    EXPECT_FALSE(st->Fetch());  // stays at the end
}

TEST_F(IbppStatementTest, NullColumnsLeaveTheTargetUnchanged)
{
    auto st = StartStatement();
    // The casts give the parameters their types; a bare question mark in a select list has none.
    st->Prepare("SELECT CAST(? AS VARCHAR(10)), CAST(? AS INTEGER), CAST(? AS BIGINT) "
                "FROM RDB$DATABASE");
    st->SetNull(1);
    st->SetNull(2);
    st->SetNull(3);
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    // Values no NULL could produce. Get() returns true for NULL and leaves its target alone, so a
    // caller can preset a default.
    std::string text = "keep";
    int32_t number = 7;
    int64_t big = 9;
    EXPECT_TRUE(st->IsNull(1));
    EXPECT_TRUE(st->Get(1, text));
    EXPECT_TRUE(st->Get(2, number));
    EXPECT_TRUE(st->Get(3, big));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(number, 7);
    EXPECT_EQ(big, 9);
}

// One row of typed columns, read through every getter that applies.
TEST_F(IbppStatementTest, GettersConvertBetweenNumberTypesAndText)
{
    auto db = Attach();
    auto tr = IBPP::TransactionFactory(db, IBPP::amRead);
    tr->Start();
    auto st = IBPP::StatementFactory(db, tr);
    st->Execute("SELECT CAST(123.456 AS NUMERIC(18,3)), CAST(-2.5 AS NUMERIC(9,2)), "
                "CAST(40000 AS INTEGER), CAST(9000000000 AS BIGINT), CAST(0.25 AS DOUBLE PRECISION), "
                "CAST('abc' AS CHAR(6)), TIMESTAMP '2019-03-07 09:05:01.2500', TRUE "
                "FROM RDB$DATABASE");
    ASSERT_TRUE(st->Fetch());

    std::string text;
    st->Get(1, text);
    EXPECT_EQ(text, "123.456");
    double d = 0;
    st->Get(1, d);
    EXPECT_DOUBLE_EQ(d, 123.456);
    int32_t i32 = 0;
    st->Get(1, i32);
    // 123.456 is rounded to the nearest whole number, 123.
    EXPECT_EQ(i32, 123);
    st->Get(2, i32);
    EXPECT_EQ(i32, -3);  // halves away from zero
    st->Get(2, text);
    // The text shows the two decimals of the column's scale, not the shortest form.
    EXPECT_EQ(text, "-2.50");

    int16_t i16 = 0;
    // 40000 is above 32767, the largest 16-bit value, and 9000000000 is above 2147483647. The
    // getter throws instead of cutting the number off.
    EXPECT_THROW(st->Get(3, i16), IBPP::WrongType);
    EXPECT_THROW(st->Get(4, i32), IBPP::WrongType);
    int64_t i64 = 0;
    st->Get(4, i64);
    EXPECT_EQ(i64, 9000000000LL);
    st->Get(5, d);
    EXPECT_DOUBLE_EQ(d, 0.25);
    st->Get(6, text);
    EXPECT_EQ(text, "abc");  // CHAR padding dropped
    EXPECT_THROW(st->Get(6, i32), IBPP::WrongType);

    IBPP::Timestamp ts;
    st->Get(7, ts);
    // The last part counts ten-thousandths of a second, so .2500 is 2500.
    EXPECT_EQ(ts, IBPP::Timestamp(2019, 3, 7, 9, 5, 1, 2500));
    bool flag = false;
    st->Get(8, flag);
    EXPECT_TRUE(flag);

    // Columns count from 1 and this row has eight, so both 9 and 0 are out of range.
    EXPECT_THROW(st->Get(9, text), IBPP::LogicException);
    EXPECT_THROW(st->Get(0, text), IBPP::LogicException);
}

TEST_F(IbppStatementTest, NumbersBindToAnyNumericParameter)
{
    auto st = StartStatement();
    st->Prepare("SELECT CAST(? AS NUMERIC(18,2)), CAST(? AS SMALLINT), CAST(? AS VARCHAR(20)), "
                "CAST(? AS TIMESTAMP) FROM RDB$DATABASE");
    // The C++ type need not match the column: a double goes into a NUMERIC and is rounded to its
    // two decimals, 12.345 to 12.35, a 64-bit integer goes into a SMALLINT, and a number goes into
    // text.
    st->Set(1, 12.345);
    st->Set(2, static_cast<int64_t>(17));
    st->Set(3, static_cast<int32_t>(-5));
    st->Set(4, IBPP::Timestamp(2020, 1, 2, 3, 4, 5, 6));
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    std::string text;
    st->Get(1, text);
    EXPECT_EQ(text, "12.35");
    int16_t small = 0;
    st->Get(2, small);
    EXPECT_EQ(small, 17);
    st->Get(3, text);
    EXPECT_EQ(text, "-5");
    IBPP::Timestamp ts;
    st->Get(4, ts);
    // The fraction of 6 ten-thousandths comes back too, so nothing is rounded to milliseconds.
    EXPECT_EQ(ts, IBPP::Timestamp(2020, 1, 2, 3, 4, 5, 6));
}

TEST_F(IbppStatementTest, MisuseIsALogicError)
{
    auto db = Attach();
    auto tr = IBPP::TransactionFactory(db);
    auto st = IBPP::StatementFactory(db, tr);
    EXPECT_THROW(st->Prepare("SELECT 1 FROM RDB$DATABASE"), IBPP::LogicException);  // not started
    tr->Start();
    EXPECT_THROW(st->Execute(), IBPP::LogicException);  // nothing prepared
    st->Prepare("SELECT CAST(? AS INTEGER) FROM RDB$DATABASE");
    EXPECT_THROW(st->Execute(), IBPP::LogicException);  // parameter not set
    // The statement has one parameter, so position 2 does not exist.
    EXPECT_THROW(st->Set(2, static_cast<int32_t>(1)), IBPP::LogicException);
    st->Set(1, static_cast<int32_t>(1));
    st->Execute();
    std::string text;
    // Execute() alone does not make a row current; Fetch() has to come first.
    EXPECT_THROW(st->Get(1, text), IBPP::LogicException);  // no row fetched yet
    EXPECT_THROW(st->Set(1, std::string(40000, 'x')), IBPP::WrongType);
}

TEST_F(IbppStatementTest, PrepareObserverSeesEachPreparedTextButNotFailures)
{
    std::vector<std::string> seen;
    // The observer is set for the whole library, not for one statement, and holds a reference to
    // the local vector. It has to be removed before the vector goes out of scope.
    IBPP::SetPrepareObserver([&seen](const std::string& sql) { seen.push_back(sql); });
    auto st = StartStatement();
    // Execute() with a text prepares it first, so the observer sees this one as well.
    st->Execute("SELECT 1 FROM RDB$DATABASE");
    EXPECT_THROW(st->Prepare("SELEKT nothing"), IBPP::SQLException);
    st->Prepare("SELECT 1 FROM RDB$DATABASE WHERE 1 = ?");
    IBPP::SetPrepareObserver(nullptr);
    // Runs after the observer was removed, so this text must be missing from the list.
    st->Execute("SELECT 2 FROM RDB$DATABASE");
    EXPECT_EQ(seen, (std::vector<std::string>{"SELECT 1 FROM RDB$DATABASE",
                                              "SELECT 1 FROM RDB$DATABASE WHERE 1 = ?"}));
}

TEST_F(IbppStatementTest, ExecutedProcedureRowIsReadableOnce)
{
    auto st = StartStatement();
    // The procedure returns its values as a single row: the first Fetch() gives it, the second
    // reports the end.
    st->Prepare("EXECUTE PROCEDURE INSTANCE_REGISTER(?, 'mac', NULL, NULL, NULL, NULL, NULL, NULL, "
                "NULL, NULL)");
    st->Set(1, "BILLBOARD");
    st->Execute();
    EXPECT_EQ(st->Type(), IBPP::stExecProcedure);
    ASSERT_TRUE(st->Fetch());
    // A start value the test does not expect, so the 0 below must come from the procedure.
    int32_t result = -9;
    std::string id;
    // The lower-case name finds the column too. A column can be read by its number or directly by
    // its name.
    st->Get(st->ColumnNum("res_result"), result);
    st->Get("RES_INSTANCE_ID", id);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(id, "BILLBOARD_1");
    EXPECT_FALSE(st->Fetch());
}

TEST_F(IbppStatementTest, AffectedRowsCountsTheWrites)
{
    auto st = StartStatement();
    st->Execute("UPDATE JACKPOTS SET ENABLED = 1");
    // The update has no condition, so the count is the number of rows in the table; the test
    // relies on the database starting with three jackpots.
    EXPECT_EQ(st->AffectedRows(), 3);
    st->Prepare("DELETE FROM JACKPOTS WHERE JACKPOT_NAME = ?");
    st->Set(1, "LEVEL9");
    st->Execute();
    // The count belongs to the last execution: no row matches, and the 3 of the update does not
    // linger.
    EXPECT_EQ(st->AffectedRows(), 0);
}

// Counts LANG_MESSAGES rows in a transaction of its own.
int CountTexts(IBPP::Database db)
{
    auto tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilReadCommitted);
    tr->Start();
    auto st = IBPP::StatementFactory(db, tr, "SELECT COUNT(*) FROM LANG_MESSAGES");
    st->Execute();
    st->Fetch();
    int32_t n = -1;
    st->Get(1, n);
    tr->Commit();
    return n;
}

void InsertText(IBPP::Database db, IBPP::Transaction tr)
{
    // Leaves the transaction open; the caller decides whether the row stays.
    auto st = IBPP::StatementFactory(db, tr);
    st->Execute("INSERT INTO LANG_MESSAGES (LANG_MSG_ID, LANG_ID, LANG_MESSAGE) VALUES (1, 11, 'x')");
}

TEST_F(IbppStatementTest, TransactionsCommitRollBackAndRollBackWhenDropped)
{
    auto db = Attach();
    auto tr = IBPP::TransactionFactory(db);
    // Ending a transaction that was never started is refused.
    EXPECT_THROW(tr->Commit(), IBPP::LogicException);
    tr->Start();
    InsertText(db, tr);
    tr->Rollback();
    EXPECT_FALSE(tr->Started());
    EXPECT_EQ(CountTexts(db), 0);

    tr->Start();
    InsertText(db, tr);
    // Saves the row but keeps the transaction started, so the next insert needs no Start(). The
    // later RollbackRetain() undoes only that second insert, and the count stays at 1.
    tr->CommitRetain();
    EXPECT_TRUE(tr->Started());
    EXPECT_EQ(CountTexts(db), 1);
    InsertText(db, tr);
    tr->RollbackRetain();
    EXPECT_TRUE(tr->Started());
    EXPECT_EQ(CountTexts(db), 1);
    tr->Commit();

    {
        // The only handle of this transaction ends with the block, without a commit. Dropping it
        // has to roll the insert back, so the count stays at 1.
        auto dropped = IBPP::TransactionFactory(db);
        dropped->Start();
        InsertText(db, dropped);
    }
    EXPECT_EQ(CountTexts(db), 1);
}

TEST_F(IbppStatementTest, DisconnectRollsBackOpenWorkAndClosesStatements)
{
    auto db = Attach();
    auto tr = IBPP::TransactionFactory(db);
    tr->Start();
    InsertText(db, tr);
    auto st = IBPP::StatementFactory(db, tr, "SELECT LANG_MSG_ID FROM LANG_MESSAGES");
    st->Execute();
    // Disconnects while a transaction and a statement are still in use. Both objects live on, but
    // the transaction is no longer started and the statement refuses to fetch.
    db->Disconnect();
    EXPECT_FALSE(tr->Started());
    EXPECT_THROW(st->Fetch(), IBPP::LogicException);
    db->Connect();
    // Counted after connecting again: 0 shows that the open insert was rolled back, not committed.
    EXPECT_EQ(CountTexts(db), 0);
}

// Two attachments write the same row: the second one, not waiting on locks, gets the update
// conflict (SQL code -913). Retrying in its old snapshot keeps failing after the first one
// commits; a fresh transaction succeeds.
TEST_F(IbppStatementTest, UpdateConflictFromASecondAttachmentIsSqlCode913)
{
    auto first = Attach();
    auto second = Attach();
    // No waiting on locks is essential: both attachments are used from this one thread, so a
    // waiting update would block the commit that has to release it.
    auto holder = IBPP::TransactionFactory(first, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
    holder->Start();
    auto hold = IBPP::StatementFactory(first, holder);
    hold->Execute("UPDATE JACKPOTS SET ENABLED = 0 WHERE JACKPOT_NAME = 'LEVEL1'");

    auto tr = IBPP::TransactionFactory(second, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
    // Started before the holder commits, so its snapshot keeps the old state of the row.
    tr->Start();
    auto st = IBPP::StatementFactory(second, tr);
    const std::string update = "UPDATE JACKPOTS SET ENABLED = 1 WHERE JACKPOT_NAME = 'LEVEL1'";
    try {
        st->Execute(update);
        FAIL() << "no conflict";
    } catch (const IBPP::SQLException& e) {
        EXPECT_EQ(e.SqlCode(), -913) << e.what();
    }

    // The lock is gone now, but the row has a version newer than the snapshot of tr, so the same
    // update conflicts again.
    holder->Commit();
    try {
        st->Execute(update);
        FAIL() << "the old snapshot saw no conflict";
    } catch (const IBPP::SQLException& e) {
        EXPECT_EQ(e.SqlCode(), -913) << e.what();
    }
    // Rollback and Start() on the same object give it a new snapshot that includes the holder's
    // commit. The statement is made anew for it, and the update then changes its one row.
    tr->Rollback();
    tr->Start();
    st = IBPP::StatementFactory(second, tr);
    st->Execute(update);
    EXPECT_EQ(st->AffectedRows(), 1);
    tr->Commit();
}

}  // namespace
