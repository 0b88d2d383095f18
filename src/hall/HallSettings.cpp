/*
 * Turns two environment variables into the settings struct, checking each value before it replaces
 * a default. A rejected value is reported as text in the caller's list and reading goes on, so one
 * bad variable does not hide the other.
 */
#include "HallSettings.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <string>

namespace hall
{

namespace
{
const int MAX_PORT = 65535;

bool ParsePort(const std::string& text, int& port)
{
    // The digit test turns away "-1", "+80" and " 80", which strtol would accept. At most five
    // digits keep the value well inside long, so "99999" gets through here and fails the range
    // check below.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > MAX_PORT)
        return false;
    port = static_cast<int>(value);
    return true;
}

bool IsIPv4Address(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}
} // namespace

std::string THallSettings::MetricsEndpoint() const
{
    return MetricsAddress + ":" + std::to_string(MetricsPort);
}

THallSettings ReadHallSettings(std::vector<std::string>& problems)
{
    THallSettings settings;
    if (const char* port = std::getenv("METRICS_PORT"))
    {
        if (!ParsePort(port, settings.MetricsPort))
            problems.push_back("METRICS_PORT \"" + std::string(port) + "\" is not a port number (0 to 65535)");
    }
    if (const char* address = std::getenv("METRICS_ADDRESS"))
    {
        if (IsIPv4Address(address))
            settings.MetricsAddress = address;
        else
            problems.push_back("METRICS_ADDRESS \"" + std::string(address) + "\" is not an IPv4 address");
    }
    return settings;
}

} // namespace hall
