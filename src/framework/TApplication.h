#pragma once
// The one application object of a program: start-up state machine, the main thread's logic loop and
// the draw thread, the two locks that keep them apart, the module registry, deferred calls between
// threads, SDL event intake, and the end of the program (graceful or immediate, signals, restart).
// It is at the same time the log, action, parameter and task manager and the sound facility.

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <queue>
#include <string>
#include <utility>

#include "TActionMan.h"
#include "TAppModule.h"
#include "TLogManager.h"
#include "TParamMan.h"
#include "TSoundMachine.h"
#include "TTaskMan.h"
#include "ThreadSafeProperty.h"

namespace kivra_sdl2
{

class TAppGuiModule;

enum ETerminateType : int32_t
{
    DEFAULT = 0,
    SHUTDOWN = 1,
    RESTART = 2,
};

enum Threads : uint32_t
{
    THREAD_MAIN = 0,
    THREAD_DRAW = 1,
};

enum TFlavour : uint32_t
{
    UNKNOWN_FLAVOUR = 0,
    QUORVEL_FLAVOUR = 1,
    DRENT_FLAVOUR = 2,
    DRENT2_FLAVOUR = 3,
    PELUX_FLAVOUR = 4,
    OXU_FLAVOUR = 5,
    TALV_FLAVOUR = 6,
    TAVRUNE_FLAVOUR = 7,
    VULDEK_FLAVOUR = 8,
    MIRVANO_FLAVOUR = 9,
};

// How long a graceful end waits for the modules' close handshake before it ends at once (milliseconds).
constexpr uint32_t CLOSE_HANDSHAKE_LIMIT_MS = 20000;

class TApplication;

// Points to the application from the start of its constructor to the end of its destructor.
extern TApplication* pApp;
extern TFlavour TerminalFlavour;
// The load data handed to the GUI module's Load while LoadGUI runs; null otherwise.
extern void* GUI_LoadData;
// The result of the GUI module's last Load.
extern int32_t GUI_LoadResult;

// The draw thread's body; returns the last DrawOnce result.
int ApplicationDrawThread(void* pApplication);
// The handler installed for the quit, fatal and power signals.
void QuitSignalHandler(int signal);

class TApplication : public TLogManager, public TActionMan, public TParamMan, public TTaskMan, public TSoundMachine
{
public:
    enum ApplicationState : uint32_t
    {
        APP_INITIALIZING = 0,
        APP_LOADING = 1,
        APP_LOADING_GRAPHICS = 2,
        APP_LOADING_2 = 3,
        APP_STARTUP = 4,
        APP_STARTUP_GRAPHICS = 5,
        APP_RUNNING = 6,
        APP_SHUTTING_DOWN = 7,
        APP_TERMINATE = 8,
        APP_QUIT = 9,
    };

    typedef std::function<void()> DeferredType;
    typedef std::function<void(SDL_Renderer*)> DeferredDrawType;

    TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication() override;

    // Start-up before Run, on the main thread; 0 success. Called by the program, never by the framework.
    virtual int Init() = 0;
    // The end of the program: modules, sound, image library, log; called once, on the draw thread at the
    // end (with both locks held) or by the main loop when there is no GUI module, or on a fatal signal.
    virtual void Destroy();
    // Once by Run, right after the state becomes APP_STARTUP.
    virtual void Startup();
    // Once by the draw thread after start-up; true moves the state on to APP_RUNNING.
    virtual bool SetupGraphics();
    virtual std::string Version();
    virtual std::string Copyright();
    // The application's logic, at most every LogicInterval ms with both locks held; non-zero ends the loop.
    virtual int RunOnce() = 0;
    // One frame on the draw thread; non-zero while running ends the drawing and the program.
    virtual int DrawOnce() = 0;
    virtual void PrintUsage();
    // Takes the next SDL event into LastEvent; 1 when there is one for the caller, 0 when there is none.
    virtual int ProcessNextEvent();
    virtual void PostSDLUserEvent(int32_t UserCode, void* pUserData1, void* pUserData2);
    virtual void PostSDLKeyboardEvent(bool isPressed, int32_t key, SDL_Keymod mod);
    // Posts an Escape press, which the application's event handling takes as the request to quit.
    virtual void Quit();
    // After every state change, on the changing thread, with the state lock held.
    virtual void OnAppStateChanged(ApplicationState newState);
    // Holds the graceful shut-down at its last step until it returns true.
    virtual bool CanExit() const;
    virtual void OnPowerFailure();
    virtual void OnPowerOK();

    // Start-up, then the main loop on the calling thread; the result of MainLoop.
    int32_t Run();
    // The logic loop; the draw thread's result negated, ORed with the last RunOnce result.
    int32_t MainLoop();

    ApplicationState status() const;
    // Moves the state forward to `newState` (a lower or equal state changes nothing).
    void setStatus(ApplicationState newState);
    // One step forward, except from APP_TERMINATE.
    void advanceStatus();
    // Blocks until the state has reached or passed `state`, or the program is terminating.
    void waitForStatus(ApplicationState state) const;

    // Ends the program: gracefully (the modules are asked to close first) or at once.
    void terminate(ETerminateType type, bool bGracefully);
    // The state is beyond APP_RUNNING.
    bool shuttingDown() const;
    ETerminateType GetTerminationType() const { return TerminationType; }
    bool RebootOnExit() const { return mRebootOnExit; }

    void ExecuteActionsAndTasks(bool threadSafe);
    // The log and parameter polls: the parameter result shifted left by 8, ORed with the log result.
    int Poll();

    void lockMainMutex();
    void unlockMainMutex();
    void lockDrawMutex();
    void unlockDrawMutex();
    bool tryLockDrawMutex(uint32_t milliseconds);

    bool IsInMainThread() const;
    bool IsInDrawThread() const;
    // Handles a call from the wrong thread as a fatal error (SIGABRT).
    void ThreadCheck(Threads thread);

    TAppGuiModule* GUI() const { return pAppGUI; }
    int32_t SetTerminalFlavour(std::string flavour);
    const std::string& ClientID() const { return mClientID; }
    void SetClientID(const std::string& clientID);
    uint32_t LogicInterval() const { return mLogicInterval; }
    void SetLogicInterval(uint32_t interval) { mLogicInterval = interval; }
    const std::string& LogFile() const { return mLogFile; }
    void SetLogFile(const std::string& logFile) { mLogFile = logFile; }
    std::string GetBinaryPath() const;
    int32_t CurrentFrequency() const { return mCurrentFreq; }
    uint32_t GetTargetFPS() const { return TargetFPS.getCopy(); }
    uint32_t GetTargetFrequency() const { return TargetFrequency.getCopy(); }
    bool GetVSync() const { return VSync.getCopy(); }
    void SetDisableFunctionKeys(bool disable) { mDisableFunctionKeys = disable; }
    const SDL_Event& GetLastEvent() const { return LastEvent; }
    bool IsComponentLogicCalled() const { return ComponentLogicCalled; }
    // A frame drawn (false) wakes the main loop for its logic.
    void SetComponentLogicCalled(bool called);
    void SetDrawDurationMs(int32_t ms) { DrawDurationMs = ms; }

    // Modules.
    int AddModule(TAppModule* pModule, int32_t priority);
    int DropModule(TAppModule* pModule);
    int DropModule(const std::string& name);
    TAppModule* GetModuleByName(const std::string& name) const;
    // Unloads and deletes every module, last in the list first; the number whose unload threw.
    int DestroyModules();
    // Forgets a module that is being deleted: the GUI pointer and the event listeners.
    void ForgetModule(TAppModule* pModule);
    // Creates the GUI module "GUI1" and registers it; the result of its Init.
    template <class GUIClass> int SetGUI(void* InitData);
    // Has the draw thread load the GUI module and waits for it; the result of its Load.
    int LoadGUI(void* data);

    // Deferred calls and events.
    void Defer(const DeferredType& method, bool evenIfAlreadyInMain = false, bool waitForExecution = false);
    void DeferToDrawRender(DeferredDrawType method, bool evenIfAlreadyInDraw = false);
    void DeferToDraw(DeferredType method, bool evenIfAlreadyInDraw = false);
    void ExecuteDeferredMethods();
    void ExecuteDeferredDrawMethods(SDL_Renderer* renderer);
    void AddEventListener(TAppModule* pModule, bool InsertFirst);
    // While on, a window size change only asks the GUI module to read its size again (see LoadGUI).
    static void KeepWindowSizeEventsOffTheRenderer(bool keep);
    void RemoveEventListener(TAppModule* pModule);

    // Handles one signal for the application; always true. Quit signals start the graceful end (the
    // process then exits with the signal's number), fatal ones write a backtrace and end the process.
    bool SignalHandler(int signal);
    // Acts on the signals the handler recorded since the last call (main thread).
    void ProcessPendingSignals();
    // The quit signal whose number becomes the exit status; 0 when none.
    int QuitSignal() const { return mQuitSignal; }

    // Ends the draw thread: every waiter wakes with the final state and the thread is joined. The
    // destructor calls it; a derived class whose DrawOnce or SetupGraphics uses its own members calls
    // it first in its own destructor.
    void StopDrawThread();

protected:
    friend int ApplicationDrawThread(void* pApplication);

    // The draw thread's own steps.
    int DrawThreadBody();
    void DrawLoop(int& result);
    void EndOfDrawing();
    // Waits for APP_TERMINATE; a graceful end whose close handshake is still unanswered after
    // CLOSE_HANDSHAKE_LIMIT_MS (tick counter) is logged with the module it waits for and ended at once.
    void WaitForTheEndOfTheHandshake();
    // The name of the first module (in the handshake's order) that is not ready to exit; empty when all
    // are. Main mutex held.
    std::string ModuleNotReadyToExit() const;
    // Prints the exception being handled the way the loops report what user code threw; they go on.
    static void PrintCaughtException();
    // Destroy, at most once per application.
    void DestroyOnce();
    void HandleFatalSignal(int signal);
    void WakeDeferredWaiters();
    // Moves one start-up step forward; does nothing once the end has begun.
    void advanceStartupStatus();
    void RunCloseHandshake(bool& shutdownStarted);
    // One pass of the main loop; false when the loop is to end.
    bool MainLoopPass(class TLoopPacer& pacer, int32_t& result, bool& shutdownStarted);
    // The part of a pass that exceptions end: the GUI logic, RunOnce, normal actions and tasks; true when
    // the state became APP_TERMINATE.
    bool GuardedLogic(uint32_t& t, int32_t& result);
    // Milliseconds from tick `now` until the main loop has work: 0 when it has some now, or when it
    // is not running; else until RunOnce or a timed task of its own is due, whichever comes first.
    uint32_t MsUntilMainLoopWork(uint32_t now);
    // After a pass: sleeps while the loop has no work for longer than its period (until the work is due
    // or another thread hands some in).
    void SleepWhileIdle(uint32_t periodMs);
    bool HasDeferredCalls();

    std::atomic<SDL_threadID> ThreadID_DrawThread;
    uint32_t mLogicInterval;
    std::atomic<bool> mIsExecutingMainDeferredMethods;
    std::queue<std::pair<DeferredType, SDL_sem*>> mDeferredQueue;
    std::atomic<int32_t> mCurrentFreq;
    SDL_threadID ThreadID_MainThread;
    std::atomic<bool> mIsExecutingDeferredMethods;
    std::queue<DeferredDrawType> mDeferToDrawQueue;
    std::atomic<bool> ComponentLogicCalled;
    std::atomic<int32_t> DrawDurationMs, LogDurationMs, ParamDurationMs, TaskDurationMs, ActionDurationMs,
        RunDurationMs, LogicDurationMs;
    uint32_t AppStartTicks;
    std::atomic<ETerminateType> TerminationType;
    ThreadSafeProperty<bool> VSync;
    ThreadSafeProperty<uint32_t> TargetFPS;
    ThreadSafeProperty<uint32_t> TargetFrequency;
    bool mRebootOnExit;
    SDL_Event LastEvent;
    bool mDisableFunctionKeys;
    TAppGuiModule* pAppGUI;
    std::string mLogFile;
    std::list<std::pair<TAppModule*, int32_t>> ModuleList;
    std::string mClientID;
    std::list<TAppModule*> EventListenerList;
    std::list<TAppModule*>::iterator EventListenerListIterator;
    SDL_mutex* mpMainMutex;
    SDL_mutex* mpDeferQueueMutex;
    SDL_Thread* mpDrawThread;
    std::recursive_timed_mutex mDrawMutex;
    SDL_mutex* mpDeferDrawQueueMutex;
    int32_t mSwipeDist;
    ThreadSafeProperty<ApplicationState> mAppStatus;

private:
    // State waiters: every waiter wakes on every change (a condition variable, not a semaphore that a
    // single waiter could take for itself).
    mutable std::mutex mStatusWaitMutex;
    mutable std::condition_variable mStatusWaiter;
    // The state as last set, written by setStatus under the state's lock right after the state itself:
    // what status() and the waiters read.
    std::atomic<ApplicationState> mStatusSeen;
    // Run has begun (the main thread is in its loops), or the object is being destroyed.
    bool mRunEntered;
    bool mDestroying;
    // The GUI module as a module, for the registry.
    TAppModule* mpGUIModule;
    std::atomic<bool> mDestroyCalled;
    std::atomic<int> mQuitSignal;
    std::atomic<bool> mFatalSignal{false};
    std::atomic<bool> mDrawThreadJoined;
    // Set when the main loop has ended: no later deferred call waits (guarded by mpDeferQueueMutex).
    bool mDeferQueueClosed = false;
    // Main-loop bookkeeping between passes.
    uint32_t mPassStart = 0;
    uint32_t mLastRunOnce = 0;
    uint32_t mLastFrequencyUpdate = 0;
    uint32_t mPassCounter = 0;
    double mSecondsSinceUpdate = 0.0;
};

template <class GUIClass> int TApplication::SetGUI(void* InitData)
{
    lockDrawMutex();
    GUIClass* gui = new GUIClass();
    pAppGUI = gui;
    mpGUIModule = gui;
    int result = gui->Init(this, "GUI1", InitData, -1);
    if (result != 0)
    {
        // A module the registry refused belongs to nobody: do not keep it.
        bool registered = false;
        for (const auto& entry : ModuleList)
            registered = registered || entry.first == gui;
        if (!registered)
        {
            pAppGUI = nullptr;
            mpGUIModule = nullptr;
            delete gui;
        }
        terminate(DEFAULT, false);
    }
    advanceStartupStatus();
    unlockDrawMutex();
    return result;
}

} // namespace kivra_sdl2
