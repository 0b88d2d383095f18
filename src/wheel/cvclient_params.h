#pragma once
// Building the parameter lists of controller calls. XML-RPC ints are 32 bits and the library has
// value types the controller does not read (unsigned, 64-bit, boolean), so every number is made
// from an explicit int and every flag is the int 0 or 1.

#include <XmlRpcValue.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace cvclientdrv
{

inline XmlRpc::XmlRpcValue Int(int value)
{
    return XmlRpc::XmlRpcValue(value);
}

// The low 32 bits of a wider or unsigned number.
inline XmlRpc::XmlRpcValue Low32(int64_t value)
{
    return XmlRpc::XmlRpcValue(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
}

inline XmlRpc::XmlRpcValue Flag(bool value)
{
    return XmlRpc::XmlRpcValue(value ? 1 : 0);
}

inline XmlRpc::XmlRpcValue Text(const std::string& value)
{
    return XmlRpc::XmlRpcValue(value);
}

// A parameter list: one XML-RPC parameter per element, in order.
inline XmlRpc::XmlRpcValue Params(std::initializer_list<XmlRpc::XmlRpcValue> values)
{
    XmlRpc::XmlRpcValue list;
    list.setSize(0);
    int i = 0;
    for (const XmlRpc::XmlRpcValue& value : values)
        list[i++] = value;
    return list;
}

} // namespace cvclientdrv
