#pragma once
// The simulated wheel's game: rounds that run through their phases on the clock (starting, bets
// open, bets closed, ball thrown, win number, finishing), the jackpot levels with a "WIN" now and
// then, and the controller's game-state and cylinder-state replies built from them.

#include <XmlRpc.h>

#include <cstdint>
#include <deque>
#include <string>

struct TWheelGameOptions
{
    int StartMs = 1000;        // phase 20
    int BetsMs = 20000;        // phase 22, bets open
    int ClosedMs = 3000;       // phase 30, bets closed
    int SpinMs = 4000;         // phase 31, ball thrown
    int ResultMs = 5000;       // phase 35, win number shown
    int FinishMs = 2000;       // phase 40, finishing
    int JackpotWinEvery = 4;   // every n-th round one level shows "WIN"; 0: never
    unsigned Seed = 1;
    bool DoubleZero = false;
};

class TWheelGame
{
public:
    explicit TWheelGame(const TWheelGameOptions& options);

    // Moves the rounds along to the given time (milliseconds since the simulator started).
    void Advance(int64_t nowMs);

    XmlRpc::XmlRpcValue GameState() const;
    XmlRpc::XmlRpcValue CylinderState() const;

    // Overrides the reported phase (for instance 100 to ask for a restart); -1 resumes the rounds.
    void ForcePhase(int phase) { mForcedPhase = phase; }
    void SetDoors(int bits) { mDoors = bits & 0xFF; }

    int Phase() const;
    int64_t GameId() const { return mGameId; }
    bool DoubleZero() const { return mOptions.DoubleZero; }

    static const int kNoWinNumber = 65535;
    static const int kLevels = 4;

private:
    int RoundLengthMs() const;
    void StartRound(int64_t startMs);
    unsigned Random();
    int WinningLevel() const;

    TWheelGameOptions mOptions;
    unsigned mRandom;
    int64_t mRoundStartMs = 0;
    int64_t mNowMs = 0;
    int64_t mRoundIndex = -1;
    int64_t mGameId = 1000;
    int mWinNumber = kNoWinNumber;   // drawn at the start of a round, shown from phase 35 on
    int mLuckyNumber = 7;
    int64_t mPots[kLevels] = {};
    int64_t mReloads[kLevels] = {};
    int mForcedPhase = -1;
    int mDoors = 0;
    std::deque<int> mHistory;
};
