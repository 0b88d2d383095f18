/*
 * Copies a cylinder reply into the status record by named position, so the order of the
 * assignments does not matter.
 */
#include "TCylinderStatus.h"

#include "RPC_Status.h"

namespace cvclientdrv
{

// Takes no lock itself, so the caller must hold the one that guards the record.
void DecodeCylinderState(TCylinderStatus& c, const TCylinderStateReply& reply)
{
    c.StatusByte = static_cast<uint8_t>(reply[STATUS_BYTE]);
    c.WinNumber = static_cast<uint8_t>(reply[CURRENT_WIN_NUMBER]);
    c.WheelSpeed = static_cast<uint8_t>(reply[CURRENT_WHEEL_SPEED]);
    c.MotorSpeedRegister = static_cast<uint8_t>(reply[MOTOR_SPEED_REGISTER]);
    // The one signed field: -1 stays -1 here.
    c.CyclesInGame = static_cast<int16_t>(reply[CYCLES_IN_GAME]);
    c.ErrorCode = static_cast<uint8_t>(reply[ERROR_CODE]);
    c.StatusByte2 = static_cast<uint8_t>(reply[STATUS_BYTE_2]);
    c.MotorSpeedIndex = static_cast<uint8_t>(reply[MOTOR_SPEED_INDEX]);
    c.CurrentSlot = static_cast<uint8_t>(reply[CURRENT_SLOT]);
    c.SerialNumber = static_cast<uint16_t>(reply[SERIAL_NUMBER]);
}

} // namespace cvclientdrv
