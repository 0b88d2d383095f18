#include "TGameStatus.h"

#include "RPC_Status.h"
#include "TReplyLimits.h"
#include "cvclient_drv.h"
#include "cvclient_reply.h"

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
// A 64-bit amount arrives as two ints: the low word sets the amount on its own, the high word
// (when present) is put above it.
void SetLowWord(int64_t& amount, const XmlRpcValue& v)
{
    amount = static_cast<int64_t>(static_cast<uint32_t>(IntOf(v)));
}

void SetHighWord(int64_t& amount, const XmlRpcValue& v)
{
    const uint64_t high = static_cast<uint32_t>(IntOf(v));
    amount = static_cast<int64_t>((high << 32) | (static_cast<uint64_t>(amount) & 0xFFFFFFFFu));
}

typedef void (*TApply)(TGameStatus&, const XmlRpcValue&);

struct TElement
{
    int Index;
    TApply Apply;
};

// Elements from 7 on, in reply order; each is read only when the reply has it.
const TElement kOptionalElements[] = {
    {DOOR_STATUS_BYTE, [](TGameStatus& s, const XmlRpcValue& v) { s.DoorStatusByte = static_cast<uint8_t>(IntOf(v)); }},
    {BALL_LAPS_COUNT, [](TGameStatus& s, const XmlRpcValue& v) { s.BallLapsCount = IntOf(v); }},
    {BLOW_TIME_WAS, [](TGameStatus& s, const XmlRpcValue& v) { s.BlowTimeWas = IntOf(v); }},
    {IS_WHEEL_IN_POSITION_FOR_SCREENSHOOT,
     [](TGameStatus& s, const XmlRpcValue& v) { s.IsWheelInPositionForScreenshoot = IntOf(v); }},
    {JACKPOT_LUCKY_NUMBER, [](TGameStatus& s, const XmlRpcValue& v) { s.JackpotLuckyNumber = IntOf(v); }},
    {JACKPOT_VALUE_CENTS, [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotPotValue[0], v); }},
    {JACKPOT_STATUS, [](TGameStatus& s, const XmlRpcValue& v) { s.JackpotStatus[0] = BoundedText(TextOf(v)); }},
    {JACKPOT_IS_PLAY_GAME, [](TGameStatus& s, const XmlRpcValue& v) { s.IsJackpotGame = IntOf(v); }},
    {BONUS_SPIN_IS_GAME, [](TGameStatus& s, const XmlRpcValue& v) { s.IsBonusSpinGame = IntOf(v); }},
    {BONUS_SUGGESTED_MULTIPLICATOR_PERCENT,
     [](TGameStatus& s, const XmlRpcValue& v) { s.BonusSuggestedMultiplicatorPercent = IntOf(v); }},
    {FREE_SPIN_IN_NEXT_GAME, [](TGameStatus& s, const XmlRpcValue& v) { s.FreeSpinInNextGame = IntOf(v); }},
    {BTN_START_PRESSED_BY_SOME_PLAYER,
     [](TGameStatus& s, const XmlRpcValue& v) { s.StartButtonPressedByOtherClient = IntOf(v); }},
    {JACKPOT_VALUE_CENTS_MSBYTES, [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotPotValue[0], v); }},
    {GAME_PHASE_SUB_ID, [](TGameStatus& s, const XmlRpcValue& v) { s.GamePhaseSubId = IntOf(v); }},
    {JACKPOT_RELOAD_VALUE_CENTS,
     [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotReloadPotValue[0], v); }},
    {JACKPOT_RELOAD_VALUE_CENTS_MSBYTES,
     [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotReloadPotValue[0], v); }},
    {VIDEO_FILENAME, [](TGameStatus& s, const XmlRpcValue& v) { s.VideoFilename = BoundedText(TextOf(v)); }},
    {VIDEO_ELAPSED_TIME,
     [](TGameStatus& s, const XmlRpcValue& v) {
         if (v.getType() == XmlRpcValue::TypeString)
             s.VideoElapsedTime = BoundedText(static_cast<const std::string&>(v));
         else if (v.getType() == XmlRpcValue::TypeInt)
             s.VideoElapsedTime = std::to_string(static_cast<int>(v));
     }},
    {NEXT_VIDEO_FILENAME, [](TGameStatus& s, const XmlRpcValue& v) { s.NextVideoFilename = BoundedText(TextOf(v)); }},
    {JACKPOT2_VALUE_CENTS, [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotPotValue[1], v); }},
    {JACKPOT2_VALUE_CENTS_MSBYTES, [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotPotValue[1], v); }},
    {JACKPOT2_STATUS, [](TGameStatus& s, const XmlRpcValue& v) { s.JackpotStatus[1] = BoundedText(TextOf(v)); }},
    {JACKPOT2_RELOAD_VALUE_CENTS,
     [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotReloadPotValue[1], v); }},
    {JACKPOT2_RELOAD_VALUE_CENTS_MSBYTES,
     [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotReloadPotValue[1], v); }},
    {AFTER_GAME_FINISH_STATE, [](TGameStatus& s, const XmlRpcValue& v) { s.AfterGameFinishState = IntOf(v); }},
    {JACKPOT3_VALUE_CENTS, [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotPotValue[2], v); }},
    {JACKPOT3_VALUE_CENTS_MSBYTES, [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotPotValue[2], v); }},
    {JACKPOT3_STATUS, [](TGameStatus& s, const XmlRpcValue& v) { s.JackpotStatus[2] = BoundedText(TextOf(v)); }},
    {JACKPOT3_RELOAD_VALUE_CENTS,
     [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotReloadPotValue[2], v); }},
    {JACKPOT3_RELOAD_VALUE_CENTS_MSBYTES,
     [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotReloadPotValue[2], v); }},
    {JACKPOT4_VALUE_CENTS, [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotPotValue[3], v); }},
    {JACKPOT4_VALUE_CENTS_MSBYTES, [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotPotValue[3], v); }},
    {JACKPOT4_STATUS, [](TGameStatus& s, const XmlRpcValue& v) { s.JackpotStatus[3] = BoundedText(TextOf(v)); }},
    {JACKPOT4_RELOAD_VALUE_CENTS,
     [](TGameStatus& s, const XmlRpcValue& v) { SetLowWord(s.JackpotReloadPotValue[3], v); }},
    {JACKPOT4_RELOAD_VALUE_CENTS_MSBYTES,
     [](TGameStatus& s, const XmlRpcValue& v) { SetHighWord(s.JackpotReloadPotValue[3], v); }},
    {HISTORY, [](TGameStatus& s, const XmlRpcValue& v) { s.WinNumHistory = v; }},
    {GAME_TIME_MS, [](TGameStatus& s, const XmlRpcValue& v) { s.TimeLeftMs = IntOf(v); }},
};

struct TDoor
{
    uint8_t Bit;
    const char* Open;
    const char* Close;
};

const TDoor kDoors[] = {{1, "doorOpenCoupola", "doorCloseCoupola"},
                        {2, "doorOpenBig", "doorCloseBig"},
                        {4, "doorOpenSmall", "doorCloseSmall"},
                        {8, "doorOpenLogic", "doorCloseLogic"}};
} // namespace

XmlRpcValue TGameStatus::EmptyArray()
{
    XmlRpcValue array;
    array.setSize(0);
    return array;
}

void DecodeGameState(TGameStatus& s, const TGameStateReply& reply)
{
    const int n = reply.Size();
    s.GamePhase = static_cast<int16_t>(IntOf(reply[GAME_PHASE]));
    s.TimeLeft = static_cast<int16_t>(IntOf(reply[GAME_TIME]));
    s.GameID = static_cast<uint64_t>(static_cast<int64_t>(IntOf(reply[GAME_ID])));
    s.WinNumber = static_cast<int16_t>(IntOf(reply[GAME_WIN_NUM]));
    s.FullGameTimeWas = IntOf(reply[FULL_GAME_TIME_WAS]);
    s.FullBetTimeWas = IntOf(reply[FULL_BET_TIME_WAS]);
    s.TimeLeftPercent = static_cast<int16_t>(IntOf(reply[REMAINING_TIME_PERCENT]));
    for (const TElement& element : kOptionalElements)
    {
        if (element.Index >= n)
            break;
        element.Apply(s, reply[element.Index]);
    }
}

std::vector<const char*> DoorActions(uint8_t before, uint8_t after)
{
    std::vector<const char*> actions;
    for (const TDoor& door : kDoors)
    {
        const bool was = (before & door.Bit) != 0;
        const bool is = (after & door.Bit) != 0;
        if (!was && is)
            actions.push_back(door.Open);
        else if (was && !is)
            actions.push_back(door.Close);
    }
    return actions;
}

const char* DescribePhase(int phase)
{
    if (phase <= 19)
        return "Initializing";
    if (phase <= 21)
        return "Starting game";
    if (phase <= 29)
        return "Bets open";
    if (phase <= 39)
        return "Reading win number";
    if (phase <= 49)
        return "Finishing game";
    switch (phase)
    {
    case 51: return "Can not open game DB";
    case 52: return "Cannot access DB";
    case 53: return "Unknown DB error";
    case 61: return "Cannot find ball";
    case 62: return "Got win number while in ball out phase";
    case 66: return "Could not read win number";
    case 67: return "Same number fell too many times!";
    case 68: return "Win number check failed";
    case 71: return "Control board communication error";
    case 72: return "Waiting for first status report of roulette";
    case 73: return "Control board config CRC failed";
    case 76: return "Internet check failed";
    case 81: return "Door was opened";
    case 82: return "Ball out took too long - bad blow";
    case 83: return "Not enough laps performed by the ball";
    case 84: return "Ball hasn't left the blower";
    case 85: return "Cylnder raise failed to swallow ball";
    case 86: return "Ball detected in two places at once!";
    case 87: return "Two balls on the wheel";
    case 88: return "Lost the ball";
    case 89: return "Wheel could not maintain given speed";
    case 90: return "Roulette was in error before powering down";
    case 91: return "Power failure while in-game";
    default: return "Undefined error state";
    }
}

} // namespace cvclientdrv
