#pragma once
// The messages to the service manager (systemd's notify protocol, through libsystemd). Without
// "NOTIFY_SOCKET" in the environment it is switched off and sends nothing.

#include <cstdint>
#include <string>

namespace hall
{

class TServiceNotifier
{
public:
    // Reads the environment once.
    TServiceNotifier();

    bool Enabled() const { return mEnabled; }
    // The watchdog time the manager asks for ("WATCHDOG_USEC", for this process), in ms; 0 for none.
    uint32_t WatchdogMs() const { return mWatchdogMs; }

    // One message ("READY=1", "WATCHDOG=1", "STATUS=...", "STOPPING=1"); false when it was not sent.
    bool Send(const std::string& message) const;

private:
    bool mEnabled = false;
    uint32_t mWatchdogMs = 0;
};

} // namespace hall
