#pragma once
// The common base of the billboard's screen layouts: a full-screen component that reads, once at
// construction, the settings every layout shares (jackpot levels and their announcement while bets
// are open, jackpot minimum bets, currency and denomination, table bet limits, video address
// override), converts between credits and money, keeps the jackpot announce flags and draws a
// background picture under its children.
//
// The base creates no child. Each layout holds the components it creates; the base holds only the
// slots every layout fills (the error picture and the live stream), which a layout's load fills and
// adds as children; the base destructor removes and deletes the filled ones. The groups some layouts
// show (the percentage rows, TPercentageLabels; the jackpot-win clip and captions, TJackpotWinClip)
// are the layout's own, handed to the helpers that fill them. Construction, drawing and the layouts'
// updates run on the draw thread; the slide (startMoving) runs its steps on the main thread.
//
// The helpers the layouts share (TBillboardPanelLayout.cpp): the current wheel, the colour and parity
// percentages, the jackpot counters' values, the history and hot and cold pictures, the live stream,
// the jackpot-win clip and the hold before a restart.
//
// The layouts never wait for the database (TBillboardPanelReads.cpp): a layout asks for its history,
// hot and cold numbers and percentages and applies them on a later update, when the answer has come;
// while the database cannot answer, the history follows the wheel's own reply and the rest keeps
// what was last read for TReadFreshness::kCurrentForMs after the first unanswered ask, then goes
// from the screen (hot and cold places and percentages empty) until the database answers again;
// when the database link comes back, everything is asked for again at once. A
// jackpot win shows the pot the database holds for the level, or, when the database cannot answer,
// the wheel's pot of that level, or no amount at all.

#include "TBillboardPanelRound.h"
#include "TGuiComponent.h"
#include "TPercentageLabels.h"
#include "TReadFreshness.h"
#include "TScreenRead.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

class TControlCyphers2;
class TDBManager;
class TImageList;
struct TJackpotWinClip;
class TLangMessages;
class TRouletteBaseDBSrv;
class TVideoControl2;

class TBillboardPanel : public TGuiComponent
{
public:
    // Jackpot levels, in the order of the settings' level numbers 1 to 3.
    enum JackpotLevel
    {
        JACKPOT_GOLD = 0,
        JACKPOT_SILVER = 1,
        JACKPOT_BRONZE = 2,
        JACKPOT_LEVELS = 3
    };
    // How the table's bets are denominated ("DENOMINATION_MODE").
    enum DenominationModes
    {
        DENOMINATION_SINGLE = 0,
        DENOMINATION_MULTI = 1,
        DENOMINATION_STAKES = 2
    };
    static constexpr int kStakeCount = 8;
    // The win number and lucky number slots' "none" (the client's 65535 as an unsigned 16-bit value).
    static constexpr int16_t kNoNumber = -1;
    // How long the screen holds its picture after the wheel's restart or shut-down phase began,
    // before the restart.
    static constexpr Uint32 kRestartHoldMs = 60000;
    // Pictures of every number list: 0 to 36 and the double zero (37).
    static constexpr int kNumberPictures = 38;
    // The games the percentages and the hot and cold numbers are taken over.
    static constexpr int kStatisticsGames = 201;
    static constexpr int kHotColdGames = 200;

    using Percentages = TPercentageLabels::Percentages;
    // The percentages in hundredths of a percent: each rounded, then red and odd absorb what keeps
    // the colours and the parities from adding up to exactly 10000.
    static Percentages Normalised(Percentages percent);

    // Reads the shared settings (through the process's parameter manager) and finds the language module.
    TBillboardPanel(SDL_Renderer* pRenderer, int x, int y, int w, int h, const std::string& ComponentName);
    // Destroys the background, stops a slide, then removes and deletes the filled component slots;
    // the base then deletes the remaining children.
    ~TBillboardPanel() override;

    // Nothing here; the layouts build their components.
    int load() override;

    // Applies the database answers that came since the last update; each layout's update starts with
    // it. Here: the amount of a jackpot win on show, once it is known.
    virtual void TakeDatabaseAnswers();
    // A database read of the panel is on its way or its answer waits to be applied.
    virtual bool AwaitingDatabase();
    // How long an update waits for the database's answer before it takes the wheel's own values
    // (tick clock, milliseconds).
    static constexpr Uint32 kDatabaseAnswerMs = 1000;
    // The background stretched over the panel's rectangle, then the children.
    void draw() override;

    // The layouts' periodic update; nothing here.
    virtual int UpdateGraphics();
    // Bets opened: a level is announced when its capped lucky-while-bets-open setting is not 0.
    virtual int OnBetsOpen();
    // Bets closed: every level is announced.
    virtual int OnBetsClosed();
    // Starts the slide towards the slide destination (true, hiding the panel on arrival) or back to the
    // home position (false, showing it first). Needs the application's task manager.
    virtual void startMoving(bool towardsDestination);
    // One step of the slide; the task stops on arrival.
    void moveToDestPos();
    void moveFromDestPos();

    // Credits worth of money and back, with the ratios "BILL_CREDIT_TO_CURRENCY" (a) and
    // "BILL_CURRENCY_TO_CREDIT" (b): money = credits × b / a; credits = whole(money × a) / b, never
    // below 0. A zero a or b gives 0.
    double CreditToMoney(int64_t credits) const;
    int64_t MoneyToCredit(double money) const;
    // The amount times the coefficient (saturated); the amount itself for a coefficient of 0.
    static int64_t VirtualCreditToCredit(int64_t amount, int coefficient);

    // The conversions on given ratios.
    static double CreditToMoney(int64_t credits, int creditToCurrency, int currencyToCredit);
    static int64_t MoneyToCredit(double money, int creditToCurrency, int currencyToCredit);
    // The whole cents that the whole credits of an amount are worth, on given ratios; 0 for a
    // negative or undefined result, saturated above.
    static int64_t WholeCreditCents(int64_t cents, int creditToCurrency, int currencyToCredit);
    // numerator / denominator, 0 for a zero denominator, saturated where it overflows.
    static int64_t SaturatingQuotient(int64_t numerator, int64_t denominator);

    bool announceJackpotGame() const;
    bool announceJackpotGameGold() const { return AnnounceJackpotGoldGame; }
    bool announceJackpotGameSilver() const { return AnnounceJackpotSilverGame; }
    bool announceJackpotGameBronze() const { return AnnounceJackpotBronzeGame; }

    // The settings as read at construction.
    int Denomination() const { return DenominationMode; }
    int GetMinBetCredit() const { return MinBetCredit; }
    int GetMaxBetCredit() const { return MaxBetCredit; }
    // The limit was found among the settings (else it reads 0 and is not shown).
    bool MinBetRead() const { return mMinBetRead; }
    bool MaxBetRead() const { return mMaxBetRead; }
    int GetVirtualCreditCoefficientMin() const { return VirtualCreditCoefficientMin; }
    int GetVirtualCreditCoefficientMax() const { return VirtualCreditCoefficientMax; }
    const std::string& VideoURLOverride() const { return mVideoURLOverride; }

protected:
    // Stops and deletes the slide task, when one runs.
    void StopMoving();

    // The round as this update sees it: each layout's update begins with TakeRound, which takes one
    // view of the round (the current wheel and a copy of its game state, the links' states) and
    // what changed since the update before. Everything of the round an update shows comes from the
    // view. Round() gives the last view taken (a view without transitions before the first update,
    // for the reads of the load).
    void TakeRound();
    const TRoundView& Round() const;
    const TRoundChanges& Changes() const { return mChanges; }
    // The phases in which the layout takes a new win number (every phase unless a layout says so).
    void SetWinNumberGate(TWinNumberGate gate) { mTracker = TRoundTracker(gate, kRestartHoldMs); }
    const TWinNumberGate& WinNumberGate() const { return mTracker.Gate(); }

    // What a round's database read brings; the flags say which parts were read.
    enum RoundPart
    {
        ROUND_HOT_COLD = 1,
        ROUND_HISTORY = 2,
        ROUND_PERCENTAGES = 4
    };
    struct RoundData
    {
        int parts = 0;
        std::vector<int> hotCold;
        // How many numbers of hotCold came at least once (its last ones).
        int hotColdDrawn = 0;
        std::vector<int> history;
        std::vector<int> historyIds;
        // In percent, as the database gives them; none without a game of the wheel.
        Percentages percent;
        bool percentFound = false;
    };
    // Asks for the parts of the current wheel's data (the history of its last historyGames games);
    // parts asked for earlier and not answered yet are asked for again with them.
    void AskRoundData(int parts, int historyGames = 0);
    // The answer that came since the last call, if one did.
    bool TakeRoundData(RoundData& data);
    // Applies the answer that came, if one did: the hot and cold numbers, the percentages (shown) and
    // the history, which an older answer does not replace while it is awaited from a newer read on
    // its way. The parts applied; 0 when no answer came.
    int TakeRoundAnswer();
    // The last ask cannot be answered (or not within kDatabaseAnswerMs).
    bool RoundDataUnanswered();
    bool RoundDataOnItsWay();
    // The last ask ended without an answer.
    bool RoundDataFailed();
    // True once each time the round's reads are to be asked again since the last call: the database link
    // was established again, or another wheel became the current one (a wheel that comes online after a
    // start without one, or back after it was gone).
    bool RoundReadsDueAgain();
    // Asks again for the amount of a jackpot win on show that has none yet (the link came back).
    void AskAgainWhatIsMissing();
    // The history held already shows the number of this game (it was read with the history).
    bool HistoryHoldsGame(uint64_t game) const;
    // A new number joins the history held as its newest entry, at most `games` entries, once per
    // game: false, and nothing added, when the history holds the game already.
    bool AddToHistoryOnce(uint64_t game, int number, size_t games);
    // The history as the wheel's reply gives it, oldest first, at most `games` entries: its own
    // history with its win number as the newest entry; when the reply has no history, the history
    // shown with the win number added.
    std::vector<int> WheelHistory(std::vector<int> shown, size_t games);
    // The wheel's own history alone (with its win number as the newest entry); empty when the reply
    // has none.
    std::vector<int> WheelReportedHistory(size_t games);

    // The layout's percentage rows, whose values the round's reads fill (percentages read, rounded
    // to hundredths and normalised) and empty (none read, or out of date). Without them the reads
    // show no percentage.
    void ShowPercentagesIn(TPercentageLabels* rows) { mPercentageRows = rows; }
    // A pot in cents rounded down to whole credits and back to cents.
    int64_t WholeCreditCents(int64_t potCents) const;
    // The counter's value for a pot in cents: whole credits, in cents, times the display fraction.
    int64_t CounterValue(int64_t potCents) const;
    // A counter rolls up to a value above the one it aims at and takes any other value at once;
    // until the wheel has answered once it shows nothing.
    void ShowCounterValue(TControlCyphers2* counter, int64_t value);
    // The current wheel's client has had a reply from its controller (its values are read).
    bool WheelAnswered() const;
    // True once each time the hot and cold numbers and the percentages go out of date (a read asked
    // for and not answered within TReadFreshness::kCurrentForMs); they come back with the next answer.
    bool RoundValuesWentStale() { return mRoundFreshness.WentStale(); }
    // The percentage values emptied (their captions stay).
    void HidePercentages();
    // The pot of a jackpot win on show, for a level from 1 to 4: asked of the database when the win
    // begins (AskWonPot), it is the pot the database holds for "LEVEL<level>" once that has come;
    // while the database cannot answer, the wheel's pot of that level; false while neither is known.
    void AskWonPot(int level);
    bool WonPotCents(int level, int64_t& cents);
    // The database has not given the pot asked for, and cannot (or not within kDatabaseAnswerMs).
    bool WonPotUnanswered();

    // The history from the last place backwards, oldest first; places beyond it show nothing.
    void ShowHistory(TImageList* const places[], int count) const;
    // The coldest numbers in the cold places and the hottest in the hot places, first to last.
    void ShowHotCold(TImageList* const hot[], TImageList* const cold[], int count) const;

    // Adds the component as a child; deletes it and gives null when the panel refuses it.
    template <class T> T* AdoptChild(T* component)
    {
        if (AddComponent(component))
            return component;
        delete component;
        return nullptr;
    }
    TImageList* AddImageList(const std::string& name, SDL_Rect rect);
    TVideoControl2* AddVideo(const std::string& name, SDL_Rect rect);
    // The address of the wheel's live stream: the override, else the current wheel's.
    std::string StreamAddress() const;
    // The wheel's live stream (the address override or the current wheel's) in pRollVideo, cropped
    // at the top, shown and without sound; false, with pRollVideo empty, when it cannot be opened.
    bool OpenStreamVideo(SDL_Rect rect, int cropTop);
    // The full-screen jackpot-win clip of the layout's group (its video, "pJackpotVideo"), looping,
    // hidden and silent, in front; the group is the one FollowJackpotWin presents from now on.
    void CreateJackpotClip(TJackpotWinClip& clip, const std::string& path);
    // The jackpot-win presentation of the won level (1 to 4; 0 when none is won) in the group given
    // to CreateJackpotClip: the clip shows from the first update of the win; the caption and the
    // amount come once the pot is known (or cannot be), in front of everything; after the win
    // everything goes once the group may end it (TJackpotWinClip::MayEnd).
    void FollowJackpotWin(int level);
    // The amount text of a won pot in cents; "" here.
    virtual std::string JackpotWinText(int64_t potCents) const;
    // The full-screen error picture in pilStatusMessage, showing nothing until it is needed.
    void CreateErrorPicture(const std::string& path);

    // The phases that put the error screen up: 0 and everything above 50, except the client's
    // "no reply yet" (72): before the controller has answered once there is no state to show, and
    // no error either. A controller lost later reports 71 and is shown as an error.
    static bool ErrorPhase(int phase) { return TRoundView::ErrorPhase(phase); }
    // The wheel's restart and shut-down phases.
    static bool RestartPhase(int phase) { return TRoundView::RestartPhase(phase); }
    // The hold before a restart, begun by the wheel's first restart or shut-down phase: true while
    // it runs, and the update then changes nothing on the screen (the frames go on showing the
    // picture as it was); at its deadline the application is asked to restart, the usual way.
    bool HoldingForRestart();
    // Removes a filled slot from the children, deletes it and empties the slot.
    template <class T> void DropSlot(T*& slot)
    {
        if (slot)
            RemoveComponent(slot, true);
        slot = nullptr;
    }

    kivra_sdl2::TTimedTaskRef mTtthMove;
    TDBManager* pDBMngr = nullptr;
    TLangMessages* pLangMessages = nullptr;
    SDL_Texture* pBackgroundTexture = nullptr;
    TImageList* pilStatusMessage = nullptr;
    int16_t mWinNum = kNoNumber;
    int mIsDoubleZero = 0;
    int ShowCurrencySign = 0;
    std::string CurrencyString;
    int CreditCurrency = 0;
    int CurrencyCredit = 0;
    int JDenomStevec = 0;
    int JDenomImenovalec = 0;
    int DecimalPlaces = 0;
    int JackpotMinBetCents[JACKPOT_LEVELS] = {0, 0, 0};
    int DenominationMode = DENOMINATION_SINGLE;
    int VirtualCreditCoefficientMin = 1;
    int VirtualCreditCoefficientMax = 1;
    int MinBetCredit = 0;
    int MaxBetCredit = 0;
    int JackpotEnable = 0;
    int JackpotAnnounceOnBetsOpenGold = 0;
    int JackpotAnnounceOnBetsOpenSilver = 0;
    int JackpotAnnounceOnBetsOpenBronze = 0;
    bool AnnounceJackpotGoldGame = false;
    bool AnnounceJackpotSilverGame = false;
    bool AnnounceJackpotBronzeGame = false;
    TVideoControl2* pRollVideo = nullptr;
    std::string mVideoURLOverride;
    std::vector<int> mWinHistory;
    std::vector<int> mIDHistory;
    std::vector<int> mHotCold;
    int mHotColdDrawn = 0;
    // The history of the current wheel is still to come (from the database, or from the wheel when
    // the database cannot answer).
    bool mHistoryAwaited = false;

private:
    void ReadSettings();
    void ReadJackpotSettings();
    void ReadJackpotMinBets();
    void ReadDenomination();
    void ReadMultiDenominationCoefficients();
    void ReadStakeBetLimits();
    void ReadBetLimits(const std::string& minPrefix, const std::string& maxPrefix);
    // Each level announced when its capped lucky-while-bets-open setting is not 0.
    void AnnounceFromSettings();
    void AddSlideTask(void (TBillboardPanel::*step)(), const char* label);

    bool mMinBetRead = false;
    bool mMaxBetRead = false;
    TScreenRead<TRouletteBaseDBSrv, RoundData> mRoundRead;
    TReadFreshness mRoundFreshness;
    int mRoundPartsAsked = 0;
    int mHistoryGamesAsked = 0;
    uint64_t mLinkEpochSeen = 0;
    bool mLinkWatched = false;
    std::string mWheelSeen;
    TScreenRead<TGameDBSrv, int64_t> mWonPotRead;
    int64_t mWonPot = -1;
    // The layout's groups the helpers fill (not owned).
    TPercentageLabels* mPercentageRows = nullptr;
    TJackpotWinClip* mWinClip = nullptr;
    // The won level on show (0 none) and whether its amount is shown.
    int mWinLevelShown = 0;
    bool mWinAmountShown = false;

    void PresentJackpotWin(int level);
    // The view of the round as it stands now.
    TRoundView ViewRound() const;

    TRoundTracker mTracker{TWinNumberGate{}, kRestartHoldMs};
    // Taken by the first read of the round when that comes before the first update.
    mutable TRoundView mRound;
    mutable bool mRoundTaken = false;
    TRoundChanges mChanges;
};
