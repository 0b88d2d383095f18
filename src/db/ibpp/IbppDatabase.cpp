// Database attachment of the access layer.
#include "IbppEventsImpl.h"
#include "IbppInternal.h"
#include "IbppStatementImpl.h"

#include <algorithm>
#include <mutex>

namespace IBPP {
namespace detail {

namespace {

// On SIGINT or SIGTERM the client library ends every connection of the process by itself. The
// programs handle those signals themselves and still need their connection on the way out (the
// instance is marked OFFLINE then), so the library's own shutdown on a signal is refused.
int RefuseShutdownOnSignal(const int reason, const int, void*)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

// The client library starts threads of its own with the first attachment, and left to itself ends
// them only when it is unloaded: after everything else of the process, the sanitizers' leak check
// included, which then finds them running. They end with the program's own static objects instead.
struct ClientLibraryEnd
{
    static constexpr unsigned kWaitMs = 5000;
    ~ClientLibraryEnd() { fb_shutdown(kWaitMs, fb_shutrsn_app_stopped); }
};

// Called before the first attachment of any kind.
void KeepConnectionsOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static ClientLibraryEnd end;
        ISC_STATUS_ARRAY status;
        fb_shutdown_callback(status, RefuseShutdownOnSignal, fb_shut_confirmation, nullptr);
    });
}

template <class T>
void PruneExpired(std::vector<std::weak_ptr<T>>& list)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<T>& w) { return w.expired(); }),
               list.end());
}
}  // namespace

DatabaseImpl::DatabaseImpl(std::string server, std::string database, std::string user,
                           std::string password, std::string role, std::string charSet,
                           std::string createParams)
    : mServer(std::move(server)), mDatabase(std::move(database)), mUser(std::move(user)),
      mPassword(std::move(password)), mRole(std::move(role)), mCharSet(std::move(charSet)),
      mCreateParams(std::move(createParams))
{
}

DatabaseImpl::~DatabaseImpl()
{
    try {
        Disconnect();
    } catch (...) {
        // The attachment is going away; the engine cleans up on its side. A destructor must not
        // throw, and this layer has no log.
    }
}

std::string DatabaseImpl::ConnectString() const
{
    return mServer.empty() ? mDatabase : mServer + ":" + mDatabase;
}

ParamBlock DatabaseImpl::MakeDpb(bool creating, int dialect) const
{
    ParamBlock dpb(isc_dpb_version1);
    if (!mUser.empty())
        dpb.Text(isc_dpb_user_name, mUser);
    if (!mPassword.empty())
        dpb.Text(isc_dpb_password, mPassword);
    if (!mRole.empty())
        dpb.Text(isc_dpb_sql_role_name, mRole);
    if (!mCharSet.empty())
        dpb.Text(isc_dpb_lc_ctype, mCharSet);
    if (mConnectTimeout > 0)
        dpb.Int(isc_dpb_connect_timeout, static_cast<uint32_t>(mConnectTimeout));
    if (creating) {
        dpb.Int(isc_dpb_sql_dialect, static_cast<uint32_t>(dialect));
        if (!mCharSet.empty())
            dpb.Text(isc_dpb_set_db_charset, mCharSet);
    }
    return dpb;
}

void DatabaseImpl::Connect()
{
    if (mHandle != 0)
        return;
    if (mDatabase.empty())
        ThrowLogic("Database::Connect", "No database name given");
    KeepConnectionsOnSignals();
    ParamBlock dpb = MakeDpb(false, 3);
    std::string path = ConnectString();
    Status status;
    isc_attach_database(status.get(), 0, path.c_str(), &mHandle, dpb.size(), dpb.data());
    if (status.Failed()) {
        mHandle = 0;
        ThrowSQL("Database::Connect", status);
    }
    mLinkHandle = mHandle;
}

bool DatabaseImpl::AbortLink()
{
    isc_db_handle handle = mLinkHandle;
    if (handle == 0)
        return false;
    Status status;
    fb_cancel_operation(status.get(), &handle, fb_cancel_abort);
    return !status.Failed();
}

void DatabaseImpl::Create(int dialect)
{
    if (mHandle != 0)
        ThrowLogic("Database::Create", "Already connected");
    if (mDatabase.empty())
        ThrowLogic("Database::Create", "No database name given");
    KeepConnectionsOnSignals();
    ParamBlock dpb = MakeDpb(true, dialect);
    std::string path = ConnectString();
    Status status;
    isc_create_database(status.get(), 0, path.c_str(), &mHandle, dpb.size(), dpb.data(), 0);
    if (status.Failed()) {
        mHandle = 0;
        ThrowSQL("Database::Create", status);
    }
    mLinkHandle = mHandle;
}

void DatabaseImpl::Inactivate()
{
    // Events first: their notifications travel on the attachment that is about to go.
    for (auto& weak : mEvents)
        if (auto ev = weak.lock())
            ev->Inactivate();
    for (auto& weak : mStatements)
        if (auto st = weak.lock())
            st->Inactivate();
    for (auto& weak : mTransactions)
        if (auto tr = weak.lock())
            tr->Inactivate();
    PruneExpired(mEvents);
    PruneExpired(mStatements);
    PruneExpired(mTransactions);
}

void DatabaseImpl::Disconnect()
{
    if (mHandle == 0)
        return;
    mLinkHandle = 0;
    Inactivate();
    Status status;
    isc_detach_database(status.get(), &mHandle);
    // A link that is already gone leaves nothing to detach from: the handle is dropped either way.
    if (status.Failed() && !status.LinkLost())
        ThrowSQL("Database::Disconnect", status);
    mHandle = 0;
}

void DatabaseImpl::Drop()
{
    if (mHandle == 0)
        ThrowLogic("Database::Drop", "Not connected");
    mLinkHandle = 0;
    Inactivate();
    Status status;
    isc_drop_database(status.get(), &mHandle);
    if (status.Failed())
        ThrowSQL("Database::Drop", status);
    mHandle = 0;
}

void DatabaseImpl::Attach(const std::shared_ptr<TransactionImpl>& tr)
{
    PruneExpired(mTransactions);
    mTransactions.push_back(tr);
}

void DatabaseImpl::Attach(const std::shared_ptr<StatementImpl>& st)
{
    PruneExpired(mStatements);
    mStatements.push_back(st);
}

void DatabaseImpl::Attach(const std::shared_ptr<EventsImpl>& ev)
{
    PruneExpired(mEvents);
    mEvents.push_back(ev);
}

std::shared_ptr<DatabaseImpl> DatabaseOf(const Database& db)
{
    return std::static_pointer_cast<DatabaseImpl>(db.shared());
}

}  // namespace detail

Database DatabaseFactory(const std::string& server, const std::string& database,
                         const std::string& user, const std::string& password,
                         const std::string& role, const std::string& charSet,
                         const std::string& createParams)
{
    return Database(std::make_shared<detail::DatabaseImpl>(server, database, user, password, role,
                                                           charSet, createParams));
}

}  // namespace IBPP
