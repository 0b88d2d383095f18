// The Firebird access layer when the process gets a quit signal: the program's own handler decides
// how to end, and its connection still works on the way out.
#include "TestDatabase.h"
#include "ibpp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

std::atomic<int> gQuitSignals{0};

void CountQuitSignal(int)
{
    ++gQuitSignals;
}

TEST(IbppSignals, QuitSignalLeavesTheConnectionToTheProgram)
{
    kivra_test::TestDatabase database;
    for (int quit : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(quit);
        std::signal(quit, CountQuitSignal);
        auto db = IBPP::DatabaseFactory(database.Host(), database.Path(), database.User(),
                                        database.Password(), "", "UTF8");
        db->Connect();
        const int before = gQuitSignals;
        std::raise(quit);
        EXPECT_EQ(gQuitSignals, before + 1);
        // The client library would end its connections on a thread of its own; give it the time.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        auto tr = IBPP::TransactionFactory(db);
        ASSERT_NO_THROW(tr->Start());
        auto st = IBPP::StatementFactory(db, tr);
        ASSERT_NO_THROW(st->Execute("SELECT 1 FROM RDB$DATABASE"));
        EXPECT_TRUE(st->Fetch());
        tr->Commit();
        db->Disconnect();
    }
}

}  // namespace
