#pragma once
// The task manager: one set of tasks per task type, each run by the thread of its type. Any thread may
// hand in a task; it waits in a staging set and joins its set at the next pass of its type.

#include "TTimedTaskHandler.h"
#include "ThreadSafeProperty.h"

#include <cstdint>
#include <set>

namespace kivra_sdl2
{

enum TimedTaskType : uint32_t
{
    TASK_NORMAL = 0,      // main thread, inside the draw lock
    TASK_DRAW = 1,        // draw thread, during a frame
    TASK_THREAD_SAFE = 2, // main thread, outside the draw lock
    TASK_ANY = 3,         // queries and ProcessTasks only
};

class TTaskMan
{
public:
    TTaskMan() = default;
    TTaskMan(const TTaskMan&) = delete;
    TTaskMan& operator=(const TTaskMan&) = delete;
    // Deletes every task it holds, except EXECUTE_COUNT_NO_FREE ones, which go back to their creator.
    virtual ~TTaskMan();

    // Takes the task over and stages it for its type. Keep the returned reference, not the pointer:
    // the manager may delete the task. Empty (nothing done, the caller keeps the task) for a null
    // task, an already registered task, or a type that names no set (TASK_ANY included).
    TTimedTaskRef AddTimedTask(TTimedTaskHandler* task, TimedTaskType type);

    // Registered: marks it (for deletion when asked); the pass of its type unlinks it. Not registered
    // (never added, or handed back): deleted at once when asked. A reference to a deleted task: nothing.
    void RemoveTimedTask(const TTimedTaskRef& task, bool DeleteInstance);
    // The same for a task pointer, which must point to a live task (the creator's own).
    void RemoveTimedTask(TTimedTaskHandler* task, bool DeleteInstance);
    // Marks every staged or active task whose related object is the given one (not null), so that an
    // object can stop all its tasks in its destructor without keeping any; returns how many.
    int RemoveTimedTasksByRelatedObject(const void* relatedObject, bool DeleteInstance = true);

    // The first task whose related object is the given one: TASK_NORMAL, TASK_DRAW, TASK_THREAD_SAFE in
    // turn, each first the active then the staged set.
    TTimedTaskHandler* GetTimedTask(const void* relatedObject);

    // The task is registered (staged or active); the type is not compared.
    bool IsTimedTaskValid(const TTimedTaskHandler* task, TimedTaskType type) const;
    bool IsTimedTaskValid(const TTimedTaskRef& task, TimedTaskType type) const;
    // TASK_ANY for a null or unregistered task; else the type asked (TASK_NORMAL for TASK_ANY).
    TimedTaskType _IsTimedTaskValid(const TTimedTaskHandler* task, TimedTaskType type) const;

    // One pass over the set of the type, on the thread of that type; TASK_ANY runs all three in turn.
    void ProcessTasks(TimedTaskType type);
    // On the thread of the type: milliseconds from tick `now` until a task of the set is due (0 when
    // one is, or one waits to join it), TTimedTaskHandler::kNeverDue when none can run.
    Uint32 MsUntilDue(TimedTaskType type, Uint32 now);

private:
    static constexpr int kSetCount = 3;
    using TaskSet = std::set<TTimedTaskHandler*>;

    // The staging set of the type itself, for a caller that holds its lock.
    TaskSet& Staged(int type) { return *TasksToAdd[type].operator->(); }
    void ProcessSet(int type);
    // Unlinks a marked task from the active set; deletes it when it is marked for deletion.
    void Unlink(int type, TaskSet::iterator& position);

    // Active sets, ordered by address. Only the thread of the type changes one, and it does so holding
    // the staging lock of the type, so that other threads may read it under that lock.
    TaskSet TaskList[kSetCount];
    ThreadSafeProperty<TaskSet> TasksToAdd[kSetCount];
};

} // namespace kivra_sdl2
