#include "TWheelGame.h"

#include "RPC_Status.h"

using XmlRpc::XmlRpcValue;

namespace
{
const size_t kHistoryLength = 20;

// A 64-bit amount travels as two 32-bit ints: the low word, then the high word.
int LowWord(int64_t amount)
{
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
} // namespace

TWheelGame::TWheelGame(const TWheelGameOptions& options) : mOptions(options), mRandom(options.Seed ? options.Seed : 1)
{
    const int64_t pots[kLevels] = {1250000, 350000, 80000, 0};
    const int64_t reloads[kLevels] = {1000000, 250000, 50000, 0};
    for (int k = 0; k < kLevels; ++k)
    {
        mPots[k] = pots[k];
        mReloads[k] = reloads[k];
    }
    StartRound(0);
}

unsigned TWheelGame::Random()
{
    mRandom = mRandom * 1103515245u + 12345u;
    return (mRandom >> 8) & 0xFFFFFF;
}

int TWheelGame::RoundLengthMs() const
{
    return mOptions.StartMs + mOptions.BetsMs + mOptions.ClosedMs + mOptions.SpinMs + mOptions.ResultMs +
           mOptions.FinishMs;
}

void TWheelGame::StartRound(int64_t startMs)
{
    const int won = WinningLevel();
    if (mRoundIndex >= 0)
    {
        mHistory.push_front(mWinNumber);
        if (mHistory.size() > kHistoryLength)
            mHistory.pop_back();
        if (won >= 0)
            mPots[won] = mReloads[won];
    }
    ++mRoundIndex;
    ++mGameId;
    mRoundStartMs = startMs;
    mWinNumber = static_cast<int>(Random() % (mOptions.DoubleZero ? 38 : 37));
    mLuckyNumber = static_cast<int>(Random() % 37);
    for (int k = 0; k < 3; ++k)
        mPots[k] += static_cast<int64_t>(100 + Random() % 1900) * (3 - k);
}

void TWheelGame::Advance(int64_t nowMs)
{
    const int length = RoundLengthMs();
    if (length <= 0)
        return;
    while (nowMs - mRoundStartMs >= length)
        StartRound(mRoundStartMs + length);
    mNowMs = nowMs;
}

int TWheelGame::WinningLevel() const
{
    if (mOptions.JackpotWinEvery <= 0 || mRoundIndex < 0 || (mRoundIndex + 1) % mOptions.JackpotWinEvery != 0)
        return -1;
    return static_cast<int>((mRoundIndex / mOptions.JackpotWinEvery) % 3);
}

int TWheelGame::Phase() const
{
    if (mForcedPhase >= 0)
        return mForcedPhase;
    int64_t t = mNowMs - mRoundStartMs;
    const int bounds[] = {mOptions.StartMs, mOptions.BetsMs, mOptions.ClosedMs, mOptions.SpinMs, mOptions.ResultMs};
    const int phases[] = {20, 22, 30, 31, 35};
    for (int i = 0; i < 5; ++i)
    {
        if (t < bounds[i])
            return phases[i];
        t -= bounds[i];
    }
    return 40;
}

XmlRpcValue TWheelGame::GameState() const
{
    const int phase = Phase();
    const bool numberShown = phase == 35 || phase == 40;
    const int64_t t = mNowMs - mRoundStartMs;
    const int64_t betsEnd = mOptions.StartMs + mOptions.BetsMs;
    int64_t leftMs = 0;
    int percent = 100;
    if (t >= mOptions.StartMs && t < betsEnd)
    {
        leftMs = betsEnd - t;
        percent = mOptions.BetsMs > 0 ? static_cast<int>(leftMs * 100 / mOptions.BetsMs) : 0;
    }
    else if (t >= betsEnd)
        percent = 0;

    XmlRpcValue state;
    state.setSize(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    state[GAME_PHASE] = XmlRpcValue(phase);
    state[GAME_TIME] = XmlRpcValue(static_cast<int>(leftMs / 1000));
    state[GAME_ID] = XmlRpcValue(static_cast<int>(mGameId));
    state[GAME_WIN_NUM] = XmlRpcValue(numberShown ? mWinNumber : kNoWinNumber);
    state[FULL_GAME_TIME_WAS] = XmlRpcValue(RoundLengthMs() / 1000);
    state[FULL_BET_TIME_WAS] = XmlRpcValue(mOptions.BetsMs / 1000);
    state[REMAINING_TIME_PERCENT] = XmlRpcValue(percent);
    state[DOOR_STATUS_BYTE] = XmlRpcValue(mDoors);
    state[BALL_LAPS_COUNT] = XmlRpcValue(numberShown ? 12 : 0);
    state[BLOW_TIME_WAS] = XmlRpcValue(numberShown ? 850 : 0);
    state[IS_WHEEL_IN_POSITION_FOR_SCREENSHOOT] = XmlRpcValue(numberShown ? 1 : 0);
    state[JACKPOT_LUCKY_NUMBER] = XmlRpcValue(mLuckyNumber);
    state[JACKPOT_IS_PLAY_GAME] = XmlRpcValue(1);
    state[BONUS_SPIN_IS_GAME] = XmlRpcValue(0);
    state[BONUS_SUGGESTED_MULTIPLICATOR_PERCENT] = XmlRpcValue(100);
    state[FREE_SPIN_IN_NEXT_GAME] = XmlRpcValue(0);
    state[BTN_START_PRESSED_BY_SOME_PLAYER] = XmlRpcValue(0);
    state[MAX_WIN_INCURRENT_GAME] = XmlRpcValue(0);
    state[GAME_PHASE_SUB_ID] = XmlRpcValue(0);
    state[VIDEO_FILENAME] = XmlRpcValue(std::string("round.mp4"));
    state[VIDEO_ELAPSED_TIME] = XmlRpcValue(static_cast<int>(t / 1000));
    state[NEXT_VIDEO_FILENAME] = XmlRpcValue(std::string("next.mp4"));
    state[AFTER_GAME_FINISH_STATE] = XmlRpcValue(20);
    state[GAME_TIME_MS] = XmlRpcValue(static_cast<int>(leftMs));

    const int won = numberShown ? WinningLevel() : -1;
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
        PutAmount(state, valueIdx[k][0], valueIdx[k][1], mPots[k]);
        PutAmount(state, reloadIdx[k][0], reloadIdx[k][1], mReloads[k]);
        std::string status = k == 3 ? "OFF" : (k == won ? "WIN" : "ACTIVE");
        state[statusIdx[k]] = XmlRpcValue(status);
    }

    XmlRpcValue history;
    history.setSize(0);
    int i = 0;
    for (int number : mHistory)
        history[i++] = XmlRpcValue(number);
    state[HISTORY] = history;
    return state;
}

XmlRpcValue TWheelGame::CylinderState() const
{
    const int phase = Phase();
    const bool numberShown = phase == 35 || phase == 40;
    int status = 0x01;                       // blow enabled
    if (phase == 20 || phase == 22)
        status |= 0x02;                      // ball ready
    if (phase == 31)
        status |= 0x04 | 0x08;               // rotating on the wheel
    if (numberShown)
        status |= 0x08 | 0x40 | (mWinNumber == 0 ? 0x80 : 0);
    if (mDoors != 0)
        status |= 0x20;

    XmlRpcValue cylinder;
    cylinder.setSize(CYLINDER_STATE_ELEMENT_COUNT);
    cylinder[STATUS_BYTE] = XmlRpcValue(status);
    cylinder[CURRENT_WIN_NUMBER] = XmlRpcValue(numberShown ? mWinNumber : 255);
    cylinder[CURRENT_WHEEL_SPEED] = XmlRpcValue(25);
    cylinder[MOTOR_SPEED_REGISTER] = XmlRpcValue(120);
    cylinder[CYCLES_IN_GAME] = XmlRpcValue(static_cast<int>(mRoundIndex & 0x7FFF));
    cylinder[ERROR_CODE] = XmlRpcValue(0);
    cylinder[STATUS_BYTE_2] = XmlRpcValue(0);
    cylinder[CURRENT_SLOT] = XmlRpcValue(numberShown ? mWinNumber : 255);
    cylinder[MOTOR_SPEED_INDEX] = XmlRpcValue(3);
    cylinder[SERIAL_NUMBER] = XmlRpcValue(77);
    return cylinder;
}
