// The simulated controller obeys the hall's commands: each command method changes what the next
// game-state, cylinder-state or parameter reply says. The simulator's clock is moved by the test.

#include "WheelSim.h"

#include "RPC_Status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace
{
// Fast rounds: starting 100 ms, announced 100, bets 1000, closed 100, ball 100, number 100, finish 100.
// The clock starts in phase 20; 250 ms later bets are open (phase 22).
const std::vector<std::string> kFastRounds = {"--manual-clock", "--start-ms", "100", "--open-ms", "100",
                                              "--bets-ms", "1000", "--closed-ms", "100", "--spin-ms", "100",
                                              "--result-ms", "100", "--finish-ms", "100", "--seed", "5"};

XmlRpcValue Ints(const std::vector<int>& values)
{
    return IntArray(values);
}

XmlRpcValue Text(const std::string& text)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(text);
    return params;
}

// The 38 values of a win table: value(n) on number n.
XmlRpcValue WinTable(int scale)
{
    std::vector<int> values;
    for (int n = 0; n < 38; ++n)
        values.push_back(n * scale);
    return Ints(values);
}

struct Step
{
    const char* method;
    XmlRpcValue params;
};

// Where a case looks: an element of the game state or of the cylinder state, or a named parameter.
struct Reading
{
    const char* method;   // "GetGameState", "GetCylinderState", "GetParam"
    int index;
    const char* param;
};

Reading GameState(int index)
{
    return {"GetGameState", index, ""};
}
Reading Cylinder(int index)
{
    return {"GetCylinderState", index, ""};
}
Reading Param(const char* name)
{
    return {"GetParam", 0, name};
}

struct Case
{
    std::vector<Step> before;   // commands that set the scene
    int beforeMs;               // then the clock moves on
    Step command;
    int afterMs;                // the clock after the command
    Reading reading;
    XmlRpcValue expected;
};
} // namespace

TEST(WheelSimCommands, EachCommandChangesWhatTheNextReplySays)
{
    XmlRpcValue none;
    XmlRpcValue twoTables;
    twoTables[0] = WinTable(1);
    twoTables[1] = WinTable(2);
    const Case cases[] = {
        // Paused, the round stands still; resumed or continued, it goes on to bets closed.
        {{}, 0, {"PauseSA", none}, 3000, GameState(GAME_PHASE), XmlRpcValue(22)},
        {{}, 0, {"PauseSA", none}, 0, GameState(GAME_PHASE_SUB_ID), XmlRpcValue(1)},
        {{{"PauseSA", none}}, 3000, {"ResumeSA", none}, 1000, GameState(GAME_PHASE), XmlRpcValue(30)},
        {{{"PauseSA", none}}, 3000, {"GameContinue", Ints({1})}, 1000, GameState(GAME_PHASE), XmlRpcValue(30)},
        // After the game the controller holds the phase asked for, until a game is started.
        {{}, 0, {"SetAfterGameFinishState", Ints({0})}, 3000, GameState(GAME_PHASE), XmlRpcValue(0)},
        {{{"SetAfterGameFinishState", Ints({0})}}, 3000, {"GameStart", none}, 0, GameState(GAME_PHASE),
         XmlRpcValue(20)},
        // A restart drops the round: a new game begins.
        {{}, 0, {"RestartGame", none}, 0, GameState(GAME_ID), XmlRpcValue(1002)},
        {{{"SetNextPhase", Ints({100})}}, 0, {"ResetSA", none}, 0, GameState(GAME_PHASE), XmlRpcValue(20)},
        {{}, 0, {"SetNextPhase", Ints({30})}, 0, GameState(GAME_PHASE), XmlRpcValue(30)},
        {{}, 0, {"SetNextPhase", Ints({100})}, 0, GameState(GAME_PHASE), XmlRpcValue(100)},
        {{}, 0, {"FinishGame", Ints({17})}, 0, GameState(GAME_WIN_NUM), XmlRpcValue(17)},
        // The round's clock goes back to the start of the bets: their whole time is left again.
        {{}, 0, {"ReverseSync", Ints({500})}, 0, GameState(GAME_TIME_MS), XmlRpcValue(1000)},
        {{}, 0, {"OpenCylinder", none}, 0, GameState(DOOR_STATUS_BYTE), XmlRpcValue(1)},
        {{{"OpenCylinder", none}}, 0, {"CloseCylinder", none}, 0, GameState(DOOR_STATUS_BYTE), XmlRpcValue(0)},
        {{{"OpenCylinder", none}}, 0, {"StopCylinderDoor", none}, 0, Param("CylinderCover"),
         XmlRpcValue(std::string("STOPPED"))},
        {{{"SetNextPhase", Ints({31})}}, 0, {"RaiseDrum", none}, 0, Param("BallRaised"), XmlRpcValue(1)},
        {{}, 0, {"GenerateStationEvent", Ints({1, 0})}, 0, GameState(DOOR_STATUS_BYTE), XmlRpcValue(2)},
        {{{"GenerateStationEvent", Ints({7, 0})}}, 0, {"GenerateStationEvent", Ints({8, 0})}, 0,
         GameState(DOOR_STATUS_BYTE), XmlRpcValue(0)},
        {{}, 0, {"SetBetCreditStatus", Ints({1, 1})}, 0, Param("CreditOnTable"), XmlRpcValue(1)},
        {{}, 0, {"StartBlow", Ints({1200, -1})}, 1100, GameState(BLOW_TIME_WAS), XmlRpcValue(1200)},
        {{}, 0, {"SetMotorSpeed", Ints({40, -1})}, 0, Cylinder(CURRENT_WHEEL_SPEED), XmlRpcValue(40)},
        {{}, 0, {"SetMotorSpeedRaw", Ints({99, -1})}, 0, Cylinder(MOTOR_SPEED_REGISTER), XmlRpcValue(99)},
        {{}, 0, {"RegisterWinValues", WinTable(10)}, 0, GameState(MAX_WIN_INCURRENT_GAME), XmlRpcValue(370)},
        {{}, 0, {"RegisterMultipleWinValues", twoTables}, 0, GameState(MAX_WIN_INCURRENT_GAME), XmlRpcValue(111)},
        {{}, 0, {"SendSMSError", Text("door")}, 0, Param("LastMessage"), XmlRpcValue(std::string("Error: door"))},
        {{}, 0, {"SendSMSWarning", Text("ball")}, 0, Param("LastMessage"), XmlRpcValue(std::string("Warning: ball"))},
        {{}, 0, {"SendSMSInfo", Text("ok")}, 0, Param("LastMessage"), XmlRpcValue(std::string("Info: ok"))},
        {{}, 0, {"SendSMS", Text("hi")}, 0, Param("LastMessage"), XmlRpcValue(std::string("SMS: hi"))},
        {{{"IncCounters", Ints({2, 5})}}, 0, {"IncCounters", Ints({2, 3})}, 0, Param("Counter2"), XmlRpcValue(8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command.method) + " read from " + c.reading.method + " " + c.reading.param);
        TWheelSim sim(kFastRounds);
        ASSERT_TRUE(sim.Running());
        sim.AdvanceClock(250);
        XmlRpcValue result;
        for (const Step& step : c.before)
            ASSERT_TRUE(sim.Call(step.method, step.params, result));
        sim.AdvanceClock(c.beforeMs);
        ASSERT_TRUE(sim.Call(c.command.method, c.command.params, result));
        sim.AdvanceClock(c.afterMs);

        XmlRpcValue reply;
        const bool named = std::string(c.reading.method) == "GetParam";
        ASSERT_TRUE(sim.Call(c.reading.method, named ? Text(c.reading.param) : XmlRpcValue(), reply));
        ASSERT_GT(reply.size(), c.reading.index);
        EXPECT_EQ(c.expected.toXml(), reply[c.reading.index].toXml());
    }
}

// Refused commands answer -1 and leave the game as it was.
TEST(WheelSimCommands, RefusedCommandsChangeNothing)
{
    TWheelSim sim(kFastRounds);
    sim.AdvanceClock(250);
    XmlRpcValue result;
    for (int number : {-1, 37, 65535})
    {
        ASSERT_TRUE(sim.Call("FinishGame", Ints({number}), result));
        EXPECT_EQ(-1, static_cast<int>(result[0])) << number;
    }
    ASSERT_TRUE(sim.Call("FinishGame", Ints({5}), result));
    ASSERT_TRUE(sim.Call("FinishGame", Ints({6}), result));
    EXPECT_EQ(-1, static_cast<int>(result[0])) << "the game has its number";
    ASSERT_TRUE(sim.Call("GetGameState", XmlRpcValue(), result));
    EXPECT_EQ(5, static_cast<int>(result[GAME_WIN_NUM]));
    ASSERT_TRUE(sim.Call("GetParam", Text("NoSuchParameter"), result));
    EXPECT_EQ(-1, static_cast<int>(result[0]));
}

// What the controller was told comes back in its log, once, in order.
TEST(WheelSimCommands, LogHistoryHoldsTheGamesAndMessagesOnce)
{
    TWheelSim sim(kFastRounds);
    XmlRpcValue result;
    ASSERT_TRUE(sim.Call("FinishGame", Ints({9}), result));
    ASSERT_TRUE(sim.Call("SendSMSInfo", Text("hello"), result));
    ASSERT_TRUE(sim.Call("PopLogHistory", XmlRpcValue(), result));
    ASSERT_EQ(2, result.size());
    EXPECT_EQ("Game 1001: win number 9\n", static_cast<std::string&>(result[0]));
    EXPECT_EQ("Info: hello\n", static_cast<std::string&>(result[1]));
    ASSERT_TRUE(sim.Call("PopLogHistory", XmlRpcValue(), result));
    EXPECT_EQ(0, result.size());
}
