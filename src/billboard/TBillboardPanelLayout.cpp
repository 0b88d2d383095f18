// The helpers the screen layouts share; see TBillboardPanel.h.
#include "TBillboardPanel.h"

#include "MyUtilsTime.h"
#include "TApplication.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "TImageList.h"
#include "TJackpotWinClip.h"
#include "TRNGManager.h"
#include "TRouletteBaseDBSrv.h"
#include "TVideoControl2.h"
#include "Tlabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// The current wheel

TRoundView TBillboardPanel::ViewRound() const
{
    // The view keeps its defaults for whatever cannot be read: without a current wheel, its RPC
    // client or a database manager, that part of the view is left unset. The status is copied into
    // the view, so later reads of it do not go back to the client.
    TRoundView view;
    if (RNGData* current = TRNGManager::GetCurrent())
    {
        view.wheelId = current->Instance.ID;
        view.videoURL = current->Instance.VideoURL;
        if (current->pRPC)
        {
            view.wheel = cvclientdrv::CopyGameStatus(current->pRPC, view.status);
            // Link and game state count only if the status copy succeeded; otherwise both stay
            // false.
            view.wheelLinkUp = view.wheel && cvclientdrv::IsServerCommunicationOK(current->pRPC);
            view.gameStateCame = view.wheel && cvclientdrv::GetGameResponseSize(current->pRPC) > 0;
        }
    }
    if (pDBMngr)
    {
        view.databaseUp = pDBMngr->Connected();
        view.databaseEpoch = pDBMngr->LinkEpoch();
    }
    return view;
}

// Call this once per update. The tracker reports changes against the view of the previous call, so
// a second call in the same update would replace mChanges and lose events that are reported once.
void TBillboardPanel::TakeRound()
{
    mRound = ViewRound();
    mRoundTaken = true;
    mChanges = mTracker.Follow(mRound, MyUtils::GetTicks());
}

// Takes a view on demand when TakeRound has not run yet, without passing it to the tracker, so the
// first TakeRound still counts as the first view followed. After that the stored view is returned
// as it is until the next TakeRound.
const TRoundView& TBillboardPanel::Round() const
{
    if (!mRoundTaken)
    {
        mRound = ViewRound();
        mRoundTaken = true;
    }
    return mRound;
}

std::string TBillboardPanel::StreamAddress() const
{
    return !mVideoURLOverride.empty() ? mVideoURLOverride : Round().videoURL;
}

// ---------------------------------------------------------------------------------------------
// Percentages

TBillboardPanel::Percentages TBillboardPanel::Normalised(Percentages p)
{
    // Percentages become whole hundredths: 45.454 turns into 4545.
    for (double* value : {&p.red, &p.black, &p.green, &p.odd, &p.even, &p.zero})
        *value = std::round(*value * 100.0);
    // Rounding separately can miss 100 %, so red and odd absorb the difference. Red 4545, black
    // 4545 and green 909 add up to 9999, and red becomes 4546.
    p.red += 10000.0 - (p.red + p.black + p.green);
    p.odd += 10000.0 - (p.odd + p.even + p.zero);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Jackpot amounts

int64_t TBillboardPanel::WholeCreditCents(int64_t potCents) const
{
    return WholeCreditCents(potCents, CreditCurrency, CurrencyCredit);
}

// Scales the pot, first passed through WholeCreditCents, by the fraction JDenomStevec /
// JDenomImenovalec. Multiplying before dividing keeps the precision: 5050 at 1/100 goes through
// 5050 * 1 and is then divided by 100.
int64_t TBillboardPanel::CounterValue(int64_t potCents) const
{
    // Without a denominator the display fraction means nothing: the counter shows 0.
    if (JDenomImenovalec == 0)
        return 0;
    int64_t scaled = 0;
    // A product too large for 64 bits is not divided: a negative fraction gives 0, a positive one
    // the largest value.
    if (__builtin_mul_overflow(WholeCreditCents(potCents), static_cast<int64_t>(JDenomStevec), &scaled))
        return (JDenomStevec < 0) != (JDenomImenovalec < 0) ? 0 : std::numeric_limits<int64_t>::max();
    return SaturatingQuotient(scaled, JDenomImenovalec);
}

// Until the wheel has answered, the counter is cleared instead of showing a pot that nobody
// reported.
void TBillboardPanel::ShowCounterValue(TControlCyphers2* counter, int64_t value)
{
    if (!counter)
        return;
    if (!WheelAnswered())
    {
        counter->ClearValue();
        return;
    }
    // Only a rise from an earlier positive target is animated. From target 500, a value of 520
    // runs up, while 100 (the pot fell) is set at once, as is the first value after a target of 0.
    const int32_t target = counter->GetTargetNumber();
    if (target > 0 && value >= target)
        counter->SetValueAnimate(value);
    else
        counter->SetValue(value, true);
}

// ---------------------------------------------------------------------------------------------
// Number pictures

void TBillboardPanel::ShowHistory(TImageList* const places[], int count) const
{
    // mWinHistory runs from the oldest to the newest and is laid out from the last place
    // backwards. With five places and three numbers, the oldest goes to places[4] and the newest
    // to places[2]; places[1] and places[0] get -1. The newest reaches places[0] when the history
    // holds exactly count numbers.
    const int history = static_cast<int>(mWinHistory.size());
    for (int i = 0; i < count; ++i)
        if (TImageList* place = places[count - 1 - i])
            place->DisplayImage(i < history ? mWinHistory[i] : -1, 0);
}

void TBillboardPanel::ShowHotCold(TImageList* const hot[], TImageList* const cold[], int count) const
{
    // The list runs from the coldest to the hottest, and holds the numbers that never came too: only
    // a number that came is hot (a young wheel's hot places stay partly empty).
    const int entries = static_cast<int>(mHotCold.size());
    for (int k = 0; k < count && k < entries; ++k)
    {
        if (cold[k])
            cold[k]->DisplayImage(mHotCold[k], 0);
        // Hot places read the list from its end. With 37 entries and mHotColdDrawn 2, hot[0] takes
        // entry 36, hot[1] entry 35, and hot[2] gets -1.
        if (hot[k])
            hot[k]->DisplayImage(k < mHotColdDrawn ? mHotCold[entries - 1 - k] : -1, 0);
    }
    // Without a list (none read yet, or the last one out of date) every place shows nothing.
    for (int k = 0; k < count && entries == 0; ++k)
        for (TImageList* place : {hot[k], cold[k]})
            if (place)
                place->DisplayImage(-1, 0);
}

// ---------------------------------------------------------------------------------------------
// Components

TImageList* TBillboardPanel::AddImageList(const std::string& name, SDL_Rect rect)
{
    return AdoptChild(new TImageList(GetRenderer(), rect.x, rect.y, rect.w, rect.h, name));
}

TVideoControl2* TBillboardPanel::AddVideo(const std::string& name, SDL_Rect rect)
{
    return AdoptChild(new TVideoControl2(GetRenderer(), rect.x, rect.y, rect.w, rect.h, name));
}

// Returns true only when the stream was loaded, which LoadVideo reports with 0. The address comes
// from StreamAddress, so an override goes before the wheel's own URL.
bool TBillboardPanel::OpenStreamVideo(SDL_Rect rect, int cropTop)
{
    TVideoControl2* stream = AddVideo("pStreamVideo", rect);
    pRollVideo = stream;
    if (stream && stream->LoadVideo(StreamAddress(), true, 1, false) == 0)
    {
        stream->CropVideo(cropTop, 0, 0, 0);
        stream->DisableAudio();
        stream->Show();
        return true;
    }
    // A stream that did not load must not stay in pRollVideo, where it would pass for a running
    // one.
    DropSlot(pRollVideo);
    return false;
}

// The panel keeps a pointer to the caller's clip, so the clip must live as long as the panel
// follows wins. The video is loaded here and kept hidden, which leaves FollowJackpotWin only to
// show it when a win comes.
void TBillboardPanel::CreateJackpotClip(TJackpotWinClip& clip, const std::string& path)
{
    mWinClip = &clip;
    clip.path = path;
    clip.video = AddVideo("pJackpotVideo", SDL_Rect{0, 0, 1280, 720});
    if (!clip.video)
        return;
    clip.video->DisableAudio();
    clip.video->Hide();
    clip.video->LoadVideo(clip.path, true, 30, false);
    clip.video->LoopVideo();
    BringComponentToFront(clip.video);
}

// Meant to be called repeatedly with the level being won, or 0 when there is none. Each call with
// a win retries the amount until one is shown.
void TBillboardPanel::FollowJackpotWin(int level)
{
    if (!mWinClip || !mWinClip->video)
        return;
    if (level > 0)
    {
        mWinClip->video->Show();
        // The pot is asked for once per level change; asking on every call would restart the wait
        // for the answer each time.
        if (level != mWinLevelShown)
        {
            mWinLevelShown = level;
            mWinAmountShown = false;
            AskWonPot(level);
        }
        if (!mWinAmountShown)
            PresentJackpotWin(level);
        return;
    }
    // The end of the win does not stop the clip at once; MayEnd decides. Resetting the level
    // afterwards lets the next win of the same level ask for its own pot.
    if (mWinClip->MayEnd())
    {
        mWinClip->End();
        mWinLevelShown = 0;
        mWinAmountShown = false;
    }
}

// Runs from FollowJackpotWin and again from TakeDatabaseAnswers while the amount is missing. When
// the win is shown without an amount, mWinAmountShown stays false, so a later answer can still
// fill it in.
void TBillboardPanel::PresentJackpotWin(int level)
{
    int64_t pot = 0;
    mWinAmountShown = WonPotCents(level, pot);
    // Without an amount yet the caption waits for the database's answer; once that cannot come, the
    // win is shown without an amount.
    if (!mWinAmountShown && !WonPotUnanswered())
        return;
    Tlabel* caption = mWinClip ? mWinClip->caption : nullptr;
    Tlabel* amount = mWinClip ? mWinClip->amount : nullptr;
    if (caption)
        caption->Show();
    if (amount)
    {
        amount->SetText(mWinAmountShown ? JackpotWinText(pot) : std::string());
        amount->Show();
        BringComponentToFront(amount);
    }
    // The caption is raised after the amount, which leaves it in front where the two overlap.
    if (caption)
        BringComponentToFront(caption);
}

std::string TBillboardPanel::JackpotWinText(int64_t) const
{
    return "";
}

void TBillboardPanel::CreateErrorPicture(const std::string& path)
{
    // The picture is loaded now but displayed with index -1, so it stays empty until an error
    // selects an image.
    pilStatusMessage = AddImageList("pilStatusMessage", SDL_Rect{0, 0, 1280, 720});
    if (!pilStatusMessage)
        return;
    pilStatusMessage->LoadImage(path);
    pilStatusMessage->DisplayImage(-1, 0);
}

// ---------------------------------------------------------------------------------------------
// Restart

bool TBillboardPanel::HoldingForRestart()
{
    // restartDue is set in a single round of changes and stays in mChanges until the next
    // TakeRound, so call this once per update. The return value stays true for the whole hold,
    // also after the restart has been requested.
    if (mChanges.restartDue && kivra_sdl2::pApp)
        kivra_sdl2::pApp->terminate(kivra_sdl2::RESTART, false);
    return mChanges.restartHolding;
}
