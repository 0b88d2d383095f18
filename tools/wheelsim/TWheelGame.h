#pragma once
// The simulated wheel's game: rounds that run through every phase on the clock (starting, bets
// open with their announcement, bets closed, ball thrown, win number, finishing), the commands a
// hall sends to its controller (pause, next phase, finish with a number, ...), one to three jackpot
// levels whose pots grow with the table's bets and are struck now and then, and the controller's
// game-state and cylinder-state replies built from all of it. With a recorder the games and the
// jackpots are kept in the game database the way the hall's controller keeps them, and the pots
// shown are the database's.

#include "TGameRecorder.h"

#include <XmlRpc.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct TWheelGameOptions
{
    int StartMs = 1000;        // phase 20, starting the game
    int OpenMs = 1000;         // phase 21, bets open (announced)
    int BetsMs = 20000;        // phases 22 to 24, bets open (23 and 24 at the end, as a controller's run on)
    // Bets go from 22 straight to 30, without the late bets phases 23 and 24.
    bool SkipLateBetPhases = false;
    int ClosedMs = 3000;       // phase 30, bets closed
    int SpinMs = 4000;         // phase 31, ball thrown
    int ResultMs = 5000;       // phase 35, win number shown
    int FinishMs = 2000;       // phase 40, finishing
    int JackpotLevels = 3;     // levels played without a game database (with one: its JACKPOT_ENABLE)
    // Every n-th round the ball finds the lucky number; 0: only by chance; below 0: never.
    int JackpotWinEvery = 4;
    int FirstStrike = 0;       // the level (1 to 3) the first struck round plays for; 0: the seed's choice
    unsigned Seed = 1;         // the same seed plays the same numbers, lucky numbers and struck levels
    bool DoubleZero = false;
};

class TWheelGame
{
public:
    explicit TWheelGame(const TWheelGameOptions& options);

    // The games are kept in this database from the next round on (null: nowhere); it must outlive
    // the game.
    void SetRecorder(TGameRecorder* recorder) { mRecorder = recorder; }

    // Moves the rounds along to the given time (milliseconds on the simulator's clock).
    void Advance(int64_t nowMs);

    XmlRpc::XmlRpcValue GameState() const;
    XmlRpc::XmlRpcValue CylinderState() const;

    // Overrides the reported phase (for instance 100 to ask for a restart); -1 resumes the rounds.
    void ForcePhase(int phase) { mForcedPhase = phase; }
    void SetDoors(int bits) { mDoors = bits & 0xFF; }

    // The controller's commands. Each answers the int the method's reply carries (0 done, -1 refused).
    int Pause();
    int Resume();
    int StartGame();                              // a game held after finishing starts at once
    int RestartGame();                            // the running round is dropped and a new one starts
    int ResetController();                        // as switched on: no pause, no override, a new round
    int SetNextPhase(int phase);                  // moves to a round phase at once; other numbers are reported as they are
    int SetAfterGameFinishState(int phase);       // 20 goes on with rounds; anything else holds there
    int FinishGame(int winNumber);                // the round ends with this number
    int ReverseSync(int ms);
    int OpenCover();                              // the cupola over the wheel
    int CloseCover();
    int StopCover();
    int RaiseDrum();                              // the ball is lifted, ready for the next throw
    int StationEvent(int code, int data);
    int SetBetCreditStatus(bool betPlaced, bool creditOnTable);
    int Blow(int ms, int atNumber);
    int SetMotorSpeed(int speed, int atNumber);
    int SetMotorSpeedRaw(int value, int atNumber);
    int RegisterWinValues(const std::vector<std::vector<int64_t>>& tables);
    int Message(const std::string& kind, const std::string& text);
    int Continue(int level);
    int IncrementCounter(int index, int counts);  // the counter's new value
    void SetClockOffset(int64_t seconds) { mClockOffsetS = seconds; }
    int64_t ClockOffset() const { return mClockOffsetS; }
    std::vector<std::string> PopLog();

    // Jackpot commands by name ("LEVEL1" ...): result code and caption as the database answers.
    int JackpotBet(const std::string& name, const std::string& client, int64_t cents, std::string& caption);
    int JackpotGamble(const std::string& name, const std::string& client, int force, int64_t probability,
                      int64_t& winCents, std::string& caption);
    int JackpotOnOff(const std::string& name, int enabled, std::string& caption);
    int JackpotReset(const std::string& name, std::string& caption);
    int JackpotSetValue(const std::string& name, int64_t cents, std::string& caption);

    // The value of a controller parameter: an int or a text; false for an unknown name.
    bool Param(const std::string& name, XmlRpc::XmlRpcValue& out) const;

    int Phase() const;
    int64_t GameId() const { return mGameId; }
    bool DoubleZero() const { return mOptions.DoubleZero; }

    static constexpr int kNoWinNumber = 65535;
    static constexpr int kLevels = 4;        // levels in the reply
    static constexpr int kMaxPlayed = 3;     // levels that can be played

private:
    enum Step { START, OPEN, BETS, CLOSED, SPIN, RESULT, FINISH, HELD, STEPS = HELD };

    int StepMs(int step) const;
    // The phase of the bets step: 22, then 23 and 24 over its last tenths.
    int BetsPhase() const;
    int RoundLengthMs() const;
    void StartRound();
    void EnterStep(int step);
    void OnBetsClosed();
    void OnWinNumber();
    void AfterWin();
    unsigned Random();
    int LevelIndex(const std::string& name) const;
    // Without a database: the index of a level played and active, else -1 (unknown) or -2 (not
    // active) with the caption the database would give.
    int ActiveLevel(const std::string& name, std::string& caption) const;
    void RefreshJackpots();
    void Recorded(bool ok);
    void Log(const std::string& line);

    TWheelGameOptions mOptions;
    TGameRecorder* mRecorder = nullptr;
    unsigned mRandom;
    int64_t mNowMs = 0;
    int64_t mStepStartMs = 0;
    int mStep = START;
    int64_t mRoundIndex = -1;
    int64_t mGameId = 1000;
    int mWinNumber = kNoWinNumber;       // drawn at the start of a round, shown from phase 35 on
    int mFinishWith = -1;                // the number FinishGame asked for
    int mLuckyNumber = 7;
    bool mNumberShown = false;
    bool mBetsTaken = false;
    int mJackpotGame = 0;                // the level the round plays for (1 to 3), 0 none
    int mRoundsBeforeWin = 0;            // rounds until the ball next finds the lucky number
    int mStrikes = 0;                    // rounds so far in which it did (or was made to)
    int mWinningLevel = -1;              // the level struck in this round (0 to 2), -1 none
    int mPlayedLevels = 0;
    TJackpotLevel mLevels[kLevels];
    int mForcedPhase = -1;
    int mAfterFinish = 20;
    bool mPaused = false;
    bool mDatabaseFault = false;
    int mDoors = 0;
    bool mBallRaised = false;
    std::string mCover = "CLOSED";       // "OPEN", "CLOSED", "STOPPED" (half way)
    int mBlowMs = 850;
    int mMotorSpeed = 25;
    int mMotorRegister = 120;
    int mReverseSyncMs = 0;
    int mLastStationEvent = 0;
    int mLastStationData = 0;
    bool mBetPlaced = false;
    bool mCreditOnTable = false;
    int64_t mMaxWin = 0;
    int64_t mClockOffsetS = 0;
    std::string mLastMessage;
    std::map<int, int64_t> mCounters;
    std::deque<std::string> mLog;
    std::deque<int> mHistory;
};
