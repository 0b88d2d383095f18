#pragma once
// The one check of a polled reply's shape: its type, element count, the type of every element that
// is read and the ranges of the values that are stored. Only a reply that passed it can be decoded,
// so a field is only ever set from a received value of the right type, and a reply of the wrong
// shape leaves every field as it was.

#include <XmlRpcValue.h>

#include <optional>

namespace cvclientdrv
{

// A "GetGameState" reply that passed the check.
class TGameStateReply
{
public:
    const XmlRpc::XmlRpcValue& operator[](int index) const { return mValue[index]; }
    int Size() const { return mValue.size(); }

private:
    friend std::optional<TGameStateReply> CheckGameStateReply(const XmlRpc::XmlRpcValue& reply);
    explicit TGameStateReply(const XmlRpc::XmlRpcValue& value) : mValue(value) {}
    XmlRpc::XmlRpcValue mValue;
};

// A "GetCylinderState" reply that passed the check.
class TCylinderStateReply
{
public:
    int operator[](int index) const { return static_cast<int>(mValue[index]); }

private:
    friend std::optional<TCylinderStateReply> CheckCylinderStateReply(const XmlRpc::XmlRpcValue& reply);
    explicit TCylinderStateReply(const XmlRpc::XmlRpcValue& value) : mValue(value) {}
    XmlRpc::XmlRpcValue mValue;
};

// Older controllers send fewer elements than today's 45, newer ones may append more; a reply far
// longer than that is not a game state.
static const int MAX_GAME_STATE_ELEMENTS = 128;
static const int MIN_GAME_STATE_ELEMENTS = 7;   // the elements every controller sends
static const int MAX_CYLINDER_STATE_ELEMENTS = 64;

// An array of at least the seven first elements and at most MAX_GAME_STATE_ELEMENTS; every element
// that is decoded of its type (ints, texts, the history an array of win numbers); the win number 0
// to 37 or none (-1, or 65535 read unsigned), the 16-bit fields within 16 bits, the door byte within
// 8 bits. The video's elapsed time (element 25) may be of any type: it is skipped when it is
// neither text nor int.
std::optional<TGameStateReply> CheckGameStateReply(const XmlRpc::XmlRpcValue& reply);

// An array of the ten ints of the cylinder block, each within its field's width.
std::optional<TCylinderStateReply> CheckCylinderStateReply(const XmlRpc::XmlRpcValue& reply);

} // namespace cvclientdrv
