// The simulator's game-state reply against the client's table of the reply's elements: every
// element is sent, of its type, with a value the client's check takes, in every phase of a round.

#include "WheelSim.h"

#include "TGameStateElements.h"
#include "TGameStatus.h"
#include "TReplyShape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace
{
const char* const kPhaseMs = "100";
const int kStepMs = 50;
const int kRoundMs = 7 * 100;

// Every element of the reply against its row; the element's name and value in each failure.
void ExpectEveryElementFits(const XmlRpcValue& reply, int atMs)
{
    ASSERT_EQ(reply.getType(), XmlRpcValue::TypeArray) << "at " << atMs << " ms";
    ASSERT_EQ(reply.size(), LAST_IDX_DO_NOT_USE_FOR_ANYTHING) << "at " << atMs << " ms";
    for (const cvclientdrv::TGameStateElement& element : cvclientdrv::kGameStateElements)
    {
        const XmlRpcValue& value = reply[element.Index];
        EXPECT_EQ(value.getType(), element.Type) << element.Name << " at " << atMs << " ms";
        EXPECT_TRUE(element.Fits(value)) << element.Name << " = " << value.toXml() << " at " << atMs << " ms";
    }
}
} // namespace

TEST(WheelSimGameState, EveryElementIsSentOfItsTypeInEveryPhase)
{
    TWheelSim sim({"--manual-clock", "--start-ms", kPhaseMs, "--open-ms", kPhaseMs, "--bets-ms", kPhaseMs,
                   "--closed-ms", kPhaseMs, "--spin-ms", kPhaseMs, "--result-ms", kPhaseMs, "--finish-ms", kPhaseMs,
                   "--jackpot-levels", "3", "--jackpot-win-every", "2"});
    ASSERT_TRUE(sim.Running());
    std::set<int> phases;
    bool sawHistory = false;
    for (int atMs = 0; atMs < 2 * kRoundMs; atMs += kStepMs, sim.AdvanceClock(kStepMs))
    {
        XmlRpcValue reply;
        ASSERT_TRUE(sim.Call("GetGameState", XmlRpcValue(), reply));
        ExpectEveryElementFits(reply, atMs);
        const auto checked = cvclientdrv::CheckGameStateReply(reply);
        ASSERT_TRUE(checked.has_value()) << "at " << atMs << " ms";
        cvclientdrv::TGameStatus status;
        cvclientdrv::DecodeGameState(status, *checked);
        phases.insert(status.GamePhase);
        sawHistory = sawHistory || status.WinNumHistory.size() > 0;
    }
    EXPECT_EQ(phases, (std::set<int>{20, 21, 22, 30, 31, 35, 40}));
    EXPECT_TRUE(sawHistory);
}

// The bets run through 22, then through 23 and 24 over their last tenths, as a hall's controller
// passes them; told to, the simulator goes from 22 straight to 30.
TEST(WheelSimGameState, BetsPassTheLateBetPhasesUnlessToldToSkipThem)
{
    const struct
    {
        bool skip;
        std::vector<int> phases;
    } cases[] = {
        {false, {20, 21, 22, 23, 24, 30, 31, 35, 40}},
        {true, {20, 21, 22, 30, 31, 35, 40}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.skip ? "skipping" : "passing");
        std::vector<std::string> args = {"--manual-clock", "--start-ms", "100", "--open-ms",   "100",
                                         "--bets-ms",      "1000",       "--closed-ms", "100", "--spin-ms",
                                         "100",            "--result-ms", "100",        "--finish-ms", "100"};
        if (c.skip)
            args.push_back("--skip-bet-phases");
        TWheelSim sim(args);
        ASSERT_TRUE(sim.Running());
        // The phases in the order the replies carry them, each once; one round is 1600 ms.
        std::vector<int> order;
        for (int atMs = 0; atMs < 1600; atMs += 20, sim.AdvanceClock(20))
        {
            XmlRpcValue reply;
            ASSERT_TRUE(sim.Call("GetGameState", XmlRpcValue(), reply));
            const int phase = reply[GAME_PHASE];
            if (order.empty() || order.back() != phase)
                order.push_back(phase);
        }
        EXPECT_EQ(c.phases, order);
    }
}
