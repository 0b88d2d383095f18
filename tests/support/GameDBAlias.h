#pragma once
// Points the server's alias of the game database ("ROULETTE_DATA.GDB", the name the billboard
// connects to) at one test's database for the life of the object, then puts the previous entry
// back. The alias exists once per machine, so holders take turns: the constructor waits for a lock
// that every holder in every process takes.
//
// The server notices a changed alias file only when its modification time moves on by a whole
// second, so each change waits for the next second first.

#include <string>

class GameDBAlias
{
public:
    static const char* const ALIAS; // "ROULETTE_DATA.GDB"

    explicit GameDBAlias(const std::string& databaseFile);
    ~GameDBAlias();
    GameDBAlias(const GameDBAlias&) = delete;
    GameDBAlias& operator=(const GameDBAlias&) = delete;

private:
    // Replaces the alias line (or removes it for an empty target).
    static void WriteAlias(const std::string& target);

    int mLockFd = -1;
    std::string mPrevious; // the earlier target, "" when there was none
};
