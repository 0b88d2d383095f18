// Thin C++ access layer over the Firebird client library (libfbclient, ibase.h).
//
// It offers the part of the classic IBPP interface that this program uses: reference-counted
// handles of a database attachment, a transaction, a statement with bound parameters and typed
// getters, an events object and a service connection, the exceptions with the engine's SQL code,
// and the version check. Objects are not thread-safe by themselves: one thread uses one handle at
// a time. Only the events object is touched by the client library's own thread (see IEvents).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace IBPP {

// Version of this interface: 2.5.3, build 1, one byte each from the highest.
constexpr uint32_t Version = (2u << 24) | (5u << 16) | (3u << 8) | 1u;

// True when the caller was built for this interface version (any build of 2.5.3).
bool CheckVersion(uint32_t appVersion);

// Version of the Firebird client library (major * 10 + minor); loads the library.
int GDSVersion();

// ---------------------------------------------------------------------------------------------
// Exceptions

class Exception : public std::exception {
public:
    Exception(std::string context, std::string message);
    const char* what() const noexcept override { return mWhat.c_str(); }
    const char* Origin() const noexcept { return mContext.c_str(); }
    const char* ErrorMessage() const noexcept { return mMessage.c_str(); }

protected:
    void SetWhat(std::string text) { mWhat = std::move(text); }

private:
    std::string mContext;
    std::string mMessage;
    std::string mWhat;
};

// An error reported by the engine or the client library, with its SQL code and engine code.
class SQLException : public Exception {
public:
    SQLException(std::string context, std::string message, int sqlCode, int engineCode,
                 std::string engineMessage, bool linkLost = false);
    int SqlCode() const noexcept { return mSqlCode; }
    int EngineCode() const noexcept { return mEngineCode; }
    // The error means the attachment is gone or does not answer (network error, server or
    // attachment shut down, a call cancelled because it took too long): nothing more can be done
    // on it.
    bool LinkLost() const noexcept { return mLinkLost; }

private:
    int mSqlCode;
    int mEngineCode;
    bool mLinkLost;
};

// The last error of the calling thread that meant a lost link (see SQLException::LinkLost), kept
// until taken, so that a caller learns of it also when the code between swallowed the exception.
struct LinkLoss {
    bool Lost = false;
    int SqlCode = 0;
    int EngineCode = 0;
    std::string Message;  // the engine's first message line
};
LinkLoss TakeLinkLoss();
// Whether the calling thread has a lost-link error that was not taken yet.
bool LinkLossPending();
// True for the engine codes that mean a lost link.
bool IsLinkLossCode(long engineCode);

// Misuse of the interface (no connection, statement not prepared, bad column number...).
class LogicException : public Exception {
public:
    using Exception::Exception;
};

// A value that cannot be converted to or from the column's or parameter's type.
class WrongType : public LogicException {
public:
    using LogicException::LogicException;
};

// ---------------------------------------------------------------------------------------------
// Reference-counted handle: copies share one object; the object goes when the last copy goes.

template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    explicit Ptr(std::shared_ptr<T> object) : mObject(std::move(object)) {}

    T* operator->() const
    {
        if (!mObject)
            throw LogicException("Ptr::operator->", "Null handle used");
        return mObject.get();
    }
    T* intf() const { return mObject.get(); }
    const std::shared_ptr<T>& shared() const { return mObject; }
    void clear() { mObject.reset(); }
    explicit operator bool() const { return mObject != nullptr; }

    friend bool operator==(const Ptr& a, const Ptr& b) { return a.mObject == b.mObject; }
    friend bool operator!=(const Ptr& a, const Ptr& b) { return a.mObject != b.mObject; }
    friend bool operator==(const Ptr& a, std::nullptr_t) { return !a.mObject; }
    friend bool operator!=(const Ptr& a, std::nullptr_t) { return a.mObject != nullptr; }

private:
    std::shared_ptr<T> mObject;
};

class IDatabase;
class ITransaction;
class IStatement;
class IEvents;
class IService;
using Database = Ptr<IDatabase>;
using Transaction = Ptr<ITransaction>;
using Statement = Ptr<IStatement>;
using Events = Ptr<IEvents>;
using Service = Ptr<IService>;

// ---------------------------------------------------------------------------------------------
// Values

// A date and time of day, to the ten-thousandth of a second (Firebird's TIMESTAMP).
class Timestamp {
public:
    Timestamp() = default;
    Timestamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
              int tenthousandths = 0);
    int Year() const { return mYear; }
    int Month() const { return mMonth; }
    int Day() const { return mDay; }
    int Hours() const { return mHour; }
    int Minutes() const { return mMinute; }
    int Seconds() const { return mSecond; }
    int SubSeconds() const { return mTenThousandths; }
    bool operator==(const Timestamp& o) const;
    bool operator!=(const Timestamp& o) const { return !(*this == o); }

private:
    int mYear = 1900, mMonth = 1, mDay = 1;
    int mHour = 0, mMinute = 0, mSecond = 0, mTenThousandths = 0;
};

// ---------------------------------------------------------------------------------------------
// Database attachment

class IDatabase {
public:
    virtual ~IDatabase() = default;
    virtual const std::string& ServerName() const = 0;
    virtual const std::string& DatabaseName() const = 0;
    virtual const std::string& Username() const = 0;
    virtual const std::string& CharSet() const = 0;

    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    // Cancels the events, closes the statements and rolls back the transactions of this
    // attachment, then detaches. Does nothing when not connected.
    virtual void Disconnect() = 0;
    // Seconds a Connect waits for the server to accept and answer (0: the library's default).
    virtual void SetConnectTimeout(int seconds) = 0;
    // From any thread: ends the attachment's link at once, so that a call waiting on a server that
    // does not answer returns with a lost-link error. Disconnect is still needed afterwards.
    // False when there was no attachment or the library refused.
    virtual bool AbortLink() = 0;
    // Creates the database file (SQL dialect 3) and leaves it connected.
    virtual void Create(int dialect = 3) = 0;
    // Drops the connected database file and disconnects.
    virtual void Drop() = 0;
};

// server: host, optionally "/port" ("" = local access without a server); database: alias or file.
Database DatabaseFactory(const std::string& server, const std::string& database,
                         const std::string& user, const std::string& password,
                         const std::string& role = "", const std::string& charSet = "",
                         const std::string& createParams = "");

// ---------------------------------------------------------------------------------------------
// Transaction

enum TAM { amWrite, amRead };
enum TIL { ilConcurrency, ilReadDirty, ilReadCommitted, ilConsistency };
enum TLR { lrWait, lrNoWait };
enum TFF { tfIgnoreLimbo = 0x1, tfAutoCommit = 0x2, tfNoAutoUndo = 0x4 };

class ITransaction {
public:
    virtual ~ITransaction() = default;
    virtual void Start() = 0;  // does nothing when already started
    virtual bool Started() const = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void CommitRetain() = 0;    // commits and keeps the transaction (and its snapshot)
    virtual void RollbackRetain() = 0;  // undoes the work and keeps the transaction
};

// A transaction still started when its last handle goes is rolled back.
Transaction TransactionFactory(const Database& db, TAM am = amWrite, TIL il = ilConcurrency,
                               TLR lr = lrWait, TFF flags = TFF(0));

// ---------------------------------------------------------------------------------------------
// Statement

enum STT { stUnknown, stUnsupported, stSelect, stInsert, stUpdate, stDelete, stDDL,
           stExecProcedure, stSelectUpdate, stSetGenerator, stSavePoint };

class IStatement {
public:
    virtual ~IStatement() = default;

    virtual void Prepare(const std::string& sql) = 0;
    // Runs the prepared statement. A select opens its result for Fetch; an executed procedure
    // with outputs makes its one row readable at once (Fetch then returns true once).
    virtual void Execute() = 0;
    virtual void Execute(const std::string& sql) = 0;  // Prepare, then Execute
    virtual bool Fetch() = 0;                          // false after the last row
    // Frees the statement; it may be prepared again afterwards.
    virtual void Close() = 0;

    virtual const std::string& Sql() const = 0;
    virtual STT Type() const = 0;
    virtual int Parameters() const = 0;
    virtual int Columns() const = 0;
    virtual std::string ColumnName(int column) const = 0;
    virtual int ColumnNum(const std::string& name) const = 0;  // 0 when there is none
    virtual int AffectedRows() = 0;

    // Parameters count from 1. Every parameter must be set before Execute; values stay set
    // for the next Execute until the statement is prepared again.
    virtual void SetNull(int param) = 0;
    virtual void Set(int param, bool value) = 0;
    virtual void Set(int param, const char* value) = 0;
    virtual void Set(int param, const std::string& value) = 0;
    virtual void Set(int param, int16_t value) = 0;
    virtual void Set(int param, int32_t value) = 0;
    virtual void Set(int param, int64_t value) = 0;
    virtual void Set(int param, float value) = 0;
    virtual void Set(int param, double value) = 0;
    virtual void Set(int param, const Timestamp& value) = 0;

    // Columns count from 1. Each getter returns true when the column is NULL and then leaves
    // the value unchanged. Numbers convert between the integer and floating types (a value out
    // of the target's range throws WrongType); any column reads as text; CHAR columns lose
    // their trailing blanks.
    virtual bool IsNull(int column) = 0;
    virtual bool Get(int column, bool& value) = 0;
    virtual bool Get(int column, std::string& value) = 0;
    virtual bool Get(int column, int16_t& value) = 0;
    virtual bool Get(int column, int32_t& value) = 0;
    virtual bool Get(int column, int64_t& value) = 0;
    virtual bool Get(int column, float& value) = 0;
    virtual bool Get(int column, double& value) = 0;
    virtual bool Get(int column, Timestamp& value) = 0;

    template <class T>
    bool Get(const std::string& column, T& value)
    {
        int n = ColumnNum(column);
        if (n == 0)
            throw LogicException("Statement::Get", "No such column: " + column);
        return Get(n, value);
    }
};

// The transaction may be null; it must be started before the statement is prepared.
Statement StatementFactory(const Database& db, const Transaction& tr, const std::string& sql = "");

// Called with the statement's text each time a statement has been prepared (before it runs).
// One process-wide observer; an empty function removes it.
void SetPrepareObserver(std::function<void(const std::string& sql)> observer);

// ---------------------------------------------------------------------------------------------
// Events

class EventInterface {
public:
    // Called from Dispatch, on the thread that dispatches, once per event that fired since the
    // previous dispatch, with the number of times it fired.
    virtual void ibppEventHandler(Events events, const std::string& name, int count) = 0;

protected:
    ~EventInterface() = default;
};

// The client library reports events on a thread of its own; the events object only records
// the counts there. Dispatch, called on the owner's thread, hands them to the handlers and asks
// the server for the next notification. The first notification after a subscription only sets
// the starting count of each event.
//
// The server sends its notifications over a connection of their own (the server's auxiliary port).
// When that connection breaks while the attachment stays, the client library says so once, and no
// notification ever comes again on this attachment (asking again changes nothing): ChannelLost()
// then stays true, and only a new attachment with a new events object gets notifications again.
class IEvents {
public:
    virtual ~IEvents() = default;
    virtual void Add(const std::string& name, EventInterface* handler) = 0;
    virtual void Drop(const std::string& name) = 0;
    virtual void List(std::vector<std::string>& names) = 0;
    virtual void Clear() = 0;
    virtual void Dispatch() = 0;
    virtual bool ChannelLost() const = 0;
    virtual Database DatabasePtr() const = 0;
};

Events EventsFactory(const Database& db);

// ---------------------------------------------------------------------------------------------
// Service manager

class IService {
public:
    virtual ~IService() = default;
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
    // Seconds a Connect waits for the server to accept and answer (0: the library's default).
    virtual void SetConnectTimeout(int seconds) = 0;
    // Switches forced (synchronous) writes of a database on or off.
    virtual void SetSyncWrite(const std::string& database, bool sync) = 0;
};

// server: host, optionally "/port"; the user must own the database or be the administrator.
Service ServiceFactory(const std::string& server, const std::string& user,
                       const std::string& password);

}  // namespace IBPP
