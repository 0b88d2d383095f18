#pragma once
// Checks of single values in a controller's reply: an int within its field's width, a win number,
// the history of win numbers.

#include <XmlRpcValue.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvclientdrv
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

inline bool IntIn(const XmlRpc::XmlRpcValue& v, TRange range)
{
    if (v.getType() != XmlRpc::XmlRpcValue::TypeInt)
        return false;
    const int value = static_cast<int>(v);
    return value >= range.Low && value <= range.High;
}

// 0 to 37, or none (-1, or 65535 read unsigned).
inline bool IsWinNumber(const XmlRpc::XmlRpcValue& v)
{
    return IntIn(v, {0, kHighestWinNumber}) || IntIn(v, {-1, -1}) || IntIn(v, {kNoWinNumber, kNoWinNumber});
}

// An array of win numbers, each 0 to 37.
inline bool IsHistory(const XmlRpc::XmlRpcValue& v)
{
    if (v.getType() != XmlRpc::XmlRpcValue::TypeArray)
        return false;
    for (int i = 0; i < v.size(); ++i)
        if (!IntIn(v[i], {0, kHighestWinNumber}))
            return false;
    return true;
}

// The first `count` entries of a history (all for 0), in the controller's order (newest first);
// false, with `out` empty, when the history is not an array of ints.
inline bool HistoryInts(const XmlRpc::XmlRpcValue& history, std::vector<int>& out, size_t count)
{
    out.clear();
    if (history.getType() != XmlRpc::XmlRpcValue::TypeArray)
        return false;
    size_t entries = static_cast<size_t>(history.size());
    if (count != 0 && count < entries)
        entries = count;
    for (size_t i = 0; i < entries; ++i)
    {
        const XmlRpc::XmlRpcValue& entry = history[static_cast<int>(i)];
        if (entry.getType() != XmlRpc::XmlRpcValue::TypeInt)
        {
            out.clear();
            return false;
        }
        out.push_back(static_cast<int>(entry));
    }
    return true;
}

} // namespace cvclientdrv
