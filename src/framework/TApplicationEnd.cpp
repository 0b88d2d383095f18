// The end of the program: the draw thread's end steps (restart or shutdown command, Destroy, SDL),
// stopping the draw thread on destruction, and the signals.

#include "CaughtExceptions.h"
#include "TApplication.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "FatalSignalPath.h"
#include "MyUtilsTime.h"
#include "TAppParam.h"
#include "TMachineCommands.h"
#include "TMainLoopWake.h"

namespace kivra_sdl2
{

namespace
{

// Deliveries of each signal that the handler recorded and the main loop has not yet acted on.
std::atomic<int> gPendingSignals[NSIG];

const int QUIT_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
const int POWER_SIGNALS[] = {SIGUSR1, SIGUSR2};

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

} // namespace

std::string TApplication::ModuleNotReadyToExit() const
{
    for (auto it = ModuleList.rbegin(); it != ModuleList.rend(); ++it)
        if (!it->first->ReadyToExit())
            return it->first->GetName();
    return std::string();
}

void TApplication::WaitForTheEndOfTheHandshake()
{
    const auto RECHECK = std::chrono::milliseconds(10);
    bool handshakeSeen = false;
    uint32_t handshakeStart = 0;
    {
        std::unique_lock<std::mutex> lock(mStatusWaitMutex);
        for (;;)
        {
            ApplicationState seen = mStatusSeen;
            if (seen >= APP_TERMINATE)
                return;
            if (seen == APP_SHUTTING_DOWN)
            {
                uint32_t now = MyUtils::GetTicks();
                if (!handshakeSeen)
                {
                    handshakeSeen = true;
                    handshakeStart = now;
                }
                else if (now - handshakeStart >= CLOSE_HANDSHAKE_LIMIT_MS)
                    break;
            }
            mStatusWaiter.wait_for(lock, RECHECK);
        }
    }
    // The handshake did not finish in time: say who holds it up, then end at once (the main loop leaves
    // at its next check), keeping the kind of end that was asked for.
    lockMainMutex();
    std::string waiting = ModuleNotReadyToExit();
    if (waiting.empty())
        waiting = CanExit() ? "nothing" : "the application";
    logman::WriteLog(0, 0, "Graceful end: no answer from %s within %u ms, ending now.", waiting.c_str(),
                     CLOSE_HANDSHAKE_LIMIT_MS);
    terminate(TerminationType, false);
    unlockMainMutex();
}

void TApplication::EndOfDrawing()
{
    // A graceful end first lets the main loop finish the modules' close handshake, for a bounded time.
    WaitForTheEndOfTheHandshake();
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
        // The log may be gone by now: then it is counted and echoed on the console only.
        MyUtils::ReportCaught("TApplication: destroying the modules");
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
    if (!IsQuitSignal(signal))
    {
        // Fatal: this may run inside the signal handler, so nothing here allocates or locks.
        HandleFatalSignal(signal);
        return true;
    }
    logman::WriteLog(0, 0, "Signal %d received. Exiting...\n", signal);
    int none = 0;
    mQuitSignal.compare_exchange_strong(none, signal);
    terminate(DEFAULT, true);
    return true;
}

void TApplication::HandleFatalSignal(int signal)
{
    mFatalSignal = true;
    EndOnFatalSignal(signal, mRebootOnExit);
}

void QuitSignalHandler(int signal)
{
    int savedErrno = errno;
    TApplication* app = pApp;
    if (IsFatalSignal(signal))
    {
        if (app)
            app->SignalHandler(signal);
        EndOnFatalSignal(signal, false);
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
    TMainLoopWake::Instance().Nudge();
    errno = savedErrno;
}

} // namespace kivra_sdl2
