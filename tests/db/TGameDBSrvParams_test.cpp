// Parameter, log and text procedures of the game database service against the real server and
// the project's schema.
#include "GameDBTask.h"
#include "TGameDBSrv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kivra_test::DatabaseProbe;
using kivra_test::TaskBracket;

// Each test works on its own database through two paths: the service under test, and a probe that
// prepares and checks rows. SetUp only connects, so a test has to call NextTask before the service
// calls that need a running task, and after probe writes it wants the service to see.
class GameDBSrvParamsTest : public ::testing::Test {
protected:
    void SetUp() override { kivra_test::ConnectService(service, database); }
    void TearDown() override
    {
        // The bracket was built on the connected service, so it has to go before DBDisconnect; the
        // other order would take the connection away from a task that is still open.
        task.reset();
        service.DBDisconnect();
    }
    // Commits the running task, if any, and starts the next one (which sees what was committed
    // before it started).
    void NextTask()
    {
        // The first call in a test finds no bracket and only starts one.
        if (task)
            task->Commit();
        // The new bracket is constructed before reset destroys the old one, so the two overlap
        // briefly, with the old one already committed.
        task.reset(new TaskBracket(service));
    }

    // Declaration order matters here: probe is initialised from database, and members are
    // destroyed in reverse, so the database outlives the service, the task and the probe.
    kivra_test::TestDatabase database;
    TGameDBSrv service;
    std::unique_ptr<TaskBracket> task;
    DatabaseProbe probe{database};
};

// Rows of CONFIGURATION as another program would have stored them.
void StoreRow(DatabaseProbe& probe, const std::string& domain, const std::string& name, const std::string& text,
              const std::string& number = "NULL")
{
    // The text and number arguments go into the statement as they stand, so the caller supplies
    // SQL: "'own'" stores a text, "''" an empty text and "NULL" no value. Domain and name get
    // their quotes here and must not contain any themselves.
    probe.Execute("INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE, ATTR_NUM_VALUE, "
                  "ATTR_CAPTION, ATTR_DESCRIPTION) VALUES ('" + domain + "', '" + name + "', " + text + ", " +
                  number + ", 'Caption of " + name + "', 'About " + name + "')");
}

// A parameter is looked up under the client's own address, then its group, then GLOBAL: for
// BILLBOARD_1 that is BILLBOARD_1, BILLBOARD, GLOBAL. The first domain with a row wins and is
// reported as the raw domain.
TEST_F(GameDBSrvParamsTest, GetParamFindsOwnGroupAndGlobalRows)
{
    StoreRow(probe, "BILLBOARD_1", "P_OWN", "'own'");
    StoreRow(probe, "BILLBOARD", "P_OWN", "'group'");
    StoreRow(probe, "GLOBAL", "P_OWN", "'global'");
    StoreRow(probe, "BILLBOARD", "P_GROUP", "'group'");
    StoreRow(probe, "GLOBAL", "P_GROUP", "'global'");
    StoreRow(probe, "GLOBAL", "P_GLOBAL", "'global'");
    // A row of another client in the same group must stay invisible to BILLBOARD_1, which is why
    // P_OTHER is expected as not found.
    StoreRow(probe, "BILLBOARD_2", "P_OTHER", "'other client'");
    StoreRow(probe, "GLOBAL", "P_NUMBER", "NULL", "5");
    StoreRow(probe, "GLOBAL", "P_NOTHING", "NULL");
    StoreRow(probe, "GLOBAL", "P_EMPTY", "''", "7");

    // For entries with found set to false the loop skips the comparisons, so their empty domain
    // and value are only fillers.
    const struct {
        const char* client;
        const char* name;
        bool found;
        const char* domain;
        const char* value;
    } cases[] = {
        {"BILLBOARD_1", "P_OWN", true, "BILLBOARD_1", "own"},
        {"BILLBOARD_1", "P_GROUP", true, "BILLBOARD", "group"},
        {"BILLBOARD_1", "P_GLOBAL", true, "GLOBAL", "global"},
        {"BILLBOARD_1", "P_OTHER", false, "", ""},
        {"BILLBOARD_1", "P_MISSING", false, "", ""},
        {"BILLBOARD", "P_OWN", true, "BILLBOARD", "group"},   // a group address is its own domain
        {"GLOBAL", "P_OWN", true, "GLOBAL", "global"},
        {"BILLBOARD_1", "P_NUMBER", true, "GLOBAL", "5"},     // stored only as a number
        {"BILLBOARD_1", "P_NOTHING", true, "GLOBAL", ""},     // both NULL
        {"BILLBOARD_1", "P_EMPTY", true, "GLOBAL", ""},       // an empty text wins over the number
    };
    NextTask();
    for (const auto& c : cases) {
        // A missing parameter is an ordinary answer and must print nothing; the error text is kept
        // for a procedure that returns no row at all.
        testing::internal::CaptureStdout();
        Parameter p = service._GetParamForIP(c.client, c.name, 11);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        // The fatal form of the check ends the test on a mismatch, so a null Parameter is never
        // read below.
        ASSERT_EQ(!p.IsNull(), c.found) << c.client << " " << c.name;
        if (!c.found)
            continue;
        EXPECT_EQ(p.GetRawDomain(), c.domain) << c.client << " " << c.name;
        EXPECT_EQ(p.Value(), c.value) << c.client << " " << c.name;
        EXPECT_EQ(p.Caption(), std::string("Caption of ") + c.name);
        EXPECT_EQ(p.Description(), std::string("About ") + c.name);
    }
    EXPECT_EQ(service.GetParamStrForIP("BILLBOARD_1", "P_GROUP"), "group");
    EXPECT_EQ(service.GetParamIntForIP("BILLBOARD_1", "P_NUMBER"), 5);
    // A missing parameter reads as 0, which a caller cannot tell from a stored 0, whereas a text
    // that is no number, such as "own", throws.
    EXPECT_EQ(service.GetParamIntForIP("BILLBOARD_1", "P_MISSING"), 0);
    EXPECT_THROW(service.GetParamIntForIP("BILLBOARD_1", "P_OWN"), std::invalid_argument);
}

TEST_F(GameDBSrvParamsTest, RestrictionsAreMaskedAndLimitsRead)
{
    StoreRow(probe, "GLOBAL", "P_LIMITED", "'3'");
    probe.Execute("INSERT INTO CONFIGURATION_RESTRICTIONS (ATTR_NAME, JURISDICTION_NAME, RESTRICTION, "
                  "ATTR_VALUE_LIMITS) VALUES ('P_LIMITED', 'DEFAULT', 2047, '[0;10]')");
    NextTask();
    Parameter p = service._GetParamForIP("BILLBOARD_1", "P_LIMITED", 11);
    ASSERT_FALSE(p.IsNull());
    // 2047 has bits 0 to 10 set, and 1031 is 1024 + 4 + 2 + 1. Bits 3 to 9, together 1016, are
    // therefore dropped on reading, while the limits text next to them does not affect the value.
    EXPECT_EQ(p.Restrictions(), 1031);
    EXPECT_EQ(p.Value(), "3");
}

TEST_F(GameDBSrvParamsTest, NamesOver40CharactersAreNeverSent)
{
    // The two lengths sit on either side of the limit: 40 characters must still be found, 41 must
    // be turned away.
    const std::string name40(40, 'N'), name41(41, 'N');
    StoreRow(probe, "GLOBAL", name40, "'forty'");
    NextTask();
    EXPECT_EQ(service._GetParamForIP("X_1", name40, 11).Value(), "forty");

    // PreviousSQL keeps the last recorded statement, so this marker shows whether anything was
    // sent: if one of the three calls below ran SQL with the long name, the marker would be gone
    // at the end.
    service.SQLExecute("SELECT 'marker' FROM RDB$DATABASE");
    EXPECT_TRUE(service._GetParamForIP("X_1", name41, 11).IsNull());
    bool failed = false;
    SetParamResult stored = service._SetParam("X_1", "me", name41, "v", "", "", 11, true, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(stored.Value, "");
    EXPECT_EQ(service.GetRestrictionsAndLimits(name41), std::make_pair(int64_t(0), std::string()));
    EXPECT_EQ(TGameDBSrv::PreviousSQL.getCopy(), "SELECT 'marker' FROM RDB$DATABASE");
}

// A selectable procedure returns one row per SUSPEND, and here the condition in front of it is
// never true. The call itself stays valid but yields an empty result, unlike an unknown parameter,
// which gives a null Parameter without any message.
TEST_F(GameDBSrvParamsTest, GetParamWithoutARowSaysSo)
{
    // A database whose procedure answers nothing is not the one this program was built for.
    probe.Execute("ALTER PROCEDURE GET_PARAM (CLIENT_IP VARCHAR(64), PARAM_NAME VARCHAR(40), LANG_ID INTEGER) "
                  "RETURNS (RES_NUM_VALUE BIGINT, RES_STR_VALUE VARCHAR(4000), RES_PARAM_CAPTION VARCHAR(200), "
                  "RES_PARAM_DESCRIPTION VARCHAR(1000), RES_RESTRICTION BIGINT, "
                  "RES_VALUE_LIMITS VARCHAR(1000), RESULT INTEGER) AS BEGIN IF (1 = 0) THEN SUSPEND; END");
    NextTask();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(service._GetParamForIP("X_1", "ANY", 11).IsNull());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DB ERROR: OnRequestValue failed!! Is the database compatible with this binary version?\n");
}

TEST_F(GameDBSrvParamsTest, SetParamStoresTextUnchangedAndReturnsTheRow)
{
    // Restriction 4 lies within the bits that survive the mask (1031 includes 4), so it must come
    // back unchanged.
    probe.Execute("INSERT INTO CONFIGURATION_RESTRICTIONS (ATTR_NAME, JURISDICTION_NAME, RESTRICTION, "
                  "ATTR_VALUE_LIMITS) VALUES ('P_SET', 'DEFAULT', 4, '[1;9]')");
    // The quotes, the non-ASCII letters and the trailing comment marks would damage or alter a
    // statement that had the value pasted into it; getting the same text back shows that it
    // travels as data.
    const std::string value = "it's \"ünïcode\" ' OR 1=1 --";
    NextTask();
    // Starting from true proves that the service clears the flag on success and does not merely
    // leave it alone.
    bool failed = true;
    SetParamResult stored =
        service._SetParam("BILLBOARD_1", "BILLBOARD_1", "P_SET", value, "My caption", "My description", 11, true,
                          &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(stored.Value, value);
    EXPECT_EQ(stored.Restrictions, 4);
    EXPECT_EQ(stored.Limits, "[1;9]");
    // This commits the write, so that the probe can find the row.
    NextTask();
    EXPECT_EQ(probe.Value<std::string>("SELECT ATTR_STRING_VALUE FROM CONFIGURATION WHERE ATTR_NAME = 'P_SET'"),
              value);
    EXPECT_EQ(probe.Value<std::string>("SELECT LAST_CHANGED_BY FROM CONFIGURATION WHERE ATTR_NAME = 'P_SET'"),
              "BILLBOARD_1");
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM CONFIGURATION_LOG WHERE ATTR_NAME = 'P_SET'"), 1);
    // The domain hears of the new parameter by a command whose name it knows, unpadded.
    EXPECT_EQ(probe.Value<std::string>("SELECT CMD_NAME FROM COMMAND_QUEUE WHERE CMD_PARAM2 = 'P_SET'"),
              "NEW_PARAMETER");

    // Without change log: the user is "NOCHANGELOG"; empty caption and description keep the stored ones.
    stored = service._SetParam("BILLBOARD_1", "BILLBOARD_1", "P_SET", "2", "", "", 11, false);
    EXPECT_EQ(stored.Value, "2");
    NextTask();
    EXPECT_EQ(probe.Value<std::string>("SELECT LAST_CHANGED_BY FROM CONFIGURATION WHERE ATTR_NAME = 'P_SET'"),
              "NOCHANGELOG");
    EXPECT_EQ(probe.Value<std::string>("SELECT ATTR_CAPTION FROM CONFIGURATION WHERE ATTR_NAME = 'P_SET'"),
              "My caption");
    // The count is still 1, so the second write changed the row without adding a log entry.
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM CONFIGURATION_LOG WHERE ATTR_NAME = 'P_SET'"), 1);
    EXPECT_EQ(service._GetParamForIP("BILLBOARD_1", "P_SET", 11).Value(), "2");
}

TEST_F(GameDBSrvParamsTest, SetParamFailureGivesTheEmptyResult)
{
    NextTask();
    // The flag starts as false here, so that true can only come from the service.
    bool failed = false;
    // A value of 5000 characters is too long to store. The failure has to arrive through the flag
    // and an empty result, not as an exception.
    SetParamResult stored =
        service._SetParam("BILLBOARD_1", "me", "P_LONG", std::string(5000, 'v'), "", "", 11, true, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(stored.Value, "");
    EXPECT_EQ(stored.Restrictions, 0);
}

TEST_F(GameDBSrvParamsTest, GetOrSetCreatesOnlyWhatIsMissing)
{
    StoreRow(probe, "GLOBAL", "P_THERE", "'stored'");
    NextTask();
    // A row in GLOBAL counts as present for the client, so the default is ignored and the result
    // keeps GLOBAL as its domain.
    Parameter existing = service._GetOrSetParam("BILLBOARD_1", "P_THERE", "default", "Cap", "Desc");
    EXPECT_EQ(existing.Value(), "stored");
    EXPECT_EQ(existing.GetRawDomain(), "GLOBAL");
    // With no row in the client's own domain, group or GLOBAL, the default is stored under the
    // client's own address, not under its group or GLOBAL.
    Parameter created = service._GetOrSetParam("BILLBOARD_1", "P_NEW", "default", "Cap", "Desc");
    EXPECT_EQ(created.Value(), "default");
    EXPECT_EQ(created.Caption(), "Cap");
    EXPECT_EQ(created.GetRawDomain(), "BILLBOARD_1");
    NextTask();
    EXPECT_EQ(probe.Value<std::string>(
                  "SELECT ATTR_STRING_VALUE FROM CONFIGURATION WHERE CLIENT_IP = 'BILLBOARD_1' AND ATTR_NAME = 'P_NEW'"),
              "default");
}

TEST_F(GameDBSrvParamsTest, DeletesRemoveOneDomainOrAll)
{
    StoreRow(probe, "A_1", "P_DEL", "'a'");
    StoreRow(probe, "B_1", "P_DEL", "'b'");
    StoreRow(probe, "A_1", "P_KEEP", "'k'");
    StoreRow(probe, "A_1", "P_ALL", "'1'");
    StoreRow(probe, "B_1", "P_ALL", "'2'");
    NextTask();
    EXPECT_EQ(service._DeleteParam("A_1", "P_DEL"), 0);
    // Deleting a row that does not exist is a success as well, so 0 does not tell whether anything
    // was removed.
    EXPECT_EQ(service._DeleteParam("A_1", "P_NOT_THERE"), 0);
    EXPECT_EQ(service.ClearAllParamsWithName("P_ALL"), 0);
    // Pasted into a DELETE, this name would make the condition true for all rows; the counts below
    // show that the remaining rows survive.
    EXPECT_EQ(service._DeleteParam("it's", "x' OR '1'='1"), 0);
    NextTask();
    // Of the two P_DEL rows only the one of A_1 was deleted, so the row of B_1 remains.
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM CONFIGURATION WHERE ATTR_NAME = 'P_DEL'"), 1);
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM CONFIGURATION WHERE ATTR_NAME = 'P_ALL'"), 0);
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM CONFIGURATION WHERE ATTR_NAME = 'P_KEEP'"), 1);

    // Without a statement the deletion cannot run, and the caller gets -1 in place of an
    // exception.
    service.CurrentStatement.clear();
    EXPECT_EQ(service._DeleteParam("A_1", "P_KEEP"), -1);
}

TEST_F(GameDBSrvParamsTest, RestrictionsByJurisdiction)
{
    using Result = std::pair<int64_t, std::string>;
    // There is no column list, so the values rely on the table's column order: name, jurisdiction,
    // restriction, limits.
    probe.Execute("INSERT INTO CONFIGURATION_RESTRICTIONS VALUES ('P_R', 'MALTA', 2, 'malta')");
    NextTask();
    EXPECT_EQ(service.GetRestrictionsAndLimits("P_R"), Result(0, ""));  // CONFIGURATION is empty

    // The jurisdiction is itself a parameter row, and its text selects which restriction row
    // applies.
    StoreRow(probe, "GLOBAL", "JURISDICTION", "'MALTA'");
    NextTask();
    EXPECT_EQ(service.GetRestrictionsAndLimits("P_R"), Result(2, "malta"));
    probe.Execute("INSERT INTO CONFIGURATION_RESTRICTIONS VALUES ('P_R', 'DEFAULT', 2047, 'default')");
    NextTask();
    EXPECT_EQ(service.GetRestrictionsAndLimits("P_R"), Result(1031, "default"));  // DEFAULT ranks first
    EXPECT_EQ(service.GetRestrictionsAndLimits("P_NONE"), Result(0, ""));

    // A second domain now names a different jurisdiction. The result falls back to 0 and an empty
    // text even though the DEFAULT row, which matched a moment ago, is still there.
    StoreRow(probe, "ROULETTE", "JURISDICTION", "'SPAIN'");
    NextTask();
    EXPECT_EQ(service.GetRestrictionsAndLimits("P_R"), Result(0, ""));  // two jurisdictions: an error
}

// Rows of the database log, oldest first.
std::vector<std::string> LogRows(DatabaseProbe& probe)
{
    std::vector<std::string> rows;
    // Sorting by LOG_ID makes the order of writing visible, which the test of split messages
    // depends on. IBPP counts columns from 1.
    probe.Run("SELECT LOG_MESSAGE FROM LOG ORDER BY LOG_ID", [&](IBPP::Statement& st) {
        while (st->Fetch()) {
            std::string text;
            st->Get(1, text);
            rows.push_back(text);
        }
    });
    return rows;
}

TEST_F(GameDBSrvParamsTest, WriteLogStoresRowsLastFirst)
{
    std::string message;
    // The loop stops at 135 characters, 27 times "word ", and the cut to 131 leaves 26 whole words
    // with their blanks plus a final "w". The text is thus just long enough to need a second row
    // and does not end in a blank.
    while (message.size() < 131)
        message += "word ";
    message.resize(131);
    NextTask();
    EXPECT_EQ(service.WriteLog("BILLBOARD_1", 77, 0x203, message), 0);
    // The run of two blanks is expected back as one, while the quotes are stored as given.
    EXPECT_EQ(service.WriteLog("BILLBOARD_1", 0, 3, "it's  'quoted'"), 0);
    EXPECT_EQ(service.WriteLog("BILLBOARD_1", 0, 3, ""), 0);
    NextTask();
    std::vector<std::string> rows = LogRows(probe);
    // The long message gives two rows, the quoted one gives one, and the empty message returns 0
    // without storing anything.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].compare(0, 2, "\xCB\x87"), 0) << "the continuation row is written first";
    // The first part of the message is written second and ends in '^', the sign that a
    // continuation exists.
    EXPECT_EQ(rows[1].back(), '^');
    EXPECT_EQ(rows[2], "it's 'quoted'");
    // 0x203 is 515 in decimal, and both parts of the split message carry the same game, type and
    // client.
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM LOG WHERE GAME_ID = 77 AND LOG_TYPE = 515 AND CLIENT_IP = 'BILLBOARD_1'"),
              2);
}

TEST_F(GameDBSrvParamsTest, WriteLogErrorsReachTheTask)
{
    // With the procedure gone the call must throw: unlike _SetParam and _DeleteParam, WriteLog
    // does not turn a database error into a return value.
    probe.Execute("DROP PROCEDURE WRITE_LOG");
    NextTask();
    EXPECT_THROW(service.WriteLog("BILLBOARD_1", 0, 3, "lost"), IBPP::SQLException);
}

TEST_F(GameDBSrvParamsTest, MissingEnglishTextIsInsertedUnchanged)
{
    NextTask();
    // The text already holds doubled quotes, so either escaping it once more or collapsing the
    // pairs would show in the stored row.
    EXPECT_EQ(service.tmpInsertLangMessage(1548, "Don't ''double'' me"), 0);
    EXPECT_EQ(service.tmpInsertLangMessage(1549, ""), 0);
    NextTask();
    EXPECT_EQ(probe.Value<std::string>("SELECT LANG_MESSAGE FROM LANG_MESSAGES WHERE LANG_MSG_ID = 1548 AND "
                                       "LANG_MSG_SUB_ID = 0 AND LANG_ID = 11"),
              "Don't ''double'' me");
    // The single row is the one for 1548; the empty text for 1549 returned 0 but was not inserted.
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM LANG_MESSAGES"), 1);
}

}  // namespace
