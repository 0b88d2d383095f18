// Money, credit and counter procedures of the game database service against the real server and
// the project's schema (money conversion 1: 100 credits per unit; counter 10 cashable credits,
// 11 non-cashable ones).
#include "ServiceTaskTest.h"
#include "TGameDBSrv.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Values written by service are read back either through service itself, as Counter does, or
// through probe after a NextTask.
class GameDBSrvMoney : public kivra_test::ServiceTaskTest<TGameDBSrv>
{
protected:
    void ReplaceProcedure(const std::string& definition)
    {
        probe.Execute("ALTER PROCEDURE " + definition);
        NextTask();
    }

    // Marks the last executed statement, so a check can tell that nothing was sent afterwards.
    void MarkLastStatement() { ASSERT_TRUE(service.SQLExecute("SELECT 'marker' FROM RDB$DATABASE")); }
    // PreviousSQL is shared by the whole class and holds the text of the last statement. It equals
    // the marker only while no later statement has replaced it, so both literals must stay
    // identical.
    bool NothingSentSinceMark() { return TGameDBSrv::PreviousSQL.getCopy() == "SELECT 'marker' FROM RDB$DATABASE"; }

    int64_t Counter(const std::string& client, int index)
    {
        // A read that never fills the value gives -999, which cannot be mistaken for an empty
        // counter.
        int64_t value = -999;
        service.GetCounter(client, index, &value, nullptr);
        return value;
    }

    void AddTransfer(const std::string& from, const std::string& to, int64_t credits, int cashable,
                     const std::string& when = "CURRENT_TIMESTAMP", int game = 7)
    {
        // The time goes in without quotes, so callers can pass an SQL expression such as
        // DATEADD(...). Names are quoted but not escaped.
        probe.Execute("INSERT INTO CREDIT_TRANSFERS (TRANSFER_ID, FROM_IP, TO_IP, GAME_ID, CREDIT_VALUE, TIME_STAMP, "
                      "IS_CACHABLE) VALUES (NEXT VALUE FOR GEN_TRANSFER_ID, '" + from + "', '" + to + "', " +
                      std::to_string(game) + ", " + std::to_string(credits) + ", " + when + ", " +
                      std::to_string(cashable) + ")");
    }
};

TEST_F(GameDBSrvMoney, MoneyInGivesTheEntryOrTheNegativeResult)
{
    int64_t credits = -1;
    // The apostrophe would end a literal if the name were pasted into the SQL text, so this also
    // shows that the name travels as a value.
    int64_t id = service.ClientMoneyIN("it's me", 7, 1, 12.3456, 1, &credits);
    // The return value is either the entry's number or a negative result. The queries below need a
    // real number, so the test stops here without one.
    ASSERT_GE(id, 0);
    // 12.3456 is stored with three decimals as 12.346. At 100 credits per unit that is 1234.6,
    // rounded to 1235.
    EXPECT_EQ(1235, credits) << "12.346 units";
    NextTask();
    EXPECT_EQ("12.346", probe.Value<std::string>("SELECT MONEY_VALUE FROM MONETARY WHERE MON_ID = " + std::to_string(id)));
    EXPECT_EQ("it's me", probe.Value<std::string>("SELECT CLIENT_IP FROM MONETARY WHERE MON_ID = " + std::to_string(id)));
    EXPECT_EQ(1235, Counter("it's me", 10)) << "confirmed at once";

    // Set back to -1 so that the check after the two refused calls can tell whether the first of
    // them wrote to it.
    credits = -1;
    EXPECT_EQ(-1, service.ClientMoneyIN("it's me", 7, 99, 1.0, 1, &credits)) << "unknown conversion";
    EXPECT_EQ(-2, service.ClientMoneyIN("it's me", 7, 1, -5.0, 1, nullptr)) << "negative money";
    EXPECT_EQ(-1, credits);
    // An overlong client is not turned into a result code here, unlike in GetCounter. The
    // exception leaves the method and the caller has to handle it.
    EXPECT_THROW(service.ClientMoneyIN(std::string(100, 'c'), 7, 1, 1.0, 1, nullptr), IBPP::Exception)
        << "database errors reach the task";
}

TEST_F(GameDBSrvMoney, MoneyInReadsTheEntryOnlyForASuccess)
{
    // The parameters and returned columns stay the same for each case, and only the body behind
    // BEGIN changes.
    const std::string signature = "C_MONEY_IN (CLIENT_IP VARCHAR(64), GAME_ID BIGINT, MONEY_C_ID INTEGER, "
                                  "MONEY_VALUE NUMERIC(18,3), CONFIRM INTEGER) RETURNS (RESULT INTEGER, "
                                  "RES_MONEY_ID BIGINT, RES_CREDIT_VALUE BIGINT) AS BEGIN ";
    // With result 0 the entry's number 1234 is returned. With -3 the result itself is returned and
    // entry 55 is dropped, yet the credits 9 are still handed over. Without a row the answer is -4
    // and the credits keep their -1.
    const struct
    {
        const char* body;
        int64_t expected;
        int64_t credits;
    } cases[] = {
        {"RESULT = 0; RES_MONEY_ID = 1234; RES_CREDIT_VALUE = 8; SUSPEND; END", 1234, 8},
        {"RESULT = -3; RES_MONEY_ID = 55; RES_CREDIT_VALUE = 9; SUSPEND; END", -3, 9},
        {"IF (1 = 0) THEN SUSPEND; END", -4, -1},
    };
    for (const auto& c : cases)
    {
        ReplaceProcedure(signature + c.body);
        int64_t credits = -1;
        EXPECT_EQ(c.expected, service.ClientMoneyIN("BILLBOARD_1", 1, 1, 1.0, 0, &credits)) << c.body;
        EXPECT_EQ(c.credits, credits) << c.body;
    }
}

TEST_F(GameDBSrvMoney, ConfirmationCreditsTheEntryOnce)
{
    int64_t credits = -1;
    // The 0 before the last argument asks for no immediate confirmation: the entry is recorded,
    // but the counter does not move yet.
    int64_t id = service.ClientMoneyIN("BILLBOARD_1", 7, 1, 2.5, 0, &credits);
    ASSERT_GE(id, 0);
    EXPECT_EQ(0, Counter("BILLBOARD_1", 10)) << "not credited before the confirmation";

    credits = -1;
    int32_t conversion = -1;
    EXPECT_EQ(0, service.ConfirmMoneyIN(id, &credits, &conversion));
    // 2.5 units at 100 credits each.
    EXPECT_EQ(250, credits);
    EXPECT_EQ(1, conversion);
    EXPECT_EQ(250, Counter("BILLBOARD_1", 10));
    // A repeated confirmation answers 1 and adds nothing, so the counter stays at 250 and does not
    // become 500. Both outputs may be null.
    EXPECT_EQ(1, service.ConfirmMoneyIN(id, nullptr, nullptr)) << "confirmed before";
    EXPECT_EQ(250, Counter("BILLBOARD_1", 10));
}

TEST_F(GameDBSrvMoney, ConfirmationOfAMissingEntryIsSentOnlyWithoutConversionWanted)
{
    // A stand-in that notes each call in the log.
    ReplaceProcedure("C_MONEY_CONFIRM (MON_ID BIGINT) RETURNS (RESULT INTEGER, RES_CREDIT_VALUE BIGINT) AS "
                     "BEGIN INSERT INTO LOG (LOG_ID, LOG_TIME, LOG_MESSAGE) VALUES (NEXT VALUE FOR GEN_LOG_ID, "
                     "CURRENT_TIMESTAMP, 'confirm ' || :MON_ID); RESULT = 5; RES_CREDIT_VALUE = 6; SUSPEND; END");
    int64_t credits = -1;
    int32_t conversion = -1;
    // A caller who wants the conversion makes the service look for the entry first. Number 4242
    // has none, so the call ends with -4 before the procedure runs and leaves both outputs alone.
    EXPECT_EQ(-4, service.ConfirmMoneyIN(4242, &credits, &conversion));
    EXPECT_EQ(-1, credits);
    EXPECT_EQ(-1, conversion);
    // Without a conversion wanted the same number goes straight to the procedure, whose 5 and 6
    // come back.
    EXPECT_EQ(5, service.ConfirmMoneyIN(4242, &credits, nullptr));
    EXPECT_EQ(6, credits);
    NextTask();
    // One row proves that the first call never reached the procedure and the second one did.
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM LOG WHERE LOG_MESSAGE = 'confirm 4242'"));
}

TEST_F(GameDBSrvMoney, MoneyOutTakesCreditsAndRefusesOnlyNegativeValues)
{
    ASSERT_EQ(0, service.IncCounter("BILLBOARD_1", 10, 1000));
    // 250 credits are 2.5 units, and the counter drops from 1000 to 750.
    EXPECT_DOUBLE_EQ(2.5, service.ClientMoneyOut("BILLBOARD_1", 7, 1, 250, 0));
    EXPECT_EQ(750, Counter("BILLBOARD_1", 10));
    EXPECT_DOUBLE_EQ(0.0, service.ClientMoneyOut("BILLBOARD_1", 7, 1, 0, 0)) << "zero is sent";
    EXPECT_DOUBLE_EQ(-1.0, service.ClientMoneyOut("BILLBOARD_1", 7, 1, 5000, 0)) << "the procedure refuses";
    NextTask();
    // The payouts of 250 and of 0 each left an entry, while the refused 5000 left none.
    EXPECT_EQ(2, probe.Count("SELECT COUNT(*) FROM MONETARY WHERE DIRECTION = 'OUT'"));

    MarkLastStatement();
    // The procedure's own refusal is also -1.0, so the return value cannot tell who refused. The
    // marker shows that a negative value is stopped before the database.
    EXPECT_DOUBLE_EQ(-1.0, service.ClientMoneyOut("BILLBOARD_1", 7, 1, -1, 0));
    EXPECT_TRUE(NothingSentSinceMark());
}

TEST_F(GameDBSrvMoney, CreditTransfersMoveCreditsAndSumUpPerGame)
{
    // BILLBOARD_1 ends with 100 - 30 + 5 - 50 = 25 credits and BILLBOARD_2 with 30 - 5 + 50 = 75.
    // The first transfer needs no credits set up for ROULETTE, whereas a billboard cannot give
    // more than it holds.
    EXPECT_EQ(0, service.ClientCreditTransfer("BILLBOARD_1", 7, "ROULETTE", "BILLBOARD_1", 100, 1));
    EXPECT_EQ(0, service.ClientCreditTransfer("BILLBOARD_1", 7, "BILLBOARD_1", "BILLBOARD_2", 30, 1));
    EXPECT_EQ(0, service.ClientCreditTransfer("BILLBOARD_2", 7, "BILLBOARD_2", "BILLBOARD_1", 5, 1));
    EXPECT_EQ(0, service.ClientCreditTransfer("BILLBOARD_1", 8, "BILLBOARD_1", "BILLBOARD_2", 50, 1));
    EXPECT_EQ(-2, service.ClientCreditTransfer("BILLBOARD_1", 8, "BILLBOARD_1", "BILLBOARD_2", 500, 1))
        << "more than the client holds";
    EXPECT_EQ(25, Counter("BILLBOARD_1", 10));
    EXPECT_EQ(75, Counter("BILLBOARD_2", 10));

    EXPECT_EQ(75, service.GetCreditTransfersForGame("BILLBOARD_1", 7)) << "105 received, 30 given";
    // The sum is received minus given, so it turns negative in a game where the client only gave.
    // The refused 500 does not count.
    EXPECT_EQ(-50, service.GetCreditTransfersForGame("BILLBOARD_1", 8));
    EXPECT_EQ(0, service.GetCreditTransfersForGame("BILLBOARD_9", 7));
    EXPECT_EQ(0, service.GetCreditTransfersForGame(std::string(100, 'c'), 7)) << "a failure gives 0";

    MarkLastStatement();
    // Zero is turned down here without a statement, while ClientMoneyOut sends it.
    for (int64_t refused : {0, -5})
        EXPECT_EQ(-1, service.ClientCreditTransfer("BILLBOARD_1", 7, "ROULETTE", "BILLBOARD_1", refused, 1));
    EXPECT_TRUE(NothingSentSinceMark());
    EXPECT_THROW(service.ClientCreditTransfer("BILLBOARD_1", 7, std::string(100, 'c'), "BILLBOARD_1", 1, 1),
                 IBPP::Exception);
}

TEST_F(GameDBSrvMoney, CountersCountAndAreResetForEveryClient)
{
    // Counters are kept per client and index: the two fives add up to 10, and neither BILLBOARD_2
    // nor index 21 is mixed in.
    EXPECT_EQ(0, service.IncCounter("BILLBOARD_1", 20, 5));
    EXPECT_EQ(0, service.IncCounter("BILLBOARD_1", 20, 5));
    EXPECT_EQ(0, service.IncCounter("BILLBOARD_2", 20, 3));
    EXPECT_EQ(0, service.IncCounter("BILLBOARD_2", 21, 4));

    int64_t value = -1;
    std::string since = "untouched";
    EXPECT_EQ(0, service.GetCounter("BILLBOARD_1", 20, &value, &since));
    EXPECT_EQ(10, value);
    // The time depends on when the test runs, so it is only checked that some text replaced the
    // old one.
    EXPECT_NE("untouched", since);
    EXPECT_FALSE(since.empty());
    EXPECT_EQ(0, service.GetCounter("BILLBOARD_1", 20, nullptr, nullptr));

    since = "untouched";
    // A missing counter is told apart by -5, which is returned even when neither output is wanted.
    // The time text is left as it was.
    EXPECT_EQ(-5, service.GetCounter("BILLBOARD_1", 99, &value, &since)) << "a counter that counts from nowhere";
    EXPECT_EQ("untouched", since);
    EXPECT_EQ(-5, service.GetCounter("BILLBOARD_1", 99, nullptr, nullptr));
    EXPECT_EQ(-4, service.GetCounter(std::string(100, 'c'), 20, &value, &since));

    // The last argument decides whether a counter may go negative. With false, 10 - 15 is refused
    // and the 10 stays; with true it becomes -5.
    EXPECT_EQ(-2, service.DecCounter("BILLBOARD_1", 20, 15, false)) << "it would go below zero";
    EXPECT_EQ(10, Counter("BILLBOARD_1", 20));
    EXPECT_EQ(0, service.DecCounter("BILLBOARD_1", 20, 15, true));
    EXPECT_EQ(-5, Counter("BILLBOARD_1", 20));
    EXPECT_EQ(-2, service.IncCounter(std::string(100, 'c'), 20, 1));

    // BILLBOARD_9 has no such counter, yet index 20 goes to zero for both other clients. Index 21
    // keeps its 4, so the index does matter.
    EXPECT_EQ(0, service.ResetCounter("BILLBOARD_9", 20)) << "the client given does not matter";
    EXPECT_EQ(0, Counter("BILLBOARD_1", 20));
    EXPECT_EQ(0, Counter("BILLBOARD_2", 20));
    EXPECT_EQ(4, Counter("BILLBOARD_2", 21));
}

TEST_F(GameDBSrvMoney, DeleteKeyRemovesMatchingNamesOfEveryDomain)
{
    // A_B and AXB differ only where an unescaped underscore would match any character, and XAB
    // holds AB but does not begin with it.
    for (const char* row : {"'GLOBAL', 'AB_ONE'", "'BILLBOARD_1', 'ABTWO'", "'BILLBOARD_2', 'A_B'",
                            "'BILLBOARD_2', 'AXB'", "'GLOBAL', 'XAB'"})
        probe.Execute(std::string("INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME) VALUES (") + row + ")");
    NextTask();
    auto count = [&](const char* name) {
        return probe.Count(std::string("SELECT COUNT(*) FROM CONFIGURATION WHERE ATTR_NAME = '") + name + "'");
    };

    MarkLastStatement();
    // A pattern this broad and an empty one are both refused before anything is sent.
    EXPECT_EQ(-1, service.DeleteKey("A%"));
    EXPECT_EQ(-1, service.DeleteKey(""));
    EXPECT_TRUE(NothingSentSinceMark());

    // The pattern that arrives is A\_%. Without the backslash the underscore would match any
    // character, and AXB and AB_ONE would go as well.
    EXPECT_EQ(0, service.DeleteKey("A\\_%")) << "an escaped underscore is itself";
    NextTask();
    EXPECT_EQ(0, count("A_B"));
    EXPECT_EQ(1, count("AXB"));
    EXPECT_EQ(1, count("AB_ONE"));

    EXPECT_EQ(0, service.DeleteKey("AB%"));
    NextTask();
    // The two deleted names lie in different domains, GLOBAL and BILLBOARD_1, so the domain does
    // not limit the deletion.
    EXPECT_EQ(0, count("AB_ONE"));
    EXPECT_EQ(0, count("ABTWO"));
    EXPECT_EQ(1, count("AXB"));
    EXPECT_EQ(1, count("XAB"));
    EXPECT_EQ(-2, service.DeleteKey(std::string(100, 'A')));
}

TEST_F(GameDBSrvMoney, CreditStatusAndRamClearedFollowTheCounters)
{
    // With no counters at all the credit is 0 and the machine counts as cleared.
    EXPECT_EQ(0, service.GetGlobalCreditStatus());
    EXPECT_TRUE(service.IsMachineRamCleared());

    service.IncCounter("BILLBOARD_1", 10, 100);
    service.IncCounter("BILLBOARD_2", 10, 20);
    service.IncCounter("BILLBOARD_2", 11, 3);
    service.IncCounter("BILLBOARD_2", 12, 4000);
    // 100 + 20 + 3: counters 10 and 11 are summed over the clients, and the 4000 on counter 12 are
    // left out. None of these counters changes the cleared state.
    EXPECT_EQ(123, service.GetGlobalCreditStatus());
    EXPECT_TRUE(service.IsMachineRamCleared());

    // Incrementing by 0 still creates the counter, and its existence alone decides the answer.
    service.IncCounter("TERMINAL_1", 53, 0);
    EXPECT_FALSE(service.IsMachineRamCleared()) << "a counter that exists, even at zero";
}

TEST_F(GameDBSrvMoney, ProfitCreditsCountCashableTransfersOfThePeriod)
{
    EXPECT_EQ(0, service.GetProfitCredits("BILLBOARD%", 30));

    // For the last 30 days the profit is what came from ROULETTE minus what went back: 100 + 40 -
    // 30 = 110.
    AddTransfer("ROULETTE", "BILLBOARD_1", 100, 1);
    AddTransfer("ROULETTE", "BILLBOARD_2", 40, 1);
    AddTransfer("BILLBOARD_1", "ROULETTE", 30, 1);
    AddTransfer("ROULETTE", "BILLBOARD_1", 50, 0);                                      // not cashable
    AddTransfer("ROULETTE", "BILLBOARD_1", 1000, 1, "DATEADD(-40 DAY TO CURRENT_TIMESTAMP)"); // too old
    AddTransfer("ROULETTE", "TERMINAL_1", 7, 1);                                        // does not match
    AddTransfer("BILLBOARD_1", "BILLBOARD_2", 9, 1);                                    // between clients
    NextTask();
    EXPECT_EQ(110, service.GetProfitCredits("BILLBOARD%", 30));
    // 41 days reach back past the transfer that is 40 days old, which adds its 1000.
    EXPECT_EQ(1110, service.GetProfitCredits("BILLBOARD%", 41));
    // 100 - 30 = 70. The 9 given to BILLBOARD_2 are not subtracted, although that client lies
    // outside this pattern.
    EXPECT_EQ(70, service.GetProfitCredits("BILLBOARD_1", 30));
    EXPECT_EQ(0, service.GetProfitCredits("x' OR '1'='1", 30)) << "the pattern is a value, not SQL";
}

TEST_F(GameDBSrvMoney, LifetimeAverageBetTakesNoGamesAsOne)
{
    // Without counters the answer is 0, not an error or a division by zero.
    EXPECT_DOUBLE_EQ(0.0, service.GetLifetimeAverageBet());
    service.IncCounter("TERMINAL_1", 53, 300);
    service.IncCounter("TERMINAL_2", 53, 200);
    service.IncCounter("BILLBOARD_1", 53, 9999);
    service.IncCounter("TERMINAL_1", 300, 0);
    // The bets of both terminals give 300 + 200 = 500, and the 9999 of a billboard is left out.
    // The games counter exists but is zero, so the sum is divided by 1.
    EXPECT_DOUBLE_EQ(500.0, service.GetLifetimeAverageBet());
    service.IncCounter("TERMINAL_2", 300, 8);
    // The games are also summed over the terminals: 500 / (0 + 8) = 62.5.
    EXPECT_DOUBLE_EQ(62.5, service.GetLifetimeAverageBet());
}

} // namespace
