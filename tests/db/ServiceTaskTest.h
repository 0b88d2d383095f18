#pragma once
// A fixture for tests of the game database service's operations: a fresh test database, a service
// of the given class connected to it, one open task (transaction and statement, as the database
// worker gives them) and a second attachment that looks at what was committed.

#include "GameDBTask.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivra_test
{

template <class Service>
class ServiceTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConnectService(service, database);
        task.reset(new TaskBracket(service));
    }
    void TearDown() override
    {
        task.reset();
        service.DBDisconnect();
    }

    // Commits what the task did and opens the next one. A task's snapshot begins with its
    // transaction: only the next task sees what another attachment committed meanwhile.
    void NextTask()
    {
        task->Commit();
        task.reset();
        task.reset(new TaskBracket(service));
    }

    TestDatabase database;
    DatabaseProbe probe{database};
    Service service;
    std::unique_ptr<TaskBracket> task;
};

} // namespace kivra_test
