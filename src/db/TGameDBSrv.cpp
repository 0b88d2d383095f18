/*
 * Opens, closes and reopens the Firebird attachment through IBPP and runs SQL on the current
 * statement. Load stores the settings and goes through DBConnect, while Reconnect reuses what is
 * stored; both end in Attach, which builds the database handle and its events object. SQLExecute
 * and SQLExecuteBound need CurrentStatement to be set beforehand, and neither commits. Connection
 * failures come back as codes and query failures as false, but EnableForcedWrites and Attach let
 * exceptions pass.
 */
#include "TGameDBSrv.h"

#include "CaughtExceptions.h"
#include "HashKey.h"

#include <cstdio>

const std::string TGameDBSrv::DEFAULT_DB_ALIAS_NAME = "ROULETTE_DATA.GDB";
ThreadSafeProperty<std::string> TGameDBSrv::PreviousSQL;

namespace
{
// One byte per version part: 2 * 16777216 + 5 * 65536 + 3 * 256 + 1 = 33882881.
constexpr uint32_t kRequiredIbppVersion = 33882881; // 2.5.3, build 1

void RecordPreparedSql(const std::string& sql)
{
    // TryTransaction reads this copy when it reports a failure, since it sees only a worker and
    // not the SQL text.
    TGameDBSrv::PreviousSQL = sql;
}
} // namespace

TGameDBSrv::TGameDBSrv()
    : DBConnected(0), DBConnectTries(0), TRID(0), mDBSrvIp(""), mDBUserName(""), mDBPassword(""),
      mDBAlias(DEFAULT_DB_ALIAS_NAME), pCallback_OnTransactionCommit(nullptr), pCallback_OnTransactionRollback(nullptr)
{
    // Every statement the layer prepares from now on is recorded for the error lines.
    IBPP::SetPrepareObserver(RecordPreparedSql);
}

TGameDBSrv::~TGameDBSrv() = default;

void TGameDBSrv::ibppEventHandler(IBPP::Events, const std::string& eventN, int firedN)
{
    // Calling an empty std::function throws std::bad_function_call, so events that arrive before a
    // listener is set are dropped.
    if (mSignedUpListener)
        mSignedUpListener(eventN, firedN);
}

void TGameDBSrv::SetEventListener(const DBEventListener& listener)
{
    mSignedUpListener = listener;
}

std::string TGameDBSrv::LoginBytes(const std::string& hexSetting)
{
    return HashKey(hexSetting, false);
}

int TGameDBSrv::Load(const std::string& DBAddress, const std::string& Username, const std::string& Password)
{
    try
    {
        DBConnectTries = 0;
        DBConnected = -1;
        if (!IBPP::CheckVersion(kRequiredIbppVersion))
        {
            printf("\nIBPP Invalid version. Required %d\n", static_cast<int>(kRequiredIbppVersion));
            return -1;
        }
        mDBSrvIp = DBAddress;
        mDBUserName = Username;
        mDBPassword = Password;
        // Empty arguments keep the settings stored just above and the current alias. The separate
        // failure codes of DBConnect all become -1 here.
        return DBConnect("", "", "", "") == Connection::Connected ? 0 : -1;
    }
    catch (const IBPP::Exception& e)
    {
        printf("DBConnect IBPP:EXCEPTION %s\n", e.what());
    }
    catch (...)
    {
        MyUtils::ReportCaught("DBConnect");
        printf("DBConnect unknown Error!\n");
    }
    return -1;
}

TGameDBSrv::Connection TGameDBSrv::DBConnect(const std::string& ServerIP, const std::string& ServerDBName,
                                             const std::string& DBUName, const std::string& ServerDBUPassword)
{
    try
    {
        // The old attachment goes before the settings change. New settings stay stored even if the
        // connection then fails, so a later Reconnect uses them.
        if (isConnected())
            DBDisconnect();
        if (!ServerIP.empty())
            mDBSrvIp = ServerIP;
        if (!ServerDBName.empty())
            mDBAlias = ServerDBName;
        if (!DBUName.empty())
            mDBUserName = DBUName;
        if (!ServerDBUPassword.empty())
            mDBPassword = ServerDBUPassword;
        Attach();
        return Connection::Connected;
    }
    catch (const IBPP::SQLException& e)
    {
        // SQLException derives from IBPP::Exception, so it has to be caught first; otherwise
        // engine errors would be returned as LayerError.
        printf("IBPP:SQLEXCEPTION %s\n", e.what());
        return Connection::EngineError;
    }
    catch (const IBPP::Exception& e)
    {
        printf("%s\n", e.what());
        printf("Not an engine error\n");
        return Connection::LayerError;
    }
    catch (...)
    {
        MyUtils::ReportCaught("Connecting to the database");
        printf("Unknown exception while connecting to %s\n", mDBSrvIp.c_str());
        return Connection::OtherError;
    }
}

void TGameDBSrv::Attach()
{
    db = IBPP::DatabaseFactory(mDBSrvIp, mDBAlias, LoginBytes(mDBUserName), LoginBytes(mDBPassword), "", "UTF8", "");
    // The timeout has to be set before Connect, the call that waits for the server.
    db->SetConnectTimeout(mConnectTimeout);
    db->Connect();
    // Made last: when Connect throws, ev is not replaced.
    ev = IBPP::EventsFactory(db);
}

int TGameDBSrv::DBDisconnect()
{
    if (db)
    {
        try
        {
            // The layer cancels the attachment's events before it detaches.
            db->Disconnect();
        }
        catch (const IBPP::SQLException&)
        {
        }
        // Also reached after a swallowed SQLException, so isConnected reports false from here on.
        db.clear();
    }
    return 0;
}

int TGameDBSrv::Reconnect(std::string& error)
{
    DropAttachment();
    try
    {
        Attach();
        return 0;
    }
    catch (const IBPP::SQLException& e)
    {
        error = "SQL code " + std::to_string(e.SqlCode()) + ", engine code " + std::to_string(e.EngineCode());
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    // Attach assigns db before Connect can fail, so a handle that never connected may be left to
    // release.
    db.clear();
    ev.clear();
    return -1;
}

void TGameDBSrv::DropAttachment()
{
    // Each step may fail on a link that is gone; what is left is let go with its handle.
    auto quietly = [](const std::function<void()>& step) {
        // Without this catch the first failing step would leave the function and the remaining
        // handles would stay set.
        try
        {
            step();
        }
        catch (...)
        {
            // Expected of a link that is gone: the worker reports the lost link once, not each step.
        }
    };
    // Dependents go first: statement, transaction, events, then the database they were made on.
    if (CurrentStatement)
        quietly([&] { CurrentStatement->Close(); });
    CurrentStatement.clear();
    if (CurrentTransaction && CurrentTransaction->Started())
        quietly([&] { CurrentTransaction->Rollback(); });
    CurrentTransaction.clear();
    if (ev)
        quietly([&] { ev->Clear(); });
    ev.clear();
    if (db)
        quietly([&] { db->Disconnect(); });
    db.clear();
}

bool TGameDBSrv::isConnected() const
{
    return db && db->Connected();
}

void TGameDBSrv::EnableForcedWrites(bool enable)
{
    std::string password = LoginBytes(mDBPassword);
    std::string user = LoginBytes(mDBUserName);
    IBPP::Service service = IBPP::ServiceFactory(mDBSrvIp, user, password);
    service->SetConnectTimeout(mConnectTimeout);
    service->Connect();
    service->SetSyncWrite(mDBAlias, enable);
    service->Disconnect();
}

void TGameDBSrv::EscapeFirebirdString(std::string& string)
{
    // Resuming at pos + 2 skips both quotes; at pos + 1 the original quote would be found again
    // without end. For a'b the quote at 1 gives a''b and the search goes on at 3.
    for (size_t pos = string.find('\''); pos != std::string::npos; pos = string.find('\'', pos + 2))
        string.insert(pos, 1, '\'');
}

bool TGameDBSrv::SQLExecute(const std::string& SQL)
{
    try
    {
        CurrentStatement->Execute(SQL);
        return true;
    }
    catch (...)
    {
        kivra_db::ReportCaughtQuery("TGameDBSrv::SQLExecute", SQL);
        return false;
    }
}

bool TGameDBSrv::SQLExecuteBound(const std::string& SQL, const std::function<void(IBPP::Statement&)>& bind)
{
    try
    {
        CurrentStatement->Prepare(SQL);
        // Parameters can be set only once the statement is prepared. An exception thrown by bind,
        // RollbackTransaction and RetryInNewTransaction included, also ends as false.
        bind(CurrentStatement);
        CurrentStatement->Execute();
        return true;
    }
    catch (...)
    {
        kivra_db::ReportCaughtQuery("TGameDBSrv::SQLExecuteBound", SQL);
        return false;
    }
}
