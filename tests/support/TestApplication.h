#pragma once
// An application and a module for framework tests. Every hook can be replaced by a function, and what
// the framework calls is written to an EventTrail (so a child process can report it too).
//
// Without a GUI module the application moves itself past the loading states in Init, as a program
// without drawing must. Its default DrawOnce stands in for the GUI module's frame: under the draw lock
// it runs the deferred draw calls, draw actions and draw tasks while running, and clears the
// main-loop logic flag.

#include <SDL.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "EventTrail.h"
#include "StandInFrame.h"
#include "TAppModule.h"
#include "TApplication.h"

class TestApplication : public kivra_sdl2::TApplication
{
public:
    explicit TestApplication(const EventTrail* trail = nullptr) : mTrail(trail) {}
    // The hooks below are members: the draw thread must be gone before they are.
    ~TestApplication() override { StopDrawThread(); }

    std::function<int()> onInit;
    std::function<int()> onRunOnce;
    std::function<int()> onDrawOnce;
    std::function<bool()> onSetupGraphics;
    std::function<bool()> onCanExit;
    std::function<void()> onStartup;
    std::function<void(ApplicationState)> onStateChanged;

    std::atomic<int> runOnceCalls{0};
    std::atomic<int> drawOnceCalls{0};
    std::atomic<int> destroyCalls{0};
    std::atomic<int> powerFailures{0};
    std::atomic<int> powerRestored{0};
    std::atomic<bool> powerHooksOffMain{false};

    int Init() override
    {
        Note("Init");
        if (onInit)
            return onInit();
        setStatus(APP_LOADING_2);
        return 0;
    }

    int RunOnce() override
    {
        ++runOnceCalls;
        return onRunOnce ? onRunOnce() : 0;
    }

    int DrawOnce() override
    {
        ++drawOnceCalls;
        if (onDrawOnce)
            return onDrawOnce();
        return StandInFrame();
    }

    int StandInFrame() { return ::StandInFrame(*this); }

    bool SetupGraphics() override
    {
        Note("SetupGraphics");
        return onSetupGraphics ? onSetupGraphics() : true;
    }

    void Startup() override
    {
        Note("Startup");
        if (onStartup)
            onStartup();
    }

    bool CanExit() const override { return onCanExit ? onCanExit() : true; }

    void Destroy() override
    {
        ++destroyCalls;
        Note("Destroy");
        TApplication::Destroy();
    }

    void OnAppStateChanged(ApplicationState state) override
    {
        if (onStateChanged)
            onStateChanged(state);
    }

    void OnPowerFailure() override
    {
        ++powerFailures;
        powerHooksOffMain = powerHooksOffMain || !IsInMainThread();
        Note("OnPowerFailure");
    }

    void OnPowerOK() override
    {
        ++powerRestored;
        powerHooksOffMain = powerHooksOffMain || !IsInMainThread();
        Note("OnPowerOK");
    }

    void Note(const std::string& event) const
    {
        if (mTrail)
            mTrail->Add(event);
    }

    // Takes the calling thread for the draw thread, once the real one has recorded itself, so that a
    // test can build and draw components whose operations check for the draw thread.
    void MakeCallerTheDrawThread()
    {
        while (ThreadID_DrawThread.load() == 0)
            std::this_thread::yield();
        ThreadID_DrawThread = SDL_ThreadID();
    }

    // Whether a thread other than the caller could take the draw lock right now.
    bool DrawLockFreeElsewhere()
    {
        return std::async(std::launch::async, [this] {
                   if (!tryLockDrawMutex(0))
                       return false;
                   unlockDrawMutex();
                   return true;
               })
            .get();
    }

private:
    const EventTrail* mTrail;
};

// A module that writes every call of the framework to a trail as "<call> <name>".
class TestModule : public kivra_sdl2::TAppModule
{
public:
    explicit TestModule(const EventTrail* trail = nullptr) : mTrail(trail) {}
    ~TestModule() override { Note("deleted"); }

    std::atomic<bool> ready{true};
    int loadResult = 0;
    int unloadResult = 0;
    bool throwOnUnload = false;
    std::atomic<int> enableHooks{0};
    std::atomic<int> disableHooks{0};

    int Load(void*) override
    {
        Note("Load");
        return loadResult;
    }
    int Unload() override
    {
        Note("Unload");
        if (throwOnUnload)
            throw std::runtime_error("unload failed");
        return unloadResult;
    }
    void RequestClose() override { Note("RequestClose"); }
    bool ReadyToExit() const override
    {
        Note("ReadyToExit");
        return ready;
    }
    int Close() override
    {
        Note("Close");
        return 0;
    }
    void OnEnable() override { ++enableHooks; }
    void OnDisable() override { ++disableHooks; }

    void Note(const std::string& call) const
    {
        if (mTrail)
            mTrail->Add(call + " " + ModuleName);
    }

private:
    const EventTrail* mTrail;
};
