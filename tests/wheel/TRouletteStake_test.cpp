/*
 * Checks how a stake keeps its bet limits and chip values, and the names and win multipliers
 * looked up by bet style. Styles count from 1 and the tables from 0, so style 1 is slot 0 and
 * style 11 is slot 10. Reads outside that range give 0 and writes there are ignored.
 */
#include "TRouletteStake.h"

#include <gtest/gtest.h>

TEST(TRouletteStake, NewStakeIsEmptyAndInvalid)
{
    TRouletteStake stake;
    EXPECT_FALSE(stake.IsValid());
    // Runs past both ends of the valid styles, 1 to 11.
    for (int style = -1; style <= 13; ++style)
    {
        EXPECT_EQ(stake.GetMaxBet(style), 0u) << style;
        EXPECT_EQ(stake.GetMinBet(style), 0u) << style;
    }
    EXPECT_EQ(stake.PlayboardLimitMin, 0u);
    EXPECT_EQ(stake.BetsCountMax, 0u);
}

TEST(TRouletteStake, SettersClampNegativeAndIgnoreStylesOutsideTheTable)
{
    TRouletteStake stake;
    stake.SetMaxBet(BET_PLAIN, -5);
    EXPECT_EQ(stake.GetMaxBet(BET_PLAIN), 0u);
    stake.SetMaxBet(BET_PLAIN, 500);
    stake.SetMinBet(BET_PHALF, 10);
    EXPECT_EQ(stake.GetMaxBet(BET_PLAIN), 500u);
    EXPECT_EQ(stake.GetMaxBet(1), 500u);
    EXPECT_EQ(stake.LimitsTable[0], 500u);
    EXPECT_EQ(stake.GetMinBet(BET_PHALF), 10u);
    EXPECT_EQ(stake.MinimalsTable[10], 10u);

    stake.SetMaxBet(BET_NONE, 100);
    stake.SetMaxBet(static_cast<EBetStyle>(12), 100);
    stake.SetMinBet(static_cast<EBetStyle>(-3), 100);
    EXPECT_EQ(stake.GetMaxBet(BET_NONE), 0u);
    EXPECT_EQ(stake.GetMinBet(12), 0u);
    EXPECT_EQ(stake.GetMinBet(0), 0u);
    uint64_t sum = 0;
    for (int k = 0; k < NUM_BET_TYPES; ++k)
        sum += stake.LimitsTable[k] + stake.MinimalsTable[k];
    // 500 + 10 from the two accepted writes: the ignored ones changed no slot in either table.
    EXPECT_EQ(sum, 510u);
}

TEST(TRouletteStake, ValidWithAnyChip)
{
    TRouletteStake stake;
    // The last slot alone is enough, so validity cannot depend on the first chip.
    stake.ChipValues[MAX_BETTING_CHIPS_COUNT - 1] = 25;
    EXPECT_TRUE(stake.IsValid());
}

TEST(TRouletteStake, NamesAndMultipliersPerStyle)
{
    EXPECT_EQ(BetNames[BET_NONE], "Unknown (void)");
    EXPECT_EQ(BetNames[BET_PLAIN], "Straight up");
    EXPECT_EQ(BetNames[BET_PHALF], "Half");
    EXPECT_EQ(WinMultipliers[BET_PLAIN], 36);
    EXPECT_EQ(WinMultipliers[BET_CAVAL], 18);
    EXPECT_EQ(WinMultipliers[BET_FIFTH], 7);
    EXPECT_EQ(WinMultipliers[BET_PHALF], 2);
}
