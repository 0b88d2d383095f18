#pragma once
// The hall service's own settings, from the environment (the unit's environment file or the shell):
// where the metrics endpoint listens. "METRICS_ADDRESS" is a numeric IPv4 address (127.0.0.1 when
// not set); "METRICS_PORT" a port number (9464 when not set), 0 switching the endpoint off.

#include <string>
#include <vector>

namespace hall
{

struct THallSettings
{
    std::string MetricsAddress = "127.0.0.1";
    int MetricsPort = 9464;

    bool MetricsEnabled() const { return MetricsPort != 0; }
    // "address:port", as the endpoint binds it.
    std::string MetricsEndpoint() const;
};

// Reads the settings; each value that is not usable adds one line to problems and leaves its
// default in place.
THallSettings ReadHallSettings(std::vector<std::string>& problems);

} // namespace hall
