#pragma once
// The wheel controller's command set: one operation per XML-RPC method, each queued for the
// client's worker. Fire-and-forget operations return 0 once queued, -1 for no handle (or a refused
// argument), -2 when the queue is full; wait-for-result operations give the results noted below.
// Every number travels as a 32-bit int and every flag as the int 0 or 1.

#include "TRouletteStake.h"
#include "cvclient_drv.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace cvclientdrv
{

enum TStationEvent
{
    BIG_DOOR_OPEN = 1,
    BIG_DOOR_CLOSE = 2,
    BIG_DOOR_STILL_OPEN = 3,
    SMALL_DOOR_OPEN = 4,
    SMALL_DOOR_CLOSE = 5,
    SMALL_DOOR_STILL_OPEN = 6,
    LOGIC_DOOR_OPEN = 7,
    LOGIC_DOOR_CLOSE = 8,
    LOGIC_DOOR_STILL_OPEN = 9,
    DEPOSIT_BOX_DOOR_OPEN = 10,
    DEPOSIT_BOX_DOOR_CLOSE = 11,
    DEPOSIT_DOOR_STILL_OPEN = 12,
    ADMIN_MENU_OPEN = 13,
    ADMIN_MENU_CLOSE = 14,
    ADMIN_MENU_STILL_OPEN = 15
};

// Jackpot commands: results of their own.
static const int JACKPOT_TIMEOUT = -200;
static const int JACKPOT_NO_RESULT = -210;
static const int JACKPOT_QUEUE_FULL = -211;
static const int JACKPOT_FAILURE = -212;
static const int JACKPOT_NO_CONTACT = -213;   // the controller is out of contact: nothing was sent

// Game control and cylinder mechanics (fire-and-forget).
int GameStart(ThInst h);
int PauseGame(ThInst h);
int ResumeGame(ThInst h);
int RestartGame(ThInst h);
int ResetGame(ThInst h);
int OpenCylinderCover(ThInst h);
int CloseCylinderCover(ThInst h);
int StopCylinderCover(ThInst h);
int RaiseDrum(ThInst h);
int SetNextPhase(ThInst h, int PhaseNumber);
int SetAfterGameFinishState(ThInst h, int PhaseIndex);
int FinishGame(ThInst h, int WinNumberToFinishWith);
int ReverseSync(ThInst h, int Time_ms);
int GenerateStationEvent(ThInst h, TStationEvent Code, unsigned int EventData);
int SetBetCreditStatus(ThInst h, bool BetPlaced, bool CreditOnTable);
int Blow(ThInst h, unsigned int BlowForMs, short StartAtWinNumber);
int SetMotorSpeed(ThInst h, unsigned short ToSpeed, short StartAtWinNumber);
int SetMotorSpeedRegister(ThInst h, unsigned char SpeedRegisterValue, short StartAtWinNumber);
// The 38 values of Values (0 to 37), each as its low 32 bits; -1 for a null pointer.
int RegisterWinValues(ThInst h, const int64_t* Values);
// One parameter per entry, each an array of 38 values; an empty list sends nothing and gives 0.
int RegisterMultipleWinValues(ThInst h, const std::vector<std::array<int64_t, 38>>& Values);

// Messages for the controller's SMS channel. The format forms format first (printf rules, at most
// 1023 characters; -1 for a null format); a message text is never used as a format.
int SendSMSError(ThInst h, const char* format, ...) __attribute__((format(printf, 2, 3)));
int SendSMSWarnig(ThInst h, const std::string& Message);
int SendSMSWarnig(ThInst h, const char* format, ...) __attribute__((format(printf, 2, 3)));
int SendSMSInfo(ThInst h, const std::string& Message);
int SendSMSInfo(ThInst h, const char* format, ...) __attribute__((format(printf, 2, 3)));
int SendSMS(ThInst h, const std::string& Message);
int SendSMS(ThInst h, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sets the controller's clock; sent as day, month, year, hour, minute and the access password.
int SetTime(ThInst h, short minute, short hour, short day, short month, short year);
// Runs a script on the controller without waiting; -1 also for an empty script.
int ExecuteBashScriptDetach(ThInst h, const std::string& Script);

// Counters: 0 with nothing sent for Counts 0; -3 out of contact; without waiting 0 once queued;
// waiting: element 0 of the reply, -4 no reply within 3 s, -5 no result.
int IncrementGlobalMecanicalCounter(ThInst h, int CounterIndex, unsigned int Counts, bool WaitForResponse);

// Wait-for-result operations.
int ContinueGame(ThInst h, int Level);                  // element 0; -6 time-out, -5 no result
time_t CurrentTimestamp(ThInst h);                      // element 1; 0 out of contact or no result
int IsDoubleZero(ThInst h);                             // 1 or 0; -2 out of contact, -3 time-out
int GetVideoStreamInfo(ThInst h, std::string& outVideoURL, std::string& outAudioURL);
// An int in the reply is returned (outParam untouched); a text goes into outParam and gives 0.
int GetParam(ThInst h, const std::string& paramName, std::string& outParam);
// The script's output, "!NoData!" when there is none, or an error text: "!Error2!" queue full,
// "!timeout!" no reply within TimeoutMS, "!Error3!" the controller reported a failure, "!Error1!"
// an unreadable reply. "" for no handle or an empty script.
std::string ExecuteBashScript(ThInst h, const std::string& Script, unsigned int TimeoutMS);
std::string ExecuteBashScriptUbuntu(ThInst h, const std::string& Script, unsigned int TimeoutMS);
// The controller's pending log lines joined in order; error texts as for ExecuteBashScript.
std::string PopLogHistory(ThInst h, unsigned int TimeoutMS);
// Appends the controller's stakes; -2 queue full, -3 time-out, -4 no usable result.
int GetStakes(ThInst h, std::vector<TRouletteStake>& stakesOut);

// Jackpot commands; JACKPOT_NO_CONTACT when the controller is out of contact.
int jGamble(ThInst h, const std::string& JackpotName, const std::string& ClientIP, short ForceWinLoose,
            long Probability, long& WinCents, std::string& ResultDescription);
int jBet(ThInst h, const std::string& JackpotName, const std::string& ClientIP, int32_t BetValueCents,
         std::string& ResultDescription);
int jOnOff(ThInst h, const std::string& JackpotName, short Enabled, std::string& ResultDescription);
int jReset(ThInst h, const std::string& JackpotName, std::string& ResultDescription);
int jSetToValue(ThInst h, const std::string& JackpotName, int ToValueCents, std::string& ResultDescription);

// Settings files on the controller, rewritten or read through its shell; every text is passed as a
// literal. SetFileParam: 0 once the controller reports success, a negative code otherwise.
int SetFileParam(ThInst h, const std::string& FileName, const std::string& ParamName, const std::string& NewValue,
                 bool IsString, const std::string& PrependString, const std::string& AppendString);
std::string GetFileParam(ThInst h, const std::string& FileName, const std::string& ParamName, bool IsString,
                         const std::string& ParseFields);

} // namespace cvclientdrv
