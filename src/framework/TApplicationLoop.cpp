// The application's two loops: start-up and the main loop on the main thread, and the draw thread.

#include "CaughtExceptions.h"
#include "TApplication.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>

#include "MyUtils.h"
#include "TAppGuiModule.h"
#include "TDrawThread.h"
#include "TLoopBeats.h"
#include "TLoopPacer.h"
#include "TMainLoopWake.h"

namespace kivra_sdl2
{

namespace
{

void SleepMs(uint32_t ms)
{
    timespec request{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal (the quit signal among them) only cuts the sleep short: the pass goes on, and that
    // is no failure.
    if (nanosleep(&request, nullptr) != 0 && errno != EINTR)
        std::cout << "Nano sleep system call failed!" << std::endl;
}

} // namespace

void TApplication::PrintCaughtException()
{
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        std::cout << "Std exception: " << e.what() << std::endl;
    }
    catch (...)
    {
        // Only the console's echo: every caller has reported it (ReportCaught) already.
        std::cout << "Unknown exception" << std::endl;
    }
}

int32_t TApplication::Run()
{
    {
        std::lock_guard<std::mutex> lock(mStatusWaitMutex);
        mRunEntered = true;
    }
    mStatusWaiter.notify_all();

    // A quit signal that came during Init is acted on before the program powers up.
    ProcessPendingSignals();
    advanceStartupStatus();
    AppStartTicks = MyUtils::GetTicks();
    if (!shuttingDown())
        Startup();
    do
    {
        lockMainMutex();
        ProcessPendingSignals();
        ProcessActions();
        ExecuteActions(ACTION_THREAD_SAFE);
        ExecuteActions(ACTION_ASYNC);
        ProcessTasks(TASK_THREAD_SAFE);
        TParamMan::Poll();
        TLogManager::Poll();
        unlockMainMutex();
    } while (status() <= APP_LOADING_2);

    if (pAppGUI)
        advanceStartupStatus();
    else if (!shuttingDown())
        setStatus(APP_RUNNING);
    return MainLoop();
}

int32_t TApplication::MainLoop()
{
    uint32_t frequency = TargetFrequency.getCopy();
    TLoopPacer pacer(frequency > 0 ? 1000 / frequency : 1);
    int32_t result = 0;
    bool shutdownStarted = false;
    mLastRunOnce = mLastFrequencyUpdate = MyUtils::GetTicks();
    mPassCounter = 0;
    mSecondsSinceUpdate = 0.0;

    while (result == 0)
    {
        if (!MainLoopPass(pacer, result, shutdownStarted))
            break;
    }
    TLoopBeats::Instance().Ending.store(true);

    // The loop may have ended without a termination (a RunOnce result): the drawing must end too, or the
    // draw thread would never be joined.
    setStatus(APP_TERMINATE);
    int drawResult = 0;
    if (mpDrawThread && !mDrawThreadJoined.exchange(true))
        SDL_WaitThread(mpDrawThread, &drawResult);
    mpDrawThread = nullptr;
    DestroyOnce();
    setStatus(APP_QUIT);
    WakeDeferredWaiters();

    int quitSignal = mQuitSignal;
    if (quitSignal != 0)
    {
        std::fflush(nullptr);
        std::exit(quitSignal);
    }
    return -drawResult | result;
}

bool TApplication::MainLoopPass(TLoopPacer& pacer, int32_t& result, bool& shutdownStarted)
{
    lockMainMutex();
    ProcessPendingSignals();
    uint32_t t = MyUtils::GetTicks();
    if (status() == APP_RUNNING)
    {
        mSecondsSinceUpdate = (t - mLastFrequencyUpdate) * 0.001;
        uint32_t sleep = pacer.SleepBefore(t);
        if (sleep > 0)
        {
            uint32_t before = t;
            SleepMs(sleep);
            t = MyUtils::GetTicks();
            pacer.Slept(t - before);
        }
    }
    pacer.PassStarts(t);
    mPassStart = t;
    if (status() == APP_TERMINATE)
    {
        unlockMainMutex();
        return false;
    }

    RunDurationMs = 0;
    TaskDurationMs = 0;
    ActionDurationMs = 0;
    ProcessActions();
    if (status() == APP_TERMINATE)
    {
        unlockMainMutex();
        return false;
    }

    if (tryLockDrawMutex(pacer.Period()))
    {
        DrawDurationMs = 0;
        ExecuteDeferredMethods();
        if (status() == APP_TERMINATE)
        {
            unlockDrawMutex();
            unlockMainMutex();
            return false;
        }
        bool terminated = false;
        try
        {
            terminated = GuardedLogic(t, result);
        }
        catch (...)
        {
            MyUtils::ReportCaught("TApplication: main loop logic");
            PrintCaughtException();
        }
        unlockDrawMutex();
        if (terminated)
        {
            unlockMainMutex();
            return false;
        }
    }

    // (A state that calls for nothing here needs no lock to be seen: a change right after it is read is
    // acted on in the next pass, as one right after the locked look would be.)
    const ApplicationState seen = status();
    if (seen == APP_TERMINATE || seen == APP_SHUTTING_DOWN)
    {
        ScopedLock stateLock(mAppStatus);
        ApplicationState state = &mAppStatus;
        if (state == APP_TERMINATE)
        {
            stateLock.Release();
            unlockMainMutex();
            return false;
        }
        if (state == APP_SHUTTING_DOWN)
        {
            TLoopBeats::Instance().Ending.store(true);
            RunCloseHandshake(shutdownStarted);
        }
    }

    ExecuteActionsAndTasks(true);
    ExecuteActions(ACTION_ASYNC);
    uint32_t beforeParams = MyUtils::GetTicks();
    TParamMan::Poll();
    uint32_t beforeLog = MyUtils::GetTicks();
    ParamDurationMs = static_cast<int32_t>(beforeLog - beforeParams);
    TLogManager::Poll();
    LogDurationMs = static_cast<int32_t>(MyUtils::GetTicks() - beforeLog);
    ++mPassCounter;
    TLoopBeats::Instance().MainLoopPasses.fetch_add(1, std::memory_order_release);
    unlockMainMutex();
    SleepWhileIdle(pacer.Period());
    return true;
}

uint32_t TApplication::MsUntilMainLoopWork(uint32_t now)
{
    if (status() != APP_RUNNING)
        return 0;
    // A drawn frame waits for its logic; actions, deferred calls and tasks handed in wait to run.
    if ((pAppGUI && !ComponentLogicCalled) || MainLoopHasActions() || HasDeferredCalls())
        return 0;
    const uint32_t sinceRunOnce = now - mLastRunOnce;
    uint32_t until = sinceRunOnce >= mLogicInterval ? 0 : mLogicInterval - sinceRunOnce;
    until = std::min(until, MsUntilDue(TASK_NORMAL, now));
    return std::min(until, MsUntilDue(TASK_THREAD_SAFE, now));
}

void TApplication::SleepWhileIdle(uint32_t periodMs)
{
    // An unpaced loop (a period of 0) never sleeps.
    if (periodMs == 0)
        return;
    const uint32_t idle = MsUntilMainLoopWork(MyUtils::GetTicks());
    // Within a period the pacer's own sleep before the next pass does.
    if (idle > periodMs)
        TMainLoopWake::Instance().Sleep(idle);
}

bool TApplication::GuardedLogic(uint32_t& t, int32_t& result)
{
    if (pAppGUI)
    {
        if (!ComponentLogicCalled)
        {
            pAppGUI->mainLogic();
            t = MyUtils::GetTicks();
            LogicDurationMs = static_cast<int32_t>(t - mPassStart);
            ComponentLogicCalled = true;
        }
        else
            LogicDurationMs = 0;
    }
    if (mSecondsSinceUpdate >= 1.0)
    {
        mLastFrequencyUpdate = t;
        mCurrentFreq = static_cast<int32_t>(std::floor(mPassCounter / mSecondsSinceUpdate));
        mPassCounter = 0;
    }
    if (t - mLastRunOnce >= mLogicInterval)
    {
        result = RunOnce();
        mLastRunOnce = t;
        RunDurationMs = static_cast<int32_t>(MyUtils::GetTicks() - t);
    }
    if (status() == APP_TERMINATE)
        return true;
    ExecuteActionsAndTasks(false);
    return false;
}

void TApplication::RunCloseHandshake(bool& shutdownStarted)
{
    if (!shutdownStarted)
    {
        for (auto it = ModuleList.rbegin(); it != ModuleList.rend(); ++it)
            it->first->RequestClose();
        shutdownStarted = true;
        return;
    }
    for (auto it = ModuleList.rbegin(); it != ModuleList.rend(); ++it)
    {
        if (!it->first->ReadyToExit())
            return;
        it->first->Close();
    }
    if (CanExit())
        advanceStatus();
}

int ApplicationDrawThread(void* pApplication)
{
    return static_cast<TApplication*>(pApplication)->DrawThreadBody();
}

int TApplication::DrawThreadBody()
{
    ThreadID_DrawThread = SDL_ThreadID();
    int result = 0;
    waitForStatus(APP_LOADING);
    {
        std::lock_guard<std::mutex> lock(mStatusWaitMutex);
        if (mDestroying)
            return 0;
    }
    if (!pAppGUI)
        return 0;

    waitForStatus(APP_LOADING_GRAPHICS);
    // Once the GUI module has made its window, this thread alone makes SDL render calls until the
    // drawing ends (checked in debug builds).
    std::optional<TDrawThread::Claim> drawing;
    if (!shuttingDown())
    {
        try
        {
            GUI_LoadResult = pAppGUI->Load(GUI_LoadData);
        }
        catch (...)
        {
            GUI_LoadResult = -1;
            MyUtils::ReportCaught("TApplication: loading the GUI module");
            PrintCaughtException();
        }
        if (pAppGUI->GetRenderer())
            drawing.emplace();
        advanceStartupStatus();
    }
    DrawLoop(result);
    EndOfDrawing();
    return result;
}

void TApplication::DrawLoop(int& result)
{
    auto drawOnce = [this]() {
        try
        {
            return DrawOnce();
        }
        catch (...)
        {
            MyUtils::ReportCaught("TApplication: drawing a frame");
            PrintCaughtException();
            return 0;
        }
    };

    // The loader frames until the main loop starts, then SetupGraphics once.
    if (!shuttingDown())
    {
        do
            drawOnce();
        while (status() <= APP_STARTUP);
    }
    if (!shuttingDown())
    {
        bool ready = false;
        try
        {
            ready = SetupGraphics();
        }
        catch (...)
        {
            MyUtils::ReportCaught("TApplication: SetupGraphics");
            PrintCaughtException();
        }
        if (ready)
            advanceStartupStatus();
    }
    if (!shuttingDown())
    {
        do
            drawOnce();
        while (status() <= APP_STARTUP_GRAPHICS);
    }
    while (status() == APP_RUNNING && result == 0)
    {
        result = drawOnce();
        if (result != 0 && !shuttingDown())
            terminate(DEFAULT, false);
    }
}

} // namespace kivra_sdl2
