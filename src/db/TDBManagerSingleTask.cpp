// Single-task mode of the database manager: the worker hands each task to a thread of its own, which
// connects a service of its own, runs the task in a fresh transaction and disconnects again. The worker
// waits at most ConnectionTimeout ms for that connection; a thread that connects later does not run its
// task. At most MaxRetries such threads run at one time.

#include "TDBManager.h"

#include "TGameDBSrv.h"

#include <pthread.h>

#include <cstdio>
#include <system_error>

namespace
{
// Counts the calling thread as a worker thread until the end of its scope.
class CountedThread
{
public:
    explicit CountedThread(void (*ended)()) : mEnded(ended) {}
    ~CountedThread() { mEnded(); }
    CountedThread(const CountedThread&) = delete;
    CountedThread& operator=(const CountedThread&) = delete;

private:
    void (*mEnded)();
};
} // namespace

TDBManager::SingleTaskData::SingleTaskData(std::shared_ptr<WorkThreadData> parentThread,
                                           std::weak_ptr<DBTransaction> worker)
    : ParentThread(std::move(parentThread)), ConnectionSemaphore(SDL_CreateSemaphore(0)),
      TaskWorker(std::move(worker))
{
}

TDBManager::SingleTaskData::~SingleTaskData()
{
    SDL_DestroySemaphore(ConnectionSemaphore);
}

void TDBManager::SingleTaskData::incRef()
{
    ScopedLock lock(ReferenceCount);
    ReferenceCount = ReferenceCount.getCopy() + 1;
}

void TDBManager::SingleTaskData::decRef()
{
    ScopedLock lock(ReferenceCount);
    ReferenceCount = ReferenceCount.getCopy() - 1;
}

// Starts the worker without a connection; tasks are taken from now on.
int TDBManager::StartSingleTaskWorker()
{
    auto data = std::make_shared<WorkThreadData>(Constructor, CurrentSettings());
    data->Owner = this;
    // Threads of an earlier worker no longer report to this manager.
    ActiveTasks = 0u;
    WorkerData = data;
    SDL_LockMutex(TransactionQueueMutex);
    bAcceptingTasks = true;
    SDL_UnlockMutex(TransactionQueueMutex);
    WorkerThreadStarting();
    try
    {
        DBThread = std::thread(&TDBManager::RunSingleTaskWorker, this, data);
    }
    catch (const std::system_error&)
    {
        WorkerThreadEnded();
        SDL_LockMutex(TransactionQueueMutex);
        bAcceptingTasks = false;
        SDL_UnlockMutex(TransactionQueueMutex);
        WorkerData.reset();
        printf("TDBManager:: Cannot start the DB thread!!\n");
        return -1;
    }
    pthread_setname_np(DBThread.native_handle(), "DB thread");
    bSingleTaskWorker = true;
    return 0;
}

void TDBManager::RunSingleTaskWorker(std::shared_ptr<WorkThreadData> data)
{
    CountedThread counted(&TDBManager::WorkerThreadEnded);
    uint64_t poolEnd = 0;
    while (std::shared_ptr<DBTransaction> task = NextTask(*data, poolEnd))
    {
        // Every task commits on its own connection: there is nothing to pool.
        poolEnd = 0;
        DispatchSingleTask(task, data);
    }
    UnpublishWorker();
    FailQueuedTasks();
    std::lock_guard<std::mutex> lock(data->OwnerMutex);
    data->Owner = nullptr;
}

void TDBManager::ChangeActiveTasks(int delta)
{
    ScopedLock lock(ActiveTasks);
    ActiveTasks = static_cast<unsigned int>(static_cast<int>(ActiveTasks.getCopy()) + delta);
}

void TDBManager::DispatchSingleTask(const std::shared_ptr<DBTransaction>& task,
                                    const std::shared_ptr<WorkThreadData>& data)
{
    if (ActiveTasks.getCopy() >= MaxRetries)
    {
        task->bDropped = true;
        CompleteTask(task, false);
        return;
    }
    ChangeActiveTasks(1);
    auto single = std::make_shared<SingleTaskData>(data, task);
    single->incRef();

    ScopedLock timedOutLock(single->bTimedOut);
    std::thread thread;
    WorkerThreadStarting();
    try
    {
        thread = std::thread(&TDBManager::DBSingleTask, single);
    }
    catch (const std::system_error&)
    {
        WorkerThreadEnded();
        timedOutLock.Release();
        ChangeActiveTasks(-1);
        single->decRef();
        task->bDropped = true;
        CompleteTask(task, false);
        return;
    }
    pthread_setname_np(thread.native_handle(), "DB Single task");

    bool ran = false;
    if (SDL_SemWaitTimeout(single->ConnectionSemaphore, ConnectionTimeout) == 0)
    {
        timedOutLock.Release();
        thread.join();
        ran = single->bRan;
    }
    else
    {
        single->bTimedOut = true;
        thread.detach();
        timedOutLock.Release();
    }
    single->decRef();
    if (!ran)
        task->bDropped = true;
    CompleteTask(task, ran && single->bSucceeded);
}

int TDBManager::DBSingleTask(std::shared_ptr<SingleTaskData> task)
{
    CountedThread counted(&TDBManager::WorkerThreadEnded);
    std::shared_ptr<DBTransaction> transaction = task->TaskWorker.lock();
    TGameDBSrv* provider = transaction ? ConnectNewProvider(*task->ParentThread) : nullptr;
    if (!provider)
    {
        LeaveSingleTask(*task, false);
        return -1;
    }
    SDL_SemPost(task->ConnectionSemaphore);
    // Waits until the worker has decided whether it still waits for this thread.
    if (task->bTimedOut.getCopy())
    {
        ReleaseProvider(provider);
        LeaveSingleTask(*task, true);
        return -1;
    }

    // The worker is joining this thread, so its manager stays until the task has run.
    TDBManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(task->ParentThread->OwnerMutex);
        manager = task->ParentThread->Owner;
    }
    const bool succeeded = manager && manager->RunSingleTaskOn(provider, *transaction);
    task->bSucceeded = succeeded;
    task->bRan = manager != nullptr;
    ReleaseProvider(provider);
    LeaveSingleTask(*task, false);
    return succeeded ? 0 : -1;
}

// Runs the task as the worker runs one in keep-alive mode, in a transaction of its own with concurrency
// isolation that does not wait on locks, whatever the task's flags; true when it succeeded and its
// transaction was committed.
bool TDBManager::RunSingleTaskOn(TGameDBSrv* provider, const DBTransaction& task)
{
    DBTransaction ownTransaction(task.UID, task.WorkerFunction, TTaskOptions::OwnTransaction());
    DBThreadID = std::this_thread::get_id();
    pProvider = provider;
    uint64_t noPool = 0;
    const bool succeeded = RunTask(provider, ownTransaction, noPool, "DB Single task");
    pProvider = nullptr;
    // The identity of an ended thread may come back with a new thread, which must not pass for this one.
    DBThreadID = std::thread::id();
    LastRequestOK = true;
    return succeeded;
}

void TDBManager::LeaveSingleTask(const SingleTaskData& data, bool abandoned)
{
    std::lock_guard<std::mutex> lock(data.ParentThread->OwnerMutex);
    TDBManager* manager = data.ParentThread->Owner;
    if (!manager)
        return;
    if (abandoned)
        manager->LastRequestOK = false;
    manager->ChangeActiveTasks(-1);
}
