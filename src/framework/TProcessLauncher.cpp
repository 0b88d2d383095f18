#include "TProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kivra_sdl2
{

namespace
{

// The argument vector as exec wants it, built before any fork (a child of a threaded process may
// not allocate).
std::vector<char*> ArgvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

void CloseBoth(int fds[2])
{
    close(fds[0]);
    close(fds[1]);
}

// The exit status of a child once it has ended; -1 when it did not exit normally.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[512];
    for (;;)
    {
        ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// The file actions and attributes of one posix_spawn: the child's output and an empty signal mask.
class TSpawnSetup
{
public:
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&mActions);
        posix_spawnattr_init(&mAttributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&mAttributes, &none);
        posix_spawnattr_setflags(&mAttributes, POSIX_SPAWN_SETSIGMASK);
    }
    ~TSpawnSetup()
    {
        posix_spawnattr_destroy(&mAttributes);
        posix_spawn_file_actions_destroy(&mActions);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;

    void DiscardOutput()
    {
        posix_spawn_file_actions_addopen(&mActions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&mActions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    void OutputTo(int fd) { posix_spawn_file_actions_adddup2(&mActions, fd, STDOUT_FILENO); }

    // 0 and the child's id, or the errno of the failed start (the exec's own failure included).
    int Spawn(std::vector<char*>& argv, pid_t& child) const
    {
        return posix_spawnp(&child, argv[0], &mActions, &mAttributes, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t mActions;
    posix_spawnattr_t mAttributes;
};

TChildResult Failed(int error)
{
    TChildResult result;
    result.error = error;
    return result;
}

void SleepSeconds(unsigned seconds)
{
    timespec rest{static_cast<time_t>(seconds), 0};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
}

// In the forked child only: execs the program, and on failure writes errno to the reporting pipe.
[[noreturn]] void ExecOrReport(const std::vector<char*>& argv, const sigset_t& none, int reportFd,
                               unsigned delaySeconds)
{
    sigprocmask(SIG_SETMASK, &none, nullptr);
    SleepSeconds(delaySeconds);
    execvp(argv[0], argv.data());
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof(error));
    (void)ignored;
    _exit(127);
}

// The errno a detached child reported before its exec failed; 0 when the pipe closed without one
// (the exec succeeded).
int ReportedExecError(int readFd)
{
    int error = 0;
    ssize_t got;
    while ((got = read(readFd, &error, sizeof(error))) < 0 && errno == EINTR)
    {
    }
    return got == static_cast<ssize_t>(sizeof(error)) ? error : 0;
}

} // namespace

TChildResult RunChild(const std::vector<std::string>& args, TChildOutput output)
{
    if (args.empty())
        return Failed(EINVAL);
    std::vector<char*> argv = ArgvOf(args);
    TSpawnSetup setup;
    int captured[2] = {-1, -1};
    if (output == TChildOutput::Discarded)
        setup.DiscardOutput();
    if (output == TChildOutput::Captured)
    {
        if (pipe2(captured, O_CLOEXEC) != 0)
            return Failed(errno);
        setup.OutputTo(captured[1]);
    }
    pid_t child = -1;
    const int spawnError = setup.Spawn(argv, child);
    if (output == TChildOutput::Captured)
        close(captured[1]);
    TChildResult result;
    if (spawnError == 0 && output == TChildOutput::Captured)
        result.output = ReadToEnd(captured[0]);
    if (output == TChildOutput::Captured)
        close(captured[0]);
    if (spawnError != 0)
        return Failed(spawnError);
    result.started = true;
    result.exitStatus = WaitFor(child);
    return result;
}

TChildResult StartDetachedChild(const std::vector<std::string>& args, unsigned delaySeconds)
{
    if (args.empty())
        return Failed(EINVAL);
    // Everything the children use is made before fork: between fork and exec only calls that are
    // safe in a child of a threaded process.
    std::vector<char*> argv = ArgvOf(args);
    sigset_t none;
    sigemptyset(&none);
    int execReport[2];
    if (pipe2(execReport, O_CLOEXEC) != 0)
        return Failed(errno);

    pid_t middle = fork();
    if (middle < 0)
    {
        const int error = errno;
        CloseBoth(execReport);
        return Failed(error);
    }
    if (middle == 0)
    {
        // The program's parent leaves at once, so the program belongs to init and needs no reaping.
        setsid();
        pid_t program = fork();
        if (program == 0)
            ExecOrReport(argv, none, execReport[1], delaySeconds);
        _exit(program < 0 ? 1 : 0);
    }
    close(execReport[1]);
    const bool forked = WaitFor(middle) == 0;
    // With a delay the exec comes later: the pipe is not read (a failure then ends only that child).
    const int execError = forked && delaySeconds == 0 ? ReportedExecError(execReport[0]) : 0;
    close(execReport[0]);
    if (!forked)
        return Failed(EAGAIN);
    if (execError != 0)
        return Failed(execError);
    TChildResult result;
    result.started = true;
    return result;
}

} // namespace kivra_sdl2
