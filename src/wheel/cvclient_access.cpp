// The accessors and setters over a client's three blocks. Each takes the block's lock only for a
// copy, so a reader never waits on the network.

#include "TMyData.h"
#include "TReplyValues.h"

#include <utility>

#include "CaughtExceptions.h"

namespace cvclientdrv
{

namespace
{
// Reads under the block's lock; the null value for no handle, the error value when reading throws.
template <typename R, typename Block, typename F>
R Read(ThInst h, Block TMyData::*block, std::mutex TMyData::*mutex, R nullValue, R errorValue, F read)
{
    TMyData* d = Data(h);
    if (!d)
        return nullValue;
    try
    {
        // The result is built as an R before the guard releases the mutex, so a reader that
        // returns a string hands out a copy and no reference into the block.
        std::lock_guard<std::mutex> lock(d->*mutex);
        return read(d->*block);
    }
    catch (...)
    {
        // The guard was already destroyed while the exception unwound, so the report is written
        // with the mutex free and holds up neither the worker nor other readers.
        MyUtils::ReportCaught("cvclient: reading the controller's status");
        return errorValue;
    }
}

// Ties the game block to its own mutex in one place, so that an accessor cannot lock one block and
// read another.
template <typename R, typename F>
R Game(ThInst h, R nullValue, R errorValue, F read)
{
    return Read<R>(h, &TMyData::GameStatus, &TMyData::GameStatusMutex, nullValue, errorValue, read);
}

template <typename R, typename F>
R Cylinder(ThInst h, R nullValue, R errorValue, F read)
{
    return Read<R>(h, &TMyData::CylinderStatus, &TMyData::CylinderStatusMutex, nullValue, errorValue, read);
}

// Hands the block to the callable as it is stored, not const, so the setters below change it under
// the same lock that the readers take. Setters return 0 from the callable, which keeps -1 free for
// failure.
template <typename R, typename F>
R Settings(ThInst h, R nullValue, R errorValue, F access)
{
    return Read<R>(h, &TMyData::ExportedData, &TMyData::ExportedDataMutex, nullValue, errorValue, access);
}

// With a status byte of 0x12, masks 0x02 and 0x10 give true and 0x04 gives false. False also
// stands for no handle and for a failed read, so it does not prove that the controller reported
// the bit clear.
bool StatusBit(ThInst h, uint8_t bit)
{
    return Cylinder<bool>(h, false, false, [bit](const TCylinderStatus& c) { return (c.StatusByte & bit) != 0; });
}

// Accepts 0 to JACKPOT_LEVELS - 1. The accessors test this before they lock, since indexing past
// the end would not raise an exception that Read could catch.
bool IsLevel(int jId)
{
    return jId >= 0 && jId < JACKPOT_LEVELS;
}
} // namespace

// Gives one consistent snapshot, whereas two separate accessor calls may straddle an update. The
// copy goes into a local first, so out keeps its old contents when there is no handle or the copy
// throws.
bool CopyGameStatus(ThInst h, TGameStatus& out)
{
    TGameStatus copy;
    const bool copied = Game<bool>(h, false, false, [&copy](const TGameStatus& s) {
        copy = s;
        return true;
    });
    if (copied)
        out = std::move(copy);
    return copied;
}

int16_t GamePhase(ThInst h)
{
    return Game<int16_t>(h, -1, -1, [](const TGameStatus& s) { return s.GamePhase; });
}

int16_t GamePhaseSubId(ThInst h)
{
    return Game<int16_t>(h, -1, -1, [](const TGameStatus& s) { return static_cast<int16_t>(s.GamePhaseSubId); });
}

int16_t TimeLeft(ThInst h)
{
    return Game<int16_t>(h, -1, -1, [](const TGameStatus& s) { return s.TimeLeft; });
}

int32_t TimeLeftMs(ThInst h)
{
    return Game<int32_t>(h, -1, -1, [](const TGameStatus& s) { return s.TimeLeftMs; });
}

int16_t TimeLeftPercent(ThInst h)
{
    return Game<int16_t>(h, -1, -1, [](const TGameStatus& s) { return s.TimeLeftPercent; });
}

// The type is unsigned, so the largest value marks failure; a test for a negative result would
// never be true.
uint64_t GameID(ThInst h)
{
    return Game<uint64_t>(h, UINT64_MAX, UINT64_MAX, [](const TGameStatus& s) { return s.GameID; });
}

int16_t GameWinNumber(ThInst h)
{
    return Game<int16_t>(h, -1, -1, [](const TGameStatus& s) { return s.WinNumber; });
}

// The history is converted while the lock is held. A refusal by HistoryInts gives -1, the same as
// a missing handle, so use the vector only after a 0.
int WinNumberHistory(ThInst h, std::vector<int>& outWinNums, size_t num)
{
    return Game<int>(h, -1, -1,
                     [&](const TGameStatus& s) { return HistoryInts(s.WinNumHistory, outWinNums, num) ? 0 : -1; });
}

int32_t FullGameTimeWas(ThInst h)
{
    return Game<int32_t>(h, -1, -1, [](const TGameStatus& s) { return s.FullGameTimeWas; });
}

int32_t FullBetTimeWas(ThInst h)
{
    return Game<int32_t>(h, -1, -1, [](const TGameStatus& s) { return s.FullBetTimeWas; });
}

int32_t LastBallLapsCount(ThInst h)
{
    return Game<int32_t>(h, -1, -1, [](const TGameStatus& s) { return s.BallLapsCount; });
}

int32_t LastBlowTimeWas(ThInst h)
{
    return Game<int32_t>(h, -1, -1, [](const TGameStatus& s) { return s.BlowTimeWas; });
}

// Both fallbacks are true, unlike those of the other flags: a caller waiting for the position is
// not held up when the status cannot be read.
bool IsWheelInPositionForScreenshot(ThInst h)
{
    return Game<bool>(h, true, true, [](const TGameStatus& s) { return s.IsWheelInPositionForScreenshoot != 0; });
}

int32_t JackpotLuckyNumber(ThInst h)
{
    return Game<int32_t>(h, -1, -1, [](const TGameStatus& s) { return s.JackpotLuckyNumber; });
}

int64_t JackpotPotValueCents(ThInst h, int jId)
{
    if (!IsLevel(jId))
        return -1;
    return Game<int64_t>(h, -1, -1, [jId](const TGameStatus& s) { return s.JackpotPotValue[jId]; });
}

int64_t JackpotReloadPotValueCents(ThInst h, int jId)
{
    if (!IsLevel(jId))
        return -1;
    return Game<int64_t>(h, -1, -1, [jId](const TGameStatus& s) { return s.JackpotReloadPotValue[jId]; });
}

// A bad level or a missing handle gives ERROR, while an exception gives the second text; callers
// that compare must use the exact spelling.
std::string JackpotStatus(ThInst h, int jId)
{
    if (!IsLevel(jId))
        return "ERROR";
    return Game<std::string>(h, "ERROR", "EXCEPTION_OCOURED",
                             [jId](const TGameStatus& s) { return s.JackpotStatus[jId]; });
}

// Falls back to 0, so a missing handle reads as no jackpot game and a plain non-zero test needs no
// check for -1.
int32_t IsJackpotGame(ThInst h)
{
    return Game<int32_t>(h, 0, 0, [](const TGameStatus& s) { return s.IsJackpotGame; });
}

int32_t IsBonusSpinGame(ThInst h)
{
    return Game<int32_t>(h, 0, 0, [](const TGameStatus& s) { return s.IsBonusSpinGame; });
}

int32_t GetBonusSpinSuggestedMultiplicatorPercent(ThInst h)
{
    return Game<int32_t>(h, 0, 0, [](const TGameStatus& s) { return s.BonusSuggestedMultiplicatorPercent; });
}

int32_t IsFreeSpinInNextGame(ThInst h)
{
    return Game<int32_t>(h, 0, 0, [](const TGameStatus& s) { return s.FreeSpinInNextGame; });
}

int32_t WasStartButtonPressedByOtherClient(ThInst h)
{
    return Game<int32_t>(h, 0, 0, [](const TGameStatus& s) { return s.StartButtonPressedByOtherClient; });
}

std::string GetVideoFilename(ThInst h)
{
    return Game<std::string>(h, "", "", [](const TGameStatus& s) { return s.VideoFilename; });
}

std::string GetVideoElapsedTime(ThInst h)
{
    return Game<std::string>(h, "", "", [](const TGameStatus& s) { return s.VideoElapsedTime; });
}

std::string GetNextVideoFilename(ThInst h)
{
    return Game<std::string>(h, "", "", [](const TGameStatus& s) { return s.NextVideoFilename; });
}

int32_t GetAfterGameFinishState(ThInst h)
{
    return Game<int32_t>(h, -1, -1, [](const TGameStatus& s) { return s.AfterGameFinishState; });
}

int16_t CurrentWinNumber(ThInst h)
{
    return Cylinder<int16_t>(h, -1, -1, [](const TCylinderStatus& c) { return static_cast<int16_t>(c.WinNumber); });
}

int16_t WheelSpeed(ThInst h)
{
    return Cylinder<int16_t>(h, -1, -1, [](const TCylinderStatus& c) { return static_cast<int16_t>(c.WheelSpeed); });
}

// A byte has no room for -1, so 255 marks failure and cannot be told from a genuine 255.
uint8_t MotorSpeedIndex(ThInst h)
{
    return Cylinder<uint8_t>(h, 255, 255, [](const TCylinderStatus& c) { return c.MotorSpeedIndex; });
}

uint8_t MotorSpeedRegister(ThInst h)
{
    return Cylinder<uint8_t>(h, 255, 255, [](const TCylinderStatus& c) { return c.MotorSpeedRegister; });
}

int16_t CyclesInGame(ThInst h)
{
    return Cylinder<int16_t>(h, -1, -1, [](const TCylinderStatus& c) { return c.CyclesInGame; });
}

uint8_t ErrorCode(ThInst h)
{
    return Cylinder<uint8_t>(h, 255, 255, [](const TCylinderStatus& c) { return c.ErrorCode; });
}

int16_t CurrentSlot(ThInst h)
{
    return Cylinder<int16_t>(h, -1, -1, [](const TCylinderStatus& c) { return static_cast<int16_t>(c.CurrentSlot); });
}

uint16_t SerialNumber(ThInst h)
{
    return Cylinder<uint16_t>(h, 65535, 65535, [](const TCylinderStatus& c) { return c.SerialNumber; });
}

bool IsBlowEnabled(ThInst h) { return StatusBit(h, 0x01); }
bool IsBallReady(ThInst h) { return StatusBit(h, 0x02); }
bool IsBallRotating(ThInst h) { return StatusBit(h, 0x04); }
bool IsBallOnWheel(ThInst h) { return StatusBit(h, 0x08); }
bool IsCoverOpen(ThInst h) { return StatusBit(h, 0x10); }
bool IsDoorOpen(ThInst h) { return StatusBit(h, 0x20); }
bool IsSlot(ThInst h) { return StatusBit(h, 0x40); }
bool IsZeroSlot(ThInst h) { return StatusBit(h, 0x80); }

bool IsServerCommunicationOK(ThInst h)
{
    return Settings<bool>(h, false, false, [](const TExportedData& e) { return e.ServerCommunicationOK; });
}

// Needs no lock because the counter is atomic. Relaxed order is enough for a bare count: no other
// data is read on the strength of it.
uint64_t FailedExchanges(ThInst h)
{
    const TMyData* d = Data(h);
    return d ? d->FailedExchanges.load(std::memory_order_relaxed) : 0;
}

// Here the two failures differ: -1 means no handle, 0 a read that threw.
int GetGameResponseSize(ThInst h)
{
    return Settings<int>(h, -1, 0, [](const TExportedData& e) { return static_cast<int>(e.GameStatusResponseSize); });
}

// Raises the flag in the shared block and sends nothing itself; there is no argument to lower it
// again.
int SetBetFlag(ThInst h)
{
    return Settings<int>(h, -1, -1, [](TExportedData& e) {
        e.isBetPlaced = true;
        return 0;
    });
}

int SetCreditOnTableFlag(ThInst h)
{
    return Settings<int>(h, -1, -1, [](TExportedData& e) {
        e.isCreditOnTable = true;
        return 0;
    });
}

// The new interval is stored as given, 0 included, and nothing is woken here, so it counts from
// the next time the block is read.
int SetGamePollTime(ThInst h, unsigned int PollTimeMs)
{
    return Settings<int>(h, -1, -1, [PollTimeMs](TExportedData& e) {
        e.GamePollTime = PollTimeMs;
        return 0;
    });
}

int SetCylinderPollTime(ThInst h, unsigned int PollTimeMs)
{
    return Settings<int>(h, -1, -1, [PollTimeMs](TExportedData& e) {
        e.CylinderPollTime = PollTimeMs;
        return 0;
    });
}

int SetDelay(ThInst h, unsigned int DelayDurationMs)
{
    return Settings<int>(h, -1, -1, [DelayDurationMs](TExportedData& e) {
        e.DelayTime = DelayDurationMs;
        return 0;
    });
}

} // namespace cvclientdrv
