// The database manager's link: noticing that it is lost, reporting it quietly, and making it again.
#include "TDBManager.h"

#include "CaughtExceptions.h"
#include "MyUtilsTime.h"
#include "TGameDBSrv.h"
#include "TLogManager.h"

#include <algorithm>
#include <cstdio>

namespace
{
using kivra_sdl2::logman::WriteLog;

// While the link is down, at most one line a minute says so.
constexpr Uint32 DownReportIntervalMs = 60000;
// How often a pause looks whether the worker is to end (real time).
constexpr Uint32 PauseStepMs = 20;
// The level of the link's log lines: a warning, which the database log keeps as well.
constexpr int LinkLogLevel = 4;

std::string CodeText(const IBPP::LinkLoss& loss)
{
    // Zero in both codes marks a loss recorded without engine codes, as RenewAttachment does, so
    // the message stands alone instead of following two meaningless zeros.
    if (loss.SqlCode == 0 && loss.EngineCode == 0)
        return loss.Message;
    return "SQL code " + std::to_string(loss.SqlCode) + ", engine code " + std::to_string(loss.EngineCode) + ": " +
           loss.Message;
}

double SecondsSince(Uint32 ticks)
{
    // The unsigned difference stays right when the tick counter wraps between the two readings;
    // 2500 ticks give 2.5.
    return (MyUtils::GetTicks() - ticks) / 1000.0;
}
} // namespace

void TDBManager::SetLinkRestoredTask(const LinkRestoredTask& task)
{
    // Pairs with the copy made in RunLinkRestoredTask, so the task can be replaced from another
    // thread while the worker is running the earlier one.
    std::lock_guard<std::mutex> lock(mRestoredTaskMutex);
    mLinkRestoredTask = task;
}

bool TDBManager::LinkLost()
{
    IBPP::LinkLoss loss = IBPP::TakeLinkLoss();
    // The first loss is kept until TakeLinkDown clears it, so errors that merely follow from it do
    // not replace the cause in the log. It also means that asking again still answers true,
    // although TakeLinkLoss has already handed the report over.
    if (loss.Lost && !mLinkLoss.Lost)
        mLinkLoss = loss;
    return mLinkLoss.Lost;
}

// Repeats the whole sequence until the restored task has run without losing the link again. False
// comes back only when Reconnect gave up because the worker is to end.
bool TDBManager::RestoreLink(TGameDBSrv* provider, WorkThreadData& data)
{
    const Uint32 downSince = MyUtils::GetTicks();
    mReconnectTries = 0;
    do
    {
        TakeLinkDown(provider);
        if (!Reconnect(provider, data))
            return false;
        PublishWorker(provider);
        const std::string note = RunLinkRestoredTask(provider);
        // Jumps to the loop condition, which is true, so the new loss goes through TakeLinkDown
        // again. The start time and the try count are set outside the loop and therefore cover the
        // whole outage.
        if (LinkLost())
            continue;
        WriteLog(LinkLogLevel, 0, "Database link back after %.1f s (%u connection tries)%s", SecondsSince(downSince),
                 mReconnectTries.load(), note.c_str());
        return true;
    } while (true);
}

void TDBManager::RenewAttachmentAfterTask()
{
    // Only a flag is set, because the calling task is still using the attachment. Calls from other
    // threads do nothing.
    if (IsInDBThread())
        mRenewRequested = true;
}

bool TDBManager::RenewAttachment(TGameDBSrv* provider, WorkThreadData& data)
{
    mRenewRequested = false;
    EventChannelGone();
    provider->mConnectTimeout = ConnectTimeoutSeconds;
    std::string error;
    const bool connected = provider->Reconnect(error) == 0;
    // Discards what was reported during the change of attachments, so that the check after the
    // restored task does not take an old report for a loss of the new link.
    IBPP::TakeLinkLoss();
    if (!connected)
    {
        // The report from IBPP has just been discarded, so the failure is recorded by hand;
        // RestoreLink logs it as the cause.
        mLinkLoss = IBPP::LinkLoss{true, 0, 0, "a new attachment could not be made: " + error};
        return RestoreLink(provider, data);
    }
    ++mLinkEpoch;
    RunLinkRestoredTask(provider);
    return !LinkLost() || RestoreLink(provider, data);
}

void TDBManager::EventChannelGone()
{
    EventChannelState subscribed = EventChannelState::Up;
    // Only Up turns into Lost; a channel in another state keeps it. On a mismatch the call
    // overwrites its first argument, hence the local variable.
    mEventChannel.compare_exchange_strong(subscribed, EventChannelState::Lost);
}

// Nothing is taken while the link is down: the tasks queued fail at once, new ones are refused.
void TDBManager::TakeLinkDown(TGameDBSrv* provider)
{
    // Tasks are refused before FailQueuedTasks empties the queue; in the other order a task could
    // slip in afterwards and wait out the whole outage.
    SDL_LockMutex(TransactionQueueMutex);
    bAcceptingTasks = false;
    SDL_UnlockMutex(TransactionQueueMutex);
    LastRequestOK = false;
    mLinkState = LinkState::Connecting;
    WriteLog(LinkLogLevel, 0, "Database link lost (%s); connecting again", CodeText(mLinkLoss).c_str());
    EventChannelGone();
    provider->DropAttachment();
    FailQueuedTasks();
    // Cleared last: the log line above still needs the cause, and dropping the attachment may
    // report further losses that belong to the old link.
    IBPP::TakeLinkLoss();
    mLinkLoss = IBPP::LinkLoss();
}

// Pauses before every try, the first included, and returns true once connected or false when the
// worker is to end.
bool TDBManager::Reconnect(TGameDBSrv* provider, WorkThreadData& data)
{
    const Uint32 downSince = MyUtils::GetTicks();
    Uint32 lastReport = downSince;
    Uint32 pause = ReconnectFirstPauseMs;
    Uint32 next = downSince + pause;
    // The time of the next try is set before the state says the worker waits for it.
    mLinkState = LinkState::Down;
    for (;;)
    {
        if (!PauseUntil(next, data))
            return false;
        mLinkState = LinkState::Connecting;
        ++mReconnectTries;
        provider->mConnectTimeout = ConnectTimeoutSeconds;
        std::string error;
        const bool connected = provider->Reconnect(error) == 0;
        IBPP::TakeLinkLoss();
        if (connected)
            return true;
        // A first pause p is followed by 2p, 4p and so on up to ReconnectMaxPauseMs. The next
        // pause counts from the end of the failed try, so a slow try does not shorten it.
        pause = std::min<Uint32>(pause * 2, ReconnectMaxPauseMs);
        next = MyUtils::GetTicks() + pause;
        if (MyUtils::GetTicks() - lastReport >= DownReportIntervalMs)
        {
            lastReport = MyUtils::GetTicks();
            WriteLog(LinkLogLevel, 0, "Database link still down after %.0f s (%u connection tries; %s)",
                     SecondsSince(downSince), mReconnectTries.load(), error.c_str());
        }
        mLinkState = LinkState::Down;
    }
}

bool TDBManager::PauseUntil(Uint32 time, WorkThreadData& data)
{
    // The signed difference survives a wrap of the counter: with the time at 5 and the ticks 10
    // before it, just below the wrap, it is -10 and the wait goes on. The time must lie less than
    // 2^31 ms ahead.
    while (static_cast<Sint32>(MyUtils::GetTicks() - time) < 0)
    {
        if (data.Terminate || mTasksStopped)
            return false;
        SDL_SemWaitTimeout(TransactionQueueSemaphore, PauseStepMs);
    }
    // Looks once more, since a time already past skips the loop and no try may start when the
    // worker is to end.
    return !data.Terminate && !mTasksStopped;
}

std::string TDBManager::RunLinkRestoredTask(TGameDBSrv* provider)
{
    LinkRestoredTask restored;
    {
        // The lock covers only the copy, so a restored task may itself call SetLinkRestoredTask
        // without a deadlock.
        std::lock_guard<std::mutex> lock(mRestoredTaskMutex);
        restored = mLinkRestoredTask;
    }
    if (!restored)
        return std::string();
    std::string note;
    // The lambda refers to locals of this method, so the task must be finished when RunWatched
    // returns.
    auto task = std::make_shared<DBTransaction>(0, [&](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
        note = restored(db);
    }, TTaskOptions::OwnTransaction());
    uint64_t poolEnd = 0;
    RunWatched(provider, *task, poolEnd);
    return note;
}

// ---------------------------------------------------------------------------------------------
// The first connection in the background

int TDBManager::LoadInBackground()
{
    // A worker thread that has not been joined counts as loaded, even if it has already ended.
    if (DBThread.joinable())
        return 0;
    TakeSettingsFromParameters();
    if (!KeepAlive)
        return StartSingleTaskWorker();
    if (!mWatchdog)
        mWatchdog.reset(new TDBLinkWatchdog());
    if (StartWorkerThread(&TDBManager::FirstLinkWorkerThread,
                          std::make_shared<WorkThreadData>(Constructor, CurrentSettings())))
        return 0;
    printf("TDBManager:: Cannot start the DB thread!!\n");
    return -1;
}

void TDBManager::FirstLinkWorkerThread(TDBManager* manager, std::shared_ptr<WorkThreadData> data)
{
    struct Counted
    {
        // Runs on every way out of the thread, after the semaphore post at the end.
        ~Counted() { WorkerThreadEnded(); }
    } counted;
    const Uint32 start = MyUtils::GetTicks();
    TGameDBSrv* provider = nullptr;
    bool connected = false;
    manager->mLinkState = LinkState::Connecting;
    // The try made by LoadProvider counts as the first and Reconnect adds its own, so a value
    // above 1 further down means that the first one failed.
    manager->mReconnectTries = 1;
    try
    {
        // Loads the client library; the answer is not needed.
        IBPP::GDSVersion();
        provider = data->Constructor ? data->Constructor() : nullptr;
        // A service that did not connect keeps its address and login for the next try.
        connected = provider && LoadProvider(provider, data->Settings) == 0;
    }
    catch (...)
    {
        MyUtils::ReportCaught("TDBManager: creating the database service");
        printf("TDBManager:: Creating the DB service failed!\n");
    }
    IBPP::TakeLinkLoss();
    // A service that was created but failed or threw while connecting is tried again; without a
    // service there is nothing to retry.
    if (provider && !connected)
        connected = manager->Reconnect(provider, *data);
    if (connected)
    {
        if (manager->mReconnectTries > 1)
            WriteLog(LinkLogLevel, 0, "Database link made after %.1f s (%u connection tries)", SecondsSince(start),
                     manager->mReconnectTries.load());
        manager->RunWorker(provider, data);
    }
    else
    {
        ReleaseProvider(provider);
        manager->mLinkState = LinkState::Down;
    }
    SDL_SemPost(data->Ended);
}
