#pragma once
// The games a terminal can offer: a number, a name and a kind per game, looked up by name or number.
// Game numbers run from 0 to 1000; slot 0 is the menu and slot 1 the top screen, which are not games.
// The registry is plain global data without a lock: it is filled on one thread before it is read.

#include <array>
#include <functional>
#include <map>
#include <string>

enum GameTypes
{
    GAMETYPE_NULL_TYPE = 0,
    GAMETYPE_MENU = 1,
    GAMETYPE_TOPSCREEN = 2,
    GAMETYPE_ROULETTE = 3,
    GAMETYPE_MIRVANO_SLOTGAME = 4,
};

// Kind texts to kinds; the empty kind has no text.
extern const std::map<std::string, GameTypes> GameTypeStrings;

// The kind of an exact kind text; GAMETYPE_NULL_TYPE for any other text.
GameTypes parseGameType(const std::string& typeName);
// The text of a kind; "" for a kind without one.
std::string getTypeName(GameTypes type);

struct GameRegistryEntry
{
    int ID = -1;
    std::string name;
    GameTypes type = GAMETYPE_NULL_TYPE;

    GameRegistryEntry() = default;
    GameRegistryEntry(int id, const std::string& gameName, GameTypes gameType)
        : ID(id), name(gameName), type(gameType)
    {
    }

    bool operator==(const GameRegistryEntry& other) const
    {
        return type == other.type && ID == other.ID && name == other.name;
    }
    bool operator!=(const GameRegistryEntry& other) const { return !(*this == other); }

    // Empties the registry but for the menu (slot 0) and the top screen (slot 1, named "TopScreen").
    static void Init();
    // False for a number outside 0..1000, a slot already holding a kind, or an unknown kind text.
    // Otherwise fills the slot and maps the name to it (a name already mapped keeps its first slot).
    static bool RegisterGame(int gameID, const std::string& gameName, const std::string& gameType);
    // The entry mapped under the name, or GAME_NULL.
    static GameRegistryEntry findGameByName(const std::string& gameName);
    // The first mapped entry in name order with that number, or GAME_NULL.
    static GameRegistryEntry findGameByID(int gameID);
    // Calls the function for each mapped game (kind GAMETYPE_ROULETTE or above) in name order until it
    // returns false.
    static void forEachGame(const std::function<bool(const GameRegistryEntry&)>& visit);
};

// The answer of a failed look-up, the menu and the top screen.
extern const GameRegistryEntry GAME_NULL;
extern const GameRegistryEntry GAME_MENU;
extern const GameRegistryEntry GAME_TOPSCREEN;

constexpr int MAX_GAME_ID = 1000;

// Slots by game number, and game names to their slots.
extern std::array<GameRegistryEntry, MAX_GAME_ID + 1> AllGames;
extern std::map<std::string, GameRegistryEntry*> AllGamesMap;
