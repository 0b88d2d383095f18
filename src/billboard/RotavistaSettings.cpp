/*
 * Gathers what the billboard must know before it starts and puts the environment's and the
 * edition's values into the parameter cache. LoadEnvironmentVariables has to run first, because
 * SetMainParams extends the WorkingDir it imported and builds the artwork folder from the result.
 * StartScriptPath then climbs from WorkingDir as it stands at the time of the call.
 * ApplyNumberFormats writes globals of MyUtils instead of the cache. A missing variable is
 * reported as -1, while an unknown flavour or locale throws.
 */
#include "RotavistaSettings.h"

#include "HashKey.h"
#include "MyUtils.h"
#include "TFlavourSettings.h"
#include "TLogManager.h"
#include "TMachineCommands.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <sys/stat.h>

namespace rotavista
{

const char* const DEFAULT_DB_PORT_SUFFIX = "/3050";

namespace
{

using kivra_sdl2::TParamMan;

const int ALL_DOMAINS = 15;
const int CACHE_ONLY = 1;
const int LOG_INFO = 3;
const char* const DEFAULT_VIDEO_DRIVER = "x11";

// Bounds of the number formats; a stored value outside them is logged and the default used.
const int64_t MAX_CURRENCY_DECIMAL_PLACES = 6;
const int64_t DEFAULT_CURRENCY_DECIMAL_PLACES = 2;
const int64_t MAX_THOUSAND_GROUP = 9; // 0: no thousand groups
const int64_t DEFAULT_THOUSAND_GROUP = 3;

// The placeholders that stay when the network identity cannot be found.
const char* const NO_MAC_ADDRESS = "CAN_NOT_FETCH_MAC!";
const char* const NO_IP_ADDRESS = "127.0.0.1!";

struct EnvironmentImport
{
    const char* variable;
    const char* parameter;
};

// Checked from top to bottom: the first missing variable ends the import with the earlier rows
// already loaded. DBUser and DBPass have to stay in the table, since their cached values are read
// again for scrambling right after the loop.
const EnvironmentImport REQUIRED_VARIABLES[] = {
    {"TERMINAL_PORT", "ClientPort"}, {"TERMINAL_SSH_PORT", "ClientSSHPort"}, {"WORKING_DIR", "WorkingDir"},
    {"OLD_GAMES_DIR", "OldGamesDir"}, {"DB_SRV", "DBServer"},          {"DB_UNAME", "DBUser"},
    {"DB_PASS", "DBPass"},
};

// Names the cache domain alone, so values derived at start-up do not replace stored settings of
// the same name.
void SetCached(TParamMan& params, const std::string& name, const std::string& value)
{
    params.SetParam(name, value, PARAM_CACHE, std::string(), std::string(), false);
}

void SetCached(TParamMan& params, const std::string& name, long value)
{
    params.SetParam(name, value, PARAM_CACHE, std::string(), std::string(), false);
}

// Puts the HashKey result back under the same name, so a second call would scramble text that is
// already scrambled. The parameter must be in the cache beforehand.
void ScrambleCached(TParamMan& params, const std::string& name)
{
    SetCached(params, name, HashKey(params.GetParam(name, CACHE_ONLY)->AsString(), true));
}

// Needs NetworkName in the cache, so its import comes first. The interface name returned with the
// hardware address is handed to the IP lookup, which ties both values to the same interface.
void FindNetworkIdentity(TParamMan& params)
{
    std::string mac = NO_MAC_ADDRESS;
    const std::string preferred = params.GetParam("NetworkName", CACHE_ONLY)->AsString();
    const std::string interfaceName = MyUtils::GetFirstMacAddress(mac, nullptr, preferred);
    SetCached(params, "MACAddress", mac);

    std::string ip = NO_IP_ADDRESS;
    MyUtils::GetIPAddress(interfaceName, ip);
    SetCached(params, "realClientIP", ip);
}

// The skin suffix as stored, or empty when it is not one plain folder name (logged).
std::string StoredSkinSuffix(TParamMan& params)
{
    std::string stored = params.GetParam("IMAGE_DIR_SUFFIX", ALL_DOMAINS)->AsString();
    if (!stored.empty() && !IsPlainSkinSuffix(stored))
    {
        kivra_sdl2::logman::WriteLog(4, 0, "IMAGE_DIR_SUFFIX \"%s\" is not of the form /NAME/, using %s",
                                     stored.c_str(), DEFAULT_SKIN_SUFFIX);
        stored.clear();
    }
    return stored;
}

char FirstCharacter(const std::string& text)
{
    return text.empty() ? '\0' : text[0];
}

// A grouping of one group size, the rest of the array zero.
void SetThousandGrouping(int64_t groupSize)
{
    for (char& group : MyUtils::thousand_grouping)
        group = 0;
    // The cast loses nothing, as the caller keeps the size within 0 to 9. With 3 the array is 3
    // followed by zeros; with 0 it is zero throughout, which means no groups.
    MyUtils::thousand_grouping[0] = static_cast<char>(groupSize);
}

} // namespace

int LoadEnvironmentVariables(TParamMan& params)
{
    for (const EnvironmentImport& import : REQUIRED_VARIABLES)
        if (params.LoadParamFromEnvironment(import.variable, import.parameter, false) != 0)
            return -1;
    // The environment holds the stored form of the credentials; the database layer finishes them.
    ScrambleCached(params, "DBUser");
    ScrambleCached(params, "DBPass");
    params.LoadParamFromEnvironment("NETWORK_NAME", "NetworkName", true);
    // The game database on the server: its alias or file; the default alias when not set.
    params.LoadParamFromEnvironment("DB_NAME", "DBName", true);
    FindNetworkIdentity(params);
    return 0;
}

std::string ChooseVideoDriver()
{
    const char* named = std::getenv("SDL_VIDEODRIVER");
    // A named driver is returned without setting a hint, since SDL reads the variable itself; an
    // empty one counts as not set.
    if (named && *named)
        return named;
    // Above the environment's empty value too.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, DEFAULT_VIDEO_DRIVER, SDL_HINT_OVERRIDE);
    return DEFAULT_VIDEO_DRIVER;
}

std::string WithDefaultPort(const std::string& server)
{
    // Any slash counts as a port already given: "db1" becomes "db1/3050", while "db1/3051" comes
    // back unchanged.
    if (server.find('/') != std::string::npos)
        return server;
    return server + DEFAULT_DB_PORT_SUFFIX;
}

// Run it once per start: it reads WorkingDir, appends the edition's folder and caches the result
// under the same name, so a second run could append the folder again.
void SetMainParams(TParamMan& params, kivra_sdl2::TFlavour flavour)
{
    params.GetOrSetParam("SHELL_CMD_SHUTDOWN", "/sbin/init 0", "ShutDown Shell Command", "System shutdown command.",
                         kivra_sdl2::PARAM_READ_CACHE_WRITE_CACHE);
    params.GetOrSetParam("SHELL_CMD_RESTART", "./ultra_fast_reboot.sh", "Restart Shell Command",
                         "System restart command.", kivra_sdl2::PARAM_READ_CACHE_WRITE_CACHE);

    TFlavourSettings settings;
    // The stored suffix is read here, before the chosen one is cached under the same name further
    // down. An unknown flavour throws with only the two shell commands set up.
    if (!FlavourSettingsFor(flavour, StoredSkinSuffix(params), settings))
        throw std::logic_error("SetMainParams: unknown terminal flavour");

    const std::string workingDir = params.GetParam("WorkingDir", ALL_DOMAINS)->AsString() + settings.Folder;
    SetCached(params, "WorkingDir", workingDir);
    // A negative DoubleZero means that the edition leaves the wheel kind open; IS_DOUBLE_ZERO is
    // then not touched and an existing value stays in force.
    if (settings.DoubleZero >= 0)
    {
        SetCached(params, "IS_DOUBLE_ZERO", static_cast<long>(settings.DoubleZero));
        kivra_sdl2::logman::WriteLog(LOG_INFO, 0, "IS_DOUBLE_ZERO fixed to %d by the edition", settings.DoubleZero);
    }

    // Joined without a separator, so the suffix has to bring its own slashes: "/srv/a" and
    // "/NAME/" give "/srv/a/NAME/".
    const std::string imageDir = workingDir + settings.SkinSuffix;
    MyUtils::SetImageDir(imageDir);
    SetCached(params, "IMAGE_DIR_SUFFIX", settings.SkinSuffix);

    // The log shows it on the console as well: one line is enough.
    kivra_sdl2::logman::WriteLog(LOG_INFO, 0, "Loading images from %s", imageDir.c_str());
    kivra_sdl2::logman::WriteLog(LOG_INFO, 0, "Screen size %dx%d", settings.ScreenW, settings.ScreenH);
    kivra_sdl2::logman::Poll();

    SetCached(params, "ScreenW", static_cast<long>(settings.ScreenW));
    SetCached(params, "ScreenH", static_cast<long>(settings.ScreenH));
}

bool ReadScreenRotate(TParamMan& params)
{
    return params
               .GetOrSetParam("SCREEN_ROTATE", "0", "Screen rotate billboard",
                              "Do we rotate the screen for 180 degrees in billboard.",
                              kivra_sdl2::PARAM_READ_MINE_OR_GROUP_WRITE_GROUP)
               ->AsInteger(0) != 0;
}

// The separators, the grouping and the decimal places are set before the locale is tested, so they
// stay changed when an unknown locale makes this method throw.
void ApplyNumberFormats(TParamMan& params)
{
    using kivra_sdl2::PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP;
    using kivra_sdl2::PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GLOBAL;

    MyUtils::decimal_separator = FirstCharacter(
        params
            .GetOrSetParam("SYSTEM_DECIMAL_SEPARATOR", ",", "Decimal Separator",
                           "Separator for decimal places - max one character!!!",
                           PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP)
            ->AsString());
    MyUtils::thousand_separator = FirstCharacter(
        params
            .GetOrSetParam("SYSTEM_THOUSAND_SEPARATOR", ".", "Thousand Separator",
                           "Separator for thousand groups - max one character!!!",
                           PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP)
            ->AsString());
    // A stored 12 lies outside 0 to 9 and gives 3, whereas 0 is valid and switches grouping off.
    SetThousandGrouping(params
                            .GetOrSetParam("SYSTEM_THOUSAND_GROUP_BY", "3", "Thousand Group",
                                           "How may chphres make a thousand group, for new separator.",
                                           PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP)
                            ->AsIntegerWithin(0, MAX_THOUSAND_GROUP, DEFAULT_THOUSAND_GROUP));
    MyUtils::currency_decimal_places = static_cast<int>(
        params
            .GetOrSetParam("SYSTEM_CURRENCY_DECIMAL_PLACES", "2", "Currency Decimal Places",
                           "Decimal places used for showing currency in program",
                           PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GLOBAL)
            ->AsIntegerWithin(0, MAX_CURRENCY_DECIMAL_PLACES, DEFAULT_CURRENCY_DECIMAL_PLACES));
    const std::string locale =
        params
            .GetOrSetParam("SYSTEM_LOCALE", "C", "System Locale",
                           "One of system locales, on linux see with bash:locale -a.(ex.: en_US.utf8), C default. "
                           "DECIMAL_SEPARATOR, THOUSAND_SEPARATOR and THOUSAND_GROPS takes priority over this "
                           "parameter.",
                           PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP)
            ->AsString();
    // A locale the system does not have stops start-up: std::locale throws std::runtime_error.
    std::locale probe(locale.c_str());
    MyUtils::UpdateLocale(locale);
}

std::string StartScriptPath(TParamMan& params)
{
    // Two levels are climbed because SetMainParams has added the edition's folder to WorkingDir.
    // With a folder one level deep, "/srv/bill/ed" leads to "/srv/billboard_rc.sh".
    return params.GetParam("WorkingDir", ALL_DOMAINS)->AsString() + "/../../billboard_rc.sh";
}

bool StartDetached(const std::string& path)
{
    struct stat info;
    // Shows only that something exists at the path; whether it could be started is the result of
    // the call below.
    if (stat(path.c_str(), &info) != 0)
        return false;
    return kivra_sdl2::MachineCommands().StartDetached({path});
}

} // namespace rotavista
