// The game database service's connection, forced writes, guarded queries and the record of the
// last SQL text, against the real server.
#include "GameDBTask.h"
#include "TGameDBSrv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kivra_test::CredentialSetting;
using kivra_test::DatabaseProbe;
using kivra_test::TaskBracket;

// The service starts unconnected and each test logs in by itself, so that failed logins can be
// tested too. TearDown may disconnect regardless, because disconnecting an unconnected service is
// expected to return 0.
class GameDBSrvTest : public ::testing::Test {
protected:
    void TearDown() override { service.DBDisconnect(); }

    // Load takes no alias, so the path of the test database has to be in mDBAlias before the call.
    // The result is 0 on success and -1 on failure.
    int LoadWith(const std::string& userSetting, const std::string& passwordSetting)
    {
        service.mDBAlias = database.Path();
        return service.Load(database.Host(), userSetting, passwordSetting);
    }

    kivra_test::TestDatabase database;
    TGameDBSrv service;
};

TEST(GameDBSrvDefaults, NewServiceIsEmptyWithTheDefaultAlias)
{
    TGameDBSrv service;
    EXPECT_EQ(service.mDBAlias, "ROULETTE_DATA.GDB");
    EXPECT_EQ(TGameDBSrv::DEFAULT_DB_ALIAS_NAME, "ROULETTE_DATA.GDB");
    EXPECT_EQ(service.mDBSrvIp, "");
    EXPECT_FALSE(service.isConnected());
    EXPECT_TRUE(service.db == nullptr);
    EXPECT_EQ(service.DBDisconnect(), 0);
}

TEST_F(GameDBSrvTest, LoadLogsInWithTheScrambledSettingsAndKeepsThem)
{
    // CredentialSetting turns a plain text into the form in which the service expects its
    // settings. The members keep that form after the login, never the plain text.
    const std::string user = CredentialSetting(database.User());
    const std::string password = CredentialSetting(database.Password());
    ASSERT_EQ(LoadWith(user, password), 0);
    EXPECT_TRUE(service.isConnected());
    EXPECT_EQ(service.mDBSrvIp, database.Host());
    EXPECT_EQ(service.mDBUserName, user);
    EXPECT_EQ(service.mDBPassword, password);
    EXPECT_TRUE(service.ev != nullptr);
    EXPECT_EQ(service.DBDisconnect(), 0);
    EXPECT_FALSE(service.isConnected());
    // Disconnecting also drops the database object, so a null db means more than isConnected()
    // being false: a failed login leaves an unconnected object behind.
    EXPECT_TRUE(service.db == nullptr);
}

TEST_F(GameDBSrvTest, PlainCredentialsAreNotWhatTheDatabaseGets)
{
    // The plain texts would only work if the service handed the stored texts over unscrambled.
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadWith(database.User(), database.Password()), -1);
    // Fetching the text also ends the capture; GoogleTest allows only one capture of stdout at a
    // time.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(service.isConnected());
}

TEST_F(GameDBSrvTest, WrongPasswordIsAnEngineErrorAndLoadFails)
{
    // The good login comes first so that host, alias and user are stored and known to work; only
    // the password can then be the cause of the failure below.
    ASSERT_EQ(LoadWith(CredentialSetting(database.User()), CredentialSetting(database.Password())), 0);
    testing::internal::CaptureStdout();
    // Empty arguments stand for the stored settings, so this call changes nothing but the
    // password.
    const TGameDBSrv::Connection result = service.DBConnect("", "", "", CredentialSetting(database.Password() + "x"));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(TGameDBSrv::Connection::EngineError, result);
    EXPECT_EQ(printed.rfind("IBPP:SQLEXCEPTION ", 0), 0u) << printed;
    // The wrong password contains the right one, so this search would find either of them in the
    // printed message.
    EXPECT_EQ(printed.find(database.Password()), std::string::npos);
    EXPECT_FALSE(service.isConnected());
    EXPECT_TRUE(service.db != nullptr);  // the object of the failed try stays

    testing::internal::CaptureStdout();
    // The password of the failed try has replaced the stored one, so loading with the service's
    // own members fails as well.
    EXPECT_EQ(service.Load(database.Host(), service.mDBUserName, service.mDBPassword), -1);
    testing::internal::GetCapturedStdout();
}

TEST_F(GameDBSrvTest, ClosedPortOnLoopbackFailsToLoad)
{
    service.mDBAlias = database.Path();
    testing::internal::CaptureStdout();
    // Firebird reads the part after the slash as the port, here port 1. The credentials and path
    // are good, so the failure comes from the connection itself.
    EXPECT_EQ(service.Load("127.0.0.1/1", CredentialSetting(database.User()),
                           CredentialSetting(database.Password())),
              -1);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(service.isConnected());
}

TEST_F(GameDBSrvTest, DBConnectReplacesTheAliasForLaterConnections)
{
    // The stored alias starts out useless, so the second connection, which passes no alias, can
    // only succeed if the first one replaced it.
    service.mDBAlias = "nothing-here.fdb";
    service.mDBSrvIp = database.Host();
    service.mDBUserName = CredentialSetting(database.User());
    service.mDBPassword = CredentialSetting(database.Password());
    ASSERT_EQ(service.DBConnect("", database.Path(), "", ""), TGameDBSrv::Connection::Connected);
    EXPECT_EQ(service.mDBAlias, database.Path());
    ASSERT_EQ(service.DBConnect("", "", "", ""), TGameDBSrv::Connection::Connected);  // with what is stored
    EXPECT_TRUE(service.isConnected());
}

TEST_F(GameDBSrvTest, DisconnectWithSubscribedEvents)
{
    // The handler is local to the test and must outlive its subscription, so the disconnect
    // happens in the body and is not left to TearDown, which runs after the handler is gone.
    struct : IBPP::EventInterface {
        void ibppEventHandler(IBPP::Events, const std::string&, int) override {}
    } handler;
    ASSERT_EQ(LoadWith(CredentialSetting(database.User()), CredentialSetting(database.Password())), 0);
    service.ev->Add("NEW_CMD_GLOBAL", &handler);
    service.ev->Dispatch();
    EXPECT_EQ(service.DBDisconnect(), 0);
    EXPECT_FALSE(service.isConnected());
}

TEST_F(GameDBSrvTest, ForcedWritesFollowTheSwitch)
{
    ASSERT_EQ(LoadWith(CredentialSetting(database.User()), CredentialSetting(database.Password())), 0);
    DatabaseProbe probe(database);
    const std::string query = "SELECT MON$FORCED_WRITES FROM MON$DATABASE";
    service.EnableForcedWrites(false);
    // Each reading uses a new probe, because Firebird keeps its monitoring tables unchanged for
    // the length of a transaction; an older one could still show the previous setting.
    EXPECT_EQ(DatabaseProbe(database).Value<int32_t>(query, -1), 0);
    service.EnableForcedWrites(true);
    EXPECT_EQ(DatabaseProbe(database).Value<int32_t>(query, -1), 1);

    // The service is still connected at this point, so the exception shows that the switch logs in
    // again with the stored password. It also reaches the caller, where Load would return -1.
    service.mDBPassword = CredentialSetting(database.Password() + "x");
    EXPECT_THROW(service.EnableForcedWrites(false), IBPP::SQLException);
}

TEST(GameDBSrvEscape, DoublesEveryQuote)
{
    // Each quote is doubled whether or not it already belongs to a pair: two quotes become four.
    // Escaping a text twice therefore changes it twice, so it must be done exactly once.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"plain", "plain"}, {"it's", "it''s"}, {"''", "''''"}, {"'", "''"}, {"", ""},
                 {"a'b'c", "a''b''c"}};
    for (const auto& c : cases) {
        std::string text = c.in;
        TGameDBSrv::EscapeFirebirdString(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// These tests need a running task, so SetUp connects and opens a bracket, which gives the service
// its CurrentStatement.
class GameDBSrvTaskTest : public GameDBSrvTest {
protected:
    void SetUp() override
    {
        kivra_test::ConnectService(service, database);
        task.reset(new TaskBracket(service));
    }
    void TearDown() override
    {
        // The bracket has to end before the base class disconnects the service it was built on.
        task.reset();
        GameDBSrvTest::TearDown();
    }
    std::unique_ptr<TaskBracket> task;
};

TEST_F(GameDBSrvTaskTest, SQLExecuteReportsFailureWithoutThrowingAndRecordsTheText)
{
    EXPECT_TRUE(service.SQLExecute("SELECT 1 FROM RDB$DATABASE"));
    EXPECT_EQ(TGameDBSrv::PreviousSQL.getCopy(), "SELECT 1 FROM RDB$DATABASE");
    EXPECT_FALSE(service.SQLExecute("SELECT nothing FROM nowhere"));
    // Only a statement that succeeded is recorded, so the failed one leaves the earlier text in
    // place.
    EXPECT_EQ(TGameDBSrv::PreviousSQL.getCopy(), "SELECT 1 FROM RDB$DATABASE");

    // Preparing on the statement directly, without SQLExecute, is recorded too, including the
    // placeholder.
    service.CurrentStatement->Prepare("SELECT 1 FROM RDB$DATABASE WHERE 1 = ?");
    EXPECT_EQ(TGameDBSrv::PreviousSQL.getCopy(), "SELECT 1 FROM RDB$DATABASE WHERE 1 = ?");

    IBPP::Statement none;
    // With an empty statement SQLExecute has to report false, just as it does for a statement the
    // server rejects.
    service.CurrentStatement = none;
    EXPECT_FALSE(service.SQLExecute("SELECT 1 FROM RDB$DATABASE"));
}

TEST_F(GameDBSrvTaskTest, TryTransactionTurnsFailuresIntoTheErrorValue)
{
    // Kept for comparison: TryTransaction may swap CurrentStatement while the callback runs, but
    // must put it back on every way out, or later calls of the task would use the wrong statement.
    IBPP::Statement taskStatement = service.CurrentStatement;
    auto failing = [](IBPP::Statement& st, IBPP::Transaction&) {
        st->Execute("SELECT nothing FROM nowhere");
        return 1;
    };
    EXPECT_EQ(service.TryTransaction(failing, -4), -4);
    // What is thrown here is a plain character pointer and no exception class, so a handler for
    // std::exception alone would let it through.
    auto throwsText = [](IBPP::Statement&, IBPP::Transaction&) -> int { throw "text"; };
    EXPECT_EQ(service.TryTransaction(throwsText, -4), -4);
    EXPECT_TRUE(service.CurrentStatement == taskStatement);

    // RollbackTransaction is the exception to the rule: it must pass through to the caller and not
    // become -4, with the task's statement still restored.
    auto rollback = [](IBPP::Statement&, IBPP::Transaction&) -> int { throw RollbackTransaction("stop"); };
    EXPECT_THROW(service.TryTransaction(rollback, -4), RollbackTransaction);
    EXPECT_TRUE(service.CurrentStatement == taskStatement);

    IBPP::Statement seen;
    // The callback notes which statement it was given, and v starts at 0 so that 7 can only come
    // from the fetched row.
    auto fresh = [&seen](IBPP::Statement& st, IBPP::Transaction& tr) {
        seen = st;
        EXPECT_TRUE(tr->Started());
        st->Execute("SELECT 7 FROM RDB$DATABASE");
        st->Fetch();
        int32_t v = 0;
        st->Get(1, v);
        return v;
    };
    // With true the callback gets a statement of its own in a started transaction, and with false
    // it gets the task's statement. The query gives 7 both ways, so only the comparison of seen
    // with taskStatement tells them apart.
    EXPECT_EQ(service.TryTransaction(fresh, -4, true), 7);
    EXPECT_TRUE(seen != taskStatement);
    EXPECT_TRUE(service.CurrentStatement == taskStatement);
    EXPECT_EQ(service.TryTransaction(fresh, -4, false), 7);
    EXPECT_TRUE(seen == taskStatement);
}

TEST_F(GameDBSrvTaskTest, EventListenerReceivesDispatchedEvents)
{
    std::string name;
    int count = 0;
    service.SetEventListener([&](const std::string& n, int c) {
        name = n;
        count = c;
    });
    // Calling the handler directly stands in for an event from the server, so the test needs no
    // waiting and can fix the count at 2.
    service.ibppEventHandler(service.ev, "NEW_CMD_GLOBAL", 2);
    EXPECT_EQ(name, "NEW_CMD_GLOBAL");
    EXPECT_EQ(count, 2);
}

}  // namespace
