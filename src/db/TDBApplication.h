#pragma once
// The base of an application whose configuration, identity, remote commands and log live in the
// game database: it creates the database manager, registers the process as an instance, keeps the
// instance's status with the power state, stores parameters and log lines through database tasks,
// follows the database access mode and obeys remote commands.
//
// The instance's status goes "OFFLINE" while the database worker still runs: on entering the graceful
// shut-down (before the modules are asked to close) and in Destroy for every other end. The end waits on
// the database for QuitWriteLimitMs at most: with the link down the status stays as it was, and the next
// start sets it right.
//
// When the database link comes back after it was lost, the command events are subscribed to again, the
// instance's status is written again, the commands queued meanwhile are taken, and the log rows kept
// meanwhile (TDBLogBacklog) are written.
//
// The log rows still kept when the program ends are stored in the working folder ("WorkingDir"), in a
// file of their own (TDBLogSpool), once the database manager has ended; the next start of the same
// instance puts them back in front of its own rows right after its registration (rows are held back
// until then, while such a file is there), writes them with the times they were logged, and removes the
// file once they are all written. A file that is damaged or belongs to another instance is logged and
// moved aside, never read. A run that was never registered leaves the file of the run before alone (its
// own rows then stay in its log file only).
//
// The command events come over a connection of their own, which can break while the link stays up. A
// break the client library reports is noticed at the next dispatch of the events; a silent one (a
// firewall that drops the idle connection) when the own command event, posted every
// CommandPollIntervalMs, has not come back by the next time. The loss is logged once; the worker then
// makes a new attachment and subscribes on it (again every CommandPollIntervalMs while that does not
// work). Whatever the events do, the command queue is read every CommandPollIntervalMs as well.

#include "TApplication.h"
#include "TDBEventHandler.h"
#include "TDBLogBacklog.h"
#include "TDBLogSpool.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class TDBApplication : public kivra_sdl2::TApplication, public TDBEventHandler
{
public:
    // How long the end of the program waits for each database write it makes.
    static constexpr uint32_t QuitWriteLimitMs = 1000;
    // Log rows written by one task.
    static constexpr size_t LogRowsPerWrite = 200;
    // The command queue is read at least this often (ms, tick clock), events or not; a lost event
    // channel is tried again as often.
    std::atomic<uint32_t> CommandPollIntervalMs{30000};

    TDBApplication();
    ~TDBApplication() override;

    // Creates, registers ("DBManager1", priority 100) and loads the database manager with DBProvider
    // as its service. A database name, when given, replaces the service's alias. 0 connected, -1
    // otherwise. With inBackground the manager connects on its own, for as long as it takes
    // (TDBManager::LoadInBackground): 0 then means only that it was started.
    template <class DBProvider>
    int InitDB(const std::string& databaseName = std::string(), bool inBackground = false);

    // Registers the process as an instance of ClientType with the features; its ID becomes the
    // client identifier. Sets up the command events, "POWER_STATE" and "DB_ACCESS_MODE". The
    // registration result (0 or more), or a negative value when it failed or named no instance.
    int RegisterWithDB(const std::string& ClientType, const std::vector<std::string>& features);

    TDBManager* DBManager() const { return pDBMngr; }
    const TGameDBSrv::Instance& RegisteredInstance() const { return mRegisteredInstance; }
    // Takes the instance's ID as client identifier and keeps the record; no database access.
    void SetRegisteredInstance(const TGameDBSrv::Instance& instance);

    // The handler of the action "PowerUP" (the graphics are up, the program starts running): reads the
    // function-key switch, then runs the commands that arrived while the program was down.
    void OnPowerUp();

    void OnWriteLog(const kivra_sdl2::TLogEntry* pLogEntry, int32_t LinesToGo) override;
    void Destroy() override;
    void OnAppStateChanged(ApplicationState newState) override;
    void OnPowerFailure() override;
    void OnPowerOK() override;
    Parameter OnRequestValue(const std::string& UserAddress, const std::string& ParamName) override;
    void OnStoreValue(kivra_sdl2::TAppParam* param, int saveMode) override;
    void OnStoreValues(const ParamPtrList& params) override;
    void OnDeleteValue(kivra_sdl2::TAppParam* param) override;
    bool OnDBCommand(const DBCommand& command, const std::string& callerID) override;

    // The forced instance number from the text of "ForceID": -1 when empty, else its leading decimal
    // integer (0 when it does not start with one).
    static int ForcedIndexOf(const std::string& forceID);
    // The feature list as the database stores it: every feature followed by ";".
    static std::string FeatureText(const std::vector<std::string>& features);
    // The file of the log rows kept at the end; empty before InitDB and without a working folder.
    const std::string& LogSpoolPath() const { return mLogSpoolPath; }

    // The message of a log line without the date and the level prefix that the line carries.
    std::string LogMessageText(const kivra_sdl2::TLogEntry& entry) const;
    // The local time at the start of a log line; the calendar time now when the line has none.
    static std::time_t LogLineTime(const kivra_sdl2::TLogEntry& entry);

protected:
    TDBManager* pDBMngr;
    kivra_sdl2::TAppParam* mAccessModeParam;
    TGameDBSrv::Instance mRegisteredInstance;
    TDBLogBacklog mLogBacklog;

    // "DISABLE_FUNCTION_KEYS" other than 0: the keys F1 to F12 are ignored from now on.
    void ReadFunctionKeySwitch();

private:
    bool DatabaseReady() const;
    void SubscribeToCommandEvents();
    void DeclarePowerState();
    void DeclareAccessMode();
    void OnPowerStateChanged(kivra_sdl2::TAppParam* param, int changes);
    void OnAccessModeChanged(kivra_sdl2::TAppParam* param, int changes);
    // "POWER_STATE" from "POWER_ON" to "APP_QUIT", stored at once (the status becomes "OFFLINE").
    void MarkPowerStateQuit();
    void QueueEventDispatch();
    // At InitDB: where the log rows kept at the end go; rows are held back while a file from before waits.
    void PrepareLogSpool();
    // At registration: the rows of the file from before go in front of the others, or the file is refused.
    void RestoreLogSpool();
    // At the end, once the worker has ended: the kept rows go into the file.
    void SpoolKeptLogRows();
    // On the worker: the restored rows are all written, the file goes.
    void RemoveWrittenLogSpool();
    // On the worker, after a dispatch: a lost event channel is logged once and subscribed again. When the
    // probe is due, the own command event posted at the last look must have come back meanwhile.
    void WatchEventChannel(TGameDBSrv* db, bool probeDue);
    // False when the last probe has not come back; else posts the next one.
    bool ProbeCameBack(TGameDBSrv* db);
    // Hands the oldest kept log rows to the worker, unless a write is out or the link is down.
    void ScheduleLogWrite();
    void WriteInstanceStatus(TGameDBSrv* db) const;
    // On the worker, first on a link made again: see the head of this file.
    std::string OnLinkRestored(TGameDBSrv* db, const std::vector<std::string>& eventNames);
    void RegisterCommandEvents(TGameDBSrv* db, const std::vector<std::string>& names);

    kivra_sdl2::TTimedTaskRef mEventDispatchTask;
    // Main thread: when the command queue was last read by the dispatch task.
    Uint32 mLastCommandPoll = 0;
    // Worker: the loss of the event channel was logged and it is not back yet; when a new attachment
    // was last asked for.
    bool mEventLossReported = false;
    Uint32 mLastEventRenewal = 0;
    // Worker: events dispatched since the start; their number when the last probe was posted.
    uint64_t mEventsArrived = 0;
    uint64_t mEventsAtProbe = 0;
    bool mProbeOutstanding = false;
    // Set when the end of the program begins: database waits are short from then on.
    std::atomic<bool> mQuitting{false};
    std::atomic<bool> mQuitStatusWritten{false};
    // The instance's status as last set ("ONLINE", "OFFLINE"), written again when the link is back.
    mutable std::mutex mStatusMutex;
    std::string mInstanceStatus;
    // Failed writes of the current batch while the link stayed up; the batch is given up after a few.
    std::atomic<unsigned> mLogWriteFailures{0};
    std::string mLogSpoolPath;
    // No log row is written while the rows of the file from before are not restored.
    std::atomic<bool> mLogWritesHeld{false};
    // The file's rows were restored; it goes once they are written.
    std::atomic<bool> mLogSpoolRestored{false};
    bool mLogSpoolSaved = false;
};

template <class DBProvider> int TDBApplication::InitDB(const std::string& databaseName, bool inBackground)
{
    pDBMngr = new TDBManager();
    if (pDBMngr->Init(this, "DBManager1", nullptr, 100) != 0)
    {
        // A module the registry refused belongs to nobody.
        delete pDBMngr;
        pDBMngr = nullptr;
        return -1;
    }
    pDBMngr->SetProvider([]() -> TGameDBSrv* { return new DBProvider(); });
    pDBMngr->DatabaseName = databaseName;
    PrepareLogSpool();
    int result = inBackground ? pDBMngr->LoadInBackground() : pDBMngr->Load(nullptr);
    TLogManager::Poll();
    return result;
}
