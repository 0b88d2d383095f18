#pragma once
// The wheel manager "RNGManager1": knows the wheels registered in the database as instances with
// the feature "RNG", keeps one wheel-controller client for every such wheel that is "ONLINE", and
// names one of them the current wheel. It also keeps the other remote-controllable instances, and
// one system client connected to the default wheel server with both of its polls off.
//
// A timed task on the main thread copies each client's phase and time left into its record every
// second and refreshes both lists from the database every 60 s, or every 3 s while there is no
// usable current wheel. The query rows travel from the database worker to the main thread by value.
//
// Threads: records are created, changed and deleted only on the main thread (or during Load and
// Unload), under the manager's lock; the client of a record that goes is destroyed on a thread of
// its own; a record that GetCurrent returns stays valid until the end of
// the frame in which it was taken. The manager's lock is taken before a client's status lock.

#include "TAppModule.h"
#include "TGameDBSrv.h"
#include "TTimedTaskHandler.h"
#include "cvclient_drv.h"

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TDBManager;

// One registered wheel or instance.
struct RNGData
{
    RNGData() = default;
    // Destroys the record's client, unless it is the system client.
    ~RNGData();
    RNGData(const RNGData&) = delete;
    RNGData& operator=(const RNGData&) = delete;

    // Hands the client (not the system client) to TRNGManager::RetireClient and leaves pRPC null.
    void DestroyClient();

    TGameDBSrv::Instance Instance;
    cvclientdrv::ThInst pRPC = nullptr;
    int RNG_PercentDone = -1; // the client's time left in percent, copied by Poll
    int RNG_Phase = -1;       // the client's game phase, copied by Poll
    std::vector<int> WinNumbers;
};

class TRNGManager : public kivra_sdl2::TAppModule
{
public:
    using InstanceRows = std::vector<TGameDBSrv::Instance>;

    // The port of the default wheel server.
    static constexpr int SYSTEM_SERVER_PORT = 6600;

    TRNGManager() = default;
    ~TRNGManager() override;

    // Creates the system client, reads the lists, chooses the current wheel and starts the periodic
    // task; 0, or -1 when the module "DBManager1" does not exist.
    int Load(void* pLoadData) override;
    // Destroys the records, their clients and the system client, stops the periodic task; 0.
    // Query results that arrive later are ignored.
    int Unload() override;
    // The periodic work (main thread); 0.
    int Poll() override;

    // The current wheel: null, the placeholder (Type "VOID", no client) or a wheel's record.
    static RNGData* GetCurrent();
    static cvclientdrv::ThInst GetSystemRPC();

    // Chooses the current wheel: RNG_ID when a wheel has it, else (for "") the default wheel, a
    // wheel whose ID contains the default's prefix up to its first "_", or the first wheel.
    void SetCurrent(std::string RNG_ID);
    // Submit the wheel query or the instance query; with sync the result is applied before the
    // call returns, else later on the main thread. A wheel query asked for while one is
    // outstanding is dropped.
    void RefreshRNGs(bool sync);
    void RefreshInstances(bool sync);
    // Apply the rows of a query; count is the query's result (negative: the query failed, and
    // the lists and the current wheel stay as they are).
    void OnRngUpdateData(int count, const InstanceRows& rows);
    void OnInstancesUpdateData(int count, const InstanceRows& rows);

    int GetNumRNGs();
    static std::vector<RNGData*> GetAllRNGs();
    static std::vector<RNGData*> GetAllInstances();

    // Destroys a client that is no longer used on a thread of its own: the destruction waits for the
    // call in flight (up to its time-out), which must not hold the main and draw threads.
    static void RetireClient(cvclientdrv::ThInst client);
    // Waits until every retired client is destroyed (Unload and the destructor do).
    static void WaitForRetiredClients();

    // A wheel query has been submitted and its result not applied yet.
    bool IsUpdating() const { return mIsUpdating; }
    const std::string& DefaultRNG() const { return mDefaultRNG; }

protected:
    // Runs the query on the database worker and hands its rows to apply, on this thread (sync)
    // or on the main thread; apply gets a negative count when the task failed or was dropped.
    using Apply = void (TRNGManager::*)(int, const InstanceRows&);
    void SubmitQuery(bool sync, const std::vector<std::string>& required, const std::vector<std::string>& excluded,
                     Apply apply);
    // Applies the first count rows to a list (under the lock): an unknown online row becomes a new
    // record (with a client, for wheels), a known row is copied into its record, which goes when
    // the row is not online; records that no row shows go when there are fewer rows than records.
    static void ApplyRows(std::vector<RNGData*>& records, const InstanceRows& rows, int count, bool wheels);
    // The current wheel has gone; under the lock.
    static void DropCurrentIf(const RNGData* record);
    static bool IsCurrentUsable();

    static cvclientdrv::ThInst pSystemRPC;
    TDBManager* pDBMngr = nullptr;
    static RNGData* pRNGVoid;
    static RNGData* pCurrentRNG;
    std::string mDefaultRNG;
    static std::string mCurrentRNG;
    static std::vector<RNGData*> mRPCClients;
    static std::vector<RNGData*> mInstances;
    // Guards both lists and pCurrentRNG.
    static std::recursive_mutex mSyncMutex;
    uint32_t mUpdateTime = 0;
    bool mIsUpdating = false;

private:
    // The destructions of retired clients under way (or done and not yet collected).
    static std::mutex mRetireMutex;
    static std::vector<std::future<void>> mRetiring;
    // Alive from Load to Unload; query results check it before they touch the manager.
    std::shared_ptr<int> mAlive;
    kivra_sdl2::TTimedTaskRef mPollTask;
};
