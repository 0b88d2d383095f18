/*
 * Reads and writes the bet limits of a stake by style. Each access checks the style against 1 to
 * 11 before using style - 1 as the index, so an unknown style reads as 0 and writes nothing.
 */
#include "TRouletteStake.h"

namespace
{
bool IsStakeStyle(int style)
{
    return style >= BET_PLAIN && style <= BET_PHALF;
}

// A bare cast would turn -1 into 18446744073709551615, in effect no limit.
uint64_t NotNegative(int64_t value)
{
    return value < 0 ? 0 : static_cast<uint64_t>(value);
}
} // namespace

uint64_t TRouletteStake::GetMaxBet(EBetStyle fieldType) const
{
    return GetMaxBet(static_cast<int>(fieldType));
}

uint64_t TRouletteStake::GetMaxBet(int fieldType) const
{
    return IsStakeStyle(fieldType) ? LimitsTable[fieldType - 1] : 0;
}

uint64_t TRouletteStake::GetMinBet(EBetStyle fieldType) const
{
    return GetMinBet(static_cast<int>(fieldType));
}

uint64_t TRouletteStake::GetMinBet(int fieldType) const
{
    return IsStakeStyle(fieldType) ? MinimalsTable[fieldType - 1] : 0;
}

void TRouletteStake::SetMaxBet(EBetStyle fieldType, int64_t value)
{
    if (IsStakeStyle(fieldType))
        LimitsTable[fieldType - 1] = NotNegative(value);
}

void TRouletteStake::SetMinBet(EBetStyle fieldType, int64_t value)
{
    if (IsStakeStyle(fieldType))
        MinimalsTable[fieldType - 1] = NotNegative(value);
}

// Only the chips count: bet limits alone do not make a stake valid.
bool TRouletteStake::IsValid() const
{
    for (uint64_t chip : ChipValues)
        if (chip != 0)
            return true;
    return false;
}
