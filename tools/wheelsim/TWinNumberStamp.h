#pragma once
// Notes the moment a game-state reply first carries a round's win number, for measuring how long a
// screen takes to show it: one line "<ms> <game id> <win number>" per round, the milliseconds on the
// system's monotonic clock (the clock the bench's frame counter stamps frames with).

#include "TRpcHttpServer.h"

#include <cstdio>
#include <string>

class TWinNumberStamp
{
public:
    // Lines go to the file at `path` (created anew); an empty path stamps nothing.
    explicit TWinNumberStamp(const std::string& path);
    ~TWinNumberStamp();
    TWinNumberStamp(const TWinNumberStamp&) = delete;
    TWinNumberStamp& operator=(const TWinNumberStamp&) = delete;

    // An answer about to go out for a call of `method`.
    void Note(const std::string& method, const TRpcAnswer& answer);

private:
    std::FILE* mFile = nullptr;
    int mGameId = -1;
};
