/*
 * Keeps each lock's holder record in one atomic thread id and builds two scope guards on it.
 * ScopedLock locks on entry and unlocks on release; InverseScopedLock does the opposite, and only
 * for a thread the record names. Each guard's pointer doubles as its state: null means nothing to
 * undo, and release swaps it out atomically so the undoing happens once.
 */
#include "ThreadSafeProperty.h"

void ILockable::Lock() const
{
    mLockedBy.store(std::this_thread::get_id());
}

void ILockable::Unlock() const
{
    mLockedBy.store(std::thread::id());
}

bool ILockable::LockChecked() const
{
    if (IsLocked())
        return false;
    Lock();
    return true;
}

bool ILockable::UnlockChecked() const
{
    if (!IsLocked())
        return false;
    Unlock();
    return true;
}

bool ILockable::IsLocked() const
{
    // A default id names no running thread, so a cleared record matches no caller; a lock held by
    // another thread also gives false.
    return mLockedBy.load() == std::this_thread::get_id();
}

ScopedLock::ScopedLock(const ILockable* lockable)
{
    if (lockable)
    {
        lockable->Lock();
        mLockedInterface.store(lockable);
    }
}

ScopedLock::ScopedLock(const ILockable& lockable) : ScopedLock(&lockable) {}

ScopedLock::ScopedLock(const ScopedLock& other)
{
    *this = other;
}

ScopedLock& ScopedLock::operator=(const ScopedLock& other)
{
    const ILockable* wanted = other.mLockedInterface.load();
    // The old lockable is unlocked before the wanted one is locked, so assignment never holds both
    // through this guard.
    const ILockable* old = mLockedInterface.exchange(wanted);
    if (old)
        old->Unlock();
    if (wanted)
        wanted->Lock();
    return *this;
}

ScopedLock::~ScopedLock()
{
    Release();
}

void ScopedLock::Release()
{
    const ILockable* old = mLockedInterface.exchange(nullptr);
    if (old)
        old->Unlock();
}

bool ScopedLock::Expired() const
{
    return mLockedInterface.load() == nullptr;
}

InverseScopedLock::InverseScopedLock(const ILockable* lockable)
{
    Take(lockable);
}

InverseScopedLock::InverseScopedLock(const ILockable& lockable) : InverseScopedLock(&lockable) {}

InverseScopedLock::InverseScopedLock(const InverseScopedLock& other)
{
    *this = other;
}

InverseScopedLock& InverseScopedLock::operator=(const InverseScopedLock& other)
{
    Release();
    Take(other.mLockedInterface.load());
    return *this;
}

InverseScopedLock::~InverseScopedLock()
{
    Release();
}

void InverseScopedLock::Take(const ILockable* lockable)
{
    // The pointer is set only after a real unlock; otherwise Release would lock something this
    // thread never held.
    if (lockable && lockable->UnlockChecked())
        mLockedInterface.store(lockable);
}

void InverseScopedLock::Release()
{
    const ILockable* old = mLockedInterface.exchange(nullptr);
    if (old)
        old->LockChecked();
}

bool InverseScopedLock::Expired() const
{
    return mLockedInterface.load() == nullptr;
}
