/*
 * Keeps the wheel and instance lists in step with the database and picks one wheel as the current
 * one. Poll submits queries through SubmitQuery, their rows come back by a deferred call to the
 * two update methods, and ApplyRows merges them into the lists under mSyncMutex. The lists, the
 * current wheel and the system client are static, so the static getters reach them without a
 * manager object. mAlive ties each late result to the load that asked for it. Load has to fill the
 * wheel list before a current wheel can be chosen.
 */
#include "TRNGManager.h"

#include "CaughtExceptions.h"
#include "MyUtilsTime.h"
#include "TApplication.h"
#include "TDBManager.h"
#include "TWheelSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <system_error>
#include <utility>

cvclientdrv::ThInst TRNGManager::pSystemRPC = nullptr;
RNGData* TRNGManager::pRNGVoid = nullptr;
RNGData* TRNGManager::pCurrentRNG = nullptr;
std::string TRNGManager::mCurrentRNG;
std::vector<RNGData*> TRNGManager::mRPCClients;
std::vector<RNGData*> TRNGManager::mInstances;
std::recursive_mutex TRNGManager::mSyncMutex;
// Separate from mSyncMutex and taken after it: ApplyRows and Unload hold mSyncMutex while deleting
// a record leads to RetireClient. Code holding this mutex must not go on to take mSyncMutex.
std::mutex TRNGManager::mRetireMutex;
std::vector<std::future<void>> TRNGManager::mRetiring;

namespace
{

using Lock = std::lock_guard<std::recursive_mutex>;

const char* const ONLINE = "ONLINE";
const uint32_t REFRESH_INTERVAL_MS = 60000;
const uint32_t RETRY_INTERVAL_MS = 3000;
// Also the resolution of the two intervals above: a retry that falls due between two polls starts
// at the next one, up to a second late.
const uint32_t POLL_INTERVAL_MS = 1000;
// The result of a query that failed or never ran.
const int QUERY_FAILED = -4;

// Hands the result of one asynchronous query over exactly once: the rows when the task ran, else
// (the task was refused, or failed for good) a failed result when the task object goes away, so
// that whoever waits for the result is never left waiting.
class QueryHandOver
{
public:
    using Deliver = std::function<void(int count, TRNGManager::InstanceRows rows)>;

    explicit QueryHandOver(Deliver deliver) : mDeliver(std::move(deliver)) {}
    ~QueryHandOver()
    {
        // Hand has already delivered, so a second, failed result must not follow the real one.
        if (mDelivered)
            return;
        try
        {
            // The negative count makes the update methods leave the lists alone, while the wheel
            // query still clears mIsUpdating.
            mDeliver(QUERY_FAILED, {});
        }
        catch (...)
        {
            // A destructor must not throw: what the failed query's receiver threw is said here.
            MyUtils::ReportCaught("TRNGManager: handing over a failed query");
        }
    }
    // A copy would deliver a failed result of its own when destroyed, so the closures share one
    // object through a shared_ptr.
    QueryHandOver(const QueryHandOver&) = delete;
    QueryHandOver& operator=(const QueryHandOver&) = delete;

    void Hand(int count, TRNGManager::InstanceRows rows)
    {
        // Set before the delivery: if mDeliver throws, the destructor does not deliver again.
        mDelivered = true;
        mDeliver(count, std::move(rows));
    }

private:
    Deliver mDeliver;
    // Atomic because Hand runs on the database worker, while the last shared copy may be released
    // on another thread.
    std::atomic<bool> mDelivered{false};
};

// MAC and port together identify a wheel. Its ID, address and status may change from one query to
// the next without making it a different record.
bool SameWheel(const TGameDBSrv::Instance& a, const TGameDBSrv::Instance& b)
{
    return a.MAC == b.MAC && a.Port == b.Port;
}

std::vector<RNGData*>::iterator FindRecord(std::vector<RNGData*>& records, const TGameDBSrv::Instance& row)
{
    return std::find_if(records.begin(), records.end(),
                        [&](const RNGData* record) { return SameWheel(record->Instance, row); });
}

// Needs count to be at most rows.size(), or the end iterator lies past the vector; the update
// methods clamp it before calling ApplyRows.
bool AnyRowShows(const TRNGManager::InstanceRows& rows, int count, const RNGData* record)
{
    return std::any_of(rows.begin(), rows.begin() + count,
                       [&](const TGameDBSrv::Instance& row) { return SameWheel(record->Instance, row); });
}

cvclientdrv::ThInst NewClient(const TGameDBSrv::Instance& row)
{
    return cvclientdrv::Init(row.PhysicalIP.c_str(), row.Port, false);
}

void DeleteAll(std::vector<RNGData*>& records)
{
    for (RNGData* record : records)
        delete record;
    records.clear();
}

} // namespace

RNGData::~RNGData() { DestroyClient(); }

void RNGData::DestroyClient()
{
    // The system client belongs to TRNGManager, which destroys it itself. Clearing pRPC afterwards
    // makes a second call harmless, such as the destructor's.
    if (pRPC && pRPC != TRNGManager::GetSystemRPC())
        TRNGManager::RetireClient(pRPC);
    pRPC = nullptr;
}

void TRNGManager::RetireClient(cvclientdrv::ThInst client)
{
    std::lock_guard<std::mutex> lock(mRetireMutex);
    // Destructions that are over are collected here, so the list stays short.
    mRetiring.erase(std::remove_if(mRetiring.begin(), mRetiring.end(),
                                   [](const std::future<void>& done) {
                                       // A zero wait only asks whether the task is over. Erasing
                                       // an unfinished future would block, because the destructor
                                       // of a future from std::async waits for its task.
                                       return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                   }),
                    mRetiring.end());
    try
    {
        // The future has to be stored: as a discarded temporary it would wait right here. The
        // async policy forces a thread, where the default one could postpone the work until
        // someone waits.
        mRetiring.push_back(std::async(std::launch::async, [client] { cvclientdrv::Destroy(client); }));
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the client goes here and now.
        cvclientdrv::Destroy(client);
    }
}

void TRNGManager::WaitForRetiredClients()
{
    std::vector<std::future<void>> retiring;
    {
        std::lock_guard<std::mutex> lock(mRetireMutex);
        // The futures are moved out so that the wait runs without the mutex and other threads can
        // still retire clients. Those retired after the swap are not waited for.
        retiring.swap(mRetiring);
    }
    for (std::future<void>& destruction : retiring)
        destruction.wait();
}

TRNGManager::~TRNGManager()
{
    if (mAlive)
        TRNGManager::Unload();
    // A load that found no database manager leaves the system client behind.
    if (pSystemRPC)
    {
        cvclientdrv::Destroy(pSystemRPC);
        pSystemRPC = nullptr;
    }
    WaitForRetiredClients();
    Lock lock(mSyncMutex);
    // Cleared before the placeholder is deleted, since the static pointer outlives this object and
    // would dangle.
    if (pCurrentRNG == pRNGVoid)
        pCurrentRNG = nullptr;
    delete pRNGVoid;
    pRNGVoid = nullptr;
}

int TRNGManager::Load(void*)
{
    // Loading again first tears down the previous load, so neither the records nor the timed task
    // exist twice.
    if (mAlive)
        Unload();
    if (pSystemRPC)
        cvclientdrv::Destroy(pSystemRPC);
    pSystemRPC = cvclientdrv::Init(cvclientdrv::DefaultServerAddress().c_str(), SYSTEM_SERVER_PORT, false);
    cvclientdrv::SetGamePollTime(pSystemRPC, 0);
    cvclientdrv::SetCylinderPollTime(pSystemRPC, 0);

    pDBMngr = pApplication ? dynamic_cast<TDBManager*>(pApplication->GetModuleByName("DBManager1")) : nullptr;
    if (!pDBMngr)
        return -1;

    mUpdateTime = 0;
    // A query outstanding at Unload has its result dropped and never clears this flag; without the
    // reset, the new load would skip each wheel refresh.
    mIsUpdating = false;
    // Only the lifetime counts, not the number. Results of an earlier load hold a weak pointer to
    // the old object and stay expired.
    mAlive = std::make_shared<int>(0);
    {
        Lock lock(mSyncMutex);
        mCurrentRNG.clear();
        delete pRNGVoid;
        pRNGVoid = new RNGData();
        pCurrentRNG = pRNGVoid;
    }

    mDefaultRNG = pApplication
                      ->GetOrSetParam("RNG_SERVER", "WHEEL_1", "RNG server",
                                      "Default RNG server to which the client connects at the start.",
                                      kivra_sdl2::PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP)
                      ->AsString();

    // Synchronous, because SetCurrent searches the list that this call fills. The timed task is
    // added last, when both lists have been read.
    RefreshRNGs(true);
    SetCurrent("");
    RefreshInstances(true);

    mPollTask = pApplication->AddTimedTask(
        new kivra_sdl2::TtthMember<TRNGManager, int>(this, &TRNGManager::Poll, POLL_INTERVAL_MS,
                                                     kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                     "TRNGManager::Poll"),
        kivra_sdl2::TASK_NORMAL);
    return 0;
}

int TRNGManager::Unload()
{
    // Comes first, so that results already deferred find their weak pointer expired and leave the
    // lists alone.
    mAlive.reset();
    if (pApplication && mPollTask)
        pApplication->RemoveTimedTask(mPollTask, true);
    mPollTask.Clear();

    {
        Lock lock(mSyncMutex);
        // Wheel records go before the system client, because DestroyClient compares each client
        // with GetSystemRPC and needs that value intact.
        DeleteAll(mRPCClients);
        if (pSystemRPC)
        {
            cvclientdrv::Destroy(pSystemRPC);
            pSystemRPC = nullptr;
        }
        DeleteAll(mInstances);
        // The placeholder stays; a wheel's record is gone.
        if (pCurrentRNG != pRNGVoid)
            pCurrentRNG = nullptr;
        mCurrentRNG.clear();
    }
    // Done after mSyncMutex is released: a destruction may wait for a call in flight, and
    // GetCurrent must not block that long.
    WaitForRetiredClients();
    return 0;
}

RNGData* TRNGManager::GetCurrent()
{
    Lock lock(mSyncMutex);
    return pCurrentRNG;
}

cvclientdrv::ThInst TRNGManager::GetSystemRPC() { return pSystemRPC; }

void TRNGManager::SetCurrent(std::string RNG_ID)
{
    // Choosing the same ID again does nothing. DropCurrentIf clears the name when the wheel goes,
    // so a later choice is not stopped here.
    if (!mCurrentRNG.empty() && mCurrentRNG == RNG_ID)
        return;
    Lock lock(mSyncMutex);
    auto withId = [](const std::string& id) {
        return std::find_if(mRPCClients.begin(), mRPCClients.end(),
                            [&](const RNGData* record) { return record->Instance.ID == id; });
    };

    if (RNG_ID.empty())
    {
        // When the default wheel is not in the list, a name chosen earlier stays and the fallbacks
        // below are skipped.
        auto found = withId(mDefaultRNG);
        if (found != mRPCClients.end())
        {
            pCurrentRNG = *found;
            mCurrentRNG = mDefaultRNG;
        }
    }
    else
    {
        mCurrentRNG = RNG_ID;
        auto found = withId(RNG_ID);
        if (found != mRPCClients.end())
            pCurrentRNG = *found;
    }

    if (mCurrentRNG.empty())
    {
        // "WHEEL_1" gives "WHEEL_"; a default without "_" gives "", which every ID contains.
        size_t underscore = mDefaultRNG.find('_');
        const std::string prefix = underscore == std::string::npos ? "" : mDefaultRNG.substr(0, underscore + 1);
        // With the default "WHEEL_1" absent and "WHEEL_2" listed, the prefix "WHEEL_" selects
        // "WHEEL_2". The prefix may stand anywhere in the ID, not just at its start.
        auto found = std::find_if(mRPCClients.begin(), mRPCClients.end(), [&](const RNGData* record) {
            return record->Instance.ID.find(prefix) != std::string::npos;
        });
        if (found != mRPCClients.end())
        {
            pCurrentRNG = *found;
            mCurrentRNG = (*found)->Instance.ID;
        }
    }

    if (mCurrentRNG.empty() && !mRPCClients.empty())
    {
        pCurrentRNG = mRPCClients.front();
        mCurrentRNG = pCurrentRNG->Instance.ID;
    }
}

void TRNGManager::RefreshRNGs(bool sync)
{
    if (mIsUpdating)
        return;
    // Set before the submission, because a synchronous query applies its result, and clears the
    // flag, inside the call. Set afterwards, it would stay true and block later refreshes.
    mIsUpdating = true;
    SubmitQuery(sync, {"RNG"}, {}, &TRNGManager::OnRngUpdateData);
}

void TRNGManager::RefreshInstances(bool sync)
{
    SubmitQuery(sync, {"REMOTE_CONTROL"}, {"RNG", "PLUGIN"}, &TRNGManager::OnInstancesUpdateData);
}

void TRNGManager::SubmitQuery(bool sync, const std::vector<std::string>& required,
                              const std::vector<std::string>& excluded, Apply apply)
{
    if (!pDBMngr)
    {
        (this->*apply)(QUERY_FAILED, {});
        return;
    }
    if (sync)
    {
        InstanceRows rows;
        int count = QUERY_FAILED;
        bool ran = pDBMngr->ExecuteSync(
            [&](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
                count = service->GetRegisteredInstances(rows, required, excluded);
            },
            0, TTaskOptions::OwnTransaction());
        (this->*apply)(ran ? count : QUERY_FAILED, rows);
        return;
    }

    // The rows go to the main thread by value; a result that arrives after Unload is dropped.
    std::weak_ptr<int> alive = mAlive;
    kivra_sdl2::TApplication* application = pApplication;
    auto handOver = std::make_shared<QueryHandOver>([this, alive, application, apply](int count, InstanceRows rows) {
        if (!application)
            return;
        application->Defer(
            [this, alive, apply, count, rows = std::move(rows)] {
                // Tested on the main thread at the moment of use; a test on the worker could pass
                // just before an Unload.
                if (alive.lock())
                    (this->*apply)(count, rows);
            },
            true);
    });
    // This closure owns copies of the feature lists, since the caller's may be gone when the
    // worker runs it. If the query throws, Hand is not reached and the destructor of handOver
    // reports the failure.
    pDBMngr->ExecuteAsync(
        [handOver, required, excluded](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
            InstanceRows rows;
            int count = service->GetRegisteredInstances(rows, required, excluded);
            handOver->Hand(count, std::move(rows));
        },
        TTaskOptions::PooledTransaction());
    // A task the database manager did not take is gone with its copy of handOver; the last copy,
    // this one, then hands over a failed result.
}

void TRNGManager::DropCurrentIf(const RNGData* record)
{
    if (pCurrentRNG && (pCurrentRNG == record || pCurrentRNG->Instance.ID == record->Instance.ID))
    {
        // With pointer and name both cleared, IsCurrentUsable turns false and Poll chooses another
        // wheel.
        pCurrentRNG = nullptr;
        mCurrentRNG.clear();
    }
}

void TRNGManager::OnRngUpdateData(int count, const InstanceRows& rows)
{
    // Stamped for failed queries too, so a failing database is asked again after an interval and
    // not on each poll.
    mUpdateTime = MyUtils::GetTicks();
    mIsUpdating = false;
    // A failed query says nothing about the wheels: keep them and the current one.
    if (!mAlive || count < 0)
        return;
    Lock lock(mSyncMutex);
    ApplyRows(mRPCClients, rows, std::min(count, static_cast<int>(rows.size())), true);
}

void TRNGManager::OnInstancesUpdateData(int count, const InstanceRows& rows)
{
    if (!mAlive || count < 0)
        return;
    Lock lock(mSyncMutex);
    ApplyRows(mInstances, rows, std::min(count, static_cast<int>(rows.size())), false);
}

void TRNGManager::ApplyRows(std::vector<RNGData*>& records, const InstanceRows& rows, int count, bool wheels)
{
    auto drop = [&](std::vector<RNGData*>::iterator position) {
        // Must precede the delete, because it reads the record's ID.
        if (wheels)
            DropCurrentIf(*position);
        delete *position;
        return records.erase(position);
    };

    for (int i = 0; i < count; ++i)
    {
        const TGameDBSrv::Instance& row = rows[i];
        auto found = FindRecord(records, row);
        if (found == records.end())
        {
            if (row.Status != ONLINE)
                continue;
            auto* record = new RNGData();
            record->Instance = row;
            if (wheels)
                record->pRPC = NewClient(row);
            records.push_back(record);
            continue;
        }
        RNGData* record = *found;
        // Compared before the row overwrites the old address. The port needs no check: it is part
        // of the identity, so a new port makes a new record.
        const bool moved = record->Instance.PhysicalIP != row.PhysicalIP;
        record->Instance = row;
        if (row.Status != ONLINE)
            drop(found);
        else if (wheels && moved)
        {
            // The record, and so the current wheel, stays the same object.
            record->DestroyClient();
            record->pRPC = NewClient(row);
        }
    }

    // Records that no row shows go only when there are fewer rows than records.
    if (count >= static_cast<int>(records.size()))
        return;
    // With records A, B and C and rows for A and B, 2 is less than 3 and C is dropped. A
    // successful query with no rows empties the list. drop returns the position after the erased
    // one, so the loop does not advance again.
    for (auto it = records.begin(); it != records.end();)
        it = AnyRowShows(rows, count, *it) ? it + 1 : drop(it);
}

bool TRNGManager::IsCurrentUsable()
{
    Lock lock(mSyncMutex);
    return !mRPCClients.empty() && pCurrentRNG && pCurrentRNG->Instance.Type != "VOID";
}

int TRNGManager::Poll()
{
    if (MyUtils::IsTime(mUpdateTime, REFRESH_INTERVAL_MS, true))
    {
        RefreshRNGs(false);
        RefreshInstances(false);
    }
    // The choice is made on the lists as they stand; the rows asked for arrive later.
    if (!IsCurrentUsable() && MyUtils::IsTime(mUpdateTime, RETRY_INTERVAL_MS, true))
    {
        // Dropped by mIsUpdating when the block above has just submitted a wheel query.
        RefreshRNGs(false);
        RefreshInstances(false);
        SetCurrent("");
    }

    Lock lock(mSyncMutex);
    for (RNGData* record : mRPCClients)
    {
        record->RNG_PercentDone = cvclientdrv::TimeLeftPercent(record->pRPC);
        record->RNG_Phase = cvclientdrv::GamePhase(record->pRPC);
    }
    return 0;
}

int TRNGManager::GetNumRNGs()
{
    Lock lock(mSyncMutex);
    return static_cast<int>(mRPCClients.size());
}

std::vector<RNGData*> TRNGManager::GetAllRNGs()
{
    Lock lock(mSyncMutex);
    // The copied vector can be walked without the lock, but its pointers still refer to the
    // manager's own records.
    return mRPCClients;
}

std::vector<RNGData*> TRNGManager::GetAllInstances()
{
    Lock lock(mSyncMutex);
    return mInstances;
}
