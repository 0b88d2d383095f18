/*
 * Ties the application to its database: registration, parameters, remote commands, instance status
 * and the database log. Database work is handed to the manager's worker as tasks, waited for or
 * queued, and a repeating timed task triggers events, polls for commands and pushes log rows.
 * Registration comes first, because the client identifier it yields names the command events, the
 * status row and the kept log rows. Log rows pass through a backlog that outlives a lost link;
 * what is left at the end goes to a spool file that the next start reads back.
 */
#include "TDBApplication.h"

#include "TActionHandler.h"
#include "TTimedTaskHandler.h"

#include "MyUtilsTime.h"

#include <cstdlib>
#include <ctime>

using namespace kivra_sdl2;

namespace
{

const char* const POWER_STATE = "POWER_STATE";
const char* const POWER_ON = "POWER_ON";
const char* const APP_QUIT_STATE = "APP_QUIT";
const char* const DB_ACCESS_MODE = "DB_ACCESS_MODE";
const int ENGLISH = 11;
// Failed writes of one batch of log rows, with the link up all the while, before the batch is given up.
const unsigned LOG_WRITE_TRIES = 3;

// Stores one parameter on the worker and takes over what the database answers.
void StoreParameter(TGameDBSrv* db, TAppParam* param, bool quiet, const std::string& clientID)
{
    // The lock is held across the database call, so that the value sent and the answer taken over
    // belong to the same state of the parameter.
    param->Lock();
    try
    {
        // Caption and description are sent only if they changed; otherwise they go as empty texts.
        const int changes = param->Changes();
        const std::string caption = (changes & ParamChangeListener::CAPTION) ? param->Caption() : std::string();
        const std::string description =
            (changes & ParamChangeListener::DESCRIPTION) ? param->Description() : std::string();
        const std::string address = TAppParam::GetAddressOf(param->GetPreferedSaveLocation(), param->GetRawDomain());
        const std::string value = param->Value();
        bool failed = false;
        SetParamResult stored =
            db->_SetParam(address, clientID, param->Name(), value, caption, description, ENGLISH, !quiet, &failed);
        // A failed store answers with the empty result, which must not wipe the value and its limits.
        if (!failed)
        {
            param->BeginEdit();
            param->SetValue(stored.Value);
            param->SetRestrictions(stored.Restrictions);
            param->SetLimits(stored.Limits);
            param->EndEdit();
        }
    }
    catch (...)
    {
        // The exception goes on to the worker's handling, but the parameter must not stay locked.
        param->Unlock();
        throw;
    }
    param->Unlock();
}

} // namespace

TDBApplication::TDBApplication() : pDBMngr(nullptr), mAccessModeParam(nullptr)
{
    AddActionListener("PowerUP",
                      new TahMember<TDBApplication, void>(this, &TDBApplication::OnPowerUp,
                                                          TActionHandler::ahtExecuteEndless),
                      ACTION_NORMAL);
    // The task runs from the start, but QueueEventDispatch returns at once until the database is
    // connected.
    mEventDispatchTask = AddTimedTask(new TtthLambda([this] { QueueEventDispatch(); }, 1000,
                                                     TTimedTaskHandler::ENDLESS, "Trigger DB events task"),
                                      TASK_NORMAL);
}

TDBApplication::~TDBApplication()
{
    // The task calls into this object, so it is removed before anything else is taken down.
    RemoveTimedTask(mEventDispatchTask, true);
    // The worker's completions reach the log rows kept here: it ends before they go. (The framework
    // closes its modules only after this object's members are gone, e.g. after a failed start.)
    if (pDBMngr)
        pDBMngr->Close();
    // Does nothing if Destroy has already kept the rows; this covers an end without it.
    SpoolKeptLogRows();
}

bool TDBApplication::DatabaseReady() const
{
    return pDBMngr && pDBMngr->Connected();
}

void TDBApplication::QueueEventDispatch()
{
    if (!DatabaseReady())
        return;
    const std::string clientID = ClientID();
    const Uint32 now = MyUtils::GetTicks();
    // The queue is read at intervals even if no event announces a command, so a lost notification
    // only delays it. Without an identifier there is no queue to read.
    const bool readCommands = !clientID.empty() && now - mLastCommandPoll >= CommandPollIntervalMs;
    if (readCommands)
        mLastCommandPoll = now;
    pDBMngr->ExecuteAsync(
        [this, clientID, readCommands](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
            db->TriggerEvents();
            WatchEventChannel(db, readCommands);
            if (readCommands)
                ProcessCommands(db, clientID, bPrintCommands);
        },
        TTaskOptions::OwnTransaction());
    // Also the second chance for rows whose write failed: a completion asks for the next batch
    // only after a success.
    ScheduleLogWrite();
}

void TDBApplication::WatchEventChannel(TGameDBSrv* db, bool probeDue)
{
    using Channel = TDBManager::EventChannelState;
    const Channel state = pDBMngr->CurrentEventChannel();
    // Before the first subscription there is no channel that could be lost.
    if (state == Channel::NotSubscribed)
        return;
    // The order of the tests matters: ProbeCameBack posts a new probe, so it is asked only when
    // one is due and the channel looks sound otherwise.
    if (state == Channel::Up && !db->EventChannelLost() && (!probeDue || ProbeCameBack(db)))
        return;
    const Uint32 now = MyUtils::GetTicks();
    // The first look that finds the channel lost reports it and renews at once. Later looks stay
    // silent and renew again only after the poll interval; RegisterCommandEvents ends this state.
    if (!mEventLossReported)
    {
        mEventLossReported = true;
        pDBMngr->ReportEventChannel(Channel::Lost);
        logman::WriteLog(4, 0, "%s",
                         "Command event connection lost while the database link is up; subscribing again on a new "
                         "attachment (the command queue is read meanwhile as well)");
    }
    else if (now - mLastEventRenewal < CommandPollIntervalMs)
    {
        return;
    }
    mLastEventRenewal = now;
    // The attachment is still in use by the task running now, so the renewal waits for its end.
    pDBMngr->RenewAttachmentAfterTask();
}

// ---------------------------------------------------------------------------------------------
// Registration

int TDBApplication::ForcedIndexOf(const std::string& forceID)
{
    if (forceID.empty())
        return -1;
    // -1 means that no index is forced. Text after the digits is ignored and a text without digits
    // counts as 0: "12x" gives 12, "abc" gives 0.
    return static_cast<int>(std::strtol(forceID.c_str(), nullptr, 10));
}

std::string TDBApplication::FeatureText(const std::vector<std::string>& features)
{
    // Each feature is closed by a semicolon, the last one too: "a" and "b" give "a;b;".
    std::string text;
    for (const std::string& feature : features)
        text += feature + ";";
    return text;
}

int TDBApplication::RegisterWithDB(const std::string& ClientType, const std::vector<std::string>& features)
{
    // The result is -1 without a database manager or if the answer names no instance, otherwise
    // the number of the registration result.
    if (!pDBMngr)
        return -1;
    const std::string mac = GetParam("MACAddress", 15)->AsString();
    const std::string ip = GetParam("realClientIP", 15)->AsString();
    const int port = static_cast<int>(GetParam("ClientPort", 15)->AsInteger(0));
    const int sshPort = static_cast<int>(GetParam("ClientSSHPort", 15)->AsInteger(0));
    const int forcedIndex = ForcedIndexOf(GetParam("ForceID", PARAM_CACHE)->AsString());
    const std::string featureText = FeatureText(features);

    TGameDBSrv::Instance registered;
    std::string description;
    const TGameDBSrv::Registration registration = pDBMngr->ExecuteSync<TGameDBSrv::Registration>(
        [&](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
            return db->RegisterInstance(ClientType, mac, ip, port, sshPort, "", "", "", featureText, forcedIndex,
                                        registered, description);
        },
        TGameDBSrv::Registration::NoAnswer, 0, TTaskOptions::OwnTransaction());
    const int result = static_cast<int>(registration);
    if (!TGameDBSrv::Registered(registration))
    {
        logman::WriteLog(5, 0, "Instance registration of type '%s' failed (%d): %s", ClientType.c_str(), result,
                         description.empty() ? "the game database gave no answer (see the database lines before)"
                                             : description.c_str());
        return result;
    }
    if (registered.ID.empty())
    {
        // Without an identity the parameters, commands and log rows would belong to nobody.
        logman::WriteLog(5, 0, "Instance registration of type '%s' named no instance", ClientType.c_str());
        return -1;
    }

    mRegisteredInstance = registered;
    // The identifier has to be set before the steps below: the spool file is loaded for it and the
    // event names are built from it.
    SetClientID(registered.ID);
    // Starts the poll interval afresh, so the first regular read of the queue comes one interval
    // after registration.
    mLastCommandPoll = MyUtils::GetTicks();
    RestoreLogSpool();
    pDBMngr->UpdateConnectionChanges();
    SubscribeToCommandEvents();
    DeclarePowerState();
    DeclareAccessMode();
    return result;
}

void TDBApplication::SetRegisteredInstance(const TGameDBSrv::Instance& instance)
{
    // Takes over an instance already registered: it gets its identifier and its kept log rows, but
    // no events are subscribed and no parameters declared here.
    SetClientID(instance.ID);
    mRegisteredInstance = instance;
    RestoreLogSpool();
}

void TDBApplication::SubscribeToCommandEvents()
{
    const std::string prefix = DBEvent_NewCmd + "_";
    const std::string clientID = ClientID();
    const std::vector<std::string> names = {prefix + clientID, prefix + GetGroupDomain(clientID),
                                            prefix + GetGlobalDomain()};
    pDBMngr->ExecuteSync([this, names](TGameDBSrv* db, IBPP::Statement&,
                                       IBPP::Transaction&) { RegisterCommandEvents(db, names); },
                         0, TTaskOptions::NoTransaction());
    // Subscriptions belong to an attachment, so the same names are kept for registering again on
    // the next one.
    pDBMngr->SetLinkRestoredTask([this, names](TGameDBSrv* db) { return OnLinkRestored(db, names); });
}

bool TDBApplication::ProbeCameBack(TGameDBSrv* db)
{
    // A connection that a firewall dropped silently says nothing: the own command event, posted at the
    // last look, shows whether notifications still arrive.
    if (mProbeOutstanding && mEventsArrived == mEventsAtProbe)
        return false;
    db->PostEvent(DBEvent_NewCmd + "_" + ClientID());
    mProbeOutstanding = true;
    mEventsAtProbe = mEventsArrived;
    return true;
}

void TDBApplication::RegisterCommandEvents(TGameDBSrv* db, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        db->RegisterEvent(name);
    db->SetEventListener([this, db](const std::string& event, int count) {
        ++mEventsArrived;
        OnDBEvent(db, event, count);
    });
    // A probe posted on an earlier attachment cannot be waited for on this one; left standing, it
    // could make the new channel look lost.
    mProbeOutstanding = false;
    pDBMngr->ReportEventChannel(TDBManager::EventChannelState::Up);
    // The line is logged only after a reported loss, not at the first subscription.
    if (mEventLossReported)
    {
        mEventLossReported = false;
        logman::WriteLog(4, 0, "%s", "Command events subscribed again");
    }
}

std::string TDBApplication::OnLinkRestored(TGameDBSrv* db, const std::vector<std::string>& eventNames)
{
    // Events come first, so that a command arriving while the queue is read is still announced.
    // Then follow the status that could not be written during the outage and the commands that
    // piled up.
    RegisterCommandEvents(db, eventNames);
    WriteInstanceStatus(db);
    ProcessCommands(db, ClientID(), bPrintCommands);
    const size_t kept = mLogBacklog.Size();
    // Queued behind this task: the link is already taking tasks again.
    ScheduleLogWrite();
    // With 12 rows waiting the text is "; 12 log rows kept meanwhile are being written", with none
    // it is empty.
    if (kept == 0)
        return std::string();
    return "; " + std::to_string(kept) + " log rows kept meanwhile are being written";
}

void TDBApplication::WriteInstanceStatus(TGameDBSrv* db) const
{
    std::string status;
    {
        // The status is copied under the lock and written without it, so a slow database never
        // holds up whoever sets a new one.
        std::lock_guard<std::mutex> lock(mStatusMutex);
        status = mInstanceStatus;
    }
    // No power state has been noted so far, so there is nothing to write.
    if (status.empty())
        return;
    std::string description;
    db->UpdateInstanceStatus(ClientID(), mRegisteredInstance.Type, std::to_string(mRegisteredInstance.Number), status,
                             description);
}

void TDBApplication::DeclarePowerState()
{
    TAppParam* power = GetOrSetParam(POWER_STATE, POWER_ON, "Power State", "Current power state of the machine",
                                     PARAM_READ_MINE_WRITE_MINE, false);
    if (power == pVoidParam)
        return;
    power->AddListener([this](TAppParam* param, int changes) { OnPowerStateChanged(param, changes); }, 0);
}

void TDBApplication::DeclareAccessMode()
{
    TAppParam* mode = GetOrSetParam(DB_ACCESS_MODE, "0", "DB Access Mode",
                                    "Acess to db, 0-sync(slow,reliable), 1-async when power ok(fast,semi-reliable), "
                                    "2-async allways(fast, not-reliable)",
                                    PARAM_READ_GLOBAL_WRITE_GLOBAL, false);
    if (mode == pVoidParam)
        return;
    mode->AddListener([this](TAppParam* param, int changes) { OnAccessModeChanged(param, changes); }, 0);
    // Until this is set, the handlers for power failure and power return leave the access mode
    // alone.
    mAccessModeParam = mode;
    // Run once by hand, so that the mode already stored takes effect without waiting for a change.
    mode->TriggerListener(0, ParamChangeListener::VALUE);
}

void TDBApplication::OnPowerStateChanged(TAppParam* param, int changes)
{
    if (!(changes & ParamChangeListener::VALUE) || !pDBMngr)
        return;
    {
        std::lock_guard<std::mutex> lock(mStatusMutex);
        // Any value but POWER_ON counts as offline, including the one MarkPowerStateQuit sets.
        mInstanceStatus = param->AsString() == POWER_ON ? "ONLINE" : "OFFLINE";
    }
    // While the link is down the status is refused at once; it is kept and written when the link is back.
    TDBManager::WorkerFunc write = [this](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
        WriteInstanceStatus(db);
    };
    const bool written = pDBMngr->ExecuteSync(write, mQuitting ? QuitWriteLimitMs : 0, TTaskOptions::OwnTransaction());
    // MarkPowerStateQuit reads this right after setting the value, to learn whether the database
    // still answers.
    if (mQuitting)
        mQuitStatusWritten = written;
}

void TDBApplication::OnAccessModeChanged(TAppParam* param, int changes)
{
    if (!(changes & ParamChangeListener::VALUE) || !pDBMngr)
        return;
    // Mode 0 switches forced writes on; 1 and 2 both switch them off.
    const bool enable = param->AsInteger(0) == 0;
    pDBMngr->ExecuteSync([enable](TGameDBSrv* db, IBPP::Statement&,
                                  IBPP::Transaction&) { db->EnableForcedWrites(enable); },
                         0, TTaskOptions::NoTransaction());
}

void TDBApplication::MarkPowerStateQuit()
{
    // From here on no database call of the program waits longer than the end allows.
    if (pDBMngr)
        pDBMngr->DefaultSyncTimeoutMs = QuitWriteLimitMs;
    TAppParam* power = GetParam(POWER_STATE, PARAM_CACHE | PARAM_MINE);
    // The end is announced from several places; after the first time the value is no longer
    // POWER_ON, and later calls stop here.
    if (power == pVoidParam || power->AsString() != POWER_ON)
        return;
    // Both flags must be set before the value: SetValue runs OnPowerStateChanged, which writes the
    // status within the quit limit and notes whether that worked.
    mQuitting = true;
    mQuitStatusWritten = false;
    power->SetValue(APP_QUIT_STATE);
    // A database that did not take the status will not take anything else either: the end does not wait
    // on it again.
    if (!mQuitStatusWritten)
    {
        if (pDBMngr)
            pDBMngr->StopTakingTasks();
        logman::WriteLog(4, 0, "The database did not take the status OFFLINE within %u ms; the next start sets it",
                         QuitWriteLimitMs);
        return;
    }
    try
    {
        power->Save(TAppParam::SYNC);
    }
    catch (const char* error)
    {
        logman::WriteLog(4, 0, "Could not save parameter %s: %s", POWER_STATE, error);
    }
}

// ---------------------------------------------------------------------------------------------
// Application hooks

void TDBApplication::OnPowerUp()
{
    // The key switch is read here, on the main thread that handles the keys, before the waiting
    // commands are fetched: it holds from the moment they were, and the draw thread never waits for
    // the database to read it.
    ReadFunctionKeySwitch();
    if (!DatabaseReady())
        return;
    const std::string clientID = ClientID();
    // Waits for the commands to be processed, unlike the regular poll, which is only queued.
    pDBMngr->ExecuteSync<uint64_t>(
        [this, clientID](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) -> uint64_t {
            return ProcessCommands(db, clientID, true);
        },
        0, 0, TTaskOptions::OwnTransaction());
}

void TDBApplication::ReadFunctionKeySwitch()
{
    TAppParam* keys = GetOrSetParam("DISABLE_FUNCTION_KEYS", "0", "Disable Funct Keys", "If 1 => disable F1-F12 keys",
                                    PARAM_READ_GLOBAL_WRITE_GLOBAL, false);
    SetDisableFunctionKeys(keys->AsInteger(0) != 0);
}

void TDBApplication::Destroy()
{
    // The status has to be written while the database manager still exists; the base class's
    // Destroy ends it.
    MarkPowerStateQuit();
    UnregisterAllActionHandlersByRelatedObject(this, true);
    TApplication::Destroy();
    // The modules are gone, the database manager among them.
    pDBMngr = nullptr;
    // Only now is the backlog final: with the worker ended, no completion can mark rows as written
    // any more.
    SpoolKeptLogRows();
}

void TDBApplication::OnAppStateChanged(ApplicationState newState)
{
    TApplication::OnAppStateChanged(newState);
    if (newState == APP_SHUTTING_DOWN)
    {
        // The modules close next, the database manager among them: record the end while it still runs.
        MarkPowerStateQuit();
    }
}

void TDBApplication::OnPowerFailure()
{
    // The report may come from a signal handler: the database work happens on the main thread.
    Defer([this] {
        // Mode 0 switches forced writes on through the listener, so that what is written from now
        // on reaches the disk before the power goes.
        if (mAccessModeParam)
            mAccessModeParam->SetValue(0);
    });
    TApplication::OnPowerFailure();
}

void TDBApplication::OnPowerOK()
{
    // Deferred like the change in OnPowerFailure, so that both are made in the same place.
    Defer([this] {
        if (mAccessModeParam)
            mAccessModeParam->Reset();
    });
    TApplication::OnPowerOK();
}

// ---------------------------------------------------------------------------------------------
// Parameter persistence

Parameter TDBApplication::OnRequestValue(const std::string& UserAddress, const std::string& ParamName)
{
    if (!DatabaseReady())
        return Parameter();
    return pDBMngr->GetSpecificParam(UserAddress, ParamName, mQuitting ? QuitWriteLimitMs : 0);
}

void TDBApplication::OnStoreValue(TAppParam* param, int saveMode)
{
    if (!param || !DatabaseReady())
        return;
    // The lowest two bits of the save mode can overrule the parameter's own setting on logging the
    // change; with neither choice QuietSave decides.
    bool quiet = param->QuietSave;
    if ((saveMode & 3) == TAppParam::LOG_CHANGE)
        quiet = false;
    else if ((saveMode & 3) == TAppParam::DONT_LOG_CHANGE)
        quiet = true;
    const std::string clientID = ClientID();
    // The task holds the bare pointer, so the parameter has to exist until the task has run.
    TDBManager::WorkerFunc store = [param, quiet, clientID](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
        StoreParameter(db, param, quiet, clientID);
    };
    // A store asked for on the worker itself, as when OnStoreValues saves its batch there, is done
    // at once and not queued behind the running task.
    if ((saveMode & TAppParam::SYNC) || pDBMngr->IsInDBThread())
        pDBMngr->ExecuteSync(store, mQuitting ? QuitWriteLimitMs : 0, TTaskOptions::OwnTransaction());
    else
        pDBMngr->ExecuteAsync(store, TTaskOptions::PooledTransaction());
}

void TDBApplication::OnStoreValues(const ParamPtrList& params)
{
    if (!DatabaseReady())
    {
        logman::WriteLog(0, 0, "%s", "WARNING:: Will skip param save because DB connection is down!");
        return;
    }
    if (params.empty())
        return;
    // The task runs later, when the caller's list may have changed or gone, so it gets its own
    // copy.
    const ParamPtrList batch = params;
    pDBMngr->ExecuteAsync(
        [batch](TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&) {
            for (TAppParam* param : batch)
            {
                param->Lock();
                try
                {
                    param->Save(TAppParam::FOLLOW_QUIETSAVE_RULE);
                }
                catch (const char* error)
                {
                    // An error given as text costs only this parameter: it is unlocked below and
                    // the batch goes on. Anything else unlocks it and ends the batch.
                    logman::WriteLog(4, 0, "Could not save parameter %s: %s", param->Name().c_str(), error);
                }
                catch (...)
                {
                    param->Unlock();
                    throw;
                }
                param->Unlock();
            }
        },
        TTaskOptions::PooledTransaction());
}

void TDBApplication::OnDeleteValue(TAppParam* param)
{
    if (!param || !DatabaseReady())
        return;
    pDBMngr->DeleteSpecificParam(param->GetRawDomain(), param->Name());
}

// ---------------------------------------------------------------------------------------------
// Database log

std::string TDBApplication::LogMessageText(const TLogEntry& entry) const
{
    const std::string prefix = LinePrefix(entry.LogType);
    const std::string& line = entry.Message;
    // With a date of 24 characters and a prefix of 5 the message starts at 29. The length is
    // tested before comparing, because compare throws if its start lies beyond the end of the
    // line.
    const size_t start = TLogManager::LineDateLength + prefix.size();
    if (line.size() >= start && line.compare(TLogManager::LineDateLength, prefix.size(), prefix) == 0)
        return line.substr(start);
    // Not a line of this manager's making: drop the date and the plain separator.
    const size_t plain = TLogManager::LineDateLength + 2;
    return line.size() > plain ? line.substr(plain) : std::string();
}

std::time_t TDBApplication::LogLineTime(const TLogEntry& entry)
{
    // The line begins with the date as asctime writes it: "Mon Jul  7 14:02:09 2025".
    std::tm local{};
    const std::string date = entry.Message.substr(0, TLogManager::LineDateLength);
    const char* end = strptime(date.c_str(), "%a %b %e %H:%M:%S %Y", &local);
    // If the date does not match or something is left over after it, the current time stands in.
    if (!end || *end != '\0')
        return MyUtils::GetCalendarTime();
    // The text does not say whether summer time applied; -1 leaves that to mktime.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

void TDBApplication::OnWriteLog(const TLogEntry* pLogEntry, int32_t)
{
    if (!pLogEntry || !pDBMngr)
        return;
    // The low byte is the level, so a type of 0x105 has level 5. Lines of level 0 and 8 stay out
    // of the database.
    const uint32_t level = pLogEntry->LogType & 0xFFu;
    if (level == 0 || level == 8)
        return;
    // The row is added even while the link is down; it then waits in the backlog.
    mLogBacklog.Add(ClientID(), pLogEntry->GameId, pLogEntry->LogType, LogMessageText(*pLogEntry),
                    LogLineTime(*pLogEntry));
    ScheduleLogWrite();
}

void TDBApplication::ScheduleLogWrite()
{
    // While an earlier spool file is still unread, nothing is taken out, and new rows just gather.
    if (!DatabaseReady() || mLogWritesHeld)
        return;
    std::vector<TDBLogBacklog::Row> batch = mLogBacklog.TakeBatch(LogRowsPerWrite);
    if (batch.empty())
        return;
    // The completion uses this copy, because Destroy sets the member to null.
    TDBManager* manager = pDBMngr;
    // If the link breaks and comes back during the write, Connected alone would not show it; the
    // changed epoch does.
    const uint64_t epoch = manager->LinkEpoch();
    manager->ExecuteAsync(
        [batch](TGameDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
            for (const TDBLogBacklog::Row& row : batch)
                db->WriteLog(row.ClientID, row.GameId, row.LogType, row.Text);
        },
        TTaskOptions::PooledTransaction(),
        [this, manager, epoch](bool succeeded) {
            // A batch that fails with the link up all the while would fail for ever: it is given up.
            const bool linkStayedUp = manager->Connected() && manager->LinkEpoch() == epoch;
            // The counter rises only for a failure with the link up throughout, so an outage never
            // uses up tries. The third such failure gives the batch up.
            const bool giveUp = !succeeded && linkStayedUp && ++mLogWriteFailures >= LOG_WRITE_TRIES;
            if (succeeded || giveUp)
                mLogWriteFailures = 0;
            // A batch given up is reported as written, or it would block the rows behind it; a
            // plain failure leaves the rows for another try.
            mLogBacklog.Written(succeeded || giveUp);
            RemoveWrittenLogSpool();
            // Success goes straight on to the next batch, so a long backlog drains without waiting
            // for the timed task.
            if (succeeded)
                ScheduleLogWrite();
        });
}

// ---------------------------------------------------------------------------------------------
// Log rows kept at the end

void TDBApplication::PrepareLogSpool()
{
    const std::string folder = GetParam("WorkingDir", PARAM_CACHE)->AsString();
    if (folder.empty())
        return;
    mLogSpoolPath = folder + "/" + TDBLogSpool::FileName;
    // A file from the last end holds back all log writes until RestoreLogSpool has dealt with it,
    // so this has to run before registration.
    mLogWritesHeld = TDBLogSpool(mLogSpoolPath).Exists();
}

void TDBApplication::RestoreLogSpool()
{
    if (!mLogWritesHeld)
        return;
    const TDBLogSpool spool(mLogSpoolPath);
    std::vector<TDBLogBacklog::Row> rows;
    std::string reason;
    const TDBLogSpool::Outcome outcome = spool.Load(ClientID(), rows, reason);
    if (outcome == TDBLogSpool::Outcome::Refused)
    {
        std::string error;
        // Moving the refused file away frees its name for the rows of the next end.
        const std::string fate = spool.SetAside(error) ? "moved to " + spool.RefusedPath() : "left as it is: " + error;
        logman::WriteLog(5, 0, "The log spool file %s is refused: %s; %s", spool.Path().c_str(), reason.c_str(),
                         fate.c_str());
    }
    else if (outcome == TDBLogSpool::Outcome::Loaded)
    {
        // Nothing is written while the rows are held back: none is out.
        mLogBacklog.Restore(rows);
        // The file stays on disk until its rows are written; an earlier end of the program would
        // otherwise lose them.
        mLogSpoolRestored = true;
        logman::WriteLog(3, 0, "%zu log rows kept at the last end (%s) are written to the database", rows.size(),
                         spool.Path().c_str());
    }
    // Lifted whatever the outcome, or no log row would reach the database in this run.
    mLogWritesHeld = false;
    RemoveWrittenLogSpool();
    ScheduleLogWrite();
}

void TDBApplication::RemoveWrittenLogSpool()
{
    // Completions and the program's own calls can get here at the same time; the exchange lets
    // just one of them remove the file.
    if (mLogSpoolRestored && mLogBacklog.RestoredLeft() == 0 && mLogSpoolRestored.exchange(false))
        TDBLogSpool(mLogSpoolPath).Remove();
}

void TDBApplication::SpoolKeptLogRows()
{
    if (mLogSpoolSaved)
        return;
    mLogSpoolSaved = true;
    // A file whose rows are all written goes first, so that the next start does not write them a
    // second time.
    RemoveWrittenLogSpool();
    const std::vector<TDBLogBacklog::Row> rows = mLogBacklog.Kept();
    if (rows.empty())
        return;
    std::string lost;
    if (mLogSpoolPath.empty())
        lost = "there is no working folder";
    else if (ClientID().empty())
        lost = "the program was never registered";
    else if (mLogWritesHeld)
        lost = "the rows kept at the end before are still there";
    std::string error;
    if (lost.empty() && !TDBLogSpool(mLogSpoolPath).Save(ClientID(), rows, error))
        lost = "the log spool file could not be written (" + error + ")";
    // The database manager has ended: these lines go to the log file only.
    if (lost.empty())
        logman::WriteLog(3, 0, "%zu log rows not yet in the database are kept in %s for the next start", rows.size(),
                         mLogSpoolPath.c_str());
    else
        logman::WriteLog(4, 0, "%zu log rows not yet in the database are lost at the end: %s", rows.size(),
                         lost.c_str());
}

// ---------------------------------------------------------------------------------------------
// Remote commands

bool TDBApplication::OnDBCommand(const DBCommand& command, const std::string&)
{
    const std::string& name = command.Command;
    if (name == "REFRESH_PARAMETER")
    {
        // Only a parameter already in the cache is refreshed; one not held here has no stale
        // value.
        TAppParam* param = GetExactParamFromCache(command.To, command.GetString1Param(), PARAM_MINE, false);
        if (param != pVoidParam)
            param->Update();
        return true;
    }
    if (name == "NEW_PARAMETER")
    {
        GetExactParam(command.To, command.GetString1Param(), 15);
        return false;
    }
    if (name == "RESTART" || name == "SHUTDOWN")
    {
        // The status is written before the shutdown begins, while the database is still there to
        // take it.
        MarkPowerStateQuit();
        GenerateAction("ShutDown", nullptr, ACTION_ANY);
        terminate(name == "RESTART" ? RESTART : SHUTDOWN, false);
        return true;
    }
    if (name == "START_TOUCHCALIBRATION")
    {
        GenerateAction("StartTouchCalibration", nullptr, ACTION_ANY);
        return true;
    }
    if (name == "ENABLE_FORCED_WRITE_DB" || name == "DISABLE_FORCED_WRITE_DB")
    {
        // Only the global parameter is set here; the switch itself follows in OnAccessModeChanged,
        // "0" for forced writes on and "1" for off.
        SetParam(DB_ACCESS_MODE, name == "ENABLE_FORCED_WRITE_DB" ? "0" : "1", PARAM_GLOBAL, "", "", false);
        return true;
    }
    return false;
}
