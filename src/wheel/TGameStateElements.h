#pragma once
// The elements of the controller's "GetGameState" reply, one row each: what the element is, the
// XML-RPC type it is sent as, whether every controller sends it, the check a received value must
// pass and where the decoder stores it. The reply's check (TReplyShape.cpp), its decoding
// (TGameStatus.cpp) and the simulator's reply all read this table, so a new element is one row here
// and its field in TGameStatus.

#include "RPC_Status.h"

#include <XmlRpcValue.h>

namespace cvclientdrv
{

struct TGameStatus;

struct TGameStateElement
{
    SrvGameStateResponseArray Index;   // its position in the reply
    const char* Name;
    XmlRpc::XmlRpcValue::Type Type;    // as the controller sends it: TypeInt, TypeString or TypeArray
    bool Required;                     // sent by every controller (the leading elements)
    // Whether a received value is usable as Store reads it.
    bool (*Fits)(const XmlRpc::XmlRpcValue& value);
    // Stores a value that fits into its field; null for an element that is not read.
    void (*Store)(TGameStatus& status, const XmlRpc::XmlRpcValue& value);
};

// Every element the client knows, in reply order: row i describes element i.
extern const TGameStateElement kGameStateElements[LAST_IDX_DO_NOT_USE_FOR_ANYTHING];

// A value of the type with nothing in it: 0, an empty text, an empty array.
XmlRpc::XmlRpcValue BlankValueOf(XmlRpc::XmlRpcValue::Type type);

// A reply with every known element, each blank of its type.
XmlRpc::XmlRpcValue BlankGameStateReply();

} // namespace cvclientdrv
