/*
 * Tests the lock record, the mutex-backed lockable, the two scope guards and the property that
 * keeps a value with its own lock. A lockable carries two separate facts, who is recorded as
 * holder and whether the mutex is taken, and the tests check them apart: IsLocked answers for the
 * calling thread, while FreeForOtherThread tries the mutex itself from a helper thread. The guard
 * tests follow the lock levels up and down until the mutex is free again. The property tests begin
 * with copies on one thread and end with several threads at once.
 */
#include "ThreadSafeProperty.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Asks from another thread whether the mutex behind a lockable is free right now.
template <typename MutexType>
bool FreeForOtherThread(const Lockable<MutexType>& lockable)
{
    bool free = false;
    // The attempt needs a thread of its own: a recursive mutex would let its holder in again, and
    // trying a std::mutex from the thread that holds it is undefined.
    std::thread other([&] {
        free = lockable.native().try_lock();
        if (free)
            lockable.native().unlock();
    });
    // Joining first makes the other thread's write to free visible and keeps the captured
    // references alive while it runs.
    other.join();
    return free;
}

// Asks from another thread whether that thread sees itself as the holder.
bool IsLockedSeenFromOtherThread(const ILockable& lockable)
{
    bool locked = true;
    std::thread other([&] { locked = lockable.IsLocked(); });
    other.join();
    return locked;
}

// The base lock interface alone: it records the holder and excludes nobody.
class RecordOnly : public ILockable
{
};
} // namespace

TEST(ILockable, RecordsHolderWithoutExcludingOthers)
{
    RecordOnly lockable;
    EXPECT_FALSE(lockable.IsLocked());
    lockable.Lock();
    EXPECT_TRUE(lockable.IsLocked());
    EXPECT_FALSE(IsLockedSeenFromOtherThread(lockable));

    // A second thread is not blocked; it takes over the record.
    std::thread other([&] {
        // The guard's lock replaces the main thread's record and its end clears it, which is why
        // the main thread finds no lock below although it never called Unlock.
        ScopedLock guard(lockable);
        EXPECT_TRUE(lockable.IsLocked());
    });
    other.join();
    EXPECT_FALSE(lockable.IsLocked());
}

TEST(ILockable, CheckedOperationsOnlyActForTheHolder)
{
    Lockable<> lockable;
    ASSERT_TRUE(lockable.LockChecked());
    EXPECT_TRUE(lockable.IsLocked());
    // Already held by this thread: no second lock level.
    EXPECT_FALSE(lockable.LockChecked());

    bool unlockedByOther = true;
    std::thread other([&] { unlockedByOther = lockable.UnlockChecked(); });
    other.join();
    EXPECT_FALSE(unlockedByOther);
    EXPECT_TRUE(lockable.IsLocked());

    EXPECT_TRUE(lockable.UnlockChecked());
    // One lock level only was taken, so the mutex is now free.
    EXPECT_TRUE(FreeForOtherThread(lockable));
    EXPECT_FALSE(lockable.UnlockChecked());
}

TEST(Lockable, NestedLockRecordClearsOnFirstUnlockButMutexStaysHeld)
{
    Lockable<std::recursive_mutex> lockable;
    lockable.Lock();
    lockable.Lock();
    // The mutex goes from two levels to one, but the record holds no count and is emptied at once.
    lockable.Unlock();
    EXPECT_FALSE(lockable.IsLocked());
    EXPECT_FALSE(FreeForOtherThread(lockable));
    lockable.Unlock();
    EXPECT_TRUE(FreeForOtherThread(lockable));
}

TEST(Lockable, PlainMutexExcludesOtherThreads)
{
    Lockable<std::mutex> lockable;
    {
        ScopedLock guard(lockable);
        EXPECT_TRUE(lockable.IsLocked());
        EXPECT_FALSE(FreeForOtherThread(lockable));
    }
    EXPECT_FALSE(lockable.IsLocked());
    EXPECT_TRUE(FreeForOtherThread(lockable));
}

TEST(ScopedLock, NullPointerHoldsNothing)
{
    ScopedLock guard(static_cast<const ILockable*>(nullptr));
    EXPECT_TRUE(guard.Expired());
    guard.Release();
    EXPECT_TRUE(guard.Expired());

    ScopedLock empty;
    EXPECT_TRUE(empty.Expired());
}

TEST(ScopedLock, ReleaseTwiceUnlocksOnce)
{
    Lockable<> lockable;
    lockable.Lock(); // an outer level the guard must not take away
    {
        ScopedLock guard(lockable);
        EXPECT_FALSE(guard.Expired());
        guard.Release();
        EXPECT_TRUE(guard.Expired());
        // Levels so far: one outer, two with the guard, one after the first Release. Another
        // unlock would reach zero, and the check after the scope would find the mutex free.
        guard.Release();
    }
    EXPECT_FALSE(FreeForOtherThread(lockable));
    lockable.Unlock();
    EXPECT_TRUE(FreeForOtherThread(lockable));
}

TEST(ScopedLock, CopiesLockAgainAndEachReleasesOnce)
{
    Lockable<> lockable;
    {
        ScopedLock first(lockable);
        {
            // The copy takes a level of its own: one becomes two, and goes back to one when second
            // ends, so the mutex must still be held through first.
            ScopedLock second(first);
            EXPECT_FALSE(second.Expired());
        }
        EXPECT_FALSE(FreeForOtherThread(lockable));
    }
    EXPECT_TRUE(FreeForOtherThread(lockable));
}

TEST(ScopedLock, AssignmentSwitchesToTheOtherLockable)
{
    Lockable<> a;
    Lockable<> b;
    ScopedLock onA(a);
    {
        ScopedLock onB(b);
        // Here a drops from one level to none and b rises from one to two. The end of onB brings b
        // back to one, and onA.Release() to none.
        onA = onB;
        EXPECT_TRUE(FreeForOtherThread(a));
        EXPECT_FALSE(FreeForOtherThread(b));
    }
    // One level of b is still held by onA.
    EXPECT_FALSE(FreeForOtherThread(b));
    onA.Release();
    EXPECT_TRUE(FreeForOtherThread(b));
}

TEST(InverseScopedLock, LetsOthersInForTheScopeAndTakesItBack)
{
    Lockable<> lockable;
    ScopedLock held(lockable);
    {
        InverseScopedLock open(lockable);
        EXPECT_FALSE(open.Expired());
        EXPECT_FALSE(lockable.IsLocked());
        EXPECT_TRUE(FreeForOtherThread(lockable));
    }
    EXPECT_TRUE(lockable.IsLocked());
    EXPECT_FALSE(FreeForOtherThread(lockable));
}

TEST(InverseScopedLock, ThreadThatDoesNotHoldTheLockGetsExpiredGuard)
{
    Lockable<> lockable;
    {
        InverseScopedLock open(lockable);
        EXPECT_TRUE(open.Expired());
    }
    // The destructor took nothing.
    EXPECT_FALSE(lockable.IsLocked());
    EXPECT_TRUE(FreeForOtherThread(lockable));

    InverseScopedLock fromNull(static_cast<const ILockable*>(nullptr));
    EXPECT_TRUE(fromNull.Expired());
}

TEST(InverseScopedLock, ReleasesOnlyOneLevelOfANestedLock)
{
    Lockable<> lockable;
    lockable.Lock();
    lockable.Lock();
    {
        InverseScopedLock open(lockable);
        EXPECT_FALSE(open.Expired());
        // The outer level is still held.
        EXPECT_FALSE(FreeForOtherThread(lockable));
        // The record is already empty, so a second inverse guard does nothing.
        InverseScopedLock second(lockable);
        EXPECT_TRUE(second.Expired());
    }
    lockable.Unlock();
    lockable.Unlock();
    EXPECT_TRUE(FreeForOtherThread(lockable));
}

TEST(ThreadSafeProperty, GetCopyIsIndependentOfLaterAssignments)
{
    ThreadSafeProperty<std::string> text("first");
    std::string copy = text.getCopy();
    text = std::string("second");
    EXPECT_EQ("first", copy);
    EXPECT_EQ("second", static_cast<std::string>(text));

    std::string into;
    text.copyInto(into);
    EXPECT_EQ("second", into);
    // No expectation follows: a null target only has to be survived.
    text.copyInto(static_cast<std::string*>(nullptr));

    ThreadSafeProperty<std::string> other(text);
    text = std::string("third");
    EXPECT_EQ("second", other.getCopy());
    other = text;
    EXPECT_EQ("third", other.getCopy());
}

TEST(ThreadSafeProperty, DefaultsToTheValueTypesDefault)
{
    ThreadSafeProperty<std::string> text;
    ThreadSafeProperty<std::thread::id> id;
    ThreadSafeProperty<unsigned> number;
    EXPECT_EQ("", text.getCopy());
    EXPECT_EQ(std::thread::id(), id.getCopy());
    EXPECT_EQ(0u, number.getCopy());
}

TEST(ThreadSafeProperty, RawAccessUnderItsOwnLockFromManyThreads)
{
    ThreadSafeProperty<std::deque<int>> queue;
    constexpr int threads = 8;
    constexpr int perThread = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
            {
                // A push_back from several threads needs the lock for the whole call, so the guard
                // is taken on the property around the raw access.
                ScopedLock guard(queue);
                // The numbers are distinct: thread 3 at i = 20 pushes 3 * 500 + 20 = 1520, and the
                // whole range is 0 to 3999.
                queue->push_back(t * perThread + i);
            }
        });
    for (auto& w : writers)
        w.join();

    ScopedLock guard(queue);
    // The property overloads unary &, which here yields the deque itself rather than a pointer to
    // the property.
    EXPECT_EQ(static_cast<size_t>(threads * perThread), (&queue).size());
    // With 4000 entries and every slot marked, no push was lost and none was doubled.
    std::vector<bool> seen(threads * perThread, false);
    for (int v : *queue.operator->())
        seen[v] = true;
    for (bool s : seen)
        EXPECT_TRUE(s);
}

TEST(ThreadSafeProperty, AssignmentAndReadAreAtomicPerCopy)
{
    ThreadSafeProperty<std::string> text(std::string(64, 'a'));
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            text = std::string(64, i % 2 ? 'b' : 'a');
    });
    for (int i = 0; i < 2000; ++i)
    {
        std::string seen = text;
        ASSERT_EQ(64u, seen.size());
        // The writer switches between 64 times a and 64 times b, so a read mixed from both would
        // differ from a string made of its first character.
        ASSERT_EQ(std::string(64, seen[0]), seen);
    }
    writer.join();
}
