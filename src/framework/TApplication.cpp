#include "TApplication.h"

#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <iostream>
#include <unistd.h>

#include "FatalSignalPath.h"
#include "FlavourNames.h"
#include "MyUtils.h"
#include "TBitmapFont.h"
#include "TMainLoopWake.h"

namespace kivra_sdl2
{

TApplication* pApp = nullptr;
TFlavour TerminalFlavour = UNKNOWN_FLAVOUR;
void* GUI_LoadData = nullptr;
int32_t GUI_LoadResult = 0;

namespace
{

const int HANDLED_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTERM, SIGUSR1, SIGUSR2};

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The whole number at the start of an environment variable (as atoi reads it); the fallback when the
// variable is unset, or when it holds no positive number (the periods divide 1000 by it).
uint32_t PositiveFromEnvironment(const char* name, uint32_t fallback)
{
    const char* value = std::getenv(name);
    if (!value)
        return fallback;
    int number = std::atoi(value);
    return number > 0 ? static_cast<uint32_t>(number) : fallback;
}

bool RebootOnExitFromEnvironment()
{
    const char* value = std::getenv("DISABLE_REBOOT_ON_EXIT");
    return !value || value[0] == '\0' || std::strcmp(value, "0") == 0;
}

bool IsFatal(int signal)
{
    return signal == SIGILL || signal == SIGABRT || signal == SIGFPE || signal == SIGSEGV;
}

// Every handler runs on the thread's alternate stack, so a stack overflow still reaches it. A fatal
// signal is not held back inside its own handler: a second fault there goes straight to the end
// instead of killing the process before it could reboot the machine.
void InstallSignalHandlers()
{
    PrepareFatalPath();
    // Made before any handler can nudge it: a handler must not be the first to ask for it.
    TMainLoopWake::Instance();
    for (int signal : HANDLED_SIGNALS)
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = QuitSignalHandler;
        action.sa_flags = SA_ONSTACK | (IsFatal(signal) ? SA_NODEFER : 0);
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// The draw thread, with its own alternate signal stack.
int DrawThreadWithSignalStack(void* application)
{
    EnsureAlternateSignalStack();
    return ApplicationDrawThread(application);
}

} // namespace

TApplication::TApplication()
    : ThreadID_DrawThread(0), mLogicInterval(10), mIsExecutingMainDeferredMethods(false), mCurrentFreq(0),
      ThreadID_MainThread(SDL_ThreadID()), mIsExecutingDeferredMethods(false), ComponentLogicCalled(false),
      DrawDurationMs(0), LogDurationMs(0), ParamDurationMs(0), TaskDurationMs(0), ActionDurationMs(0),
      RunDurationMs(0), LogicDurationMs(0), AppStartTicks(0), TerminationType(DEFAULT), VSync(false), TargetFPS(60),
      TargetFrequency(1000), mRebootOnExit(true), LastEvent(), mDisableFunctionKeys(false), pAppGUI(nullptr),
      mLogFile("tmpLog.txt"), EventListenerListIterator(EventListenerList.end()), mpMainMutex(nullptr),
      mpDeferQueueMutex(nullptr), mpDrawThread(nullptr), mpDeferDrawQueueMutex(nullptr), mSwipeDist(-1),
      mAppStatus(APP_INITIALIZING), mStatusSeen(APP_INITIALIZING), mRunEntered(false), mDestroying(false),
      mpGUIModule(nullptr), mDestroyCalled(false), mQuitSignal(0), mDrawThreadJoined(false)
{
    if (const char* logFile = std::getenv("LOG_FILENAME"))
        mLogFile = Trimmed(logFile);
    TerminationType = DEFAULT;
    mRebootOnExit = RebootOnExitFromEnvironment();
    mDisableFunctionKeys = false;
    pApp = this;
    SetParamManager(this);
    // An earlier application of this process may have ended during its start.
    MyUtils::ResumeLoadingPictures();

    // Quit signals end the program through the main loop: SDL must not turn them into a window close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallSignalHandlers();

    mpMainMutex = SDL_CreateMutex();
    mpDeferQueueMutex = SDL_CreateMutex();
    mpDeferDrawQueueMutex = SDL_CreateMutex();

    const char* vsync = std::getenv("VSYNC");
    VSync = vsync && std::strcmp(vsync, "1") == 0;
    TargetFPS = PositiveFromEnvironment("FPS", 60);
    TargetFrequency = PositiveFromEnvironment("CPU_FPS", 1000);

    AppStartTicks = MyUtils::GetTicks();
    mpDrawThread = SDL_CreateThread(DrawThreadWithSignalStack, "draw", this);
    // The draw thread records its id first thing; waiting for that keeps every draw-thread check made
    // right after construction (or a later hand-over of the role) from racing with it.
    if (mpDrawThread)
        while (ThreadID_DrawThread.load() == 0)
            std::this_thread::yield();
}

TApplication::~TApplication()
{
    StopDrawThread();
    // A program whose Init failed never reached Destroy: its modules and its log still need ending.
    if (!mDestroyCalled.exchange(true))
        TApplication::Destroy();
    WakeDeferredWaiters();

    SDL_DestroyMutex(mpMainMutex);
    SDL_DestroyMutex(mpDeferDrawQueueMutex);
    TBitmapFont::CleanupBitmapFonts();
    SDL_DestroyMutex(mpDeferQueueMutex);
    if (GetParamManager() == this)
        SetParamManager(nullptr);
    if (pApp == this)
        pApp = nullptr;
}

void TApplication::Startup() {}
bool TApplication::SetupGraphics() { return true; }
std::string TApplication::Version() { return ""; }
std::string TApplication::Copyright() { return ""; }
void TApplication::OnAppStateChanged(ApplicationState) {}
bool TApplication::CanExit() const { return true; }
void TApplication::OnPowerFailure() {}
void TApplication::OnPowerOK() {}

void TApplication::PrintUsage()
{
    std::cout << "Application usage not defined. Contact vendor." << std::endl;
}

TApplication::ApplicationState TApplication::status() const
{
    // Read for every pass and frame, on every thread: the copy setStatus keeps, without the state's lock.
    return mStatusSeen.load(std::memory_order_acquire);
}

void TApplication::setStatus(ApplicationState newState)
{
    ScopedLock lock(mAppStatus);
    ApplicationState current = &mAppStatus;
    if (current == APP_QUIT || current >= newState)
        return;
    mAppStatus = newState;
    {
        std::lock_guard<std::mutex> waiters(mStatusWaitMutex);
        mStatusSeen = newState;
    }
    mStatusWaiter.notify_all();
    TMainLoopWake::Instance().Nudge();
    OnAppStateChanged(newState);
}

void TApplication::SetComponentLogicCalled(bool called)
{
    ComponentLogicCalled = called;
    if (!called)
        TMainLoopWake::Instance().Nudge();
}

void TApplication::advanceStatus()
{
    ScopedLock lock(mAppStatus);
    ApplicationState current = &mAppStatus;
    if (current >= APP_TERMINATE)
        return;
    setStatus(static_cast<ApplicationState>(current + 1));
}

void TApplication::advanceStartupStatus()
{
    ScopedLock lock(mAppStatus);
    if ((&mAppStatus) < APP_RUNNING)
        advanceStatus();
}

void TApplication::waitForStatus(ApplicationState state) const
{
    std::unique_lock<std::mutex> lock(mStatusWaitMutex);
    mStatusWaiter.wait(lock, [&] {
        ApplicationState seen = mStatusSeen;
        return seen >= state || seen >= APP_TERMINATE;
    });
}

bool TApplication::shuttingDown() const
{
    return status() > APP_RUNNING;
}

void TApplication::terminate(ETerminateType type, bool bGracefully)
{
    // An end that comes during the start cuts the loading of the screen short: nothing of it is
    // shown any more.
    if (status() < APP_RUNNING)
        MyUtils::StopLoadingPictures();
    TerminationType = type;
    setStatus(bGracefully ? APP_SHUTTING_DOWN : APP_TERMINATE);
}

void TApplication::lockMainMutex() { SDL_LockMutex(mpMainMutex); }
void TApplication::unlockMainMutex() { SDL_UnlockMutex(mpMainMutex); }
void TApplication::lockDrawMutex() { mDrawMutex.lock(); }
void TApplication::unlockDrawMutex() { mDrawMutex.unlock(); }

bool TApplication::tryLockDrawMutex(uint32_t milliseconds)
{
    // Free between frames, as it mostly is: taken without reading the clock for a deadline.
    return mDrawMutex.try_lock() || mDrawMutex.try_lock_for(std::chrono::milliseconds(milliseconds));
}

bool TApplication::IsInMainThread() const
{
    return SDL_ThreadID() == ThreadID_MainThread;
}

bool TApplication::IsInDrawThread() const
{
    return SDL_ThreadID() == ThreadID_DrawThread.load();
}

void TApplication::ThreadCheck(Threads thread)
{
    if (thread == THREAD_MAIN && IsInMainThread())
        return;
    if (thread == THREAD_DRAW && IsInDrawThread())
        return;
    SignalHandler(SIGABRT);
}

int TApplication::Poll()
{
    int logResult = TLogManager::Poll();
    int paramResult = TParamMan::Poll();
    return (paramResult << 8) | logResult;
}

void TApplication::ExecuteActionsAndTasks(bool threadSafe)
{
    uint32_t start = MyUtils::GetTicks();
    ExecuteActions(threadSafe ? ACTION_THREAD_SAFE : ACTION_NORMAL);
    uint32_t afterActions = MyUtils::GetTicks();
    ActionDurationMs += static_cast<int32_t>(afterActions - start);
    ProcessTasks(threadSafe ? TASK_THREAD_SAFE : TASK_NORMAL);
    TaskDurationMs += static_cast<int32_t>(MyUtils::GetTicks() - afterActions);
}

TFlavour FlavourNamed(const std::string& flavour)
{
    static const std::pair<const char*, TFlavour> FLAVOURS[] = {
        {"QUORVEL", QUORVEL_FLAVOUR}, {"DRENT", DRENT_FLAVOUR},     {"DRENT2", DRENT2_FLAVOUR},
        {"PELUX", PELUX_FLAVOUR},     {"OXU", OXU_FLAVOUR},         {"TALV", TALV_FLAVOUR},
        {"TAVRUNE", TAVRUNE_FLAVOUR}, {"VULDEK", VULDEK_FLAVOUR}, {"MIRVANO", MIRVANO_FLAVOUR},
    };
    for (const auto& known : FLAVOURS)
        if (flavour == known.first)
            return known.second;
    return UNKNOWN_FLAVOUR;
}

int32_t TApplication::SetTerminalFlavour(std::string flavour)
{
    TerminalFlavour = kivra_sdl2::FlavourNamed(flavour);
    return TerminalFlavour;
}

void TApplication::SetClientID(const std::string& clientID)
{
    UpdateClientID(clientID, mClientID);
    mClientID = clientID;
}

std::string TApplication::GetBinaryPath() const
{
    char path[256];
    ssize_t length = readlink("/proc/self/exe", path, 255);
    if (length <= 0)
        return "";
    return std::string(path, static_cast<size_t>(length));
}

void TApplication::Destroy()
{
    DestroyModules();
    CloseAudio();
    IMG_Quit();
    TLogManager::Destroy();
    sync();
}

void TApplication::DestroyOnce()
{
    if (!mDestroyCalled.exchange(true))
        Destroy();
}

} // namespace kivra_sdl2
