/*
 * Looks for the manager's notify socket once at construction; Send then passes messages to
 * libsystemd only if one was found.
 */
#include "TServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>

namespace hall
{

TServiceNotifier::TServiceNotifier()
{
    const char* socket = std::getenv("NOTIFY_SOCKET");
    mEnabled = socket && *socket;
    uint64_t usec = 0;
    if (mEnabled && sd_watchdog_enabled(0, &usec) > 0)
        mWatchdogMs = static_cast<uint32_t>(usec / 1000u);
}

bool TServiceNotifier::Send(const std::string& message) const
{
    // The 0 keeps NOTIFY_SOCKET in the environment, so that later messages still find it.
    return mEnabled && sd_notify(0, message.c_str()) > 0;
}

} // namespace hall
