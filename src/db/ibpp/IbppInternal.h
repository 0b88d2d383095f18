// Shared pieces of the access layer's implementation (not for users of ibpp.h).
#pragma once

#include "ibpp.h"

#include <ibase.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace IBPP {
namespace detail {

// One status vector of the client library.
struct Status {
    ISC_STATUS_ARRAY vector{};
    ISC_STATUS* get() { return vector; }
    bool Failed() const { return vector[0] == 1 && vector[1] != 0; }
    std::string Text() const;  // the engine's messages, one per line
    bool LinkLost() const;     // some code in it means a lost link (IsLinkLossCode)
};

// Keeps a lost-link error for the calling thread's TakeLinkLoss.
void RecordLinkLoss(int sqlCode, int engineCode, const std::string& message);

[[noreturn]] void ThrowSQL(const char* context, const Status& status,
                           const std::string& message = "");
[[noreturn]] void ThrowLogic(const char* context, const std::string& message);

// Parameter block: a version byte followed by tagged items.
class ParamBlock {
public:
    explicit ParamBlock(uint8_t version) { mBytes.push_back(version); }
    void Tag(uint8_t tag) { mBytes.push_back(tag); }
    void Text(uint8_t tag, const std::string& value);        // one length byte
    void LongText(uint8_t tag, const std::string& value);    // two length bytes (service request)
    void Int(uint8_t tag, uint32_t value);                   // length byte 4 + little-endian
    const char* data() const { return reinterpret_cast<const char*>(mBytes.data()); }
    short size() const { return static_cast<short>(mBytes.size()); }

private:
    std::vector<uint8_t> mBytes;
};

class TransactionImpl;
class StatementImpl;
class EventsImpl;

class DatabaseImpl : public IDatabase, public std::enable_shared_from_this<DatabaseImpl> {
public:
    DatabaseImpl(std::string server, std::string database, std::string user, std::string password,
                 std::string role, std::string charSet, std::string createParams);
    ~DatabaseImpl() override;

    const std::string& ServerName() const override { return mServer; }
    const std::string& DatabaseName() const override { return mDatabase; }
    const std::string& Username() const override { return mUser; }
    const std::string& CharSet() const override { return mCharSet; }
    void Connect() override;
    bool Connected() const override { return mHandle != 0; }
    void Disconnect() override;
    void SetConnectTimeout(int seconds) override { mConnectTimeout = seconds; }
    bool AbortLink() override;
    void Create(int dialect) override;
    void Drop() override;

    isc_db_handle* Handle() { return &mHandle; }
    // Children that must be shut down before the attachment goes (see Inactivate).
    void Attach(const std::shared_ptr<TransactionImpl>& tr);
    void Attach(const std::shared_ptr<StatementImpl>& st);
    void Attach(const std::shared_ptr<EventsImpl>& ev);

private:
    std::string ConnectString() const;
    ParamBlock MakeDpb(bool creating, int dialect) const;
    void Inactivate();  // events, statements, transactions of this attachment

    std::string mServer, mDatabase, mUser, mPassword, mRole, mCharSet, mCreateParams;
    isc_db_handle mHandle = 0;
    // A copy of mHandle for AbortLink, which runs on another thread.
    std::atomic<isc_db_handle> mLinkHandle{0};
    int mConnectTimeout = 0;
    std::vector<std::weak_ptr<TransactionImpl>> mTransactions;
    std::vector<std::weak_ptr<StatementImpl>> mStatements;
    std::vector<std::weak_ptr<EventsImpl>> mEvents;
};

class TransactionImpl : public ITransaction {
public:
    TransactionImpl(std::shared_ptr<DatabaseImpl> db, TAM am, TIL il, TLR lr, TFF flags);
    ~TransactionImpl() override;

    void Start() override;
    bool Started() const override { return mHandle != 0; }
    void Commit() override;
    void Rollback() override;
    void CommitRetain() override;
    void RollbackRetain() override;

    isc_tr_handle* Handle() { return &mHandle; }
    void Inactivate();  // rolls back, errors ignored (the attachment is going away)

private:
    void RequireStarted(const char* context) const;

    std::shared_ptr<DatabaseImpl> mDatabase;
    TAM mAccess;
    TIL mIsolation;
    TLR mLockResolution;
    TFF mFlags;
    isc_tr_handle mHandle = 0;
};

std::shared_ptr<DatabaseImpl> DatabaseOf(const Database& db);
std::shared_ptr<TransactionImpl> TransactionOf(const Transaction& tr);

// Notifies the process-wide prepare observer.
void NotifyPrepared(const std::string& sql);

}  // namespace detail
}  // namespace IBPP
