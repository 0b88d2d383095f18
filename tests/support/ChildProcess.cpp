/*
 * Runs a program as a child process, collects its standard output and error into one string, and
 * tracks how it ended. A reader thread drains the pipe, appends under the mutex and wakes the
 * threads waiting for text. The exit state is updated only in Reap, which the status calls reach
 * through Running(), and the mutex does not cover it.
 */
#include "ChildProcess.h"

#include "HelperSpawn.h"
#include "RunProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::vector<std::string>& unset,
                           int endSignal)
{
    std::vector<std::string> env = kivra_test::ChildEnvironment(environment, unset);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    try
    {
        // Standard input is /dev/null, and both output streams share one pipe, so their text is
        // interleaved as it arrives.
        mPid = kivra_test::SpawnHelper(program, args, env, {devNull, out[1], out[1]}, endSignal);
    }
    catch (const std::runtime_error&)
    {
        close(out[0]);
        throw;
    }
    mReader = std::thread(&ChildProcess::ReadOutput, this, out[0]);
}

ChildProcess::~ChildProcess()
{
    if (Running())
    {
        // A direct kill followed by a blocking wait, so no zombie remains.
        kill(mPid, SIGKILL);
        Reap(0);
    }
    // Children of the program may keep the pipe open; the reader ends when the last one closes it.
    if (mReader.joinable())
        mReader.join();
}

void ChildProcess::ReadOutput(int fd)
{
    char buffer[4096];
    for (;;)
    {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::lock_guard<std::mutex> lock(mMutex);
        mOutput.append(buffer, static_cast<size_t>(n));
        mChanged.notify_all();
    }
    close(fd);
}

void ChildProcess::Reap(int options)
{
    // Once collected, the process ID may be reused by the system, so it must not be waited for
    // again.
    if (mEnded || mPid <= 0)
        return;
    int status = 0;
    pid_t got;
    while ((got = waitpid(mPid, &status, options)) < 0 && errno == EINTR)
    {
    }
    // With WNOHANG, waitpid returns 0 while the child still runs, and nothing is recorded.
    if (got != mPid)
        return;
    mEnded = true;
    // Exit with 3 gives code 3 and signal 0; death by SIGKILL gives code -1 and signal 9.
    mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    mTermSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool ChildProcess::Running()
{
    Reap(WNOHANG);
    return mPid > 0 && !mEnded;
}

bool ChildProcess::Signal(int signal)
{
    // Running() reaps first, so an ended child is not signalled.
    return Running() && kill(mPid, signal) == 0;
}

bool ChildProcess::WaitForExit(int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running())
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ChildProcess::Output()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOutput;
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    // Searches everything collected so far, so text that came before the call, or split over two
    // reads, also matches.
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mOutput.find(text) != std::string::npos; });
}
