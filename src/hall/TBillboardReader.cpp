/*
 * Gathers one set of readings from the current wheel's client and, when one is given, from the
 * database manager. It starts from a default-constructed record and fills in what could be read,
 * so a missing wheel or a link that is down leaves the optional wheel values absent.
 */
#include "TBillboardReader.h"

#include "TDBManager.h"
#include "TRNGManager.h"
#include "cvclient_drv.h"

#include <vector>

namespace hall
{

namespace
{
// How many win numbers of the history are compared to see that a new number was drawn.
const size_t COMPARED_HISTORY = 20;

void ReadJackpots(cvclientdrv::ThInst client, THallReadings& readings)
{
    for (int level = 0; level < THallReadings::JACKPOT_LEVELS; ++level)
    {
        const std::string status = cvclientdrv::JackpotStatus(client, level);
        const int64_t pot = cvclientdrv::JackpotPotValueCents(client, level);
        // A level with one of these three statuses or a negative pot stays absent, while a pot of
        // 0 is kept.
        if (status != "NO_DATA" && status != "ERROR" && status != "OFF" && pot >= 0)
            readings.JackpotPotCents[level] = pot;
    }
}

void ReadWheel(THallReadings& readings)
{
    const RNGData* wheel = TRNGManager::GetCurrent();
    if (!wheel || !wheel->pRPC)
        return;
    cvclientdrv::ThInst client = wheel->pRPC;
    // Stored before the link check, so the count is reported even while the link is down.
    readings.WheelFailedExchanges = cvclientdrv::FailedExchanges(client);
    readings.WheelLinkUp = cvclientdrv::IsServerCommunicationOK(client);
    if (!readings.WheelLinkUp)
        return;
    readings.GamePhase = cvclientdrv::GamePhase(client);
    std::vector<int> history;
    // An empty history is skipped, because front() needs at least one element.
    if (cvclientdrv::WinNumberHistory(client, history, COMPARED_HISTORY) == 0 && !history.empty())
    {
        readings.WinHistory = history;
        readings.LastWinNumber = history.front();
    }
    ReadJackpots(client, readings);
}
} // namespace

THallReadings ReadBillboard(const std::string& edition, const TDBManager* database)
{
    THallReadings readings;
    readings.Edition = edition;
    ReadWheel(readings);
    if (database)
    {
        readings.DatabaseLinkUp = database->Connected();
        readings.DatabaseFailedTasks = database->FailedTasks();
        if (database->CurrentEventChannel() != TDBManager::EventChannelState::NotSubscribed)
            readings.CommandEventsUp = database->EventChannelUp();
    }
    return readings;
}


} // namespace hall
