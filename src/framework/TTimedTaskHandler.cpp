#include "TTimedTaskHandler.h"

#include "CaughtExceptions.h"
#include "FatalSignalPath.h"
#include "MyUtils.h"
#include "TLogManager.h"
#include "TMainLoopWake.h"

#include <SDL2/SDL_timer.h>

#include <exception>

namespace kivra_sdl2
{

// ---- TTimedTaskRef ----

bool TTimedTaskRef::IsAlive() const
{
    return Access([](TTimedTaskHandler&) {});
}

bool TTimedTaskRef::Refers(const TTimedTaskHandler* task) const
{
    bool same = false;
    Access([&](TTimedTaskHandler& alive) { same = &alive == task; });
    return same;
}

void TTimedTaskRef::Disable() const
{
    Access([](TTimedTaskHandler& task) { task.Disable(); });
}

void TTimedTaskRef::Enable() const
{
    Access([](TTimedTaskHandler& task) { task.Enable(); });
}

void TTimedTaskRef::EnableAndExecuteImmediate() const
{
    Access([](TTimedTaskHandler& task) { task.EnableAndExecuteImmediate(); });
}

void TTimedTaskRef::Reset() const
{
    Access([](TTimedTaskHandler& task) { task.Reset(); });
}

void TTimedTaskRef::Invalidate(bool bAndDelete) const
{
    Access([=](TTimedTaskHandler& task) { task.Invalidate(bAndDelete); });
}

bool TTimedTaskRef::IsEnabled() const
{
    bool enabled = false;
    Access([&](TTimedTaskHandler& task) { enabled = task.IsEnabled(); });
    return enabled;
}

bool TTimedTaskRef::IsRegistered() const
{
    bool registered = false;
    Access([&](TTimedTaskHandler& task) { registered = task.IsRegistered(); });
    return registered;
}

// ---- TTimedTaskHandler ----

TTimedTaskHandler::TTimedTaskHandler(Uint32 ExecutionInterval, TTaskType taskType, void* hUserData,
                                     const std::string& TaskName)
    : mTaskName(TaskName + ", " + std::to_string(ExecutionInterval)),
      LastExecuted(MyUtils::GetTicks()),
      Interval(ExecutionInterval),
      TaskType(static_cast<int32_t>(taskType)),
      UserData(hUserData),
      mAnchor(std::make_shared<timed_task_detail::Anchor>())
{
    mAnchor->Task = this;
}

TTimedTaskHandler::~TTimedTaskHandler()
{
    // Every reference turns empty before the object goes; one in use finishes first.
    std::lock_guard<std::recursive_mutex> guard(mAnchor->Mutex);
    mAnchor->Task = nullptr;
}

void* TTimedTaskHandler::GetRelatedObject()
{
    return UserData;
}

bool TTimedTaskHandler::IsMarked() const
{
    const ETimedTaskStatus status = TaskStatus.load();
    return status == ToRemove || status == ToRemoveAndDelete;
}

void TTimedTaskHandler::Disable()
{
    ScopedLock lock(this);
    ETimedTaskStatus expected = Enabled;
    TaskStatus.compare_exchange_strong(expected, Disabled);
}

void TTimedTaskHandler::Enable()
{
    ScopedLock lock(this);
    ETimedTaskStatus status = TaskStatus.load();
    while (status == Enabled || status == Disabled)
    {
        LastExecuted.store(MyUtils::GetTicks());
        if (TaskStatus.compare_exchange_weak(status, Enabled))
            break;
    }
    TMainLoopWake::Instance().Nudge();
}

void TTimedTaskHandler::EnableAndExecuteImmediate()
{
    ScopedLock lock(this);
    ETimedTaskStatus status = TaskStatus.load();
    while (status == Enabled || status == Disabled)
    {
        LastExecuted.store(0);
        if (TaskStatus.compare_exchange_weak(status, Enabled))
            break;
    }
    TMainLoopWake::Instance().Nudge();
}

void TTimedTaskHandler::Reset()
{
    ScopedLock lock(this);
    ExecutionCounter.store(0);
}

void TTimedTaskHandler::Invalidate(bool bAndDelete)
{
    ScopedLock lock(this);
    TaskStatus.store(bAndDelete ? ToRemoveAndDelete : ToRemove);
}

bool TTimedTaskHandler::IsEnabled() const
{
    return TaskStatus.load() == Enabled;
}

bool TTimedTaskHandler::TakeDueTurn()
{
    const Uint32 seen = LastExecuted.load();
    Uint32 last = seen;
    const bool due = MyUtils::IsTime(last, Interval, !RealTime);
    if (due && RealTime)
        last = seen == 0 ? MyUtils::GetTicks() : seen + Interval;
    // An Enable from another thread since the read wins over the value computed here.
    Uint32 expected = seen;
    LastExecuted.compare_exchange_strong(expected, last);
    return due;
}

Uint32 TTimedTaskHandler::MsUntilDue(Uint32 now) const
{
    if (TaskStatus.load() != Enabled)
        return kNeverDue;
    if (GetType() != ENDLESS && ExecutionCounter.load() >= ExecutionsLimit)
        return kNeverDue;
    const Uint32 last = LastExecuted.load();
    const Uint32 elapsed = now - last;
    // (A tick counter that went back reads as long past: the run rule sorts that out at once.)
    if (last == 0 || elapsed > Interval)
        return 0;
    return Interval - elapsed + 1;
}

void TTimedTaskHandler::ExecuteConditional()
{
    if (TaskStatus.load() != Enabled)
        return;
    if (GetType() != ENDLESS && ExecutionCounter.load() >= ExecutionsLimit)
        return;
    if (!TakeDueTurn())
        return;

    try
    {
        execute(UserData);
    }
    catch (...)
    {
        MyUtils::ReportCaught("ExecuteConditional: unhandled exception in task", mTaskName);
    }

    const uint64_t runs = ExecutionCounter.fetch_add(1) + 1;
    if ((GetType() == EXECUTE_ONCE || GetType() == EXECUTE_COUNT) && runs >= ExecutionsLimit)
    {
        // Runs used up: the manager deletes it. A task its owner took back during the run (ToRemove)
        // stays the owner's.
        ETimedTaskStatus status = TaskStatus.load();
        while (status != ToRemove && status != ToRemoveAndDelete)
        {
            if (TaskStatus.compare_exchange_weak(status, ToRemoveAndDelete))
                break;
        }
    }
}

// ---- TtthLambda ----

TtthLambda::TtthLambda(std::function<void()> lambda, Uint32 ExecutionInterval, TTaskType taskType,
                       const std::string& TaskName)
    : TTimedTaskHandler(ExecutionInterval, taskType, nullptr, TaskName), mLambda(std::move(lambda))
{
}

void TtthLambda::execute(void*)
{
    mLambda();
}

// ---- TAsyncTimedTaskHandler ----

TAsyncTimedTaskHandler::TAsyncTimedTaskHandler(std::function<void()> lambda, Uint32 ExecutionInterval,
                                               TTaskType taskType, const std::string& TaskName, bool autoStart,
                                               bool autoFree)
    : TtthLambda(std::move(lambda), ExecutionInterval, taskType, TaskName),
      mDeleteSemaphore(autoFree ? nullptr : SDL_CreateSemaphore(0)),
      mCompletedSemaphore(SDL_CreateSemaphore(0))
{
    if (autoStart)
        start();
}

TAsyncTimedTaskHandler::~TAsyncTimedTaskHandler()
{
    if (mDeleteSemaphore)
        SDL_DestroySemaphore(mDeleteSemaphore);
    if (mCompletedSemaphore)
        SDL_DestroySemaphore(mCompletedSemaphore);
}

void TAsyncTimedTaskHandler::start()
{
    if (pWorkerThread)
        return;
    // With autoFree the worker may delete this object as soon as it starts: read everything first.
    const bool detach = mDeleteSemaphore == nullptr;
    const std::string threadName = "async_" + mTaskName;
    SDL_Thread* thread = SDL_CreateThread(&TAsyncTimedTaskHandler::Worker, threadName.c_str(), this);
    if (!thread)
    {
        logman::WriteLog(0, 0, "Async task %s: cannot start its thread: %s", threadName.c_str(), SDL_GetError());
        return;
    }
    if (detach)
        SDL_DetachThread(thread);
    else
        pWorkerThread = thread;
}

void TAsyncTimedTaskHandler::execute(void*)
{
    mLambda();
    if (mCompletedSemaphore)
        SDL_SemPost(mCompletedSemaphore);
}

int TAsyncTimedTaskHandler::completedCount() const
{
    return mCompletedSemaphore ? static_cast<int>(SDL_SemValue(mCompletedSemaphore)) : 0;
}

void TAsyncTimedTaskHandler::free()
{
    if (!mDeleteSemaphore || !pWorkerThread)
        return;
    SDL_SemPost(mDeleteSemaphore);
    SDL_WaitThread(pWorkerThread, nullptr);
    pWorkerThread = nullptr;
}

bool TAsyncTimedTaskHandler::RunsOver(uint64_t runs) const
{
    switch (GetType())
    {
    case EXECUTE_ONCE:
        return true;
    case EXECUTE_COUNT:
    case EXECUTE_COUNT_NO_FREE:
        return runs >= ExecutionsLimit;
    default:
        return false;
    }
}

int TAsyncTimedTaskHandler::Worker(void* self)
{
    EnsureAlternateSignalStack();
    auto* task = static_cast<TAsyncTimedTaskHandler*>(self);
    uint64_t runs = 0;
    for (;;)
    {
        try
        {
            task->execute(task->UserData);
        }
        catch (const std::exception& e)
        {
            logman::WriteLog(0, 0, "Async task %s threw: %s", task->mTaskName.c_str(), e.what());
        }
        catch (...)
        {
            MyUtils::ReportCaught("Async task threw", task->mTaskName);
        }
        ++runs;
        task->ExecutionCounter.store(runs);
        if (task->RunsOver(runs))
            break;
        if (task->mDeleteSemaphore)
        {
            if (SDL_SemWaitTimeout(task->mDeleteSemaphore, task->Interval) == 0)
                break;
        }
        else
        {
            SDL_Delay(task->Interval);
        }
    }
    if (!task->mDeleteSemaphore)
        delete task;
    return 0;
}

} // namespace kivra_sdl2
