#pragma once
// Taking controller replies apart: each of these throws TBadReply for a value that is missing or of
// another type, so a caller can stop at the first unusable element.

#include <XmlRpcValue.h>

#include <string>

namespace cvclientdrv
{

struct TBadReply
{
};

inline const XmlRpc::XmlRpcValue& ElementOf(const XmlRpc::XmlRpcValue& reply, int index)
{
    if (reply.getType() != XmlRpc::XmlRpcValue::TypeArray || index < 0 || index >= reply.size())
        throw TBadReply();
    return reply[index];
}

inline int IntOf(const XmlRpc::XmlRpcValue& value)
{
    if (value.getType() != XmlRpc::XmlRpcValue::TypeInt)
        throw TBadReply();
    return static_cast<int>(value);
}

inline std::string TextOf(const XmlRpc::XmlRpcValue& value)
{
    if (value.getType() != XmlRpc::XmlRpcValue::TypeString)
        throw TBadReply();
    return static_cast<const std::string&>(value);
}

} // namespace cvclientdrv
