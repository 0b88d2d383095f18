#include "TBillboardPanelQUORVEL.h"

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
        FallBackFromStream();
        TakeNewWinNumber();
        FollowRollHold();
        mWinNum = cvclientdrv::GameWinNumber(Client());
        ShowNumbers();
        UpdateErrorScreen();
        StartWinNumberVideo();
        UpdateJackpotWin();
        if (JackpotEnable != 0)
            UpdateJackpotArea();
    }
    catch (...)
    {
        // The next run starts afresh.
    }
    return 0;
}

void TBillboardPanelQUORVEL::TakeNewWinNumber()
{
    if (!WinNumberArrived())
        return;
    if (cvclientdrv::GamePhase(Client()) <= 30 || cvclientdrv::GamePhase(Client()) > 40)
        return;
    mWinNum = cvclientdrv::GameWinNumber(Client());

    pDBMngr->ExecuteSync<TRouletteBaseDBSrv, void>(
        [this](TRouletteBaseDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
            db->LoadHotCold(kHotColdGames, WheelID(), mHotCold);
            db->GetWinNumberStatistics(kStatisticsGames, RedPercent, BlackPercent, GreenPercent, OddPercent,
                                       EvenPercent, ZeroPercent, WheelID());
        },
        false, true, false);
    if (!mWinHistory.empty())
    {
        mWinHistory.push_back(mWinNum);
        mWinHistory.erase(mWinHistory.begin());
    }
    ApplyPercentages();
    if (mLocalVideoLoaded && mWinNum >= 0 && mWinNum <= 36)
        PrepareLocalVideos();
}

void TBillboardPanelQUORVEL::ApplyPercentages()
{
    NormalisePercentages();
    ShowPercentages();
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
            const int stopFrame = (mNumbersToPos[mWinNum] + 1) * 10;
            const double stopSeconds = static_cast<double>(stopFrame) / roll->GetFrameRate();
            roll->PauseOn(static_cast<unsigned>(1000.0 * stopSeconds), kRollHoldMs);
        }
        mWinNumber = mWinNum;
        return;
    }
    char name[8];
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
    const int phase = cvclientdrv::GamePhase(Client());
    if (!ErrorPhase(phase))
    {
        if (pilStatusMessage)
            pilStatusMessage->DisplayImage(-1, 0);
        if (plErrorMessage)
            plErrorMessage->Hide();
        return;
    }
    if (RestartPhase(phase))
    {
        RestartAfterHold();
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
    if (number->IsLoaded() && !number->IsPlaying() && !number->isVisible() && roll->HasLoopEnded())
        number->Show();
}

std::string TBillboardPanelQUORVEL::JackpotWinText(int64_t potCents) const
{
    const double money = static_cast<double>(potCents) / 100.0;
    if (ShowCurrencySign == 2)
        return std::to_string(MoneyToCredit(money)) + " " + MyUtils::ToLowercase(Message(1011, "Credit"), false);
    return CurrencyString + " " + MyUtils::currency2string(money);
}

void TBillboardPanelQUORVEL::UpdateJackpotWin()
{
    auto* video = static_cast<TVideoControl2*>(pJackpotVideo);
    if (!video)
        return;
    const bool win = mShowJackpot || cvclientdrv::JackpotStatus(Client(), 0) == "WIN";
    if (win)
    {
        video->Show();
        if (plJackpotValue && plJackpotValue->GetText().empty())
        {
            const int64_t pot = WonPotCents(1);
            if (plJackpotLabel)
                plJackpotLabel->Show();
            plJackpotValue->SetText(JackpotWinText(WholeCreditCents(pot)));
            plJackpotValue->Show();
            BringComponentToFront(plJackpotValue);
            if (plJackpotLabel)
                BringComponentToFront(plJackpotLabel);
        }
        return;
    }
    if (JackpotWinMayEnd())
        EndJackpotWin();
}

void TBillboardPanelQUORVEL::UpdateJackpotArea()
{
    const int jackpotGame = cvclientdrv::IsJackpotGame(Client());
    mLuckyNumber = static_cast<int16_t>(cvclientdrv::JackpotLuckyNumber(Client()));
    const bool showLucky = jackpotGame == 1 && mLuckyNumber >= 0 && mLuckyNumber <= 37;
    if (pilLuckyNumberFrame)
        pilLuckyNumberFrame->DisplayImage(showLucky ? 0 : -1, 0);
    if (pilLuckyNumber)
        pilLuckyNumber->DisplayImage(showLucky ? mLuckyNumber : -1, 0);

    if (pControlCypher)
        ShowCounterValue(pControlCypher, CounterValue(cvclientdrv::JackpotPotValueCents(Client(), 0)));
}
