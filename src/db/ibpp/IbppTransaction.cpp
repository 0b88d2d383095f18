// Transactions of the access layer.
#include "IbppInternal.h"

namespace IBPP {
namespace detail {

TransactionImpl::TransactionImpl(std::shared_ptr<DatabaseImpl> db, TAM am, TIL il, TLR lr,
                                 TFF flags)
    : mDatabase(std::move(db)), mAccess(am), mIsolation(il), mLockResolution(lr), mFlags(flags)
{
}

// Dropping the last reference to a started transaction undoes its uncommitted work, so callers
// must commit explicitly.
TransactionImpl::~TransactionImpl()
{
    Inactivate();
}

// Unlike Rollback, this accepts a transaction that is not started and ignores a failed status, so
// the destructor can call it without throwing.
void TransactionImpl::Inactivate()
{
    if (mHandle == 0)
        return;
    Status status;
    isc_rollback_transaction(status.get(), &mHandle);
    mHandle = 0;  // on failure the engine drops it with the attachment
}

void TransactionImpl::Start()
{
    if (mHandle != 0)
        return;
    if (!mDatabase->Connected())
        ThrowLogic("Transaction::Start", "The database is not connected");
    // The version tag must come first in the parameter block; the engine uses it to interpret the
    // tags after it.
    ParamBlock tpb(isc_tpb_version3);
    tpb.Tag(mAccess == amRead ? isc_tpb_read : isc_tpb_write);
    switch (mIsolation) {
    case ilConcurrency: tpb.Tag(isc_tpb_concurrency); break;
    case ilConsistency: tpb.Tag(isc_tpb_consistency); break;
    // Firebird has no true dirty read. This is read committed without record versions: a reader
    // meeting another transaction's uncommitted change waits or gets an error, depending on the
    // lock resolution below.
    case ilReadDirty:
        tpb.Tag(isc_tpb_read_committed);
        tpb.Tag(isc_tpb_no_rec_version);
        break;
    case ilReadCommitted:
        tpb.Tag(isc_tpb_read_committed);
        tpb.Tag(isc_tpb_rec_version);
        break;
    }
    tpb.Tag(mLockResolution == lrWait ? isc_tpb_wait : isc_tpb_nowait);
    // The flags are independent bits: a value of 5 (0x1 | 0x4) adds the ignore-limbo and
    // no-auto-undo tags but not autocommit.
    if (mFlags & tfIgnoreLimbo)
        tpb.Tag(isc_tpb_ignore_limbo);
    if (mFlags & tfAutoCommit)
        tpb.Tag(isc_tpb_autocommit);
    if (mFlags & tfNoAutoUndo)
        tpb.Tag(isc_tpb_no_auto_undo);

    Status status;
    isc_start_transaction(status.get(), &mHandle, 1, mDatabase->Handle(),
                          static_cast<int>(tpb.size()), tpb.data());
    if (status.Failed()) {
        // A zero handle means "not started" throughout this class, so Start can be tried again
        // after a failure.
        mHandle = 0;
        ThrowSQL("Transaction::Start", status);
    }
}

void TransactionImpl::RequireStarted(const char* context) const
{
    if (mHandle == 0)
        ThrowLogic(context, "Transaction not started");
}

void TransactionImpl::Commit()
{
    RequireStarted("Transaction::Commit");
    Status status;
    isc_commit_transaction(status.get(), &mHandle);
    // Throwing before the handle is cleared leaves the transaction started, so the caller can
    // still roll back.
    if (status.Failed())
        ThrowSQL("Transaction::Commit", status);
    mHandle = 0;
}

void TransactionImpl::Rollback()
{
    RequireStarted("Transaction::Rollback");
    Status status;
    isc_rollback_transaction(status.get(), &mHandle);
    if (status.Failed())
        ThrowSQL("Transaction::Rollback", status);
    mHandle = 0;
}

// The handle is kept, so work continues without another Start and a final Commit or Rollback is
// still due.
void TransactionImpl::CommitRetain()
{
    RequireStarted("Transaction::CommitRetain");
    Status status;
    isc_commit_retaining(status.get(), &mHandle);
    if (status.Failed())
        ThrowSQL("Transaction::CommitRetain", status);
}

void TransactionImpl::RollbackRetain()
{
    RequireStarted("Transaction::RollbackRetain");
    Status status;
    isc_rollback_retaining(status.get(), &mHandle);
    if (status.Failed())
        ThrowSQL("Transaction::RollbackRetain", status);
}

// The cast is unchecked, so the handle must hold a TransactionImpl; a null handle gives a null
// pointer.
std::shared_ptr<TransactionImpl> TransactionOf(const Transaction& tr)
{
    return std::static_pointer_cast<TransactionImpl>(tr.shared());
}

}  // namespace detail

Transaction TransactionFactory(const Database& db, TAM am, TIL il, TLR lr, TFF flags)
{
    auto dbImpl = detail::DatabaseOf(db);
    // Start uses the database pointer without testing it, so null is refused here.
    if (!dbImpl)
        detail::ThrowLogic("TransactionFactory", "No database given");
    auto tr = std::make_shared<detail::TransactionImpl>(dbImpl, am, il, lr, flags);
    dbImpl->Attach(tr);
    return Transaction(tr);
}

}  // namespace IBPP
