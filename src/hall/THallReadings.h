#pragma once
// What the hall's monitoring is told about the billboard's links and game, read on the main loop. A
// value that was not read (no wheel, its link down, a jackpot level the wheel does not report) is
// absent rather than shown stale.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hall
{

struct THallReadings
{
    static const int JACKPOT_LEVELS = 4;

    std::string Edition;
    bool WheelLinkUp = false;
    uint64_t WheelFailedExchanges = 0;
    std::optional<int> GamePhase;
    std::optional<int> LastWinNumber;
    // The wheel's history of win numbers, newest first: a new draw changes it even when the number
    // repeats.
    std::vector<int> WinHistory;
    std::array<std::optional<int64_t>, JACKPOT_LEVELS> JackpotPotCents;
    bool DatabaseLinkUp = false;
    std::optional<uint64_t> DatabaseFailedTasks;
    // Whether the database's command events arrive (down whenever the link is down); absent until the
    // program has subscribed to them.
    std::optional<bool> CommandEventsUp;
    // What start-up waits for before the hall's screen can start; empty once it runs.
    std::string Waiting;

    // The one-line state for the service manager: edition, links (the command events among them) and the
    // last number; while start-up waits, only what it waits for.
    std::string StatusLine() const;
};

} // namespace hall
