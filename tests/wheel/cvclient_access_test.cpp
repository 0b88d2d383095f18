// The accessors: their values before any reply, with a null handle, for jackpot levels outside
// 0 to 3, and after a reply.

#include "WheelClientFixture.h"

#include <climits>

using namespace cvclientdrv;

namespace
{
// Every numeric accessor as (name, read with a handle) and the value it gives for a null handle.
struct TNumeric
{
    // Printed when a check fails, since the loops over the table share one EXPECT line.
    const char* Name;
    // Widens the accessor's result to long long so that different return types fit one table.
    std::function<long long(ThInst)> Read;
    // Expected for a null handle. It differs between accessors: -1, 0, 1, 255 or 65535, so callers
    // cannot test for one common error value.
    long long NullValue;
    // Expected from a started client that has had no reply yet.
    long long StartValue;
};

// The last rows call setters with fixed arguments, so walking the table with a real handle also
// changes that client's settings. Use a client of its own for such a walk.
const std::vector<TNumeric>& Numerics()
{
    static const std::vector<TNumeric> table = {
        {"GamePhase", [](ThInst h) { return GamePhase(h); }, -1, 72},
        {"GamePhaseSubId", [](ThInst h) { return GamePhaseSubId(h); }, -1, -1},
        {"TimeLeft", [](ThInst h) { return TimeLeft(h); }, -1, 0},
        {"TimeLeftMs", [](ThInst h) { return TimeLeftMs(h); }, -1, 0},
        {"TimeLeftPercent", [](ThInst h) { return TimeLeftPercent(h); }, -1, 100},
        {"GameID", [](ThInst h) { return static_cast<long long>(GameID(h)); }, -1, 0},
        {"GameWinNumber", [](ThInst h) { return GameWinNumber(h); }, -1, -1},
        {"FullGameTimeWas", [](ThInst h) { return FullGameTimeWas(h); }, -1, 0},
        {"FullBetTimeWas", [](ThInst h) { return FullBetTimeWas(h); }, -1, 0},
        {"LastBallLapsCount", [](ThInst h) { return LastBallLapsCount(h); }, -1, 0},
        {"LastBlowTimeWas", [](ThInst h) { return LastBlowTimeWas(h); }, -1, 0},
        {"IsWheelInPositionForScreenshot", [](ThInst h) { return IsWheelInPositionForScreenshot(h); }, 1, 0},
        {"JackpotLuckyNumber", [](ThInst h) { return JackpotLuckyNumber(h); }, -1, 0},
        {"JackpotPotValueCents", [](ThInst h) { return JackpotPotValueCents(h, 0); }, -1, 0},
        {"JackpotReloadPotValueCents", [](ThInst h) { return JackpotReloadPotValueCents(h, 3); }, -1, 0},
        {"IsJackpotGame", [](ThInst h) { return IsJackpotGame(h); }, 0, -1},
        {"IsBonusSpinGame", [](ThInst h) { return IsBonusSpinGame(h); }, 0, 0},
        {"GetBonusSpinSuggestedMultiplicatorPercent",
         [](ThInst h) { return GetBonusSpinSuggestedMultiplicatorPercent(h); }, 0, 100},
        {"IsFreeSpinInNextGame", [](ThInst h) { return IsFreeSpinInNextGame(h); }, 0, 0},
        {"WasStartButtonPressedByOtherClient", [](ThInst h) { return WasStartButtonPressedByOtherClient(h); }, 0, 0},
        {"GetAfterGameFinishState", [](ThInst h) { return GetAfterGameFinishState(h); }, -1, 20},
        {"CurrentWinNumber", [](ThInst h) { return CurrentWinNumber(h); }, -1, 255},
        {"WheelSpeed", [](ThInst h) { return WheelSpeed(h); }, -1, 0},
        {"MotorSpeedIndex", [](ThInst h) { return MotorSpeedIndex(h); }, 255, 255},
        {"MotorSpeedRegister", [](ThInst h) { return MotorSpeedRegister(h); }, 255, 255},
        {"CyclesInGame", [](ThInst h) { return CyclesInGame(h); }, -1, 0},
        {"ErrorCode", [](ThInst h) { return ErrorCode(h); }, 255, 255},
        {"CurrentSlot", [](ThInst h) { return CurrentSlot(h); }, -1, 255},
        {"SerialNumber", [](ThInst h) { return SerialNumber(h); }, 65535, 0},
        {"IsBlowEnabled", [](ThInst h) { return IsBlowEnabled(h); }, 0, 1},
        {"IsZeroSlot", [](ThInst h) { return IsZeroSlot(h); }, 0, 1},
        {"IsServerCommunicationOK", [](ThInst h) { return IsServerCommunicationOK(h); }, 0, 0},
        {"GetGameResponseSize", [](ThInst h) { return GetGameResponseSize(h); }, -1, 0},
        {"SetBetFlag", [](ThInst h) { return SetBetFlag(h); }, -1, 0},
        {"SetCreditOnTableFlag", [](ThInst h) { return SetCreditOnTableFlag(h); }, -1, 0},
        {"SetGamePollTime", [](ThInst h) { return SetGamePollTime(h, 250); }, -1, 0},
        {"SetCylinderPollTime", [](ThInst h) { return SetCylinderPollTime(h, 0); }, -1, 0},
        {"SetDelay", [](ThInst h) { return SetDelay(h, 0); }, -1, 0},
    };
    return table;
}
} // namespace

TEST(cvclient_Accessors, NullHandleGivesEachAccessorsOwnValue)
{
    for (const TNumeric& n : Numerics())
        EXPECT_EQ(n.Read(nullptr), n.NullValue) << n.Name;
    // The table sees this value as -1 after the cast to a signed type; here the unsigned result
    // itself is checked.
    EXPECT_EQ(GameID(nullptr), UINT64_MAX);
    EXPECT_EQ(JackpotStatus(nullptr, 0), "ERROR");
    EXPECT_EQ(GetVideoFilename(nullptr), "");
    EXPECT_EQ(GetVideoElapsedTime(nullptr), "");
    EXPECT_EQ(GetNextVideoFilename(nullptr), "");
    std::vector<int> history{1, 2};
    EXPECT_EQ(WinNumberHistory(nullptr, history, 0), -1);
    TGameStatus copy;
    // A marker value that shows whether the failed copy wrote to its target.
    copy.GamePhase = 35;
    EXPECT_FALSE(CopyGameStatus(nullptr, copy));
    EXPECT_EQ(copy.GamePhase, 35) << "left as it was";
}

TEST_F(WheelClientTest, StartValuesBeforeTheFirstReply)
{
    // The clock is not moved after this, so what is read below are the values the client starts
    // with.
    Start();
    for (const TNumeric& n : Numerics())
        EXPECT_EQ(n.Read(H), n.StartValue) << n.Name;
    EXPECT_EQ(JackpotStatus(H, 0), "NO_DATA");
    EXPECT_EQ(JackpotStatus(H, 3), "NO_DATA");
    // Filled beforehand to show that the call empties the vector. Having no history is a success
    // with an empty list, unlike the null handle, which returns -1.
    std::vector<int> history{1, 2};
    EXPECT_EQ(WinNumberHistory(H, history, 0), 0);
    EXPECT_TRUE(history.empty());
}

TEST_F(WheelClientTest, JackpotLevelsOutsideZeroToThreeGiveTheNullValue)
{
    Start();
    // The nearest values on both sides of the valid range, then two far ones. INT_MIN would catch
    // a check that negates or subtracts from the level before comparing it.
    for (int level : {-1, 4, 1000, INT_MIN})
    {
        EXPECT_EQ(JackpotPotValueCents(H, level), -1) << level;
        EXPECT_EQ(JackpotReloadPotValueCents(H, level), -1) << level;
        EXPECT_EQ(JackpotStatus(H, level), "ERROR") << level;
    }
}

TEST_F(WheelClientTest, AccessorsShowTheLastReply)
{
    XmlRpc::XmlRpcValue reply = StateReply(35, 17);
    reply[GAME_ID] = XmlRpc::XmlRpcValue(555);
    reply[JACKPOT_LUCKY_NUMBER] = XmlRpc::XmlRpcValue(7);
    // The pot value comes in two 32-bit halves. The low half -1 stands for 4294967295 and the high
    // half 1 for 4294967296, together 8589934591. Extending the sign of the low half would give a
    // wrong sum.
    reply[JACKPOT3_VALUE_CENTS] = XmlRpc::XmlRpcValue(-1);
    reply[JACKPOT3_VALUE_CENTS_MSBYTES] = XmlRpc::XmlRpcValue(1);
    reply[JACKPOT3_STATUS] = XmlRpc::XmlRpcValue(std::string("WIN"));
    reply[JACKPOT_IS_PLAY_GAME] = XmlRpc::XmlRpcValue(2);
    // Wider than 16 bits on purpose: the accessor gives 0x2345, the low 16 bits.
    reply[GAME_PHASE_SUB_ID] = XmlRpc::XmlRpcValue(0x12345);
    reply[HISTORY] = IntArray({17, 3, 0, 37});
    // Set up before the client starts, so that its first poll already finds this reply.
    Sim.ReplyAlways("GetGameState", reply);
    Start();
    // The phase serves as the sign that the reply has been taken over; the reads below depend on
    // it.
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 35; }, 3000));
    EXPECT_EQ(GameWinNumber(H), 17);
    EXPECT_EQ(GameID(H), 555u);
    EXPECT_EQ(JackpotLuckyNumber(H), 7);
    // Levels count from 0, so level 2 reads the JACKPOT3 elements.
    EXPECT_EQ(JackpotPotValueCents(H, 2), 8589934591LL);
    EXPECT_EQ(JackpotStatus(H, 2), "WIN");
    EXPECT_EQ(JackpotStatus(H, 0), "ACTIVE");
    EXPECT_EQ(IsJackpotGame(H), 2);
    EXPECT_EQ(GamePhaseSubId(H), 0x2345);
    EXPECT_EQ(GetVideoFilename(H), "a.mp4");

    std::vector<int> history;
    // A count of 0 asks for the whole history.
    EXPECT_EQ(WinNumberHistory(H, history, 0), 0);
    EXPECT_EQ(history, (std::vector<int>{17, 3, 0, 37}));
    // A smaller count keeps the entries at the front, and the vector is replaced rather than
    // appended to.
    EXPECT_EQ(WinNumberHistory(H, history, 2), 0);
    EXPECT_EQ(history, (std::vector<int>{17, 3}));
    // Asking for more than is held gives the four entries there are, without padding.
    EXPECT_EQ(WinNumberHistory(H, history, 10), 0);
    EXPECT_EQ(history.size(), 4u);

    // The copy holds the same reply, whole.
    TGameStatus copy;
    // The checks below read the copy, so they make sense only if it was filled.
    ASSERT_TRUE(CopyGameStatus(H, copy));
    EXPECT_EQ(copy.GamePhase, 35);
    EXPECT_EQ(copy.WinNumber, 17);
    EXPECT_EQ(copy.GameID, 555u);
    EXPECT_EQ(copy.JackpotPotValue[2], 8589934591LL);
    EXPECT_EQ(copy.JackpotStatus[2], "WIN");
    EXPECT_EQ(copy.WinNumHistory.size(), 4);
}

// A history with an entry that is not a win number fails the whole reply: nothing of it is shown.
TEST_F(WheelClientTest, HistoryThatIsNotAllWinNumbersIsRefusedWithItsReply)
{
    XmlRpc::XmlRpcValue reply = StateReply(22);
    XmlRpc::XmlRpcValue history = IntArray({4, 5});
    // Writing one past the end grows the XML-RPC array, so the history becomes two ints and a
    // text.
    history[2] = XmlRpc::XmlRpcValue(std::string("x"));
    reply[HISTORY] = history;
    Sim.ReplyAlways("GetGameState", reply);
    Start();
    // A second poll shows that the client is done with the first reply. Checking the phase earlier
    // could pass just because no reply had come in yet.
    ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") >= 2; }, 3000));
    Advance(20);
    // Still the start value and not the 22 of the reply, although the phase element itself was
    // well formed.
    EXPECT_EQ(GamePhase(H), 72);
    // The old entry has to go too: the refused history leaves an empty list, not the caller's 9.
    std::vector<int> out{9};
    EXPECT_EQ(WinNumberHistory(H, out, 0), 0);
    EXPECT_TRUE(out.empty());
}
