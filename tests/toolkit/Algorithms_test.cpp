/*
 * Tests insert_sorted and binary_search on std::list, with plain structs, a two-part key and
 * pointers as elements. Each test builds a list through insert_sorted and then checks its order,
 * its searches or both. The search comparison must follow the same order as the one used for
 * inserting.
 */
#include "Algorithms.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace
{
// The tag tells elements of equal name apart, which the order itself ignores.
struct Named
{
    std::string name;
    int tag;
};

bool ByName(const Named& a, const Named& b)
{
    return a.name < b.name;
}

// The key comes first, but the sign describes the element: negative when it sorts before the key.
// For key "b", element "a" gives a negative value and "d" a positive one.
int CompareName(const std::string& key, const Named& e)
{
    return e.name.compare(key);
}

std::vector<std::string> Order(const std::list<Named>& list)
{
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back(e.name + std::to_string(e.tag));
    return out;
}
} // namespace

TEST(Algorithms, EqualElementsKeepInsertionOrderAndTheLastIsFound)
{
    std::list<Named> list;
    auto first = insert_sorted(list, Named{"b", 1}, ByName);
    EXPECT_EQ(1, first->tag);
    insert_sorted(list, Named{"a", 2}, ByName);
    auto last = insert_sorted(list, Named{"b", 3}, ByName);
    EXPECT_EQ(3, last->tag);
    EXPECT_EQ((std::vector<std::string>{"a2", "b1", "b3"}), Order(list));

    // Both b1 and b3 match; the search must give the later one.
    auto found = binary_search<Named, std::string>(list, "b", CompareName);
    ASSERT_NE(list.end(), found);
    EXPECT_EQ(3, found->tag);
}

TEST(Algorithms, SearchMissesGiveEnd)
{
    std::list<Named> empty;
    EXPECT_EQ(empty.end(), (binary_search<Named, std::string>(empty, "a", CompareName)));

    std::list<Named> list;
    // Inserted out of order, the list becomes b, d, f. The keys a, c, e and g then miss before,
    // between and after the elements.
    for (const char* n : {"d", "b", "f"})
        insert_sorted(list, Named{n, 0}, ByName);

    struct Case
    {
        std::string key;
        bool found;
    };
    for (const Case& c : std::vector<Case>{{"a", false}, {"b", true}, {"c", false}, {"d", true},
                                           {"e", false}, {"f", true}, {"g", false}, {"", false}})
    {
        auto it = binary_search<Named, std::string>(list, c.key, CompareName);
        if (c.found)
        {
            ASSERT_NE(list.end(), it) << c.key;
            EXPECT_EQ(c.key, it->name);
        }
        else
        {
            EXPECT_EQ(list.end(), it) << c.key;
        }
    }
}

TEST(Algorithms, NameAndDomainKeyFindsEachEntryExactly)
{
    struct Param
    {
        std::string name;
        int domain;
    };
    auto less = [](const Param& a, const Param& b) {
        int c = a.name.compare(b.name);
        return c != 0 ? c < 0 : a.domain < b.domain;
    };
    std::list<Param> params;
    insert_sorted<Param>(params, Param{"FPS", 8}, less);
    insert_sorted<Param>(params, Param{"CPU_FPS", 2}, less);
    insert_sorted<Param>(params, Param{"FPS", 2}, less);
    insert_sorted<Param>(params, Param{"VSYNC", 4}, less);

    auto search = [&](const std::string& name, int wanted) {
        // The search passes only the name, so the wanted domain is captured. Names decide first,
        // then domains, as in less: wanting 2, the entry FPS 8 gives 6 and sorts after it.
        return binary_search<Param, const std::string>(params, name, [wanted](const std::string& key, const Param& p) {
            int c = p.name.compare(key);
            return c != 0 ? c : p.domain - wanted;
        });
    };
    for (int domain : {2, 8})
    {
        auto it = search("FPS", domain);
        ASSERT_NE(params.end(), it) << domain;
        EXPECT_EQ("FPS", it->name);
        EXPECT_EQ(domain, it->domain);
    }
    // Domain 4 falls between the two FPS entries, 1 before them and 16 after them; a matching name
    // alone must not be enough.
    EXPECT_EQ(params.end(), search("FPS", 4));
    EXPECT_EQ(params.end(), search("FPS", 1));
    EXPECT_EQ(params.end(), search("FPS", 16));
}

TEST(Algorithms, PointerElementsSortedByTheirName)
{
    Named x{"x", 1}, m{"m", 2}, c{"c", 3};
    std::list<Named*> list;
    // Compares the names pointed to, since the order of the addresses says nothing about the
    // names.
    auto less = [](Named* const& a, Named* const& b) { return a->name < b->name; };
    for (Named* p : {&x, &m, &c})
        insert_sorted<Named*>(list, p, less);
    std::vector<Named*> expected{&c, &m, &x};
    EXPECT_EQ(expected, std::vector<Named*>(list.begin(), list.end()));

    auto it = binary_search<Named*, std::string>(
        list, "m", [](const std::string& key, Named* const& e) { return e->name.compare(key); });
    ASSERT_NE(list.end(), it);
    EXPECT_EQ(&m, *it);
}
