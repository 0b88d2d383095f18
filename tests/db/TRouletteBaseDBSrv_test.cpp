// The statistics queries of the display against the real server: win-number history, hot and cold
// numbers and percentages of one wheel's recent games.
#include "ServiceTaskTest.h"
#include "TRouletteBaseDBSrv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

class RouletteStatistics : public kivra_test::ServiceTaskTest<TRouletteBaseDBSrv>
{
protected:
    // Games of a wheel in this order (oldest first); -1 is a game without a number yet.
    void AddGames(const std::string& wheel, const std::vector<int>& numbers)
    {
        for (int number : numbers)
            probe.Execute("INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES "
                          "(NEXT VALUE FOR GEN_GAME_ID, '" + wheel + "', " + std::to_string(number) +
                          ", CURRENT_TIMESTAMP)");
        NextTask();
    }
};

TEST_F(RouletteStatistics, HistoryComesOldestFirstFromTheWheelsLastGames)
{
    AddGames("RNG_1", {5, 17});
    AddGames("RNG_2", {9, 9});
    AddGames("RNG_1", {0, -1, 37, 22});

    std::vector<int> numbers{99}, games{99};
    ASSERT_EQ(0, service.LoadWinNums(3, "RNG_1", numbers, games));
    EXPECT_EQ((std::vector<int>{0, 37, 22}), numbers);
    ASSERT_EQ(3u, games.size());
    EXPECT_LT(games[0], games[1]);
    EXPECT_LT(games[1], games[2]);

    ASSERT_EQ(0, service.LoadWinNums(30, "RNG_1", numbers, games));
    EXPECT_EQ((std::vector<int>{5, 17, 0, 37, 22}), numbers) << "the newest number is the last one";
    EXPECT_EQ(5u, games.size());
}

// The numbers 36 down to 1 without those given, as the numbers without a hit lead the list.
std::vector<int> NoHitsBut(std::initializer_list<int> hit, bool withZero)
{
    std::vector<int> numbers;
    for (int n = 36; n >= (withZero ? 0 : 1); --n)
        if (std::find(hit.begin(), hit.end(), n) == hit.end())
            numbers.push_back(n);
    return numbers;
}

std::vector<int> Joined(std::vector<int> first, const std::vector<int>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Every number of the wheel is in the list, those without a hit in the window first (the coldest);
// then from the fewest hits to the most, the higher number first on ties.
TEST_F(RouletteStatistics, HotColdRunsOverEveryNumberOfTheWheelFromColdestToHottest)
{
    AddGames("RNG_1", {7, 12, 0, 7, 12, 7, 12, 7, 12, 12, 7});
    AddGames("RNG_2", {0, 0, 0});
    AddGames("RNG_3", {37, 5, 5});

    struct Case
    {
        const char* name;
        int games;
        const char* wheel;
        bool doubleZero;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"single zero", 200, "RNG_1", false, Joined(NoHitsBut({7, 12}, false), {0, 12, 7})},
        {"double zero: 00 never drawn is among the coldest", 200, "RNG_1", true,
         Joined(Joined({37}, NoHitsBut({7, 12}, false)), {0, 12, 7})},
        {"the window: only the last two games count", 2, "RNG_1", false, Joined(NoHitsBut({7, 12}, true), {12, 7})},
        {"00 drawn", 200, "RNG_3", true, Joined(NoHitsBut({5}, true), {37, 5})},
        {"00 drawn on a wheel taken for single zero still counts", 200, "RNG_3", false,
         Joined(NoHitsBut({5}, true), {37, 5})},
        {"a wheel without games shows nothing", 200, "RNG_9", true, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> hotCold{99};
        ASSERT_EQ(0, service.LoadHotCold(c.games, c.wheel, hotCold, c.doubleZero)) << c.name;
        EXPECT_EQ(c.order, hotCold) << c.name;
    }
}

TEST_F(RouletteStatistics, PercentagesOfKnownGames)
{
    // The last six: red 1 and 3, black 2 and 4, green 0 and the double zero; 13 is older.
    AddGames("RNG_1", {13, 1, 2, 0, 3, 37, 4});
    double red = -1, black = -1, green = -1, odd = -1, even = -1, zero = -1;
    bool found = false;
    ASSERT_EQ(0, service.GetWinNumberStatistics(6, red, black, green, odd, even, zero, "RNG_1", &found));
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(100.0 * 2 / 6, red);
    EXPECT_DOUBLE_EQ(100.0 * 2 / 6, black);
    EXPECT_DOUBLE_EQ(100.0 * 2 / 6, green);
    EXPECT_DOUBLE_EQ(100.0 * 2 / 6, odd);
    EXPECT_DOUBLE_EQ(100.0 * 2 / 6, even);
    EXPECT_DOUBLE_EQ(100.0 * 2 / 6, zero);
}

TEST_F(RouletteStatistics, AWheelWithoutGamesGivesEmptyListsAndLeavesThePercentages)
{
    AddGames("RNG_1", {3, 4});
    std::vector<int> numbers{1, 2}, games{1, 2}, hotCold{1, 2};
    EXPECT_EQ(0, service.LoadWinNums(30, "RNG_9", numbers, games));
    EXPECT_TRUE(numbers.empty());
    EXPECT_TRUE(games.empty());
    EXPECT_EQ(0, service.LoadHotCold(200, "RNG_9", hotCold, false));
    EXPECT_TRUE(hotCold.empty());

    double red = -1, black = -2, green = -3, odd = -4, even = -5, zero = -6;
    EXPECT_EQ(0, service.GetWinNumberStatistics(201, red, black, green, odd, even, zero, "RNG_9"));
    EXPECT_EQ((std::vector<double>{-1, -2, -3, -4, -5, -6}), (std::vector<double>{red, black, green, odd, even, zero}));
    // The caller is told that there is no percentage to show.
    bool found = true;
    EXPECT_EQ(0, service.GetWinNumberStatistics(201, red, black, green, odd, even, zero, "RNG_9", &found));
    EXPECT_FALSE(found);
    probe.Execute("DELETE FROM GAMES");
    NextTask();
    found = true;
    EXPECT_EQ(0, service.GetWinNumberStatistics(201, red, black, green, odd, even, zero, "RNG_1", &found));
    EXPECT_FALSE(found) << "an empty game table";
}

TEST_F(RouletteStatistics, AQueryThatCannotRunKeepsTheEarlierResults)
{
    AddGames("RNG_1", {3, 4});
    probe.Execute("DROP PROCEDURE C_WIN_NUM_STAT");
    probe.Execute("DROP PROCEDURE C_WIN_NUM_HIST2");
    std::vector<int> numbers{1}, games{2}, hotCold{3};
    EXPECT_THROW(service.LoadWinNums(30, "RNG_1", numbers, games), IBPP::Exception)
        << "the worker handles the history's errors";
    EXPECT_EQ(std::vector<int>{1}, numbers);
    EXPECT_EQ(std::vector<int>{2}, games);

    EXPECT_EQ(-4, service.LoadHotCold(200, "RNG_1", hotCold, false));
    EXPECT_EQ(std::vector<int>{3}, hotCold);

    double red = -1, black = -1, green = -1, odd = -1, even = -1, zero = -1;
    EXPECT_EQ(-4, service.GetWinNumberStatistics(201, red, black, green, odd, even, zero, "RNG_1"));
    EXPECT_EQ(-1, red);
}

TEST_F(RouletteStatistics, AFailureWhileReadingEndsTheQuery)
{
    AddGames("RNG_1", {3, 4});
    // The procedures take wheel identifiers of up to 64 characters; they run while rows are read.
    const std::string tooLong(100, 'R');
    std::vector<int> numbers{1}, games{2}, hotCold{3};
    EXPECT_THROW(service.LoadWinNums(30, tooLong, numbers, games), IBPP::Exception);
    EXPECT_TRUE(numbers.empty()) << "what was read before the failure: nothing";
    EXPECT_EQ(-4, service.LoadHotCold(200, tooLong, hotCold, false));
    double red = -1, black = -1, green = -1, odd = -1, even = -1, zero = -1;
    EXPECT_EQ(-4, service.GetWinNumberStatistics(201, red, black, green, odd, even, zero, tooLong));
    EXPECT_EQ(-1, red);
}

} // namespace
