#pragma once
// The database part of "rotavista --check-config": reaches the server's port, logs in as the
// billboard would, reads the table it registers in and the settings that choose its edition and
// skin. Every step has a time limit, so that the whole probe ends within PROBE_LIMIT_MS whatever the
// server does (refuses, accepts and never answers, answers the login and then stops); each failure
// is one line that says which it was. The login is never part of a line.

#include <cstdint>
#include <string>
#include <vector>

namespace hall
{

struct TDatabaseTarget
{
    // "host/port", the port given.
    std::string Server;
    // Alias or file on the server.
    std::string Name;
    std::string User;
    std::string Password;
    // This machine's network address, by which its registration is found.
    std::string MacAddress;
};

struct TDatabaseFindings
{
    // Empty when the login worked and the billboard's table answered.
    std::vector<std::string> Problems;
    // The settings as this machine's registration (or its group, or all) has them; empty when not set
    // (or not read).
    std::string Edition;
    std::string SkinSuffix;
};

// The time limits of the steps: the server's port to accept, the login to be answered, the reading.
constexpr uint32_t REACH_LIMIT_MS = 2000;
constexpr int LOGIN_LIMIT_S = 4;
constexpr uint32_t READ_LIMIT_MS = 3000;
constexpr uint32_t PROBE_LIMIT_MS = REACH_LIMIT_MS + LOGIN_LIMIT_S * 1000 + READ_LIMIT_MS;

TDatabaseFindings ProbeDatabase(const TDatabaseTarget& target, const std::string& instanceType);

} // namespace hall
