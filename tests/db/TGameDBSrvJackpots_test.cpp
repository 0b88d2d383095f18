// Jackpot procedures of the game database service against the real server and the project's
// schema (which starts LEVEL1, LEVEL2 and LEVEL3 with pots of 500, 100 and 20).
#include "MyUtilsText.h"
#include "ServiceTaskTest.h"
#include "TGameDBSrv.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace
{

// Lets the tests call the status function with marked outputs and swap procedures or phase rows,
// so that the service's own handling can be checked apart from what the schema's procedures do.
// Both Replace helpers end with NextTask, so the service can be called right after them. Integer
// amounts passing through the service are cents, while POT_VALUE_MONEY holds currency units: 500
// in the table is 50000 here.
class GameDBSrvJackpots : public kivra_test::ServiceTaskTest<TGameDBSrv>
{
protected:
    // What one jGetStatus call gave; starts with values no database gives.
    struct Status
    {
        // An output that still holds -7 or "untouched" after the call was not written by the
        // service, which a starting value of 0 or an empty text could not show.
        int64_t result = 99, pot = -7, in = -7, out = -7, win = -7, timeout = -7;
        std::string status = "untouched", caption = "untouched";
    };
    Status GetStatus(const std::string& name)
    {
        Status s;
        // The numeric outputs share one type, so swapping two of them would still compile; the
        // order is pot, status, in, out, win, timeout, caption.
        s.result = service.jGetStatus(name, s.pot, s.status, s.in, s.out, s.win, s.timeout, s.caption);
        return s;
    }

    // Replaces the body of a procedure, as a database of another make might answer, and starts
    // the next task so the service sees it.
    void ReplaceProcedure(const std::string& definition)
    {
        // ALTER PROCEDURE replaces parameters, results and body together, so the definition has to
        // begin with the procedure's name and repeat the whole header.
        probe.Execute("ALTER PROCEDURE " + definition);
        NextTask();
    }

    // Phases as the history readers find them, instead of the starting ones.
    void ReplacePhases(const std::vector<std::string>& rows)
    {
        // The schema's starting phases go too, so the table holds just the given rows, and an
        // empty list leaves it empty.
        probe.Execute("DELETE FROM JACKPOT_PHASE_DATA");
        // A row is SQL text for the five values in the column order below: texts bring their own
        // quotes, the pot is in currency units, and NULL can be written as such.
        for (const std::string& row : rows)
            probe.Execute("INSERT INTO JACKPOT_PHASE_DATA (JACKPOT_ID, POT_VALUE_MONEY, LAST_UPDATE, DESCRIPTION, "
                          "STATUS) VALUES (" + row + ")");
        NextTask();
    }
};

TEST_F(GameDBSrvJackpots, StatusOfTheRunningPhaseFollowsBets)
{
    std::string caption;
    // Bets are in cents: 1000 and 500 make 15.00, of which 1 % or 15 cents is added to the
    // starting 50000.
    EXPECT_EQ(0, service.jBet("LEVEL1", "BILLBOARD_1", 1000, caption));
    EXPECT_EQ("OK", caption);
    EXPECT_EQ(0, service.jBet("LEVEL1", "BILLBOARD_2", 500, caption));

    Status s = GetStatus("LEVEL1");
    EXPECT_EQ(0, s.result);
    EXPECT_EQ(50015, s.pot) << "500.00 and 1 % of 15.00";
    EXPECT_EQ("ACTIVE", s.status);
    EXPECT_EQ(2, s.in);
    EXPECT_EQ(0, s.out);
    EXPECT_EQ(0, s.win);
    EXPECT_EQ(0, s.timeout);
    EXPECT_EQ("OK", s.caption);
    // A bet on one jackpot must not move the pot of another: LEVEL2 still has its starting 100.00.
    EXPECT_EQ(10000, GetStatus("LEVEL2").pot);
}

TEST_F(GameDBSrvJackpots, StatusWithoutARowOrOnFailureWritesNothing)
{
    // An unknown name gives no row and an overlong one makes the call fail, but both end in -4
    // with no output written, so a caller cannot tell them apart by the result.
    for (const std::string& name : {std::string("LEVEL9"), std::string(100, 'L')}) // unknown; too long to bind
    {
        Status s = GetStatus(name);
        EXPECT_EQ(-4, s.result) << name;
        EXPECT_EQ(-7, s.pot);
        EXPECT_EQ(-7, s.in);
        EXPECT_EQ(-7, s.timeout);
        EXPECT_EQ("untouched", s.status);
        EXPECT_EQ("untouched", s.caption);
    }
}

TEST_F(GameDBSrvJackpots, NullStatusTextLeavesTheOutputAsItWas)
{
    // RES_JACKPOT_STATUS is declared but not assigned, so it comes back as NULL. The other columns
    // get different values, which would expose any mix-up between them.
    ReplaceProcedure("J_STATUS (JACKPOT_NAME VARCHAR(32)) RETURNS (RES_POT_VALUE_CENTS BIGINT, "
                     "RES_JACKPOT_STATUS VARCHAR(16), RES_CLIENTS_IN BIGINT, RES_CLIENTS_OUT BIGINT, "
                     "RES_CLIENTS_WIN BIGINT, RES_CLIENTS_TIMEOUT BIGINT, RES_RESULT INTEGER, "
                     "RES_CAPTION VARCHAR(200)) AS BEGIN RES_POT_VALUE_CENTS = 1; RES_CLIENTS_IN = 2; "
                     "RES_CLIENTS_OUT = 3; RES_CLIENTS_WIN = 4; RES_CLIENTS_TIMEOUT = 5; RES_RESULT = 7; "
                     "RES_CAPTION = 'seven'; SUSPEND; END");
    Status s = GetStatus("ANY");
    EXPECT_EQ(7, s.result);
    EXPECT_EQ("untouched", s.status);
    EXPECT_EQ(1, s.pot);
    EXPECT_EQ(2, s.in);
    EXPECT_EQ(3, s.out);
    EXPECT_EQ(4, s.win);
    EXPECT_EQ(5, s.timeout);
    EXPECT_EQ("seven", s.caption);
}

TEST_F(GameDBSrvJackpots, StatusOfSeveralJackpotsStoresOnlyTheAskedCount)
{
    std::string caption;
    // The 150 cents go to the pot and the 50 to the reload pot, which is why LEVEL2 reads 10000 +
    // 150 = 10150 and 50 further down.
    ASSERT_EQ(0, service.jAddToPot("LEVEL2", 150, 50, &caption));
    EXPECT_EQ("OK", caption);
    EXPECT_EQ(-1, service.jAddToPot("LEVEL9", 1, 1, nullptr)) << "no caption wanted";

    std::vector<int64_t> pot, reload, in, out, win, timeout;
    std::vector<std::string> status, captions;
    // Each output is a column of its own, and the same index in every vector belongs to the same
    // jackpot: index 0 is LEVEL1, index 1 LEVEL2 and index 2 LEVEL3.
    ASSERT_EQ(0, service.jGetStatus2(3, pot, reload, status, in, out, win, timeout, captions));
    EXPECT_EQ((std::vector<int64_t>{50000, 10150, 2000}), pot);
    EXPECT_EQ((std::vector<int64_t>{0, 50, 0}), reload);
    EXPECT_EQ((std::vector<std::string>{"ACTIVE", "ACTIVE", "ACTIVE"}), status);
    EXPECT_EQ((std::vector<std::string>{"OK", "OK", "OK"}), captions);

    // A database that answers more rows than asked for.
    ReplaceProcedure("J_STATUS2 (JACKPOT_COUNT VARCHAR(10)) RETURNS (RES_POT_VALUE_CENTS BIGINT, "
                     "RES_RELOAD_POT_VALUE_CENTS BIGINT, RES_JACKPOT_STATUS VARCHAR(16), RES_CLIENTS_IN BIGINT, "
                     "RES_CLIENTS_OUT BIGINT, RES_CLIENTS_WIN BIGINT, RES_CLIENTS_TIMEOUT BIGINT, "
                     "RES_RESULT INTEGER, RES_CAPTION VARCHAR(200)) AS DECLARE I INTEGER = 0; BEGIN "
                     "WHILE (I < 5) DO BEGIN I = I + 1; RES_POT_VALUE_CENTS = I * 100; RES_CLIENTS_IN = I; "
                     "RES_RESULT = I; RES_CAPTION = 'count ' || JACKPOT_COUNT; SUSPEND; END END");
    // The pot vector arrives with three entries of -1 and still ends with three, so old content is
    // replaced, not added to. The procedure yields five rows, of which the fourth and fifth are
    // dropped.
    std::vector<int64_t> pot3(3, -1), reload3, in3, out3, win3, timeout3;
    std::vector<std::string> status3, captions3;
    service.jGetStatus2(3, pot3, reload3, status3, in3, out3, win3, timeout3, captions3);
    EXPECT_EQ((std::vector<int64_t>{100, 200, 300}), pot3);
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), in3);
    // The caption contains the procedure's argument, so this also shows that the asked count of 3
    // reached the database.
    EXPECT_EQ((std::vector<std::string>{"count 3", "count 3", "count 3"}), captions3);
    EXPECT_EQ(3u, status3.size());
}

TEST_F(GameDBSrvJackpots, StatusOfSeveralJackpotsWithoutARowIsMinusFour)
{
    std::vector<int64_t> pot, reload, in, out, win, timeout;
    std::vector<std::string> status, captions;
    // Asking for no jackpots yields no row, and that is reported with the same -4 as a single
    // status without a row.
    EXPECT_EQ(-4, service.jGetStatus2(0, pot, reload, status, in, out, win, timeout, captions));
    EXPECT_TRUE(pot.empty());
}

TEST_F(GameDBSrvJackpots, SwitchingOffStopsBets)
{
    std::string caption;
    // The second argument is the switch: 0 disables the jackpot and 1 enables it again.
    EXPECT_EQ(0, service.jOnOff("LEVEL2", 0, caption));
    EXPECT_EQ("Jackpot disabled", caption);
    EXPECT_EQ("DISABLED", GetStatus("LEVEL2").status);
    // The procedure refuses the bet with -2 and a caption; this is an ordinary answer and not an
    // exception.
    EXPECT_EQ(-2, service.jBet("LEVEL2", "BILLBOARD_1", 100, caption));
    EXPECT_EQ("Jackpot not active", caption);
    EXPECT_EQ(-1, service.jOnOff("LEVEL9", 1, caption));
    EXPECT_EQ(0, service.jOnOff("LEVEL2", 1, caption));
    EXPECT_EQ("Jackpot enabled", caption);
    EXPECT_EQ("ACTIVE", GetStatus("LEVEL2").status);

    // The calls before have written the caption, so it is set again to show that the failing call
    // leaves it alone.
    caption = "untouched";
    EXPECT_EQ(-4, service.jOnOff(std::string(100, 'L'), 1, caption)) << "a failure is caught";
    EXPECT_EQ("untouched", caption);
}

TEST_F(GameDBSrvJackpots, FailingBetReachesTheTask)
{
    std::string caption;
    // jBet does not turn a database failure into -4 as jOnOff and the gambles do. The exception
    // passes through, so its callers have to be ready for it.
    EXPECT_THROW(service.jBet(std::string(100, 'L'), "BILLBOARD_1", 100, caption), IBPP::Exception);
}

TEST_F(GameDBSrvJackpots, ForcedGamblesWinTheWholePotOrNothing)
{
    int64_t cents = -1;
    std::string caption;
    // The third argument forces the outcome: 2 loses and 1 wins, while 0, used further down,
    // leaves it to the chance. A loss sets the cents to 0, replacing the -1 from before.
    EXPECT_EQ(0, service.jGamble("LEVEL3", "BILLBOARD_1", 2, 1, cents, caption));
    EXPECT_EQ("No win", caption);
    EXPECT_EQ(0, cents);

    EXPECT_EQ(1, service.jGamble("LEVEL3", "BILLBOARD_1", 1, 1000000, cents, caption));
    EXPECT_EQ("Jackpot won", caption);
    // LEVEL3 starts with 20.00, and the win pays all of it as 2000 cents.
    EXPECT_EQ(2000, cents);
    Status s = GetStatus("LEVEL3");
    EXPECT_EQ("WIN", s.status);
    EXPECT_EQ(1, s.win);

    // LEVEL3's phase has the status WIN by now, so even a forced win is refused with -2.
    EXPECT_EQ(-2, service.jGamble2("LEVEL3", "BILLBOARD_2", 1, 1.0, cents, caption)) << "already won";
    EXPECT_EQ(1, service.jGamble2("LEVEL2", "BILLBOARD_2", 0, 1.0, cents, caption)) << "a certain chance";
    EXPECT_EQ(10000, cents);

    // Both outputs are set to markers again, because a failed gamble must leave them as they were,
    // unlike a lost one, which sets the cents to 0.
    cents = -1;
    caption = "untouched";
    EXPECT_EQ(-4, service.jGamble(std::string(100, 'L'), "BILLBOARD_1", 1, 1, cents, caption));
    EXPECT_EQ(-4, service.jGamble2(std::string(100, 'L'), "BILLBOARD_1", 1, 1.0, cents, caption));
    EXPECT_EQ(-1, cents);
    EXPECT_EQ("untouched", caption);
}

TEST_F(GameDBSrvJackpots, GambleArgumentsReachTheProcedure)
{
    // The stand-ins answer with what they were given.
    ReplaceProcedure("J_GAMBLE2 (JACKPOT_NAME VARCHAR(32), CLIENT_IP VARCHAR(64), FORCE_WIN_LOOSE SMALLINT, "
                     "PROBABILITY NUMERIC(18,6)) RETURNS (RES_RESULT INTEGER, RES_CAPTION VARCHAR(200), "
                     "RES_WIN_CENTS BIGINT) AS BEGIN RES_RESULT = FORCE_WIN_LOOSE; RES_CAPTION = JACKPOT_NAME || "
                     "'/' || CLIENT_IP || '/' || PROBABILITY; RES_WIN_CENTS = 5; SUSPEND; END");
    // Here PROBABILITY is a BIGINT and not a NUMERIC(18,6), and the answer is 6 cents instead of
    // 5, so the cents also tell which of the two procedures was called.
    ReplaceProcedure("J_GAMBLE (JACKPOT_NAME VARCHAR(32), CLIENT_IP VARCHAR(64), FORCE_WIN_LOOSE SMALLINT, "
                     "PROBABILITY BIGINT) RETURNS (RES_RESULT INTEGER, RES_CAPTION VARCHAR(200), "
                     "RES_WIN_CENTS BIGINT) AS BEGIN RES_RESULT = FORCE_WIN_LOOSE; RES_CAPTION = JACKPOT_NAME || "
                     "'/' || CLIENT_IP || '/' || PROBABILITY; RES_WIN_CENTS = 6; SUSPEND; END");
    // The chance is rounded to six decimals, not cut off: 0.1234567 becomes 0.123457. At the edges
    // 0.0000004 turns into no chance at all and 0.9999996 into certainty. A value above 1 such as
    // 2.5 is passed on without being limited.
    const struct
    {
        double probability;
        const char* sent;
    } cases[] = {{0.1234567, "0.123457"}, {0.0000004, "0.000000"}, {0.9999996, "1.000000"}, {2.5, "2.500000"}};
    for (const auto& c : cases)
    {
        int64_t cents = 0;
        std::string caption;
        // The quotes in both texts have to arrive unchanged, and the force value 3 comes back as
        // the result because the procedure returns it.
        EXPECT_EQ(3, service.jGamble2("J'1", "B'1", 3, c.probability, cents, caption));
        EXPECT_EQ(std::string("J'1/B'1/") + c.sent, caption);
        EXPECT_EQ(5, cents);
    }
    int64_t cents = 0;
    std::string caption;
    // 5000000000 is more than 32 bits can hold, so it arrives whole only if the argument stays 64
    // bits wide all the way.
    EXPECT_EQ(2, service.jGamble("J'1", "B'1", 2, 5000000000LL, cents, caption));
    EXPECT_EQ("J'1/B'1/5000000000", caption);
    EXPECT_EQ(6, cents);
}

TEST_F(GameDBSrvJackpots, ResetCompletesThePhaseAndTellsWhereAFailureStopped)
{
    std::string text;
    // A reset closes the running phase and opens the next one. The phase ID is the jackpot's name
    // with a running number, so LEVEL1_1 is completed and LEVEL1_2 becomes active.
    EXPECT_EQ(0, service.jReset("LEVEL1", text));
    EXPECT_EQ("Jackpot reset", text);
    NextTask();
    EXPECT_EQ("COMPLETED", probe.Value<std::string>("SELECT STATUS FROM JACKPOT_PHASE_DATA WHERE JACKPOT_ID = 'LEVEL1_1'"));
    EXPECT_EQ("ACTIVE", probe.Value<std::string>("SELECT STATUS FROM JACKPOT_PHASE_DATA WHERE JACKPOT_ID = 'LEVEL1_2'"));
    EXPECT_EQ(-1, service.jReset("LEVEL9", text));
    EXPECT_EQ("Unknown jackpot", text);

    const std::string returns = "RETURNS (RES_RESULT INTEGER, RES_CAPTION VARCHAR(200)) AS BEGIN ";
    // Each definition breaks jReset at another step. A SUSPEND that is never reached gives no row,
    // the division by zero raises an error while the row is fetched, and a procedure without the
    // name parameter cannot be executed with the argument it is given. The result is -4 each time,
    // so only the text tells where it stopped.
    const struct
    {
        std::string procedure;
        const char* text;
    } cases[] = {
        {"J_RESET (JACKPOT_NAME VARCHAR(32)) " + returns + "IF (1 = 0) THEN SUSPEND; END",
         "jReset: Statement fetch2 error"},
        {"J_RESET (JACKPOT_NAME VARCHAR(32)) " + returns + "RES_RESULT = 1 / 0; SUSPEND; END",
         "jReset: Statement fetch error"},
        {"J_RESET " + returns + "RES_RESULT = 0; SUSPEND; END", "jReset: Statement execute error"},
    };
    for (const auto& c : cases)
    {
        ReplaceProcedure(c.procedure);
        // Emptied so that the text of the previous case cannot pass for this one's.
        text.clear();
        EXPECT_EQ(-4, service.jReset("LEVEL1", text));
        EXPECT_EQ(c.text, text);
    }
}

TEST_F(GameDBSrvJackpots, SetToValueWritesThePotOfTheNamedPhaseRows)
{
    // The schema's phases have IDs such as LEVEL1_1, so a row whose ID is exactly the jackpot's
    // name has to be added for jSetToValue to find.
    probe.Execute("INSERT INTO JACKPOT_PHASE_DATA (JACKPOT_ID, POT_VALUE_MONEY, LAST_UPDATE, STATUS) "
                  "VALUES ('LEVEL1', 1, CURRENT_TIMESTAMP, 'ACTIVE')");
    NextTask();
    std::string description = "untouched";
    EXPECT_EQ(0, service.jSetToValue("LEVEL1", 12345, description));
    EXPECT_EQ("untouched", description);
    // The failure gives -2 here, not the -4 of the other functions.
    EXPECT_EQ(-2, service.jSetToValue(std::string(100, 'L'), 1, description));
    NextTask();
    // 12345 cents are stored as 123.45, and multiplying by 100 brings them back to a whole number
    // for the comparison.
    EXPECT_EQ(12345, probe.Count("SELECT CAST(POT_VALUE_MONEY * 100 AS BIGINT) FROM JACKPOT_PHASE_DATA "
                                 "WHERE JACKPOT_ID = 'LEVEL1'"));
    EXPECT_EQ(50000, GetStatus("LEVEL1").pot) << "only the row whose ID is the name";
}

TEST_F(GameDBSrvJackpots, HistoryListsCompletedPhasesNewestFirst)
{
    // The rows are not in date order, and one ACTIVE and one WIN phase are among them; neither may
    // show up in the history.
    ReplacePhases({"'LEVEL1_1', 123.45, '2019-03-07 09:05:59', "
                   "'Jackpot LEVEL1 struck. Won by BILLBOARD_7 with 12345 cents. Players: 3', 'COMPLETED'",
                   "'LEVEL2_1', 100, '2019-02-01 23:00', 'Jackpot LEVEL2 reset. Not won. Players: 0', 'COMPLETED'",
                   "'LEVEL1_2', 200, '2019-11-30 18:30', "
                   "'Jackpot LEVEL1 struck. Won by  TERMINAL_2  with 20000 cents. Players: 1', 'COMPLETED'",
                   "'LEVEL1_3', 5, '2019-12-01 10:00', 'Jackpot LEVEL1 reset. Not won. Players: 0', 'COMPLETED'",
                   "'LEVEL1_4', 7, '2019-12-02 10:00', NULL, 'ACTIVE'",
                   "'LEVEL2_2', 9, '2019-12-03 10:00', 'Jackpot LEVEL2 struck. Won by X with 900 cents.', 'WIN'"});

    // Old entries in all three vectors show that the call replaces them.
    std::vector<int32_t> values{1};
    std::vector<std::string> winners{"old"}, times{"old"};
    // An empty name lists the phases of all jackpots, and the winners vector then holds the whole
    // description. With a name it holds only the winner taken out of that text.
    ASSERT_EQ(0, service.jGetHistory("", values, winners, times));
    EXPECT_EQ((std::vector<int32_t>{500, 20000, 12345, 10000}), values);
    // Times are cut to the minute, not rounded: 09:05:59 reads 09:05.
    EXPECT_EQ((std::vector<std::string>{"2019-12-01 10:00", "2019-11-30 18:30", "2019-03-07 09:05",
                                        "2019-02-01 23:00"}),
              times);
    EXPECT_EQ((std::vector<std::string>{"Jackpot LEVEL1 reset. Not won. Players: 0",
                                        "Jackpot LEVEL1 struck. Won by  TERMINAL_2  with 20000 cents. Players: 1",
                                        "Jackpot LEVEL1 struck. Won by BILLBOARD_7 with 12345 cents. Players: 3",
                                        "Jackpot LEVEL2 reset. Not won. Players: 0"}),
              winners);

    ASSERT_EQ(0, service.jGetHistory("LEVEL1", values, winners, times));
    EXPECT_EQ((std::vector<int32_t>{500, 20000, 12345}), values);
    // The winner is the text between "Won by" and "with", without the spaces around it, so "
    // TERMINAL_2 " becomes TERMINAL_2. "Not won" contains no such part.
    EXPECT_EQ((std::vector<std::string>{"", "TERMINAL_2", "BILLBOARD_7"}), winners)
        << "a phase without a winner leaves the winner empty";

    // A jackpot without completed phases is a success with empty vectors, whereas the status
    // functions answer -4 when there is no row.
    ASSERT_EQ(0, service.jGetHistory("LEVEL3", values, winners, times));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(winners.empty());
    EXPECT_TRUE(times.empty());
}

TEST_F(GameDBSrvJackpots, HistoryWithAPotBeyondThirtyTwoBitsFails)
{
    // 30000000 units are 3000000000 cents, more than the 2147483647 an int32_t can hold.
    ReplacePhases({"'LEVEL1_1', 30000000, '2019-03-07 09:05', 'Won by A with 1.', 'COMPLETED'",
                   "'LEVEL1_2', 1, '2019-03-08 09:05', 'Won by B with 1.', 'COMPLETED'"});
    std::vector<int32_t> values;
    std::vector<std::string> winners, times;
    // The newest phase is read first, so LEVEL1_2 with its 100 cents is already in the vector when
    // LEVEL1_1 fails. After -4 a caller must not take the vectors to be empty.
    EXPECT_EQ(-4, service.jGetHistory("LEVEL1", values, winners, times));
    EXPECT_EQ((std::vector<int32_t>{100}), values) << "what was read before the failure stays";

    std::map<std::string, std::array<std::string, 4>> data;
    EXPECT_EQ(0, service.jGetHistory2(data)) << "the latest phase fits";
    int32_t value = 0;
    std::string winner, id;
    // No phase here has the status WIN, so the large pot is not converted and the call succeeds
    // without finding anything.
    EXPECT_EQ(0, service.jGetWinData("", value, winner, id));
}

TEST_F(GameDBSrvJackpots, HistoryPerJackpotGivesCountAndTheLatestPhase)
{
    // The reset of LEVEL1_2 started LEVEL1_3 and completed LEVEL2_1 at the same moment.
    ReplacePhases({"'LEVEL1_1', 123.45, '2019-03-07 09:05', 'Jackpot LEVEL1 struck. Won by A with 1. Players: 3', "
                   "'COMPLETED'",
                   "'LEVEL1_2', 200, '2019-11-30 18:30', 'Jackpot LEVEL1 struck. Won by  TERMINAL_2  with 2.', "
                   "'COMPLETED'",
                   "'LEVEL1_3', 5, '2019-11-30 18:30', NULL, 'ACTIVE'",
                   "'LEVEL2_1', 1, '2019-11-30 18:30', 'Jackpot LEVEL2 reset. Not won. Players: 0', 'COMPLETED'"});
    // One entry for a jackpot that has history and one for a jackpot that has none: the first must
    // be overwritten and the second kept, because jGetHistory2 does not clear the map.
    std::map<std::string, std::array<std::string, 4>> data;
    data["LEVEL1"] = {"old", "old", "old", "old"};
    data["LEVEL9"] = {"kept", "kept", "kept", "kept"};
    ASSERT_EQ(0, service.jGetHistory2(data));
    ASSERT_EQ(3u, data.size());
    // The four texts are the number of completed phases, the time of the latest one, its pot as
    // currency text and its winner. LEVEL1 counts 2 of its three rows, as LEVEL1_3 is still
    // ACTIVE. That row has the same time as LEVEL1_2 and LEVEL2_1, so picking the latest phase by
    // time alone could return the wrong pot.
    std::array<std::string, 4> level1{"2", "2019-11-30 18:30", MyUtils::currency2string(200.0), "TERMINAL_2"};
    std::array<std::string, 4> level2{"1", "2019-11-30 18:30", MyUtils::currency2string(1.0), ""};
    EXPECT_EQ(level1, data["LEVEL1"]);
    EXPECT_EQ(level2, data["LEVEL2"]);
    EXPECT_EQ("kept", data["LEVEL9"][0]);
}

TEST_F(GameDBSrvJackpots, WinDataIsTheLatestWonPhaseAndItsWinner)
{
    // LEVEL3_1 is the newest phase but only COMPLETED, so the latest one with the status WIN is
    // LEVEL2_1.
    ReplacePhases({"'LEVEL1_1', 10, '2019-03-07 09:05', NULL, 'WIN'",
                   "'LEVEL2_1', 20, '2019-03-08 09:05', NULL, 'WIN'",
                   "'LEVEL3_1', 30, '2019-03-09 09:05', NULL, 'COMPLETED'"});
    // This client took part in the same phase without winning, so the winner has to be picked by
    // the client's status as well as by the phase.
    probe.Execute("INSERT INTO JACKPOT_CLIENTS (JACKPOT_ID, CLIENT_IP, STATUS, LAST_UPDATE) VALUES "
                  "('LEVEL2_1', 'BILLBOARD_5', 'IN', CURRENT_TIMESTAMP)");
    probe.Execute("INSERT INTO JACKPOT_CLIENTS (JACKPOT_ID, CLIENT_IP, STATUS, LAST_UPDATE) VALUES "
                  "('LEVEL2_1', 'BILLBOARD_6', 'WIN', CURRENT_TIMESTAMP)");
    probe.Execute("INSERT INTO JACKPOT_CLIENTS (JACKPOT_ID, CLIENT_IP, STATUS, LAST_UPDATE) VALUES "
                  "('LEVEL1_1', 'BILLBOARD_7', 'WIN', CURRENT_TIMESTAMP)");
    NextTask();
    int32_t value = -1;
    std::string winner = "untouched", id = "untouched";
    ASSERT_EQ(0, service.jGetWinData("LEVEL1", value, winner, id)) << "the name is not used";
    // The 20 currency units of LEVEL2_1 come back as 2000 cents, although LEVEL1 was asked for.
    EXPECT_EQ(2000, value);
    EXPECT_EQ("BILLBOARD_6", winner);
    EXPECT_EQ("LEVEL2_1", id);

    ReplacePhases({});
    value = -1;
    winner = id = "untouched";
    // Without a won phase the result is still 0 and the value and winner stay as they were, so a
    // caller has to preset them to notice that there was no win.
    ASSERT_EQ(0, service.jGetWinData("", value, winner, id));
    EXPECT_EQ(-1, value);
    EXPECT_EQ("untouched", winner);
}

} // namespace
