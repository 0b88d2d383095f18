// The wheel-controller simulator, driven the way the client tests drive it.

#include "WheelSim.h"

#include "RPC_Status.h"
#include "TSerialConnectClient.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace
{
struct TCallResult
{
    bool Ok = false;
    bool Fault = false;
    XmlRpcValue Value;
    long long ElapsedMs = 0;
};

TCallResult Call(TWheelSim& sim, const char* method, const XmlRpcValue& params = XmlRpcValue(), double timeout = 1.0)
{
    cvclientdrv::TSerialConnectClient client(sim.Address(), sim.Port());
    TCallResult r;
    const auto start = std::chrono::steady_clock::now();
    r.Ok = client.execute(method, params, r.Value, timeout);
    r.ElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    r.Fault = client.isFault();
    client.close();
    return r;
}
} // namespace

TEST(WheelSim, RecordsEachParameterWithItsXmlType)
{
    TWheelSim sim;
    ASSERT_TRUE(sim.Running());
    XmlRpcValue params;
    params[0] = XmlRpcValue(7);
    params[1] = XmlRpcValue(true);
    params[2] = XmlRpcValue(std::string("text"));
    params[3] = IntArray({1, 2});
    ASSERT_TRUE(Call(sim, "SendSMS", params).Ok);

    auto calls = sim.Calls("SendSMS");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Types, (std::vector<std::string>{"i4", "boolean", "string", "array(i4,i4)"}));
    EXPECT_EQ(static_cast<int>(calls[0].Params[0]), 7);
    EXPECT_EQ(static_cast<std::string&>(calls[0].Params[2]), "text");
}

TEST(WheelSim, ScriptedRepliesFaultsAndDefaultsInOrder)
{
    TWheelSim sim;
    sim.Reply("GetParam", IntArray({11}), 2);
    sim.Fault("GetParam");
    sim.ReplyAlways("GetParam", IntArray({99}));

    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
    {
        TCallResult r = Call(sim, "GetParam");
        ASSERT_TRUE(r.Ok);
        seen.push_back(r.Fault ? -1 : static_cast<int>(r.Value[0]));
    }
    EXPECT_EQ(seen, (std::vector<int>{11, 11, -1, 99, 99}));
    EXPECT_EQ(sim.CallCount("GetParam"), 5);
}

TEST(WheelSim, DelayedReplyDoesNotHoldOtherCallers)
{
    TWheelSim sim;
    sim.Reply("GetTimestamp", IntArray({0, 1}), 1, 700);
    std::thread slow([&] {
        TCallResult r = Call(sim, "GetTimestamp", XmlRpcValue(), 3.0);
        EXPECT_TRUE(r.Ok);
        EXPECT_GE(r.ElapsedMs, 650);
    });
    ASSERT_TRUE(sim.WaitForCalls("GetTimestamp", 1));
    TCallResult quick = Call(sim, "GetGameState");
    EXPECT_TRUE(quick.Ok);
    EXPECT_LT(quick.ElapsedMs, 500);
    slow.join();
}

TEST(WheelSim, SilentAndRefusingControllersFailDifferently)
{
    TWheelSim sim;
    sim.SetSilent(true);
    TCallResult silent = Call(sim, "GetGameState");
    EXPECT_FALSE(silent.Ok);
    EXPECT_GE(silent.ElapsedMs, 900);
    EXPECT_EQ(sim.CallCount("GetGameState"), 1);     // received, never answered

    sim.SetSilent(false);
    sim.SetRefuse(true);
    TCallResult refused = Call(sim, "GetGameState");
    EXPECT_FALSE(refused.Ok);
    EXPECT_LT(refused.ElapsedMs, 500);

    sim.SetRefuse(false);
    bool back = false;
    for (int i = 0; i < 50 && !back; ++i)
    {
        back = Call(sim, "GetGameState").Ok;
        if (!back)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(back);
}

// A misbehaviour applies to the method it was set for (or to all), until it is mended or reset.
TEST(WheelSim, MisbehavioursAreScopedToTheirMethodUntilMended)
{
    TWheelSim sim;
    sim.Misbehave("fault", "GetGameState");
    EXPECT_TRUE(Call(sim, "GetGameState").Fault);
    EXPECT_FALSE(Call(sim, "GetCylinderState").Fault);

    sim.Misbehave("short-array");
    TCallResult shortReply = Call(sim, "GetCylinderState");
    ASSERT_TRUE(shortReply.Ok);
    EXPECT_EQ(shortReply.Value.size(), 1);
    EXPECT_TRUE(Call(sim, "GetGameState").Fault);   // its own mode goes first

    sim.Misbehave("none", "GetGameState");
    EXPECT_EQ(Call(sim, "GetGameState").Value.size(), 1);
    sim.Misbehave("none");
    EXPECT_EQ(Call(sim, "GetGameState").Value.size(), LAST_IDX_DO_NOT_USE_FOR_ANYTHING);

    sim.Misbehave("close");
    EXPECT_FALSE(Call(sim, "GetGameState").Ok);
    sim.Reset();
    EXPECT_TRUE(Call(sim, "GetGameState").Ok);
}

TEST(WheelSim, RoundsRunThroughTheirPhasesWithWinNumberAndJackpotWin)
{
    TWheelSim sim({"--start-ms", "40", "--open-ms", "40", "--bets-ms", "80", "--closed-ms", "40", "--spin-ms", "40", "--result-ms",
                   "80", "--finish-ms", "40", "--jackpot-win-every", "2"});
    std::set<int> phases;
    bool numberInResult = false, noNumberWhileBetting = true, sawWin = false, bigHistory = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end)
    {
        TCallResult r = Call(sim, "GetGameState");
        ASSERT_TRUE(r.Ok);
        ASSERT_EQ(r.Value.size(), LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
        const int phase = r.Value[GAME_PHASE];
        const int number = r.Value[GAME_WIN_NUM];
        phases.insert(phase);
        if (phase == 35 && number >= 0 && number <= 36)
            numberInResult = true;
        if (phase == 22 && number != 65535)
            noNumberWhileBetting = false;
        for (int idx : {JACKPOT_STATUS, JACKPOT2_STATUS, JACKPOT3_STATUS})
            if (static_cast<std::string&>(r.Value[idx]) == "WIN")
                sawWin = true;
        if (r.Value[HISTORY].size() > 2)
            bigHistory = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The late bets phases 23 and 24 last 8 ms each here: they may pass between two polls.
    for (int phase : {20, 21, 22, 30, 31, 35, 40})
        EXPECT_EQ(1u, phases.count(phase)) << phase;
    for (int phase : phases)
        EXPECT_TRUE((std::set<int>{20, 21, 22, 23, 24, 30, 31, 35, 40}).count(phase)) << phase;
    EXPECT_TRUE(numberInResult);
    EXPECT_TRUE(noNumberWhileBetting);
    EXPECT_TRUE(sawWin);
    EXPECT_TRUE(bigHistory);
}

namespace
{
// Rounds of 700 ms on a clock the test moves: 100 ms for each of the seven phases.
const char* const kPhaseMs = "100";

struct TRound
{
    int Number = -1;
    int StruckLevel = 0;   // 1 to 3 for the level reported won in this round, 0 none
};

// The first rounds of a simulator with three jackpot levels struck every `winEvery` round (every
// third by default), each read in its result phase.
std::vector<TRound> PlayRounds(const std::string& seed, int rounds, const std::string& winEvery = "3",
                               const std::vector<std::string>& more = {})
{
    std::vector<std::string> args{"--manual-clock", "--start-ms", kPhaseMs, "--open-ms", kPhaseMs, "--bets-ms",
                                  kPhaseMs, "--closed-ms", kPhaseMs, "--spin-ms", kPhaseMs, "--result-ms", kPhaseMs,
                                  "--finish-ms", kPhaseMs, "--jackpot-levels", "3", "--jackpot-win-every", winEvery,
                                  "--seed", seed};
    args.insert(args.end(), more.begin(), more.end());
    TWheelSim sim(args);
    std::vector<TRound> played;
    if (!sim.Running())
        return played;
    sim.AdvanceClock(550);
    const int statusIdx[3] = {JACKPOT_STATUS, JACKPOT2_STATUS, JACKPOT3_STATUS};
    for (int r = 0; r < rounds; ++r, sim.AdvanceClock(700))
    {
        TCallResult state = Call(sim, "GetGameState");
        if (!state.Ok || static_cast<int>(state.Value[GAME_PHASE]) != 35)
            return ADD_FAILURE() << "round " << r << " is not in its result phase", played;
        TRound round;
        round.Number = state.Value[GAME_WIN_NUM];
        for (int k = 0; k < 3; ++k)
            if (static_cast<std::string&>(state.Value[statusIdx[k]]) == "WIN")
                round.StruckLevel = k + 1;
        played.push_back(round);
    }
    return played;
}

// The seed a simulator that draws its own prints on its first line.
int SeedOfARun()
{
    TWheelSim sim({"--seed", "0"});
    return sim.Seed();
}
} // namespace

// Each run plays other rounds and says which; --seed with that number plays the same rounds again.
TEST(WheelSim, EachRunDrawsASeedThatReplaysItsRounds)
{
    const int first = SeedOfARun(), second = SeedOfARun();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);

    const std::vector<TRound> played = PlayRounds(std::to_string(first), 6);
    const std::vector<TRound> replayed = PlayRounds(std::to_string(first), 6);
    ASSERT_EQ(6u, played.size());
    ASSERT_EQ(played.size(), replayed.size());
    for (size_t r = 0; r < played.size(); ++r)
    {
        EXPECT_EQ(played[r].Number, replayed[r].Number) << "round " << r;
        EXPECT_EQ(played[r].StruckLevel, replayed[r].StruckLevel) << "round " << r;
    }
}

// Every third round is struck, and those rounds take the levels in turn: gold, silver and bronze
// are each won within three strikes. Which of the first rounds is struck depends on the seed. (The
// ball may also find a lucky number by chance in any other round.)
TEST(WheelSim, StruckRoundsWinEveryLevelInTurnFromARoundTheSeedChooses)
{
    std::set<int> firstStruck;
    for (const char* seed : {"1", "2", "3", "4", "5", "6"})
    {
        SCOPED_TRACE(seed);
        const std::vector<TRound> played = PlayRounds(seed, 9);
        ASSERT_EQ(9u, played.size());
        int first = -1;
        for (int offset = 0; offset < 3 && first < 0; ++offset)
        {
            std::set<int> levels;
            for (int r = offset; r < 9; r += 3)
                levels.insert(played[static_cast<size_t>(r)].StruckLevel);
            if (levels == std::set<int>{1, 2, 3})
                first = offset;
        }
        EXPECT_GE(first, 0) << "no run of every third round struck with gold, silver and bronze";
        firstStruck.insert(first);
    }
    EXPECT_GT(firstStruck.size(), 1u) << "the hall does not always open with the same struck round";
}

// --first-strike has the first struck round play for that level whatever the seed, and the levels
// follow in turn.
TEST(WheelSim, TheFirstStruckRoundPlaysForTheLevelAskedFor)
{
    for (const char* seed : {"1", "2", "3", "4", "5", "6"})
        for (int level = 1; level <= 3; ++level)
        {
            SCOPED_TRACE(std::string("seed ") + seed + ", level " + std::to_string(level));
            const std::vector<TRound> played = PlayRounds(seed, 3, "1", {"--first-strike", std::to_string(level)});
            ASSERT_EQ(3u, played.size());
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ((level - 1 + r) % 3 + 1, played[static_cast<size_t>(r)].StruckLevel) << "round " << r;
        }
}

// "never" plays jackpot rounds that are never won: where the ball would find the lucky number by
// chance (as it does with a count of 0) it falls into another pocket.
TEST(WheelSim, JackpotRoundsThatAreNeverWon)
{
    auto struck = [](const std::vector<TRound>& played) {
        return std::count_if(played.begin(), played.end(), [](const TRound& r) { return r.StruckLevel > 0; });
    };
    const std::vector<TRound> byChance = PlayRounds("1", 80, "0");
    const std::vector<TRound> never = PlayRounds("1", 80, "never");
    ASSERT_EQ(80u, byChance.size());
    ASSERT_EQ(80u, never.size());
    EXPECT_GT(struck(byChance), 0) << "this seed's rounds find a lucky number by chance";
    EXPECT_EQ(0, struck(never));
    int moved = 0;
    for (size_t r = 0; r < never.size(); ++r)
        if (never[r].Number != byChance[r].Number)
            ++moved;
    EXPECT_EQ(struck(byChance), moved) << "only the rounds won by chance play another number";
}

TEST(WheelSim, RefusesToListenOutsideLoopback)
{
    const std::string command = std::string(KIVRA_BINARY_DIR) +
                                "/tools/wheelsim/wheelsim --address 0.0.0.0 --port 0 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
