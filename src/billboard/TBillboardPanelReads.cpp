// The layouts' database reads, asked for without waiting; see TBillboardPanel.h.
#include "TBillboardPanel.h"

#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "TRouletteBaseDBSrv.h"

#include <algorithm>
#include <limits>

// Drops hot and cold numbers and percentages once they are out of date; the win history is kept.
// It also retries an open jackpot win, whose pot may have arrived since the last call.
void TBillboardPanel::TakeDatabaseAnswers()
{
    if (RoundValuesWentStale())
    {
        mHotCold.clear();
        HidePercentages();
    }
    if (mWinLevelShown > 0 && !mWinAmountShown)
        PresentJackpotWin(mWinLevelShown);
}

void TBillboardPanel::AskAgainWhatIsMissing()
{
    // Asking again resets the stored pot, which loses nothing here because no amount is on show
    // yet.
    if (mWinLevelShown > 0 && !mWinAmountShown)
        AskWonPot(mWinLevelShown);
}

bool TBillboardPanel::AwaitingDatabase()
{
    return mRoundRead.Busy() || mWonPotRead.OnItsWay();
}

// Requests add up: each one covers every part still owed, with the largest history length asked
// for. Asking for hot and cold numbers and then for a history of 10 games sends a second request
// that reads both.
void TBillboardPanel::AskRoundData(int parts, int historyGames)
{
    // Only hot and cold numbers and percentages are watched for age, so a request for the history
    // alone leaves the freshness untouched.
    if (parts & (ROUND_HOT_COLD | ROUND_PERCENTAGES))
        mRoundFreshness.Asked();
    mRoundPartsAsked |= parts;
    mHistoryGamesAsked = std::max(mHistoryGamesAsked, historyGames);
    // The read runs apart from this call, so it captures copies and does not touch the panel's
    // members, which may change before it runs.
    const int asked = mRoundPartsAsked;
    const int games = mHistoryGamesAsked;
    const std::string wheel = Round().wheelId;
    const bool doubleZero = mIsDoubleZero != 0;
    mRoundRead.Ask(pDBMngr, [asked, games, wheel, doubleZero](TRouletteBaseDBSrv* db, RoundData& data) {
        // Each part sets its bit only if its own load returned 0. One failing query therefore does
        // not discard the others, and the whole read fails only when no part succeeded.
        if ((asked & ROUND_HOT_COLD) &&
            db->LoadHotCold(kHotColdGames, wheel, data.hotCold, doubleZero, &data.hotColdDrawn) == 0)
            data.parts |= ROUND_HOT_COLD;
        if ((asked & ROUND_HISTORY) && db->LoadWinNums(games, wheel, data.history, data.historyIds) == 0)
            data.parts |= ROUND_HISTORY;
        Percentages& p = data.percent;
        if ((asked & ROUND_PERCENTAGES) &&
            db->GetWinNumberStatistics(kStatisticsGames, p.red, p.black, p.green, p.odd, p.even, p.zero, wheel,
                                       &data.percentFound) == 0)
            data.parts |= ROUND_PERCENTAGES;
        return data.parts != 0;
    });
}

bool TBillboardPanel::TakeRoundData(RoundData& data)
{
    // When there is nothing to take, the asked parts remain noted, so the next request includes
    // them again.
    if (!mRoundRead.Take(data))
        return false;
    if (data.parts & (ROUND_HOT_COLD | ROUND_PERCENTAGES))
        mRoundFreshness.Answered();
    // With a newer request still on its way, its parts are still owed; forgetting them now would
    // leave them out of a repeated request.
    if (!mRoundRead.OnItsWay())
    {
        mRoundPartsAsked = 0;
        mHistoryGamesAsked = 0;
    }
    return true;
}

// Returns the parts applied as ROUND_ bits, or 0 without an answer, so the caller can redraw just
// those places.
int TBillboardPanel::TakeRoundAnswer()
{
    RoundData data;
    if (!TakeRoundData(data))
        return 0;
    int applied = data.parts & (ROUND_HOT_COLD | ROUND_PERCENTAGES);
    if (data.parts & ROUND_HOT_COLD)
    {
        mHotCold = data.hotCold;
        mHotColdDrawn = data.hotColdDrawn;
    }
    // While a history is awaited and another read is on its way, this answer may be older than the
    // awaited game. Its history is skipped and the bit stays out of the result.
    if ((data.parts & ROUND_HISTORY) && !(mHistoryAwaited && RoundDataOnItsWay()))
    {
        mWinHistory = data.history;
        mIDHistory = data.historyIds;
        mHistoryAwaited = false;
        applied |= ROUND_HISTORY;
    }
    // Without a game there is no percentage: the places stay empty, as before a read.
    if ((data.parts & ROUND_PERCENTAGES) && data.percentFound)
    {
        if (mPercentageRows)
            mPercentageRows->Show(Normalised(data.percent));
    }
    else if (data.parts & ROUND_PERCENTAGES)
        HidePercentages();
    return applied;
}

void TBillboardPanel::HidePercentages()
{
    if (mPercentageRows)
        mPercentageRows->Hide();
}

bool TBillboardPanel::WheelAnswered() const
{
    // 72: what the client holds until its controller's first game state is applied; 71 when the
    // link failed, which counts only once a game state has come.
    const TRoundView& round = Round();
    const int phase = round.Phase();
    return round.wheel && phase != 72 && (phase != 71 || round.gameStateCame);
}

bool TBillboardPanel::RoundDataUnanswered()
{
    return mRoundRead.Unanswered(kDatabaseAnswerMs);
}

bool TBillboardPanel::RoundDataOnItsWay()
{
    return mRoundRead.OnItsWay();
}

bool TBillboardPanel::RoundDataFailed()
{
    return mRoundRead.Failed();
}

// Reports a change once, since each call stores what it saw. The first call with a database
// manager only records the link epoch and wheel and returns false.
bool TBillboardPanel::RoundReadsDueAgain()
{
    if (!pDBMngr)
        return false;
    const uint64_t epoch = pDBMngr->LinkEpoch();
    const std::string& wheel = Round().wheelId;
    const bool cameBack = mLinkWatched && epoch != mLinkEpochSeen;
    // An empty wheel id is not a change in itself, but it is remembered, so the next id that is
    // not empty counts as another wheel.
    const bool otherWheel = mLinkWatched && !wheel.empty() && wheel != mWheelSeen;
    mLinkEpochSeen = epoch;
    mWheelSeen = wheel;
    mLinkWatched = true;
    return cameBack || otherWheel;
}

bool TBillboardPanel::HistoryHoldsGame(uint64_t game) const
{
    // Game 0 means no known game and matches nothing. The sign is tested before the cast, because
    // the -1 stored for an unusable id would become a huge unsigned number.
    return game != 0 && std::any_of(mIDHistory.begin(), mIDHistory.end(), [game](int id) {
               return id > 0 && static_cast<uint64_t>(id) == game;
           });
}

// Returns false and changes nothing if the game is already listed. Otherwise the number goes to
// the end as the newest, and both lists are cut from the front to at most games entries.
bool TBillboardPanel::AddToHistoryOnce(uint64_t game, int number, size_t games)
{
    if (HistoryHoldsGame(game))
        return false;
    // The games go with the numbers only while both lists are whole.
    if (mIDHistory.size() == mWinHistory.size())
        mIDHistory.push_back(game <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(game) : -1);
    mWinHistory.push_back(number);
    if (mWinHistory.size() > games)
        mWinHistory.erase(mWinHistory.begin(), mWinHistory.end() - static_cast<std::ptrdiff_t>(games));
    if (mIDHistory.size() > games)
        mIDHistory.erase(mIDHistory.begin(), mIDHistory.end() - static_cast<std::ptrdiff_t>(games));
    return true;
}

// Returns the wheel's own history from the oldest to the newest, or an empty list if it reported
// none.
std::vector<int> TBillboardPanel::WheelReportedHistory(size_t games)
{
    std::vector<int> newestFirst;
    if (!Round().History(newestFirst, games) || newestFirst.empty())
        return {};
    const int number = Round().WinNumber();
    // The reported history may not hold the latest number yet. With history 5, 12, 30, number 17
    // and games 3, the list becomes 17, 5, 12, 30, is cut to 17, 5, 12 and returned as 12, 5, 17.
    if (number >= 0 && newestFirst.front() != number)
        newestFirst.insert(newestFirst.begin(), number);
    if (newestFirst.size() > games)
        newestFirst.resize(games);
    return std::vector<int>(newestFirst.rbegin(), newestFirst.rend());
}

// Works on its own copy of the history shown, so the caller decides whether to store the result. A
// history reported by the wheel replaces that copy entirely.
std::vector<int> TBillboardPanel::WheelHistory(std::vector<int> shown, size_t games)
{
    std::vector<int> reported = WheelReportedHistory(games);
    if (!reported.empty())
        return reported;
    // A reply without a history: its number joins the history shown, unless that holds its game.
    const int number = Round().WinNumber();
    if (number >= 0 && !HistoryHoldsGame(Round().GameId()))
        shown.push_back(number);
    if (shown.size() > games)
        shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(games));
    return shown;
}


void TBillboardPanel::AskWonPot(int level)
{
    // Cleared before asking, so the pot of an earlier win cannot be shown for this one.
    mWonPot = -1;
    const std::string name = "LEVEL" + std::to_string(level);
    mWonPotRead.Ask(pDBMngr, [name](TGameDBSrv* db, int64_t& potCents) {
        int64_t in = 0, out = 0, winners = 0, timeouts = 0;
        std::string status, description;
        db->jGetStatus(name, potCents, status, in, out, winners, timeouts, description);
        // Without a row for the level the database knows no pot.
        return !status.empty();
    });
}

// The database's pot comes first and is kept in mWonPot for later calls. The wheel's own pot
// stands in only after the database has gone unanswered. On false, cents is left unchanged.
bool TBillboardPanel::WonPotCents(int level, int64_t& cents)
{
    int64_t read = 0;
    if (mWonPotRead.Take(read))
        mWonPot = read;
    // A pot of 0 from the database is a valid answer; -1 marks none. The wheel's pot must be above
    // 0 to count.
    if (mWonPot >= 0)
    {
        cents = mWonPot;
        return true;
    }
    if (!mWonPotRead.Unanswered(kDatabaseAnswerMs))
        return false;
    // Win levels start at 1 and the view's pots at 0, so level 1 reads pot 0.
    const int64_t wheelPot = Round().PotCents(level - 1);
    if (wheelPot <= 0)
        return false;
    cents = wheelPot;
    return true;
}

bool TBillboardPanel::WonPotUnanswered()
{
    return mWonPot < 0 && mWonPotRead.Unanswered(kDatabaseAnswerMs);
}
