/*
 * Runs the parameter manager against an in-memory storage that notes which addresses were asked
 * and which batches were handed over. A lookup tries the cache and then storage, where the
 * client's own domain wins over its group and the group over GLOBAL; a value found in a wider
 * domain gets an own entry bound to it that shares its data. Writes change the cached entry and
 * queue it, and Poll passes the queue to storage as one batch. Numeric modes combine a read mask
 * in the low four bits (1 cache, 2 global, 4 group, 8 mine) with the write domain, using the same
 * bits shifted left by four. The last tests add the action manager, through which saved changes
 * and restriction changes are announced.
 */
#include "TParamMan.h"

#include "CapturedLog.h"
#include "InMemoryParamMan.h"
#include "TActionMan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using kivra_sdl2::pVoidParam;
using kivra_sdl2::TAppParam;
using kivra_sdl2::TParamMan;
using testing::HasSubstr;

namespace
{

// The client identifier is set before each test, so the own domain is "CLIENT_1", its group
// "CLIENT" and the widest domain "GLOBAL".
class ParamManTest : public testing::Test
{
protected:
    void SetUp() override { manager.ChangeClientID("CLIENT_1"); }

    // The batch the next poll hands to storage, as names.
    std::vector<std::string> PollNames()
    {
        // An empty queue adds no batch, so the count is compared; otherwise the last batch of an
        // earlier poll would be reported again.
        size_t before = manager.Batches().size();
        manager.Poll();
        auto batches = manager.Batches();
        std::vector<std::string> names;
        if (batches.size() > before)
            for (TAppParam* p : batches.back())
                names.push_back(p->Name() + "@" + p->GetRawDomain());
        return names;
    }

    // PARAM_MINE makes the lookup take the address as it stands, so "CLIENT" and "GLOBAL" can be
    // inspected directly as well. Storage is not asked.
    TAppParam* Cached(const std::string& address, const std::string& name)
    {
        return manager.GetExactParamFromCache(address, name, PARAM_MINE, false);
    }

    InMemoryParamMan manager;
};

// --- Lookups -----------------------------------------------------------------------------------

TEST_F(ParamManTest, AnUnknownNameAsksStorageOnceAndGivesTheNullParameter)
{
    testing::internal::CaptureStdout();
    TAppParam* p = manager.GetParam("MISSING", 15);
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(p, pVoidParam);
    // The null parameter is a usable object that answers with the fallback the caller passes, here
    // 5.
    EXPECT_EQ(p->AsInteger(5), 5);
    // One request to the own address covers the group and global domains too.
    EXPECT_EQ(manager.RequestedAddresses(), (std::vector<std::string>{"CLIENT_1"}));
    EXPECT_EQ(output, "PARAM: No parameter named 'MISSING' for ID 'CLIENT_1' exists!\n");
    EXPECT_EQ(manager.CacheSize(), 0u);
}

TEST_F(ParamManTest, EmptyNamesAndMasksFindNothing)
{
    EXPECT_EQ(manager.GetParam("", 15), pVoidParam);
    EXPECT_EQ(manager.GetParam("X", 0), pVoidParam);
    // 16 has none of the four read bits, which add up to 15, so it counts as an empty mask.
    EXPECT_EQ(manager.GetParam("X", 16), pVoidParam);
    EXPECT_TRUE(manager.RequestedAddresses().empty());
}

TEST_F(ParamManTest, AStorageFailureCountsAsNotFound)
{
    // The value does exist, so only the failing storage can explain the null parameter below.
    manager.Store("GLOBAL", "X", "1");
    manager.SetAnswer(InMemoryParamMan::Answer::Throw);
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.GetParam("X", 15), pVoidParam);
    testing::internal::GetCapturedStdout();
}

TEST_F(ParamManTest, AGroupValueIsCachedWithAnOwnEntryBoundToIt)
{
    manager.Store("CLIENT", "G", "group value");
    TAppParam* own = manager.GetParam("G", 15);
    ASSERT_NE(own, pVoidParam);
    EXPECT_EQ(own->GetRawDomain(), "CLIENT_1");
    EXPECT_EQ(own->Value(), "group value");
    // The two entries are "CLIENT", which was loaded, and "CLIENT_1", which is bound to it.
    EXPECT_EQ(manager.CacheSize(), 2u);

    TAppParam* group = Cached("CLIENT", "G");
    ASSERT_NE(group, pVoidParam);
    EXPECT_EQ(own->BoundTo(), group);

    EXPECT_EQ(manager.GetParam("G", 15), own);
    EXPECT_EQ(manager.RequestedAddresses().size(), 1u) << "answered from the cache";

    // Writing through the bound entry changes the shared data, so the group entry shows the new
    // value as well.
    own->SetValue("changed");
    EXPECT_EQ(group->Value(), "changed");
}

TEST_F(ParamManTest, AGlobalValueChainsThroughEveryMoreSpecificDomain)
{
    manager.Store("GLOBAL", "V", "1");
    // Without the cache bit every lookup asks storage and reloads the chain.
    TAppParam* own = manager.GetParam("V", PARAM_GLOBAL | PARAM_GROUP | PARAM_MINE);
    ASSERT_NE(own, pVoidParam);
    TAppParam* global = Cached("GLOBAL", "V");
    TAppParam* group = Cached("CLIENT", "V");
    ASSERT_NE(global, pVoidParam);
    ASSERT_NE(group, pVoidParam);
    // The chain goes one step at a time, from own to group to global, although no group value is
    // stored; the group entry is created as the link.
    EXPECT_EQ(group->BoundTo(), global);
    EXPECT_EQ(own->BoundTo(), group);
    EXPECT_TRUE(own->SharesDataWith(*global));

    std::vector<int> heard;
    own->AddListener([&](TAppParam*, int flags) { heard.push_back(flags); });
    manager.Store("GLOBAL", "V", "2");
    // The reload updates the existing entries in place, so pointers and listeners held by callers
    // stay valid.
    EXPECT_EQ(manager.GetParam("V", PARAM_GLOBAL | PARAM_GROUP | PARAM_MINE), own);
    EXPECT_EQ(manager.RequestedAddresses().size(), 2u);
    EXPECT_EQ(own->Value(), "2");
    EXPECT_EQ(group->Value(), "2");
    ASSERT_EQ(heard.size(), 1u) << "the reload reaches the listeners once";
    EXPECT_TRUE(heard[0] & ParamChangeListener::VALUE);

    // With the cache bit the global entry itself answers for a client that has no entries.
    EXPECT_EQ(manager.GetExactParam("OTHER_9", "V", 15), global);
    global->SetValue("3");
    EXPECT_EQ(own->Value(), "3");
}

TEST_F(ParamManTest, AValueOutsideTheReadMaskIsNotAccepted)
{
    // The read mask below is 8 + 1 = 9; it lacks the global bit 2, so the stored value is found in
    // a domain the caller did not allow.
    manager.Store("GLOBAL", "W", "1");
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.GetParam("W", PARAM_MINE | PARAM_CACHE), pVoidParam);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(output, HasSubstr("No parameter named 'W'"));
}

TEST_F(ParamManTest, TheOwnValueWinsOverTheGroup)
{
    manager.Store("CLIENT", "O", "group");
    manager.Store("CLIENT_1", "O", "mine");
    TAppParam* p = manager.GetParam("O", 15);
    EXPECT_EQ(p->Value(), "mine");
    EXPECT_EQ(p->GetRawDomain(), "CLIENT_1");
    EXPECT_FALSE(p->IsBound());
    // With an own value there is nothing to bind to, and the group's value is not cached beside
    // it.
    EXPECT_EQ(manager.CacheSize(), 1u);
}

TEST(ParamManWithoutClient, AsksTheGlobalDomain)
{
    InMemoryParamMan manager;
    manager.Store("GLOBAL", "X", "g");
    TAppParam* p = manager.GetParam("X", 15);
    // With no client identifier there is no own address, so the request and the resulting entry
    // both use the global domain.
    EXPECT_EQ(manager.RequestedAddresses(), (std::vector<std::string>{"GLOBAL"}));
    EXPECT_EQ(p->Value(), "g");
    EXPECT_EQ(p->GetRawDomain(), "GLOBAL");
}

// --- Get or set --------------------------------------------------------------------------------

TEST_F(ParamManTest, GetOrSetCreatesAMissingOwnParameterAndQueuesIt)
{
    TAppParam* p = manager.GetOrSetParam("POWER_STATE", "POWER_ON", "Power State", "Current power state",
                                         kivra_sdl2::PARAM_READ_MINE_WRITE_MINE);
    ASSERT_NE(p, pVoidParam);
    EXPECT_EQ(p->GetRawDomain(), "CLIENT_1");
    EXPECT_EQ(p->Value(), "POWER_ON");
    // A created parameter starts with its old value equal to its value, so it does not look
    // edited.
    EXPECT_EQ(p->OldValue(), "POWER_ON");
    EXPECT_EQ(p->Caption(), "Power State");
    EXPECT_EQ(p->GetPreferedSaveLocation(), PARAM_MINE);
    EXPECT_EQ(PollNames(), (std::vector<std::string>{"POWER_STATE@CLIENT_1"}));

    // 137 = 128 + 9: read mine and cache (8 + 1), write mine (8 shifted left by four is 128). The
    // value passed here is ignored because the parameter exists.
    EXPECT_EQ(manager.GetOrSetParam("POWER_STATE", "other", "", "", 137), p) << "found the second time";
    EXPECT_EQ(p->Value(), "POWER_ON");
}

TEST_F(ParamManTest, GetOrSetInTheCacheIsNeverQueued)
{
    TAppParam* p = manager.GetOrSetParam("ScreenW", "1920", "", "", kivra_sdl2::PARAM_READ_CACHE_WRITE_CACHE);
    ASSERT_NE(p, pVoidParam);
    EXPECT_EQ(p->Value(), "1920");
    EXPECT_TRUE(PollNames().empty());
    EXPECT_TRUE(manager.RequestedAddresses().empty()) << "the cache alone is never asked";
}

TEST_F(ParamManTest, GetOrSetWritingGlobalGivesAnOwnEntryBoundToTheDefault)
{
    // The storage then keeps what each poll hands over, so the stored value can be checked at the
    // end.
    manager.SaveBatches = true;
    // 47 = 32 + 15: read every domain, write global (2 shifted left by four is 32).
    TAppParam* own = manager.GetOrSetParam("DEF", "7", "Default", "", 47);
    ASSERT_NE(own, pVoidParam);
    EXPECT_EQ(own->GetRawDomain(), "CLIENT_1");
    TAppParam* global = Cached("GLOBAL", "DEF");
    ASSERT_NE(global, pVoidParam);
    EXPECT_EQ(own->BoundTo(), global);
    EXPECT_EQ(own->AsInteger(), 7);

    // Only the global entry is queued. The caller's own entry is a view bound to it, and storing
    // it too would give the client a separate value.
    EXPECT_EQ(PollNames(), (std::vector<std::string>{"DEF@GLOBAL"}));
    EXPECT_EQ(manager.Stored("GLOBAL", "DEF"), "7");
}

TEST_F(ParamManTest, GetOrSetFindsStoredValuesAndTakesTheirDomainForSaving)
{
    manager.Store("GLOBAL", "LANG", "11");
    // 35 = 32 + 3: read cache and global, write global. The stored 11 wins over the default 5.
    TAppParam* p = manager.GetOrSetParam("LANG", "5", "", "", 35);
    EXPECT_EQ(p->Value(), "11");
    EXPECT_EQ(p->GetPreferedSaveLocation(), PARAM_GLOBAL);
    EXPECT_EQ(p->GetSaveForAllLocation(), PARAM_GLOBAL);
    EXPECT_TRUE(PollNames().empty()) << "nothing to store";
}

TEST_F(ParamManTest, ContradictoryModesAreRefusedAndLogged)
{
    CapturedLog log;
    // 134 = 128 + 6 writes to the own domain but reads only group and global, so a later call with
    // the same mode could not read back what this one wrote.
    EXPECT_EQ(manager.GetOrSetParam("A", "1", "", "", 134), pVoidParam);
    // 40 = 32 + 8 is the reverse: it writes global and reads only the own domain.
    EXPECT_EQ(manager.GetOrSetParam("B", "1", "", "", 40), pVoidParam);
    EXPECT_EQ(log.Containing("PARAMS ERROR: Weird GetOrSet for param 'A'-> writing mine but reading something else")
                  .size(),
              1u);
    EXPECT_EQ(log.Containing("PARAMS ERROR: Weird GetOrSet for param 'B'-> reading only mine but writing global")
                  .size(),
              1u);
    EXPECT_EQ(manager.CacheSize(), 0u);
}

TEST_F(ParamManTest, GetOrSetIsQuietAboutTheMissThatItFills)
{
    testing::internal::CaptureStdout();
    // 79 = 64 + 15: read every domain, write the group. A plain GetParam prints a line for a miss;
    // here the miss is expected and filled at once.
    manager.GetOrSetParam("NEW", "1", "", "", 79);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ParamManTest, ConcurrentGetOrSetOfOneNameGivesOneParameter)
{
    // Each thread writes its own slot and all are joined before the slots are read, so the vector
    // needs no lock. Looking up and creating must act as one step in the manager, or two threads
    // could both miss and create separate entries.
    std::vector<TAppParam*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = manager.GetOrSetParam("RACE", "x", "", "", 79); });
    for (auto& t : threads)
        t.join();
    for (TAppParam* p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(manager.CacheSize(), 2u) << "the group default and the own entry bound to it";
}

// --- Setting and storing -----------------------------------------------------------------------

TEST_F(ParamManTest, EverySetIsQueuedEvenWithTheSameValue)
{
    TAppParam* p = manager.SetParam("S", "1", PARAM_MINE);
    manager.SetParam("S", "1", PARAM_MINE);
    // The queue holds one item per set and does not merge repeats of the same parameter.
    EXPECT_EQ(PollNames(), (std::vector<std::string>{"S@CLIENT_1", "S@CLIENT_1"}));
    EXPECT_EQ(manager.SetParam("S", 2, PARAM_MINE), p);
    EXPECT_EQ(p->Value(), "2");
    EXPECT_EQ(PollNames(), (std::vector<std::string>{"S@CLIENT_1"}));
    EXPECT_TRUE(PollNames().empty()) << "an empty queue calls no hook";
}

TEST_F(ParamManTest, SetParamWritesTheNamedDomain)
{
    EXPECT_EQ(manager.SetParam("D", "g", PARAM_GROUP)->GetRawDomain(), "CLIENT");
    EXPECT_EQ(manager.SetParam("D", "G", PARAM_GLOBAL)->GetRawDomain(), "GLOBAL");
    TAppParam* cached = manager.SetParam("D", "c", PARAM_CACHE, "Cap");
    // A cache write creates the entry in the own domain, but it is not queued, so the poll below
    // lists two names after three sets.
    EXPECT_EQ(cached->GetRawDomain(), "CLIENT_1");
    EXPECT_EQ(cached->Caption(), "Cap");
    EXPECT_EQ(PollNames(), (std::vector<std::string>{"D@CLIENT", "D@GLOBAL"}));
}

TEST_F(ParamManTest, SetValuesFollowTheLimitsAndNotifyAfterTheSet)
{
    TAppParam* p = manager.SetParam("L", "5", PARAM_MINE);
    // With the range 1 to 10, the 7 set below is accepted, while 70 is refused and leaves 7 in
    // place.
    p->SetLimits(">=1|<=10");
    std::vector<std::string> seen;
    p->AddListener([&](TAppParam* param, int) { seen.push_back(param->Value() + "/" + param->Caption()); });
    manager.SetParam("L", "7", PARAM_MINE, "Seven");
    // Value and caption are both in place before listeners are called; notifying right after the
    // value would show "7/" first.
    EXPECT_EQ(seen, (std::vector<std::string>{"7/Seven"})) << "one notification with value and caption";
    manager.SetParam("L", "70", PARAM_MINE);
    EXPECT_EQ(p->Value(), "7");
}

TEST_F(ParamManTest, AnEmptyAddressIsCacheOnlyAndCannotBeCachedOnceTheClientIsKnown)
{
    testing::internal::CaptureStdout();
    // The empty domain serves parameters created before the client is known. Once there is an
    // identifier, such an entry is refused and the caller gets the null parameter.
    EXPECT_EQ(manager.SetExactParam("", "X", "1", false), pVoidParam);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "application::Parameter \"X\" domain cannot be CACHE.\n");
    EXPECT_TRUE(PollNames().empty());
}

TEST(ParamManWithoutClient, ParametersMoveToTheClientIdentifierAndStayTheSameObjects)
{
    InMemoryParamMan manager;
    TAppParam* early = manager.SetParam("DBUser", "user", PARAM_CACHE);
    ASSERT_NE(early, pVoidParam);
    // Without a client identifier, a cache parameter waits in the empty domain until
    // ChangeClientID moves it.
    EXPECT_EQ(early->GetRawDomain(), "");
    int calls = 0;
    early->AddListener([&](TAppParam*, int) { ++calls; });

    manager.ChangeClientID("CLIENT_1");
    TAppParam* stored = manager.SetParam("POWER_STATE", "POWER_ON", PARAM_MINE);
    TAppParam* global = manager.SetParam("ZZ", "1", PARAM_GLOBAL);
    // The mask 1 asks the cache alone, so the entry must have been moved there under the new
    // identifier.
    EXPECT_EQ(manager.GetParam("DBUser", 1), early);
    EXPECT_EQ(early->GetRawDomain(), "CLIENT_1");
    EXPECT_EQ(early->Value(), "user");

    manager.ChangeClientID("OTHER_2");
    EXPECT_EQ(manager.ParamClientID(), "OTHER_2");
    EXPECT_EQ(manager.GetParam("DBUser", 1), early) << "same object, new domain";
    EXPECT_EQ(manager.GetParam("POWER_STATE", 9), stored);
    EXPECT_EQ(stored->GetRawDomain(), "OTHER_2");
    // The change of client moves only entries of the client's own domain; the global one keeps its
    // place.
    EXPECT_EQ(global->GetRawDomain(), "GLOBAL");
    early->SetValue("other");
    // The count of 1 comes from the SetValue just above: moving the entry to a new domain twice
    // did not notify.
    EXPECT_EQ(calls, 1) << "listeners stay";

    // The store queued under the old identifier is still valid and stores under the new one.
    manager.SaveBatches = true;
    manager.Poll();
    // The queue refers to the parameter itself, so its domain is taken when the batch is stored
    // and not when it was queued.
    EXPECT_EQ(manager.Stored("OTHER_2", "POWER_STATE"), "POWER_ON");
}

TEST_F(ParamManTest, ChangingTheClientKeepsTheCacheSorted)
{
    manager.SetParam("B", "1", PARAM_MINE);
    manager.SetParam("B", "2", PARAM_GLOBAL);
    manager.SetParam("A", "3", PARAM_MINE);
    // "CLIENT_1" sorts before "GLOBAL" but "ZZZ_9" after it, so the rename reverses the order of
    // the two domains. Entries left in their old places could be missed by an ordered search.
    manager.ChangeClientID("ZZZ_9"); // now sorts after "GLOBAL"
    EXPECT_EQ(Cached("ZZZ_9", "B")->Value(), "1");
    EXPECT_EQ(Cached("GLOBAL", "B")->Value(), "2");
    EXPECT_EQ(Cached("ZZZ_9", "A")->Value(), "3");
}

TEST_F(ParamManTest, EnvironmentVariablesBecomeCacheParameters)
{
    // Surrounding blanks are cut off: "  some value  " is stored as "some value".
    setenv("KIVRA_TEST_ENV_SET", "  some value  ", 1);
    setenv("KIVRA_TEST_ENV_BLANK", "   ", 1);
    unsetenv("KIVRA_TEST_ENV_MISSING");

    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.LoadParamFromEnvironment("KIVRA_TEST_ENV_SET", "FromEnv"), 0);
    EXPECT_EQ(manager.LoadParamFromEnvironment("KIVRA_TEST_ENV_BLANK", "Blank"), 0);
    // The last argument marks the variable as optional: its absence then gives 0 and no message,
    // where the next call gives -1 and a log line.
    EXPECT_EQ(manager.LoadParamFromEnvironment("KIVRA_TEST_ENV_MISSING", "Missing", true), 0);
    EXPECT_EQ(manager.LoadParamFromEnvironment("KIVRA_TEST_ENV_MISSING", "Missing"), -1);
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(manager.GetParam("FromEnv", 1)->AsString(), "some value");
    // A blank variable is logged as an error, yet the call returns 0 and leaves a parameter that
    // is not null.
    EXPECT_FALSE(manager.GetParam("Blank", 1)->IsNull());
    EXPECT_EQ(manager.GetParam("Missing", 1), pVoidParam);
    EXPECT_EQ(output, "PARAMS ERROR: Error reading environment variable 'KIVRA_TEST_ENV_BLANK' \n"
                      "PARAMS ERROR: Please set 'KIVRA_TEST_ENV_MISSING' environment variable\n");
    EXPECT_TRUE(PollNames().empty());
}

// --- Removal -----------------------------------------------------------------------------------

TEST_F(ParamManTest, DroppingAParameterReleasesItsDependantsAndItsQueuedStores)
{
    manager.Store("CLIENT", "G", "group");
    TAppParam* own = manager.GetParam("G", 15);
    TAppParam* group = Cached("CLIENT", "G");
    manager.SetParam("G", "changed", PARAM_GROUP); // queues the group entry

    EXPECT_EQ(manager.DropParamFromCache(group), 0);
    // The own entry shared the group's data, so dropping the group must first leave it with data
    // of its own; afterwards it names itself as its source.
    EXPECT_FALSE(own->IsBound());
    EXPECT_EQ(own->Value(), "changed") << "the dependant keeps the last value";
    EXPECT_EQ(own->GetSourceRawDomain(), "CLIENT_1");
    // The dropped entry is taken out of the queue too; otherwise the poll would hand storage a
    // parameter that has left the cache.
    EXPECT_TRUE(PollNames().empty());

    EXPECT_EQ(manager.DropParamFromCache(pVoidParam), -1);
    EXPECT_EQ(manager.DropParamFromCache(nullptr), -1);
    // It has the same name and domain as the cached own entry, but the cache looks for the object
    // itself, hence -2 for a parameter it does not hold.
    TAppParam stranger("G", "CLIENT_1");
    EXPECT_EQ(manager.DropParamFromCache(&stranger), -2);
    EXPECT_EQ(manager.DropParamFromCache("", 15), -1);
    // The mask 8 selects the own entry, the last one left, so the cache is empty afterwards.
    EXPECT_EQ(manager.DropParamFromCache("G", 8), 0);
    EXPECT_EQ(manager.CacheSize(), 0u);
}

TEST_F(ParamManTest, DeletingRemovesTheStoredValueToo)
{
    manager.Store("CLIENT_1", "X", "1");
    TAppParam* p = manager.GetParam("X", 15);
    ASSERT_NE(p, pVoidParam);
    EXPECT_EQ(manager.DeleteParam("X", 8), 0);
    // Dropping affects the cache alone; deleting also removes the value from storage, so a later
    // lookup cannot load it again.
    EXPECT_FALSE(manager.Has("CLIENT_1", "X"));
    EXPECT_EQ(manager.CacheSize(), 0u);
    EXPECT_EQ(manager.DeleteParam(pVoidParam), -1);
}

// --- Restrictions, domains, listing --------------------------------------------------------------

TEST_F(ParamManTest, RestrictionChangesReachTheListeners)
{
    std::vector<int64_t> heard;
    // With true as the last argument the listener is called at once with the current mask, 1025 =
    // 1024 + 1, before anything changes.
    manager.AddRestrictionListener([&](int64_t mask) { heard.push_back(mask); }, true);
    EXPECT_EQ(heard, (std::vector<int64_t>{1025}));

    struct
    {
        int64_t bits;
        bool state;
        int64_t expected;
        bool notified;
    } steps[] = {{RESTRICTION_HIDDEN, true, 1025, false},
                 {RESTRICTION_ALL, false, 0, true},
                 {RESTRICTION_RAM_CLEAR, true, 2, true},
                 {RESTRICTION_RAM_CLEAR, true, 2, false}};
    // The steps build on each other: the mask goes 1025, 1025, 0, 2, 2. Listeners hear only the
    // steps that really change it, so setting a bit that is already set stays silent.
    for (const auto& step : steps)
    {
        heard.clear();
        manager.SetRestriction(step.bits, step.state);
        EXPECT_EQ(manager.GetRestrictionState(), step.expected);
        EXPECT_EQ(heard.size(), step.notified ? 1u : 0u);
    }
}

TEST_F(ParamManTest, GroupDomains)
{
    EXPECT_EQ(manager.GetGroupDomain("CLIENT_1"), "CLIENT");
    // The group is the text before the first underscore, so later underscores do not matter.
    EXPECT_EQ(manager.GetGroupDomain("A_B_C"), "A");
    EXPECT_EQ(manager.GetGroupDomain("CLIENT"), "CLIENT") << "the own group";
    // "GLOBAL" has no underscore, so the answer is the group of the current client, "CLIENT".
    EXPECT_EQ(manager.GetGroupDomain("GLOBAL"), "CLIENT");
    // Neither the address nor the client identifier has an underscore here; the identifier then
    // serves whole as the group.
    EXPECT_EQ(TParamMan::GroupDomainOf("X", "NOUNDERSCORE"), "NOUNDERSCORE");
    EXPECT_EQ(TParamMan::GetGlobalDomain(), "GLOBAL");
    // 13 = 8 + 4 + 1, so its highest bit is 8; 12 = 8 + 4, so its lowest is 4. Zero has no bits
    // and gives 0.
    EXPECT_EQ(kivra_sdl2::highestOrderBit(13), 8);
    EXPECT_EQ(kivra_sdl2::lowestOrderBit(12), 4);
    EXPECT_EQ(kivra_sdl2::highestOrderBit(0), 0);
}

TEST_F(ParamManTest, TheListingMasksSecretsAndCutsLongValues)
{
    manager.SetParam("DBUser", "plain-user", PARAM_CACHE);
    manager.SetParam("DBPass", "plain-pass", PARAM_CACHE);
    manager.SetParam("Long", std::string(50, 'x'), PARAM_CACHE);
    testing::internal::CaptureStdout();
    manager.PrintParamList();
    std::string output = testing::internal::GetCapturedStdout();

    // Both secrets start with "plain-", so this one check covers the user name and the password.
    EXPECT_THAT(output, testing::Not(HasSubstr("plain-")));
    EXPECT_THAT(output, HasSubstr("\"********\""));
    // The 50 characters are cut to 37 plus three dots, 40 in all.
    EXPECT_THAT(output, HasSubstr("\"" + std::string(37, 'x') + "...\""));
    EXPECT_THAT(output, HasSubstr(std::string(149, '=')));
    EXPECT_THAT(output, HasSubstr("# od data instances: "));
    // The rows are sorted: DBPass comes first although DBUser was set before it.
    EXPECT_THAT(output, HasSubstr("0   : DBPass "));
}

TEST(ParamManDefaults, TheDefaultHooksPrintWithoutSecrets)
{
    TParamMan plain;
    kivra_sdl2::SetParamManager(&plain);
    // Masking goes by parameter name and is set on the class, so it is in place before the secret
    // value exists.
    TParamMan::MaskParamValue("WheelPassword");
    TAppParam* secret = plain.SetParam("WheelPassword", "hunter2", PARAM_GLOBAL, "Password");
    TAppParam* open = plain.SetParam("Open", "visible", PARAM_GLOBAL);

    testing::internal::CaptureStdout();
    secret->Save();
    open->Save();
    plain.Poll();
    plain.GetParam("Nothing", 15);
    std::string output = testing::internal::GetCapturedStdout();
    // `plain` is local to this test, so the registered pointer must be cleared before it goes out
    // of scope.
    kivra_sdl2::SetParamManager(nullptr);

    EXPECT_THAT(output, testing::Not(HasSubstr("hunter2")));
    EXPECT_THAT(output, HasSubstr("Requested store for parameter\nWheelPassword = '********' with\ncaption = "
                                  "'Password'\ndescription = ''\n"));
    EXPECT_THAT(output, HasSubstr("Open = 'visible'"));
    // Each Save above requests a store for its one parameter; the poll then hands over the two
    // entries queued by SetParam as a single list.
    EXPECT_THAT(output, HasSubstr("Requested store of param list (2). Will do nothing!\n"));
    // No client identifier was set, so the lookup asks for the global domain.
    EXPECT_THAT(output, HasSubstr("Requested value for parameter Nothing of GLOBAL\n"));
}

// --- Actions, when the manager is also the action manager (as the application is) --------------

class ActingParamMan : public kivra_sdl2::TActionMan, public InMemoryParamMan
{
public:
    // The data of every run of the named action, after the main loop's two stages.
    std::vector<void*> Runs(const std::string& name)
    {
        // The handler writes to this local through a reference, so the action is unregistered
        // before the function returns. Actions raised before the call are still waiting and are
        // delivered here, which lets a test make its change first and then ask what was raised.
        std::vector<void*> runs;
        AddActionListener(
            name,
            new kivra_sdl2::TahLambda([&runs](std::string, void* data) { runs.push_back(data); },
                                      kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);
        ProcessActions();
        ExecuteActions(kivra_sdl2::ACTION_NORMAL);
        UnregisterAction(name, true);
        return runs;
    }
};

TEST(ParamManActions, StoredChangesOfChosenParametersRaiseAnAction)
{
    // The name is registered on the class and not on one manager, so it can be added before the
    // manager exists.
    TParamMan::AddParameterThatTriggersAction("TRIGGER");
    ActingParamMan manager;
    manager.ChangeClientID("CLIENT_1");
    TAppParam* p = manager.SetParam("TRIGGER", "1", PARAM_MINE);
    TAppParam* quiet = manager.SetParam("OTHER", "1", PARAM_MINE);
    EXPECT_TRUE(manager.Runs("DBParameterChanged").empty()) << "creation is no stored change";

    p->SetValue("2");
    EXPECT_TRUE(manager.Runs("DBParameterChanged").empty()) << "nor is a local edit";

    p->Save();
    quiet->SetValue("2");
    quiet->Save();
    // Both parameters were changed and saved, but only the registered name raises the action; its
    // data is the parameter itself.
    EXPECT_EQ(manager.Runs("DBParameterChanged"), (std::vector<void*>{p}));

    // An entry bound to it shares the change but does not raise it a second time.
    TParamMan::AddParameterThatTriggersAction("TRIGGER2");
    // 79 writes the group default and returns the own entry bound to it, which gives the pair that
    // this check needs.
    TAppParam* own = manager.GetOrSetParam("TRIGGER2", "x", "", "", 79);
    TAppParam* group = manager.GetExactParamFromCache("CLIENT", "TRIGGER2", PARAM_MINE, false);
    ASSERT_EQ(own->BoundTo(), group);
    // This takes away whatever is waiting so far, so the last check sees only what the save below
    // raises.
    manager.Runs("DBParameterChanged");
    group->SetValue("y");
    group->Save();
    EXPECT_EQ(manager.Runs("DBParameterChanged"), (std::vector<void*>{group}));
}

TEST(ParamManActions, RestrictionChangesRaiseAnAction)
{
    ActingParamMan manager;
    manager.SetRestriction(RESTRICTION_UNEDITABLE, true); // already set
    EXPECT_TRUE(manager.Runs("OnRestrictionsChange").empty());
    manager.SetRestriction(RESTRICTION_UNEDITABLE, false);
    // The action carries no data, so a listener has to ask the manager for the new mask.
    EXPECT_EQ(manager.Runs("OnRestrictionsChange"), (std::vector<void*>{nullptr}));
}

} // namespace
