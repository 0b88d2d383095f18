// The round view of an update and the changes between two views; see TBillboardPanelRound.h.
#include "TBillboardPanelRound.h"

#include "TReplyValues.h"

namespace
{
const int kClientNoNumber = 65535;

bool IsLevel(int level)
{
    return level >= 0 && level < cvclientdrv::JACKPOT_LEVELS;
}
} // namespace

// Turns both of the client's forms of no number, a negative value and 65535, into kNoNumber, so
// callers have one value to test.
int TRoundView::WinNumber() const
{
    if (!wheel)
        return kNoNumber;
    const int number = status.WinNumber;
    return number < 0 || number == kClientNoNumber ? kNoNumber : number;
}

int64_t TRoundView::PotCents(int level) const
{
    // -1 means unknown, which keeps a real pot of 0 distinct. The level check also guards the
    // array index.
    return wheel && IsLevel(level) ? status.JackpotPotValue[level] : -1;
}

std::string TRoundView::JackpotStatus(int level) const
{
    return wheel && IsLevel(level) ? status.JackpotStatus[level] : std::string("ERROR");
}

bool TRoundView::History(std::vector<int>& newestFirst, size_t count) const
{
    // Cleared first, so without a wheel the caller gets an empty list and not its old contents.
    newestFirst.clear();
    return wheel && cvclientdrv::HistoryInts(status.WinNumHistory, newestFirst, count);
}

bool TRoundView::ErrorPhase(int phase)
{
    const int kNoReplyYet = 72;
    // Phase 50 is not an error and 51 is. The restart phases are above 50 too, so they count as
    // errors unless a caller excludes them.
    return (phase == 0 || phase > 50) && phase != kNoReplyYet;
}

bool TRoundView::RestartPhase(int phase)
{
    return phase == 100 || phase == 101 || phase == 106 || phase == 107;
}

// Compares the view with the one from the previous call, so mLast may be replaced only after all
// the steps that read it.
TRoundChanges TRoundTracker::Follow(const TRoundView& view, uint32_t now)
{
    TRoundChanges changes;
    FollowWinNumber(view, changes);
    FollowBets(view, changes);
    const bool lastKnown = mFollowed && mLast.wheel;
    // A win is reported when it begins. One already standing in the first view, or in the first
    // after a view without a wheel, counts as new.
    for (int level = 0; level < TRoundChanges::kLevels; ++level)
        changes.jackpotWon[level] = view.JackpotWon(level) && !(lastKnown && mLast.JackpotWon(level));
    if (mFollowed && mWheelSeen)
    {
        changes.wheelLost = view.WheelLost() && !mLast.WheelLost();
        changes.wheelBack = !view.WheelLost() && mLast.WheelLost();
    }
    // Updated after the comparison, so the wheel's first appearance is not reported as a return,
    // nor its absence at start as a loss.
    mWheelSeen = mWheelSeen || !view.WheelLost();
    FollowRestart(view, now, changes);
    mLast = view;
    mFollowed = true;
    return changes;
}

// A number is new if none was held before, the gate takes the phase and its game has not been
// reported yet.
void TRoundTracker::FollowWinNumber(const TRoundView& view, TRoundChanges& changes)
{
    const int number = view.WinNumber();
    const int phase = view.Phase();
    const bool taken = mNumberTaken && mNumberGame == view.GameId();
    if (number != TRoundView::kNoNumber && mHeldNumber == TRoundView::kNoNumber && mGate.Takes(phase) && !taken)
    {
        changes.newWinNumber = true;
        changes.winNumber = number;
        mNumberTaken = true;
        mNumberGame = view.GameId();
    }
    mHeldNumber = number;
    // An error phase releases the held number, so one still standing afterwards can be reported.
    // If 17 was reported for game 7, it is not repeated for game 7 after the error, but 17 in game
    // 8 is.
    if (TRoundView::ErrorPhase(phase) && !TRoundView::RestartPhase(phase))
        mHeldNumber = TRoundView::kNoNumber;
}

void TRoundTracker::FollowBets(const TRoundView& view, TRoundChanges& changes)
{
    const int phase = view.Phase();
    const int lastPhase = mFollowed ? mLast.Phase() : -1;
    const uint64_t game = view.GameId();
    // Opening is reported once per game, even if the phase leaves open bets and comes back within
    // that game.
    if (TRoundView::BetsOpenPhase(phase) && !TRoundView::BetsOpenPhase(lastPhase) && !(mOpened && mOpenedGame == game))
    {
        changes.betsOpened = true;
        mOpened = true;
        mOpenedGame = game;
    }
    // Closing needs an open phase just before it or an opening seen in this game, so starting in
    // the middle of a game reports none. Phase 30 is exempt and counts without either.
    const bool afterOpenBets = TRoundView::BetsOpenPhase(lastPhase) || (mOpened && mOpenedGame == game);
    if (TRoundView::BetsClosedPhase(phase) && !TRoundView::BetsClosedPhase(lastPhase) &&
        !(mClosed && mClosedGame == game) && (phase == 30 || afterOpenBets))
    {
        changes.betsClosed = true;
        mClosed = true;
        mClosedGame = game;
    }
}

void TRoundTracker::FollowRestart(const TRoundView& view, uint32_t now, TRoundChanges& changes)
{
    // The first restart phase starts the hold, and nothing here ends it: a later normal phase
    // neither cancels it nor moves the deadline.
    if (!mHolding && TRoundView::RestartPhase(view.Phase()))
    {
        mHolding = true;
        mDeadline = now + mRestartHoldMs;
        changes.restartHoldStarted = true;
    }
    changes.restartHolding = mHolding;
    changes.restartDeadline = mDeadline;
    // The signed difference survives the tick counter's wrap. Started at 4294967000 with a hold of
    // 1000, the deadline is 704; at 4294967200 the difference is -800, not due, and at 704 it is
    // 0, due.
    if (mHolding && !mRestartGiven && static_cast<int32_t>(now - mDeadline) >= 0)
    {
        changes.restartDue = true;
        mRestartGiven = true;
    }
}
