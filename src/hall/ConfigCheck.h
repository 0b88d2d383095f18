#pragma once
// "rotavista --check-config": reads the billboard's configuration as a start would (the environment,
// usually from the unit's environment file, and the hall service's settings) and reports each
// problem on one line without opening a window: variables missing or out of range, folders missing
// or not writable by the user that runs the check, the database server refused, unreachable or
// silent, the login refused, the database not found (DatabaseProbe), the edition the database names
// unknown, its artwork missing. It ends within DatabaseProbe's PROBE_LIMIT_MS (well under 15 s)
// whatever the server does. The login is never printed.

#include <string>
#include <vector>

namespace hall
{

// The problems found; none means the billboard can start with this configuration.
std::vector<std::string> CheckConfiguration();

} // namespace hall
