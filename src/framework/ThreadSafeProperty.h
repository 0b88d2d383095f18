#pragma once
// Locks shared between threads: the lock interface that remembers which thread locked it last,
// a mutex-backed lockable, a value guarded by its own mutex, and the two scope guards.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// The lock interface. Its own Lock/Unlock only record the holder and exclude nobody; classes that
// need real exclusion derive from Lockable instead.
class ILockable
{
public:
    ILockable() = default;
    ILockable(const ILockable&) = delete;
    ILockable& operator=(const ILockable&) = delete;
    virtual ~ILockable() = default;

    // Records the calling thread as the holder.
    virtual void Lock() const;
    // Clears the holder record.
    virtual void Unlock() const;

    // Locks unless the calling thread already holds the lock; true when it locked.
    bool LockChecked() const;
    // Unlocks only when the calling thread holds the lock; true when it unlocked.
    bool UnlockChecked() const;
    // True when the holder record names the calling thread.
    bool IsLocked() const;

private:
    mutable std::atomic<std::thread::id> mLockedBy{std::thread::id()};
};

// A lockable backed by one mutex (recursive by default).
template <typename MutexType = std::recursive_mutex>
class Lockable : public ILockable
{
public:
    Lockable() = default;
    Lockable(const Lockable&) = delete;
    Lockable(Lockable&&) = delete;
    Lockable& operator=(const Lockable&) = delete;
    Lockable& operator=(Lockable&&) = delete;

    // The mutex first, then the holder record; Unlock in the reverse order, so the record is only
    // ever written by the thread that holds the mutex.
    void Lock() const override
    {
        mMutex.lock();
        ILockable::Lock();
    }

    void Unlock() const override
    {
        ILockable::Unlock();
        mMutex.unlock();
    }

    // The mutex itself, for a condition variable or a standard lock guard.
    MutexType& native() const { return mMutex; }

private:
    mutable MutexType mMutex;
};

// Holds a lockable for a scope. Copies lock again, and each copy releases once.
class ScopedLock
{
public:
    ScopedLock() = default;
    explicit ScopedLock(const ILockable* lockable);
    explicit ScopedLock(const ILockable& lockable);
    ScopedLock(const ScopedLock& other);
    ScopedLock& operator=(const ScopedLock& other);
    ~ScopedLock();

    // Unlocks what the guard holds; a second call does nothing.
    void Release();
    bool Expired() const;

private:
    std::atomic<const ILockable*> mLockedInterface{nullptr};
};

// Lets go of a lockable the calling thread holds for a scope, and takes it back at the end.
// A thread that does not hold the lockable gets an expired guard.
class InverseScopedLock
{
public:
    InverseScopedLock() = default;
    explicit InverseScopedLock(const ILockable* lockable);
    explicit InverseScopedLock(const ILockable& lockable);
    InverseScopedLock(const InverseScopedLock& other);
    InverseScopedLock& operator=(const InverseScopedLock& other);
    ~InverseScopedLock();

    // Takes the lockable back unless the calling thread already holds it; a second call does nothing.
    void Release();
    bool Expired() const;

private:
    void Take(const ILockable* lockable);

    std::atomic<const ILockable*> mLockedInterface{nullptr};
};

// A value guarded by its own mutex. getCopy and assignment lock for one copy; operator-> and
// operator& give the value itself without locking, for a caller that holds the property's lock.
// Because operator& is taken, guard a property by reference (ScopedLock guard(prop)) or use
// std::addressof for its own address.
template <typename PropertyType, typename MutexType = std::recursive_mutex>
class ThreadSafeProperty : public Lockable<MutexType>
{
public:
    ThreadSafeProperty() : mPropertyValue() {}
    ThreadSafeProperty(const PropertyType& value) : mPropertyValue(value) {}
    ThreadSafeProperty(const ThreadSafeProperty& other) : Lockable<MutexType>(), mPropertyValue() { copyFrom(other); }

    ThreadSafeProperty& operator=(const PropertyType& value)
    {
        ScopedLock lock(this);
        mPropertyValue = value;
        return *this;
    }

    ThreadSafeProperty& operator=(const ThreadSafeProperty& other)
    {
        if (this != std::addressof(other))
            copyFrom(other);
        return *this;
    }

    operator PropertyType() const { return getCopy(); }

    PropertyType getCopy() const
    {
        ScopedLock lock(this);
        return mPropertyValue;
    }

    void copyInto(PropertyType& target) const
    {
        ScopedLock lock(this);
        target = mPropertyValue;
    }

    void copyInto(PropertyType* target) const
    {
        if (target)
            copyInto(*target);
    }

    PropertyType* operator->() { return &mPropertyValue; }
    const PropertyType* operator->() const { return &mPropertyValue; }
    PropertyType& operator&() { return mPropertyValue; }
    const PropertyType& operator&() const { return mPropertyValue; }

private:
    // Reads the source under its own lock, then assigns under ours: never both locks at once.
    void copyFrom(const ThreadSafeProperty& other)
    {
        PropertyType value = other.getCopy();
        ScopedLock lock(this);
        mPropertyValue = std::move(value);
    }

    PropertyType mPropertyValue;
};
