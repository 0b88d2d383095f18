#pragma once
// A program started in the background for one test, with extra environment variables; what it
// writes on standard output and standard error is collected while it runs. The test can wait for a
// text, send signals and wait for the end. A process still running at destruction is killed, and
// the process gets endSignal when the test program ends before it (see HelperSpawn.h).

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class ChildProcess
{
public:
    // environment entries are "NAME=value" and replace variables of the same name; unset lists
    // names to remove. Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, const std::vector<std::string>& unset = {},
                 int endSignal = SIGKILL);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return mPid; }
    bool Signal(int signal);

    // Waits (real time) until the program has ended; false when it still runs after timeoutMs.
    bool WaitForExit(int timeoutMs);
    bool Running();
    // The exit status of a program that ended normally, -1 otherwise (killed by a signal, running).
    int ExitCode() const { return mExitCode; }
    // The signal that ended it, 0 when none.
    int TermSignal() const { return mTermSignal; }

    // Everything written so far.
    std::string Output();
    // Waits (real time) until the output holds the text; false after timeoutMs.
    bool WaitForOutput(const std::string& text, int timeoutMs);

private:
    void ReadOutput(int fd);
    void Reap(int options);

    pid_t mPid = -1;
    int mExitCode = -1;
    int mTermSignal = 0;
    bool mEnded = false;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mOutput;
    std::thread mReader;
};
