#pragma once
// The game database service: the Firebird connection of the database worker, the statement and
// transaction of the running task, the connection settings, the guarded query wrapper that the
// procedure operations run through, and one operation per stored procedure.
//
// Threads: everything but SetEventListener runs on the database worker, one task at a time; the
// service has no lock of its own. PreviousSQL is the only shared state and has its own lock.

#include "DBCommand.h"
#include "Parameters.h"
#include "TParamMan.h"
#include "ThreadSafeProperty.h"
#include "ibpp.h"

#include <cstdint>
#include <functional>
#include <stack>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TDBCallBack;

// Thrown by a database task to have its transaction rolled back at once, without retries.
class RollbackTransaction : public std::runtime_error
{
public:
    explicit RollbackTransaction(const std::string& message) : std::runtime_error(message) {}
};

// Receives database events: the event name and how often it fired.
using DBEventListener = std::function<void(const std::string&, int)>;

class TGameDBSrv : public IBPP::EventInterface
{
public:
    static const std::string DEFAULT_DB_ALIAS_NAME; // "ROULETTE_DATA.GDB"

    // The text of the last statement this layer prepared, for the worker's error lines.
    static ThreadSafeProperty<std::string> PreviousSQL;

    TGameDBSrv();
    void ibppEventHandler(IBPP::Events ev, const std::string& eventN, int firedN) override;
    virtual ~TGameDBSrv();

    // --- Connection ---
    // Connects with the stored alias: 0 connected, -1 not. User and password are the
    // hexadecimal texts of the settings; they are scrambled to the login bytes here.
    int Load(const std::string& DBAddress, const std::string& Username, const std::string& Password);
    // An empty argument keeps the stored value. 0; -2 engine error, -3 other layer error,
    // -4 anything else.
    int DBConnect(const std::string& ServerIP, const std::string& ServerDBName, const std::string& DBUName,
                  const std::string& ServerDBUPassword);
    int DBDisconnect();
    bool isConnected() const;
    // Switches the database's forced writes through the service manager; layer errors pass on.
    void EnableForcedWrites(bool enable);

    // Doubles every single quote, for text written between quotes inside SQL text.
    static void EscapeFirebirdString(std::string& string);
    // Runs SQL text on the current statement; false on any error.
    bool SQLExecute(const std::string& SQL);

    // Runs worker(statement, transaction) inside the running task's transaction and returns its
    // result; any failure but RollbackTransaction gives valOnError. With bCreateNewStatement the
    // worker gets a statement of its own, closed afterwards. The task's statement is current
    // again afterwards in every case.
    template <typename T, typename Worker>
    T TryTransaction(Worker&& worker, const T& valOnError, bool bCreateNewStatement = false);

    void SetEventListener(const DBEventListener& listener);

    // --- Instances (registration, status, lists) ---
    // One registered program instance; a default record until a database row was read into it.
    struct Instance
    {
        std::string ID;
        std::string Type = "VOID";
        int32_t Number = -1;
        std::string Status = "OFFLINE";
        std::string MAC;
        std::string PhysicalIP;
        int32_t Port = 6666;
        int32_t SSHPort = -1;
        std::string SCPFolder;
        std::string VideoURL;
        std::string AudioURL;
        std::vector<std::string> Features;
        int64_t LastUpdateTimestamp = 0; // milliseconds since 1970-01-01 00:00
        bool bValid = false;

        // Exact comparison, with case.
        bool HasFeature(const std::string& feature) const;
        bool IsValid() const { return bValid; }
    };

    // Registers an instance through INSTANCE_REGISTER (empty texts and negative numbers go as NULL).
    // The procedure's result (0, 1 and 2 are success), -4 without a row or on failure. On success
    // InstanceOut holds the row read back; when the row cannot be read back it still carries the
    // returned ID, type and number, but stays not valid.
    int RegisterInstance(const std::string& Type, const std::string& MACAddress, const std::string& PhysicalIP,
                         int ListenPort, int SSHPort, const std::string& SCPFolder, const std::string& VideoURL,
                         const std::string& AudioURL, const std::string& Features, int ForceIndex,
                         Instance& InstanceOut, std::string& Description);
    int UpdateInstanceStatus(const std::string& InstanceID, const std::string& InstanceType,
                             const std::string& InstanceIndex, const std::string& InstanceNewStatus,
                             std::string& Description);
    // MAC addresses compare NULL-safely here and below: the empty text matches a row without one.
    // 0 found, -1 no such row, -4 failure.
    int GetInstance(const std::string& ID, const std::string& MAC, Instance& Inst);
    // Appends the rows of the ID; the size of Out afterwards, -4 on failure.
    int FindInstances(const std::string& ID, std::vector<Instance>& Out);
    int GetRegisteredInstances(std::vector<Instance>& InstanceOut, const std::vector<std::string>& RequiredFeatures,
                               const std::vector<std::string>& ExcludeFeatures);
    int UpdateInstanceStatus2(const std::string& InstanceID, const std::string& MAC,
                              const std::string& InstanceNewStatus, const std::vector<std::string>& OnlyIfNot);
    int UpdateInstance(const Instance& instance, bool bUpdatePort);
    int UpdateInstanceActive(const std::string& InstanceID, const std::string& MACAddress);
    int UpdateInstanceMAC(const std::string& InstanceID, const std::string& oldMAC, const std::string& newMAC);
    int RemoveInstance(const std::string& InstanceID, const std::string& MAC);
    int RemoveAllInstances(const std::string& InstanceID);
    int ClearInstanceData(const std::string& InstanceID);
    std::string GetMachineID();

    // --- Events and remote commands ---
    // true when the event was added, false when it was already subscribed.
    bool RegisterEvent(const std::string& eventName);
    void UnregisterEvent(const std::string& eventName);
    void UnregisterAllEvents() const;
    // Hands the events that fired since the last call to ibppEventHandler, on this thread.
    void TriggerEvents() const;
    // Appends the pending commands of the client after lastCommandID (without those it must not
    // run); the size of OutCommands, 0 on failure.
    unsigned long GetCommands(const std::string& clientID, int64_t lastCommandID, std::vector<DBCommand>& OutCommands);
    // Queues a command through CMD_NEW_2 (expireSeconds 0: never expires); its result, -4 on failure.
    int SendCommand(const DBCommandParameters& command, int expireSeconds);

    // --- Parameters (names over 40 characters are never sent: the not-found result at once) ---
    // A parameter as GET_PARAM finds it for a client (own, group or global row); the empty
    // parameter when there is none or on error.
    Parameter _GetParamForIP(const std::string& ClientIP, const std::string& ParamName, int64_t langID);
    std::string GetParamStrForIP(const std::string& ClientIP, const std::string& PARAM_NAME);
    // The value read as a decimal number (0 when empty; a non-number throws std::invalid_argument).
    int64_t GetParamIntForIP(const std::string& ClientIP, const std::string& PARAM_NAME);
    // Stores a value through SET_PARAM and returns what was stored; the empty result when the
    // name is too long or on error, and then *failed (when given) is set.
    SetParamResult _SetParam(const std::string& ClientIP, const std::string& User, const std::string& ParamName,
                             const std::string& StrValue, const std::string& Caption, const std::string& Description,
                             int64_t langID, bool LogParamChange, bool* failed = nullptr);
    Parameter _GetOrSetParam(const std::string& ClientIP, const std::string& ParamName, const std::string& StrValue,
                             const std::string& Caption, const std::string& Description);
    int _DeleteParam(const std::string& ClientIP, const std::string& ParamName);
    int ClearAllParamsWithName(const std::string& ParamName);
    std::pair<int64_t, std::string> GetRestrictionsAndLimits(const std::string& ParamName);

    // --- Database log ---
    // Stores one log message as rows of about 130 characters (see SplitLogMessage); 0. Database
    // errors pass to the task.
    int WriteLog(const std::string& ClientIP, uint64_t GameId, uint64_t LogTypeID, const std::string& Message);

    // --- Languages (hLangMessages is the language module, a TLangMessages) ---
    int LoadLangDesc(void* hLangMessages);
    int LoadLangMsgs(int LangID, void* hLangMessages);
    // Adds a missing English text (sub-number 0); an empty text adds nothing. 0.
    int tmpInsertLangMessage(int mesageID, const std::string& Caption);

protected:
    // Bytes of a scrambled setting, as the database receives them.
    static std::string LoginBytes(const std::string& hexSetting);

    DBEventListener mSignedUpListener;
    std::stack<IBPP::Statement> pActiveStatements;
    int32_t DBConnected;
    int32_t DBConnectTries;
    int64_t TRID;

public:
    IBPP::Transaction CurrentTransaction;
    IBPP::Statement CurrentStatement;
    IBPP::Events ev;
    IBPP::Database db;
    std::string mDBSrvIp;
    std::string mDBUserName;
    std::string mDBPassword;
    std::string mDBAlias;
    TDBCallBack* pCallback_OnTransactionCommit;
    TDBCallBack* pCallback_OnTransactionRollback;
};

template <typename T, typename Worker>
T TGameDBSrv::TryTransaction(Worker&& worker, const T& valOnError, bool bCreateNewStatement)
{
    IBPP::Statement kept = CurrentStatement;
    try
    {
        if (bCreateNewStatement)
            CurrentStatement = IBPP::StatementFactory(db, CurrentTransaction);
        T result = worker(CurrentStatement, CurrentTransaction);
        if (bCreateNewStatement)
            CurrentStatement->Close();
        CurrentStatement = kept;
        return result;
    }
    catch (const RollbackTransaction& e)
    {
        CurrentStatement = kept;
        throw RollbackTransaction(e);
    }
    catch (...)
    {
        CurrentStatement = kept;
        return valOnError;
    }
}
