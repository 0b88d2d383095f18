// Remote commands against the real server: reading the queue, queueing a command, and the handler's
// cursor, which keeps every command to a single run, also across restarts of the program.
#include "CapturedLog.h"
#include "DBCommand.h"
#include "ServiceTaskTest.h"
#include "TDBEventHandler.h"
#include "TGameDBSrv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

namespace
{

// The client under test. Commands reach it under this name, under its group BILLBOARD and under
// GLOBAL.
const std::string ME = "BILLBOARD_1";

TEST(RemoteCommand, PrintNamesEveryFieldAndTheStoredDefaults)
{
    DBCommand command("RESTART");
    command.ID = 7;
    command.From = "A";
    command.To = "B";
    // Parameters that were not set print as 0 or as empty text, so the printed line cannot tell
    // "not set" from such a value; the Has functions can.
    EXPECT_EQ("RESTART | ID: 7 | | from: A | to: B | paramInt: 0 | paramString1:  | paramString1: ", command.print());
    EXPECT_FALSE(command.HasIntParam());
    EXPECT_FALSE(command.HasString1Param());
    EXPECT_FALSE(command.HasString2Param());

    command.SetIntParam(-5);
    command.SetString1Param("");
    command.SetString2Param("two");
    EXPECT_TRUE(command.HasIntParam());
    EXPECT_TRUE(command.HasString1Param()) << "an empty text is a value";
    EXPECT_EQ("RESTART | ID: 7 | | from: A | to: B | paramInt: -5 | paramString1:  | paramString1: two",
              command.print());
}

// Runs the commands where they arrive and records them; a command named "THROW" throws.
class RecordingHandler : public TDBEventHandler
{
public:
    bool OnDBCommand(const DBCommand& command, const std::string& callerID) override
    {
        // Recorded before the throw, so a failing command still appears among those that ran.
        ran.push_back(command);
        callers.push_back(callerID);
        if (command.Command == "THROW")
            throw std::runtime_error("command failed");
        return true;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const DBCommand& command : ran)
            names.push_back(command.Command);
        return names;
    }
    std::vector<DBCommand> ran;
    std::vector<std::string> callers;
};

// The service works inside the fixture's task, while probe uses an attachment of its own. Neither
// sees what the other wrote until it is committed, which is why NextTask stands between writing on
// one side and reading on the other.
class CommandQueue : public kivra_test::ServiceTaskTest<TGameDBSrv>
{
protected:
    // The id goes into the statement without quotes, so the default NULL is a real null and the
    // database gives the number itself. A test that depends on exact numbers passes them as text.
    void Queue(const std::string& from, const std::string& to, const std::string& name, int execCount = 0,
               const std::string& id = "NULL")
    {
        probe.Execute("INSERT INTO COMMAND_QUEUE (CMD_ID, CMD_FROM, CMD_FOR, CMD_NAME, CMD_EXECUTE_COUNT) VALUES (" +
                      id + ", '" + from + "', '" + to + "', '" + name + "', " + std::to_string(execCount) + ")");
        NextTask();
    }
    std::vector<std::string> Fetch(int64_t after)
    {
        std::vector<DBCommand> commands;
        service.GetCommands(ME, after, commands);
        std::vector<std::string> names;
        for (const DBCommand& command : commands)
            names.push_back(command.Command);
        return names;
    }
    std::string StoredCursor()
    {
        return probe.Value<std::string>("SELECT ATTR_STRING_VALUE FROM CONFIGURATION WHERE CLIENT_IP = '" + ME +
                                        "' AND ATTR_NAME = 'LAST_DB_COMMAND'",
                                        "<none>");
    }
};

TEST_F(CommandQueue, ReadingSkipsOwnAndUnloggedSendersAndOwnCommandsAlreadyRun)
{
    Queue("ADMIN", ME, "OWN_NEW");
    Queue("ADMIN", ME, "OWN_DONE", 1);
    Queue("ADMIN", "BILLBOARD", "GROUP", 2);
    Queue("ADMIN", "GLOBAL", "GLOBAL_RUN_ELSEWHERE", 3);
    Queue("NOCHANGELOG", ME, "UNLOGGED");
    Queue(ME, "GLOBAL", "FROM_ME");
    Queue("ADMIN", "BILLBOARD_2", "OTHER");
    Queue("ADMIN", "PANEL", "OTHER_GROUP");

    // The execution count matters only for commands sent to the instance itself: OWN_DONE with 1
    // is left out, while GROUP with 2 and the global one with 3 are still handed out, because
    // other instances may have run them.
    EXPECT_EQ((std::vector<std::string>{"OWN_NEW", "GROUP", "GLOBAL_RUN_ELSEWHERE"}), Fetch(-1));
    // Reading also writes, since it raises the count of the own command. Ending the task makes
    // that count permanent for the next reading.
    NextTask();
    EXPECT_EQ((std::vector<std::string>{"GROUP", "GLOBAL_RUN_ELSEWHERE"}), Fetch(-1))
        << "the queue counts an own command as run once it was handed out";
    // The given number itself is excluded. GROUP is the third row and has ID 3, so only the fourth
    // is left.
    EXPECT_EQ(std::vector<std::string>{"GLOBAL_RUN_ELSEWHERE"}, Fetch(3));
}

TEST_F(CommandQueue, ARowWithIdZeroEndsTheReading)
{
    // The IDs are queued as 5, 0, 6 but read in ascending order, so the row with 0 comes before
    // both others.
    Queue("ADMIN", "GLOBAL", "BEFORE", 0, "5");
    Queue("ADMIN", "GLOBAL", "STOP", 0, "0");
    Queue("ADMIN", "GLOBAL", "AFTER", 0, "6");
    EXPECT_TRUE(Fetch(-1).empty()) << "ID 0 comes first and ends the list";
    // Reading after 0 leaves out the row with ID 0 itself, so nothing ends the list early and 5
    // and 6 both arrive.
    EXPECT_EQ((std::vector<std::string>{"BEFORE", "AFTER"}), Fetch(0));
}

TEST_F(CommandQueue, SentCommandsCarryTheirParametersOrNull)
{
    DBCommandParameters plain;
    plain.From = ME;
    plain.To = "GLOBAL";
    plain.Command = "PING";
    // A lifetime of 0 means that the command does not expire and is stored as null; the 60 used
    // below gives a time in the future.
    EXPECT_EQ(0, service.SendCommand(plain, 0));

    DBCommandParameters full = plain;
    full.Command = "REFRESH_PARAMETER";
    // The number does not fit into 32 bits, so it would come back changed if it were narrowed
    // anywhere on the way.
    full.SetIntParam(1234567890123LL);
    full.SetString1Param("JACKPOT_NAME");
    full.SetString2Param("it's");
    EXPECT_EQ(0, service.SendCommand(full, 60));

    DBCommandParameters nobody = plain;
    nobody.To = "";
    EXPECT_EQ(-1, service.SendCommand(nobody, 0));
    NextTask();

    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM COMMAND_QUEUE WHERE CMD_NAME = 'PING' AND CMD_PARAM1 IS NULL AND "
                             "CMD_PARAM2 IS NULL AND CMD_PARAM3 IS NULL AND CMD_EXPIRES IS NULL"));
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM COMMAND_QUEUE WHERE CMD_NAME = 'REFRESH_PARAMETER' AND "
                             "CMD_PARAM1 = 1234567890123 AND CMD_PARAM2 = 'JACKPOT_NAME' AND CMD_PARAM3 = 'it''s' "
                             "AND CMD_EXPIRES > CURRENT_TIMESTAMP"));

    // Read back as another client sees them.
    std::vector<DBCommand> read;
    // The sender would not be given its own commands, so another client has to read them. Two rows
    // also show that the command without a receiver was not stored.
    service.GetCommands("BILLBOARD_2", -1, read);
    ASSERT_EQ(2u, read.size());
    // A null column comes back as "not set" and not as 0 or empty text.
    EXPECT_FALSE(read[0].HasIntParam());
    EXPECT_FALSE(read[0].HasString1Param());
    EXPECT_EQ(ME, read[1].From);
    EXPECT_EQ("GLOBAL", read[1].To);
    EXPECT_EQ(1234567890123LL, read[1].GetIntParam());
    EXPECT_EQ("JACKPOT_NAME", read[1].GetString1Param());
    EXPECT_EQ("it's", read[1].GetString2Param());
    EXPECT_LT(read[0].ID, read[1].ID);
}

TEST_F(CommandQueue, TheCursorStartsAtTheOwnStoredValueOnly)
{
    // The IDs are 119, 120 and 121. A cursor of 120 therefore leaves only CMD2, and a cursor that
    // is ignored leaves all three.
    for (int i = 0; i < 3; ++i)
        Queue("ADMIN", "GLOBAL", "CMD" + std::to_string(i), 0, std::to_string(119 + i));
    struct Case
    {
        const char* domain;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, {"CMD0", "CMD1", "CMD2"}},       // nothing stored: after -1
        {"BILLBOARD", {"CMD0", "CMD1", "CMD2"}},   // the group's value is not the own cursor
        {"GLOBAL", {"CMD0", "CMD1", "CMD2"}},
        {ME.c_str(), {"CMD2"}},                     // own value 120
    };
    for (const Case& c : cases)
    {
        NextTask(); // the task's rows are committed before another attachment touches them
        // Processing stores a cursor for the instance, so each case has to remove the one left by
        // the case before it.
        probe.Execute("DELETE FROM CONFIGURATION");
        if (c.domain)
            probe.Execute(std::string("INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE) VALUES ('") +
                          c.domain + "', 'LAST_DB_COMMAND', '120')");
        NextTask();
        // A new handler for every case, because one that has already run keeps its position in
        // memory and would not start from the stored value.
        RecordingHandler handler;
        EXPECT_EQ(c.expected.size(), handler.ProcessCommands(&service, ME, false));
        EXPECT_EQ(c.expected, handler.Names()) << (c.domain ? c.domain : "none");
    }
}

TEST_F(CommandQueue, EachCommandRunsOnceInOrderAndTheCursorOutlivesTheProgram)
{
    CapturedLog log;
    Queue("ADMIN", "GLOBAL", "RESTART");
    Queue("ADMIN", "BILLBOARD", "THROW");
    Queue("ADMIN", ME, "START_TOUCHCALIBRATION");
    {
        RecordingHandler handler;
        // The return value counts the commands handed to the handler, the one that threw included.
        EXPECT_EQ(3u, handler.ProcessCommands(&service, ME, true));
        EXPECT_EQ((std::vector<std::string>{"RESTART", "THROW", "START_TOUCHCALIBRATION"}), handler.Names())
            << "a throwing command does not stop the batch";
        // The second argument of OnDBCommand is the client that does the processing, not the
        // sender, which was ADMIN for all three.
        EXPECT_EQ((std::vector<std::string>{ME, ME, ME}), handler.callers);
        EXPECT_EQ(0u, handler.ProcessCommands(&service, ME, true)) << "nothing new";
        EXPECT_EQ(3u, handler.ran.size());
        NextTask();
        // The stored cursor is the ID of the last command run, so the failed one before it is
        // passed over and not tried again.
        EXPECT_EQ(std::to_string(handler.ran.back().ID), StoredCursor());
        EXPECT_EQ(1u, log.Containing("Something went wrong executing command THROW | ID: ").size());
        EXPECT_EQ(3u, log.Containing("New command in DB: ").size());
    }

    // The program starts again: the pending group and global commands stay in the queue but are not
    // run again, and a new one is.
    Queue("ADMIN", "GLOBAL", "SHUTDOWN");
    NextTask();
    // This handler knows nothing of the first one; it can skip the earlier commands only by
    // reading the stored cursor.
    RecordingHandler restarted;
    EXPECT_EQ(1u, restarted.ProcessCommands(&service, ME, false));
    EXPECT_EQ(std::vector<std::string>{"SHUTDOWN"}, restarted.Names());
    NextTask();
    EXPECT_EQ(std::to_string(restarted.ran.back().ID), StoredCursor());
    // AND binds more tightly than OR here: any row from NOCHANGELOG counts, and so does any row
    // for this instance other than the calibration command queued above.
    EXPECT_EQ(0, probe.Count("SELECT COUNT(*) FROM COMMAND_QUEUE WHERE CMD_FROM = 'NOCHANGELOG' OR CMD_FOR = '" +
                             ME + "' AND CMD_NAME <> 'START_TOUCHCALIBRATION'"))
        << "storing the cursor queues no command of its own";
}

TEST_F(CommandQueue, CommandsNotNewerThanTheCursorAreNotRunAgain)
{
    CapturedLog log;
    Queue("ADMIN", "GLOBAL", "OLD", 0, "118");
    Queue("ADMIN", "GLOBAL", "OLDER", 0, "119");
    RecordingHandler handler;
    handler.ProcessCommands(&service, ME, false);
    // From here on the handler's cursor stands at 119, the higher of the two IDs.
    ASSERT_EQ(2u, handler.ran.size());
    // A queue that answers with commands at or before the cursor (a replaced procedure, a restored
    // database) does not make them run twice.
    probe.Execute("CREATE OR ALTER PROCEDURE CMD_GET_ALL (CLIENT_ID VARCHAR(64), LAST_CMD_ID BIGINT) "
                  "RETURNS (RES_CMD_ID BIGINT, RES_CMD_FROM VARCHAR(64), RES_CMD_FOR VARCHAR(64), "
                  "RES_CMD_NAME VARCHAR(64), RES_CMD_EXECUTE_COUNT INTEGER, RES_CMD_PARAM1 BIGINT, "
                  "RES_CMD_PARAM2 VARCHAR(1000), RES_CMD_PARAM3 VARCHAR(1000)) AS BEGIN "
                  "FOR SELECT CMD_ID, CMD_FROM, CMD_FOR, CMD_NAME, CMD_EXECUTE_COUNT, CMD_PARAM1, CMD_PARAM2, "
                  "CMD_PARAM3 FROM COMMAND_QUEUE ORDER BY CMD_ID INTO RES_CMD_ID, RES_CMD_FROM, RES_CMD_FOR, "
                  "RES_CMD_NAME, RES_CMD_EXECUTE_COUNT, RES_CMD_PARAM1, RES_CMD_PARAM2, RES_CMD_PARAM3 DO SUSPEND; END");
    NextTask();
    // The replaced procedure ignores the cursor it is given and returns 118 and 119 again, so the
    // handler itself has to turn them down.
    EXPECT_EQ(0u, handler.ProcessCommands(&service, ME, false));
    EXPECT_EQ(2u, handler.ran.size());
    // An equal ID already counts as not newer, so 119 against 119 is refused and reported as a
    // warning.
    auto warnings = log.Containing("Next command ID returned is not newer than the previous one! (119 vs 119)");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(4u, warnings[0].LogType);
}

TEST_F(CommandQueue, SubscribedEventsReachTheListenerOnDispatch)
{
    std::map<std::string, int> fired;
    // The server may report several posts of one event in a single delivery, so the counts are
    // added up, not the calls.
    service.SetEventListener([&](const std::string& name, int count) { fired[name] += count; });
    EXPECT_TRUE(service.RegisterEvent("NEW_CMD_" + ME));
    EXPECT_FALSE(service.RegisterEvent("NEW_CMD_" + ME)) << "already subscribed";
    EXPECT_TRUE(service.RegisterEvent("NEW_CMD_GLOBAL"));
    // Dispatches until the event was seen; the server delivers on its own schedule.
    auto dispatchUntil = [&](const std::string& name, int count, int seconds = 10) {
        // The listener runs inside TriggerEvents on this thread, so the map needs no lock. The
        // deadline keeps a lost event from hanging the test, and the final comparison is exact, so
        // one event too many fails as well.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (fired[name] < count && std::chrono::steady_clock::now() < until)
        {
            service.TriggerEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return fired[name] == count;
    };

    Queue("ADMIN", ME, "PING");
    EXPECT_TRUE(dispatchUntil("NEW_CMD_" + ME, 1));
    service.UnregisterEvent("NEW_CMD_" + ME);
    Queue("ADMIN", ME, "PING");
    Queue("ADMIN", "GLOBAL", "PING");
    // Both commands were queued after unsubscribing, the own one first. Waiting for the global
    // event gives the own one time to arrive if it were still subscribed.
    EXPECT_TRUE(dispatchUntil("NEW_CMD_GLOBAL", 1));
    EXPECT_EQ(1, fired["NEW_CMD_" + ME]) << "no longer subscribed";

    service.UnregisterAllEvents();
    Queue("ADMIN", "GLOBAL", "PING");
    // A second event must not come. This call always uses up its whole waiting time when the test
    // passes, so it is limited to one second.
    EXPECT_FALSE(dispatchUntil("NEW_CMD_GLOBAL", 2, 1));
}

TEST_F(CommandQueue, OnlyCommandEventsFetchCommands)
{
    CapturedLog log;
    Queue("ADMIN", "GLOBAL", "PING");
    RecordingHandler handler;
    // The trailing underscore is part of what marks a command event: NEW_CMD alone is as unknown
    // as JACKPOT_WIN, and neither fetches the waiting PING.
    handler.OnDBEvent(&service, "NEW_CMD", 1);
    handler.OnDBEvent(&service, "JACKPOT_WIN", 1);
    EXPECT_TRUE(handler.ran.empty());
    EXPECT_EQ(1u, log.Containing("Unknown event received from DB (NEW_CMD)!").size());
    EXPECT_EQ(1u, log.Containing("Unknown event received from DB (JACKPOT_WIN)!").size());
    // The name after the prefix is not compared with a client; ANYONE is enough to have the queue
    // read.
    handler.OnDBEvent(&service, "NEW_CMD_ANYONE", 1);
    EXPECT_EQ(std::vector<std::string>{"PING"}, handler.Names());
}

} // namespace
