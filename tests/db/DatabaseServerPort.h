#pragma once
// The port of a database server written "host/port", as the tests name the server.

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kivra_test
{

// 3050 when no port is given.
inline uint16_t ServerPort(const std::string& host)
{
    const size_t slash = host.find('/');
    return static_cast<uint16_t>(slash == std::string::npos ? 3050 : std::atoi(host.c_str() + slash + 1));
}

} // namespace kivra_test
