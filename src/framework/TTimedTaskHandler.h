#pragma once
// Timed tasks: an object that says how often (interval), how many times (kind and limit) and what to
// call. The task manager (TTaskMan) owns the tasks handed to it and runs them on the thread of their
// type.
//
// Keeping a task: once a task is handed to the manager, the manager may delete it (a run-once task
// right after its run, any task after RemoveTimedTask(..., true)). Never keep the raw pointer; keep
// the TTimedTaskRef that AddTimedTask returns. A reference turns empty when its task is deleted, so
// Disable, Enable or RemoveTimedTask on it are harmless no-ops from then on.

#include "ThreadSafeProperty.h"

#include <SDL2/SDL_stdinc.h>
#include <SDL2/SDL_thread.h>
#include <SDL2/SDL_mutex.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kivra_sdl2
{

enum ETimedTaskStatus : int32_t
{
    Disabled = 0,
    Enabled = 1,
    // The two marks: a marked task never runs again and Enable cannot clear the mark.
    ToRemove = 2,
    ToRemoveAndDelete = 3,
};

class TTimedTaskHandler;
class TTaskMan;

namespace timed_task_detail
{
// Shared between a task and every reference to it: the task pointer, cleared (under the mutex) before
// the task is deleted.
struct Anchor
{
    std::recursive_mutex Mutex;
    TTimedTaskHandler* Task = nullptr;
};
} // namespace timed_task_detail

// A reference to a task that cannot dangle: it turns empty when the task is deleted, by whoever deletes
// it. Copyable; any thread.
class TTimedTaskRef
{
public:
    TTimedTaskRef() = default;
    TTimedTaskRef(std::nullptr_t) {}

    // Lets code written for a task pointer (task->Disable(), task == nullptr) use the reference: the
    // arrow gives the reference itself, so every call goes through the checks below.
    const TTimedTaskRef* operator->() const { return this; }
    bool operator==(std::nullptr_t) const { return !IsAlive(); }
    bool operator!=(std::nullptr_t) const { return IsAlive(); }

    // True while the task exists.
    bool IsAlive() const;
    explicit operator bool() const { return IsAlive(); }
    // Whether this refers to that very task (false once the task is gone).
    bool Refers(const TTimedTaskHandler* task) const;
    // Forgets the task (the task itself is not touched).
    void Clear() { mAnchor.reset(); }

    // The task operations; each does nothing once the task is gone.
    void Disable() const;
    void Enable() const;
    void EnableAndExecuteImmediate() const;
    void Reset() const;
    void Invalidate(bool bAndDelete) const;
    bool IsEnabled() const;
    bool IsRegistered() const;

    // Runs action(task) while the task cannot be deleted; false (nothing run) when it is gone.
    template <typename Action>
    bool Access(Action&& action) const
    {
        if (!mAnchor)
            return false;
        std::lock_guard<std::recursive_mutex> guard(mAnchor->Mutex);
        if (!mAnchor->Task)
            return false;
        action(*mAnchor->Task);
        return true;
    }

private:
    friend class TTimedTaskHandler;
    explicit TTimedTaskRef(std::shared_ptr<timed_task_detail::Anchor> anchor) : mAnchor(std::move(anchor)) {}

    std::shared_ptr<timed_task_detail::Anchor> mAnchor;
};

// One task. Its ILockable lock only records the holder; the fields that other threads change
// (status, interval start, run count, registration) are atomic.
class TTimedTaskHandler : public ILockable
{
public:
    enum TTaskType : uint32_t
    {
        EXECUTE_ONCE = 0,
        EXECUTE_COUNT = 1,
        ENDLESS = 2,
        // Runs up to its limit, then stays registered and enabled without running until Reset; the
        // manager's destructor leaves it to its creator.
        EXECUTE_COUNT_NO_FREE = 3,
    };

    // The task's label is its name followed by its interval in ms: "TaskName, 10".
    TTimedTaskHandler(Uint32 ExecutionInterval, TTaskType taskType, void* hUserData, const std::string& TaskName);
    ~TTimedTaskHandler() override;

    virtual void execute(void* hUserData) = 0;
    // The object the task calls into; the base gives the user data.
    virtual void* GetRelatedObject();

    // Enabled becomes Disabled; any other status stays.
    void Disable();
    // When not marked: the interval starts again now and the task is Enabled.
    void Enable();
    // When not marked: due at the next pass and Enabled.
    void EnableAndExecuteImmediate();
    void Reset();
    // Marks the task for removal (and deletion), whatever its status was.
    void Invalidate(bool bAndDelete);
    bool IsEnabled() const;

    // The run rule: runs the task when it is enabled, has runs left and its interval has passed.
    void ExecuteConditional();
    // Milliseconds from tick `now` until the run rule lets it run (0: now), kNeverDue when it cannot.
    Uint32 MsUntilDue(Uint32 now) const;
    static constexpr Uint32 kNeverDue = 0xFFFFFFFFu;

    uint64_t GetExecutionLimit() const { return ExecutionsLimit; }
    TTaskType GetType() const { return static_cast<TTaskType>(TaskType); }
    Uint32 GetInterval() const { return Interval; }
    // The label: the name given and the interval ("TaskName, 10").
    const std::string& GetName() const { return mTaskName; }
    uint64_t GetExecutionCount() const { return ExecutionCounter.load(); }
    ETimedTaskStatus GetStatus() const { return TaskStatus.load(); }
    bool IsRegistered() const { return bRegistered.load(); }

    // A reference that stays safe after the task is deleted.
    TTimedTaskRef GetRef() const { return TTimedTaskRef(mAnchor); }

protected:
    std::atomic<uint64_t> ExecutionCounter{0};
    std::string mTaskName;
    std::atomic<Uint32> LastExecuted;
    Uint32 Interval;
    uint64_t ExecutionsLimit = 1;
    std::atomic<bool> bRegistered{false};
    int32_t TaskType;
    std::atomic<ETimedTaskStatus> TaskStatus{Enabled};
    void* UserData;
    bool RealTime = false;

private:
    friend class TTaskMan;
    friend class TTimedTaskRef;

    bool IsMarked() const;
    // Whether the interval has passed; moves the interval start as the run rule says.
    bool TakeDueTurn();

    std::shared_ptr<timed_task_detail::Anchor> mAnchor;
};

// A task that calls a function object.
class TtthLambda : public TTimedTaskHandler
{
public:
    TtthLambda(std::function<void()> lambda, Uint32 ExecutionInterval, TTaskType taskType,
               const std::string& TaskName);

    // An empty function object throws std::bad_function_call, which the run rule catches.
    void execute(void* hUserData) override;
    void SetLambda(std::function<void()> lambda) { mLambda = std::move(lambda); }

protected:
    std::function<void()> mLambda;
};

// A task that calls a member function (taking nothing, returning R) on an object it does not own.
template <typename T, typename R = void>
class TtthMember : public TTimedTaskHandler
{
public:
    using Member = R (T::*)();

    TtthMember(T* object, Member member, Uint32 ExecutionInterval, TTaskType taskType, const std::string& TaskName)
        : TTimedTaskHandler(ExecutionInterval, taskType, nullptr, TaskName), pClass(object), pfMember(member)
    {
    }

    void execute(void*) override
    {
        if (pClass && pfMember)
            (pClass->*pfMember)();
    }

    void* GetRelatedObject() override { return pClass; }

protected:
    T* pClass;
    Member pfMember;
};

// A task that runs its function object on a thread of its own; never handed to the task manager.
// Without autoFree its owner calls free() before deleting it; with autoFree the worker deletes it
// when its runs are over and nobody else may.
class TAsyncTimedTaskHandler : public TtthLambda
{
public:
    TAsyncTimedTaskHandler(std::function<void()> lambda, Uint32 Interval, TTaskType taskType,
                           const std::string& TaskName, bool autoStart, bool autoFree);
    ~TAsyncTimedTaskHandler() override;

    void start();
    // Runs the function object, then counts the completed run.
    void execute(void* hUserData) override;
    // Runs completed so far.
    int completedCount() const;
    // Stops the worker and waits for it (only without autoFree).
    void free();

private:
    static int Worker(void* self);
    bool RunsOver(uint64_t runs) const;

    SDL_sem* mDeleteSemaphore = nullptr;
    SDL_sem* mCompletedSemaphore = nullptr;
    SDL_Thread* pWorkerThread = nullptr;
};

} // namespace kivra_sdl2
