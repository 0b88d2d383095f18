/*
 * Fetches the wheel settings from the global parameter domain through one helper, which hands back
 * a fallback text while there is no parameter manager.
 */
#include "TWheelSettings.h"

#include "TParamMan.h"

#include <mutex>

namespace cvclientdrv
{

namespace
{
std::string GlobalSetting(const char* name, const char* fallback, const char* caption, const char* description)
{
    // The password parameter is masked once per process and before the manager is asked for
    // anything here, so even the first read finds it masked.
    static std::once_flag masked;
    std::call_once(masked, [] { kivra_sdl2::TParamMan::MaskParamValue(ACCESS_PASSWORD_PARAM); });
    kivra_sdl2::TParamMan* manager = kivra_sdl2::GetParamManager();
    if (!manager)
        return fallback;
    return manager
        ->GetOrSetParam(name, fallback, caption, description, kivra_sdl2::PARAM_READ_GLOBAL_WRITE_GLOBAL, true)
        ->AsString();
}
} // namespace

std::string AccessPassword()
{
    return GlobalSetting(ACCESS_PASSWORD_PARAM, "", "Wheel controller access password",
                         "Password of the wheel controllers' privileged methods (clock, scripts)");
}

std::string DefaultServerAddress()
{
    return GlobalSetting(DEFAULT_SERVER_ADDRESS_PARAM, DEFAULT_SERVER_ADDRESS, "Default wheel server address",
                         "Address of the default wheel server on the terminal network");
}

} // namespace cvclientdrv
