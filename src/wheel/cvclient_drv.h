#pragma once
// The wheel-controller client: one client per controller address polls the controller over XML-RPC
// on its own worker thread "cvclient:Main" and keeps the last reported state for the accessors.
// Every operation takes the handle first; a null handle is valid and gives the operation's error
// value. No exception leaves a client operation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvclientdrv
{

typedef void* ThInst;
struct TMyData;
struct TGameStatus;
// A state of the worker's state machine; 0 done, -1 failed (the worker ignores the result).
typedef int (*TpSAFunction)(TMyData*);

// Creates a client for a controller address and port (1024 to 65535) and starts its worker; null
// for a null address, a port outside that range, or when creation fails.
ThInst Init(const char* RpcSrvIP, int Port, bool LoadGuardThread);
// Stops the threads and frees the client, its blocks and the commands still queued.
void Destroy(ThInst hInst);

void SetNextState(TMyData* d, TpSAFunction state);
int SetPreviousState(TMyData* d);
int MainInThreadCvCli(ThInst hInst);
int MainGuardThread(ThInst hInst);

int stateInit(TMyData* d);
int stateCorvantaPoll(TMyData* d);
int stateExecuteRpcCommand(TMyData* d);
int stateCommunicationError(TMyData* d);

// Pushes an SDL user event with the code and both pointers; SDL_PushEvent's result.
int PostSDLEvent(int code, void* data1, void* data2);

// English name of a game phase ("Undefined error state" for numbers without one).
const char* DescribePhase(int phase);

// Game-state block.
// The whole block as the controller last reported it, copied under one lock, so that every value of
// the copy belongs to the same reply; false (out untouched) for no handle or when the copy fails.
bool CopyGameStatus(ThInst h, TGameStatus& out);
int16_t GamePhase(ThInst h);
int16_t GamePhaseSubId(ThInst h);
int16_t TimeLeft(ThInst h);
int32_t TimeLeftMs(ThInst h);
int16_t TimeLeftPercent(ThInst h);
uint64_t GameID(ThInst h);
int16_t GameWinNumber(ThInst h);
// The first `num` history entries (all for 0); 0, or -1 when the history is not an array of ints.
int WinNumberHistory(ThInst h, std::vector<int>& outWinNums, size_t num);
int32_t FullGameTimeWas(ThInst h);
int32_t FullBetTimeWas(ThInst h);
int32_t LastBallLapsCount(ThInst h);
int32_t LastBlowTimeWas(ThInst h);
bool IsWheelInPositionForScreenshot(ThInst h);
int32_t JackpotLuckyNumber(ThInst h);
// Levels 0 to 3; any other level gives the null value (-1, or "ERROR" for the status).
int64_t JackpotPotValueCents(ThInst h, int jId);
int64_t JackpotReloadPotValueCents(ThInst h, int jId);
std::string JackpotStatus(ThInst h, int jId);
int32_t IsJackpotGame(ThInst h);
int32_t IsBonusSpinGame(ThInst h);
int32_t GetBonusSpinSuggestedMultiplicatorPercent(ThInst h);
int32_t IsFreeSpinInNextGame(ThInst h);
int32_t WasStartButtonPressedByOtherClient(ThInst h);
std::string GetVideoFilename(ThInst h);
std::string GetVideoElapsedTime(ThInst h);
std::string GetNextVideoFilename(ThInst h);
int32_t GetAfterGameFinishState(ThInst h);

// Cylinder block.
int16_t CurrentWinNumber(ThInst h);
int16_t WheelSpeed(ThInst h);
uint8_t MotorSpeedIndex(ThInst h);
uint8_t MotorSpeedRegister(ThInst h);
int16_t CyclesInGame(ThInst h);
uint8_t ErrorCode(ThInst h);
int16_t CurrentSlot(ThInst h);
uint16_t SerialNumber(ThInst h);
bool IsBlowEnabled(ThInst h);
bool IsBallReady(ThInst h);
bool IsBallRotating(ThInst h);
bool IsBallOnWheel(ThInst h);
bool IsCoverOpen(ThInst h);
bool IsDoorOpen(ThInst h);
bool IsSlot(ThInst h);
bool IsZeroSlot(ThInst h);

// Settings block; a new setting takes effect at the worker's next poll.
bool IsServerCommunicationOK(ThInst h);
// Calls on the controller that got no good reply since the client started; 0 for no handle.
uint64_t FailedExchanges(ThInst h);
int GetGameResponseSize(ThInst h);
int SetBetFlag(ThInst h);
int SetCreditOnTableFlag(ThInst h);
int SetGamePollTime(ThInst h, unsigned int PollTimeMs);
int SetCylinderPollTime(ThInst h, unsigned int PollTimeMs);
int SetDelay(ThInst h, unsigned int DelayDurationMs);

} // namespace cvclientdrv
