#pragma once
// The wheel controllers' settings that every client shares: the controller's access password,
// which the privileged methods carry as their last parameter, and the address of the default
// wheel server. Both are configuration parameters of the global domain; the password is never
// printed or logged.

#include <string>

namespace cvclientdrv
{

static const char* const ACCESS_PASSWORD_PARAM = "RNG_ACCESS_PASSWORD";
static const char* const DEFAULT_SERVER_ADDRESS_PARAM = "RNG_DEFAULT_SERVER_IP";
// Until an installation sets its wheel server's address, the default server is this machine.
static const char* const DEFAULT_SERVER_ADDRESS = "127.0.0.1";

// The controller's access password ("" when it is not configured or there is no parameter manager).
std::string AccessPassword();
// The address of the default wheel server.
std::string DefaultServerAddress();

} // namespace cvclientdrv
