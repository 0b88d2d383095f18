// Creation and destruction of a client, its worker loop and the optional guard thread.

#include "CaughtExceptions.h"
#include "TMyData.h"

#include "MyUtilsTime.h"
#include "TLogManager.h"

#include <SDL_events.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace cvclientdrv
{

namespace
{
const int kMinPort = 1024;
const int kMaxPort = 65535;
const uint32_t kWatchdogMs = 5000;

void NameThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

const uint32_t kGuardTickMs = 50;

// The worker runs the state machine until it is asked to quit.
void RunWorker(TMyData* d)
{
    NameThread("cvclient:Main");
    MainInThreadCvCli(d);
}

void RunGuard(TMyData* d)
{
    NameThread("cvclient:Guard");
    MainGuardThread(d);
}

bool QuitAsked(std::mutex& mutex, const bool& flag)
{
    std::lock_guard<std::mutex> lock(mutex);
    return flag;
}

void AskToQuit(std::mutex& mutex, std::condition_variable& condition, bool& flag)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        flag = true;
    }
    condition.notify_all();
}

// Blocks for `ms` milliseconds or until the quit flag is set; true when it is.
bool WaitOrQuit(std::mutex& mutex, std::condition_variable& condition, const bool& flag, uint32_t ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    return condition.wait_for(lock, std::chrono::milliseconds(ms), [&] { return flag; });
}

// Milliseconds until MyUtils::IsTime(last, interval, ...) holds (more than `interval` after `last`).
// A replacement tick source (a test's fake clock) moves without notice: then the clock is looked at
// again after a millisecond.
uint32_t MsUntilDue(uint32_t last, uint32_t interval)
{
    const uint32_t elapsed = MyUtils::GetTicks() - last;
    const uint32_t due = elapsed > interval ? 0 : interval + 1 - elapsed;
    return MyUtils::TickSourceReplaced() ? std::min<uint32_t>(due, 1) : due;
}
} // namespace

uint32_t TickStamp()
{
    const uint32_t now = MyUtils::GetTicks();
    return now == 0 ? 1 : now;
}

void PrintLine(const TMyData* d, const char* level, const char* text, bool lineEnd)
{
    std::printf("%s: [%s:%d]: %s%s", level, d->RpcSrvIP.c_str(), d->Port, text, lineEnd ? "\n" : "");
    std::fflush(stdout);
}

ThInst Init(const char* RpcSrvIP, int Port, bool LoadGuardThread)
{
    if (!RpcSrvIP || Port < kMinPort || Port > kMaxPort)
        return nullptr;

    // Every resource exists before any thread starts.
    std::unique_ptr<TMyData> d;
    try
    {
        d.reset(new TMyData(RpcSrvIP, Port));
        d->NextState = stateInit;
        d->PreviusState = nullptr;
        d->PollTime = 100;
        if (LoadGuardThread)
            d->pQuitGuardThreadMutex.reset(new std::mutex);
    }
    catch (...)
    {
        MyUtils::ReportCaught("cvclient: making a client");
        return nullptr;
    }

    TMyData* raw = d.get();
    try
    {
        d->SAThread = std::thread(RunWorker, raw);
        PrintLine(raw, "Important", "Thread started");
    }
    catch (...)
    {
        // A client without a worker keeps its start values.
        PrintLine(raw, "Error", "Error creating thread");
        MyUtils::ReportCaught("cvclient: starting the worker");
    }

    if (LoadGuardThread)
    {
        try
        {
            d->GuardThread = std::thread(RunGuard, raw);
            PrintLine(raw, "Important", "Guard Thread started");
        }
        catch (...)
        {
            PrintLine(raw, "Error", "Error creating guard thread");
            MyUtils::ReportCaught("cvclient: starting the guard");
        }
    }
    else
        PrintLine(raw, "Normal", "Guard Thread disabled in configuration");
    return d.release();
}

void Destroy(ThInst hInst)
{
    TMyData* d = Data(hInst);
    if (!d)
        return;
    if (d->GuardThread.joinable())
    {
        PrintLine(d, "Normal", "Waiting for guard thread to finish");
        AskToQuit(*d->pQuitGuardThreadMutex, d->QuitGuardThreadCondition, d->QuitGuardThread);
        d->GuardThread.join();
        PrintLine(d, "Normal", "Guard thread terminated");
    }
    PrintLine(d, "Normal", "Waiting for main thread to finish");
    AskToQuit(d->QuitThreadMutex, d->QuitThreadCondition, d->QuitThread);
    if (d->SAThread.joinable())
        d->SAThread.join();
    PrintLine(d, "Normal", "Main thread terminated");

    // The queue owns the commands handed to it; none of them is sent any more.
    std::deque<TRpcCommand*> queued;
    {
        std::lock_guard<std::mutex> lock(d->RpcCommandQueueMutex);
        queued.swap(d->RpcCommandQueue);
    }
    for (TRpcCommand* command : queued)
        if (command && command->GiveUp())
            delete command;
    delete d;
}

void SetNextState(TMyData* d, TpSAFunction state)
{
    if (!d || !state)
        return;
    d->PreviusState = d->NextState;
    d->NextState = state;
}

int SetPreviousState(TMyData* d)
{
    if (!d || d->NextState == d->PreviusState)
        return -1;
    d->NextState = d->PreviusState;
    return 0;
}

// The worker runs the current state once its PollTime has passed since the state's last run, then
// checks the watchdog; between runs it blocks until the next run is due or a quit is asked.
int MainInThreadCvCli(ThInst hInst)
{
    TMyData* d = Data(hInst);
    if (!d)
        return -1;
    d->ValidResponseTimestamp = TickStamp();
    uint32_t last = TickStamp();
    while (!QuitAsked(d->QuitThreadMutex, d->QuitThread))
    {
        try
        {
            if (MyUtils::IsTime(last, static_cast<uint32_t>(d->PollTime), true) && d->NextState)
            {
                d->NextState(d);
                if (MyUtils::IsTime(d->ValidResponseTimestamp, kWatchdogMs, false) &&
                    d->NextState != stateCommunicationError)
                {
                    FreeStateData(d);
                    kivra_sdl2::logman::WriteLog(0, 0, "cvclient main Timeout occoured");
                    SetNextState(d, stateCommunicationError);
                }
            }
        }
        catch (...)
        {
            // A state that throws is run again on a later tick.
            MyUtils::ReportCaught("cvclient worker: polling state");
        }
        ++d->LoopPasses;
        WaitOrQuit(d->QuitThreadMutex, d->QuitThreadCondition, d->QuitThread,
                   MsUntilDue(last, static_cast<uint32_t>(d->PollTime)));
    }
    return 0;
}

int MainGuardThread(ThInst hInst)
{
    TMyData* d = Data(hInst);
    if (!d || !d->pQuitGuardThreadMutex)
        return -1;
    while (!WaitOrQuit(*d->pQuitGuardThreadMutex, d->QuitGuardThreadCondition, d->QuitGuardThread, kGuardTickMs))
    {
    }
    return 0;
}

int PostSDLEvent(int code, void* data1, void* data2)
{
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    event.user.data1 = data1;
    event.user.data2 = data2;
    return SDL_PushEvent(&event);
}

} // namespace cvclientdrv
