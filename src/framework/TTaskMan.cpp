/*
 * Keeps timed tasks in one active set per type and runs them in passes. Any thread may stage a
 * task under that type's lock; the next pass merges the staged tasks into the active set, executes
 * them and unlinks those marked for removal. Removing a registered task only marks it, and the
 * pass does the deleting, so a task is not destroyed while it runs. The anchor a task shares with
 * its references settles which side deletes it. ProcessTasks and MsUntilDue read the active sets
 * without the lock and so belong on one thread.
 */
#include "TTaskMan.h"

#include "CaughtExceptions.h"
#include "TLogManager.h"
#include "TMainLoopWake.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kivra_sdl2
{

namespace
{
// Guards the use of a type as an array index; TASK_ANY and unknown values name no set.
bool NamesSet(TimedTaskType type)
{
    return type == TASK_NORMAL || type == TASK_DRAW || type == TASK_THREAD_SAFE;
}
} // namespace

TTaskMan::~TTaskMan()
{
    for (int type = 0; type < kSetCount; ++type)
    {
        std::vector<TTimedTaskHandler*> doomed;
        {
            ScopedLock lock(TasksToAdd[type]);
            TaskSet all = TaskList[type];
            all.insert(Staged(type).begin(), Staged(type).end());
            TaskList[type].clear();
            Staged(type).clear();
            for (TTimedTaskHandler* task : all)
            {
                // These tasks are not deleted here; clearing the flag lets them be added again
                // elsewhere.
                if (task->GetType() == TTimedTaskHandler::EXECUTE_COUNT_NO_FREE)
                    task->bRegistered.store(false);
                else
                    doomed.push_back(task);
            }
        }
        // Deleted after the lock is released, so no task's destructor runs while it is held.
        for (TTimedTaskHandler* task : doomed)
            delete task;
    }
}

TTimedTaskRef TTaskMan::AddTimedTask(TTimedTaskHandler* task, TimedTaskType type)
{
    if (!task || !NamesSet(type))
        return {};
    // Test and set in one step: if two threads add the same task, one stages it and the other gets
    // an empty reference.
    if (task->bRegistered.exchange(true))
        return {};
    TTimedTaskRef added;
    {
        // The reference is taken before the task can run: its pass may delete it right after.
        ScopedLock lock(TasksToAdd[type]);
        Staged(type).insert(task);
        added = task->GetRef();
    }
    TMainLoopWake::Instance().Nudge();
    return added;
}

void TTaskMan::RemoveTimedTask(const TTimedTaskRef& task, bool DeleteInstance)
{
    TTimedTaskHandler* orphan = nullptr;
    task.Access([&](TTimedTaskHandler& alive) {
        // Decided under the task's anchor, so the pass cannot unlink or delete it meanwhile.
        if (alive.bRegistered.load())
        {
            alive.Invalidate(DeleteInstance);
        }
        else if (DeleteInstance)
        {
            // Cutting the anchor makes other references find no task; the delete waits until
            // Access has returned and no longer uses the task.
            alive.mAnchor->Task = nullptr;
            orphan = &alive;
        }
    });
    delete orphan;
}

void TTaskMan::RemoveTimedTask(TTimedTaskHandler* task, bool DeleteInstance)
{
    // Reads the task to get its reference, so the pointer must still be alive; a caller unsure of
    // that needs the overload taking a reference.
    if (task)
        RemoveTimedTask(task->GetRef(), DeleteInstance);
}

int TTaskMan::RemoveTimedTasksByRelatedObject(const void* relatedObject, bool DeleteInstance)
{
    if (!relatedObject)
        return 0;
    int marked = 0;
    for (int type = 0; type < kSetCount; ++type)
    {
        ScopedLock lock(TasksToAdd[type]);
        // Other threads may walk the active set here because the pass also takes this lock
        // whenever it inserts or erases.
        for (const TaskSet* set : {&TaskList[type], &Staged(type)})
        {
            for (TTimedTaskHandler* task : *set)
            {
                if (task->GetRelatedObject() == relatedObject)
                {
                    // Marked tasks stay in their set until a pass unlinks them, so a second call
                    // before that counts them again.
                    task->Invalidate(DeleteInstance);
                    ++marked;
                }
            }
        }
    }
    return marked;
}

TTimedTaskHandler* TTaskMan::GetTimedTask(const void* relatedObject)
{
    for (int type = 0; type < kSetCount; ++type)
    {
        ScopedLock lock(TasksToAdd[type]);
        for (const TaskSet* set : {&TaskList[type], &Staged(type)})
        {
            for (TTimedTaskHandler* task : *set)
            {
                // Returns the first match, by type order and active before staged. The lock is
                // gone once the caller has the pointer, which holds only until a pass deletes the
                // task.
                if (task->GetRelatedObject() == relatedObject)
                    return task;
            }
        }
    }
    return nullptr;
}

bool TTaskMan::IsTimedTaskValid(const TTimedTaskHandler* task, TimedTaskType) const
{
    return task && task->IsRegistered();
}

bool TTaskMan::IsTimedTaskValid(const TTimedTaskRef& task, TimedTaskType) const
{
    return task.IsRegistered();
}

// TASK_ANY as the result means not registered. The sets are not searched: a registered task gets
// back the type passed in, or TASK_NORMAL when that was TASK_ANY.
TimedTaskType TTaskMan::_IsTimedTaskValid(const TTimedTaskHandler* task, TimedTaskType type) const
{
    if (!task || !task->IsRegistered())
        return TASK_ANY;
    return type == TASK_ANY ? TASK_NORMAL : type;
}

void TTaskMan::ProcessTasks(TimedTaskType type)
{
    if (type == TASK_ANY)
    {
        for (int each = 0; each < kSetCount; ++each)
            ProcessSet(each);
    }
    else if (NamesSet(type))
    {
        ProcessSet(static_cast<int>(type));
    }
}

Uint32 TTaskMan::MsUntilDue(TimedTaskType type, Uint32 now)
{
    if (!NamesSet(type))
        return TTimedTaskHandler::kNeverDue;
    {
        ScopedLock lock(TasksToAdd[type]);
        // Staged tasks have to be merged before their times count, so a pass is due at once.
        if (!Staged(type).empty())
            return 0;
    }
    Uint32 soonest = TTimedTaskHandler::kNeverDue;
    for (const TTimedTaskHandler* task : TaskList[type])
    {
        // The smallest wait wins: tasks due in 40 and 15 ms give 15, and an empty set gives
        // kNeverDue.
        soonest = std::min(soonest, task->MsUntilDue(now));
        if (soonest == 0)
            break;
    }
    return soonest;
}

void TTaskMan::ProcessSet(int type)
{
    {
        ScopedLock lock(TasksToAdd[type]);
        TaskList[type].insert(Staged(type).begin(), Staged(type).end());
        Staged(type).clear();
    }

    // Tasks staged from here on wait for the next pass; only this thread changes the active set.
    TaskSet& active = TaskList[type];
    for (auto position = active.begin(); position != active.end();)
    {
        TTimedTaskHandler* task = *position;
        {
            // This lock ends before Unlink, which may delete the task.
            ScopedLock lock(task);
            try
            {
                // An exception is reported and goes no further, so the remaining tasks still get
                // their turn.
                task->ExecuteConditional();
            }
            catch (...)
            {
                MyUtils::ReportCaught("Taskman:ProcessTask unhandled exception in task", task->GetName());
            }
        }
        if (task->IsMarked())
            Unlink(type, position);
        else
            ++position;
    }
}

void TTaskMan::Unlink(int type, TaskSet::iterator& position)
{
    TTimedTaskHandler* task = *position;
    bool deleteIt = false;
    {
        // Under the anchor: a concurrent RemoveTimedTask sees either a registered task (and only marks
        // it) or no task at all, never one about to be deleted twice.
        std::lock_guard<std::recursive_mutex> guard(task->mAnchor->Mutex);
        deleteIt = task->TaskStatus.load() == ToRemoveAndDelete;
        if (deleteIt)
            task->mAnchor->Task = nullptr;
        task->bRegistered.store(false);
    }
    {
        ScopedLock lock(TasksToAdd[type]);
        // erase returns the next element, which lets the caller's loop go on without advancing.
        // The task leaves the set before it is deleted, so no search under the lock can meet a
        // dead pointer.
        position = TaskList[type].erase(position);
    }
    if (deleteIt)
        delete task;
}

} // namespace kivra_sdl2
