#include "TReplyShape.h"

#include "RPC_Status.h"

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
struct TRange
{
    int Low;
    int High;
};

const TRange kAnyInt = {INT32_MIN, INT32_MAX};
const TRange kByte = {0, 255};
const TRange kUnsigned16 = {0, UINT16_MAX};
// A 16-bit field as the controller may send it: signed, or the same bits read unsigned.
const TRange kAny16 = {INT16_MIN, UINT16_MAX};
const int kHighestWinNumber = 37;   // "00" on a double-zero wheel
const int kNoWinNumber = 65535;

bool IntIn(const XmlRpcValue& v, TRange range)
{
    if (v.getType() != XmlRpcValue::TypeInt)
        return false;
    const int value = static_cast<int>(v);
    return value >= range.Low && value <= range.High;
}

bool IsWinNumber(const XmlRpcValue& v)
{
    if (v.getType() != XmlRpcValue::TypeInt)
        return false;
    const int value = static_cast<int>(v);
    return (value >= 0 && value <= kHighestWinNumber) || value == -1 || value == kNoWinNumber;
}

bool IsHistory(const XmlRpcValue& v)
{
    if (v.getType() != XmlRpcValue::TypeArray)
        return false;
    for (int i = 0; i < v.size(); ++i)
        if (!IntIn(v[i], {0, kHighestWinNumber}))
            return false;
    return true;
}

// Whether element `index` of a game-state reply is usable as the decoder will read it.
bool GameElementFits(int index, const XmlRpcValue& v)
{
    switch (index)
    {
    case GAME_PHASE:
    case GAME_TIME:
    case REMAINING_TIME_PERCENT:
        return IntIn(v, kAny16);
    case GAME_WIN_NUM:
        return IsWinNumber(v);
    case DOOR_STATUS_BYTE:
        return IntIn(v, kByte);
    case JACKPOT_STATUS:
    case JACKPOT2_STATUS:
    case JACKPOT3_STATUS:
    case JACKPOT4_STATUS:
    case VIDEO_FILENAME:
    case NEXT_VIDEO_FILENAME:
        return v.getType() == XmlRpcValue::TypeString;
    case MAX_WIN_INCURRENT_GAME:   // not read
    case VIDEO_ELAPSED_TIME:       // skipped when of another type
        return true;
    case HISTORY:
        return IsHistory(v);
    default:
        // Elements after the last one known are not read.
        return index >= LAST_IDX_DO_NOT_USE_FOR_ANYTHING || IntIn(v, kAnyInt);
    }
}
} // namespace

std::optional<TGameStateReply> CheckGameStateReply(const XmlRpcValue& reply)
{
    if (reply.getType() != XmlRpcValue::TypeArray)
        return std::nullopt;
    const int n = reply.size();
    if (n < MIN_GAME_STATE_ELEMENTS || n > MAX_GAME_STATE_ELEMENTS)
        return std::nullopt;
    for (int i = 0; i < n; ++i)
        if (!GameElementFits(i, reply[i]))
            return std::nullopt;
    return TGameStateReply(reply);
}

std::optional<TCylinderStateReply> CheckCylinderStateReply(const XmlRpcValue& reply)
{
    if (reply.getType() != XmlRpcValue::TypeArray)
        return std::nullopt;
    const int n = reply.size();
    if (n < CYLINDER_STATE_ELEMENT_COUNT || n > MAX_CYLINDER_STATE_ELEMENTS)
        return std::nullopt;
    for (int i = 0; i < CYLINDER_STATE_ELEMENT_COUNT; ++i)
    {
        const TRange range = i == CYCLES_IN_GAME ? kAny16 : i == SERIAL_NUMBER ? kUnsigned16 : kByte;
        if (!IntIn(reply[i], range))
            return std::nullopt;
    }
    return TCylinderStateReply(reply);
}

} // namespace cvclientdrv
