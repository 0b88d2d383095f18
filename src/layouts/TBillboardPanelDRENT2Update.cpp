/*
 * Runs one periodic refresh of the billboard. UpdateGraphics takes the round once and passes it
 * through a fixed chain of steps: database answers and the win number first, then bets, counters,
 * markers and the error screen, and the jackpot win at the end. The steps share mWinNum,
 * mWinHistory and mLastGamePhase, so their order counts: FollowBets stores the phase that
 * UpdateErrorScreen reads. Components that are null are skipped.
 */
#include "TBillboardPanelDRENT2.h"

#include "CaughtExceptions.h"
#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"
#include "TApplication.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TImageList.h"
#include "TLangMessages.h"
#include "TRouletteBaseDBSrv.h"
#include "TVideoControl2.h"
#include "Tlabel.h"

#include <algorithm>

namespace
{

const int kPlaceBetsFirstPhase = 21;
const int kPlaceBetsLastPhase = 29;
const int kBetsClosedPhase = 30;
// The client holds the status of this many jackpot levels.
const int kClientJackpotLevels = 4;

} // namespace

int TBillboardPanelDRENT2::UpdateGraphics()
{
    try
    {
        TakeRound();
        if (HoldingForRestart())
            return 0;
        TakeDatabaseAnswers();
        TakeNewWinNumber();
        // Taken from the round at each run, so it also replaces the kNoNumber that an error phase
        // left behind.
        mWinNum = static_cast<int16_t>(Round().WinNumber());
        ShowNumbers();
        const int jackpotGame = Round().JackpotGame();
        ShowLuckyNumber(jackpotGame);
        FollowBets();
        UpdateCounters();
        UpdateSelectors(jackpotGame);
        UpdateErrorScreen();
        const int wonLevel = WonLevel();
        LoadWinClipOf(wonLevel);
        FollowJackpotWin(wonLevel);
    }
    catch (...)
    {
        // The next run starts afresh.
        MyUtils::ReportCaught("TBillboardPanelDRENT2::UpdateGraphics");
    }
    return 0;
}

void TBillboardPanelDRENT2::TakeNewWinNumber()
{
    if (!Changes().newWinNumber)
        return;
    mWinNum = static_cast<int16_t>(Changes().winNumber);
    AskRoundData(ROUND_HOT_COLD | ROUND_HISTORY | ROUND_PERCENTAGES, kHistoryGames);
    mHistoryAwaited = true;
    // If the request already counts as unanswered, the wheel's history is taken in this same run.
    // mHistoryAwaited must be set by then, or TakeDatabaseAnswers would not turn to the wheel.
    if (RoundDataUnanswered())
        TakeDatabaseAnswers();
    if (pilStatusImages)
        pilStatusImages->DisplayImage(mWinNum, 0);
}

void TBillboardPanelDRENT2::TakeDatabaseAnswers()
{
    if (RoundReadsDueAgain())
    {
        AskRoundData(ROUND_HOT_COLD | ROUND_HISTORY | ROUND_PERCENTAGES, kHistoryGames);
        AskAgainWhatIsMissing();
    }
    const bool answered = TakeRoundAnswer() != 0;
    // Only a history still awaited may come from the wheel; clearing the flag below keeps the
    // fallback from running again at each refresh.
    const bool fromWheel = mHistoryAwaited && RoundDataUnanswered();
    if (fromWheel)
    {
        mWinHistory = WheelHistory(mWinHistory, kHistoryGames);
        mIDHistory.clear();
        mHistoryAwaited = false;
    }
    if (answered || fromWheel)
        ShowNumbers();
    TBillboardPanel::TakeDatabaseAnswers();
}

void TBillboardPanelDRENT2::ShowNumbers()
{
    // The newest number stands at the back of mWinHistory. An empty history has no back, so the
    // picture then stays as it is.
    if (pilLastHistoryNumber && !mWinHistory.empty())
        pilLastHistoryNumber->DisplayImage(mWinHistory.back(), 0);
    ShowHistory(pilHistoryNumber, kHistoryPlaces);
    ShowHotCold(pilHotNumber, pilColdNumber, kHotColdPlaces);
}

void TBillboardPanelDRENT2::ShowLuckyNumber(int jackpotGame)
{
    mLuckyNumber = static_cast<int16_t>(Round().LuckyNumber());
    // Numbers 0 to 37 have a picture. Outside a jackpot game, or for another number, index -1
    // hides it.
    const bool shown = jackpotGame > 0 && mLuckyNumber >= 0 && mLuckyNumber <= 37;
    if (pilLuckyNumber)
        pilLuckyNumber->DisplayImage(shown ? mLuckyNumber : -1, 0);
}

void TBillboardPanelDRENT2::FollowBets()
{
    if (Changes().betsOpened)
        OnBetsOpen();
    else if (Changes().betsClosed)
        OnBetsClosed();
    mLastGamePhase = static_cast<int16_t>(Round().Phase());
}

void TBillboardPanelDRENT2::UpdateCounters()
{
    for (int level = JACKPOT_GOLD; level < JACKPOT_LEVELS; ++level)
    {
        if (TControlCyphers2* counter = LevelCounter(level))
            ShowCounterValue(counter, CounterValue(Round().PotCents(level)));
    }
}

void TBillboardPanelDRENT2::UpdateSelectors(int jackpotGame)
{
    if (JackpotEnable != 2 && JackpotEnable != 3)
        return;
    if (jackpotGame > 0 && announceJackpotGame())
    {
        // jackpotGame counts from 1, with 0 for none, so game 2 gives level 1, the silver entry of
        // announced.
        const int level = jackpotGame - 1;
        const bool announced[JACKPOT_LEVELS] = {announceJackpotGameGold(), announceJackpotGameSilver(),
                                                announceJackpotGameBronze()};
        TImageList* selector = LevelSelector(level);
        TControlCyphers2* counter = LevelCounter(level);
        // The range test must come before the index into announced. Leaving here keeps the markers
        // as they were last shown.
        if (level >= JACKPOT_LEVELS || !announced[level] || !selector || !counter)
            return;
        // The marker sits just left of the digits, but never left of the counter: with the counter
        // at 100 and a marker 80 wide, digits from 300 give 220, while digits from 150 would give
        // 70 and are held at 100.
        selector->setX(std::max<int>(counter->getX(), counter->GetCyphersRect().x - selector->getWidth()));
        for (int other = JACKPOT_GOLD; other < JACKPOT_LEVELS; ++other)
            if (TImageList* marker = LevelSelector(other))
                marker->DisplayImage(other == level ? 0 : -1, 0);
        return;
    }
    for (int level = JACKPOT_GOLD; level < JACKPOT_LEVELS; ++level)
        if (TImageList* marker = LevelSelector(level))
            marker->DisplayImage(-1, 0);
}

void TBillboardPanelDRENT2::UpdateErrorScreen()
{
    const int phase = mLastGamePhase;
    if (!ErrorPhase(phase))
    {
        if (pilStatusMessage)
            pilStatusMessage->DisplayImage(-1, 0);
        if (plErrorMessage)
            plErrorMessage->Hide();
        if (!pilStatusImages)
            return;
        // Phases 21 to 29 and phase 30 have a picture. In other phases -1 leaves the current one,
        // such as the win number that TakeNewWinNumber displayed.
        int picture = -1;
        if (phase >= kPlaceBetsFirstPhase && phase <= kPlaceBetsLastPhase)
            picture = kPlaceBetsPicture;
        else if (phase == kBetsClosedPhase)
            picture = kNoBetsPicture;
        if (picture >= 0 && pilStatusImages->getCurrentImageIndex() != picture)
            pilStatusImages->DisplayImage(picture, 0);
        return;
    }
    if (pilStatusMessage)
        pilStatusMessage->DisplayImage(0, 0);
    if (plErrorMessage)
    {
        plErrorMessage->SetText("ERROR!\nPlease call technical support!");
        plErrorMessage->Show();
    }
    if (pilStatusImages)
        pilStatusImages->DisplayImage(-1, 0);
    mWinNum = kNoNumber;
}

int TBillboardPanelDRENT2::WonLevel() const
{
    // Levels count from 1 here and from 0 in the round, and the lowest won level is returned. With
    // JackpotEnable at 6, only levels 1 to 4 are asked.
    const int levels = std::min(JackpotEnable, kClientJackpotLevels);
    for (int level = 1; level <= levels; ++level)
        if (Round().JackpotWon(level - 1))
            return level;
    return 0;
}

void TBillboardPanelDRENT2::LoadWinClipOf(int level)
{
    if (level < 1 || !mWinClip.video || mWinClip.video->isVisible())
        return;
    // A level above JACKPOT_LEVELS has no clip of its own and takes the first.
    const std::string& clip = mWinClips[level <= JACKPOT_LEVELS ? level - 1 : 0];
    if (clip == mWinClip.path)
        return;
    mWinClip.path = clip;
    mWinClip.Rewind();
}

std::string TBillboardPanelDRENT2::JackpotWinText(int64_t potCents) const
{
    const int64_t cents = WholeCreditCents(potCents);
    const double money = static_cast<double>(cents) / 100.0;
    switch (ShowCurrencySign)
    {
    case 2: {
        const std::string credit = pLangMessages ? pLangMessages->GetMessage2(1011, "Credit", -1) : "Credit";
        return MyUtils::itos(MoneyToCredit(money)) + " " + MyUtils::ToLowercase(credit, false);
    }
    case 0:
        return CurrencyString + " " + MyUtils::currency2string(money);
    case 1:
        return MyUtils::currency2string(money) + " " + CurrencyString;
    default:
        return "";
    }
}

int TBillboardPanelDRENT2::OnBetsOpen()
{
    // The markers go before the base class opens the bets. UpdateSelectors runs later in the same
    // refresh and can show one again; the lucky number returns at the next refresh at the
    // earliest.
    HideSelectors();
    return TBillboardPanel::OnBetsOpen();
}

void TBillboardPanelDRENT2::HideSelectors()
{
    for (TImageList* list :
         {pilLuckyNumber, pilJackpotSelectorGold, pilJackpotSelectorSilver, pilJackpotSelectorBronze})
        if (list)
            list->DisplayImage(-1, 0);
}
