// The access layer when the link to the server breaks, through the fault proxy: which errors count as a
// lost link, and which means end a call that waits on a server that does not answer.
#include "FaultProxy.h"
#include "TestDatabase.h"
#include "ibpp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// "db/3051" gives 3051 and "db" gives 3050. Text after the slash that does not start with a number
// gives 0, as atoi() does.
uint16_t ServerPort(const std::string& host)
{
    const size_t slash = host.find('/');
    return static_cast<uint16_t>(slash == std::string::npos ? 3050 : std::atoi(host.c_str() + slash + 1));
}

class IbppLinkFaultsTest : public ::testing::Test {
protected:
    // Attaches through the proxy, not directly, so that SetMode() acts on this link. The time-out
    // has to be set before Connect(), the call it limits.
    IBPP::Database Attach(int connectTimeout = 0)
    {
        auto db = IBPP::DatabaseFactory(proxy.FirebirdAddress(), database.Path(), database.User(),
                                        database.Password(), "", "UTF8");
        db->SetConnectTimeout(connectTimeout);
        db->Connect();
        return db;
    }

    // Runs one query on a fresh transaction; the error it threw, if any.
    static void Query(const IBPP::Database& db)
    {
        // The count is not looked at; the query only has to make the round trip to the server.
        // When a call throws, the commit is skipped and the error goes to the caller.
        auto tr = IBPP::TransactionFactory(db);
        tr->Start();
        auto st = IBPP::StatementFactory(db, tr);
        st->Execute("SELECT COUNT(*) FROM RDB$RELATIONS");
        st->Fetch();
        tr->Commit();
    }

    static double SecondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Declared before the proxy, whose initializer asks it for the host.
    kivra_test::TestDatabase database;
    FaultProxy proxy{ServerPort(database.Host())};
};

TEST_F(IbppLinkFaultsTest, DroppedLinkIsALostLinkAndIsKeptForTheThread)
{
    auto db = Attach();
    Query(db);
    // Empties the record kept for this thread, so that a loss found later can only come from the
    // drop below.
    IBPP::TakeLinkLoss();
    proxy.SetMode(FaultProxy::Mode::Drop);
    try {
        Query(db);
        FAIL() << "a query went through a dropped link";
    } catch (const IBPP::SQLException& e) {
        EXPECT_TRUE(e.LinkLost()) << e.what();
    }
    IBPP::LinkLoss loss = IBPP::TakeLinkLoss();
    EXPECT_TRUE(loss.Lost);
    // Either sign is enough: a known engine code or the SQL code -902.
    EXPECT_TRUE(IBPP::IsLinkLossCode(loss.EngineCode) || loss.SqlCode == -902) << loss.EngineCode;
    // Taking the loss also clears it, so a second call finds none.
    EXPECT_FALSE(IBPP::TakeLinkLoss().Lost) << "taken once";
    EXPECT_NO_THROW(db->Disconnect()) << "a lost attachment is let go without an error";
    EXPECT_FALSE(db->Connected());

    proxy.SetMode(FaultProxy::Mode::Pass);
    // The query runs on a new attachment; the old one stays disconnected.
    EXPECT_NO_THROW(Query(Attach()));
}

TEST_F(IbppLinkFaultsTest, EngineErrorsAreNotALostLink)
{
    auto db = Attach();
    IBPP::TakeLinkLoss();
    try {
        auto tr = IBPP::TransactionFactory(db);
        tr->Start();
        // The server answers this statement with an error, which shows that the link works; such
        // an error must neither be flagged nor recorded as a loss.
        IBPP::StatementFactory(db, tr)->Execute("SELECT NO_SUCH_COLUMN FROM RDB$DATABASE");
        FAIL();
    } catch (const IBPP::SQLException& e) {
        EXPECT_FALSE(e.LinkLost());
    }
    EXPECT_FALSE(IBPP::TakeLinkLoss().Lost);
}

TEST_F(IbppLinkFaultsTest, ConnectToAServerThatDoesNotAnswerEndsWithItsTimeout)
{
    // Holding starts before the attach. The proxy still accepts the connection, so the wait is for
    // the server's first answer, not for the TCP connect.
    proxy.SetMode(FaultProxy::Mode::Hold);
    const Clock::time_point start = Clock::now();
    EXPECT_THROW(Attach(1), IBPP::SQLException);
    EXPECT_LT(SecondsSince(start), 4.0) << "the connect time-out did not end the wait";
}

TEST_F(IbppLinkFaultsTest, AbortLinkEndsACallThatWaitsOnAHeldLink)
{
    auto db = Attach();
    Query(db);
    proxy.SetMode(FaultProxy::Mode::Hold);
    // Written by the caller thread and read only after join(), so it needs no lock. It stays false
    // if the query ends without an SQLException.
    bool lost = false;
    std::thread caller([&] {
        try {
            Query(db);
        } catch (const IBPP::SQLException& e) {
            lost = e.LinkLost();
        }
    });
    // Without this wait the abort could come before the query is on its way, and would not show
    // that a blocked call is ended.
    ASSERT_TRUE(proxy.WaitForWaitingRequest()) << "the call never reached the held link";
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(db->AbortLink());
    // Joining before the time is checked makes the measured span include the end of the blocked
    // call.
    caller.join();
    EXPECT_LT(SecondsSince(start), 2.0) << "the aborted call went on waiting";
    EXPECT_TRUE(lost);
    EXPECT_NO_THROW(db->Disconnect());
}

}  // namespace
