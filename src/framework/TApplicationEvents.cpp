// Deferred calls between the threads, and the intake of SDL events.

#include "CaughtExceptions.h"
#include "TApplication.h"

#include <algorithm>

#include "TAppGuiModule.h"
#include "TMainLoopWake.h"
#include "TSwipeData.h"

namespace kivra_sdl2
{

namespace
{

// A user event whose code has both bits carries a swipe record in its first data pointer.
const uint32_t SWIPE_EVENT_BITS = 0x1000000 | 0x10000;

bool IsFunctionKeyEvent(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return false;
    SDL_Keycode key = event.key.keysym.sym;
    return key > SDLK_CAPSLOCK && key <= SDLK_F12;
}

// A window whose size changed must not reach SDL's own renderer bookkeeping on the thread that takes
// the events: SDL would redraw the render target there, on the main thread, while the draw thread owns
// the renderer. The GUI module reads the new size itself before its next frame.
int WindowSizeFilter(void*, SDL_Event* event)
{
    if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
        return 1;
    if (pApp && pApp->GUI())
        pApp->GUI()->RefreshSize();
    return 0;
}

} // namespace

void TApplication::KeepWindowSizeEventsOffTheRenderer(bool keep)
{
    SDL_SetEventFilter(keep ? WindowSizeFilter : nullptr, nullptr);
}

void TApplication::Defer(const DeferredType& method, bool evenIfAlreadyInMain, bool waitForExecution)
{
    bool inMain = IsInMainThread();
    if (!evenIfAlreadyInMain && inMain && !mIsExecutingMainDeferredMethods)
    {
        method();
        return;
    }
    // The main thread cannot wait for its own queue, and after the main loop nothing runs it any more.
    SDL_sem* done = waitForExecution && !inMain ? SDL_CreateSemaphore(0) : nullptr;
    SDL_LockMutex(mpDeferQueueMutex);
    if (mDeferQueueClosed && done)
    {
        SDL_DestroySemaphore(done);
        done = nullptr;
    }
    mDeferredQueue.push(std::make_pair(method, done));
    SDL_UnlockMutex(mpDeferQueueMutex);
    TMainLoopWake::Instance().Nudge();
    if (done)
    {
        SDL_SemWait(done);
        SDL_DestroySemaphore(done);
    }
}

bool TApplication::HasDeferredCalls()
{
    SDL_LockMutex(mpDeferQueueMutex);
    const bool waiting = !mDeferredQueue.empty();
    SDL_UnlockMutex(mpDeferQueueMutex);
    return waiting;
}

void TApplication::DeferToDrawRender(DeferredDrawType method, bool evenIfAlreadyInDraw)
{
    if (!evenIfAlreadyInDraw && IsInDrawThread() && !mIsExecutingDeferredMethods)
    {
        method(pAppGUI ? pAppGUI->GetRenderer() : nullptr);
        return;
    }
    SDL_LockMutex(mpDeferDrawQueueMutex);
    mDeferToDrawQueue.push(std::move(method));
    SDL_UnlockMutex(mpDeferDrawQueueMutex);
}

void TApplication::DeferToDraw(DeferredType method, bool evenIfAlreadyInDraw)
{
    DeferToDrawRender([method](SDL_Renderer*) { method(); }, evenIfAlreadyInDraw);
}

void TApplication::ExecuteDeferredMethods()
{
    mIsExecutingMainDeferredMethods = true;
    SDL_LockMutex(mpDeferQueueMutex);
    bool empty = mDeferredQueue.empty();
    while (!empty)
    {
        std::pair<DeferredType, SDL_sem*> entry = mDeferredQueue.front();
        mDeferredQueue.pop();
        empty = mDeferredQueue.empty();
        SDL_UnlockMutex(mpDeferQueueMutex);
        try
        {
            if (entry.first)
                entry.first();
        }
        catch (...)
        {
            MyUtils::ReportCaught("TApplication: ExecuteDeferredMethods unhandled exception");
        }
        SDL_LockMutex(mpDeferQueueMutex);
        // A waiting caller always wakes, also after an exception or for an empty call.
        if (entry.second)
            SDL_SemPost(entry.second);
    }
    SDL_UnlockMutex(mpDeferQueueMutex);
    mIsExecutingMainDeferredMethods = false;
}

void TApplication::ExecuteDeferredDrawMethods(SDL_Renderer* renderer)
{
    mIsExecutingDeferredMethods = true;
    SDL_LockMutex(mpDeferDrawQueueMutex);
    bool empty = mDeferToDrawQueue.empty();
    while (!empty)
    {
        DeferredDrawType method = mDeferToDrawQueue.front();
        mDeferToDrawQueue.pop();
        empty = mDeferToDrawQueue.empty();
        SDL_UnlockMutex(mpDeferDrawQueueMutex);
        try
        {
            if (method)
                method(renderer);
        }
        catch (...)
        {
            MyUtils::ReportCaught("TApplication: ExecuteDeferredDrawMethods unhandled exception");
        }
        SDL_LockMutex(mpDeferDrawQueueMutex);
    }
    SDL_UnlockMutex(mpDeferDrawQueueMutex);
    mIsExecutingDeferredMethods = false;
}

void TApplication::WakeDeferredWaiters()
{
    // Calls queued after the last run of the queue never run; their callers must not wait for ever.
    SDL_LockMutex(mpDeferQueueMutex);
    mDeferQueueClosed = true;
    while (!mDeferredQueue.empty())
    {
        if (mDeferredQueue.front().second)
            SDL_SemPost(mDeferredQueue.front().second);
        mDeferredQueue.pop();
    }
    SDL_UnlockMutex(mpDeferQueueMutex);
}

int TApplication::ProcessNextEvent()
{
    if (status() == APP_TERMINATE)
    {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        PostSDLKeyboardEvent(true, SDLK_ESCAPE, KMOD_NONE);
    }
    if (SDL_PollEvent(&LastEvent) == 0)
        return 0;

    if (LastEvent.type == SDL_WINDOWEVENT && LastEvent.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && pAppGUI)
        pAppGUI->RefreshSize();

    for (EventListenerListIterator = EventListenerList.begin(); EventListenerListIterator != EventListenerList.end();
         ++EventListenerListIterator)
    {
        if ((*EventListenerListIterator)->Ioctl(1, reinterpret_cast<uint64_t>(&LastEvent)) == 1)
            break;
    }

    if (LastEvent.type >= SDL_USEREVENT && LastEvent.type < SDL_LASTEVENT &&
        (static_cast<uint32_t>(LastEvent.user.code) & SWIPE_EVENT_BITS) == SWIPE_EVENT_BITS && LastEvent.user.data1)
        static_cast<TSwipeData*>(LastEvent.user.data1)->decRef();

    if (mDisableFunctionKeys && IsFunctionKeyEvent(LastEvent))
        return 0;
    return 1;
}

void TApplication::PostSDLUserEvent(int32_t UserCode, void* pUserData1, void* pUserData2)
{
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = UserCode;
    event.user.data1 = pUserData1;
    event.user.data2 = pUserData2;
    SDL_PushEvent(&event);
}

void TApplication::PostSDLKeyboardEvent(bool isPressed, int32_t key, SDL_Keymod mod)
{
    SDL_Event event{};
    event.type = isPressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = isPressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = static_cast<Uint16>(mod);
    SDL_PushEvent(&event);
}

void TApplication::Quit()
{
    PostSDLKeyboardEvent(true, SDLK_ESCAPE, KMOD_NONE);
}

void TApplication::AddEventListener(TAppModule* pModule, bool InsertFirst)
{
    if (!pModule)
        return;
    EventListenerList.remove(pModule);
    if (InsertFirst)
        EventListenerList.push_front(pModule);
    else
        EventListenerList.push_back(pModule);
    EventListenerListIterator = EventListenerList.end();
}

void TApplication::RemoveEventListener(TAppModule* pModule)
{
    if (!pModule)
        return;
    EventListenerList.remove(pModule);
    EventListenerListIterator = EventListenerList.end();
}

} // namespace kivra_sdl2
