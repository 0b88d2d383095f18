// Database events and the service connection of the Firebird access layer, against the real
// server: commands queued by a second attachment announce themselves as "NEW_CMD_<addressee>".
#include "EventChannelCut.h"
#include "TestDatabase.h"
#include "ibpp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace {

struct Recorder : IBPP::EventInterface {
    void ibppEventHandler(IBPP::Events, const std::string& name, int count) override
    {
        counts[name] += count;
        ++calls;
    }
    std::map<std::string, int> counts;
    int calls = 0;
};

class IbppEventsTest : public ::testing::Test {
protected:
    IBPP::Database Attach()
    {
        auto db = IBPP::DatabaseFactory(database.Host(), database.Path(), database.User(),
                                        database.Password(), "", "UTF8");
        db->Connect();
        return db;
    }

    // Queues one command for the addressee through a separate attachment and commits it.
    void QueueCommand(const std::string& addressee)
    {
        auto tr = IBPP::TransactionFactory(sender);
        tr->Start();
        auto st = IBPP::StatementFactory(sender, tr);
        st->Prepare("SELECT RES_RESULT FROM CMD_NEW_2('test', ?, 'RESTART', NULL, NULL, NULL, NULL, NULL)");
        st->Set(1, addressee);
        st->Execute();
        st->Fetch();
        tr->Commit();
    }

    // Dispatches until the recorder holds the expected count for the event or time runs out
    // (the server delivers on its own schedule; this waits for a real outside party).
    bool DispatchUntil(const std::string& name, int expected)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            ev->Dispatch();
            if (rec.counts[name] >= expected)
                return rec.counts[name] == expected;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Dispatches for a while to collect anything the server still delivers.
    void DispatchFor(std::chrono::milliseconds span)
    {
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            ev->Dispatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // A new attachment with an events object (kept in db and ev).
    void Subscribe()
    {
        db = Attach();
        ev = IBPP::EventsFactory(db);
    }

    kivra_test::TestDatabase database;
    IBPP::Database sender = Attach();
    IBPP::Database db;
    IBPP::Events ev;
    Recorder rec;
};

TEST_F(IbppEventsTest, FiredEventsReachTheHandlerOnDispatchOnly)
{
    Subscribe();
    ev->Add("NEW_CMD_BILLBOARD_1", &rec);
    ev->Add("NEW_CMD_GLOBAL", &rec);
    DispatchFor(std::chrono::milliseconds(300));
    EXPECT_EQ(rec.calls, 0) << "the starting counts are no events";

    QueueCommand("BILLBOARD_1");
    ASSERT_TRUE(DispatchUntil("NEW_CMD_BILLBOARD_1", 1));

    QueueCommand("GLOBAL");
    QueueCommand("GLOBAL");
    QueueCommand("OTHER_2");
    ASSERT_TRUE(DispatchUntil("NEW_CMD_GLOBAL", 2));
    DispatchFor(std::chrono::milliseconds(300));
    EXPECT_EQ(rec.counts["NEW_CMD_BILLBOARD_1"], 1);
    EXPECT_EQ(rec.counts["NEW_CMD_GLOBAL"], 2);
    EXPECT_EQ(rec.counts.count("NEW_CMD_OTHER_2"), 0u);
}

TEST_F(IbppEventsTest, ListDropAndClearChangeTheSubscriptions)
{
    Subscribe();
    ev->Add("NEW_CMD_A", &rec);
    ev->Add("NEW_CMD_B", &rec);
    EXPECT_THROW(ev->Add("NEW_CMD_A", &rec), IBPP::LogicException);
    std::vector<std::string> names;
    ev->List(names);
    EXPECT_EQ(names, (std::vector<std::string>{"NEW_CMD_A", "NEW_CMD_B"}));

    ev->Drop("NEW_CMD_A");
    ev->List(names);
    EXPECT_EQ(names, (std::vector<std::string>{"NEW_CMD_B"}));
    DispatchFor(std::chrono::milliseconds(200));
    QueueCommand("A");
    QueueCommand("B");
    ASSERT_TRUE(DispatchUntil("NEW_CMD_B", 1));
    EXPECT_EQ(rec.counts.count("NEW_CMD_A"), 0u);

    ev->Clear();
    ev->List(names);
    EXPECT_TRUE(names.empty());
    QueueCommand("B");
    DispatchFor(std::chrono::milliseconds(300));
    EXPECT_EQ(rec.counts["NEW_CMD_B"], 1);
}

TEST_F(IbppEventsTest, EventsPostedBetweenDispatchesAreCounted)
{
    Subscribe();
    ev->Add("NEW_CMD_X", &rec);
    DispatchFor(std::chrono::milliseconds(200));
    // No dispatch while these arrive: the first answer waits to be asked again.
    QueueCommand("X");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QueueCommand("X");
    QueueCommand("X");
    ASSERT_TRUE(DispatchUntil("NEW_CMD_X", 3));
}

TEST_F(IbppEventsTest, DisconnectWithSubscriptionsCancelsThemFirst)
{
    Subscribe();
    ev->Add("NEW_CMD_X", &rec);
    DispatchFor(std::chrono::milliseconds(100));
    db->Disconnect();
    EXPECT_FALSE(db->Connected());
    QueueCommand("X");
    DispatchFor(std::chrono::milliseconds(200));
    EXPECT_EQ(rec.calls, 0);
    ev.clear();  // the events object goes after its attachment: nothing left to cancel
}

// A firewall that drops the idle connection of the notifications leaves the attachment working: the
// loss is reported, and no notification comes on that attachment again.
TEST_F(IbppEventsTest, ALostNotificationConnectionIsReportedWhileTheAttachmentWorks)
{
    const std::set<int> serverPort = {kivra_test::ServerPort(database.Host())};
    const std::vector<kivra_test::TcpLink> before = kivra_test::EventChannels(serverPort);
    Subscribe();
    ev->Add("NEW_CMD_X", &rec);
    DispatchFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(ev->ChannelLost());
    const auto channel = kivra_test::NewLinks(before, kivra_test::EventChannels(serverPort));
    ASSERT_EQ(channel.size(), 1u);
    kivra_test::CutLink(channel.front());

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ev->ChannelLost() && std::chrono::steady_clock::now() < deadline) {
        ev->Dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(ev->ChannelLost());
    EXPECT_TRUE(db->Connected());
    QueueCommand("X");
    DispatchFor(std::chrono::milliseconds(300));
    EXPECT_EQ(rec.calls, 0);
    EXPECT_TRUE(ev->ChannelLost()) << "asking again does not bring the notifications back";

    // A new attachment with its own events object gets them again.
    Subscribe();
    ev->Add("NEW_CMD_X", &rec);
    DispatchFor(std::chrono::milliseconds(200));
    QueueCommand("X");
    EXPECT_TRUE(DispatchUntil("NEW_CMD_X", 1));
    EXPECT_FALSE(ev->ChannelLost());
}

TEST(IbppEventsNames, RefusesEmptyOrTooLongNames)
{
    auto db = IBPP::DatabaseFactory("127.0.0.1/1", "x", "u", "p");
    auto ev = IBPP::EventsFactory(db);
    Recorder rec;
    EXPECT_THROW(ev->Add("", &rec), IBPP::LogicException);
    EXPECT_THROW(ev->Add(std::string(128, 'E'), &rec), IBPP::LogicException);
    EXPECT_THROW(ev->Add("NEW_CMD_X", nullptr), IBPP::LogicException);
}

// Forced writes as the server reports them for the database.
int ForcedWrites(IBPP::Database db)
{
    auto tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilReadCommitted);
    tr->Start();
    auto st = IBPP::StatementFactory(db, tr, "SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    st->Execute();
    st->Fetch();
    int32_t value = -1;
    st->Get(1, value);
    return value;
}

TEST_F(IbppEventsTest, ServiceSwitchesForcedWrites)
{
    auto svc = IBPP::ServiceFactory(database.Host(), database.User(), database.Password());
    svc->Connect();
    EXPECT_TRUE(svc->Connected());
    svc->SetSyncWrite(database.Path(), false);
    EXPECT_EQ(ForcedWrites(Attach()), 0);
    svc->SetSyncWrite(database.Path(), true);
    EXPECT_EQ(ForcedWrites(Attach()), 1);
    svc->Disconnect();
    EXPECT_FALSE(svc->Connected());
    EXPECT_THROW(svc->SetSyncWrite(database.Path(), false), IBPP::LogicException);
}

TEST_F(IbppEventsTest, ServiceRefusesAWrongPassword)
{
    auto svc = IBPP::ServiceFactory(database.Host(), database.User(), database.Password() + "x");
    EXPECT_THROW(svc->Connect(), IBPP::SQLException);
    EXPECT_FALSE(svc->Connected());
}

}  // namespace
