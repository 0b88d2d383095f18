/*
 * Ties each element of the game state reply to the function that checks it and the function that
 * stores it. The store functions are templates over a member pointer or a jackpot level, so every
 * row can hold a plain function pointer of one signature. Rows are applied in reply order, which
 * the 64-bit amounts depend on, as a low word must be stored before its high word. A compile-time
 * check keeps that order, and the blank reply is built from the same rows.
 */
#include "TGameStateElements.h"

#include "TGameStatus.h"
#include "TReplyLimits.h"
#include "TReplyShape.h"
#include "TReplyValues.h"
#include "cvclient_reply.h"

#include <string>
#include <type_traits>

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
const XmlRpcValue::Type kInt = XmlRpcValue::TypeInt;
const XmlRpcValue::Type kText = XmlRpcValue::TypeString;
const XmlRpcValue::Type kArray = XmlRpcValue::TypeArray;
// Names for the Required column, where a bare true or false would be hard to read among the other
// values.
const bool kRequired = true;
const bool kOptional = false;

// The Fits column takes a function of the value alone, so each range gets a small wrapper around
// IntIn.
bool FitsAnyInt(const XmlRpcValue& v)
{
    return IntIn(v, kAnyInt);
}

bool Fits16Bits(const XmlRpcValue& v)
{
    return IntIn(v, kAny16);
}

// Used for the door byte, whose bits DoorActions later compares as uint8_t.
bool FitsByte(const XmlRpcValue& v)
{
    return IntIn(v, kByte);
}

bool FitsText(const XmlRpcValue& v)
{
    return v.getType() == XmlRpcValue::TypeString;
}

// Elements that are not read, or that are skipped when they are of another type.
bool FitsAnything(const XmlRpcValue&)
{
    return true;
}

// An int stored with the bits it was sent in the field's width (sign-extended into wider fields).
template <auto Field>
void StoreInt(TGameStatus& s, const XmlRpcValue& v)
{
    // The type of s.*Field is an lvalue reference, and the reference must be removed or the cast
    // would not convert the int. A received -1 becomes 255 in a uint8_t field and stays -1 in an
    // int64_t one.
    s.*Field = static_cast<std::remove_reference_t<decltype(s.*Field)>>(IntOf(v));
}

template <auto Field>
void StoreText(TGameStatus& s, const XmlRpcValue& v)
{
    s.*Field = BoundedText(TextOf(v));
}

// Level counts from 0, so the state of jackpot 2 is stored with Level 1.
template <int Level>
void StoreJackpotStatus(TGameStatus& s, const XmlRpcValue& v)
{
    s.JackpotStatus[Level] = BoundedText(TextOf(v));
}

// A 64-bit amount arrives as two ints: the low word sets the amount on its own, the high word
// (when present) is put above it.
template <auto Amounts, int Level>
void StoreLowWord(TGameStatus& s, const XmlRpcValue& v)
{
    (s.*Amounts)[Level] = static_cast<int64_t>(static_cast<uint32_t>(IntOf(v)));
}

// Must run after StoreLowWord for the same level, which overwrites the whole amount. A low word
// sent as -1 is stored as 4294967295; a high word of 1 then makes the amount 8589934591.
template <auto Amounts, int Level>
void StoreHighWord(TGameStatus& s, const XmlRpcValue& v)
{
    int64_t& amount = (s.*Amounts)[Level];
    // Going through uint32_t keeps a negative int from filling the upper half with ones, and the
    // 64-bit type is needed because shifting a 32-bit value by 32 is undefined.
    const uint64_t high = static_cast<uint32_t>(IntOf(v));
    // The mask keeps only the low word, so the high word replaces the upper half instead of being
    // mixed with what was there.
    amount = static_cast<int64_t>((high << 32) | (static_cast<uint64_t>(amount) & 0xFFFFFFFFu));
}

// Older controllers send it as text, newer ones as an int of seconds.
void StoreVideoElapsedTime(TGameStatus& s, const XmlRpcValue& v)
{
    // The row accepts anything, so the type is tested here before the value is read. An int 75
    // becomes "75", and a value of a third type leaves the field as it was.
    if (v.getType() == XmlRpcValue::TypeString)
        s.VideoElapsedTime = BoundedText(static_cast<const std::string&>(v));
    else if (v.getType() == XmlRpcValue::TypeInt)
        s.VideoElapsedTime = std::to_string(static_cast<int>(v));
}

// Keeps the array as received; its shape is the business of IsHistory in the same row.
void StoreHistory(TGameStatus& s, const XmlRpcValue& v)
{
    s.WinNumHistory = v;
}

// Constexpr because the member pointers serve as template arguments, which must be known at
// compile time.
constexpr auto kPots = &TGameStatus::JackpotPotValue;
constexpr auto kReloads = &TGameStatus::JackpotReloadPotValue;
} // namespace

// clang-format off
constexpr TGameStateElement kGameStateElements[LAST_IDX_DO_NOT_USE_FOR_ANYTHING] = {
    {GAME_PHASE, "phase", kInt, kRequired, Fits16Bits, StoreInt<&TGameStatus::GamePhase>},
    {GAME_TIME, "seconds left", kInt, kRequired, Fits16Bits, StoreInt<&TGameStatus::TimeLeft>},
    {GAME_ID, "game id", kInt, kRequired, FitsAnyInt, StoreInt<&TGameStatus::GameID>},
    {GAME_WIN_NUM, "win number", kInt, kRequired, IsWinNumber, StoreInt<&TGameStatus::WinNumber>},
    {FULL_GAME_TIME_WAS, "game seconds", kInt, kRequired, FitsAnyInt, StoreInt<&TGameStatus::FullGameTimeWas>},
    {FULL_BET_TIME_WAS, "bet seconds", kInt, kRequired, FitsAnyInt, StoreInt<&TGameStatus::FullBetTimeWas>},
    {REMAINING_TIME_PERCENT, "percent left", kInt, kRequired, Fits16Bits, StoreInt<&TGameStatus::TimeLeftPercent>},
    {DOOR_STATUS_BYTE, "doors", kInt, kOptional, FitsByte, StoreInt<&TGameStatus::DoorStatusByte>},
    {BALL_LAPS_COUNT, "ball laps", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::BallLapsCount>},
    {BLOW_TIME_WAS, "blow time", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::BlowTimeWas>},
    {IS_WHEEL_IN_POSITION_FOR_SCREENSHOOT, "wheel in position", kInt, kOptional, FitsAnyInt,
     StoreInt<&TGameStatus::IsWheelInPositionForScreenshoot>},
    {JACKPOT_LUCKY_NUMBER, "lucky number", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::JackpotLuckyNumber>},
    {JACKPOT_VALUE_CENTS, "pot 1 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kPots, 0>},
    {JACKPOT_STATUS, "jackpot 1 state", kText, kOptional, FitsText, StoreJackpotStatus<0>},
    {JACKPOT_IS_PLAY_GAME, "jackpot game", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::IsJackpotGame>},
    {BONUS_SPIN_IS_GAME, "bonus spin", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::IsBonusSpinGame>},
    {BONUS_SUGGESTED_MULTIPLICATOR_PERCENT, "bonus multiplier", kInt, kOptional, FitsAnyInt,
     StoreInt<&TGameStatus::BonusSuggestedMultiplicatorPercent>},
    {FREE_SPIN_IN_NEXT_GAME, "free spin next", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::FreeSpinInNextGame>},
    {BTN_START_PRESSED_BY_SOME_PLAYER, "start pressed", kInt, kOptional, FitsAnyInt,
     StoreInt<&TGameStatus::StartButtonPressedByOtherClient>},
    {MAX_WIN_INCURRENT_GAME, "max win", kInt, kOptional, FitsAnything, nullptr},
    {JACKPOT_VALUE_CENTS_MSBYTES, "pot 1 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kPots, 0>},
    {GAME_PHASE_SUB_ID, "phase sub id", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::GamePhaseSubId>},
    {JACKPOT_RELOAD_VALUE_CENTS, "reload 1 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kReloads, 0>},
    {JACKPOT_RELOAD_VALUE_CENTS_MSBYTES, "reload 1 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kReloads, 0>},
    {VIDEO_FILENAME, "video", kText, kOptional, FitsText, StoreText<&TGameStatus::VideoFilename>},
    {VIDEO_ELAPSED_TIME, "video time", kInt, kOptional, FitsAnything, StoreVideoElapsedTime},
    {NEXT_VIDEO_FILENAME, "next video", kText, kOptional, FitsText, StoreText<&TGameStatus::NextVideoFilename>},
    {JACKPOT2_VALUE_CENTS, "pot 2 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kPots, 1>},
    {JACKPOT2_VALUE_CENTS_MSBYTES, "pot 2 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kPots, 1>},
    {JACKPOT2_STATUS, "jackpot 2 state", kText, kOptional, FitsText, StoreJackpotStatus<1>},
    {JACKPOT2_RELOAD_VALUE_CENTS, "reload 2 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kReloads, 1>},
    {JACKPOT2_RELOAD_VALUE_CENTS_MSBYTES, "reload 2 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kReloads, 1>},
    {AFTER_GAME_FINISH_STATE, "after finish", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::AfterGameFinishState>},
    {JACKPOT3_VALUE_CENTS, "pot 3 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kPots, 2>},
    {JACKPOT3_VALUE_CENTS_MSBYTES, "pot 3 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kPots, 2>},
    {JACKPOT3_STATUS, "jackpot 3 state", kText, kOptional, FitsText, StoreJackpotStatus<2>},
    {JACKPOT3_RELOAD_VALUE_CENTS, "reload 3 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kReloads, 2>},
    {JACKPOT3_RELOAD_VALUE_CENTS_MSBYTES, "reload 3 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kReloads, 2>},
    {JACKPOT4_VALUE_CENTS, "pot 4 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kPots, 3>},
    {JACKPOT4_VALUE_CENTS_MSBYTES, "pot 4 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kPots, 3>},
    {JACKPOT4_STATUS, "jackpot 4 state", kText, kOptional, FitsText, StoreJackpotStatus<3>},
    {JACKPOT4_RELOAD_VALUE_CENTS, "reload 4 low word", kInt, kOptional, FitsAnyInt, StoreLowWord<kReloads, 3>},
    {JACKPOT4_RELOAD_VALUE_CENTS_MSBYTES, "reload 4 high word", kInt, kOptional, FitsAnyInt, StoreHighWord<kReloads, 3>},
    {HISTORY, "history", kArray, kOptional, IsHistory, StoreHistory},
    {GAME_TIME_MS, "ms left", kInt, kOptional, FitsAnyInt, StoreInt<&TGameStatus::TimeLeftMs>},
};
// clang-format on

namespace
{
// Row i describes element i, and the elements every controller sends lead the reply.
constexpr bool RowsInReplyOrder()
{
    // The array has a fixed size, so a forgotten row leaves a zeroed one at the end. Its Index of
    // 0 does not match its position and the check fails. A row too many does not compile in the
    // first place.
    for (int i = 0; i < LAST_IDX_DO_NOT_USE_FOR_ANYTHING; ++i)
    {
        const TGameStateElement& row = kGameStateElements[i];
        // Required must be true exactly for the leading elements: the table marks its first seven
        // rows, so MIN_GAME_STATE_ELEMENTS has to be 7.
        if (row.Index != i || row.Required != (i < MIN_GAME_STATE_ELEMENTS))
            return false;
    }
    return true;
}
// DecodeGameState stops at the first row beyond the reply, which is right only while the rows are
// in order.
static_assert(RowsInReplyOrder(), "one row per element, in reply order, the required ones first");
} // namespace

// The result carries the asked type even though it is empty, so a type check on it succeeds. Types
// other than text and array get the int 0.
XmlRpcValue BlankValueOf(XmlRpcValue::Type type)
{
    switch (type)
    {
    case XmlRpcValue::TypeString:
        return XmlRpcValue(std::string());
    case XmlRpcValue::TypeArray:
    {
        XmlRpcValue array;
        // A value made without arguments has no type yet; setting a size, even 0, turns it into an
        // array.
        array.setSize(0);
        return array;
    }
    default:
        return XmlRpcValue(0);
    }
}

XmlRpcValue BlankGameStateReply()
{
    XmlRpcValue reply;
    reply.setSize(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    // Optional elements are filled too, so the reply looks like that of a controller that sends
    // everything. The video time gets an int 0, after its row's type, which the decoder stores as
    // "0".
    for (const TGameStateElement& row : kGameStateElements)
        reply[row.Index] = BlankValueOf(row.Type);
    return reply;
}

} // namespace cvclientdrv
