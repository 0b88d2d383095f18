// A hall switched on at once: many programs register for the first time at the same moment, each through
// a database manager and an attachment of its own, against the real server. Every one must get a row of
// its own, and a collision must be retried, not reported as a failure.
#include "CapturedLog.h"
#include "GameDBTask.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

TEST(ManyFirstRegistrations, EveryScreenGetsARowOfItsOwn)
{
    constexpr int Screens = 16;
    CapturedLog log;
    kivra_test::TestDatabase database;
    std::vector<std::unique_ptr<TDBManager>> managers;
    for (int i = 0; i < Screens; ++i)
    {
        auto manager = std::make_unique<TDBManager>();
        manager->DatabaseAddress = database.Host();
        manager->DatabaseName = database.Path();
        manager->Username = kivra_test::CredentialSetting(database.User());
        manager->Password = kivra_test::CredentialSetting(database.Password());
        manager->ConnectionTimeout = 20000;
        manager->MaxRetries = 1;
        ASSERT_EQ(0, manager->Load(nullptr));
        managers.push_back(std::move(manager));
    }

    // All start together once every thread is ready.
    std::mutex mutex;
    std::condition_variable go;
    int ready = 0;
    std::vector<TGameDBSrv::Registration> results(Screens, TGameDBSrv::Registration::NoAnswer);
    std::vector<std::string> ids(Screens);
    std::vector<std::string> descriptions(Screens);
    std::vector<std::thread> screens;
    for (int i = 0; i < Screens; ++i)
    {
        screens.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++ready;
                go.notify_all();
                go.wait(lock, [&] { return ready == Screens; });
            }
            const std::string mac = "02:00:00:00:01:" + std::to_string(10 + i);
            TGameDBSrv::Instance registered;
            results[i] = managers[i]->ExecuteSync<TGameDBSrv::Registration>(
                [&](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
                    return db->RegisterInstance("BILLBOARD", mac, "127.0.0.1", 6600, 22, "", "", "",
                                                "REMOTE_CONTROL;", -1, registered, descriptions[i]);
                },
                TGameDBSrv::Registration::NoAnswer, 0, TTaskOptions::OwnTransaction());
            ids[i] = registered.ID;
        });
    }
    for (std::thread& screen : screens)
        screen.join();

    std::set<std::string> distinct;
    for (int i = 0; i < Screens; ++i)
    {
        EXPECT_EQ(TGameDBSrv::Registration::Registered, results[i]) << "screen " << i << ": " << descriptions[i];
        distinct.insert(ids[i]);
    }
    EXPECT_EQ(size_t(Screens), distinct.size()) << "two screens were given the same instance";
    kivra_test::DatabaseProbe probe(database);
    EXPECT_EQ(Screens, probe.Count("SELECT COUNT(DISTINCT INSTANCE_MAC_ADDRESS) FROM INSTANCES "
                                   "WHERE INSTANCE_TYPE = 'BILLBOARD'"));
    EXPECT_EQ(Screens, probe.Count("SELECT MAX(INSTANCE_TYPE_NUMBER) FROM INSTANCES"));
    for (auto& manager : managers)
        manager->Unload();
}

} // namespace
