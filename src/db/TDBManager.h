#pragma once
// The database manager module: owns the program's one connection to the game database and the one
// worker thread ("DB thread") on which every database task runs, in order of arrival.
//
// Any thread hands tasks to the manager: ExecuteAsync queues a task and returns its request number,
// ExecuteSync queues it and waits for its end; a task running on the worker may run a nested
// synchronous task at once on its own transaction. The worker opens and commits the transactions,
// lets runs of small writes share one transaction (pooling) and retries failing tasks.
//
// Every attempt of a task runs inside a savepoint of its transaction: a failed attempt is undone
// before the next one, so a task that fails never has part of its work committed and a retried task
// never commits its work twice. A conflict with another attachment (SQL codes -913 and -901) also
// ends the transaction and starts a fresh one before the retry, since a retained transaction keeps
// its old snapshot and would conflict again.
//
// The link comes back by itself: an error that means the attachment is gone (network errors, the
// server or the attachment shut down), or a task that runs longer than TaskTimeLimitMs (the link is
// then cut), ends the task without further attempts. The worker then drops the attachment, fails
// the queued tasks, refuses new ones while the link is down (Connected() is false), and connects
// again after a pause that grows from ReconnectFirstPauseMs to ReconnectMaxPauseMs, for as long as
// it takes. When it is back, LinkEpoch() goes up and the link-restored task runs before any other.
// The log gets one line when the link goes down, at most one a minute while it stays down and one
// when it is back.
//
// With KeepAlive set to false before Load, the manager runs in single-task mode: the worker makes no
// connection of its own and hands every task, still one at a time and in order, to a thread of its
// own ("DB Single task") that connects, runs the task in a transaction of its own and disconnects.

#include "Parameters.h"
#include "TAppModule.h"
#include "TTaskOptions.h"
#include "TParamMan.h"
#include "TDBLinkWatchdog.h"
#include "ThreadSafeProperty.h"
#include "ibpp.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

class TGameDBSrv;

class TDBManager : public kivra_sdl2::TAppModule
{
public:
    // A database task: the worker's service, the service's current statement and its current
    // transaction. A task may replace either handle through the reference.
    typedef std::function<void(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> WorkerFunc;

    // Attempts of one task before it is given up (not the number of connection tries).
    static constexpr int TaskAttempts = 10;
    // The interface version the manager is built for: 2.5.3, build 1.
    static constexpr uint32_t RequiredIBPPVersion = 33882881;

    // Throws the C string "IBPP Invalid version." when the access layer refuses the version.
    TDBManager();
    ~TDBManager() override;

    // Replaces the service factory; takes effect at the next worker start.
    void SetProvider(const std::function<TGameDBSrv*()>& dbConstructor);

    // Connects: up to MaxRetries tries, each waiting at most ConnectionTimeout ms for the worker's
    // connection. 0 connected (the worker is then running and published), -1 not. In single-task
    // mode it only starts the worker: 0 at once, without a connection.
    int Load(void* hInitData) override;
    // Starts the worker without waiting for its connection: it connects in the background, the first
    // try at once and then after the same growing pauses as a lost link (ReconnectFirstPauseMs to
    // ReconnectMaxPauseMs), for as long as it takes. Until then Connected() is false, tasks are refused
    // and ReconnectTries() counts the tries begun. 0 started (or already running), -1 not. In
    // single-task mode it does what Load does.
    int LoadInBackground();
    // Stops taking tasks, lets the worker finish every queued task, then stops and joins it.
    // Harmless when called again; always 0.
    int Close() override;
    // For the end of the program when the database did not answer: from now on every task is refused
    // at once, the queued ones fail, the running one is cut and no new connection is tried, so that
    // nothing on the way out waits on the database again. Close still ends the worker.
    void StopTakingTasks();
    int Unload() override;

    // Queues a task; its request number, or 0 when the manager takes no tasks (not connected,
    // closing or closed) and the task was dropped.
    uint64_t ExecuteAsync(const WorkerFunc& workerFunction, const TTaskOptions& options);
    // Queues a task whose end is reported: onDone(succeeded) runs once, on the DB thread when the task
    // ran, else on the thread that dropped it (the link went down, Close, a withdrawal); a caller
    // hands the result to its own thread. When the task is not taken (0 returned), onDone(false) has
    // already run on the calling thread.
    uint64_t ExecuteAsync(const WorkerFunc& workerFunction, const TTaskOptions& options,
                          std::function<void(bool succeeded)> onDone);
    // Waits for a request to complete (timeoutMs 0: no limit). True when it has completed; false for a
    // request that is neither queued nor completed, and on a time-out (a task the worker has not taken
    // yet is then withdrawn and never runs).
    bool WaitForAsyncRequest(uint64_t RequestUID, uint32_t timeoutMs);
    bool HasCompletedAsyncRequest(uint64_t RequestUID) const;

    // Runs a task and waits for its end (timeoutMs 0: no limit). True when the task ran to its end and
    // its work was committed; false when it failed, timed out or was not taken. On the worker itself
    // the task runs at once on the current transaction and its exceptions reach the caller.
    bool ExecuteSync(const WorkerFunc& workerFunction, uint32_t timeoutMs, const TTaskOptions& options);

    // Typed synchronous task: the function's result when the task succeeded, else onError.
    template <typename DBProvider, typename RetType>
    typename std::enable_if<!std::is_void<RetType>::value, RetType>::type
    ExecuteSync(std::function<RetType(DBProvider*, IBPP::Statement&, IBPP::Transaction&)> workerFunction,
                RetType onError, uint32_t timeoutMs, const TTaskOptions& options);

    template <typename RetType>
    RetType ExecuteSync(std::function<RetType(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> workerFunction,
                        RetType onError, uint32_t timeoutMs, const TTaskOptions& options)
    {
        return ExecuteSync<TGameDBSrv, RetType>(std::move(workerFunction), onError, timeoutMs, options);
    }

    // Typed synchronous task without a result and without a time limit; true when it succeeded.
    template <typename DBProvider, typename RetType>
    typename std::enable_if<std::is_void<RetType>::value, bool>::type
    ExecuteSync(std::function<void(DBProvider*, IBPP::Statement&, IBPP::Transaction&)> workerFunction,
                const TTaskOptions& options);

    // Stored parameters, read and written on the worker (English texts).
    // One stored value as the database resolves it for the address; the empty parameter when there
    // is none or the task failed.
    Parameter GetSpecificParam(const std::string& UserAddress, const std::string& ParamName);
    // The same within the time limit (0: DefaultSyncTimeoutMs).
    Parameter GetSpecificParam(const std::string& UserAddress, const std::string& ParamName, uint32_t timeoutMs);
    // Stores a value in the background; the change is logged unless DontLogChange is set.
    void SetSpecificParam(const std::string& UserAddress, const std::string& WhoChangedIt,
                          const std::string& ParamName, const std::string& Value, const std::string& Caption,
                          const std::string& Description, bool DontLogChange);
    // Stores a value and returns the stored row; the empty row when the store failed.
    SetParamResult SetSpecificParamSync(const std::string& UserAddress, const std::string& WhoChangedIt,
                                        const std::string& ParamName, const std::string& Value,
                                        const std::string& Caption, const std::string& Description,
                                        bool DontLogChange);
    // Deletes one stored value in the background.
    void DeleteSpecificParam(const std::string& UserAddress, const std::string& ParamName);

    // Runs on the DB thread as the first task on each attachment made after a lost link (not after the
    // first connection), before any other task; the text it returns is added to the log line that
    // reports the link back.
    using LinkRestoredTask = std::function<std::string(TGameDBSrv*)>;
    void SetLinkRestoredTask(const LinkRestoredTask& task);

    // Copies the connection settings into the running service (used at its next connection). In
    // single-task mode it does nothing: every task's thread connects with the settings of Load.
    void UpdateConnectionChanges();

    // True only while the worker holds a working attachment (false while the link is down and while
    // it is being made again).
    bool Connected() const { return LastRequestOK; }
    // Goes up each time the link is made (the first connection included): a reader that sees it change
    // reads again whatever it shows from the database.
    uint64_t LinkEpoch() const { return mLinkEpoch; }
    // Tasks given up since the start (failed, or dropped because the link was down).
    uint64_t FailedTasks() const { return mFailedTasks; }
    // Where the keep-alive link stands: Up (or not loaded yet), Down (waiting for the next connection
    // try), Connecting (the link was lost and a try is about to run or running).
    enum class LinkState
    {
        Up,
        Down,
        Connecting
    };
    LinkState CurrentLinkState() const { return mLinkState; }

    // The command event channel of the current attachment (the server's notifications come over a
    // connection of their own, which can break while the attachment stays): NotSubscribed until the
    // application has subscribed, then Up or Lost as it reports; a new attachment makes it Lost until
    // the application has subscribed on it.
    enum class EventChannelState
    {
        NotSubscribed,
        Up,
        Lost
    };
    void ReportEventChannel(EventChannelState state) { mEventChannel = state; }
    EventChannelState CurrentEventChannel() const { return mEventChannel; }
    // True while the link is up and the events subscribed on it arrive.
    bool EventChannelUp() const { return Connected() && mEventChannel == EventChannelState::Up; }
    // From a task on the worker: once this task has ended, the worker makes a new attachment in place
    // of the current one (without taking the link down: tasks wait meanwhile, none fails) and runs the
    // link-restored task on it. When the new attachment cannot be made, the link counts as lost.
    void RenewAttachmentAfterTask();
    // Connection tries since the link last went down.
    uint32_t ReconnectTries() const { return mReconnectTries; }
    bool IsInDBThread() const;
    // Worker threads of all managers that have not ended yet (single-task threads included), counting
    // the tries that Load gave up on and whose threads still wait for their connection.
    static uint32_t RunningWorkerThreads();

    // Number of connection tries of Load; in single-task mode the most single-task threads at one
    // time (a task that finds that many still running is completed without running).
    uint32_t MaxRetries = 10;
    // True: one long-lived worker connection. False: single-task mode (read by Load).
    std::atomic<bool> KeepAlive{true};
    // Milliseconds a connection try waits for the worker to report its connection; in single-task
    // mode, how long the worker waits for a task's thread to connect before it gives the task up.
    std::atomic<uint32_t> ConnectionTimeout{500};
    // While the link is down: the first connection try at once, then pauses from the first to the
    // longest (ms, tick clock), each twice the one before.
    std::atomic<uint32_t> ReconnectFirstPauseMs{250};
    std::atomic<uint32_t> ReconnectMaxPauseMs{5000};
    // A task still running after this long (ms, tick clock) is taken for a link that does not answer.
    std::atomic<uint32_t> TaskTimeLimitMs{10000};
    // The time limit of a synchronous call that asks for none (timeoutMs 0).
    std::atomic<uint32_t> DefaultSyncTimeoutMs{10000};
    // Seconds a connection try waits for the server (set on the service before each connection).
    std::atomic<int> ConnectTimeoutSeconds{2};
    // How long Close lets the worker finish its queue before it cuts the link.
    std::atomic<uint32_t> CloseWaitMs{1000};
    // After that, Close cuts the link again every CloseCutIntervalMs until the worker has ended (at most
    // CloseCutRepeats times, then it joins the worker as it is).
    static constexpr int CloseCutRepeats = 15;
    static constexpr Uint32 CloseCutIntervalMs = 100;
    std::string DatabaseAddress;
    // When not empty, replaces the service's database alias before connecting.
    std::string DatabaseName;
    // Database user and password as the service expects them (hexadecimal key texts).
    std::string Username;
    std::string Password;

private:
    struct WorkThreadData;

protected:
    // One waiting caller of a task. The worker posts TransactionSemaphore when the task has completed;
    // the caller holds ThisWaiter while it waits and posts WaitingSemaphore once it has stopped
    // waiting, after which only the task's done() touches (and destroys) the three objects.
    struct DBWaiter
    {
        SDL_sem* TransactionSemaphore = nullptr;
        SDL_sem* WaitingSemaphore = nullptr;
        SDL_mutex* ThisWaiter = nullptr;
    };

    // One queued task, shared by the queue, the worker and its waiters.
    class DBTransaction
    {
    public:
        DBTransaction(uint64_t ID, const WorkerFunc& Worker, const TTaskOptions& options);
        DBTransaction(const DBTransaction&) = delete;
        DBTransaction& operator=(const DBTransaction&) = delete;

        // Registers a waiter; it comes back with ThisWaiter locked by the calling thread.
        DBWaiter wait();
        // Wakes every registered waiter, waits until each has stopped waiting and frees its objects.
        void done();

        const uint64_t UID;
        const WorkerFunc WorkerFunction;
        const bool bAllowTransactionPooling;
        const bool bStartTransaction;
        const bool bWaitTransaction;
        // Set before done(): the task ran to its end and its work was committed.
        std::atomic<bool> bSucceeded{false};
        // Guarded by the queue mutex: the worker has taken the task, so it can no longer be withdrawn.
        bool bTaken = false;
        // Set before done(): the task was completed without running (withdrawn, or left when the
        // worker ended).
        std::atomic<bool> bDropped{false};
        // Runs once, at the end of done(), with whether the task succeeded.
        std::function<void(bool succeeded)> OnDone;

    private:
        ThreadSafeProperty<std::vector<DBWaiter>, std::recursive_mutex> OnCompleted;
    };

    // Where the worker connects; copied into each worker's control block when it starts.
    struct ConnectionSettings
    {
        std::string Address;
        std::string Name;
        std::string User;
        std::string Password;
        int ConnectTimeout = 0;
    };

    // The control block of one single-task thread, shared by the worker and the thread.
    struct SingleTaskData
    {
        SingleTaskData(std::shared_ptr<WorkThreadData> parentThread, std::weak_ptr<DBTransaction> worker);
        ~SingleTaskData();
        SingleTaskData(const SingleTaskData&) = delete;
        SingleTaskData& operator=(const SingleTaskData&) = delete;

        void incRef();
        void decRef();

        ThreadSafeProperty<int, std::recursive_mutex> ReferenceCount{1};
        // The worker's block: connection settings, service factory and the way back to the manager.
        const std::shared_ptr<WorkThreadData> ParentThread;
        // Posted by the thread once its service is connected.
        SDL_sem* ConnectionSemaphore = nullptr;
        // Set by the worker, under this property's lock, when it stopped waiting for the connection.
        ThreadSafeProperty<bool, std::recursive_mutex> bTimedOut{false};
        std::weak_ptr<DBTransaction> TaskWorker;
        // Set by the thread before it ends: it ran the task, and the task succeeded and was committed.
        std::atomic<bool> bRan{false};
        std::atomic<bool> bSucceeded{false};
    };

    // Copies DatabaseName into the service's alias when not empty and connects it; 0 connected.
    int LoadProvider(TGameDBSrv* provider) const;
    static int LoadProvider(TGameDBSrv* provider, const ConnectionSettings& settings);

    // The body of a single-task thread: connects a service of its own and, unless the worker has
    // already given the task up, runs it. 0 when the task succeeded, else -1. It reaches the manager
    // only through its control block, so that a thread that connected too late outlives the manager
    // safely.
    static int DBSingleTask(std::shared_ptr<SingleTaskData> task);

    ThreadSafeProperty<TGameDBSrv*, std::recursive_mutex> pProvider{nullptr};
    std::thread DBThread;
    ThreadSafeProperty<std::thread::id, std::recursive_mutex> DBThreadID;
    SDL_sem* TransactionQueueSemaphore = nullptr;
    SDL_mutex* TransactionQueueMutex = nullptr;
    std::atomic<bool> LastRequestOK{false};
    std::atomic<uint64_t> mLinkEpoch{0};
    std::atomic<LinkState> mLinkState{LinkState::Up};
    std::atomic<uint32_t> mReconnectTries{0};
    std::atomic<uint64_t> mFailedTasks{0};
    std::atomic<EventChannelState> mEventChannel{EventChannelState::NotSubscribed};
    // The worker's own: a task asked for a new attachment.
    bool mRenewRequested = false;
    uint64_t LastTransactionUID = 0;
    uint64_t NewestTaskUID = 0;
    std::list<std::shared_ptr<DBTransaction>> TransactionQueue;
    std::function<TGameDBSrv*()> Constructor;
    ThreadSafeProperty<unsigned int, std::recursive_mutex> ActiveTasks{0u};
    // Guarded by the queue mutex: tasks are taken only while a connected worker runs and Close has
    // not begun.
    bool bAcceptingTasks = false;
    // Set by StopTakingTasks; never cleared.
    std::atomic<bool> mTasksStopped{false};

private:
    // The control block of one worker thread, shared by the thread and the manager, so that a try
    // that Load gave up on keeps its block for as long as its detached thread runs. The thread reads
    // its connection settings and service factory from here, never from the manager, until Load has
    // handed it the manager for good.
    struct WorkThreadData
    {
        WorkThreadData(const std::function<TGameDBSrv*()>& constructor, const ConnectionSettings& settings);
        ~WorkThreadData();
        WorkThreadData(const WorkThreadData&) = delete;
        WorkThreadData& operator=(const WorkThreadData&) = delete;

        // Set to tell the worker to end: before publishing, at once; afterwards, once its queue is empty.
        ThreadSafeProperty<bool, std::recursive_mutex> Terminate{false};
        // Posted by Load when it has finished waiting for this worker.
        SDL_sem* LoadWaitComplete = nullptr;
        // Posted by the worker when it has connected.
        SDL_sem* Loader = nullptr;
        // Posted by the worker once it has published its service and thread, and takes tasks.
        SDL_sem* Published = nullptr;
        // Posted by the worker when it has left its loop for good.
        SDL_sem* Ended = nullptr;
        const std::function<TGameDBSrv*()> Constructor;
        const ConnectionSettings Settings;
        // Single-task mode: the manager while its worker runs, cleared (under OwnerMutex) when the
        // worker ends; a single-task thread touches the manager only through it.
        std::mutex OwnerMutex;
        TDBManager* Owner = nullptr;
    };

    enum class AttemptOutcome
    {
        Succeeded,
        Failed,       // give the task up
        Retry,                // next attempt at once
        RetryLater,           // next attempt after a short random pause
        RetryInNewTransaction // next attempt after a pause, in a fresh transaction
    };

    enum class WaitOutcome
    {
        Completed,
        TimedOut,
        Dropped
    };

    // Loading.
    void TakeSettingsFromParameters();
    ConnectionSettings CurrentSettings() const;
    int TryConnect(uint32_t tryNumber);
    // Starts the worker thread ("DB thread") on the control block, which becomes WorkerData; false
    // (and no WorkerData) when no thread could be started.
    using WorkerBody = void (*)(TDBManager* manager, std::shared_ptr<WorkThreadData> data);
    bool StartWorkerThread(WorkerBody body, const std::shared_ptr<WorkThreadData>& data);
    static void DBWorkerThread(TDBManager* manager, std::shared_ptr<WorkThreadData> data);
    // The worker of LoadInBackground: connects for as long as it takes, then works as any worker.
    static void FirstLinkWorkerThread(TDBManager* manager, std::shared_ptr<WorkThreadData> data);
    static TGameDBSrv* ConnectNewProvider(const WorkThreadData& data);
    // Closes the service's statement, rolls back its transaction, disconnects and deletes it.
    static void ReleaseProvider(TGameDBSrv* provider);
    static void WorkerThreadStarting();
    static void WorkerThreadEnded();

    // The worker's life once it was handed the manager.
    void RunWorker(TGameDBSrv* provider, const std::shared_ptr<WorkThreadData>& data);
    // Runs a task with the watchdog armed; a cut link counts as lost (mLinkLoss).
    bool RunWatched(TGameDBSrv* provider, DBTransaction& task, uint64_t& poolEnd);
    // Takes a lost-link error of the worker's thread, if one came, into mLinkLoss; true when the link is lost.
    bool LinkLost();
    // The link is lost: refuses and fails the tasks, drops the attachment and connects again; false
    // when the worker is to end instead.
    bool RestoreLink(TGameDBSrv* provider, WorkThreadData& data);
    void TakeLinkDown(TGameDBSrv* provider);
    bool Reconnect(TGameDBSrv* provider, WorkThreadData& data);
    // See RenewAttachmentAfterTask; false when the worker is to end instead.
    bool RenewAttachment(TGameDBSrv* provider, WorkThreadData& data);
    void EventChannelGone();
    std::string RunLinkRestoredTask(TGameDBSrv* provider);
    // Waits until the tick clock reaches the time, or the worker is to end; false when it is to end.
    bool PauseUntil(Uint32 time, WorkThreadData& data);
    void PublishWorker(TGameDBSrv* provider);
    void UnpublishWorker();
    void FailQueuedTasks();
    void CutUntilTheWorkerEnds();
    std::shared_ptr<DBTransaction> NextTask(WorkThreadData& data, uint64_t& poolEnd);
    void ComputePool(const DBTransaction& task, uint64_t& poolEnd) const;
    // taskKind names the task in the log lines of its failures ("DB task", "DB Single task").
    bool RunTask(TGameDBSrv* provider, DBTransaction& task, uint64_t& poolEnd, const char* taskKind);
    bool RunAttempts(TGameDBSrv* provider, DBTransaction& task, const char* taskKind);
    AttemptOutcome RunAttempt(TGameDBSrv* provider, DBTransaction& task, bool& savepointSet, const char* taskKind);
    void UndoAttempt(TGameDBSrv* provider, bool savepointSet);
    void RenewTransaction(TGameDBSrv* provider, const DBTransaction& task);
    bool EndTaskTransaction(TGameDBSrv* provider, const DBTransaction& task, uint64_t& poolEnd);
    bool PoolContinuesAfter(const DBTransaction& task, uint64_t poolEnd) const;
    void CompleteTask(const std::shared_ptr<DBTransaction>& task, bool succeeded);

    // Queueing and waiting.
    std::shared_ptr<DBTransaction> QueueTask(const WorkerFunc& workerFunction, const TTaskOptions& options,
                                             DBWaiter* waiter, std::function<void(bool)> onDone = nullptr);
    WaitOutcome AwaitTask(const std::shared_ptr<DBTransaction>& task, const DBWaiter& waiter, uint32_t timeoutMs,
                          bool waitWhileRunning);
    bool RunNested(const WorkerFunc& workerFunction);

    // Single-task mode.
    int StartSingleTaskWorker();
    void RunSingleTaskWorker(std::shared_ptr<WorkThreadData> data);
    void DispatchSingleTask(const std::shared_ptr<DBTransaction>& task, const std::shared_ptr<WorkThreadData>& data);
    bool RunSingleTaskOn(TGameDBSrv* provider, const DBTransaction& task);
    void ChangeActiveTasks(int delta);
    // A single-task thread's last word to its manager, when the manager is still there: it no longer
    // counts as active, and an abandoned task marks the last request as failed.
    static void LeaveSingleTask(const SingleTaskData& data, bool abandoned);

    template <typename DBProvider>
    static DBProvider* CastProvider(TGameDBSrv* provider);

    std::shared_ptr<WorkThreadData> WorkerData;
    // The running worker is the single-task worker (it reports no connection).
    bool bSingleTaskWorker = false;

    // The worker's own: the lost-link error that ended the running task.
    IBPP::LinkLoss mLinkLoss;
    // Cuts a link that does not answer; made with the keep-alive worker.
    std::unique_ptr<TDBLinkWatchdog> mWatchdog;
    std::mutex mRestoredTaskMutex;
    LinkRestoredTask mLinkRestoredTask;
};

template <typename DBProvider>
DBProvider* TDBManager::CastProvider(TGameDBSrv* provider)
{
    DBProvider* typed = dynamic_cast<DBProvider*>(provider);
    if (!typed)
        throw "Provider is not of this type!";
    return typed;
}

template <typename DBProvider, typename RetType>
typename std::enable_if<!std::is_void<RetType>::value, RetType>::type
TDBManager::ExecuteSync(std::function<RetType(DBProvider*, IBPP::Statement&, IBPP::Transaction&)> workerFunction,
                        RetType onError, uint32_t timeoutMs, const TTaskOptions& options)
{
    // The slot outlives this call: a task that is still running after a time-out writes into it, and
    // its value is dropped.
    auto result = std::make_shared<RetType>(onError);
    WorkerFunc wrapper = [workerFunction, result](TGameDBSrv* provider, IBPP::Statement& st, IBPP::Transaction& tr) {
        *result = workerFunction(CastProvider<DBProvider>(provider), st, tr);
    };
    if (!ExecuteSync(wrapper, timeoutMs, options))
        return onError;
    return *result;
}

template <typename DBProvider, typename RetType>
typename std::enable_if<std::is_void<RetType>::value, bool>::type
TDBManager::ExecuteSync(std::function<void(DBProvider*, IBPP::Statement&, IBPP::Transaction&)> workerFunction,
                        const TTaskOptions& options)
{
    WorkerFunc wrapper = [workerFunction](TGameDBSrv* provider, IBPP::Statement& st, IBPP::Transaction& tr) {
        workerFunction(CastProvider<DBProvider>(provider), st, tr);
    };
    return ExecuteSync(wrapper, 0, options);
}
