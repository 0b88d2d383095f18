/*
 * Fills the game status from a checked reply by walking the element table, and translates two of
 * its raw numbers for other code: door bits into action names and phases into texts. The decoder
 * knows no element itself; position and storing come from the table row. The door and phase
 * functions work on their arguments alone and keep no state.
 */
#include "TGameStatus.h"

#include "TGameStateElements.h"
#include "cvclient_drv.h"

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
struct TDoor
{
    uint8_t Bit;
    const char* Open;
    const char* Close;
};

const TDoor kDoors[] = {{1, "doorOpenCoupola", "doorCloseCoupola"},
                        {2, "doorOpenBig", "doorCloseBig"},
                        {4, "doorOpenSmall", "doorCloseSmall"},
                        {8, "doorOpenLogic", "doorCloseLogic"}};
} // namespace

XmlRpcValue TGameStatus::EmptyArray()
{
    return BlankValueOf(XmlRpcValue::TypeArray);
}

void DecodeGameState(TGameStatus& s, const TGameStateReply& reply)
{
    const int n = reply.Size();
    for (const TGameStateElement& element : kGameStateElements)
    {
        // The rows are in reply order, so all later ones are absent as well. A reply of seven
        // elements stops at the door byte, and the fields of the absent elements keep their
        // earlier values.
        if (element.Index >= n)
            break;
        // The row for the max win has no store function.
        if (element.Store)
            element.Store(s, reply[element.Index]);
    }
}

// Reports only bits that changed, in the order of kDoors. From 1 to 10 (2 and 8) the result is
// doorCloseCoupola, doorOpenBig, doorOpenLogic. Bits above 8 are ignored, and the pointers refer
// to string literals, so they stay valid.
std::vector<const char*> DoorActions(uint8_t before, uint8_t after)
{
    std::vector<const char*> actions;
    for (const TDoor& door : kDoors)
    {
        const bool was = (before & door.Bit) != 0;
        const bool is = (after & door.Bit) != 0;
        if (!was && is)
            actions.push_back(door.Open);
        else if (was && !is)
            actions.push_back(door.Close);
    }
    return actions;
}

// The limits rise, so each test needs only its upper end: 25 fails the first two and gives "Bets
// open". Negative phases count as initializing. Numbers from 50 up are matched one by one, and
// those without a text, such as 50 or 54, reach the default.
const char* DescribePhase(int phase)
{
    if (phase <= 19)
        return "Initializing";
    if (phase <= 21)
        return "Starting game";
    if (phase <= 29)
        return "Bets open";
    if (phase <= 39)
        return "Reading win number";
    if (phase <= 49)
        return "Finishing game";
    switch (phase)
    {
    case 51: return "Can not open game DB";
    case 52: return "Cannot access DB";
    case 53: return "Unknown DB error";
    case 61: return "Cannot find ball";
    case 62: return "Got win number while in ball out phase";
    case 66: return "Could not read win number";
    case 67: return "Same number fell too many times!";
    case 68: return "Win number check failed";
    case 71: return "Control board communication error";
    case 72: return "Waiting for first status report of roulette";
    case 73: return "Control board config CRC failed";
    case 76: return "Internet check failed";
    case 81: return "Door was opened";
    case 82: return "Ball out took too long - bad blow";
    case 83: return "Not enough laps performed by the ball";
    case 84: return "Ball hasn't left the blower";
    case 85: return "Cylnder raise failed to swallow ball";
    case 86: return "Ball detected in two places at once!";
    case 87: return "Two balls on the wheel";
    case 88: return "Lost the ball";
    case 89: return "Wheel could not maintain given speed";
    case 90: return "Roulette was in error before powering down";
    case 91: return "Power failure while in-game";
    default: return "Undefined error state";
    }
}

} // namespace cvclientdrv
