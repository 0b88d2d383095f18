/*
 * Checks a process-wide table of games, held in numbered slots with a map from name to slot beside
 * it. Registration fills a slot and maps its name, and both lookups and the walk over games go
 * through the names. A slot can therefore be filled and still not be found. Init restores the
 * starting entries, and the fixture calls it before each of its cases because the tables are
 * global.
 */
#include <gtest/gtest.h>

#include "GameRegistryEntry.h"

#include <string>
#include <vector>

namespace
{

class GameRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { GameRegistryEntry::Init(); }

    // Collects the names in the order of the walk; returning true asks for the next game.
    static std::vector<std::string> GamesInOrder()
    {
        std::vector<std::string> names;
        GameRegistryEntry::forEachGame([&](const GameRegistryEntry& game) {
            names.push_back(game.name);
            return true;
        });
        return names;
    }
};

} // namespace

// Kind texts are matched without trimming or case folding, and whatever does not match becomes the
// null kind.
TEST(GameKinds, TextsAreExactAndTheEmptyKindHasNone)
{
    const std::vector<std::pair<std::string, GameTypes>> cases = {
        {"MENU", GAMETYPE_MENU},
        {"TOPSCREEN", GAMETYPE_TOPSCREEN},
        {"ROULETTE", GAMETYPE_ROULETTE},
        {"MIRVANO_SLOTGAME", GAMETYPE_MIRVANO_SLOTGAME},
        {"roulette", GAMETYPE_NULL_TYPE},
        {" ROULETTE", GAMETYPE_NULL_TYPE},
        {"", GAMETYPE_NULL_TYPE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseGameType(c.first), c.second) << "'" << c.first << "'";
    for (GameTypes kind : {GAMETYPE_MENU, GAMETYPE_TOPSCREEN, GAMETYPE_ROULETTE, GAMETYPE_MIRVANO_SLOTGAME})
        EXPECT_EQ(parseGameType(getTypeName(kind)), kind);
    EXPECT_EQ(getTypeName(GAMETYPE_NULL_TYPE), "");
    // A value outside the named kinds must give an empty text too.
    EXPECT_EQ(getTypeName(static_cast<GameTypes>(9)), "");
}

// A plain TEST on purpose: the fixture would call Init and fill the first slots.
TEST(GameRegistryAtStart, HoldsOnlyEmptySlotsAndTheFixedEntries)
{
    // Nothing in this process has called Init yet (each case runs in its own process, and this one
    // comes before the fixture cases): every slot is a new entry and no name is mapped.
    EXPECT_TRUE(AllGamesMap.empty());
    EXPECT_EQ(AllGames[0], GAME_NULL);
    // The highest number is itself a valid index, so the table has room for MAX_GAME_ID + 1
    // entries.
    EXPECT_EQ(AllGames[MAX_GAME_ID], GAME_NULL);
    EXPECT_EQ(GameRegistryEntry::findGameByName("TopScreen"), GAME_NULL);

    EXPECT_EQ(GAME_MENU, GameRegistryEntry(0, "", GAMETYPE_MENU));
    EXPECT_EQ(GAME_TOPSCREEN, GameRegistryEntry(1, "TopScreen", GAMETYPE_TOPSCREEN));
    // Equality also looks at kind and name; sharing the number -1 does not make an entry equal to
    // GAME_NULL.
    EXPECT_NE(GAME_NULL, GameRegistryEntry(-1, "", GAMETYPE_MENU));
    EXPECT_NE(GAME_NULL, GameRegistryEntry(-1, "x", GAMETYPE_NULL_TYPE));
}

TEST_F(GameRegistryTest, InitKeepsMenuAndTopScreenWhichAreNotGames)
{
    EXPECT_EQ(AllGames[0], GAME_MENU);
    EXPECT_EQ(AllGames[1], GAME_TOPSCREEN);
    EXPECT_EQ(GameRegistryEntry::findGameByName("TopScreen").ID, 1);
    EXPECT_EQ(GameRegistryEntry::findGameByID(1), GAME_TOPSCREEN);
    EXPECT_EQ(GameRegistryEntry::findGameByID(0), GAME_NULL); // the menu has no name to be found by
    // TopScreen is mapped by name, but the walk passes over it because of its kind.
    EXPECT_TRUE(GamesInOrder().empty());
    // Neither slot can be taken over.
    EXPECT_FALSE(GameRegistryEntry::RegisterGame(0, "Menu", "ROULETTE"));
    EXPECT_FALSE(GameRegistryEntry::RegisterGame(1, "Top", "ROULETTE"));
}

TEST_F(GameRegistryTest, RegistrationRefusesBadNumbersTakenSlotsAndUnknownKinds)
{
    struct Case
    {
        int id;
        const char* name;
        const char* kind;
        bool accepted;
    };
    // The rows share one registry and depend on their order: the second is refused because the
    // first has taken slot 5. Numbers are accepted up to 1000 inclusive. A text that parses to the
    // null kind is refused, while MENU is accepted for a free slot.
    const Case cases[] = {
        {5, "Roulette", "ROULETTE", true},
        {5, "Roulette again", "ROULETTE", false},
        {-1, "Below", "ROULETTE", false},
        {1001, "Above", "ROULETTE", false},
        {1000, "Last", "MIRVANO_SLOTGAME", true},
        {6, "Lower case", "roulette", false},
        {7, "No kind", "", false},
        {2, "Menu too", "MENU", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameRegistryEntry::RegisterGame(c.id, c.name, c.kind), c.accepted) << c.id << " " << c.name;

    EXPECT_EQ(GameRegistryEntry::findGameByName("Roulette"), GameRegistryEntry(5, "Roulette", GAMETYPE_ROULETTE));
    EXPECT_EQ(GameRegistryEntry::findGameByID(1000).name, "Last");
    // Refused registrations leave no trace.
    for (const char* name : {"Roulette again", "Below", "Above", "Lower case", "No kind"})
        EXPECT_EQ(GameRegistryEntry::findGameByName(name), GAME_NULL) << name;
    // The refusal for an unknown kind must come before the slot is written.
    EXPECT_EQ(AllGames[6], GAME_NULL);
    EXPECT_EQ(GameRegistryEntry::findGameByID(6), GAME_NULL);
}

TEST_F(GameRegistryTest, GamesAreWalkedInNameOrderUntilTheVisitorStops)
{
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(10, "Zeta", "ROULETTE"));
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(11, "Alpha", "MIRVANO_SLOTGAME"));
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(12, "Mid", "ROULETTE"));
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(13, "Board", "TOPSCREEN")); // not a game

    EXPECT_EQ(GamesInOrder(), (std::vector<std::string>{"Alpha", "Mid", "Zeta"}));

    std::vector<int> visited;
    GameRegistryEntry::forEachGame([&](const GameRegistryEntry& game) {
        visited.push_back(game.ID);
        // The game for which the visitor returns false has already been visited: Alpha (11) and
        // Mid (12) are noted, Zeta (10) is not reached.
        return game.name != "Mid";
    });
    EXPECT_EQ(visited, (std::vector<int>{11, 12}));
}

TEST_F(GameRegistryTest, ANameKeepsItsFirstSlot)
{
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(20, "Roulette", "ROULETTE"));
    // The second slot is filled, but the name still finds the first.
    EXPECT_TRUE(GameRegistryEntry::RegisterGame(21, "Roulette", "MIRVANO_SLOTGAME"));
    EXPECT_EQ(AllGames[21], GameRegistryEntry(21, "Roulette", GAMETYPE_MIRVANO_SLOTGAME));
    EXPECT_EQ(GameRegistryEntry::findGameByName("Roulette").ID, 20);
    // The search by number runs over the mapped names, so slot 21 is not found although it holds
    // an entry.
    EXPECT_EQ(GameRegistryEntry::findGameByID(21), GAME_NULL);
    // For the same reason the walk sees one game, not two.
    EXPECT_EQ(GamesInOrder().size(), 1u);
}

TEST_F(GameRegistryTest, FindingByNumberTakesTheFirstNameInOrder)
{
    // Two names on one number can only come from entries changed in place.
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(30, "Beta", "ROULETTE"));
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(31, "Alpha", "ROULETTE"));
    // Slot 31 now claims number 30. The search compares the number stored in the entry, and Alpha
    // comes before Beta.
    AllGames[31].ID = 30;
    EXPECT_EQ(GameRegistryEntry::findGameByID(30).name, "Alpha");
}

TEST_F(GameRegistryTest, InitAgainForgetsEveryGame)
{
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(5, "Roulette", "ROULETTE"));
    GameRegistryEntry::Init();

    EXPECT_EQ(GameRegistryEntry::findGameByName("Roulette"), GAME_NULL);
    // The one name left is TopScreen, which Init maps again.
    EXPECT_EQ(AllGamesMap.size(), 1u);
    // Name and slot are free again, and the name finds the new game.
    ASSERT_TRUE(GameRegistryEntry::RegisterGame(6, "Roulette", "ROULETTE"));
    EXPECT_EQ(GameRegistryEntry::findGameByName("Roulette").ID, 6);
    EXPECT_TRUE(GameRegistryEntry::RegisterGame(5, "Other", "ROULETTE"));
    EXPECT_EQ(GamesInOrder(), (std::vector<std::string>{"Other", "Roulette"}));
}
