// Readers on several threads while the main thread sets values, a database-worker-like thread
// writes stored results back and reloads, and another thread keeps binding and releasing handles.
// Meant for the ThreadSanitizer build as much as for the normal one: every value read must be one
// that some writer wrote, whole.

#include "InMemoryParamMan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using kivra_sdl2::pVoidParam;
using kivra_sdl2::TAppParam;

namespace
{

constexpr int kRounds = 1500;

std::string ValueOf(int i)
{
    return "value-" + std::to_string(i % 10) + std::string(40, 'x'); // long enough to live on the heap
}

bool IsWritten(const std::string& value)
{
    static const std::set<std::string> written = [] {
        std::set<std::string> all;
        for (int i = 0; i < 10; ++i)
            all.insert(ValueOf(i));
        return all;
    }();
    return written.count(value) != 0;
}

TEST(ParamStress, ReadersSeeWholeValuesWhileOthersWrite)
{
    InMemoryParamMan manager;
    manager.ChangeClientID("CLIENT_1");
    manager.Store("CLIENT", "S", ValueOf(0));
    TAppParam* own = manager.GetParam("S", 15);
    TAppParam* group = manager.GetExactParamFromCache("CLIENT", "S", PARAM_MINE, false);
    ASSERT_NE(own, pVoidParam);
    ASSERT_NE(group, pVoidParam);

    std::atomic<int> notifications{0};
    std::atomic<int> badReads{0};
    own->AddListener([&](TAppParam* p, int) {
        ++notifications;
        if (!IsWritten(p->AsString()))
            ++badReads;
    });

    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop)
            {
                TAppParam* found = manager.GetParam("S", 15);
                std::string value = found->AsString();
                if (found != own || !IsWritten(value) || own->Caption().size() > 8)
                    ++badReads;
                own->AsInteger(0);
                own->Modified();
                own->Restrictions();
                group->GetRawDomain();
            }
        });

    std::thread mainLike([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            manager.SetParam("S", ValueOf(i), PARAM_GROUP, "cap" + std::to_string(i % 3));
            own->SetValue(ValueOf(i + 1));
            manager.Store("CLIENT", "S", ValueOf(i + 2));
        }
    });

    std::thread workerLike([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            // A stored result written back, as the database application does after a store.
            group->Lock();
            group->BeginEdit();
            group->SetValue(ValueOf(i + 3));
            group->SetRestrictions(i % 2 ? RESTRICTION_HIDDEN : RESTRICTION_NONE);
            group->EndEdit();
            group->Unlock();
            if (i % 10 == 0)
                own->Update();
            manager.Poll();
        }
    });

    std::thread binder([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            auto handle = std::make_unique<Parameter>(*static_cast<Parameter*>(own));
            if (!IsWritten(handle->AsString()))
                ++badReads;
            handle->BeginEdit();
            handle->SetCaption("h" + std::to_string(i % 4));
            handle->EndEdit();
        }
    });

    mainLike.join();
    workerLike.join();
    binder.join();
    stop = true;
    for (auto& t : readers)
        t.join();

    EXPECT_EQ(badReads.load(), 0);
    EXPECT_GT(notifications.load(), 0);
    EXPECT_TRUE(IsWritten(own->AsString()));
    EXPECT_TRUE(own->SharesDataWith(*group));
}

TEST(ParamStress, LookupsAndCreationFromManyThreads)
{
    InMemoryParamMan manager;
    manager.ChangeClientID("CLIENT_1");
    for (int i = 0; i < 20; ++i)
        manager.Store("GLOBAL", "G" + std::to_string(i), std::to_string(i));

    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
            {
                int i = (round + t) % 20;
                TAppParam* g = manager.GetParam("G" + std::to_string(i), 15);
                if (g->AsInteger(-1) < 0)
                    ++wrong;
                TAppParam* made = manager.GetOrSetParam("M" + std::to_string(i), "1", "", "", 79);
                if (made == pVoidParam)
                    ++wrong;
                manager.SetParam("C" + std::to_string(i), round, PARAM_CACHE);
                if (round % 50 == 0)
                    manager.Poll();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Each name once per domain: 20 global values with a group and an own entry each, 20 group
    // defaults with their own entries, 20 cache values.
    EXPECT_EQ(manager.CacheSize(), 60u + 40u + 20u);
}

} // namespace
