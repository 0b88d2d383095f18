/*
 * Runs the repeated update of a roulette billboard. UpdateGraphics takes the round first, then the
 * database's answers, a new win number and the state of the roll clip, and only then draws the
 * numbers, the error screen and the jackpot area from what those steps left in the members. A new
 * number from 0 to 36 either stops the roll clip at its position or loads a clip of its own. The
 * steps share mWinNum and mWinHistory, so their order matters.
 */
#include "TBillboardPanelQUORVEL.h"

#include "CaughtExceptions.h"
#include "MyUtilsImages.h"
#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"
#include "TApplication.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TImageList.h"
#include "TRouletteBaseDBSrv.h"
#include "TVideoControl2.h"
#include "Tlabel.h"

#include <cstdio>

int TBillboardPanelQUORVEL::UpdateGraphics()
{
    try
    {
        TakeRound();
        if (HoldingForRestart())
            return 0;
        FallBackFromStream();
        ReturnToStream();
        TakeDatabaseAnswers();
        TakeNewWinNumber();
        FollowRollHold();
        // Set again on each run that gets this far, because UpdateErrorScreen blanks the number
        // during an error phase.
        mWinNum = static_cast<int16_t>(Round().WinNumber());
        ShowNumbers();
        UpdateErrorScreen();
        StartWinNumberVideo();
        FollowJackpotWin(mShowJackpot || Round().JackpotWon(0) ? 1 : 0);
        if (JackpotEnable != 0)
            UpdateJackpotArea();
    }
    catch (...)
    {
        // The next run starts afresh.
        MyUtils::ReportCaught("TBillboardPanelQUORVEL::UpdateGraphics");
    }
    return 0;
}

void TBillboardPanelQUORVEL::TakeNewWinNumber()
{
    if (!Changes().newWinNumber)
        return;
    mWinNum = static_cast<int16_t>(Changes().winNumber);
    // The history is left out of this request, since AddToHistory brings it up to date.
    AskRoundData(ROUND_HOT_COLD | ROUND_PERCENTAGES);
    AddToHistory();
    // PrepareLocalVideos uses the number as an index into mNumbersToPos, so nothing outside 0 to
    // 36 may reach it.
    if (mLocalVideoLoaded && mWinNum >= 0 && mWinNum <= 36)
        PrepareLocalVideos();
}

void TBillboardPanelQUORVEL::AddToHistory()
{
    if (!mHistoryFromDatabase)
    {
        mWinHistory = WheelHistory(mWinHistory, kHistoryPlaces);
        return;
    }
    // The history read at the start may hold this game already; a full history keeps its length.
    if (!mWinHistory.empty())
        AddToHistoryOnce(Round().GameId(), mWinNum, mWinHistory.size());
}

void TBillboardPanelQUORVEL::TakeDatabaseAnswers()
{
    if (RoundReadsDueAgain())
    {
        AskRoundData(ROUND_HOT_COLD | ROUND_HISTORY | ROUND_PERCENTAGES, kHistoryPlaces);
        mHistoryAwaited = true;
        AskAgainWhatIsMissing();
    }
    const int answered = TakeRoundAnswer();
    if (answered & ROUND_HISTORY)
        mHistoryFromDatabase = true;
    // A history that was asked for but not answered gives way to the wheel's own, and clearing
    // mHistoryFromDatabase makes AddToHistory follow the wheel as well. An empty report from the
    // wheel leaves the old history standing.
    const bool fromWheel = mHistoryAwaited && RoundDataUnanswered();
    if (fromWheel)
    {
        mHistoryAwaited = false;
        mHistoryFromDatabase = false;
        const std::vector<int> wheel = WheelReportedHistory(kHistoryPlaces);
        if (!wheel.empty())
            mWinHistory = wheel;
    }
    if (answered != 0 || fromWheel)
        ShowNumbers();
    TBillboardPanel::TakeDatabaseAnswers();
}

void TBillboardPanelQUORVEL::PrepareLocalVideos()
{
    TVideoControl2* number = WinNumberVideo();
    if (!number)
    {
        TVideoControl2* roll = RollVideo();
        // Until the reader knows the clip's frame rate no stop time can be worked out.
        if (roll && roll->GetFrameRate() > 0)
        {
            // Each position lies ten frames after the one before: position 4 gives frame 50, which
            // at 25 frames a second is 2.0 s, so PauseOn gets 2000 ms.
            const int stopFrame = (mNumbersToPos[mWinNum] + 1) * 10;
            const double stopSeconds = static_cast<double>(stopFrame) / roll->GetFrameRate();
            roll->PauseOn(static_cast<unsigned>(1000.0 * stopSeconds), kRollHoldMs);
        }
        // Kept for FollowRollHold, which shows this number while the clip is held.
        mWinNumber = mWinNum;
        return;
    }
    char name[8];
    // Zero's clip is named with one digit, the others with two: 7 becomes 07.
    if (mWinNum == 0)
        std::snprintf(name, sizeof name, "0");
    else
        std::snprintf(name, sizeof name, "%02d", static_cast<int>(mWinNum));
    number->FreeVideo(true);
    number->LoadVideo(StatusFolder() + "videos/" + name + ".mp4", true, 30, false);
    number->CropVideo(mVideoCropTop, mVideoCropBottom, mVideoCropLeft, mVideoCropRight);
}

void TBillboardPanelQUORVEL::FollowRollHold()
{
    TVideoControl2* roll = RollVideo();
    if (!roll || !pilWinNumber)
        return;
    // mVideoPaused still holds the previous run's state here. The number therefore appears one run
    // after the pause is first seen, and is cleared on the first run that finds the clip moving
    // again.
    if (mVideoPaused)
    {
        if (mWinNumber >= 0)
            pilWinNumber->DisplayImage(mWinNumber, 0);
        if (!roll->IsPaused())
        {
            mWinNumber = -1;
            pilWinNumber->DisplayImage(-1, 0);
            roll->PauseOff();
            mVideoPaused = false;
        }
    }
    mVideoPaused = roll->IsPaused();
}

void TBillboardPanelQUORVEL::ShowNumbers()
{
    ShowHistory(pilHistoryNumber, kHistoryPlaces);
    ShowHotCold(pilHotNumber, pilColdNumber, kHotColdPlaces);
}

void TBillboardPanelQUORVEL::UpdateErrorScreen()
{
    const int phase = Round().Phase();
    if (!ErrorPhase(phase))
    {
        if (pilStatusMessage)
            pilStatusMessage->DisplayImage(-1, 0);
        if (plErrorMessage)
            plErrorMessage->Hide();
        return;
    }
    if (pilStatusMessage)
        pilStatusMessage->DisplayImage(0, 0);
    if (plErrorMessage)
    {
        plErrorMessage->SetText(Message(788, "Please call support!"));
        plErrorMessage->Show();
    }
    mWinNum = kNoNumber;
}

void TBillboardPanelQUORVEL::StartWinNumberVideo()
{
    TVideoControl2* roll = RollVideo();
    TVideoControl2* number = WinNumberVideo();
    if (!mLocalVideoLoaded || !roll || !number)
        return;
    // The number's clip waits until the roll clip has ended its loop; the visibility test keeps
    // Show from being repeated on later runs.
    if (number->IsLoaded() && !number->IsPlaying() && !number->isVisible() && roll->HasLoopEnded())
        number->Show();
}

std::string TBillboardPanelQUORVEL::JackpotWinText(int64_t potCents) const
{
    // If WholeCreditCents gives 12300, money is 123.0.
    const double money = static_cast<double>(WholeCreditCents(potCents)) / 100.0;
    if (ShowCurrencySign == 2)
        return std::to_string(MoneyToCredit(money)) + " " + MyUtils::ToLowercase(Message(1011, "Credit"), false);
    return CurrencyString + " " + MyUtils::currency2string(money);
}

void TBillboardPanelQUORVEL::UpdateJackpotArea()
{
    const int jackpotGame = Round().JackpotGame();
    mLuckyNumber = static_cast<int16_t>(Round().LuckyNumber());
    // 37 is accepted besides 0 to 36. When the test fails, frame and number both get -1, so
    // neither stays behind alone.
    const bool showLucky = jackpotGame == 1 && mLuckyNumber >= 0 && mLuckyNumber <= 37;
    if (pilLuckyNumberFrame)
        pilLuckyNumberFrame->DisplayImage(showLucky ? 0 : -1, 0);
    if (pilLuckyNumber)
        pilLuckyNumber->DisplayImage(showLucky ? mLuckyNumber : -1, 0);

    if (pControlCypher)
        ShowCounterValue(pControlCypher, CounterValue(Round().PotCents(0)));
}
