#include "TDBManager.h"

#include "CaughtExceptions.h"
#include "TGameDBSrv.h"
#include "MyUtilsTime.h"
#include "TAppParam.h"
#include "TLogManager.h"
#include "TParamMan.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace
{
// Worker threads from just before their start to the end of their function.
std::atomic<uint32_t> runningWorkerThreads{0};

struct EndOfWorkerThread
{
    ~EndOfWorkerThread() { --runningWorkerThreads; }
};

// A synchronous caller that waited this long or longer in vain for a running task: the link is held.
constexpr uint32_t HeldLinkAfterMs = 1000;

const char* const AttemptSavepoint = "SAVEPOINT DBMANAGER_TASK_ATTEMPT";
const char* const UndoAttemptSql = "ROLLBACK TO SAVEPOINT DBMANAGER_TASK_ATTEMPT";

using kivra_sdl2::logman::WriteLog;

// The pause before retrying after a conflict or an error outside the engine: 100 to 499 ms.
void PauseBeforeRetry()
{
    SDL_Delay(100 + static_cast<Uint32>(random() % 400));
}

// Waits on a semaphore; 0 ms waits without limit. True when it was obtained.
bool WaitSemaphore(SDL_sem* semaphore, uint32_t timeoutMs)
{
    if (timeoutMs == 0)
        return SDL_SemWait(semaphore) == 0;
    return SDL_SemWaitTimeout(semaphore, timeoutMs) == 0;
}

// Runs one statement of the manager's own on the service's current transaction. The text of the
// last statement that a task ran is kept for the error lines.
void RunOwnStatement(TGameDBSrv* provider, const char* sql)
{
    const std::string lastTaskSql = TGameDBSrv::PreviousSQL.getCopy();
    try
    {
        IBPP::Statement st = IBPP::StatementFactory(provider->db, provider->CurrentTransaction);
        st->Execute(sql);
    }
    catch (...)
    {
        TGameDBSrv::PreviousSQL = lastTaskSql;
        throw;
    }
    TGameDBSrv::PreviousSQL = lastTaskSql;
}

// Runs one step of the worker's own transaction handling: a failure is logged and reported, never
// thrown, so that it fails a task and never ends the worker. A lost link is reported once, by the
// worker, not by each step it breaks.
template <typename Step>
bool Guarded(const char* what, Step step)
{
    try
    {
        step();
        return true;
    }
    catch (const IBPP::SQLException& e)
    {
        if (!e.LinkLost())
            WriteLog(0, 0, "%s failed: %s", what, e.what());
    }
    catch (const std::exception& e)
    {
        WriteLog(0, 0, "%s failed: %s", what, e.what());
    }
    catch (...)
    {
        MyUtils::ReportCaught(std::string(what) + " failed");
    }
    return false;
}

bool HasStartedTransaction(const TGameDBSrv* provider)
{
    return provider->CurrentTransaction && provider->CurrentTransaction->Started();
}

void CloseStatement(TGameDBSrv* provider)
{
    if (!provider->CurrentStatement)
        return;
    Guarded("Closing the statement of a DB task", [&] { provider->CurrentStatement->Close(); });
    provider->CurrentStatement.clear();
}

// Rolls back and drops the current transaction.
void DiscardTransaction(TGameDBSrv* provider)
{
    if (HasStartedTransaction(provider))
        Guarded("Rolling back a DB transaction", [&] { provider->CurrentTransaction->Rollback(); });
    provider->CurrentTransaction.clear();
}

IBPP::Transaction StartTransaction(TGameDBSrv* provider, bool waitOnLocks)
{
    IBPP::Transaction tr = IBPP::TransactionFactory(provider->db, IBPP::amWrite,
                                                    waitOnLocks ? IBPP::ilReadCommitted : IBPP::ilConcurrency,
                                                    waitOnLocks ? IBPP::lrWait : IBPP::lrNoWait);
    tr->Start();
    return tr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Tasks and waiters

TDBManager::DBTransaction::DBTransaction(uint64_t ID, const WorkerFunc& Worker, const TTaskOptions& options)
    : UID(ID), WorkerFunction(Worker), bAllowTransactionPooling(options.allowTransactionPooling),
      bStartTransaction(options.startTransaction), bWaitTransaction(options.waitOnLocks)
{
}

TDBManager::DBWaiter TDBManager::DBTransaction::wait()
{
    ScopedLock lock(OnCompleted);
    DBWaiter waiter;
    waiter.TransactionSemaphore = SDL_CreateSemaphore(0);
    waiter.WaitingSemaphore = SDL_CreateSemaphore(0);
    waiter.ThisWaiter = SDL_CreateMutex();
    SDL_LockMutex(waiter.ThisWaiter);
    (&OnCompleted).push_back(waiter);
    return waiter;
}

void TDBManager::DBTransaction::done()
{
    {
        ScopedLock lock(OnCompleted);
        std::vector<DBWaiter>& waiters = &OnCompleted;
        for (DBWaiter& waiter : waiters)
        {
            SDL_SemPost(waiter.TransactionSemaphore);
            SDL_SemWait(waiter.WaitingSemaphore);
            SDL_LockMutex(waiter.ThisWaiter);
            SDL_UnlockMutex(waiter.ThisWaiter);
            SDL_DestroyMutex(waiter.ThisWaiter);
            SDL_DestroySemaphore(waiter.WaitingSemaphore);
            SDL_DestroySemaphore(waiter.TransactionSemaphore);
        }
        waiters.clear();
    }
    std::function<void(bool)> onDone;
    onDone.swap(OnDone);
    if (onDone)
        onDone(bSucceeded && !bDropped);
}

TDBManager::WorkThreadData::WorkThreadData(const std::function<TGameDBSrv*()>& constructor,
                                           const ConnectionSettings& settings)
    : LoadWaitComplete(SDL_CreateSemaphore(0)), Loader(SDL_CreateSemaphore(0)), Published(SDL_CreateSemaphore(0)),
      Ended(SDL_CreateSemaphore(0)), Constructor(constructor), Settings(settings)
{
}

TDBManager::WorkThreadData::~WorkThreadData()
{
    SDL_DestroySemaphore(Ended);
    SDL_DestroySemaphore(Published);
    SDL_DestroySemaphore(Loader);
    SDL_DestroySemaphore(LoadWaitComplete);
}

// ---------------------------------------------------------------------------------------------
// Construction

TDBManager::TDBManager()
{
    if (!IBPP::CheckVersion(RequiredIBPPVersion))
        throw "IBPP Invalid version.";
    TransactionQueueSemaphore = SDL_CreateSemaphore(0);
    TransactionQueueMutex = SDL_CreateMutex();
    Constructor = [] { return new TGameDBSrv(); };
}

TDBManager::~TDBManager()
{
    // The owner unloads the manager first; stopping here as well keeps a forgotten worker from
    // outliving the manager.
    TDBManager::Close();
    mWatchdog.reset();
    SDL_DestroyMutex(TransactionQueueMutex);
    SDL_DestroySemaphore(TransactionQueueSemaphore);
}

void TDBManager::SetProvider(const std::function<TGameDBSrv*()>& dbConstructor)
{
    Constructor = dbConstructor;
}

// ---------------------------------------------------------------------------------------------
// Connecting

int TDBManager::LoadProvider(TGameDBSrv* provider) const
{
    return LoadProvider(provider, CurrentSettings());
}

int TDBManager::LoadProvider(TGameDBSrv* provider, const ConnectionSettings& settings)
{
    if (!settings.Name.empty())
        provider->mDBAlias = settings.Name;
    provider->mConnectTimeout = settings.ConnectTimeout;
    return provider->Load(settings.Address, settings.User, settings.Password);
}

TDBManager::ConnectionSettings TDBManager::CurrentSettings() const
{
    return ConnectionSettings{DatabaseAddress, DatabaseName, Username, Password, ConnectTimeoutSeconds};
}

int TDBManager::Load(void* /*hInitData*/)
{
    if (DBThread.joinable())
        return Connected() || bSingleTaskWorker ? 0 : -1;
    TakeSettingsFromParameters();
    if (!KeepAlive)
        return StartSingleTaskWorker();
    if (!mWatchdog)
        mWatchdog.reset(new TDBLinkWatchdog());
    int result = -1;
    for (uint32_t tryNumber = 0; result != 0 && tryNumber < MaxRetries; ++tryNumber)
    {
        if (tryNumber > 0)
            SDL_Delay(1000);
        result = TryConnect(tryNumber);
    }
    return result;
}

// Settings the owner did not give come from the parameters, looked up in every domain.
void TDBManager::TakeSettingsFromParameters()
{
    kivra_sdl2::TParamMan* parameters = kivra_sdl2::GetParamManager();
    if (!parameters)
        return;
    const int everyDomain = PARAM_CACHE | PARAM_GLOBAL | PARAM_GROUP | PARAM_MINE;
    auto fill = [&](std::string& setting, const char* name) {
        if (setting.empty())
            setting = parameters->GetParam(name, everyDomain)->AsString();
    };
    fill(DatabaseAddress, "DBServer");
    fill(Username, "DBUser");
    fill(Password, "DBPass");
}

int TDBManager::TryConnect(uint32_t tryNumber)
{
    pProvider = nullptr;
    auto data = std::make_shared<WorkThreadData>(Constructor, CurrentSettings());
    if (!StartWorkerThread(&TDBManager::DBWorkerThread, data))
    {
        printf("TDBManager:: Cannot start the DB thread in try %u/%u!!\n", tryNumber, MaxRetries);
        return -1;
    }

    int result = 0;
    if (SDL_SemWaitTimeout(data->Loader, ConnectionTimeout) != 0)
    {
        data->Terminate = true;
        DBThread.detach();
        WorkerData.reset();
        printf("TDBManager:: Cannot load DB manager in try %u/%u!!\n", tryNumber, MaxRetries);
        result = -1;
    }
    SDL_SemPost(data->LoadWaitComplete);
    // A connected worker publishes its service and thread before Load reports success, so that
    // Connected() is true from the moment Load returns.
    if (result == 0)
        SDL_SemWait(data->Published);
    return result;
}

bool TDBManager::StartWorkerThread(WorkerBody body, const std::shared_ptr<WorkThreadData>& data)
{
    WorkerData = data;
    WorkerThreadStarting();
    try
    {
        DBThread = std::thread(body, this, data);
    }
    catch (const std::system_error&)
    {
        WorkerThreadEnded();
        WorkerData.reset();
        return false;
    }
    pthread_setname_np(DBThread.native_handle(), "DB thread");
    return true;
}

void TDBManager::DBWorkerThread(TDBManager* manager, std::shared_ptr<WorkThreadData> data)
{
    EndOfWorkerThread counted;
    TGameDBSrv* provider = ConnectNewProvider(*data);
    if (!provider)
        return;
    SDL_SemPost(data->Loader);
    SDL_SemWait(data->LoadWaitComplete);
    if (data->Terminate)
    {
        // Load gave up on this try: the manager may already be gone.
        ReleaseProvider(provider);
        return;
    }
    manager->RunWorker(provider, data);
    SDL_SemPost(data->Ended);
}

TGameDBSrv* TDBManager::ConnectNewProvider(const WorkThreadData& data)
{
    TGameDBSrv* provider = nullptr;
    try
    {
        // Loads the client library; the answer is not needed.
        IBPP::GDSVersion();
        provider = data.Constructor ? data.Constructor() : nullptr;
        if (provider && LoadProvider(provider, data.Settings) == 0)
            return provider;
    }
    catch (...)
    {
        MyUtils::ReportCaught("TDBManager: creating the database service");
        printf("TDBManager:: Creating the DB service failed!\n");
    }
    ReleaseProvider(provider);
    return nullptr;
}

void TDBManager::ReleaseProvider(TGameDBSrv* provider)
{
    if (!provider)
        return;
    CloseStatement(provider);
    // Whatever is still open at the end belongs to no task that could commit it.
    DiscardTransaction(provider);
    // Event notifications are cancelled before the attachment goes.
    if (provider->ev)
        Guarded("Cancelling the DB events", [&] { provider->ev->Clear(); });
    provider->ev.clear();
    Guarded("Disconnecting the DB service", [&] { provider->DBDisconnect(); });
    delete provider;
}

// ---------------------------------------------------------------------------------------------
// The worker

void TDBManager::RunWorker(TGameDBSrv* provider, const std::shared_ptr<WorkThreadData>& data)
{
    IBPP::TakeLinkLoss();
    PublishWorker(provider);
    SDL_SemPost(data->Published);

    uint64_t poolEnd = 0;
    while (std::shared_ptr<DBTransaction> task = NextTask(*data, poolEnd))
    {
        bool succeeded = RunWatched(provider, *task, poolEnd);
        const bool lost = LinkLost();
        CompleteTask(task, succeeded && !lost);
        if (lost)
        {
            poolEnd = 0;
            mRenewRequested = false;
            if (!RestoreLink(provider, *data))
                break;
        }
        else if (mRenewRequested && poolEnd == 0 && !RenewAttachment(provider, *data))
        {
            break;
        }
    }

    UnpublishWorker();
    FailQueuedTasks();
    ReleaseProvider(provider);
}

bool TDBManager::RunWatched(TGameDBSrv* provider, DBTransaction& task, uint64_t& poolEnd)
{
    const uint32_t limitMs = TaskTimeLimitMs;
    mWatchdog->Arm(provider->db, limitMs);
    const bool succeeded = RunTask(provider, task, poolEnd, "DB task");
    if (mWatchdog->Disarm() && !mLinkLoss.Lost)
        mLinkLoss = IBPP::LinkLoss{true, 0, 0, "no answer within " + std::to_string(limitMs) + " ms"};
    return succeeded;
}

void TDBManager::PublishWorker(TGameDBSrv* provider)
{
    DBThreadID = std::this_thread::get_id();
    pProvider = provider;
    SDL_LockMutex(TransactionQueueMutex);
    bAcceptingTasks = !mTasksStopped;
    SDL_UnlockMutex(TransactionQueueMutex);
    LastRequestOK = true;
    mLinkState = LinkState::Up;
    ++mLinkEpoch;
}

void TDBManager::UnpublishWorker()
{
    SDL_LockMutex(TransactionQueueMutex);
    bAcceptingTasks = false;
    SDL_UnlockMutex(TransactionQueueMutex);
    LastRequestOK = false;
    pProvider = nullptr;
    DBThreadID = std::thread::id();
}

// Completes, without running them, the queued tasks the worker has not taken (when it ends, when the
// link is lost, when Close stops waiting), so that no waiter waits for ever.
void TDBManager::FailQueuedTasks()
{
    SDL_LockMutex(TransactionQueueMutex);
    std::list<std::shared_ptr<DBTransaction>> left;
    for (auto it = TransactionQueue.begin(); it != TransactionQueue.end();)
    {
        if ((*it)->bTaken)
            ++it;
        else
        {
            left.push_back(*it);
            it = TransactionQueue.erase(it);
        }
    }
    if (TransactionQueue.empty())
        LastTransactionUID = NewestTaskUID;
    SDL_UnlockMutex(TransactionQueueMutex);
    mFailedTasks += left.size();
    for (const std::shared_ptr<DBTransaction>& task : left)
    {
        task->bDropped = true;
        task->done();
    }
}

// Waits for the next task and takes it; null when the worker is to end (terminated, queue empty).
std::shared_ptr<TDBManager::DBTransaction> TDBManager::NextTask(WorkThreadData& data, uint64_t& poolEnd)
{
    for (;;)
    {
        SDL_LockMutex(TransactionQueueMutex);
        bool finished = TransactionQueue.empty() && data.Terminate;
        SDL_UnlockMutex(TransactionQueueMutex);
        if (finished)
            return nullptr;

        SDL_SemWait(TransactionQueueSemaphore);

        SDL_LockMutex(TransactionQueueMutex);
        if (TransactionQueue.empty())
        {
            // The count of a withdrawn task, or the wake-up of Close.
            SDL_UnlockMutex(TransactionQueueMutex);
            continue;
        }
        std::shared_ptr<DBTransaction> task = TransactionQueue.front();
        task->bTaken = true;
        ComputePool(*task, poolEnd);
        SDL_UnlockMutex(TransactionQueueMutex);
        return task;
    }
}

// With the queue locked: opens a pool when the task allows pooling and the tasks queued right behind
// it do too; the pool end is the request number of the last of them.
void TDBManager::ComputePool(const DBTransaction& task, uint64_t& poolEnd) const
{
    if (!task.bStartTransaction || poolEnd != 0 || !task.bAllowTransactionPooling)
        return;
    auto it = TransactionQueue.begin();
    for (++it; it != TransactionQueue.end() && (*it)->bAllowTransactionPooling; ++it)
        poolEnd = (*it)->UID;
}

bool TDBManager::RunTask(TGameDBSrv* provider, DBTransaction& task, uint64_t& poolEnd, const char* taskKind)
{
    bool succeeded = RunAttempts(provider, task, taskKind);
    CloseStatement(provider);
    bool committed = EndTaskTransaction(provider, task, poolEnd);
    return succeeded && committed;
}

bool TDBManager::RunAttempts(TGameDBSrv* provider, DBTransaction& task, const char* taskKind)
{
    for (int attempt = 0; attempt < TaskAttempts; ++attempt)
    {
        CloseStatement(provider);
        if (!task.WorkerFunction)
            return true;
        bool savepointSet = false;
        AttemptOutcome outcome = RunAttempt(provider, task, savepointSet, taskKind);
        if (outcome == AttemptOutcome::Succeeded)
            return true;
        UndoAttempt(provider, savepointSet);
        if (outcome == AttemptOutcome::Failed)
            return false;
        if (outcome != AttemptOutcome::Retry)
            PauseBeforeRetry();
        // After the pause: the fresh snapshot then sees what the others committed meanwhile.
        if (outcome == AttemptOutcome::RetryInNewTransaction)
            RenewTransaction(provider, task);
    }
    return false;
}

TDBManager::AttemptOutcome TDBManager::RunAttempt(TGameDBSrv* provider, DBTransaction& task, bool& savepointSet,
                                                  const char* taskKind)
{
    try
    {
        if (task.bStartTransaction && !provider->CurrentTransaction)
            provider->CurrentTransaction = StartTransaction(provider, task.bWaitTransaction);
        if (HasStartedTransaction(provider))
        {
            RunOwnStatement(provider, AttemptSavepoint);
            savepointSet = true;
        }
        provider->CurrentStatement = IBPP::StatementFactory(provider->db, provider->CurrentTransaction);
        task.WorkerFunction(provider, provider->CurrentStatement, provider->CurrentTransaction);
        return AttemptOutcome::Succeeded;
    }
    catch (const RollbackTransaction&)
    {
        return AttemptOutcome::Failed;
    }
    catch (const RetryInNewTransaction& e)
    {
        WriteLog(4, 0, "%s; trying again", e.what());
        return AttemptOutcome::RetryInNewTransaction;
    }
    catch (const IBPP::SQLException& e)
    {
        // Nothing more can be done on a lost link: the worker makes it again and reports it once.
        if (e.LinkLost())
            return AttemptOutcome::Failed;
        if (e.SqlCode() == -913 || e.SqlCode() == -901)
        {
            if (e.SqlCode() == -913)
            {
                WriteLog(0, 0, "Error 913: deadlock detected, waiting... %s", e.what());
                printf("deadlock detected, waiting...\n");
            }
            else
                WriteLog(0, 0, "Error 901... %s", e.what());
            // The conflict stays as long as the transaction's snapshot does.
            return AttemptOutcome::RetryInNewTransaction;
        }
        WriteLog(0, 0, "IBPP:SQLEXCEPTION %s", e.what());
        printf("IBPP:SQLEXCEPTION %s\n", e.what());
        return AttemptOutcome::Retry;
    }
    catch (const IBPP::Exception& e)
    {
        WriteLog(0, 0, "Not an engine error : %s", e.what());
        return AttemptOutcome::RetryLater;
    }
    catch (const std::exception& e)
    {
        const std::string sql = TGameDBSrv::PreviousSQL.getCopy();
        WriteLog(0, 0, "Exception thrown executing %s: %s (SQL is %s)!", taskKind, e.what(), sql.c_str());
        return AttemptOutcome::Failed;
    }
    catch (...)
    {
        const std::string sql = TGameDBSrv::PreviousSQL.getCopy();
        kivra_db::ReportCaughtQuery(std::string("Unknown exception thrown executing ") + taskKind, "with SQL " + sql);
        return AttemptOutcome::Failed;
    }
}

// Undoes what a failed attempt wrote: back to its savepoint, or, when that cannot be done, the whole
// transaction is rolled back and dropped (the next attempt or task opens a new one).
void TDBManager::UndoAttempt(TGameDBSrv* provider, bool savepointSet)
{
    CloseStatement(provider);
    if (!provider->CurrentTransaction)
        return;
    if (savepointSet)
    {
        if (Guarded("Undoing a failed DB task attempt", [&] { RunOwnStatement(provider, UndoAttemptSql); }))
            return;
    }
    else if (!HasStartedTransaction(provider))
        return;
    DiscardTransaction(provider);
}

// Ends the current transaction (its failed attempt already undone, so what is left belongs to earlier
// tasks) and starts a fresh one with a new snapshot.
void TDBManager::RenewTransaction(TGameDBSrv* provider, const DBTransaction& task)
{
    if (!provider->CurrentTransaction)
        return;
    if (HasStartedTransaction(provider) &&
        !Guarded("Committing before a DB task retry", [&] { provider->CurrentTransaction->Commit(); }))
        DiscardTransaction(provider);
    provider->CurrentTransaction.clear();
    // Without a transaction here, the next attempt of a task that asks for one opens it.
    if (!Guarded("Starting a DB transaction",
                 [&] { provider->CurrentTransaction = StartTransaction(provider, task.bWaitTransaction); }))
        provider->CurrentTransaction.clear();
}

// Commits as the task's pooling asks; a failed task's own work is already undone, so this commits only
// what earlier tasks left. False when the commit failed (the transaction is then rolled back).
bool TDBManager::EndTaskTransaction(TGameDBSrv* provider, const DBTransaction& task, uint64_t& poolEnd)
{
    const bool poolOpen = poolEnd != 0;
    const bool poolGoesOn = poolOpen && PoolContinuesAfter(task, poolEnd);
    if (poolOpen && !poolGoesOn)
        poolEnd = 0;
    if (!poolOpen && !task.bStartTransaction)
        return true;
    if (!HasStartedTransaction(provider))
    {
        provider->CurrentTransaction.clear();
        return true;
    }
    const bool committed = Guarded("Committing a DB task", [&] {
        if (poolGoesOn)
            provider->CurrentTransaction->CommitRetain();
        else
            provider->CurrentTransaction->Commit();
    });
    if (committed && poolGoesOn)
        return true;
    if (!committed)
        DiscardTransaction(provider);
    provider->CurrentTransaction.clear();
    return committed;
}

// True when a pooled task is still queued behind this one (the pool end may have been withdrawn).
bool TDBManager::PoolContinuesAfter(const DBTransaction& task, uint64_t poolEnd) const
{
    if (task.UID >= poolEnd)
        return false;
    SDL_LockMutex(TransactionQueueMutex);
    bool more = false;
    for (const std::shared_ptr<DBTransaction>& queued : TransactionQueue)
    {
        if (queued->UID > task.UID && queued->UID <= poolEnd)
        {
            more = true;
            break;
        }
    }
    SDL_UnlockMutex(TransactionQueueMutex);
    return more;
}

void TDBManager::CompleteTask(const std::shared_ptr<DBTransaction>& task, bool succeeded)
{
    task->bSucceeded = succeeded;
    if (!succeeded)
        ++mFailedTasks;
    SDL_LockMutex(TransactionQueueMutex);
    LastTransactionUID = task->UID;
    TransactionQueue.remove(task);
    SDL_UnlockMutex(TransactionQueueMutex);
    task->done();
}

// ---------------------------------------------------------------------------------------------
// Stopping

int TDBManager::Close()
{
    // The worker cannot wait for itself.
    if (IsInDBThread())
        return 0;
    SDL_LockMutex(TransactionQueueMutex);
    bAcceptingTasks = false;
    SDL_UnlockMutex(TransactionQueueMutex);
    if (!DBThread.joinable() || !WorkerData)
        return 0;
    WorkerData->Terminate = true;
    SDL_SemPost(TransactionQueueSemaphore);
    // The end of the program does not wait on a database that does not answer: after a short wait
    // the tasks not yet begun are given up and the running one is cut off.
    if (!bSingleTaskWorker && SDL_SemWaitTimeout(WorkerData->Ended, CloseWaitMs) != 0)
    {
        FailQueuedTasks();
        CutUntilTheWorkerEnds();
    }
    DBThread.join();
    WorkerData.reset();
    bSingleTaskWorker = false;
    LastRequestOK = false;
    return 0;
}

// A cut finds only the call that is armed at that moment: the worker may be between two calls and arm
// the next one right after. The cut is repeated until the worker has ended, for a bounded time.
void TDBManager::CutUntilTheWorkerEnds()
{
    for (int cut = 0; cut < CloseCutRepeats && mWatchdog; ++cut)
    {
        mWatchdog->CutNow();
        if (SDL_SemWaitTimeout(WorkerData->Ended, CloseCutIntervalMs) == 0)
            return;
    }
}

void TDBManager::StopTakingTasks()
{
    mTasksStopped = true;
    SDL_LockMutex(TransactionQueueMutex);
    bAcceptingTasks = false;
    SDL_UnlockMutex(TransactionQueueMutex);
    FailQueuedTasks();
    if (mWatchdog)
        mWatchdog->CutNow();
    // Wakes a worker that pauses between connection tries.
    SDL_SemPost(TransactionQueueSemaphore);
}

int TDBManager::Unload()
{
    Close();
    // The queue's mutex and semaphore stay until the manager goes, so that a late caller is refused
    // instead of touching freed objects.
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Queueing and waiting

std::shared_ptr<TDBManager::DBTransaction> TDBManager::QueueTask(const WorkerFunc& workerFunction,
                                                                 const TTaskOptions& options, DBWaiter* waiter,
                                                                 std::function<void(bool)> onDone)
{
    SDL_LockMutex(TransactionQueueMutex);
    if (!bAcceptingTasks)
    {
        SDL_UnlockMutex(TransactionQueueMutex);
        ++mFailedTasks;
        if (onDone)
            onDone(false);
        return nullptr;
    }
    auto task = std::make_shared<DBTransaction>(++NewestTaskUID, workerFunction, options);
    task->OnDone = std::move(onDone);
    if (waiter)
        *waiter = task->wait();
    TransactionQueue.push_back(task);
    SDL_UnlockMutex(TransactionQueueMutex);
    SDL_SemPost(TransactionQueueSemaphore);
    return task;
}

uint64_t TDBManager::ExecuteAsync(const WorkerFunc& workerFunction, const TTaskOptions& options)
{
    std::shared_ptr<DBTransaction> task = QueueTask(workerFunction, options, nullptr);
    return task ? task->UID : 0;
}

uint64_t TDBManager::ExecuteAsync(const WorkerFunc& workerFunction, const TTaskOptions& options,
                                  std::function<void(bool)> onDone)
{
    std::shared_ptr<DBTransaction> task = QueueTask(workerFunction, options, nullptr, std::move(onDone));
    return task ? task->UID : 0;
}

bool TDBManager::HasCompletedAsyncRequest(uint64_t RequestUID) const
{
    SDL_LockMutex(TransactionQueueMutex);
    bool completed = RequestUID <= LastTransactionUID;
    SDL_UnlockMutex(TransactionQueueMutex);
    return completed;
}

bool TDBManager::WaitForAsyncRequest(uint64_t RequestUID, uint32_t timeoutMs)
{
    SDL_LockMutex(TransactionQueueMutex);
    if (RequestUID <= LastTransactionUID)
    {
        SDL_UnlockMutex(TransactionQueueMutex);
        return true;
    }
    std::shared_ptr<DBTransaction> task;
    for (const std::shared_ptr<DBTransaction>& queued : TransactionQueue)
    {
        if (queued->UID == RequestUID)
        {
            task = queued;
            break;
        }
    }
    // On the worker itself a queued task can only run after the running one: waiting would never end.
    if (!task || IsInDBThread())
    {
        SDL_UnlockMutex(TransactionQueueMutex);
        return false;
    }
    DBWaiter waiter = task->wait();
    SDL_UnlockMutex(TransactionQueueMutex);
    return AwaitTask(task, waiter, timeoutMs, false) == WaitOutcome::Completed;
}

// Waits on a registered waiter. On a time-out a task the worker has not taken yet is withdrawn (and
// every other waiter of it woken); a task already running is waited for when waitWhileRunning is set,
// so that it never outlives a synchronous caller's data, and still counts as timed out.
TDBManager::WaitOutcome TDBManager::AwaitTask(const std::shared_ptr<DBTransaction>& task, const DBWaiter& waiter,
                                              uint32_t timeoutMs, bool waitWhileRunning)
{
    WaitOutcome outcome = WaitSemaphore(waiter.TransactionSemaphore, timeoutMs) ? WaitOutcome::Completed
                                                                                 : WaitOutcome::TimedOut;
    SDL_UnlockMutex(waiter.ThisWaiter);
    bool withdrawn = false;
    if (outcome == WaitOutcome::TimedOut)
    {
        SDL_LockMutex(TransactionQueueMutex);
        if (!task->bTaken)
        {
            TransactionQueue.remove(task);
            withdrawn = true;
        }
        SDL_UnlockMutex(TransactionQueueMutex);
        if (!withdrawn && waitWhileRunning)
        {
            // A task that outlasts a caller's limit of a second or more is taken for a held link; cutting
            // it ends the wait. A shorter limit only says the caller is in a hurry.
            if (mWatchdog && timeoutMs >= HeldLinkAfterMs)
                mWatchdog->CutIfRunningFor(timeoutMs);
            SDL_SemWait(waiter.TransactionSemaphore);
        }
    }
    SDL_SemPost(waiter.WaitingSemaphore);
    if (withdrawn)
    {
        ++mFailedTasks;
        task->bDropped = true;
        task->done();
    }
    if (outcome == WaitOutcome::Completed && task->bDropped)
        return WaitOutcome::Dropped;
    return outcome;
}

bool TDBManager::ExecuteSync(const WorkerFunc& workerFunction, uint32_t timeoutMs, const TTaskOptions& options)
{
    if (IsInDBThread())
        return RunNested(workerFunction);
    DBWaiter waiter;
    std::shared_ptr<DBTransaction> task =
        QueueTask(workerFunction, options, &waiter);
    if (!task)
        return false;
    if (timeoutMs == 0)
        timeoutMs = DefaultSyncTimeoutMs;
    if (AwaitTask(task, waiter, timeoutMs, true) != WaitOutcome::Completed)
        return false;
    return task->bSucceeded;
}

// A synchronous task issued by a task: runs at once on the current transaction with a statement of
// its own; nothing is queued, retried or committed, and exceptions reach the enclosing task.
bool TDBManager::RunNested(const WorkerFunc& workerFunction)
{
    ScopedLock lock(pProvider);
    TGameDBSrv* provider = &pProvider;
    if (!provider || !workerFunction)
        return false;
    IBPP::Statement st = IBPP::StatementFactory(provider->db, provider->CurrentTransaction);
    workerFunction(provider, st, provider->CurrentTransaction);
    return true;
}

uint32_t TDBManager::RunningWorkerThreads()
{
    return runningWorkerThreads;
}

void TDBManager::WorkerThreadStarting()
{
    ++runningWorkerThreads;
}

void TDBManager::WorkerThreadEnded()
{
    --runningWorkerThreads;
}

bool TDBManager::IsInDBThread() const
{
    return DBThreadID.getCopy() == std::this_thread::get_id();
}

void TDBManager::UpdateConnectionChanges()
{
    if (!KeepAlive)
        return;
    const ConnectionSettings settings = CurrentSettings();
    ExecuteSync(
        [settings](TGameDBSrv* provider, IBPP::Statement&, IBPP::Transaction&) {
            provider->mDBSrvIp = settings.Address;
            if (!settings.Name.empty())
                provider->mDBAlias = settings.Name;
            provider->mDBUserName = settings.User;
            provider->mDBPassword = settings.Password;
        },
        0, TTaskOptions::NoTransaction());
}
