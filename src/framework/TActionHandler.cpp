/*
 * Runs a wrapped handler on a new detached thread for each call and settles who deletes it. The
 * wrapper and its running threads share one Holder, so the handler outlives a wrapper deleted in
 * mid-run and goes with the last of them, unless ReleaseWrapped has given it back. Nothing waits
 * for the threads, so the action data must stay valid until the handler has finished with it.
 */
#include "TActionHandler.h"

#include "CaughtExceptions.h"
#include "FatalSignalPath.h"
#include "TLogManager.h"

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_thread.h>

#include <exception>

namespace kivra_sdl2
{

// The wrapped handler, shared by the wrapper and its running threads; the last one deletes it while
// it is owned.
struct TAsyncActionHandler::Holder
{
    explicit Holder(TActionHandler* handler) : Handler(handler) {}
    ~Holder()
    {
        if (Owned.load())
            delete Handler;
    }

    TActionHandler* Handler;
    std::atomic<bool> Owned{true};
};

namespace
{
// What one "asyncAction" thread receives.
struct AsyncAHData
{
    // Shares the Holder, whose type is private to the wrapper and can't be named here; a
    // shared_ptr to void still destroys it as a Holder.
    std::shared_ptr<void> Keep;
    TActionHandler* Handler;
    void* hActionData;
    std::string Name;
};

int RunAsyncAction(void* raw)
{
    EnsureAlternateSignalStack();
    // Frees the data on return, and with it this thread's share in the handler.
    std::unique_ptr<AsyncAHData> run(static_cast<AsyncAHData*>(raw));
    // An exception that left the thread function would end the process.
    try
    {
        run->Handler->execute(run->Name, run->hActionData);
    }
    catch (const std::exception& e)
    {
        logman::WriteLog(4, 0, "ActionMan: asynchronous handler of action %s threw: %s", run->Name.c_str(), e.what());
    }
    catch (...)
    {
        MyUtils::ReportCaught("ActionMan: asynchronous handler threw", "(action " + run->Name + ")");
    }
    return 0;
}
} // namespace

TAsyncActionHandler::TAsyncActionHandler(TActionHandler* handler)
    : TActionHandler(handler ? handler->UserData : nullptr, handler ? handler->GetType() : ahtExecuteEndless),
      pHandler(std::make_shared<Holder>(handler))
{
    if (handler)
        Enabled = handler->Enabled.load();
}

TAsyncActionHandler::~TAsyncActionHandler() = default;

void TAsyncActionHandler::execute(std::string name, void* data)
{
    if (!pHandler->Handler)
        return;
    auto* run = new AsyncAHData{pHandler, pHandler->Handler, data, std::move(name)};
    SDL_Thread* thread = SDL_CreateThread(&RunAsyncAction, "asyncAction", run);
    if (!thread)
    {
        logman::WriteLog(4, 0, "ActionMan: cannot start a thread for action %s: %s", run->Name.c_str(),
                         SDL_GetError());
        // No thread took the data over. It goes only after the log line, which reads the name
        // moved into it.
        delete run;
        return;
    }
    SDL_DetachThread(thread);
}

void* TAsyncActionHandler::GetRelatedObject()
{
    return pHandler->Handler ? pHandler->Handler->GetRelatedObject() : nullptr;
}

TActionHandler* TAsyncActionHandler::GetWrapped() const
{
    return pHandler->Handler;
}

TActionHandler* TAsyncActionHandler::ReleaseWrapped()
{
    pHandler->Owned.store(false);
    return pHandler->Handler;
}

} // namespace kivra_sdl2
