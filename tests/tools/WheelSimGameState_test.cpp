// The simulator's game-state reply against the client's table of the reply's elements: every
// element is sent, of its type, with a value the client's check takes, in every phase of a round.

#include "WheelSim.h"

#include "TGameStateElements.h"
#include "TGameStatus.h"
#include "TReplyShape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
