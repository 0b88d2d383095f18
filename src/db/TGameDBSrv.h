#pragma once
// The game database service: the Firebird connection of the database worker, the statement and
// transaction of the running task, the connection settings, the guarded query wrapper that the
// procedure operations run through, and one operation per stored procedure.
//
// Threads: everything but SetEventListener runs on the database worker, one task at a time; the
// service has no lock of its own. PreviousSQL is the only shared state and has its own lock.

#include "DBCommand.h"
#include "Parameters.h"
#include "QueryCaught.h"
#include "TParamMan.h"
#include "ThreadSafeProperty.h"
#include "ibpp.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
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

// Thrown by a database task whose work collided with another attachment's (a row that another
// attachment wrote at the same time): the worker undoes the attempt and runs the task again after a
// short pause in a fresh transaction, which sees the other's work. The text is the database's.
class RetryInNewTransaction : public std::runtime_error
{
public:
    explicit RetryInNewTransaction(const std::string& message) : std::runtime_error(message) {}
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
    // How a connection try ended (the values are the ones the console lines were always read with).
    enum class Connection : int
    {
        Connected = 0,
        EngineError = -2,  // the server refused or failed it (login, file, network)
        LayerError = -3,   // the access layer failed before the engine answered
        OtherError = -4,   // anything else
    };
    // An empty argument keeps the stored value.
    Connection DBConnect(const std::string& ServerIP, const std::string& ServerDBName, const std::string& DBUName,
                         const std::string& ServerDBUPassword);
    int DBDisconnect();
    bool isConnected() const;
    // Connects again with the stored settings after the link was lost, without a word on the
    // console: 0 connected, else -1 with the error's first line in error.
    int Reconnect(std::string& error);
    // Lets a lost attachment go quietly: its statement, transaction, events and handle. Event
    // subscriptions must be made again on the next attachment.
    void DropAttachment();
    // Switches the database's forced writes through the service manager; layer errors pass on.
    void EnableForcedWrites(bool enable);

    // Doubles every single quote, for text written between quotes inside SQL text.
    static void EscapeFirebirdString(std::string& string);
    // Runs SQL text on the current statement; false on any error.
    bool SQLExecute(const std::string& SQL);
    // Prepares SQL on the current statement, lets bind set its parameters and runs it; false on
    // any error, like SQLExecute.
    bool SQLExecuteBound(const std::string& SQL, const std::function<void(IBPP::Statement&)>& bind);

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

    // The answer of INSTANCE_REGISTER: its RES_RESULT (the values are the procedure's, and the log
    // line of a refusal gives the number), or no answer at all.
    enum class Registration : int
    {
        Registered = 0,       // a new row
        RegisteredAgain = 1,  // the number's row, from the same MAC address
        NumberTakenOver = 2,  // the number's row, from another MAC address
        NoType = -1,          // refused: no instance type given
        InvalidNumber = -2,   // refused: a negative forced number
        NoAnswer = -4,        // no row came, or the query failed
    };
    // The instance is registered (new, again or taken over).
    static bool Registered(Registration result) { return static_cast<int>(result) >= 0; }
    // Registers an instance through INSTANCE_REGISTER (empty texts and negative numbers go as NULL).
    // On NoAnswer Description holds the database's error text, on a refusal the procedure's caption;
    // a refusal is logged with its number. A registration that collides with another one made at
    // the same time throws RetryInNewTransaction. On success InstanceOut holds the row read back;
    // when the row cannot be read back it still carries the returned ID, type and number, but stays
    // not valid.
    Registration RegisterInstance(const std::string& Type, const std::string& MACAddress, const std::string& PhysicalIP,
                         int ListenPort, int SSHPort, const std::string& SCPFolder, const std::string& VideoURL,
                         const std::string& AudioURL, const std::string& Features, int ForceIndex,
                         Instance& InstanceOut, std::string& Description);
    // The answer of INSTANCE_UPDATE_STATUS (its RES_RESULT), or no answer at all.
    enum class StatusUpdate : int
    {
        Updated = 0,
        NoSuchInstance = -1,  // no row of that ID (with that type and number, when given)
        NoAnswer = -4,        // no row came, or the query failed
    };
    StatusUpdate UpdateInstanceStatus(const std::string& InstanceID, const std::string& InstanceType,
                                      const std::string& InstanceIndex, const std::string& InstanceNewStatus,
                                      std::string& Description);
    enum class Lookup : int
    {
        Found = 0,
        NotFound = -1,
        Failed = -4,
    };
    // MAC addresses compare NULL-safely here and below: the empty text matches a row without one.
    Lookup GetInstance(const std::string& ID, const std::string& MAC, Instance& Inst);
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
    // True when the connection of this attachment's event notifications broke: no event comes any
    // more until the service is connected again.
    bool EventChannelLost() const;
    // Posts an event, sent to its subscribers when the current transaction commits.
    void PostEvent(const std::string& eventName);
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

    // --- Languages ---
    struct LanguageRow
    {
        int32_t Id = 0;
        std::string Caption;
    };
    struct LanguageTextRow
    {
        int32_t Id = 0;
        int32_t SubId = 0;
        std::string Text;
    };
    // The visible languages numbered above 10.
    std::vector<LanguageRow> ReadLanguages();
    // The texts of one language.
    std::vector<LanguageTextRow> ReadLanguageTexts(int LangID);
    // Adds a missing English text (sub-number 0); an empty text adds nothing. 0.
    int tmpInsertLangMessage(int mesageID, const std::string& Caption);

    // --- Money, credits and counters ---
    // Money paid in through C_MONEY_IN (the value rounded to three decimals): the new money entry's
    // ID (0 or more), the procedure's negative result, or -4 without a row. Database errors pass
    // to the task.
    int64_t ClientMoneyIN(const std::string& ClientIP, uint64_t GameID, int32_t MoneyConversionID, double MoneyValue,
                          int32_t Confirm, int64_t* CreditValueOut);
    // Confirms a money entry through C_MONEY_CONFIRM; with OutMCID its conversion ID is read first
    // and a missing entry gives -4 without confirming. The procedure's result, -4 without a row.
    int32_t ConfirmMoneyIN(int64_t ConfirmID, int64_t* CreditValueOut, int32_t* OutMCID);
    // Credits paid out as money through C_MONEY_OUT_2: the money value, 0.0 without a row, -1.0
    // without a query for a negative credit value.
    double ClientMoneyOut(const std::string& ClientIP, uint64_t GameID, int32_t MoneyConversionID,
                          int64_t CreditValue, int32_t CreditType);
    // Credits moved between two clients through C_CRE_TRANS: its result, -4 without a row, -1
    // without a query for a credit value below 1.
    int32_t ClientCreditTransfer(const std::string& ClientIP, uint64_t GameID, const std::string& FromIP,
                                 const std::string& ToIP, int64_t CreditValue, int32_t IsCashable);
    // Credits the client received minus those it gave in one game; 0 on failure.
    long GetCreditTransfersForGame(const std::string& ClientIP, uint64_t GameID);
    // One digital counter: 0 (also without a row), -5 when it counts from nowhere (NULL date),
    // -4 on failure. Either out pointer may be null.
    int GetCounter(const std::string& ClientIP, int32_t CounterIndex, int64_t* value, std::string* date);
    // The counter procedures: 0, or -2 on any error.
    int IncCounter(const std::string& ClientIP, int32_t CounterIndex, int64_t value);
    int DecCounter(const std::string& ClientIP, int32_t CounterIndex, int64_t value, bool AllowNegative);
    // Resets the counter index for every client; the client identifier is not sent.
    int ResetCounter(const std::string& ClientIP, int32_t CounterIndex);
    // Deletes the parameter rows of every domain whose name matches the LIKE pattern (backslash
    // escapes): 0, -2 on any error, -1 without a query for a pattern under 3 characters.
    int DeleteKey(const std::string& KeyName_LikePatern);
    // Sum of the counters 10 and 11 of all clients; 0 when none or on failure.
    long GetGlobalCreditStatus();
    // True when none of the counters 51 to 54 exists.
    bool IsMachineRamCleared();
    // Cashable credits moved from "ROULETTE" to the clients matching the LIKE pattern in the last
    // DaysCount days, less those moved back; 0 on failure.
    long GetProfitCredits(const std::string& ClientIPLikeFilter, int32_t DaysCount);
    // Total bet over the number of games of all terminals (no games count as one); 0.0 on failure.
    double GetLifetimeAverageBet();

    // --- Jackpots (results are the procedures' RES_RESULT; -4 without a row or on failure) ---
    // Database errors of a bet pass to the task.
    int64_t jBet(const std::string& JackpotName, const std::string& ClientIP, int64_t BetValueCents,
                 std::string& ResultDescription);
    int64_t jGamble(const std::string& JackpotName, const std::string& ClientIP, int16_t ForceWinLoose,
                    int64_t Probability, int64_t& WinCents, std::string& ResultDescription);
    // The probability goes rounded to six decimals.
    int64_t jGamble2(const std::string& JackpotName, const std::string& ClientIP, int16_t ForceWinLoose,
                     double Probability, int64_t& WinCents, std::string& ResultDescription);
    int64_t jOnOff(const std::string& JackpotName, int16_t Enabled, std::string& ResultDescription);
    // ResultDescription tells at which step a failed call stopped.
    int64_t jReset(const std::string& JackpotName, std::string& ResultDescription);
    // Sets the pot of the jackpot's phase rows (cents / 100, six decimals): 0, -2 on any error.
    // ResultDescription is not written.
    int64_t jSetToValue(const std::string& JackpotName, int64_t ToValueCents, std::string& ResultDescription);
    // Status of the jackpot's running phase; without a row nothing is written.
    int64_t jGetStatus(const std::string& JackpotName, int64_t& PotValueCents, std::string& JackpotStatus,
                       int64_t& ClientsIn, int64_t& ClientsOut, int64_t& ClientsWin, int64_t& ClientsTimeout,
                       std::string& ResultDescription);
    // Status of the first JackpotCount jackpots, row i into entry i of every list (lists shorter
    // than JackpotCount are grown; rows beyond it are not stored). RES_RESULT of the last row.
    int64_t jGetStatus2(int32_t JackpotCount, std::vector<int64_t>& PotValueCents,
                        std::vector<int64_t>& RelaodPotValueCents, std::vector<std::string>& JackpotStatus,
                        std::vector<int64_t>& ClientsIn, std::vector<int64_t>& ClientsOut,
                        std::vector<int64_t>& ClientsWin, std::vector<int64_t>& ClientsTimeout,
                        std::vector<std::string>& ResultDescription);
    // The caption goes to *ResultDescription (not written when the pointer is null).
    int64_t jAddToPot(const std::string& JackpotName, int64_t PotToAddCents, int64_t ReloadPotToAddCents,
                      std::string* ResultDescription);
    // Completed phases, newest first: pot in cents, strike time "YYYY-MM-DD hh:mm" and the
    // description (all jackpots for an empty name) or the winner (phases of the named jackpot).
    // The lists are emptied first. 0, -4 on failure.
    int64_t jGetHistory(const std::string& JackpotName, std::vector<int32_t>& JackpotValues,
                        std::vector<std::string>& JackpotWinners, std::vector<std::string>& JackpotStrikeTimestamps);
    // Per jackpot name: the number of completed phases, the latest one's time, pot (money text)
    // and winner. Other entries of the map stay. 0, -4 on failure.
    int64_t jGetHistory2(std::map<std::string, std::array<std::string, 4>>& JackpotData);
    // The latest phase won and its winner; the name is not used. 0, -4 on failure.
    int64_t jGetWinData(const std::string& JackpotName, int32_t& JackpotValue, std::string& JackpotWinner,
                        std::string& JackpotID);

    // --- Game rounds and the game log (-4 without a row or on failure) ---
    int OpenGame(uint64_t* pGameId, const std::string& RngID);
    int CloseGame(const std::string& ClientID, uint64_t GameId);
    int CountClientsInGame(const std::string& ClientID, uint64_t GameId, bool WithCreditOnly);
    // A negative win number goes as -1 (none).
    int SaveGameState(uint64_t GameId, int16_t GameStep, int16_t WinNumber);
    int CountOpenGames(const std::string& ClientID);
    // One log entry of a game: when it was written and its text.
    using GameLogEntry = std::pair<IBPP::Timestamp, std::string>;
    // Appends the game's log messages in the order written, their rows joined again. 0, -4 on
    // failure (entries appended before it stay).
    int GetLogByGameId(const std::string& ClientIP, uint64_t GameId, std::vector<GameLogEntry>& LogData);

protected:
    // Bytes of a scrambled setting, as the database receives them.
    static std::string LoginBytes(const std::string& hexSetting);
    // Makes the attachment with the stored settings, and its events object; errors pass on.
    void Attach();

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
    // Seconds a connection waits for the server to accept and answer (0: the library's default).
    int mConnectTimeout = 0;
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
    catch (const RetryInNewTransaction& e)
    {
        CurrentStatement = kept;
        throw RetryInNewTransaction(e);
    }
    catch (...)
    {
        kivra_db::ReportCaughtQuery("TGameDBSrv: database query", PreviousSQL.getCopy());
        CurrentStatement = kept;
        return valOnError;
    }
}
