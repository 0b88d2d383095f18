/*
 * Checks a parameter against an in-memory parameter manager: its listeners, saving and updating,
 * and the value data that several parameters can share. The fixture makes CLIENT_1 the own client,
 * so CLIENT is the group domain and CLIENT_1 the own one. Make returns a parameter whose current
 * value also counts as its old value, so later changes stand out. No test passes the manager to a
 * parameter; parameters reach it by themselves, and the tests set up and inspect storage through
 * it.
 */
#include "TAppParam.h"

#include "InMemoryParamMan.h"
#include "CapturedLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

using kivra_sdl2::pVoidParam;
using kivra_sdl2::TAppParam;
using testing::HasSubstr;

namespace
{

constexpr int VALUE = ParamChangeListener::VALUE;
constexpr int OLD_VALUE = ParamChangeListener::OLD_VALUE;

class AppParamTest : public testing::Test
{
protected:
    // The own client must be known before parameters are made, because domain constants such as
    // PARAM_GROUP are turned into addresses from it.
    void SetUp() override { manager.ChangeClientID("CLIENT_1"); }

    // A parameter with a value, owned by the test.
    std::unique_ptr<TAppParam> Make(const std::string& name, const std::string& domain, const std::string& value)
    {
        auto p = std::make_unique<TAppParam>(name, domain);
        p->SetValue(value);
        // Without this step the parameter would start with a pending change, and a test could not
        // tell its own edit from the initial value.
        p->UpdateOldValue();
        return p;
    }

    InMemoryParamMan manager;
};

// Records the order in which listeners run.
struct CallLog
{
    std::vector<int> order;
    TAppParam::ParamChangeListener Listener(int mark)
    {
        // The listener keeps a pointer to this log, so the log must stay alive as long as the
        // listener can be called.
        return [this, mark](TAppParam*, int) { order.push_back(mark); };
    }
};

TEST_F(AppParamTest, ListenersRunByPriorityThenByAge)
{
    auto p = Make("P", "CLIENT_1", "a");
    CallLog log;
    // Identifiers count up from 1 in the order of adding; the priority has no influence on them.
    EXPECT_EQ(p->AddListener(log.Listener(1), 5), 1u);
    EXPECT_EQ(p->AddListener(log.Listener(2), 10), 2u);
    EXPECT_EQ(p->AddListener(log.Listener(3), 5), 3u);

    p->SetValue("b");
    EXPECT_EQ(log.order, (std::vector<int>{2, 1, 3}));

    log.order.clear();
    // The first argument is the identifier of one listener; 0, used further down, calls them all,
    // and an unknown number such as 99 calls none.
    p->TriggerListener(1, VALUE);
    EXPECT_EQ(log.order, (std::vector<int>{1}));
    log.order.clear();
    p->TriggerListener(99, VALUE);
    EXPECT_TRUE(log.order.empty());

    // An unknown identifier is ignored, so the count remains 3.
    p->RemoveListener(42);
    EXPECT_EQ(p->ListenerCount(), 3u);
    p->RemoveListener(2);
    EXPECT_EQ(p->AddListener(log.Listener(4), 0), 4u) << "identifiers are never reused";
    p->TriggerListener(0, VALUE);
    EXPECT_EQ(log.order, (std::vector<int>{1, 3, 4}));
}

TEST_F(AppParamTest, AConsumingListenerStopsTheChain)
{
    auto p = Make("P", "CLIENT_1", "a");
    CallLog log;
    p->AddListener(log.Listener(1), 10);
    // Returning true marks the call as consumed: the listener with priority 0 is not reached,
    // which leaves {1, 2}.
    p->AddConsumingListener([&](TAppParam*, int) {
        log.order.push_back(2);
        return true;
    },
                            5);
    p->AddListener(log.Listener(3), 0);
    p->TriggerListener(0, VALUE);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2}));

    // Copied listeners keep their order and priority but lose the power to stop the chain.
    auto copy = Make("Q", "CLIENT_1", "x");
    copy->AddListenersOf(*p);
    log.order.clear();
    copy->TriggerListener(0, VALUE);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
}

TEST_F(AppParamTest, AListenerMayRemoveListenersWhileCalled)
{
    auto p = Make("P", "CLIENT_1", "a");
    CallLog log;
    uint32_t second = 0;
    // The identifier is captured by reference because it is known only after the next AddListener.
    // In the first round listener 2 still runs although it was just removed; in the second only
    // listener 1 is left, which gives 1, 2, 1.
    p->AddListener([&](TAppParam* param, int) {
        log.order.push_back(1);
        param->RemoveListener(second);
    },
                   10);
    second = p->AddListener(log.Listener(2), 5);
    p->TriggerListener(0, VALUE); // works on its own copy of the list
    p->TriggerListener(0, VALUE);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 1}));
}

TEST_F(AppParamTest, SaveRefusesNullAndReadOnlyParameters)
{
    // A parameter constructed without a value is null. The exception is a plain C string, so a
    // handler for std::exception would miss it.
    TAppParam empty("E", "CLIENT_1");
    try
    {
        empty.Save();
        FAIL() << "no exception";
    }
    catch (const char* text)
    {
        EXPECT_STREQ(text, "Cannot save null parameter!");
    }
    EXPECT_THROW(pVoidParam->Save(), const char*);

    auto ro = Make("R", "CLIENT_1", "1");
    ro->SetReadOnly(true);
    try
    {
        ro->Save();
        FAIL() << "no exception";
    }
    catch (const char* text)
    {
        EXPECT_STREQ(text, "Parameter is read only!");
    }
    EXPECT_TRUE(manager.Saves().empty()) << "no hook was called";
}

TEST_F(AppParamTest, SaveStoresAndMarksTheValueStored)
{
    auto p = Make("S", "CLIENT_1", "1");
    p->SetPreferedSaveLocation(PARAM_MINE);
    p->SetValue("2");
    EXPECT_TRUE(p->Modified());
    // The save mode reaches the manager's hook, which records it next to the "name@domain" address
    // checked below.
    p->Save(TAppParam::SYNC);
    EXPECT_FALSE(p->Modified());
    EXPECT_EQ(manager.Stored("CLIENT_1", "S"), "2");
    ASSERT_EQ(manager.Saves().size(), 1u);
    EXPECT_EQ(manager.Saves()[0], std::make_pair(std::string("S@CLIENT_1"), int(TAppParam::SYNC)));
}

TEST_F(AppParamTest, UpdateReachesTheListenersOnceEvenWithoutAChange)
{
    auto p = Make("U", "CLIENT_1", "same");
    manager.Store("CLIENT_1", "U", "same");
    std::vector<int> heard;
    p->AddListener([&](TAppParam*, int flags) { heard.push_back(flags); });

    // Storage holds the same text, so the listener is called with flags 0: it learns that an
    // update took place but that nothing changed.
    p->Update();
    EXPECT_EQ(heard, (std::vector<int>{0}));

    heard.clear();
    manager.Store("CLIENT_1", "U", "changed");
    p->Update();
    EXPECT_EQ(p->Value(), "changed");
    ASSERT_EQ(heard.size(), 1u);
    // A value from storage replaces the current and the old value together, hence both flags, and
    // Modified stays false.
    EXPECT_EQ(heard[0], VALUE | OLD_VALUE);
    EXPECT_FALSE(p->Modified());
}

TEST_F(AppParamTest, UpdateFromTheGroupDomainSharesThatValue)
{
    // A parameter of the own address that storage answers from the group: it switches to the
    // answer's value data instead of overwriting its own.
    auto p = Make("G", "CLIENT_1", "mine");
    // CLIENT is the group of CLIENT_1. The parameter takes the group's value but keeps its own
    // domain.
    manager.Store("CLIENT", "G", "group");
    p->Update();
    EXPECT_EQ(p->Value(), "group");
    EXPECT_EQ(p->GetRawDomain(), "CLIENT_1");
}

class UpdateWithoutAnswer : public AppParamTest, public testing::WithParamInterface<InMemoryParamMan::Answer>
{
};

TEST_P(UpdateWithoutAnswer, KeepsTheValueAndWarns)
{
    // It has to exist before Update runs in order to catch the warning.
    CapturedLog log;

    auto p = Make("DBPass", "CLIENT_1", "secret");
    std::vector<int> heard;
    p->AddListener([&](TAppParam*, int flags) { heard.push_back(flags); });
    manager.SetAnswer(GetParam());

    p->Update();
    EXPECT_FALSE(p->IsNull());
    EXPECT_EQ(p->Value(), "secret");
    EXPECT_TRUE(heard.empty());
    auto warnings = log.Containing("No stored value for 'DBPass'");
    ASSERT_EQ(warnings.size(), 1u);
    // Only the low byte is compared, so other bits in the type do not matter.
    EXPECT_EQ(warnings[0].LogType & 0xFF, 4u);
    // The warning may name the parameter, but no log entry may contain its value.
    for (const auto& entry : log.Entries())
        EXPECT_THAT(entry.Message, testing::Not(HasSubstr("secret")));
}

INSTANTIATE_TEST_SUITE_P(Storage, UpdateWithoutAnswer,
                         testing::Values(InMemoryParamMan::Answer::Nothing, InMemoryParamMan::Answer::Throw));

TEST_F(AppParamTest, TheSharedNullParameterNeverTakesAValue)
{
    // This one object is shared by all users of the null parameter, so a value it accepted would
    // show up everywhere. Reads give an empty text or the caller's default (7 here), and Update
    // and Delete never ask the manager for an address.
    pVoidParam->SetValue("x");
    pVoidParam->SetValue(5);
    EXPECT_TRUE(pVoidParam->IsNull());
    EXPECT_EQ(pVoidParam->AsString(), "");
    EXPECT_EQ(pVoidParam->AsInteger(7), 7);
    EXPECT_EQ(pVoidParam->Name(), "NULL");
    pVoidParam->Update();
    pVoidParam->Delete();
    EXPECT_TRUE(manager.RequestedAddresses().empty());
}

TEST_F(AppParamTest, NumbersAreWrittenAsText)
{
    auto p = Make("N", "CLIENT_1", "");
    p->SetValue(42);
    EXPECT_EQ(p->Value(), "42");
    p->SetValue(-7L);
    EXPECT_EQ(p->Value(), "-7");
    // Floating-point values are written with six decimals, so 2.5 becomes "2.500000".
    p->SetValue(2.5);
    EXPECT_EQ(p->Value(), "2.500000");
    p->SetValue(static_cast<unsigned short>(9));
    EXPECT_EQ(p->Value(), "9");
}

TEST_F(AppParamTest, ABoundParameterSharesTheValueAndBothListen)
{
    auto group = Make("B", "CLIENT", "1");
    TAppParam mine("B", "CLIENT_1");
    mine.Bind(group.get());
    EXPECT_TRUE(mine.IsBound());
    EXPECT_EQ(mine.Value(), "1");
    EXPECT_EQ(mine.GetSourceRawDomain(), "CLIENT");
    // The answer is relative to the given client: seen from CLIENT_1, the source CLIENT is the
    // group.
    EXPECT_EQ(mine.GetSourceDomain("CLIENT_1"), PARAM_GROUP);

    std::vector<std::string> heard;
    group->AddListener([&](TAppParam* p, int) { heard.push_back("group " + p->Value()); });
    mine.AddListener([&](TAppParam* p, int) { heard.push_back("mine " + p->Value()); });
    // One change on the group calls the listeners of both parameters, each with its own parameter
    // as argument. The order between the two is left open.
    group->SetValue("2");
    EXPECT_EQ(mine.Value(), "2");
    EXPECT_THAT(heard, testing::UnorderedElementsAre("group 2", "mine 2"));

    TAppParam chained("B", "X_1");
    chained.Bind(&mine);
    EXPECT_EQ(chained.GetSourceRawDomain(), "CLIENT") << "followed through every binding";

    mine.Bind(pVoidParam);
    EXPECT_TRUE(mine.IsBound()) << "binding to the null parameter does nothing";
    // Unbinding does not copy the shared value: the parameter is null afterwards, while the group
    // keeps "2".
    mine.Unbind();
    EXPECT_FALSE(mine.IsBound());
    EXPECT_TRUE(mine.IsNull());
    EXPECT_EQ(group->Value(), "2");
}

TEST_F(AppParamTest, LoadCopiesFromItsOwnDomainAndSwitchesOtherwise)
{
    auto p = Make("L", "CLIENT_1", "a");
    TAppParam follower("L", "X_1");
    follower.Bind(p.get());

    Parameter same("CLIENT_1");
    same.SetValue("b");
    // Source and parameter have the same domain, so the text is copied into the data the follower
    // shares, and the source stays separate.
    EXPECT_EQ(p->Load(same), VALUE);
    EXPECT_EQ(follower.Value(), "b") << "copied into the shared data";
    EXPECT_FALSE(p->SharesDataWith(same));

    Parameter global("GLOBAL");
    global.SetValue("c");
    // A source of another domain makes the parameter change over to that source's data. The
    // follower was bound to the former data and therefore still reads "b".
    p->Load(global);
    EXPECT_TRUE(p->SharesDataWith(global));
    EXPECT_EQ(follower.Value(), "b") << "the follower keeps the data it had";
}

TEST_F(AppParamTest, StoredValueChangesOfRebootParametersAskForAReboot)
{
    manager.RebootOnParam("R");
    auto p = Make("R", "CLIENT_1", "1");
    EXPECT_EQ(manager.RebootRequests(), 0);
    p->SetValue("2");
    EXPECT_EQ(manager.RebootRequests(), 0) << "a local edit is not a stored change";
    // The request comes with the save, when the stored value changes from "1" to "2". "O" below is
    // saved the same way but was not named in RebootOnParam, so the count stays 1.
    p->Save();
    EXPECT_EQ(manager.RebootRequests(), 1);

    auto other = Make("O", "CLIENT_1", "1");
    other->SetValue("2");
    other->Save();
    EXPECT_EQ(manager.RebootRequests(), 1);
}

TEST_F(AppParamTest, TheDomainConstructorUsesTheOwnClient)
{
    EXPECT_EQ(TAppParam("x", PARAM_GROUP).GetRawDomain(), "CLIENT");
    EXPECT_EQ(TAppParam("x", PARAM_GLOBAL).GetRawDomain(), "GLOBAL");
    EXPECT_EQ(TAppParam("x", PARAM_MINE).GetRawDomain(), "CLIENT_1");
    // PARAM_OTHER takes the address from the second argument; the number 32 gives an empty
    // address.
    EXPECT_EQ(TAppParam::GetAddressOf(PARAM_OTHER, "B_2"), "B_2");
    EXPECT_EQ(TAppParam::GetAddressOf(32, "B_2"), "");
}

TEST_F(AppParamTest, ItsLockOnlyRecordsTheHolder)
{
    auto p = Make("K", "CLIENT_1", "1");
    p->Lock();
    EXPECT_TRUE(p->IsLocked());
    // The test thread already holds the lock, so a real mutex would block here. One Unlock, from a
    // different thread than the first Lock, is enough to clear it although Lock was called twice.
    std::async(std::launch::async, [&] {
        p->Lock(); // does not block
        EXPECT_TRUE(p->IsLocked());
        p->Unlock();
    }).wait();
    EXPECT_FALSE(p->IsLocked());
}

} // namespace
