#pragma once
// The wheel cylinder's last reported state as a client keeps it, and the decoding of one checked
// "GetCylinderState" reply into it.

#include "TReplyShape.h"

#include <cstdint>

namespace cvclientdrv
{

// The polled cylinder state (cylinder lock).
struct TCylinderStatus
{
    uint8_t StatusByte = 255;
    uint8_t WinNumber = 255;
    uint8_t WheelSpeed = 0;
    uint8_t MotorSpeedRegister = 255;
    int16_t CyclesInGame = 0;
    uint8_t ErrorCode = 255;
    uint8_t StatusByte2 = 255;
    uint8_t MotorSpeedIndex = 255;
    uint8_t CurrentSlot = 255;
    uint16_t SerialNumber = 0;
};

// Stores the ten elements, each at its field's width (the check has made sure that they fit).
void DecodeCylinderState(TCylinderStatus& c, const TCylinderStateReply& reply);

} // namespace cvclientdrv
