#pragma once
// "rotavista --check-config": reads the billboard's configuration as a start would (the environment,
// usually from the unit's environment file, and the hall service's settings), tries the database
// with it, and reports each problem on one line without opening a window. The login is never
// printed.

#include <string>
#include <vector>

namespace hall
{

// The problems found; none means the billboard can start with this configuration.
std::vector<std::string> CheckConfiguration();

} // namespace hall
