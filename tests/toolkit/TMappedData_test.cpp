#include "TMappedData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Resource
{
    std::string name;
};

// A cache whose resources can be told to fail, counting every creation per name.
class FakeCache : public TMappedData<Resource*>
{
public:
    ~FakeCache()
    {
        for (auto& e : mMappedData)
            delete e.Data;
    }

    Resource* Get(const std::string& name) { return GetData(name); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const auto& e : mMappedData)
            out.push_back(e.Name);
        return out;
    }

    std::map<std::string, int> created;
    std::string failing;

protected:
    Resource* CreateNew(const std::string& name) override
    {
        ++created[name];
        if (name == failing)
            return nullptr;
        return new Resource{name};
    }
};
} // namespace

TEST(TMappedData, CachedNameIsCreatedOnceAndKeptSorted)
{
    FakeCache cache;
    Resource* b = cache.Get("b.png");
    Resource* a = cache.Get("a.png");
    Resource* c = cache.Get("c.png");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("b.png", b->name);
    EXPECT_EQ(b, cache.Get("b.png"));
    EXPECT_EQ(a, cache.Get("a.png"));
    EXPECT_EQ(c, cache.Get("c.png"));
    EXPECT_EQ(1, cache.created["a.png"]);
    EXPECT_EQ(1, cache.created["b.png"]);
    EXPECT_EQ(1, cache.created["c.png"]);
    EXPECT_EQ((std::vector<std::string>{"a.png", "b.png", "c.png"}), cache.Names());
}

TEST(TMappedData, FailedCreationIsRetriedAndStoresNothing)
{
    FakeCache cache;
    cache.Get("ok.png");
    cache.failing = "missing.png";
    EXPECT_EQ(nullptr, cache.Get("missing.png"));
    EXPECT_EQ(nullptr, cache.Get("missing.png"));
    EXPECT_EQ(2, cache.created["missing.png"]);
    EXPECT_EQ((std::vector<std::string>{"ok.png"}), cache.Names());

    // Once it can be made, it is cached like any other.
    cache.failing.clear();
    Resource* now = cache.Get("missing.png");
    ASSERT_NE(nullptr, now);
    EXPECT_EQ(now, cache.Get("missing.png"));
    EXPECT_EQ(3, cache.created["missing.png"]);
}

TEST(TMappedData, NamesAreComparedByteForByte)
{
    FakeCache cache;
    Resource* lower = cache.Get("img.png");
    Resource* upper = cache.Get("IMG.png");
    Resource* prefix = cache.Get("img");
    EXPECT_NE(lower, upper);
    EXPECT_NE(lower, prefix);
    EXPECT_EQ((std::vector<std::string>{"IMG.png", "img", "img.png"}), cache.Names());
}
