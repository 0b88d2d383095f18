// What a catch-all handler caught: said with its place, type and text, at most once a minute for
// each place and type (tick clock), and counted every time.
#include "CaughtExceptions.h"

#include "FakeClock.h"
#include "ToolkitLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Collect is a free function without an object to write to, so what it receives goes into these
// globals, which the fixture empties for each test.
std::vector<std::string> gLines;
std::vector<uint32_t> gLevels;

void Collect(uint32_t level, const std::string& text)
{
    gLevels.push_back(level);
    gLines.push_back(text);
}

// Not derived from std::exception and without a text, so the report can give nothing but its type
// name.
struct CustomFault
{
    int code;
};

class CaughtExceptions : public ::testing::Test
{
protected:
    // The clock member is already constructed when this body runs. Forgetting earlier reports
    // matters because a kind reported by a previous test could otherwise still be within its
    // minute and stay silent.
    CaughtExceptions()
    {
        gLines.clear();
        gLevels.clear();
        MyUtils::ForgetCaughtReports();
        MyUtils::ConnectLog(&Collect);
    }
    // Later tests in the same program must not go on writing to Collect.
    ~CaughtExceptions() override { MyUtils::ConnectLog(nullptr); }

    // Throws what thrower throws and reports it from a catch-all.
    static void Catch(const std::function<void()>& thrower, const std::string& place, const std::string& detail = "")
    {
        try
        {
            thrower();
        }
        catch (...)
        {
            // The exception is not passed on, so this call has to be made while the handler is
            // still active.
            MyUtils::ReportCaught(place, detail);
        }
    }

    FakeClock clock{5000};
};

TEST_F(CaughtExceptions, TheLineNamesThePlaceTheTextAndTheType)
{
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        std::string line;
    };
    // A standard exception gives text and type, a thrown string its text alone, and anything else
    // its type alone.
    const std::vector<Case> cases = {
        {"standard", [] { throw std::runtime_error("disk gone"); }, "update: disk gone (std::runtime_error)"},
        {"string literal", [] { throw "bad text"; }, "update: bad text"},
        {"string object", [] { throw std::string("a string"); }, "update: a string"},
        {"number", [] { throw 7; }, "update: an exception of type int"},
        {"own type", [] { throw CustomFault{3}; }, "update: an exception of type (anonymous namespace)::CustomFault"},
    };
    for (const Case& c : cases)
    {
        // The clock stands still between the cases. Each still gets its line because the five
        // types differ.
        gLines.clear();
        Catch(c.thrower, "update");
        ASSERT_EQ(1u, gLines.size()) << c.name;
        EXPECT_EQ(c.line, gLines[0]) << c.name;
        EXPECT_EQ(MyUtils::kCaughtReportLevel, gLevels.back());
    }
    // Outside a handler there is no current exception to describe.
    EXPECT_EQ("no exception", MyUtils::CaughtText());
}

TEST_F(CaughtExceptions, OneLineAMinuteForEachPlaceAndTypeAndEveryOneCounted)
{
    // Compared as a difference, so the starting value of the counter does not matter.
    const uint64_t before = MyUtils::CaughtCount();
    auto fail = [] { throw std::runtime_error("stale"); };
    auto odd = [] { throw 1; };
    // Every 20 ms for a little more than a minute, as an update that throws each time would.
    for (int i = 0; i < 3001; ++i)
    {
        Catch(fail, "update", "round " + std::to_string(i));
        clock.Advance(20);
    }
    // Round 0 is reported at once. Round 2999 comes 59980 ms later and is still held back; round
    // 3000 comes at 60000 ms and is reported, with rounds 1 to 2999 as the 2999 in between.
    ASSERT_EQ(2u, gLines.size());
    EXPECT_EQ("update round 0: stale (std::runtime_error)", gLines[0]) << "the detail is said, not keyed";
    EXPECT_EQ("update round 3000: stale (std::runtime_error) (2999 more of this kind since its last line)",
              gLines[1]);

    Catch(odd, "update");
    Catch(fail, "draw");
    Catch(fail, "draw");
    // The second "draw" falls into the minute of the first and adds no line: 2 + 1 + 1 = 4.
    ASSERT_EQ(4u, gLines.size()) << "another type or another place is another kind";
    EXPECT_EQ("update: an exception of type int", gLines[2]);
    EXPECT_EQ("draw: stale (std::runtime_error)", gLines[3]);
    // 3001 rounds and the three single calls, whether they were written or not.
    EXPECT_EQ(before + 3004, MyUtils::CaughtCount());
}

TEST_F(CaughtExceptions, WithoutALogTheyAreOnlyCounted)
{
    // Undoes the connection made by the fixture.
    MyUtils::ConnectLog(nullptr);
    const uint64_t before = MyUtils::CaughtCount();
    Catch([] { throw 2; }, "quiet");
    EXPECT_TRUE(gLines.empty());
    EXPECT_EQ(before + 1, MyUtils::CaughtCount());
}

} // namespace
