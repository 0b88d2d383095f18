#pragma once
// The wheel controller's last reported game state as a client keeps it, the decoding of one
// "GetGameState" reply into it, and the door actions raised when the door bits change.

#include "TReplyShape.h"

#include <XmlRpcValue.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cvclientdrv
{

static const int JACKPOT_LEVELS = 4;

// Written only by the client's worker, under the game-state lock.
struct TGameStatus
{
    int16_t GamePhase = 72;                 // 72: no reply yet; 71: contact lost
    int32_t GamePhaseSubId = -1;
    int16_t TimeLeft = 0;
    int32_t TimeLeftMs = 0;
    uint64_t GameID = 0;
    int16_t WinNumber = -1;                 // all bits set (65535 unsigned): no win number
    int32_t FullGameTimeWas = 0;
    int32_t FullBetTimeWas = 0;
    int16_t TimeLeftPercent = 100;
    uint8_t DoorStatusByte = 0;
    int32_t BallLapsCount = 0;
    int32_t BlowTimeWas = 0;
    int32_t IsWheelInPositionForScreenshoot = 0;
    int32_t JackpotLuckyNumber = 0;
    int64_t JackpotPotValue[JACKPOT_LEVELS] = {0, 0, 0, 0};
    int64_t JackpotReloadPotValue[JACKPOT_LEVELS] = {0, 0, 0, 0};
    std::string JackpotStatus[JACKPOT_LEVELS] = {"NO_DATA", "NO_DATA", "NO_DATA", "NO_DATA"};
    int32_t IsJackpotGame = -1;
    int32_t IsBonusSpinGame = 0;
    int32_t BonusSuggestedMultiplicatorPercent = 100;
    int32_t FreeSpinInNextGame = 0;
    int32_t StartButtonPressedByOtherClient = 0;
    XmlRpc::XmlRpcValue WinNumHistory = EmptyArray();
    std::string VideoFilename;
    std::string VideoElapsedTime;
    std::string NextVideoFilename;
    int32_t AfterGameFinishState = 20;

    static XmlRpc::XmlRpcValue EmptyArray();
};

// Applies one checked reply: elements 0 to 6 always, later ones only when the reply has them (an
// older controller's shorter reply leaves the remaining fields as they are). Element 25 is skipped
// when it is neither text nor int. Texts are stored cut to MAX_STORED_TEXT_BYTES.
void DecodeGameState(TGameStatus& status, const TGameStateReply& reply);

// The door actions for a change of the door byte, in the order they are raised.
std::vector<const char*> DoorActions(uint8_t before, uint8_t after);
// Raises them as named actions of the application (nothing when there is no application).
void RaiseDoorActions(uint8_t before, uint8_t after);

} // namespace cvclientdrv
