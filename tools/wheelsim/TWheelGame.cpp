/*
 * Simulates a roulette wheel controller whose rounds run on the clock passed to Advance.
 * StartRound draws the win number, the lucky number and the jackpot level in advance; EnterStep
 * then takes the bets and shows the number as the round reaches those steps, whether time or a
 * command moved it there. Jackpots and game numbers come from mRecorder when there is one, with
 * mLevels as a copy of its levels, and are kept in memory otherwise. GameState, CylinderState and
 * Param only read this state, so replies are as recent as the last Advance or command.
 */
#include "TWheelGame.h"

#include "RPC_Status.h"
#include "TGameStateElements.h"

#include <algorithm>
#include <cstdlib>

using XmlRpc::XmlRpcValue;

namespace
{
const size_t kHistoryLength = 20;
const size_t kLogLength = 200;
// Indexed by the step, from START to FINISH: the phase each step reports. BETS is the exception,
// where BetsPhase chooses between 22, 23 and 24.
const int kStepPhases[] = {20, 21, 22, 30, 31, 35, 40};
const int kDatabaseFaultPhase = 52;            // "Cannot access DB"
const char* const kTableClient = "TABLE";      // the table's players, as one jackpot client
// Pots of the levels without a game database, and what a struck level starts again from.
const int64_t kStartPots[TWheelGame::kLevels] = {1250000, 350000, 80000, 0};
const int64_t kStartReloads[TWheelGame::kLevels] = {1000000, 250000, 50000, 0};
// The least a level starts with after a reset; JackpotReset takes the reload pot when that holds
// more.
const int64_t kRestartPots[TWheelGame::kLevels] = {50000, 10000, 2000, 0};

// A 64-bit amount travels as two 32-bit ints: the low word, then the high word.
int LowWord(int64_t amount)
{
    // The unsigned casts cut out the bits as they are. 5000000000 travels as low word 705032704
    // and high word 1. A low word of 2^31 or more arrives as a negative int: 3000000000 becomes
    // -1294967296 with high word 0, so a reader must take it as unsigned.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(amount) & 0xFFFFFFFFu));
}

int HighWord(int64_t amount)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(amount) >> 32));
}

void PutAmount(XmlRpcValue& state, int lowIndex, int highIndex, int64_t amount)
{
    state[lowIndex] = XmlRpcValue(LowWord(amount));
    state[highIndex] = XmlRpcValue(HighWord(amount));
}

// The round step a phase number falls in, or -1 for a phase outside the round.
int StepOfPhase(int phase)
{
    // The results are the step numbers that index kStepPhases: 21 gives 1, 24 gives 2, 36 gives 5.
    // A phase such as 52 gives -1, which SetNextPhase takes as a phase to show without a step.
    if (phase == 20 || phase == 21)
        return phase - 20;
    if (phase >= 22 && phase <= 29)
        return 2;
    if (phase == 30)
        return 3;
    if (phase >= 31 && phase <= 34)
        return 4;
    if (phase >= 35 && phase <= 39)
        return 5;
    if (phase >= 40 && phase <= 49)
        return 6;
    return -1;
}
} // namespace

TWheelGame::TWheelGame(const TWheelGameOptions& options) : mOptions(options), mRandom(options.Seed ? options.Seed : 1)
{
    // The first struck round is any of the first n, so that the hall does not open with a win.
    mRoundsBeforeWin = mOptions.JackpotWinEvery > 0 ? static_cast<int>(Random() % mOptions.JackpotWinEvery) : 0;
    // Picks the level that the first struck round plays for; StartRound counts on from there.
    mStrikes = static_cast<int>(Random() % kMaxPlayed);
    // Level numbers count from 1: a FirstStrike of 2 gives mStrikes 1, and with three levels
    // played StartRound makes that level 2.
    if (mOptions.FirstStrike > 0)
        mStrikes = mOptions.FirstStrike - 1;
    for (int k = 0; k < kLevels; ++k)
    {
        mLevels[k].PotCents = kStartPots[k];
        mLevels[k].ReloadCents = kStartReloads[k];
        mLevels[k].Status = "ACTIVE";
    }
    StartRound();
}

unsigned TWheelGame::Random()
{
    // The only source of chance here, so the same seed with the same sequence of calls gives the
    // same game. The low 8 bits are dropped because they repeat after short periods in such a
    // generator; the result lies between 0 and 16777215.
    mRandom = mRandom * 1103515245u + 12345u;
    return (mRandom >> 8) & 0xFFFFFF;
}

int TWheelGame::StepMs(int step) const
{
    const int lengths[STEPS] = {mOptions.StartMs, mOptions.OpenMs,   mOptions.BetsMs,  mOptions.ClosedMs,
                                mOptions.SpinMs,  mOptions.ResultMs, mOptions.FinishMs};
    // A step outside the round has length 0.
    return step >= 0 && step < STEPS ? lengths[step] : 0;
}

int TWheelGame::RoundLengthMs() const
{
    int length = 0;
    for (int step = 0; step < STEPS; ++step)
        length += StepMs(step);
    return length;
}

void TWheelGame::Recorded(bool ok)
{
    // The latest result counts: a failure makes Phase() report the database fault, and the next
    // call that succeeds takes it away again.
    mDatabaseFault = !ok;
}

void TWheelGame::Log(const std::string& line)
{
    mLog.push_back(line);
    // The oldest line goes first, so a log that nobody collects does not grow without end.
    if (mLog.size() > kLogLength)
        mLog.pop_front();
}

std::vector<std::string> TWheelGame::PopLog()
{
    // Hands the lines over and forgets them; the next call returns only what was logged since.
    std::vector<std::string> lines(mLog.begin(), mLog.end());
    mLog.clear();
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Rounds

void TWheelGame::StartRound()
{
    // Has to come before RefreshJackpots below, so that a level won in the last round enters this
    // one with its new pot.
    AfterWin();
    ++mRoundIndex;
    mStep = START;
    mNumberShown = false;
    mBetsTaken = false;
    // -1 means that no command has set the win number; FinishGame puts one here for OnWinNumber.
    mFinishWith = -1;
    mMaxWin = 0;

    // Without a recorder the number of levels comes from the options, limited to 0 to kMaxPlayed.
    int played = std::max(0, std::min(mOptions.JackpotLevels, kMaxPlayed));
    if (mRecorder)
    {
        int configured = 0;
        const bool ok = mRecorder->JackpotLevels(kMaxPlayed, configured);
        Recorded(ok);
        // When the database cannot be read, the round goes on with the levels of the round before.
        played = ok ? configured : mPlayedLevels;
        int64_t id = 0;
        if (mRecorder->OpenGame(id))
            mGameId = id;
        else
        {
            // Without a number from the database the last one is counted on, so clients still see
            // a new game.
            Recorded(false);
            ++mGameId;
        }
    }
    else
        ++mGameId;
    // Set before the jackpot draw and RefreshJackpots, which both go by the number of levels of
    // this round.
    mPlayedLevels = played;

    // 0 to 36, or up to 37 with the extra pocket. The number exists from the start, but the
    // replies hold it back until mNumberShown is set. The lucky number stays within 0 to 36 on
    // either wheel.
    mWinNumber = static_cast<int>(Random() % (mOptions.DoubleZero ? 38 : 37));
    mLuckyNumber = static_cast<int>(Random() % 37);
    // The levels take turns by round: with three levels, round index 7 plays for level 2. 0 means
    // a round without a jackpot game.
    mJackpotGame = mPlayedLevels > 0 ? static_cast<int>(mRoundIndex % mPlayedLevels) + 1 : 0;
    // Now and then the ball finds the lucky number of a jackpot game; the struck rounds play for
    // the levels in turn, so that every level is won now and then, whatever n is.
    if (mJackpotGame > 0 && mOptions.JackpotWinEvery > 0 && mRoundsBeforeWin-- == 0)
    {
        // With JackpotWinEvery 5 the counter goes from 4 down to 0 over four jackpot rounds and
        // the fifth is struck. Rounds without a jackpot game do not count down, and hits by plain
        // chance come on top.
        mRoundsBeforeWin = mOptions.JackpotWinEvery - 1;
        mJackpotGame = mStrikes++ % mPlayedLevels + 1;
        mWinNumber = mLuckyNumber;
    }
    else if (mJackpotGame > 0 && mOptions.JackpotWinEvery < 0 && mWinNumber == mLuckyNumber)
    {
        // A hall that never wins: the ball falls into the next pocket.
        mWinNumber = (mWinNumber + 1) % (mOptions.DoubleZero ? 38 : 37);
    }
    RefreshJackpots();
}

void TWheelGame::EnterStep(int step)
{
    mStep = step;
    // A ball raised by RaiseDrum is used up when the spin begins.
    if (step == SPIN)
        mBallRaised = false;
    // Bets come before the number, so that a pot struck in this round already holds its stakes.
    // The two flags keep both events to once a round, even when SetNextPhase goes back and the
    // steps are entered again.
    if (step >= CLOSED && !mBetsTaken)
        OnBetsClosed();
    if (step >= RESULT && !mNumberShown)
        OnWinNumber();
    if (step == FINISH && mRecorder)
        Recorded(mRecorder->SaveState(mGameId, 40, -1));
}

void TWheelGame::OnBetsClosed()
{
    // The stakes run from 1000 to 49900 cents. Without a recorder, stakes of 25000 cents add 250
    // cents to the pot of each active level and 50 to its reload pot.
    mBetsTaken = true;
    // The table's stakes of this round; each level played takes its share of them.
    const int64_t stakesCents = static_cast<int64_t>(10 + Random() % 490) * 100;
    for (int k = 0; k < mPlayedLevels; ++k)
    {
        std::string caption;
        JackpotBet(TGameRecorder::LevelName(k), kTableClient, stakesCents, caption);
    }
}

void TWheelGame::OnWinNumber()
{
    mNumberShown = true;
    // A number set by FinishGame replaces the drawn one before anything is recorded, so history,
    // database and jackpot see the same number.
    if (mFinishWith >= 0)
        mWinNumber = mFinishWith;
    // The newest number stands first, and GameState sends the list in this order.
    mHistory.push_front(mWinNumber);
    if (mHistory.size() > kHistoryLength)
        mHistory.pop_back();
    if (mRecorder)
        Recorded(mRecorder->SaveState(mGameId, 35, mWinNumber));
    Log("Game " + std::to_string(mGameId) + ": win number " + std::to_string(mWinNumber));

    mWinningLevel = -1;
    // Compares the final number, so a number from FinishGame that equals the lucky one strikes
    // too, even with JackpotWinEvery below 0.
    if (mJackpotGame > 0 && mWinNumber == mLuckyNumber)
    {
        int64_t won = 0;
        std::string caption;
        const std::string name = TGameRecorder::LevelName(mJackpotGame - 1);
        // Force 1 wins without a draw. A level that is switched off or already won gives another
        // result, and then the round has no winning level.
        if (JackpotGamble(name, kTableClient, 1, 0, won, caption) == 1)
        {
            mWinningLevel = mJackpotGame - 1;
            Log("Jackpot " + name + " won: " + std::to_string(won) + " cents");
        }
    }
}

// Every level left won starts again with the next round: struck in the round that ends, by a
// command, or before this controller started (the database keeps a won level until it is reset).
void TWheelGame::AfterWin()
{
    mWinningLevel = -1;
    for (int k = 0; k < kMaxPlayed; ++k)
    {
        // With a recorder the level is read afresh, since the copy in mLevels may be older than
        // the database. A level that cannot be read is left for the next round.
        TJackpotLevel level = mLevels[k];
        if (mRecorder && !mRecorder->ReadLevel(k, level))
            continue;
        std::string caption;
        if (level.Status == "WIN")
            JackpotReset(TGameRecorder::LevelName(k), caption);
    }
}

void TWheelGame::Advance(int64_t nowMs)
{
    // A clock that goes back is ignored until it has passed the last time seen.
    if (nowMs < mNowMs)
        return;
    const int64_t elapsed = nowMs - mNowMs;
    mNowMs = nowMs;
    if (mPaused || mStep == HELD)
    {
        // Moving the start along with the clock keeps the time spent in the step the same, so
        // after a pause the step goes on where it stopped.
        mStepStartMs += elapsed;   // the clock of the round stands still
        return;
    }
    const int length = RoundLengthMs();
    // With all steps at length 0 the loop below would start rounds without end.
    if (length <= 0)
        return;
    // Far behind (the clock jumped): the current step starts over instead of replaying rounds.
    if (nowMs - mStepStartMs > 3 * static_cast<int64_t>(length))
        mStepStartMs = nowMs;
    // One call may pass several steps, each with its effects, when the calls come far apart.
    while (mStep != HELD && nowMs - mStepStartMs >= StepMs(mStep))
    {
        // Moves by the length of the step and not to nowMs, so the rest carries over: a step of
        // 5000 ms left at 5300 puts the next one 300 ms in. It must come before mStep changes, as
        // the length is that of the old step.
        mStepStartMs += StepMs(mStep);
        if (mStep != FINISH)
            EnterStep(mStep + 1);
        else if (mAfterFinish == 20)
            StartRound();
        else
            mStep = HELD;
    }
}

int TWheelGame::Phase() const
{
    // The first match wins: a phase forced by command hides the database fault, which in turn
    // hides the state of the round.
    if (mForcedPhase >= 0)
        return mForcedPhase;
    if (mDatabaseFault)
        return kDatabaseFaultPhase;
    if (mStep == HELD)
        return mAfterFinish;
    if (mStep == BETS)
        return BetsPhase();
    return kStepPhases[mStep];
}

int TWheelGame::BetsPhase() const
{
    if (mOptions.SkipLateBetPhases)
        return 22;
    const int64_t left = mOptions.BetsMs - (mNowMs - mStepStartMs);
    const int64_t tenth = mOptions.BetsMs / 10;
    // The two late phases are a tenth of the bet time each, at most 1 s and 2 s. With 30000 ms, 23
    // begins at 3000 ms left and 24 at 1000; with 5000 ms they begin at 1000 and 500.
    const int64_t lastMs = std::min<int64_t>(tenth, 1000);
    const int64_t lateMs = std::min<int64_t>(tenth, 2000);
    if (left <= lastMs)
        return 24;
    if (left <= lastMs + lateMs)
        return 23;
    return 22;
}

// ---------------------------------------------------------------------------------------------
// Commands

int TWheelGame::Pause()
{
    mPaused = true;
    Log("Game paused");
    return 0;
}

int TWheelGame::Resume()
{
    mPaused = false;
    Log("Game resumed");
    return 0;
}

int TWheelGame::Continue(int)
{
    return Resume();
}

int TWheelGame::StartGame()
{
    // Only a held game can be started; during a round the call changes nothing and still returns
    // 0.
    if (mStep != HELD)
        return 0;
    // The start time was last moved while the game was held, so it is set to now to give the new
    // round its full first step.
    mStepStartMs = mNowMs;
    StartRound();
    return 0;
}

int TWheelGame::RestartGame()
{
    Log("Game " + std::to_string(mGameId) + " restarted");
    // The current round is dropped where it stands; one that had not reached its number leaves no
    // entry in the history.
    mStepStartMs = mNowMs;
    StartRound();
    return 0;
}

int TWheelGame::ResetController()
{
    // The pause and the forced phase must go, or the new round would stand still or stay hidden.
    // History and counters are kept.
    mPaused = false;
    mForcedPhase = -1;
    mAfterFinish = 20;
    mDoors = 0;
    mBallRaised = false;
    mCover = "CLOSED";
    Log("Controller reset");
    return RestartGame();
}

int TWheelGame::SetNextPhase(int phase)
{
    const int step = StepOfPhase(phase);
    if (step < 0)
    {
        // The round goes on behind a forced phase; only what Phase() reports changes, until a
        // phase within the round is set.
        mForcedPhase = phase;
        return 0;
    }
    mForcedPhase = -1;
    // The step that is reached begins now, also when it is the current one.
    mStepStartMs = mNowMs;
    if (step == START || mStep == HELD)
    {
        // A held game has no round to move within, and START means a new one. The steps after it
        // are entered one by one, so a jump to RESULT still takes the bets and shows the number.
        StartRound();
        for (int s = OPEN; s <= step; ++s)
            EnterStep(s);
        return 0;
    }
    // Going back sets the step without EnterStep, so bets and number are not taken again when the
    // round comes forward.
    if (step <= mStep)
    {
        mStep = step;   // the same round goes back: what happened stays done
        return 0;
    }
    for (int s = mStep + 1; s <= step; ++s)
        EnterStep(s);
    return 0;
}

int TWheelGame::SetAfterGameFinishState(int phase)
{
    mAfterFinish = phase;
    // Advance does nothing while the game is held, so the new round has to be started here.
    if (phase == 20 && mStep == HELD)
        return StartGame();
    return 0;
}

int TWheelGame::FinishGame(int winNumber)
{
    const int highest = mOptions.DoubleZero ? 37 : 36;
    // Once the number is shown it is in the history and perhaps in the database, so it can no
    // longer be chosen; a held game has no number to choose either.
    if (winNumber < 0 || winNumber > highest || mNumberShown || mStep == HELD)
        return -1;
    // Must be set before the steps are entered, because entering RESULT reads it in OnWinNumber.
    mFinishWith = winNumber;
    mForcedPhase = -1;
    mStepStartMs = mNowMs;
    for (int s = mStep + 1; s <= RESULT; ++s)
        EnterStep(s);
    return 0;
}

int TWheelGame::ReverseSync(int ms)
{
    // The round's clock goes back by the given time, at most to the start of the current phase.
    mReverseSyncMs = ms;
    // A step begun at 10000 with the clock at 14000 is 4000 ms old. 1500 ms makes it 2500 ms old,
    // while 6000 ms only takes it back to its start. A negative time moves nothing.
    mStepStartMs = std::min(mStepStartMs + std::max(0, ms), mNowMs);
    return 0;
}

// The cover over the wheel is the cupola (door bit value 1): open as soon as it leaves its closed place.
int TWheelGame::OpenCover()
{
    mDoors |= 1;
    mCover = "OPEN";
    return 0;
}

int TWheelGame::CloseCover()
{
    // Clears the cover's bit alone; the bits of the other doors stay as StationEvent set them.
    mDoors &= ~1;
    mCover = "CLOSED";
    return 0;
}

int TWheelGame::StopCover()
{
    // The door bit keeps its value, so a cover stopped half way still counts as open.
    mCover = "STOPPED";
    return 0;
}

int TWheelGame::RaiseDrum()
{
    // Makes CylinderState report the ball as ready until the next spin begins.
    mBallRaised = true;
    return 0;
}

int TWheelGame::StationEvent(int code, int data)
{
    mLastStationEvent = code;
    mLastStationData = data;
    // Door events: open, close, still open of the big (value 2), small (4) and logic (8) doors.
    const int doors[] = {0, 2, 2, 2, 4, 4, 4, 8, 8, 8};
    if (code >= 1 && code <= 9)
    {
        // Codes 2, 5 and 8 are the closings, where (code - 1) % 3 is 1; code 5 clears bit value 4.
        // The opening and still-open codes set the bit. Other codes are stored and logged without
        // touching the doors.
        if ((code - 1) % 3 == 1)
            mDoors &= ~doors[code];
        else
            mDoors |= doors[code];
    }
    Log("Station event " + std::to_string(code) + " (" + std::to_string(data) + ")");
    return 0;
}

int TWheelGame::SetBetCreditStatus(bool betPlaced, bool creditOnTable)
{
    mBetPlaced = betPlaced;
    mCreditOnTable = creditOnTable;
    return 0;
}

int TWheelGame::Blow(int ms, int)
{
    mBlowMs = ms;
    return 0;
}

int TWheelGame::SetMotorSpeed(int speed, int)
{
    mMotorSpeed = speed;
    return 0;
}

int TWheelGame::SetMotorSpeedRaw(int value, int)
{
    // Keeps the low 8 bits: 300 is stored as 44.
    mMotorRegister = value & 0xFF;
    return 0;
}

int TWheelGame::RegisterWinValues(const std::vector<std::vector<int64_t>>& tables)
{
    // What the players would win on each number, summed over the tables; the highest is the game's.
    std::vector<int64_t> perNumber(38, 0);
    for (const auto& table : tables)
        for (size_t n = 0; n < table.size() && n < perNumber.size(); ++n)
            perNumber[n] += table[n];
    // Two tables with 100 and 250 on the same number make 350 for it. Each call replaces the last
    // result, and a call without tables sets it to 0.
    mMaxWin = *std::max_element(perNumber.begin(), perNumber.end());
    return 0;
}

int TWheelGame::Message(const std::string& kind, const std::string& text)
{
    mLastMessage = kind + ": " + text;
    Log(mLastMessage);
    return 0;
}

int TWheelGame::IncrementCounter(int index, int counts)
{
    // A new index starts at 0. The sum is unsigned, so it wraps round instead of overflowing, and
    // a negative count lowers it.
    mCounters[index] += static_cast<uint32_t>(counts);
    return static_cast<int>(mCounters[index]);
}

// ---------------------------------------------------------------------------------------------
// Jackpots

int TWheelGame::LevelIndex(const std::string& name) const
{
    // Searches up to kMaxPlayed and not mPlayedLevels, so a level that is not played now still has
    // an index. ActiveLevel adds the stricter test.
    for (int k = 0; k < kMaxPlayed; ++k)
        if (name == TGameRecorder::LevelName(k))
            return k;
    return -1;
}

int TWheelGame::ActiveLevel(const std::string& name, std::string& caption) const
{
    const int k = LevelIndex(name);
    // Callers pass a negative result on as their own answer: -1 for an unknown or unplayed level,
    // -2 for one that is not active. The comma sets the caption on the way out.
    if (k < 0 || k >= mPlayedLevels)
        return caption = "Unknown jackpot", -1;
    if (mLevels[k].Status != "ACTIVE")
        return caption = "Jackpot not active", -2;
    return k;
}

void TWheelGame::RefreshJackpots()
{
    for (int k = 0; k < kLevels; ++k)
    {
        if (k >= mPlayedLevels)
        {
            // Without a recorder this memory is the only place for a pot, so an unplayed level
            // other than the last keeps its values. With one, the database has them and the copy
            // can go.
            if (mRecorder || k == kLevels - 1)
                mLevels[k] = TJackpotLevel();
            continue;
        }
        if (mRecorder)
            Recorded(mRecorder->ReadLevel(k, mLevels[k]));
        else if (mLevels[k].Status == "OFF")
            mLevels[k] = {kRestartPots[k], 0, "ACTIVE"};
    }
}

int TWheelGame::JackpotBet(const std::string& name, const std::string& client, int64_t cents, std::string& caption)
{
    // The answer when the recorder sets no result. After a successful call the copy in mLevels is
    // read again, since the database changed the pots.
    int result = -4;
    if (mRecorder)
    {
        if (mRecorder->Bet(name, client, cents, result, caption))
            RefreshJackpots();
        return result;
    }
    const int k = ActiveLevel(name, caption);
    if (k < 0)
        return k;
    // The shares the game database takes by default: 1 % to the pot, 0.2 % to the reload pot.
    mLevels[k].PotCents += cents / 100;
    // Whole cents only: a bet of 499 adds 4 to the pot and nothing to the reload pot, and a bet
    // below 100 adds nothing at all.
    mLevels[k].ReloadCents += cents / 500;
    caption = "OK";
    return 0;
}

int TWheelGame::JackpotGamble(const std::string& name, const std::string& client, int force, int64_t probability,
                              int64_t& winCents, std::string& caption)
{
    int result = -4;
    if (mRecorder)
    {
        if (mRecorder->Gamble(name, client, force, probability, result, caption, winCents))
            RefreshJackpots();
        return result;
    }
    const int k = ActiveLevel(name, caption);
    if (k < 0)
        return k;
    // Force 1 always wins and force 0 wins once in "probability" draws on average, so 1000 means
    // one in a thousand. Other force values, or a probability of 0 or less, do not win and draw no
    // random number.
    const bool wins = force == 1 || (force == 0 && probability > 0 && Random() % probability == 0);
    winCents = 0;
    if (!wins)
        return caption = "No win", 0;
    winCents = mLevels[k].PotCents;
    // The pot keeps its amount until JackpotReset. Until then ActiveLevel turns down further bets
    // and gambles with -2, so one pot is not won twice.
    mLevels[k].Status = "WIN";
    caption = "Jackpot won";
    return 1;
}

int TWheelGame::JackpotOnOff(const std::string& name, int enabled, std::string& caption)
{
    int result = -4;
    if (mRecorder)
    {
        if (mRecorder->OnOff(name, enabled, result, caption))
            RefreshJackpots();
        return result;
    }
    const int k = LevelIndex(name);
    if (k < 0)
        return caption = "Unknown jackpot", -1;
    // A won level keeps its status, so that AfterWin still finds it and starts it again.
    if (mLevels[k].Status == "ACTIVE" || mLevels[k].Status == "DISABLED")
        mLevels[k].Status = enabled ? "ACTIVE" : "DISABLED";
    caption = enabled ? "Jackpot enabled" : "Jackpot disabled";
    return 0;
}

int TWheelGame::JackpotReset(const std::string& name, std::string& caption)
{
    int result = -4;
    if (mRecorder)
    {
        if (mRecorder->Reset(name, result, caption))
            RefreshJackpots();
        return result;
    }
    const int k = LevelIndex(name);
    if (k < 0)
        return caption = "Unknown jackpot", -1;
    // The reload pot becomes the new pot and begins again at 0. For the second level, a reload pot
    // of 250000 gives a pot of 250000, while one of 3000 is raised to 10000.
    mLevels[k] = {std::max(mLevels[k].ReloadCents, kRestartPots[k]), 0, "ACTIVE"};
    caption = "Jackpot reset";
    return 0;
}

int TWheelGame::JackpotSetValue(const std::string& name, int64_t cents, std::string& caption)
{
    const int k = LevelIndex(name);
    if (k < 0)
        return caption = "Unknown jackpot", -1;
    if (mRecorder)
    {
        if (!mRecorder->SetPot(name, cents))
            return caption = mRecorder->LastError(), -4;
        // Brings the changed pot into mLevels, from which GameState takes its values.
        RefreshJackpots();
    }
    else
        mLevels[k].PotCents = cents;
    caption = "OK";
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Replies

bool TWheelGame::Param(const std::string& name, XmlRpcValue& out) const
{
    // Built anew on each call, so the values are current. The win number reads -1 until it is
    // shown.
    const std::map<std::string, int64_t> numbers = {
        {"GamePhase", Phase()},
        {"GameId", mGameId},
        {"WinNumber", mNumberShown ? mWinNumber : -1},
        {"LuckyNumber", mLuckyNumber},
        {"JackpotGame", mJackpotGame},
        {"JackpotLevels", mPlayedLevels},
        {"Paused", mPaused ? 1 : 0},
        {"AfterGameFinishState", mAfterFinish},
        {"Doors", mDoors},
        {"BallRaised", mBallRaised ? 1 : 0},
        {"BlowMs", mBlowMs},
        {"MotorSpeed", mMotorSpeed},
        {"MotorSpeedRaw", mMotorRegister},
        {"ReverseSyncMs", mReverseSyncMs},
        {"StationEvent", mLastStationEvent},
        {"StationEventData", mLastStationData},
        {"BetPlaced", mBetPlaced ? 1 : 0},
        {"CreditOnTable", mCreditOnTable ? 1 : 0},
        {"MaxWin", mMaxWin},
        {"ClockOffset", mClockOffsetS},
        {"DoubleZero", mOptions.DoubleZero ? 1 : 0},
        {"BetTimeMs", mOptions.OpenMs + mOptions.BetsMs},
    };
    auto number = numbers.find(name);
    if (number != numbers.end())
    {
        out = XmlRpcValue(static_cast<int>(number->second));
        return true;
    }
    if (name == "LastMessage" || name == "CylinderCover")
    {
        out = XmlRpcValue(name == "LastMessage" ? mLastMessage : mCover);
        return true;
    }
    if (name == "WheelId")
    {
        out = XmlRpcValue(mRecorder ? mRecorder->WheelId() : std::string("SIMULATOR"));
        return true;
    }
    // The digits after the name are the index: "Counter12" reads counter 12. One that was never
    // raised reads 0, and the bare name "Counter" is unknown.
    if (name.compare(0, 7, "Counter") == 0 && name.size() > 7)
    {
        auto counter = mCounters.find(std::atoi(name.c_str() + 7));
        out = XmlRpcValue(counter == mCounters.end() ? 0 : static_cast<int>(counter->second));
        return true;
    }
    return false;
}

XmlRpcValue TWheelGame::GameState() const
{
    const int phase = Phase();
    const int64_t t = mNowMs - mStepStartMs;
    const int betsMs = mOptions.OpenMs + mOptions.BetsMs;
    int64_t leftMs = 0;
    int percent = mStep == START ? 100 : 0;
    int64_t roundMs = t;
    // Adds the full length of the steps already passed, which gives the time since the round
    // began.
    for (int s = 0; s < mStep && s < STEPS; ++s)
        roundMs += StepMs(s);
    if (mStep == OPEN || mStep == BETS)
    {
        // OPEN and BETS form one countdown. With 2000 ms for START and 3000 and 27000 for these
        // two, 12000 ms into the round leave 20000 of 30000 ms, which is 66 percent.
        leftMs = std::max<int64_t>(0, betsMs - (roundMs - mOptions.StartMs));
        percent = betsMs > 0 ? static_cast<int>(leftMs * 100 / betsMs) : 0;
    }

    // Starts from a complete blank reply, so elements not set below keep their blank value.
    XmlRpcValue state = cvclientdrv::BlankGameStateReply();
    state[GAME_PHASE] = XmlRpcValue(phase);
    state[GAME_TIME] = XmlRpcValue(static_cast<int>(leftMs / 1000));
    state[GAME_ID] = XmlRpcValue(static_cast<int>(mGameId));
    state[GAME_WIN_NUM] = XmlRpcValue(mNumberShown ? mWinNumber : kNoWinNumber);
    state[FULL_GAME_TIME_WAS] = XmlRpcValue(RoundLengthMs() / 1000);
    state[FULL_BET_TIME_WAS] = XmlRpcValue(betsMs / 1000);
    state[REMAINING_TIME_PERCENT] = XmlRpcValue(percent);
    state[DOOR_STATUS_BYTE] = XmlRpcValue(mDoors);
    state[BALL_LAPS_COUNT] = XmlRpcValue(mNumberShown ? 12 : 0);
    state[BLOW_TIME_WAS] = XmlRpcValue(mStep >= SPIN ? mBlowMs : 0);
    state[IS_WHEEL_IN_POSITION_FOR_SCREENSHOOT] = XmlRpcValue(mNumberShown ? 1 : 0);
    state[JACKPOT_LUCKY_NUMBER] = XmlRpcValue(mLuckyNumber);
    state[JACKPOT_IS_PLAY_GAME] = XmlRpcValue(mJackpotGame);
    state[BONUS_SPIN_IS_GAME] = XmlRpcValue(0);
    state[BONUS_SUGGESTED_MULTIPLICATOR_PERCENT] = XmlRpcValue(100);
    state[FREE_SPIN_IN_NEXT_GAME] = XmlRpcValue(0);
    state[BTN_START_PRESSED_BY_SOME_PLAYER] = XmlRpcValue(0);
    state[MAX_WIN_INCURRENT_GAME] = XmlRpcValue(LowWord(mMaxWin));
    state[GAME_PHASE_SUB_ID] = XmlRpcValue(mPaused ? 1 : 0);
    state[VIDEO_FILENAME] = XmlRpcValue(std::string("round.mp4"));
    state[VIDEO_ELAPSED_TIME] = XmlRpcValue(static_cast<int>(roundMs / 1000));
    state[NEXT_VIDEO_FILENAME] = XmlRpcValue(std::string("next.mp4"));
    state[AFTER_GAME_FINISH_STATE] = XmlRpcValue(mAfterFinish);
    state[GAME_TIME_MS] = XmlRpcValue(static_cast<int>(leftMs));

    // Each pair holds the index of the low word and that of the high word, in the order PutAmount
    // expects.
    const int valueIdx[kLevels][2] = {{JACKPOT_VALUE_CENTS, JACKPOT_VALUE_CENTS_MSBYTES},
                                      {JACKPOT2_VALUE_CENTS, JACKPOT2_VALUE_CENTS_MSBYTES},
                                      {JACKPOT3_VALUE_CENTS, JACKPOT3_VALUE_CENTS_MSBYTES},
                                      {JACKPOT4_VALUE_CENTS, JACKPOT4_VALUE_CENTS_MSBYTES}};
    const int reloadIdx[kLevels][2] = {{JACKPOT_RELOAD_VALUE_CENTS, JACKPOT_RELOAD_VALUE_CENTS_MSBYTES},
                                       {JACKPOT2_RELOAD_VALUE_CENTS, JACKPOT2_RELOAD_VALUE_CENTS_MSBYTES},
                                       {JACKPOT3_RELOAD_VALUE_CENTS, JACKPOT3_RELOAD_VALUE_CENTS_MSBYTES},
                                       {JACKPOT4_RELOAD_VALUE_CENTS, JACKPOT4_RELOAD_VALUE_CENTS_MSBYTES}};
    const int statusIdx[kLevels] = {JACKPOT_STATUS, JACKPOT2_STATUS, JACKPOT3_STATUS, JACKPOT4_STATUS};
    for (int k = 0; k < kLevels; ++k)
    {
        // An unplayed level is sent as 0 and "OFF", whatever mLevels still holds for it.
        const bool played = k < mPlayedLevels;
        PutAmount(state, valueIdx[k][0], valueIdx[k][1], played ? mLevels[k].PotCents : 0);
        PutAmount(state, reloadIdx[k][0], reloadIdx[k][1], played ? mLevels[k].ReloadCents : 0);
        state[statusIdx[k]] = XmlRpcValue(played ? mLevels[k].Status : std::string("OFF"));
    }

    XmlRpcValue history;
    // Makes the value an array even before the first number, so the client gets an empty list.
    history.setSize(0);
    int i = 0;
    for (int number : mHistory)
        history[i++] = XmlRpcValue(number);
    state[HISTORY] = history;
    return state;
}

XmlRpcValue TWheelGame::CylinderState() const
{
    int status = 0x01;                       // blow enabled
    // The ball is ready until the bets close, or after RaiseDrum until the next spin.
    if (mStep <= BETS || mBallRaised)
        status |= 0x02;                      // ball ready
    if (mStep == SPIN)
        status |= 0x04 | 0x08;               // rotating on the wheel
    // A shown number adds 0x48, and zero adds 0x80 as well: in RESULT with the doors closed and
    // the ball not raised, zero gives 0xC9 and other numbers 0x49.
    if (mNumberShown)
        status |= 0x08 | 0x40 | (mWinNumber == 0 ? 0x80 : 0);
    // One bit for all doors, the cover included; GameState sends them one by one.
    if (mDoors != 0)
        status |= 0x20;

    XmlRpcValue cylinder;
    cylinder.setSize(CYLINDER_STATE_ELEMENT_COUNT);
    cylinder[STATUS_BYTE] = XmlRpcValue(status);
    // 255 stands for no number, since 0 is a pocket.
    cylinder[CURRENT_WIN_NUMBER] = XmlRpcValue(mNumberShown ? mWinNumber : 255);
    cylinder[CURRENT_WHEEL_SPEED] = XmlRpcValue(mMotorSpeed);
    cylinder[MOTOR_SPEED_REGISTER] = XmlRpcValue(mMotorRegister);
    // Keeps the count within 0 to 32767; the round after 32767 reads 0.
    cylinder[CYCLES_IN_GAME] = XmlRpcValue(static_cast<int>(mRoundIndex & 0x7FFF));
    cylinder[ERROR_CODE] = XmlRpcValue(0);
    cylinder[STATUS_BYTE_2] = XmlRpcValue(0);
    cylinder[CURRENT_SLOT] = XmlRpcValue(mNumberShown ? mWinNumber : 255);
    cylinder[MOTOR_SPEED_INDEX] = XmlRpcValue(3);
    cylinder[SERIAL_NUMBER] = XmlRpcValue(77);
    return cylinder;
}
