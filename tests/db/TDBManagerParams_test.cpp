// The database manager's parameter helpers and connection settings against the real server: stored
// values through the parameter procedures, settings taken from the parameters, and settings handed
// to the running service.

#include "DBManagerFixture.h"
#include "InMemoryParamMan.h"

#include <gtest/gtest.h>

#include <string>

using DBManagerParams = kivra_test::DBManagerFixture;

// The steps build on each other's stored values: TERM_1 gets 7 and then 9, the group TERM gets 3,
// and TERM_1's own value is deleted last.
TEST_F(DBManagerParams, StoresReadsAndDeletesValuesInTaskOrder)
{
    ASSERT_EQ(0, Manager().Load(nullptr));

    // The last argument decides about logging: false writes a row to CONFIGURATION_LOG, true
    // leaves it out. The counts of 1 here and after the second change rest on that.
    SetParamResult stored =
        Manager().SetSpecificParamSync("TERM_1", "tester", "VOLUME", "7", "Volume", "Sound volume", false);
    EXPECT_EQ("7", stored.Value);
    Parameter read = Manager().GetSpecificParam("TERM_1", "VOLUME");
    EXPECT_FALSE(read.IsNull());
    EXPECT_EQ("7", read.AsString());
    EXPECT_EQ("Volume", read.Caption());
    EXPECT_EQ("Sound volume", read.Description());
    EXPECT_EQ(1, CommittedCount("SELECT COUNT(*) FROM CONFIGURATION_LOG WHERE ATTR_NAME = 'VOLUME'"));

    // In the background, from texts that are gone before the task runs; a change the caller does not
    // want logged leaves no log row.
    Manager().SetSpecificParam(std::string("TERM_1"), std::string("tester"), std::string("VOLUME"),
                               std::string("9"), std::string(), std::string(), true);
    // Nothing waits for the background change. This read is queued behind it and tasks run in
    // order, so it already sees 9.
    EXPECT_EQ("9", Manager().GetSpecificParam("TERM_1", "VOLUME").AsString());
    EXPECT_EQ(1, CommittedCount("SELECT COUNT(*) FROM CONFIGURATION_LOG WHERE ATTR_NAME = 'VOLUME'"));

    // Resolved through the group domain for another client of the group.
    Parameter fromGroup = Manager().GetSpecificParam("TERM_2", "VOLUME");
    // TERM_2 has no value of its own and the group has none yet; the value of TERM_1 is not shared
    // with it.
    EXPECT_TRUE(fromGroup.IsNull());
    Manager().SetSpecificParamSync("TERM", "tester", "VOLUME", "3", "", "", true);
    EXPECT_EQ("3", Manager().GetSpecificParam("TERM_2", "VOLUME").AsString());

    Manager().DeleteSpecificParam(std::string("TERM_1"), std::string("VOLUME"));
    // With its own value gone, TERM_1 falls back to the group's 3 instead of giving null.
    EXPECT_EQ("3", Manager().GetSpecificParam("TERM_1", "VOLUME").AsString());
    EXPECT_EQ(0, CommittedCount("SELECT COUNT(*) FROM CONFIGURATION WHERE CLIENT_IP = 'TERM_1'"));
}

// Load is not called, so the manager has no connection. The calls that return something give a
// null parameter or an empty value, and the background ones return without storing.
TEST_F(DBManagerParams, HelpersWithoutAConnectionGiveEmptyResults)
{
    EXPECT_TRUE(Manager().GetSpecificParam("TERM_1", "VOLUME").IsNull());
    SetParamResult stored = Manager().SetSpecificParamSync("TERM_1", "tester", "VOLUME", "7", "", "", false);
    EXPECT_EQ("", stored.Value);
    Manager().SetSpecificParam("TERM_1", "tester", "VOLUME", "7", "", "", false);
    Manager().DeleteSpecificParam("TERM_1", "VOLUME");
    EXPECT_EQ(0, CommittedCount("SELECT COUNT(*) FROM CONFIGURATION WHERE ATTR_NAME = 'VOLUME'"));
}

TEST_F(DBManagerParams, MissingSettingsComeFromTheParameters)
{
    // The object is not passed to the manager; creating it is enough for Load to find its values.
    // They are filled from the manager's settings before those are cleared, as the test has no
    // other copy.
    InMemoryParamMan parameters;
    parameters.SetParam("DBServer", Manager().DatabaseAddress, PARAM_CACHE);
    parameters.SetParam("DBUser", Manager().Username, PARAM_CACHE);
    parameters.SetParam("DBPass", Manager().Password, PARAM_CACHE);
    Manager().DatabaseAddress.clear();
    Manager().Username.clear();
    Manager().Password.clear();

    ASSERT_EQ(0, Manager().Load(nullptr));
    EXPECT_EQ(parameters.GetParam("DBServer", 15)->AsString(), Manager().DatabaseAddress);
    // The task does nothing, so its success shows that the connection made from the parameters can
    // be used.
    EXPECT_TRUE(Manager().ExecuteSync(TDBManager::WorkerFunc(), 0, TTaskOptions::OwnTransaction()));
}

TEST_F(DBManagerParams, GivenSettingsWinOverTheParameters)
{
    InMemoryParamMan parameters;
    // An address that differs from the given one, so the comparison after Load shows which of the
    // two was used.
    parameters.SetParam("DBServer", "127.0.0.1/1", PARAM_CACHE);
    const std::string given = Manager().DatabaseAddress;
    ASSERT_EQ(0, Manager().Load(nullptr));
    EXPECT_EQ(given, Manager().DatabaseAddress);
}

TEST_F(DBManagerParams, ConnectionChangesReachTheRunningService)
{
    ASSERT_EQ(0, Manager().Load(nullptr));
    Manager().DatabaseAddress = "127.0.0.1/3051";
    Manager().Username = "0A0B";
    Manager().Password = "0C0D";
    // Called after all three fields are set, so the service gets address, user and password
    // together.
    Manager().UpdateConnectionChanges();

    std::string address, alias, user, password;
    bool stillConnected = false;
    // The provider is looked at inside a task, on the thread that works with it. ExecuteSync
    // returns after the task has run, so the locals may be captured by reference.
    ASSERT_TRUE(Manager().ExecuteSync(
        [&](TGameDBSrv* provider, IBPP::Statement&, IBPP::Transaction&) {
            address = provider->mDBSrvIp;
            alias = provider->mDBAlias;
            user = provider->mDBUserName;
            password = provider->mDBPassword;
            stillConnected = provider->isConnected();
        },
        0, TTaskOptions::OwnTransaction()));
    EXPECT_EQ("127.0.0.1/3051", address);
    // The alias is the database's path, which was not changed, so it must stay the same while the
    // other three take new values.
    EXPECT_EQ(Database().Path(), alias);
    EXPECT_EQ("0A0B", user);
    EXPECT_EQ("0C0D", password);
    // Nothing reconnects: the values serve the next connection.
    EXPECT_TRUE(stillConnected);
}
