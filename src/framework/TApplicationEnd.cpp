// The end of the program: the draw thread's end steps (restart or shutdown command, Destroy, SDL),
// stopping the draw thread on destruction, and the signals.

#include "TApplication.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <iostream>
#include <regex>
#include <thread>
#include <unistd.h>

#include "TAppParam.h"
#include "TMachineCommands.h"

namespace kivra_sdl2
{

namespace
{

// Deliveries of each signal that the handler recorded and the main loop has not yet acted on.
std::atomic<int> gPendingSignals[NSIG];

const int QUIT_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
const int POWER_SIGNALS[] = {SIGUSR1, SIGUSR2};

// The draw thread's end and the fatal path wait this long at most for each of the two locks.
const auto LOCK_WAIT_ON_FAULT = std::chrono::milliseconds(1000);

bool IsQuitSignal(int signal)
{
    return signal == SIGHUP || signal == SIGINT || signal == SIGQUIT || signal == SIGTERM;
}

bool IsPowerSignal(int signal)
{
    return signal == SIGUSR1 || signal == SIGUSR2;
}

bool IsFatalSignal(int signal)
{
    return signal == SIGILL || signal == SIGABRT || signal == SIGFPE || signal == SIGSEGV;
}

// Ends the process by the signal's own default action.
[[noreturn]] void DieBySignal(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

bool TryLockFor(SDL_mutex* mutex, std::chrono::milliseconds wait)
{
    auto until = std::chrono::steady_clock::now() + wait;
    while (SDL_TryLockMutex(mutex) != 0)
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

void TApplication::EndOfDrawing()
{
    // A graceful end first lets the main loop finish the modules' close handshake.
    waitForStatus(APP_TERMINATE);
    {
        std::unique_lock<std::mutex> lock(mStatusWaitMutex);
        mStatusWaiter.wait(lock, [this] { return mRunEntered || mDestroying; });
        // Woken by the destructor: the object is going away, and there is nothing left to end.
        if (mDestroying)
            return;
    }

    // A fatal signal ends the process (or reboots the machine) itself: no restart command on top.
    if (mFatalSignal)
        return;
    ETerminateType type = TerminationType;
    if (mRebootOnExit && type == DEFAULT)
    {
        type = RESTART;
        TerminationType = RESTART;
    }
    std::string command;
    if (type == RESTART)
        command = GetParam("SHELL_CMD_RESTART", 15)->AsString();
    else if (type == SHUTDOWN)
        command = GetParam("SHELL_CMD_SHUTDOWN", 15)->AsString();
    if (!command.empty())
        MachineCommands().RunShellInBackground(command, 2);

    lockDrawMutex();
    lockMainMutex();
    KeepWindowSizeEventsOffTheRenderer(false);
    try
    {
        DestroyOnce();
    }
    catch (...)
    {
        PrintCaughtException();
    }
    unlockMainMutex();
    unlockDrawMutex();

    SDL_Quit();
    if (!command.empty())
        MachineCommands().RunShell(command);
}

void TApplication::StopDrawThread()
{
    {
        std::lock_guard<std::mutex> lock(mStatusWaitMutex);
        mDestroying = true;
    }
    setStatus(APP_QUIT);
    mStatusWaiter.notify_all();
    if (mpDrawThread && !mDrawThreadJoined.exchange(true))
        SDL_WaitThread(mpDrawThread, nullptr);
    mpDrawThread = nullptr;
}

void TApplication::ProcessPendingSignals()
{
    for (int signal : QUIT_SIGNALS)
        if (gPendingSignals[signal].exchange(0) > 0)
            SignalHandler(signal);
    for (int signal : POWER_SIGNALS)
        for (int count = gPendingSignals[signal].exchange(0); count > 0; --count)
            SignalHandler(signal);
}

bool TApplication::SignalHandler(int signal)
{
    if (IsPowerSignal(signal))
    {
        logman::WriteLog(0, 0, "Signal power status(%d) received.\n", signal);
        if (signal == SIGUSR1)
            OnPowerFailure();
        else
            OnPowerOK();
        return true;
    }
    logman::WriteLog(0, 0, "Signal %d received. Exiting...\n", signal);
    if (IsQuitSignal(signal))
    {
        int none = 0;
        mQuitSignal.compare_exchange_strong(none, signal);
        terminate(DEFAULT, true);
        return true;
    }
    HandleFatalSignal(signal);
    return true;
}

void TApplication::HandleFatalSignal(int signal)
{
    mFatalSignal = true;
    void* frames[20];
    int count = backtrace(frames, 20);
    char** descriptions = backtrace_symbols(frames, count);
    std::fprintf(stderr, "Error: signal %d:\n", signal);
    if (count > 1)
        logman::WriteLog(0, 0, "%s", "================== BACKTRACE ==================");
    logman::Poll();
    sync();

    static const std::regex FRAME("([^\\(]*)\\(([^\\)]*)\\).?\\[([^\\]]*)\\]", std::regex::ECMAScript);
    for (int i = 0; descriptions && i < count; ++i)
    {
        std::cmatch match;
        if (!std::regex_search(descriptions[i], match, FRAME))
            continue;
        std::string file = match[1].str();
        std::string offset = match[2].length() > 0 ? match[2].str() : match[3].str();
        std::string address = match[3].str();
        logman::WriteLog(0, 0, "(%d) %s (%s) [%s]", i, file.c_str(), offset.c_str(), address.c_str());
        std::string resolved;
        try
        {
            resolved = RunAndCapture({"addr2line", offset, "-e", file});
        }
        catch (const std::exception& e)
        {
            resolved = e.what();
        }
        logman::WriteLog(0, 0, "(%d) %s", i, resolved.c_str());
    }
    if (count > 1)
        logman::WriteLog(0, 0, "%s", "================ BACKTRACE END ================");
    if (mRebootOnExit)
        logman::WriteLog(0, 0, "%s", "================ WILL REBOOT ON EXIT!!!!! ================");
    logman::Poll();
    sync();
    std::free(descriptions);

    terminate(DEFAULT, false);
    // Destroy only with both locks, so it never frees what a frame or a pass in another thread is
    // using; the faulting thread may hold them itself (both are recursive).
    if (mDrawMutex.try_lock_for(LOCK_WAIT_ON_FAULT))
    {
        if (TryLockFor(mpMainMutex, LOCK_WAIT_ON_FAULT))
        {
            DestroyOnce();
            unlockMainMutex();
        }
        unlockDrawMutex();
    }

    if (mRebootOnExit)
        MachineCommands().Reboot();
    // Reboot off, or the reboot did not happen: never return into the fault.
    DieBySignal(signal);
}

void QuitSignalHandler(int signal)
{
    int savedErrno = errno;
    TApplication* app = pApp;
    if (IsFatalSignal(signal))
    {
        if (app)
            app->SignalHandler(signal);
        logman::WriteLog(7, 0, "Signal %d received. Exiting...\n", signal);
        logman::Poll();
        sync();
        DieBySignal(signal);
    }
    if (!app)
    {
        logman::WriteLog(7, 0, "Signal %d received. Exiting...\n", signal);
        logman::Poll();
        sync();
        if (signal == SIGTERM)
            abort();
        errno = savedErrno;
        return;
    }
    // The main loop acts on it.
    if (signal > 0 && signal < NSIG)
        gPendingSignals[signal].fetch_add(1);
    errno = savedErrno;
}

} // namespace kivra_sdl2
