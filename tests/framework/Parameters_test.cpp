/*
 * Exercises parameter handles that share one piece of data and tell each other about changes.
 * Setting a value, caption or other property through one handle changes it for the handles bound
 * to the same data, and each hears a set of flag bits through OnValueChanged. BeginEdit and
 * EndEdit gather such flags into one notification. Recording handles keep the flags they hear, so
 * a test usually sets up its handles, calls Forget to drop the setup's notifications, makes the
 * change and compares the list. The later tests bind, release and edit handles while notifications
 * run, some of them across threads.
 */
#include "Parameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The flags are bits: one notification may carry several of them joined with "|".
constexpr int ALL = ParamChangeListener::ALL;
constexpr int VALUE = ParamChangeListener::VALUE;
constexpr int CAPTION = ParamChangeListener::CAPTION;
constexpr int DESCRIPTION = ParamChangeListener::DESCRIPTION;
constexpr int OLD_VALUE = ParamChangeListener::OLD_VALUE;

// A handle that records what it hears.
class RecordingHandle : public Parameter
{
public:
    RecordingHandle() = default;
    explicit RecordingHandle(const std::string& domain) : Parameter(domain) {}
    explicit RecordingHandle(const Parameter& other) : Parameter(other) {}
    // Detaching here, while the mutex and the list still exist, keeps a notification from another
    // thread from reaching destroyed members. The base destructor would run too late for that.
    ~RecordingHandle() override { DetachFromData(); }

    void OnValueChanged(int flags) override
    {
        // Notifications arrive on whichever thread made the change, so the list is guarded.
        std::lock_guard<std::mutex> lock(mMutex);
        mHeard.push_back(flags);
    }
    // Returns a copy made under the lock, so a test can compare it while other threads go on
    // notifying.
    std::vector<int> Heard()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHeard;
    }
    // Joins the flags of the notifications heard. It tells what kinds of change arrived but not in
    // how many calls; Heard().size() tells that.
    int HeardOr()
    {
        int all = 0;
        for (int f : Heard())
            all |= f;
        return all;
    }
    void Forget()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHeard.clear();
    }

private:
    std::mutex mMutex;
    std::vector<int> mHeard;
};

// The plain handle of a recording handle, to make another handle of its value.
const Parameter& Handle(const Parameter& p)
{
    // Passing a RecordingHandle directly would select its own copy constructor, which is deleted
    // because a mutex cannot be copied. As a plain Parameter it selects the constructor that binds
    // to the same value.
    return p;
}

Parameter WithValue(const std::string& value, const std::string& domain = "")
{
    Parameter p(domain);
    p.SetValue(value);
    return p;
}

// --- Readers ----------------------------------------------------------------------------------

struct ReaderCase
{
    std::string value;
    // The default 7 comes back just for empty text; text without leading digits, such as "abc",
    // gives 0.
    int64_t asInteger; // AsInteger(7)
    // Here the default also stands for "abc" and for "1e50", which is too large for a float.
    float asFloat;     // AsFloat(1.5)
    bool isInteger;
    bool isDouble;
};

class Readers : public testing::TestWithParam<ReaderCase>
{
};

TEST_P(Readers, ParseTheTextOnEachCall)
{
    const ReaderCase& c = GetParam();
    Parameter p = WithValue(c.value);
    EXPECT_EQ(p.AsInteger(7), c.asInteger);
    // Infinity is checked by kind. Other results are narrowed to float first, because 3.9 as a
    // double differs from 3.9f.
    if (std::isinf(c.asFloat))
        EXPECT_TRUE(std::isinf(p.AsFloat(1.5)));
    else
        EXPECT_FLOAT_EQ(static_cast<float>(p.AsFloat(1.5)), c.asFloat);
    EXPECT_EQ(p.IsInteger(), c.isInteger);
    EXPECT_EQ(p.IsDouble(), c.isDouble);
    EXPECT_EQ(p.AsString(), c.value);
}

// The readers take the leading number, while IsInteger and IsDouble judge the whole text: " 42 "
// reads as 42 but is neither. "0x1F" is 0 as an integer, since decimal reading stops at the x, but
// 31 as a float. "9999999999999999999" has the form of an integer and still reads as 0, being
// beyond 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Values, Readers,
    testing::Values(ReaderCase{"", 7, 1.5f, true, true}, ReaderCase{"abc", 0, 1.5f, false, false},
                    ReaderCase{"12abc", 12, 12.0f, false, false}, ReaderCase{"3.9", 3, 3.9f, false, true},
                    ReaderCase{" 42 ", 42, 42.0f, false, false}, ReaderCase{"-17", -17, -17.0f, true, true},
                    ReaderCase{"+5", 5, 5.0f, true, true}, ReaderCase{"0x1F", 0, 31.0f, false, true},
                    ReaderCase{"2,5", 2, 2.0f, false, false}, ReaderCase{"1e3", 1, 1000.0f, false, true},
                    ReaderCase{"9999999999999999999", 0, 1e19f, true, true},
                    ReaderCase{"1e50", 1, 1.5f, false, true}, ReaderCase{"inf", 0, INFINITY, false, true},
                    ReaderCase{"12 ", 12, 12.0f, false, false}));

TEST(NullParameter, ReadsAsEmpty)
{
    // A domain alone creates no data; the handle stays null until a value is set.
    Parameter p("GLOBAL");
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.Value(), "");
    EXPECT_EQ(p.Caption(), "");
    EXPECT_EQ(p.OldValue(), "");
    EXPECT_EQ(p.AsInteger(7), 7);
    EXPECT_EQ(p.AsFloat(2.5), 2.5);
    EXPECT_EQ(p.Restrictions(), 0);
    EXPECT_FALSE(p.Limits().HasAnyLimits());
    EXPECT_FALSE(p.Modified());
    EXPECT_TRUE(p.IsValueOK("anything"));
    // A caption does not create data either, so it is lost on a null handle.
    p.SetCaption("ignored");
    EXPECT_TRUE(p.IsNull());
}

// The last two rows fix the precedence. "GLOBAL" wins even when the client has that same name, and
// equality with the client wins over the empty domain that otherwise means the cache.
TEST(ParameterDomainClass, ForAClient)
{
    struct
    {
        const char* domain;
        const char* client;
        ParameterDomain expected;
    } cases[] = {{"GLOBAL", "CLIENT_1", PARAM_GLOBAL}, {"CLIENT_1", "CLIENT_1", PARAM_MINE},
                 {"", "CLIENT_1", PARAM_CACHE},        {"CLIENT_2", "CLIENT_1", PARAM_OTHER},
                 {"CLIENT", "CLIENT_1", PARAM_GROUP},  {"", "", PARAM_MINE},
                 {"GLOBAL", "GLOBAL", PARAM_GLOBAL}};
    for (const auto& c : cases)
        EXPECT_EQ(Parameter(c.domain).Domain(c.client), c.expected) << c.domain << " for " << c.client;
}

// --- Changes and notifications -------------------------------------------------------------------

TEST(ParameterChanges, LifeOfAValue)
{
    RecordingHandle p("CLIENT_1");
    p.SetValue("a");
    EXPECT_EQ(p.Heard(), (std::vector<int>{ALL, ALL})); // data created, then value set
    EXPECT_FALSE(p.Modified());
    EXPECT_EQ(p.OldValue(), "a");

    p.Forget();
    p.SetValue("a");
    EXPECT_TRUE(p.Heard().empty()) << "the current text changes nothing";

    p.UpdateOldValue(); // start from a synchronised state
    p.SetValue("b");
    // The UpdateOldValue before the change added no entry, as the old value was "a" already.
    EXPECT_EQ(p.Heard(), (std::vector<int>{VALUE}));
    EXPECT_TRUE(p.Modified());
    EXPECT_EQ(p.Changes() & VALUE, VALUE);

    p.Forget();
    p.UpdateOldValue();
    // Taking over the old value is a notification of its own, and it clears the collected changes.
    EXPECT_EQ(p.Heard(), (std::vector<int>{OLD_VALUE}));
    EXPECT_EQ(p.Changes(), 0);
    EXPECT_FALSE(p.Modified());

    p.SetValue("c");
    p.SetCaption("Caption");
    // Returns to the last synchronised value, which is "b" since the UpdateOldValue above, and
    // drops the caption's change flag along with the value's.
    p.Reset();
    EXPECT_EQ(p.Value(), "b");
    EXPECT_EQ(p.Changes(), 0);
}

TEST(ParameterChanges, LimitsRefuseValues)
{
    RecordingHandle p;
    p.SetValue("5");
    p.SetLimits(">=1|<=10");
    p.Forget();

    // Check would correct "0" to "1", but SetValue does not store corrections: it refuses the
    // value, keeps "5" and notifies nobody.
    p.SetValue("0");
    EXPECT_EQ(p.Value(), "5");
    EXPECT_TRUE(p.Heard().empty());
    EXPECT_FALSE(p.IsValueOK("0"));
    EXPECT_TRUE(p.IsValueOK("abc"));

    p.SetValue("abc"); // text cannot be corrected, so it is accepted
    EXPECT_EQ(p.Value(), "abc");
}

TEST(ParameterChanges, EditBracketNotifiesOnceWithEverything)
{
    RecordingHandle p;
    p.SetValue("a");
    p.Forget();

    p.BeginEdit();
    p.BeginEdit();
    p.SetValue("b");
    p.SetCaption("c");
    EXPECT_EQ(p.EndEdit(), 0) << "inner bracket";
    // One bracket is still open, so this flag joins the two collected before.
    p.SetDescription("d");
    EXPECT_TRUE(p.Heard().empty());
    EXPECT_EQ(p.EndEdit(), VALUE | CAPTION | DESCRIPTION);
    EXPECT_EQ(p.Heard(), (std::vector<int>{VALUE | CAPTION | DESCRIPTION}));

    EXPECT_EQ(p.EndEdit(), 0) << "an unbalanced EndEdit does nothing";
    p.Forget();
    // The extra EndEdit must not have pushed the nesting below zero: this change is delivered at
    // once and alone.
    p.SetValue("e");
    EXPECT_EQ(p.Heard(), (std::vector<int>{VALUE}));
}

TEST(ParameterChanges, EmptyBracketNotifiesNothing)
{
    RecordingHandle p;
    p.SetValue("a");
    p.Forget();
    p.BeginEdit();
    // Setting the current text collects no flag, so closing the bracket has nothing to deliver.
    p.SetValue("a");
    EXPECT_EQ(p.EndEdit(), 0);
    EXPECT_TRUE(p.Heard().empty());
}

TEST(ParameterSharing, CopiesShareOneValue)
{
    RecordingHandle a("GLOBAL");
    a.SetValue("1");
    a.Forget();

    RecordingHandle b(Handle(a));
    EXPECT_TRUE(b.SharesDataWith(a));
    EXPECT_EQ(b.GetRawDomain(), "GLOBAL");
    EXPECT_EQ(a.Heard(), (std::vector<int>{ALL})) << "a handle that had no value joins with ALL";

    a.Forget();
    b.SetValue("2");
    EXPECT_EQ(a.Value(), "2");
    EXPECT_EQ(a.Heard(), (std::vector<int>{VALUE}));
    // Just the last entry is compared, because b also heard its own joining.
    EXPECT_EQ(b.Heard().back(), VALUE);
}

TEST(ParameterSharing, StealAndCopy)
{
    RecordingHandle mine("CLIENT_1");
    mine.SetValue("old");
    Parameter stored("CLIENT");
    stored.SetValue("new");
    stored.SetCaption("Cap");

    mine.Forget();
    // The result names what differs between the two values: "old" against "new" and no caption
    // against "Cap". Afterwards mine uses the data of stored and its own former data is left
    // behind.
    EXPECT_EQ(mine.StealFrom(stored), VALUE | CAPTION);
    EXPECT_EQ(mine.GetRawDomain(), "CLIENT_1") << "the own domain stays";
    EXPECT_TRUE(mine.SharesDataWith(stored));

    Parameter other("X");
    other.SetValue("copied");
    other.SetDescription("Desc");
    other.SetRestrictions(RESTRICTION_HIDDEN);
    other.SetLimits("=\"copied\"");
    // Unlike StealFrom, this writes into the data mine already shares with stored. The caption
    // counts as changed because other has none, so "Cap" becomes empty.
    EXPECT_EQ(mine.CopyFrom(other), VALUE | CAPTION | DESCRIPTION | ParamChangeListener::RESTRICTION);
    EXPECT_EQ(stored.Value(), "copied") << "everything sharing the data sees the copy";
    EXPECT_EQ(stored.Caption(), "");
    EXPECT_EQ(stored.Restrictions(), RESTRICTION_HIDDEN);
    EXPECT_EQ(stored.Limits().OriginalString(), "=\"copied\"");
    EXPECT_FALSE(mine.SharesDataWith(other));
}

TEST(ParameterSharing, InstanceCountFollowsTheData)
{
    // Counts are compared with this start value, since data may be alive outside the test.
    int before = ParameterData::GetNumInstances();
    {
        Parameter a = WithValue("x");
        Parameter b(a);
        EXPECT_EQ(ParameterData::GetNumInstances(), before + 1);
        Parameter c = WithValue("y");
        EXPECT_EQ(ParameterData::GetNumInstances(), before + 2);
    }
    EXPECT_EQ(ParameterData::GetNumInstances(), before);
}

// --- Listeners that change the listener list while they are called --------------------------

// Binds new handles to its own value whenever it hears a change.
class BindingHandle : public RecordingHandle
{
public:
    std::vector<std::unique_ptr<Parameter>> bound;
    bool binding = false;
    void OnValueChanged(int flags) override
    {
        RecordingHandle::OnValueChanged(flags);
        // Each new handle announces itself with ALL, which this handle hears too; reacting to that
        // would bind further handles without end.
        if (flags != VALUE || binding)
            return; // the new handles' own join notifications
        binding = true;
        for (int i = 0; i < 16; ++i)
            bound.push_back(std::make_unique<Parameter>(Handle(*this)));
        binding = false;
    }
    // Detaches first, so that releasing the bound handles cannot call back into an object whose
    // members are going away.
    ~BindingHandle() override
    {
        DetachFromData();
        bound.clear();
    }
};

TEST(ParameterListeners, BindingDuringANotificationIsSafe)
{
    BindingHandle binder;
    binder.SetValue("a");
    RecordingHandle watcher(Handle(binder));
    watcher.Forget();
    binder.bound.clear();

    binder.SetValue("b"); // the list grows (and moves) while it is walked
    // The watcher hears each new handle join (ALL) and then its own turn of the change.
    EXPECT_EQ(watcher.Heard().back(), VALUE);
    // The binder comes first in the list and binds 16 handles during its turn. The watcher hears
    // 16 joins and then the change itself, 17 in all.
    EXPECT_EQ(watcher.Heard().size(), 17u);
    ASSERT_EQ(binder.bound.size(), 16u);
    for (const auto& p : binder.bound)
        EXPECT_EQ(p->Value(), "b");
}

// Deletes another handle of the same value when it hears a change.
class DeletingHandle : public RecordingHandle
{
public:
    explicit DeletingHandle(const Parameter& p) : RecordingHandle(p) {}
    std::unique_ptr<RecordingHandle> victim;
    void OnValueChanged(int flags) override
    {
        RecordingHandle::OnValueChanged(flags);
        // Released in the middle of the walk over the listeners; on later calls the pointer is
        // empty and nothing happens.
        victim.reset();
    }
};

TEST(ParameterListeners, AHandleReleasedDuringANotificationIsNotCalled)
{
    Parameter value = WithValue("a");
    DeletingHandle deleter(value);
    // The joining notification reaches the deleter before the assignment, while victim is still
    // empty, so the new handle survives it.
    deleter.victim = std::make_unique<RecordingHandle>(value); // later in the list than the deleter
    deleter.Forget();

    value.SetValue("b");
    EXPECT_EQ(deleter.victim, nullptr);
    EXPECT_EQ(deleter.Heard(), (std::vector<int>{VALUE}));
}

TEST(ParameterListeners, ReleasingAHandleWaitsForItsCallOnAnotherThread)
{
    // The listener blocks inside its call until the test lets it go; releasing the handle on a
    // second thread must not return before that call has ended.
    struct BlockingHandle : RecordingHandle
    {
        explicit BlockingHandle(const Parameter& p) : RecordingHandle(p) {}
        // Waits for a running call while entered and release still exist; the base class
        // destructor would run after they are destroyed.
        ~BlockingHandle() override { DetachFromData(); }
        std::promise<void> entered;
        std::shared_future<void> release;
        std::atomic<bool> finished{false};
        bool armed = false;
        void OnValueChanged(int flags) override
        {
            // Ignores notifications until the test arms the handle, such as the one from its own
            // joining.
            if (!armed)
                return;
            // Disarmed before blocking, as entered can be set just once.
            armed = false;
            entered.set_value();
            release.wait();
            RecordingHandle::OnValueChanged(flags);
            finished = true;
        }
    };

    Parameter value = WithValue("a");
    auto* handle = new BlockingHandle(value);
    std::promise<void> go;
    handle->release = go.get_future().share();
    handle->armed = true;
    std::future<void> entered = handle->entered.get_future();

    std::thread notifier([&] { value.SetValue("b"); });
    // The handle must be inside its call before the release starts, or the test would prove
    // nothing.
    entered.wait();

    std::atomic<bool> finishedWhenReleased{false};
    auto releasing = std::async(std::launch::async, [&] {
        delete handle;
        finishedWhenReleased = true;
    });
    // The deletion has to be still waiting after 200 milliseconds, because the listener is blocked
    // until go is set.
    EXPECT_EQ(releasing.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the handle was released while it was being called";
    go.set_value();
    releasing.wait();
    notifier.join();
    EXPECT_TRUE(finishedWhenReleased);
}

TEST(ParameterListeners, BracketsFromTwoThreadsLoseNothing)
{
    // Two handles of one value open brackets on two threads, interleaved: the flags of both reach
    // the listeners, once the last bracket closes.
    Parameter value = WithValue("a");
    RecordingHandle watcher(value);
    // Both handles join before the Forget below, so their ALL notifications do not count.
    Parameter first(value), second(value);
    watcher.Forget();

    // The promises force one order: first opens, second opens, first closes, second closes.
    std::promise<void> firstOpen, secondOpen, firstClosed;
    std::thread a([&] {
        first.BeginEdit();
        first.SetValue("b");
        firstOpen.set_value();
        secondOpen.get_future().wait();
        // The bracket of second is still open, so this must deliver nothing and keep the VALUE
        // flag for later.
        first.EndEdit();
        firstClosed.set_value();
    });
    std::thread b([&] {
        firstOpen.get_future().wait();
        second.BeginEdit();
        second.SetCaption("c");
        secondOpen.set_value();
        firstClosed.get_future().wait();
        // Closes the last bracket and delivers VALUE and CAPTION together.
        second.EndEdit();
    });
    a.join();
    b.join();

    EXPECT_EQ(watcher.HeardOr(), VALUE | CAPTION);
    EXPECT_EQ(watcher.Heard().size(), 1u) << "delivered once, when the last bracket closed";
    EXPECT_EQ(value.Value(), "b");
    EXPECT_EQ(value.Caption(), "c");
}

TEST(ParameterListeners, AHandleReleasedInsideItsBracketDeliversWhatItCollected)
{
    Parameter value = WithValue("a");
    RecordingHandle watcher(value);
    {
        Parameter editor(value);
        // Drops the notification of the editor's joining, leaving just what its bracket delivers.
        watcher.Forget();
        editor.BeginEdit();
        // No EndEdit follows; the end of the scope destroys the editor, which has to close its
        // bracket and deliver VALUE.
        editor.SetValue("b");
    }
    EXPECT_EQ(watcher.Heard(), (std::vector<int>{VALUE}));
    watcher.Forget();
    // With a bracket still open on the shared data, this change would be held back and the list
    // would stay empty.
    value.SetValue("c");
    EXPECT_EQ(watcher.Heard(), (std::vector<int>{VALUE})) << "no bracket stays open";
}

} // namespace
