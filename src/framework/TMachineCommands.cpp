/*
 * Carries requests to act on the machine through one shared commands object, which either launches
 * processes and reboots or writes each request as a line to a file. Callers get that object from
 * MachineCommands, which picks it on first use and afterwards returns it without locking.
 * SetMachineCommands swaps it at run time, and RebootFromSignalHandler reads the same atomic
 * pointer. That pointer stays null until one of the first two has run, so a process that wants its
 * reboot request honoured on a fatal signal must call one of them beforehand.
 */
#include "TMachineCommands.h"

#include "TProcessLauncher.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <sys/reboot.h>
#include <unistd.h>

namespace kivra_sdl2
{

const char* const MACHINE_COMMAND_LOG_ENV = "KIVRA_MACHINE_COMMAND_LOG";

namespace
{

// "bash -c <command>": the command text reaches bash as one argument.
std::vector<std::string> BashArgv(const std::string& command)
{
    return {"/bin/bash", "-c", command};
}

// The arguments as one line of the recorder's file.
std::string Joined(const std::vector<std::string>& argv)
{
    std::string line;
    // The separator depends on the line so far, not on the position: {"mount", "-a"} gives "mount
    // -a", with no leading space.
    for (const std::string& arg : argv)
        line += (line.empty() ? "" : " ") + arg;
    return line;
}

// Guards gCommands, the owner. gCurrent mirrors the owned pointer for readers that take no lock,
// so both must change together under this mutex.
std::mutex gCommandsMutex;
std::unique_ptr<TMachineCommands> gCommands;
std::atomic<TMachineCommands*> gCurrent{nullptr};

std::unique_ptr<TMachineCommands> ChooseByEnvironment()
{
    const char* marker = std::getenv(MACHINE_COMMAND_LOG_ENV);
    // A variable that is set but empty counts as unset and selects the real commands.
    if (marker && *marker)
        return std::make_unique<TRecordingMachineCommands>(marker);
    return std::make_unique<TSystemMachineCommands>();
}

} // namespace

// Writes the whole buffer with write(2) only, so it may be used in a signal handler.
void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t written = write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // write may accept only part of the buffer: if 3 of 7 bytes go out, the next round starts
        // at byte 3 with 4 left.
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void TSystemMachineCommands::RunShellInBackground(const std::string& command, unsigned delaySeconds)
{
    StartDetachedChild(BashArgv(command), delaySeconds);
}

int TSystemMachineCommands::RunShell(const std::string& command)
{
    return RunChild(BashArgv(command), TChildOutput::Inherited).exitStatus;
}

int TSystemMachineCommands::Reboot()
{
    // The reboot call does not flush file system buffers itself, so data not yet on disk would be
    // lost without this.
    sync();
    return reboot(RB_AUTOBOOT);
}

int TSystemMachineCommands::RunQuietly(const std::vector<std::string>& argv)
{
    return RunChild(argv, TChildOutput::Discarded).exitStatus;
}

bool TSystemMachineCommands::StartDetached(const std::vector<std::string>& argv)
{
    return StartDetachedChild(argv, 0).started;
}

std::string TSystemMachineCommands::Capture(const std::vector<std::string>& argv)
{
    TChildResult result = RunChild(argv, TChildOutput::Captured);
    // Only a failed start throws; the exit status is not looked at, so a program that ran and
    // failed still yields its output.
    if (!result.started)
        throw std::system_error(result.error, std::generic_category(),
                                "cannot start " + (argv.empty() ? std::string("a program") : argv[0]));
    return result.output;
}

TRecordingMachineCommands::TRecordingMachineCommands(std::string markerFile) : mMarkerFile(std::move(markerFile)) {}

void TRecordingMachineCommands::Append(const std::string& line) const
{
    int fd = open(mMarkerFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    WriteAll(fd, line.data(), line.size());
    WriteAll(fd, "\n", 1);
    close(fd);
}

void TRecordingMachineCommands::RunShellInBackground(const std::string& command, unsigned delaySeconds)
{
    Append("background " + std::to_string(delaySeconds) + " " + command);
}

int TRecordingMachineCommands::RunShell(const std::string& command)
{
    Append("run " + command);
    return 0;
}

int TRecordingMachineCommands::Reboot()
{
    // Only the string literal: the fatal-signal path calls this and must not allocate.
    int fd = open(mMarkerFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        WriteAll(fd, "reboot\n", 7);
        close(fd);
    }
    return -1;
}

int TRecordingMachineCommands::RunQuietly(const std::vector<std::string>& argv)
{
    Append("program " + Joined(argv));
    return 0;
}

bool TRecordingMachineCommands::StartDetached(const std::vector<std::string>& argv)
{
    Append("detached " + Joined(argv));
    return true;
}

std::string TRecordingMachineCommands::Capture(const std::vector<std::string>& argv)
{
    return TSystemMachineCommands().Capture(argv);
}

TMachineCommands& MachineCommands()
{
    TMachineCommands* current = gCurrent.load();
    if (current)
        return *current;
    std::lock_guard<std::mutex> lock(gCommandsMutex);
    // Another thread may have installed the commands between the load above and taking the lock.
    if (!gCommands)
    {
        gCommands = ChooseByEnvironment();
        gCurrent = gCommands.get();
    }
    return *gCommands;
}

int RebootFromSignalHandler()
{
    TMachineCommands* current = gCurrent.load();
    return current ? current->Reboot() : -1;
}

void SetMachineCommands(std::unique_ptr<TMachineCommands> commands)
{
    std::lock_guard<std::mutex> lock(gCommandsMutex);
    if (!commands)
        commands = ChooseByEnvironment();
    // The replaced object is kept alive: another thread may still be inside one of its calls.
    static std::vector<std::unique_ptr<TMachineCommands>> retired;
    // The old object must move out first, because the assignment below would otherwise destroy it.
    if (gCommands)
        retired.push_back(std::move(gCommands));
    gCommands = std::move(commands);
    gCurrent = gCommands.get();
}

} // namespace kivra_sdl2
