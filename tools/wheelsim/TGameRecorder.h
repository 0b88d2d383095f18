#pragma once
// What the hall's controller writes into the game database: a row per game (opened at the start of
// a round, its win number once drawn), the table's bets into the jackpots, a jackpot struck and
// started again, and the pots read back. The login comes from the caller (the environment), the
// server and the database from the command line; every statement binds its values.

#include "ibpp.h"

#include <cstdint>
#include <string>

struct TJackpotLevel
{
    int64_t PotCents = 0;
    int64_t ReloadCents = 0;
    std::string Status = "OFF";   // "ACTIVE", "DISABLED", "WIN"; "OFF" for a level that is not played
};

class TGameRecorder
{
public:
    TGameRecorder(std::string server, std::string database, std::string user, std::string password,
                  std::string wheelId);

    // A server address on loopback: "127.x.x.x" with an optional "/port".
    static bool OnLoopback(const std::string& server);

    const std::string& WheelId() const { return mWheelId; }
    // The last error, for the log; "" after a success.
    const std::string& LastError() const { return mLastError; }

    bool OpenGame(int64_t& gameId);
    bool SaveState(int64_t gameId, int step, int winNumber);
    // The jackpot levels the hall plays (its global setting JACKPOT_ENABLE, 0 to maxLevels).
    bool JackpotLevels(int maxLevels, int& levels);
    // Jackpot commands by name ("LEVEL1", ...); result and caption as the database answers them.
    bool Bet(const std::string& name, const std::string& client, int64_t cents, int& result, std::string& caption);
    bool Gamble(const std::string& name, const std::string& client, int forceWinLose, int64_t probability,
                int& result, std::string& caption, int64_t& winCents);
    bool OnOff(const std::string& name, int enabled, int& result, std::string& caption);
    bool Reset(const std::string& name, int& result, std::string& caption);
    bool SetPot(const std::string& name, int64_t cents);
    bool ReadLevel(int level, TJackpotLevel& out);

    static std::string LevelName(int level) { return "LEVEL" + std::to_string(level + 1); }

private:
    // Runs work in a transaction of its own, committed at the end; false (and the connection
    // dropped, to be made again next time) on any database error.
    template <class Work>
    bool Run(const char* what, Work work);

    std::string mServer, mDatabase, mUser, mPassword, mWheelId;
    IBPP::Database mDb;
    std::string mLastError;
};
