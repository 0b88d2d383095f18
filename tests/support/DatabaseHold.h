#pragma once
// Holds a database manager's worker, as a database that stopped answering holds it: a task that
// waits until the hold is released (or the object goes). Tasks queued meanwhile wait behind it.

#include "TDBManager.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class DatabaseHold
{
public:
    explicit DatabaseHold(TDBManager* manager)
    {
        auto gate = mGate;
        manager->ExecuteAsync([gate](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) { gate->Wait(); },
                              TTaskOptions::NoTransaction());
    }
    ~DatabaseHold() { Release(); }
    DatabaseHold(const DatabaseHold&) = delete;
    DatabaseHold& operator=(const DatabaseHold&) = delete;

    void Release() { mGate->Open(); }

private:
    struct Gate
    {
        void Wait()
        {
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait(lock, [this] { return open; });
        }
        void Open()
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            opened.notify_all();
        }
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<Gate> mGate = std::make_shared<Gate>();
};
