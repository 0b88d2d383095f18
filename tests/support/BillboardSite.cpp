/*
 * Lays out a throwaway folder tree for one run of the billboard program and builds the environment
 * that points the program at it. The constructor makes the folders, so the paths handed out by
 * Environment() already exist when the program starts. Artwork is linked in separately, per image
 * folder, and the machine commands are read back from the log whose path the environment passed
 * on. Database login values come from this process's own environment and are converted to their
 * stored form on the way.
 */
#include "BillboardSite.h"

#include "HashKey.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace
{

std::string Env(const char* name)
{
    // getenv gives null for an unset variable, and building a std::string from null is undefined,
    // so unset reads as empty.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The sanitizer runtime this test runs with, "" without one.
std::string LoadedSanitizerRuntime()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        // The path is the last column of a maps line, so everything from the first slash on is the
        // library's full path.
        size_t path = line.find('/');
        if (path != std::string::npos && line.find("/libasan.so", path) != std::string::npos)
            return line.substr(path);
    }
    return "";
}

// Under AddressSanitizer the window's GL driver is loaded with the program and stays, so that the
// leak report can name its frames (and the suppressions can match them) after SDL has unloaded it.
std::string PreloadForSanitizer()
{
    const std::string runtime = LoadedSanitizerRuntime();
    if (runtime.empty())
        return "";
    // The runtime goes first because AddressSanitizer expects to precede other libraries in the
    // preload list; the drivers follow, separated by spaces.
    std::string preload = runtime;
    for (const char* driver :
         {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        if (std::filesystem::exists(driver))
            preload += std::string(" ") + driver;
    return preload;
}

std::string StoredCredential(const std::string& plain)
{
    std::string stored;
    if (!StoredCredentialFor(plain, stored))
        throw std::runtime_error("a credential of the test server cannot be stored");
    return stored;
}

} // namespace

BillboardSite::BillboardSite()
{
    std::filesystem::create_directories(WorkingDir());
    std::filesystem::create_directories(OldGamesDir());
    std::filesystem::create_directories(mDir / "logs");
}

std::vector<std::string> BillboardSite::MachineCommands() const
{
    // Reads the file afresh on each call; before anything was recorded the open fails and the list
    // is empty.
    std::vector<std::string> lines;
    std::ifstream in(MachineCommandLog());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void BillboardSite::LinkArtwork(const std::string& imageFolder) const
{
    // Plain string joining, so the folder must begin with a slash. Creating a link that already
    // exists throws, so call this once per folder.
    const std::filesystem::path folder = WorkingDir() + imageFolder;
    const std::filesystem::path artwork = std::string(KIVRA_BINARY_DIR) + "/artwork";
    std::filesystem::create_directories(folder);
    for (const char* name : {"BILLBOARD", "Fonts"})
        std::filesystem::create_directory_symlink(artwork / name, folder / name);
}

std::vector<std::string> BillboardSite::Environment() const
{
    std::vector<std::string> environment = {
        "TERMINAL_PORT=6001",
        "TERMINAL_SSH_PORT=22",
        "WORKING_DIR=" + WorkingDir(),
        "OLD_GAMES_DIR=" + OldGamesDir(),
        "DB_SRV=" + Env("KIVRA_TEST_FB_HOST"),
        "DB_UNAME=" + StoredCredential(Env("KIVRA_TEST_FB_USER")),
        "DB_PASS=" + StoredCredential(Env("KIVRA_TEST_FB_PASSWORD")),
        "NETWORK_NAME=lo",
        "LOG_FILENAME=" + LogFile(),
        "DISABLE_REBOOT_ON_EXIT=1",
        "KIVRA_MACHINE_COMMAND_LOG=" + MachineCommandLog(),
    };
    const std::string preload = PreloadForSanitizer();
    if (!preload.empty())
        environment.push_back("LD_PRELOAD=" + preload);
    return environment;
}

std::string BillboardSite::Program()
{
    return std::string(KIVRA_BINARY_DIR) + "/src/rotavista";
}
