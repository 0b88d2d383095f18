#pragma once
// Roulette bet styles and one stake level of a table: minimum and maximum bet per bet style, the
// playboard limits, the number of bets allowed, the table's win limit and the chip values.

#include <cstdint>
#include <string>

enum EBetStyle
{
    BET_NONE = 0,
    BET_PLAIN = 1,
    BET_CAVAL = 2,
    BET_TRASV = 3,
    BET_CARRE = 4,
    BET_FIFTH = 5,
    BET_SIXTH = 6,
    BET_HLINE = 7,
    BET_THIRD = 8,
    BET_COLOR = 9,
    BET_ODEVN = 10,
    BET_PHALF = 11
};

// Bet styles held in a stake (BET_NONE excluded) and chip values per stake.
static const int NUM_BET_TYPES = 11;
static const int MAX_BETTING_CHIPS_COUNT = 6;

// Display name and payout multiplier of each bet style, indexed by EBetStyle.
static const std::string BetNames[NUM_BET_TYPES + 1] = {
    "Unknown (void)", "Straight up", "Split", "Trio", "Corner", "Five numbers",
    "Six numbers", "Horizontal line", "Third", "Red / Black", "Odd / Even", "Half"};
static const int WinMultipliers[NUM_BET_TYPES + 1] = {0, 36, 18, 12, 9, 7, 6, 3, 3, 2, 2, 2};

class TRouletteStake
{
public:
    uint64_t LimitsTable[NUM_BET_TYPES] = {};     // maximum bet of style s at s - 1
    uint64_t MinimalsTable[NUM_BET_TYPES] = {};   // minimum bet of style s at s - 1
    uint64_t PlayboardLimitMin = 0;
    uint64_t PlayboardLimitMax = 0;
    uint32_t BetsCountMax = 0;
    uint64_t MaxTableWinLimit = 0;
    uint64_t ChipValues[MAX_BETTING_CHIPS_COUNT] = {};

    // 0 for BET_NONE and for anything outside the styles 1 to 11.
    uint64_t GetMaxBet(EBetStyle fieldType) const;
    uint64_t GetMaxBet(int fieldType) const;
    uint64_t GetMinBet(EBetStyle fieldType) const;
    uint64_t GetMinBet(int fieldType) const;

    // Stores max(0, value); BET_NONE and styles outside 1 to 11 are ignored.
    void SetMaxBet(EBetStyle fieldType, int64_t value);
    void SetMinBet(EBetStyle fieldType, int64_t value);

    // True when at least one chip value is set.
    bool IsValid() const;
};
