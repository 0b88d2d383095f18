#pragma once
// The round as one update of a screen layout sees it, and what changed since the update before.
//
// A round view is taken once per update: the current wheel (its ID, its stream's address and whether
// there is one), a copy
// of its game state taken under one lock (so that every value of one update belongs to the same
// reply of the controller), the state of the link to the controller and the database link's state.
// The layouts read the round from the view only.
//
// The round tracker compares each view with the one before and says what happened in between, for
// every layout alike:
// - a new win number: the controller holds a number where the update before held none, in a phase
//   the layout takes numbers in (its gate), for a game whose number was not taken yet; the number
//   held is forgotten on the error screen (a number reported after an error counts again, for
//   another game);
// - the bets opened and closed, once per game: opened when a bets-open phase (21 to 29) follows
//   another phase; closed when a bets-closed phase (30 to 39) follows the open bets of the game or
//   is phase 30 itself (a controller that skips phases still gives one of each per round; a start in
//   the result phase gives none);
// - a jackpot level whose status turned to "WIN";
// - the wheel lost (no current wheel, or the controller's "contact lost" phase 71) and back;
// - the restart: the first restart or shut-down phase (100, 101, 106, 107) starts a hold with its
//   deadline on the tick clock; the restart is due once, at the deadline.
// The tracker knows nothing of the screen and of SDL; the time comes from the caller.

#include "TGameStatus.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// The phases in which a layout takes a new win number (both ends included).
struct TWinNumberGate
{
    int firstPhase = INT_MIN;
    int lastPhase = INT_MAX;

    bool Takes(int phase) const { return phase >= firstPhase && phase <= lastPhase; }
};

struct TRoundView
{
    static constexpr int kNoNumber = -1;

    // A current wheel with its client.
    bool wheel = false;
    std::string wheelId;
    // The current wheel's live stream address ("" without a wheel).
    std::string videoURL;
    // The controller's game state (the client's start values without a wheel).
    cvclientdrv::TGameStatus status;
    // The client's last exchange with the controller went through.
    bool wheelLinkUp = false;
    // A game state of the controller has come since the client started.
    bool gameStateCame = false;
    // The database link is up, and how many times it has been established.
    bool databaseUp = false;
    uint64_t databaseEpoch = 0;

    // The phase, -1 without a wheel.
    int Phase() const { return wheel ? status.GamePhase : -1; }
    uint64_t GameId() const { return wheel ? status.GameID : 0; }
    // The win number, kNoNumber when none is reported.
    int WinNumber() const;
    int LuckyNumber() const { return wheel ? status.JackpotLuckyNumber : -1; }
    // The level the game plays for (1 ...), 0 none (also without a wheel).
    int JackpotGame() const { return wheel ? status.IsJackpotGame : 0; }
    int TimeLeftPercent() const { return wheel ? status.TimeLeftPercent : -1; }
    // A jackpot level's pot in cents (levels 0 to 3), -1 without a wheel or for another level.
    int64_t PotCents(int level) const;
    // A level's status ("ERROR" without a wheel or for another level).
    std::string JackpotStatus(int level) const;
    bool JackpotWon(int level) const { return JackpotStatus(level) == "WIN"; }
    // The controller's history, newest first, at most `count` entries (all for 0); false when it is
    // not a list of numbers.
    bool History(std::vector<int>& newestFirst, size_t count) const;
    // The controller's contact is lost (or there is no wheel).
    bool WheelLost() const { return !wheel || status.GamePhase == kContactLost; }

    static constexpr int kContactLost = 71;

    // The phases that put the error screen up: 0 and everything above 50, except the client's
    // "no reply yet" (72).
    static bool ErrorPhase(int phase);
    // The wheel's restart and shut-down phases.
    static bool RestartPhase(int phase);
    static bool BetsOpenPhase(int phase) { return phase >= 21 && phase <= 29; }
    static bool BetsClosedPhase(int phase) { return phase >= 30 && phase <= 39; }
};

struct TRoundChanges
{
    static constexpr int kLevels = cvclientdrv::JACKPOT_LEVELS;

    bool newWinNumber = false;
    int winNumber = TRoundView::kNoNumber;
    bool betsOpened = false;
    bool betsClosed = false;
    // The level's status turned to "WIN".
    bool jackpotWon[kLevels] = {};
    bool wheelLost = false;
    bool wheelBack = false;
    // The restart hold: started with this update, running (until the restart), due with this update.
    bool restartHoldStarted = false;
    bool restartHolding = false;
    bool restartDue = false;
    uint32_t restartDeadline = 0;
};

class TRoundTracker
{
public:
    TRoundTracker(TWinNumberGate gate, uint32_t restartHoldMs) : mGate(gate), mRestartHoldMs(restartHoldMs) {}

    // What changed from the view before to this one, at the given tick.
    TRoundChanges Follow(const TRoundView& view, uint32_t now);

    const TWinNumberGate& Gate() const { return mGate; }

private:
    void FollowWinNumber(const TRoundView& view, TRoundChanges& changes);
    void FollowBets(const TRoundView& view, TRoundChanges& changes);
    void FollowRestart(const TRoundView& view, uint32_t now, TRoundChanges& changes);

    TWinNumberGate mGate;
    uint32_t mRestartHoldMs;
    bool mFollowed = false;
    TRoundView mLast;
    int mHeldNumber = TRoundView::kNoNumber;
    // The games whose number was taken, whose bets opened and closed (valid once set).
    bool mNumberTaken = false;
    uint64_t mNumberGame = 0;
    bool mOpened = false;
    uint64_t mOpenedGame = 0;
    bool mClosed = false;
    uint64_t mClosedGame = 0;
    bool mWheelSeen = false;
    bool mHolding = false;
    bool mRestartGiven = false;
    uint32_t mDeadline = 0;
};
