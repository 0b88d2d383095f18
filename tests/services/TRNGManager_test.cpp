// The wheel manager against the test database and the wheel-controller simulator: which wheels get
// a client, which one is current, how the lists follow the INSTANCES table, and the periodic task on
// the tick clock.
#include "DatabaseApp.h"
#include "FakeClock.h"
#include "TRNGManager.h"
#include "TestApplication.h"
#include "SilentListener.h"
#include "WheelSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct WheelRow {
    std::string id;
    int number;
    std::string status;
    std::string mac;
    std::string features = "RNG;";
    int port = 0;  // 0: the simulator's port
    std::string ip = "127.0.0.1";
};

class WheelManagerTest : public ::testing::Test {
protected:
    void Add(const WheelRow& row)
    {
        const std::string type = row.id.substr(0, row.id.rfind('_'));
        probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_STATUS, "
                      "INSTANCE_MAC_ADDRESS, INSTANCE_PHYSICAL_IP, INSTANCE_LISTEN_PORT, "
                      "INSTANCE_SUPPORTED_FEATURES) VALUES ('" +
                      row.id + "', '" + type + "', " + std::to_string(row.number) + ", '" + row.status + "', '" +
                      row.mac + "', '" + row.ip + "', " + std::to_string(row.port ? row.port : sim.Port()) + ", '" +
                      row.features + "')");
    }
    void Set(const std::string& id, const std::string& column, const std::string& value)
    {
        probe.Execute("UPDATE INSTANCES SET " + column + " = '" + value + "' WHERE INSTANCE_ID = '" + id + "'");
    }
    void Remove(const std::string& id) { probe.Execute("DELETE FROM INSTANCES WHERE INSTANCE_ID = '" + id + "'"); }

    TRNGManager* Load(const std::string& defaultWheel = "WHEEL_1")
    {
        db.app->SetParam("RNG_SERVER", defaultWheel, PARAM_GLOBAL);
        manager = new TRNGManager();
        static int marker = 1;
        EXPECT_EQ(manager->Init(db.app.get(), "RNGManager" + std::to_string(++loads), &marker, -1), 0);
        return manager;
    }

    // What the main thread does with the rows that the database worker sends meanwhile.
    void Deliver()
    {
        db.Settle();
        db.app->ExecuteDeferredMethods();
    }
    // One pass of the periodic task after `ms`, then the rows it asked for arrive.
    void PollAfter(uint32_t ms)
    {
        clock.Advance(ms);
        manager->Poll();
        Deliver();
    }

    // Moves the tick clock on while the clients' workers poll, until the condition holds.
    template <typename Condition>
    bool TicksUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            clock.Advance(300);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static std::string Current()
    {
        RNGData* current = TRNGManager::GetCurrent();
        return current ? current->Instance.ID : "<none>";
    }
    static std::vector<std::string> Wheels()
    {
        std::vector<std::string> ids;
        for (RNGData* record : TRNGManager::GetAllRNGs())
            ids.push_back(record->Instance.ID);
        return ids;
    }
    static RNGData* Wheel(const std::string& id)
    {
        for (RNGData* record : TRNGManager::GetAllRNGs())
            if (record->Instance.ID == id)
                return record;
        return nullptr;
    }

    TWheelSim sim;
    kivra_test::DatabaseApp db;
    kivra_test::DatabaseProbe probe{db.database};
    FakeClock clock{5000};
    TRNGManager* manager = nullptr;  // owned by the application
    int loads = 0;
};

using Strings = std::vector<std::string>;

TEST_F(WheelManagerTest, OnlineWheelsGetAClientAndTheRestAreLeftOut)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Add({"WHEEL_2", 2, "OFFLINE", "02:00:00:00:00:12"});
    Add({"WHEEL_3", 3, "ONLINE", "02:00:00:00:00:13", "RNG;REMOTE_CONTROL;"});
    Add({"WHEEL_4", 4, "ONLINE", "02:00:00:00:00:14", "REMOTE_CONTROL;"});
    Add({"WHEEL_5", 5, "ONLINE", "02:00:00:00:00:15", "RNG;", 1023});
    Add({"BILLBOARD_1", 1, "ONLINE", "02:00:00:00:00:21", "REMOTE_CONTROL;"});
    Add({"BILLBOARD_2", 2, "OFFLINE", "02:00:00:00:00:22", "REMOTE_CONTROL;"});
    Add({"PLUGIN_1", 1, "ONLINE", "02:00:00:00:00:31", "REMOTE_CONTROL;PLUGIN;"});
    Load();

    // Ordered as the table gives them: features descending, then type and number.
    EXPECT_EQ(Wheels(), (Strings{"WHEEL_3", "WHEEL_1", "WHEEL_5"}));
    EXPECT_EQ(Current(), "WHEEL_1");
    EXPECT_NE(Wheel("WHEEL_1")->pRPC, nullptr);
    EXPECT_NE(Wheel("WHEEL_3")->pRPC, nullptr);
    // A port the client refuses: the record stays without a client.
    EXPECT_EQ(Wheel("WHEEL_5")->pRPC, nullptr);

    Strings instances;
    for (RNGData* record : TRNGManager::GetAllInstances()) {
        instances.push_back(record->Instance.ID);
        EXPECT_EQ(record->pRPC, nullptr);
    }
    EXPECT_EQ(instances, (Strings{"WHEEL_4", "BILLBOARD_1"}));

    // Each wheel's client polls the simulator (on the tick clock); the system client does not.
    ASSERT_NE(TRNGManager::GetSystemRPC(), nullptr);
    EXPECT_TRUE(TicksUntil([&] { return sim.CallCount("GetGameState") >= 2; }));
}

struct ChoiceCase {
    std::string defaultWheel;
    Strings online;  // in the table's order (type descending, then number)
    std::string expected;
};

TEST_F(WheelManagerTest, TheCurrentWheelIsChosenByDefaultThenPrefixThenOrder)
{
    const std::vector<ChoiceCase> cases = {
        {"WHEEL_1", {"WHEEL_1", "WHEEL_2"}, "WHEEL_1"},
        {"WHEEL_2", {"WHEEL_1", "WHEEL_2"}, "WHEEL_2"},
        {"WHEEL_1", {"WHEEL_2", "WHEEL_3"}, "WHEEL_2"},        // by the prefix "WHEEL_"
        {"ROULETTE_9", {"WHEEL_7", "ROULETTE_1"}, "ROULETTE_1"},   // the prefix, further down the list
        {"WHEEL_1", {"ROULETTE_1", "BIGWHEEL_2"}, "BIGWHEEL_2"},   // the prefix anywhere in the ID
        {"MAIN", {"WHEEL_7", "ROULETTE_1"}, "WHEEL_7"},            // no "_": the empty prefix, the first
        {"TABLE_1", {"WHEEL_7", "ROULETTE_1"}, "WHEEL_7"},         // no match: the first wheel
        {"WHEEL_1", {}, ""},                                   // none: the placeholder
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE("default " + c.defaultWheel + ", first online " + (c.online.empty() ? "-" : c.online[0]));
        probe.Execute("DELETE FROM INSTANCES");
        int mac = 0;
        for (const std::string& id : c.online) {
            int number = std::stoi(id.substr(id.rfind('_') + 1));
            Add({id, number, "ONLINE", "02:00:00:00:01:" + std::to_string(10 + ++mac)});
        }
        Load(c.defaultWheel);
        RNGData* current = TRNGManager::GetCurrent();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->Instance.ID, c.expected);
        if (c.online.empty()) {
            EXPECT_EQ(current->Instance.Type, "VOID");
            EXPECT_EQ(current->pRPC, nullptr);
            EXPECT_EQ(cvclientdrv::GamePhase(current->pRPC), -1);
        }
        manager->Destroy();
    }
}

TEST_F(WheelManagerTest, WithoutWheelsBothListsAreAskedForEveryThreeSeconds)
{
    Load();
    EXPECT_EQ(TRNGManager::GetCurrent()->Instance.Type, "VOID");
    Add({"WHEEL_2", 2, "ONLINE", "02:00:00:00:00:12"});

    PollAfter(3000);  // exactly 3 s: not yet
    EXPECT_EQ(Wheels(), Strings{});
    PollAfter(1);  // asks; the rows arrive after the choice of this pass
    EXPECT_EQ(Wheels(), Strings{"WHEEL_2"});
    EXPECT_EQ(TRNGManager::GetCurrent()->Instance.Type, "VOID");
    PollAfter(3001);
    EXPECT_EQ(Current(), "WHEEL_2");

    // A usable wheel: the next look is a minute after the last rows arrived.
    Add({"WHEEL_3", 3, "ONLINE", "02:00:00:00:00:13"});
    PollAfter(59000);
    EXPECT_EQ(Wheels(), Strings{"WHEEL_2"});
    PollAfter(1001);
    EXPECT_EQ(Wheels(), (Strings{"WHEEL_2", "WHEEL_3"}));
}

TEST_F(WheelManagerTest, AnOfflineCurrentWheelLeavesNoneUntilAnotherIsOnline)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Add({"WHEEL_2", 2, "OFFLINE", "02:00:00:00:00:12"});
    Load();
    ASSERT_EQ(Current(), "WHEEL_1");

    Set("WHEEL_1", "INSTANCE_STATUS", "OFFLINE");
    PollAfter(60001);
    EXPECT_EQ(TRNGManager::GetCurrent(), nullptr);
    EXPECT_EQ(Wheels(), Strings{});

    // Nothing online: it stays none, not the placeholder.
    PollAfter(3001);
    PollAfter(3001);
    EXPECT_EQ(TRNGManager::GetCurrent(), nullptr);

    Set("WHEEL_2", "INSTANCE_STATUS", "ONLINE");
    PollAfter(3001);
    PollAfter(3001);
    EXPECT_EQ(Current(), "WHEEL_2");

    // The default wheel back online changes nothing while the current one is usable.
    Set("WHEEL_1", "INSTANCE_STATUS", "ONLINE");
    PollAfter(60001);
    EXPECT_EQ(Wheels(), (Strings{"WHEEL_2", "WHEEL_1"}));
    PollAfter(3001);
    EXPECT_EQ(Current(), "WHEEL_2");
}

TEST_F(WheelManagerTest, ANewAddressReplacesTheClientButNotTheRecord)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Load();
    RNGData* before = TRNGManager::GetCurrent();
    cvclientdrv::ThInst oldClient = before->pRPC;
    Set("WHEEL_1", "INSTANCE_PHYSICAL_IP", "localhost");
    manager->RefreshRNGs(true);
    EXPECT_EQ(TRNGManager::GetCurrent(), before);
    EXPECT_EQ(before->Instance.PhysicalIP, "localhost");
    EXPECT_NE(before->pRPC, nullptr);
    EXPECT_NE(before->pRPC, oldClient);

    // Another change of the row keeps the client.
    cvclientdrv::ThInst client = before->pRPC;
    Set("WHEEL_1", "INSTANCE_VIDEO_URL", "rtsp://127.0.0.1/live");
    manager->RefreshRNGs(true);
    EXPECT_EQ(before->pRPC, client);
    EXPECT_EQ(before->Instance.VideoURL, "rtsp://127.0.0.1/live");
}

TEST_F(WheelManagerTest, RecordsFollowMacAndPortAndGoOnlyWithFewerRows)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Add({"WHEEL_2", 2, "ONLINE", "02:00:00:00:00:12"});
    Add({"WHEEL_3", 3, "OFFLINE", "02:00:00:00:00:13"});
    Load("WHEEL_2");
    ASSERT_EQ(Wheels(), (Strings{"WHEEL_1", "WHEEL_2"}));
    ASSERT_EQ(Current(), "WHEEL_2");

    // Gone from the table, but the table still has as many rows as there are records: it stays.
    Remove("WHEEL_2");
    manager->RefreshRNGs(true);
    EXPECT_EQ(Wheels(), (Strings{"WHEEL_1", "WHEEL_2"}));
    EXPECT_EQ(Current(), "WHEEL_2");

    // Fewer rows than records: dropped with its client, and the current wheel is none.
    Remove("WHEEL_3");
    manager->RefreshRNGs(true);
    EXPECT_EQ(Wheels(), Strings{"WHEEL_1"});
    EXPECT_EQ(TRNGManager::GetCurrent(), nullptr);

    // The same MAC and port twice: one record holding the later row.
    Add({"WHEEL_4", 4, "ONLINE", "02:00:00:00:00:11"});
    manager->RefreshRNGs(true);
    EXPECT_EQ(Wheels(), Strings{"WHEEL_4"});
    Set("WHEEL_4", "INSTANCE_STATUS", "OFFLINE");
    manager->RefreshRNGs(true);
    EXPECT_EQ(Wheels(), Strings{});
}

TEST_F(WheelManagerTest, AFailedQueryKeepsTheWheelsAndTheCurrentOne)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Add({"WHEEL_2", 2, "ONLINE", "02:00:00:00:00:12"});
    Add({"WHEEL_3", 3, "ONLINE", "02:00:00:00:00:13"});
    Add({"BILLBOARD_1", 1, "ONLINE", "02:00:00:00:00:21", "REMOTE_CONTROL;"});
    Load();
    RNGData* current = TRNGManager::GetCurrent();
    ASSERT_EQ(Current(), "WHEEL_1");

    manager->OnRngUpdateData(-4, {});
    manager->OnInstancesUpdateData(-4, {});
    EXPECT_EQ(Wheels(), (Strings{"WHEEL_1", "WHEEL_2", "WHEEL_3"}));
    EXPECT_EQ(TRNGManager::GetCurrent(), current);
    EXPECT_NE(current->pRPC, nullptr);
    EXPECT_EQ(TRNGManager::GetAllInstances().size(), 1u);
    EXPECT_FALSE(manager->IsUpdating());
}

// The database manager no longer takes tasks: the refresh it refused must not block later ones.
TEST_F(WheelManagerTest, ARefusedRefreshDoesNotStayInProgress)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Load();
    db.manager->Close();
    clock.Advance(60001);
    manager->Poll();
    db.app->ExecuteDeferredMethods();
    EXPECT_FALSE(manager->IsUpdating());
    EXPECT_EQ(Current(), "WHEEL_1");
    EXPECT_EQ(Wheels(), Strings{"WHEEL_1"});
}

TEST_F(WheelManagerTest, AnOutstandingRefreshDropsTheNextOne)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Load();
    manager->RefreshRNGs(false);
    // Its rows read (waiting in the main thread's queue) before the second wheel is added: a slow
    // database thread would otherwise read that one too.
    db.Settle();
    EXPECT_TRUE(manager->IsUpdating());
    Add({"WHEEL_2", 2, "ONLINE", "02:00:00:00:00:12"});
    manager->RefreshRNGs(false);  // dropped, not queued
    Deliver();
    EXPECT_FALSE(manager->IsUpdating());
    EXPECT_EQ(Wheels(), Strings{"WHEEL_1"});
    manager->RefreshRNGs(false);
    Deliver();
    EXPECT_EQ(Wheels(), (Strings{"WHEEL_1", "WHEEL_2"}));
}

TEST_F(WheelManagerTest, RowsThatArriveAfterUnloadAreIgnored)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Load();
    manager->RefreshRNGs(false);
    manager->RefreshInstances(false);
    db.Settle();  // the rows wait in the main thread's queue
    EXPECT_EQ(manager->Unload(), 0);
    EXPECT_EQ(TRNGManager::GetCurrent(), nullptr);
    EXPECT_EQ(TRNGManager::GetSystemRPC(), nullptr);
    db.app->ExecuteDeferredMethods();
    EXPECT_EQ(Wheels(), Strings{});

    // Also when the manager is gone altogether.
    Load();
    manager->RefreshRNGs(false);
    db.Settle();
    manager->Destroy();
    db.app->ExecuteDeferredMethods();
    EXPECT_EQ(TRNGManager::GetCurrent(), nullptr);
}

TEST_F(WheelManagerTest, PollCopiesPhaseAndTimeLeftOfEachWheel)
{
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11"});
    Add({"WHEEL_5", 5, "ONLINE", "02:00:00:00:00:15", "RNG;", 1023});
    Load();
    sim.SetPhase(21);
    RNGData* wheel = Wheel("WHEEL_1");
    ASSERT_TRUE(TicksUntil([&] { return cvclientdrv::GamePhase(wheel->pRPC) == 21; }));
    manager->Poll();
    EXPECT_EQ(wheel->RNG_Phase, 21);
    EXPECT_EQ(wheel->RNG_PercentDone, cvclientdrv::TimeLeftPercent(wheel->pRPC));
    EXPECT_EQ(Wheel("WHEEL_5")->RNG_Phase, -1);
    EXPECT_EQ(Wheel("WHEEL_5")->RNG_PercentDone, -1);
}

TEST_F(WheelManagerTest, ThePeriodicTaskRunsOnTheMainThreadEverySecond)
{
    Load();
    Add({"WHEEL_2", 2, "ONLINE", "02:00:00:00:00:12"});
    // Passes of the application's normal tasks: the manager's task runs when its second is over.
    db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    clock.Advance(3001);
    db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    Deliver();
    EXPECT_EQ(Wheels(), Strings{"WHEEL_2"});
    manager->Destroy();
    clock.Advance(5000);
    db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);  // nothing left to call
}

TEST(WheelManagerLoad, NeedsTheDatabaseManager)
{
    TestApplication app;
    auto* manager = new TRNGManager();
    static int marker = 1;
    EXPECT_EQ(manager->Init(&app, "RNGManager1", &marker, -1), -1);
    EXPECT_NE(TRNGManager::GetSystemRPC(), nullptr);
    EXPECT_EQ(TRNGManager::GetCurrent(), nullptr);
}

}  // namespace

// A wheel that goes while its client waits for an answer is let go at once: the client is destroyed
// on a thread of its own, so the main and draw threads do not wait for the call in flight (up to a
// second); unloading the manager waits for it.
TEST_F(WheelManagerTest, AWheelDroppedWhileItsClientWaitsForAnAnswerIsLetGoAtOnce)
{
    SilentListener silent;
    Add({"WHEEL_1", 1, "ONLINE", "02:00:00:00:00:11", "RNG;", silent.Port()});
    Load();
    ASSERT_EQ(Current(), "WHEEL_1");
    ASSERT_TRUE(TicksUntil([&] { return TcpSocketListed(silent.Port(), "01", true); })) << "the client's poll is in flight";

    TGameDBSrv::Instance row = Wheel("WHEEL_1")->Instance;
    row.Status = "OFFLINE";
    const auto start = std::chrono::steady_clock::now();
    manager->OnRngUpdateData(1, {row});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(Wheels(), Strings{});
    EXPECT_EQ(TRNGManager::GetCurrent(), nullptr);
    EXPECT_LT(seconds, 0.3) << "the drop waited for the call in flight";

    TRNGManager::WaitForRetiredClients();
    EXPECT_FALSE(TcpSocketListed(silent.Port(), "01", true)) << "the retired client is gone";
}
