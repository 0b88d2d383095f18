#pragma once
// Whether an object left tasks behind when it was deleted. The task manager finds a task by the object
// it calls into; the address is compared, never followed, so the check holds in every build and not
// only where AddressSanitizer would catch the task's call into the freed object.
//
// Use: watch the object while it has a task, delete it, run one pass of the task types without moving
// the clock (the pass unlinks the tasks the destructor marked and runs none that is not due), then
// ask NoneLeft.

#include "TTaskMan.h"
#include "TTimedTaskHandler.h"

#include <gtest/gtest.h>

class TaskWatch
{
public:
    TaskWatch(kivra_sdl2::TTaskMan& tasks, const void* object) : mTasks(tasks), mObject(object)
    {
        if (kivra_sdl2::TTimedTaskHandler* task = tasks.GetTimedTask(object))
            mSeen = task->GetRef();
    }

    // The object had a task when the watch began (otherwise the watch proves nothing).
    bool SawATask() const { return mSeen.IsAlive(); }

    // No task of the manager calls into the object, and the task seen at the start was deleted, not
    // merely unlinked.
    ::testing::AssertionResult NoneLeft() const
    {
        if (mTasks.GetTimedTask(mObject))
            return ::testing::AssertionFailure() << "a task still calls into the deleted object";
        if (mSeen.IsAlive())
            return ::testing::AssertionFailure() << "the object's task was unlinked but never deleted";
        return ::testing::AssertionSuccess();
    }

private:
    kivra_sdl2::TTaskMan& mTasks;
    const void* mObject;
    kivra_sdl2::TTimedTaskRef mSeen;
};
