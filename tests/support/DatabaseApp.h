#pragma once
// An application for tests that reach the database through the program's modules: a test application
// whose module "DBManager1" is a database manager connected to a fresh test database, with the log
// captured. The service the manager's worker runs can be chosen (the plain game service by default).

#include "CapturedLog.h"
#include "GameDBTask.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "TestApplication.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kivra_test {

class DatabaseApp {
public:
    explicit DatabaseApp(const std::function<TGameDBSrv*()>& service = {})
    {
        app = std::make_unique<TestApplication>();
        manager = new TDBManager();
        if (service)
            manager->SetProvider(service);
        manager->DatabaseAddress = database.Host();
        manager->DatabaseName = database.Path();
        manager->Username = CredentialSetting(database.User());
        manager->Password = CredentialSetting(database.Password());
        manager->ConnectionTimeout = 10000;
        manager->MaxRetries = 1;
        static int loadMarker = 1;
        EXPECT_EQ(manager->Init(app.get(), "DBManager1", &loadMarker, 100), 0);
    }
    // The application unloads and deletes its modules, the database manager last.
    ~DatabaseApp() { app.reset(); }
    DatabaseApp(const DatabaseApp&) = delete;
    DatabaseApp& operator=(const DatabaseApp&) = delete;

    // Waits until every task queued before has run (the worker runs them in order).
    void Settle()
    {
        manager->ExecuteSync([](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) {}, 0,
                             TTaskOptions::OwnTransaction());
    }

    CapturedLog log;
    TestDatabase database;
    std::unique_ptr<TestApplication> app;
    TDBManager* manager = nullptr; // owned by the application
};

}  // namespace kivra_test
