/*
 * Keeps game entries in slots indexed by number, with a map from names to pointers into those
 * slots. Init comes first, because it empties everything and occupies slots 0 and 1; RegisterGame
 * then fills free slots. Look-ups and the walk over games go through the map, and look-ups return
 * copies.
 */
#include "GameRegistryEntry.h"

const std::map<std::string, GameTypes> GameTypeStrings = {
    {"MENU", GAMETYPE_MENU},
    {"TOPSCREEN", GAMETYPE_TOPSCREEN},
    {"ROULETTE", GAMETYPE_ROULETTE},
    {"MIRVANO_SLOTGAME", GAMETYPE_MIRVANO_SLOTGAME},
};

const GameRegistryEntry GAME_NULL(-1, "", GAMETYPE_NULL_TYPE);
const GameRegistryEntry GAME_MENU(0, "", GAMETYPE_MENU);
const GameRegistryEntry GAME_TOPSCREEN(1, "TopScreen", GAMETYPE_TOPSCREEN);

// The array has a fixed size, so the pointers in AllGamesMap stay valid when slots are filled.
std::array<GameRegistryEntry, MAX_GAME_ID + 1> AllGames;
std::map<std::string, GameRegistryEntry*> AllGamesMap;

GameTypes parseGameType(const std::string& typeName)
{
    auto found = GameTypeStrings.find(typeName);
    return found == GameTypeStrings.end() ? GAMETYPE_NULL_TYPE : found->second;
}

std::string getTypeName(GameTypes type)
{
    for (const auto& kind : GameTypeStrings)
        if (kind.second == type)
            return kind.first;
    return "";
}

void GameRegistryEntry::Init()
{
    AllGames.fill(GameRegistryEntry());
    // The slots were all emptied: no name may keep pointing at one.
    AllGamesMap.clear();
    // The menu takes its slot but gets no name in the map, so look-ups do not find it.
    AllGames[GAME_MENU.ID] = GAME_MENU;
    AllGames[GAME_TOPSCREEN.ID] = GAME_TOPSCREEN;
    AllGamesMap[GAME_TOPSCREEN.name] = &AllGames[GAME_TOPSCREEN.ID];
}

bool GameRegistryEntry::RegisterGame(int gameID, const std::string& gameName, const std::string& gameType)
{
    if (gameID < 0 || gameID > MAX_GAME_ID)
        return false;
    GameRegistryEntry& slot = AllGames[gameID];
    if (slot.type != GAMETYPE_NULL_TYPE)
        return false;
    const GameTypes type = parseGameType(gameType);
    if (type == GAMETYPE_NULL_TYPE)
        return false;
    slot = GameRegistryEntry(gameID, gameName, type);
    AllGamesMap.emplace(gameName, &slot);
    return true;
}

GameRegistryEntry GameRegistryEntry::findGameByName(const std::string& gameName)
{
    auto found = AllGamesMap.find(gameName);
    return found == AllGamesMap.end() ? GAME_NULL : *found->second;
}

// Searches the mapped entries instead of indexing AllGames, so after Init the number 0 gives
// GAME_NULL.
GameRegistryEntry GameRegistryEntry::findGameByID(int gameID)
{
    for (const auto& mapped : AllGamesMap)
        if (mapped.second->ID == gameID)
            return *mapped.second;
    return GAME_NULL;
}

void GameRegistryEntry::forEachGame(const std::function<bool(const GameRegistryEntry&)>& visit)
{
    // The top screen is mapped too; the kind check keeps it from the visitor.
    for (const auto& mapped : AllGamesMap)
        if (mapped.second->type >= GAMETYPE_ROULETTE && !visit(*mapped.second))
            return;
}
