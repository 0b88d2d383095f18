// The VULDEK layout's round update: the new win number, the phases, the bets-state banner, the error
// overlay, the jackpot area, the countdown ring and the jackpot-win presentation.

#include "TBillboardPanelVULDEK.h"

#include "CaughtExceptions.h"
#include "MyUtilsText.h"
#include "MyUtilsTime.h"
#include "TApplication.h"
#include "TControlCyphers2.h"
#include "TGlyphLabel.h"
#include "TImageList.h"
#include "TJackpotWinPanel.h"
#include "TNumberBar.h"
#include "TRoundStatisticPanel.h"
#include "TSpriteAnimation.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Runs one pass of the panel; the order matters. TakeRound comes first because the later steps
// read Round() and Changes(), and a hold for restart ends the pass before the panels are touched.
// Database answers are taken before a new win number asks for fresh ones. ShowErrorOverlay follows
// the assignment of mWinNum, which it may overwrite. An exception skips the remaining steps of
// this pass only, and the result is 0 either way.
int TBillboardPanelVULDEK::UpdateGraphics()
{
    try
    {
        TakeRound();
        if (HoldingForRestart())
            return 0;
        if (pStatisticsPanel)
            pStatisticsPanel->FollowRound(Round());
        if (pJackpotWinPanel)
            pJackpotWinPanel->FollowRound(Round());
        TakeDatabaseAnswers();
        TakeNewWinNumber();
        mWinNum = static_cast<int16_t>(Round().WinNumber());
        // The time check works on a copy, so mWinNumberTimeShow changes only where this class sets
        // it.
        Uint32 shownAt = mWinNumberTimeShow;
        if (pWinNumber && pWinNumber->isVisible() && MyUtils::IsTime(shownAt, kWinNumberShowMs, false))
        {
            pWinNumber->Hide();
            mWinNumberTimeShow = kNoTick;
        }
        const int phase = Round().Phase();
        HandlePhase(phase);
        ShowErrorOverlay(phase);
        if (JackpotEnable != 0)
            UpdateJackpotArea();
        if (pProgressBar)
        {
            // The ring fills as time runs out: 100 percent left gives frame 0.0, 25 gives 0.75 and
            // 0 gives 1.0. Dividing by 100.0 keeps the fraction that an integer division would
            // drop.
            const int timeLeft = Round().TimeLeftPercent();
            pProgressBar->SetFrame(static_cast<float>((100 - timeLeft) / 100.0), true);
        }
        UpdateJackpotWin();
    }
    catch (...)
    {
        // The next run starts afresh.
        MyUtils::ReportCaught("TBillboardPanelVULDEK::UpdateGraphics");
    }
    return 0;
}

void TBillboardPanelVULDEK::TakeNewWinNumber()
{
    if (!Changes().newWinNumber)
        return;
    // Set here already because the history and the number bars below use it before UpdateGraphics
    // reads the number from the round again.
    mWinNum = static_cast<int16_t>(Changes().winNumber);
    LoadHotCold();
    // The history read at the start may hold this game already.
    if (AddToHistoryOnce(Round().GameId(), mWinNum, kHistoryNumbers) && pHistoryNumbers)
        pHistoryNumbers->AddNumber(mWinNum, 0);
    if (pWinNumber)
    {
        pWinNumber->AddNumber(mWinNum, 0);
        pWinNumber->Show();
    }
    mWinNumberTimeShow = MyUtils::GetTicks();
    if (pStatisticsPanel)
        pStatisticsPanel->UpdateData();
}

// Changes() flags start the banners, while the switch acts on the current phase and so repeats its
// case on each pass that finds the same phase. If both flags arrive in one pass, "bets closed" is
// started last and is the banner that stays.
void TBillboardPanelVULDEK::HandlePhase(int phase)
{
    // The banners and the jackpot hint follow the round: one "bets open" and one "bets closed" per
    // game, whichever phases the controller passes on the way.
    if (Changes().betsOpened)
        StartBanner(kBetsOpenBanner);
    if (Changes().betsClosed)
    {
        OnBetsClosed();
        if (pJackpotHint)
        {
            pJackpotHint->_setVisible(false);
            pJackpotHint->DisplayImage(-1, 0);
        }
        StartBanner(kBetsClosedBanner);
    }
    switch (phase)
    {
    case 20:
        if (pJackpotHint)
        {
            // Visible but without an image is the state in which UpdateJackpotArea, later in the
            // same pass, may pick a hint.
            pJackpotHint->_setVisible(true);
            pJackpotHint->DisplayImage(-1, 0);
        }
        OnBetsOpen();
        break;
    case 21: OnBetsOpen(); break;
    case 22:
        if (pProgressBar)
            pProgressBar->SetRefreshRate(15.0f);
        OnBetsOpen();
        break;
    case 40:
        if (pProgressBar)
            pProgressBar->SetRefreshRate(300.0f);
        break;
    default: break;
    }
}

// Only prepares the fade; BetsStateFade moves it on step by step. Asking for the banner that is
// already running changes nothing, so its fade does not start over; once the fade has ended and
// the task is disabled, the same image can be started again.
void TBillboardPanelVULDEK::StartBanner(int image)
{
    // A banner still on show gives way to the next one.
    if (!pBetsState || (pBetsStateAniTask.IsEnabled() && pBetsState->getCurrentImageIndex() == image))
        return;
    pBetsState->Show();
    pBetsState->setAlpha(0);
    pBetsState->DisplayImage(image, 0);
    mGamePhaseTimeShow = kNoTick;
    mStateFadeIn = true;
    pBetsStateAniTask.Enable();
}

// One step of the banner's fade in, hold and fade out. From 0 the alpha goes 50, 100, 150, 200,
// 250, and the sixth step caps 300 to 255 and ends the fade-in. Going out it falls 205, 155, 105,
// 55, 5, 0.
int TBillboardPanelVULDEK::BetsStateFade()
{
    if (!pBetsState)
        return 0;
    int alpha = pBetsState->alpha();
    if (mStateFadeIn)
    {
        alpha += 50;
        if (alpha > 255)
        {
            alpha = 255;
            mStateFadeIn = false;
        }
        pBetsState->setAlpha(alpha);
        return 0;
    }
    // The hold is timed from the first step after the fade-in, not from StartBanner. The start
    // time then stays set through the fade-out, until alpha reaches 0.
    if (mGamePhaseTimeShow == kNoTick)
        mGamePhaseTimeShow = MyUtils::GetTicks();
    Uint32 holdStart = mGamePhaseTimeShow;
    if (!MyUtils::IsTime(holdStart, kBannerHoldMs, false))
        return 0;
    alpha = std::max(alpha - 50, 0);
    pBetsState->setAlpha(alpha);
    if (alpha == 0)
    {
        pBetsState->DisplayImage(-1, 0);
        mGamePhaseTimeShow = kNoTick;
        pBetsState->Hide();
        // Disabling the task also lets StartBanner accept this same image again.
        pBetsStateAniTask.Disable();
    }
    return 0;
}

void TBillboardPanelVULDEK::ShowErrorOverlay(int phase)
{
    if (ErrorPhase(phase))
    {
        if (pilStatusMessage)
            pilStatusMessage->DisplayImage(0, 0);
        if (plErrorMessage)
            plErrorMessage->Show();
        // Replaces the number UpdateGraphics took from the round earlier in this pass; the next
        // pass reads it again.
        mWinNum = kNoNumber;
        return;
    }
    if (pilStatusMessage)
        pilStatusMessage->DisplayImage(-1, 0);
    if (plErrorMessage)
        plErrorMessage->Hide();
}

void TBillboardPanelVULDEK::UpdateJackpotArea()
{
    const int game = Round().JackpotGame();
    const int lucky = Round().LuckyNumber();
    UpdateAnnounceAnimations(game);
    UpdateJackpotMinBet();
    UpdateLuckyNumber(game, lucky);
    const bool goldHint = game == 1 && ShowLuckyNumberHint[0] == 2;
    const bool silverHint = game == 2 && ShowLuckyNumberHint[1] == 2;
    // A hint is picked only while none is shown, because numToHintID chooses at random and would
    // otherwise change the picture from pass to pass.
    if (lucky > 0 && pJackpotHint && pJackpotHint->getCurrentImageIndex() < 0 && pJackpotHint->isVisible() &&
        (goldHint || silverHint))
    {
        const int hint = numToHintID(lucky);
        if (hint >= 0)
            pJackpotHint->DisplayImage(hint, 0);
    }
    UpdateCounters();
}

// Shows the animation of the current game, 1 for gold and 2 for silver, and hides the other. With
// no game, or with announcing off, both are hidden.
void TBillboardPanelVULDEK::UpdateAnnounceAnimations(int game)
{
    auto show = [](TSpriteAnimation* on, TSpriteAnimation* off) {
        if (on)
            on->Show();
        if (off)
            off->Hide();
    };
    if (game > 0 && announceJackpotGame())
    {
        if (game == 1 && announceJackpotGameGold())
            show(pJackpotGoldGame, pJackpotSilverGame);
        else if (game == 2 && announceJackpotGameSilver())
            show(pJackpotSilverGame, pJackpotGoldGame);
        return;
    }
    show(nullptr, pJackpotGoldGame);
    show(nullptr, pJackpotSilverGame);
}

void TBillboardPanelVULDEK::UpdateJackpotMinBet()
{
    static const char* const kLevelWords[JACKPOT_LEVELS] = {"Gold ", "Silver ", "Bronze "};
    std::string word;
    // Only the levels whose pot stands on this screen (gold, and silver when it has its counter)
    // take turns: a minimum bet without its pot would announce a jackpot the screen never shows.
    const int levelsShown = pControlCypherSilver ? 2 : 1;
    if (JackpotEnable == 1 || levelsShown == 1)
        mCurrentJackpotShow = 0;
    else
    {
        // With two levels the index alternates 0, 1, 0; the clamp after it keeps it valid for
        // kLevelWords. With a single level the word stays empty.
        if (MyUtils::IsTime(mJackpotMinBetTimeShow, kJackpotMinBetShowMs, true))
            mCurrentJackpotShow = (mCurrentJackpotShow + 1) % levelsShown;
        mCurrentJackpotShow = std::max(0, std::min(mCurrentJackpotShow, levelsShown - 1));
        word = kLevelWords[mCurrentJackpotShow];
    }
    if (pJackpotMinBet)
        pJackpotMinBet->SetText(JackpotMinBetText(word, mCurrentJackpotShow));
}

void TBillboardPanelVULDEK::UpdateLuckyNumber(int game, int lucky)
{
    if (!pLuckyNumber)
        return;
    // Both 0 and 37 are valid here, the two numbers numToColor gives a colour of their own;
    // anything outside 0 to 37 hides the bar.
    if (game > 0 && lucky >= 0 && lucky <= 37)
    {
        pLuckyNumber->Show();
        pLuckyNumber->AddNumber(lucky, 0);
    }
    else
        pLuckyNumber->Hide();
}

void TBillboardPanelVULDEK::UpdateCounters()
{
    TControlCyphers2* const counters[2] = {pControlCypherGold, pControlCypherSilver};
    for (int level = 0; level < 2; ++level)
        if (counters[level])
            ShowCounterValue(counters[level], CounterValue(Round().PotCents(level)));
}

void TBillboardPanelVULDEK::UpdateJackpotWin()
{
    if (!pJackpotWinPanel)
        return;
    const bool won = mShowJackpot || Round().JackpotWon(0) || Round().JackpotWon(1);
    // Show and Hide are called only when the panel's visibility differs from what is wanted, not
    // on every pass.
    if (won && !pJackpotWinPanel->isVisible())
        pJackpotWinPanel->Show();
    else if (!won && pJackpotWinPanel->isVisible())
    {
        mShowJackpot = false;
        pJackpotWinPanel->Hide();
    }
}

// Gives 3 for 0 and 37, 1 for red, 0 for black and -1 outside the wheel. In 1-10 and 19-28 the odd
// numbers are red, elsewhere the even ones: 12 is even and outside those ranges, so it gives 1.
int TBillboardPanelVULDEK::numToColor(int number)
{
    if (number == 0 || number == 37)
        return 3;
    if (number < 1 || number > 36)
        return -1;
    const bool odd = number % 2 != 0;
    const bool oddIsRed = (number >= 1 && number <= 10) || (number >= 19 && number <= 28);
    return odd == oddIsRed ? 1 : 0;
}

// Collects the hints that are true of the number and returns one at random: 0-2 for the dozen, 3
// or 4 for the half, 5 even, 6 odd, 7 black, 8 red. For 14 the candidates are 1, 3, 5 and 8.
int TBillboardPanelVULDEK::numToHintID(int number)
{
    std::vector<int> candidates;
    if (number >= 1 && number <= 36)
    {
        candidates.push_back((number - 1) / 12);
        candidates.push_back(number <= 18 ? 3 : 4);
        candidates.push_back(number % 2 == 0 ? 5 : 6);
    }
    const int colour = numToColor(number);
    if (colour == 0)
        candidates.push_back(7);
    else if (colour == 1)
        candidates.push_back(8);
    // 0, 37 and numbers off the wheel have no candidates; leaving here also keeps the modulo below
    // from dividing by zero.
    if (candidates.empty())
        return -1;
    return candidates[static_cast<size_t>(std::rand()) % candidates.size()];
}
