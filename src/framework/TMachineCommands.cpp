#include "TMachineCommands.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <stdexcept>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kivra_sdl2
{

const char* const MACHINE_COMMAND_LOG_ENV = "KIVRA_MACHINE_COMMAND_LOG";

namespace
{

const char* const BASH = "/bin/bash";

// The argument vector of "bash -c <command>", built before any fork (the child may not allocate).
std::vector<char*> BashArgv(const std::string& command)
{
    return {const_cast<char*>("bash"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
}

std::vector<char*> ArgvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

void SleepSeconds(unsigned seconds)
{
    timespec rest{static_cast<time_t>(seconds), 0};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

std::mutex gCommandsMutex;
std::unique_ptr<TMachineCommands> gCommands;
std::atomic<TMachineCommands*> gCurrent{nullptr};

std::unique_ptr<TMachineCommands> ChooseByEnvironment()
{
    const char* marker = std::getenv(MACHINE_COMMAND_LOG_ENV);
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
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void TSystemMachineCommands::RunShellInBackground(const std::string& command, unsigned delaySeconds)
{
    std::vector<char*> argv = BashArgv(command);
    pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0)
    {
        // A session of its own and a second fork, so the command is nobody's zombie and outlives us.
        setsid();
        pid_t worker = fork();
        if (worker == 0)
        {
            SleepSeconds(delaySeconds);
            execve(BASH, argv.data(), environ);
        }
        _exit(worker < 0 ? 127 : 0);
    }
    WaitFor(child);
}

int TSystemMachineCommands::RunShell(const std::string& command)
{
    std::vector<char*> argv = BashArgv(command);
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        execve(BASH, argv.data(), environ);
        _exit(127);
    }
    return WaitFor(child);
}

int TSystemMachineCommands::Reboot()
{
    sync();
    return reboot(RB_AUTOBOOT);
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

TMachineCommands& MachineCommands()
{
    TMachineCommands* current = gCurrent.load();
    if (current)
        return *current;
    std::lock_guard<std::mutex> lock(gCommandsMutex);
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
    if (gCommands)
        retired.push_back(std::move(gCommands));
    gCommands = std::move(commands);
    gCurrent = gCommands.get();
}

std::string RunAndCapture(const std::vector<std::string>& args)
{
    if (args.empty())
        throw std::runtime_error("popen() failed!");
    std::vector<char*> argv = ArgvOf(args);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("popen() failed!");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t child = -1;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        throw std::runtime_error("popen() failed!");
    }
    std::string output;
    char buffer[128];
    for (;;)
    {
        ssize_t got = read(pipeFds[0], buffer, sizeof(buffer) - 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    WaitFor(child);
    return output;
}

std::string SystemCmdResult(const std::string& command)
{
    return RunAndCapture({"bash", "-c", command});
}

} // namespace kivra_sdl2
