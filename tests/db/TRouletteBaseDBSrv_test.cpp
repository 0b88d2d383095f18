// The statistics queries of the display against the real server: win-number history, hot and cold
// numbers and percentages of one wheel's recent games.
#include "ServiceTaskTest.h"
#include "TRouletteBaseDBSrv.h"

#include <gtest/gtest.h>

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

TEST_F(RouletteStatistics, HotColdRunsFromColdestToHottestHigherNumberFirstOnTies)
{
    AddGames("RNG_1", {7, 12, 0, 7, 12, 7, 12, 7, 12, 12, 7});
    AddGames("RNG_2", {0, 0, 0});

    std::vector<int> hotCold{99};
    ASSERT_EQ(0, service.LoadHotCold(200, "RNG_1", hotCold));
    EXPECT_EQ((std::vector<int>{0, 12, 7}), hotCold);

    ASSERT_EQ(0, service.LoadHotCold(2, "RNG_1", hotCold));
    EXPECT_EQ((std::vector<int>{12, 7}), hotCold) << "only the last two games count";
}

TEST_F(RouletteStatistics, PercentagesOfKnownGames)
{
    // The last six: red 1 and 3, black 2 and 4, green 0 and the double zero; 13 is older.
    AddGames("RNG_1", {13, 1, 2, 0, 3, 37, 4});
    double red = -1, black = -1, green = -1, odd = -1, even = -1, zero = -1;
    ASSERT_EQ(0, service.GetWinNumberStatistics(6, red, black, green, odd, even, zero, "RNG_1"));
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
    EXPECT_EQ(0, service.LoadHotCold(200, "RNG_9", hotCold));
    EXPECT_TRUE(hotCold.empty());

    double red = -1, black = -2, green = -3, odd = -4, even = -5, zero = -6;
    EXPECT_EQ(0, service.GetWinNumberStatistics(201, red, black, green, odd, even, zero, "RNG_9"));
    EXPECT_EQ((std::vector<double>{-1, -2, -3, -4, -5, -6}), (std::vector<double>{red, black, green, odd, even, zero}));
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

    EXPECT_EQ(-4, service.LoadHotCold(200, "RNG_1", hotCold));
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
    EXPECT_EQ(-4, service.LoadHotCold(200, tooLong, hotCold));
    double red = -1, black = -1, green = -1, odd = -1, even = -1, zero = -1;
    EXPECT_EQ(-4, service.GetWinNumberStatistics(201, red, black, green, odd, even, zero, tooLong));
    EXPECT_EQ(-1, red);
}

} // namespace
