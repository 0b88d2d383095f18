#pragma once
// Reads the billboard's links and game for the hall's monitoring: the current wheel's client (link,
// failed exchanges, phase, win numbers, jackpot pots) and the database manager's link. On the main
// loop only (the wheel manager's records live there); every read takes a client's lock just for a
// copy, none waits on the network.

#include "THallReadings.h"

#include <string>

class TDBManager;

namespace hall
{

THallReadings ReadBillboard(const std::string& edition, const TDBManager* database);

} // namespace hall
