/*
 * Collects configuration problems as lines of text in one vector that is handed from check to
 * check. A failed check adds its line and the others still run, so one run reports as much as
 * possible. Later stages depend on earlier ones: the database is probed only with a server set and
 * both credentials in hexadecimal, and the edition is checked only after a probe without problems.
 * Apart from the short-lived file that tests a folder for writing, the checks here only read.
 */
#include "ConfigCheck.h"

#include "DatabaseProbe.h"
#include "FlavourNames.h"
#include "HallSettings.h"
#include "HashKey.h"
#include "MyUtilsSystem.h"
#include "RotavistaSettings.h"
#include "TFlavourSettings.h"
#include "TGameDBSrv.h"
#include "TRotavista.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace hall
{

namespace
{
const char* const REQUIRED[] = {"TERMINAL_PORT", "TERMINAL_SSH_PORT", "WORKING_DIR", "OLD_GAMES_DIR",
                                "DB_SRV",        "DB_UNAME",          "DB_PASS"};
const char* const PORTS[] = {"TERMINAL_PORT", "TERMINAL_SSH_PORT"};
const char* const FOLDERS[] = {"WORKING_DIR", "OLD_GAMES_DIR"};
const char* const CREDENTIALS[] = {"DB_UNAME", "DB_PASS"};
const long MAX_PORT = 65535;
// The artwork folder of the billboard's screens inside the edition's skin folder.
const char* const BILLBOARD_ARTWORK = "BILLBOARD";

// Unset and empty both come back as "", so callers that must tell them apart ask getenv as well.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsPortNumber(const std::string& text)
{
    // The length limit comes before the conversion, so strtol never sees a number too big for it.
    // "00080" passes as 80; "0", "65536" and the six-digit "000080" do not.
    return IsDigits(text) && text.size() <= 5 && std::strtol(text.c_str(), nullptr, 10) >= 1 &&
           std::strtol(text.c_str(), nullptr, 10) <= MAX_PORT;
}

bool IsHex(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

bool IsFolder(const std::string& path)
{
    // With the error code a path that cannot be examined counts as no folder instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Tried rather than judged from the permission bits: a read-only mount, an access list or a
// service's sandbox can refuse what the bits allow.
bool CanWriteIn(const std::string& folder)
{
    // mkstemp writes the name it chose over the six X's, so this must be a modifiable string, and
    // the unlink below removes exactly that file.
    std::string name = folder + "/.rotavista-check-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(name.c_str());
    return true;
}

std::string UserName()
{
    // The effective user is the one the write test ran as; a user without a passwd entry is shown
    // by number.
    const passwd* user = getpwuid(geteuid());
    return user ? user->pw_name : "uid " + std::to_string(geteuid());
}

void CheckPorts(std::vector<std::string>& problems)
{
    for (const char* name : PORTS)
        if (std::getenv(name) && !IsPortNumber(Env(name)))
            problems.push_back(std::string(name) + " \"" + Env(name) + "\" is not a port number (1 to 65535)");
    // A service name after the slash is the client library's to look up.
    const std::string server = Env("DB_SRV");
    const size_t slash = server.find('/');
    // "db/70000" is reported, while "db", "db/" and "db/name" pass, since none of them has digits
    // after a slash.
    if (slash != std::string::npos && IsDigits(server.substr(slash + 1)) && !IsPortNumber(server.substr(slash + 1)))
        problems.push_back("DB_SRV \"" + server + "\": the port is not a port number (1 to 65535)");
}

void CheckFolders(std::vector<std::string>& problems)
{
    for (const char* name : FOLDERS)
        if (std::getenv(name) && !IsFolder(Env(name)))
            problems.push_back(std::string(name) + " \"" + Env(name) + "\" is not a folder");
    // Tested only on an existing folder, so a wrong path gives one line and not two. OLD_GAMES_DIR
    // needs only to exist.
    if (IsFolder(Env("WORKING_DIR")) && !CanWriteIn(Env("WORKING_DIR")))
        problems.push_back("WORKING_DIR \"" + Env("WORKING_DIR") + "\" is not writable by user " + UserName());
    const std::string logFile = Env("LOG_FILENAME");
    if (logFile.empty())
        return;
    // A bare file name such as "hall.log" has an empty parent path and means the current folder.
    std::string folder = std::filesystem::path(logFile).parent_path().string();
    if (folder.empty())
        folder = ".";
    if (!IsFolder(folder))
        problems.push_back("LOG_FILENAME \"" + logFile + "\": its folder does not exist");
    else if (!CanWriteIn(folder))
        problems.push_back("LOG_FILENAME \"" + logFile + "\": its folder is not writable by user " + UserName());
}

void CheckEnvironment(std::vector<std::string>& problems)
{
    // A variable set to an empty text passes here. The port, folder and credential checks skip
    // unset names, which this loop has reported, but do report empty ones.
    for (const char* name : REQUIRED)
        if (std::getenv(name) == nullptr)
            problems.push_back(std::string(name) + " is not set");
    CheckPorts(problems);
    CheckFolders(problems);
    for (const char* name : CREDENTIALS)
        if (std::getenv(name) && !IsHex(Env(name)))
            problems.push_back(std::string(name) +
                               " is not in its stored form (hexadecimal, from the credentials tool)");
    ReadHallSettings(problems);
}

TDatabaseTarget DatabaseTarget()
{
    TDatabaseTarget target;
    target.Server = rotavista::WithDefaultPort(Env("DB_SRV"));
    // An unset and an empty DB_NAME both select the default alias.
    target.Name = Env("DB_NAME").empty() ? TGameDBSrv::DEFAULT_DB_ALIAS_NAME : Env("DB_NAME");
    target.User = HashKey(HashKey(Env("DB_UNAME"), true), false);
    target.Password = HashKey(HashKey(Env("DB_PASS"), true), false);
    // Set beforehand because nothing here looks at whether the call below succeeds. The probe
    // looks for a registration with whatever this holds; without a match it reads the settings for
    // an empty client.
    target.MacAddress = "CAN_NOT_FETCH_MAC!";
    MyUtils::GetFirstMacAddress(target.MacAddress, nullptr, Env("NETWORK_NAME"));
    return target;
}

// The edition named in the database and its artwork in the working folder.
void CheckEdition(const TDatabaseFindings& findings, std::vector<std::string>& problems)
{
    if (findings.Edition.empty())
    {
        problems.push_back("TERMINAL_FLAVOUR (the edition) is not set in the database");
        return;
    }
    TFlavourSettings settings;
    if (!FlavourSettingsFor(kivra_sdl2::FlavourNamed(findings.Edition), findings.SkinSuffix, settings))
    {
        problems.push_back("TERMINAL_FLAVOUR \"" + findings.Edition + "\" is not a known edition");
        return;
    }
    // A missing working folder already has its own line, and the artwork inside it would only
    // repeat that.
    if (!IsFolder(Env("WORKING_DIR")))
        return;
    // The parts are joined as they are, so the slashes between them must come from the values
    // themselves.
    const std::string artwork = Env("WORKING_DIR") + settings.Folder + settings.SkinSuffix + BILLBOARD_ARTWORK;
    if (!IsFolder(artwork))
        problems.push_back("edition " + findings.Edition + ": its artwork \"" + artwork + "\" is missing");
}
} // namespace

std::vector<std::string> CheckConfiguration()
{
    std::vector<std::string> problems;
    CheckEnvironment(problems);
    // Unset or empty credentials fail IsHex too, so no login is tried with values already
    // reported. A bad port in DB_SRV does not stop the probe.
    if (std::getenv("DB_SRV") && IsHex(Env("DB_UNAME")) && IsHex(Env("DB_PASS")))
    {
        const TDatabaseFindings findings = ProbeDatabase(DatabaseTarget(), TRotavista::INSTANCE_TYPE);
        problems.insert(problems.end(), findings.Problems.begin(), findings.Problems.end());
        // After a failed probe the edition can be empty merely because it was not read, which
        // CheckEdition would report as not set.
        if (findings.Problems.empty())
            CheckEdition(findings, problems);
    }
    return problems;
}

} // namespace hall
