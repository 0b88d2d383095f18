#include "HelperSpawn.h"

#include "RunProgram.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kivra_test
{

namespace
{

// Where exec would find the program (the test program's PATH), found before the fork: the child may
// only make calls that are safe in a copy of a process with many threads.
std::string OnPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;)
    {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            return program; // exec reports it missing
        start = end + 1;
    }
}

// Makes `from` the descriptor `to` of the child, open across exec.
bool Redirect(int from, int to)
{
    if (from < 0)
        return true;
    if (from != to)
        return dup2(from, to) == to;
    const int flags = fcntl(to, F_GETFD);
    return flags >= 0 && fcntl(to, F_SETFD, flags & ~FD_CLOEXEC) == 0;
}

// The helper's ends of its streams, each closed once in this process.
void CloseStreams(const THelperStreams& streams)
{
    const int fds[] = {streams.In, streams.Out, streams.Err};
    for (size_t i = 0; i < 3; ++i)
        if (fds[i] >= 0 && (i < 1 || fds[i] != fds[0]) && (i < 2 || fds[i] != fds[1]))
            close(fds[i]);
}

// In the child, between fork and exec. What fails is written to errorPipe as errno.
[[noreturn]] void ExecTied(const char* path, char* const argv[], char* const envp[], const THelperStreams& streams,
                           int endSignal, pid_t parent, int errorPipe)
{
    const bool tied = prctl(PR_SET_PDEATHSIG, endSignal) == 0;
    // A parent that ended before the request sends nothing any more.
    if (tied && getppid() != parent)
        _exit(127);
    if (tied && Redirect(streams.In, 0) && Redirect(streams.Out, 1) && Redirect(streams.Err, 2))
    {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(path, argv, envp);
    }
    const int error = errno;
    (void)!write(errorPipe, &error, sizeof error);
    _exit(127);
}

} // namespace

pid_t SpawnHelper(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const THelperStreams& streams, int endSignal)
{
    const std::string path = OnPath(program);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = environment;
    std::vector<char*> argv = PointerList(argStrings);
    std::vector<char*> envp = PointerList(envStrings);

    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
    {
        CloseStreams(streams);
        throw std::runtime_error("Cannot start " + program + ": " + std::strerror(errno));
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        ExecTied(path.c_str(), argv.data(), envp.data(), streams, endSignal, parent, errors[1]);
    const int forkError = errno;
    close(errors[1]);
    CloseStreams(streams);
    if (pid < 0)
    {
        close(errors[0]);
        throw std::runtime_error("Cannot start " + program + ": " + std::strerror(forkError));
    }
    // Nothing to read once exec has closed the pipe: the helper runs.
    int error = 0;
    ssize_t got;
    while ((got = read(errors[0], &error, sizeof error)) < 0 && errno == EINTR)
    {
    }
    close(errors[0]);
    if (got <= 0)
        return pid;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    throw std::runtime_error("Cannot start " + program + ": " + std::strerror(error));
}

} // namespace kivra_test
