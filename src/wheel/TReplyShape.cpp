#include "TReplyShape.h"

#include "RPC_Status.h"
#include "TGameStateElements.h"
#include "TReplyValues.h"

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
// Whether element `index` of a game-state reply is usable as the decoder will read it. Elements
// after the last one known are not read.
bool GameElementFits(int index, const XmlRpcValue& v)
{
    return index >= LAST_IDX_DO_NOT_USE_FOR_ANYTHING || kGameStateElements[index].Fits(v);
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
