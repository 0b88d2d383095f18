#pragma once
// The common base of the billboard's screen layouts: a full-screen component that reads, once at
// construction, the settings every layout shares (jackpot levels and their announcement while bets
// are open, jackpot minimum bets, currency and denomination, table bet limits, video address
// override), holds the slots of the components a layout creates, converts between credits and money,
// keeps the jackpot announce flags and draws a background picture under its children.
//
// The base creates no child: a layout's load fills the slots and adds the components as children;
// the base destructor removes and deletes the filled slots. Construction, drawing and the layouts'
// updates run on the draw thread; the slide (startMoving) runs its steps on the main thread.

#include "TGuiComponent.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

class TControlCyphers2;
class TDBManager;
class TImageList;
class TLangMessages;
class Tlabel;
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
    // The win number and lucky number slots' "none".
    static constexpr int16_t kNoNumber = -1;

    // Reads the shared settings (through the process's parameter manager) and finds the language module.
    TBillboardPanel(SDL_Renderer* pRenderer, int x, int y, int w, int h, const std::string& ComponentName);
    // Destroys the background, closes the label font, stops a slide, then removes and deletes the
    // filled component slots; the base then deletes the remaining children.
    ~TBillboardPanel() override;

    // Nothing here; the layouts build their components.
    int load() override;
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

    bool announceJackpotGame() const;
    bool announceJackpotGameGold() const { return AnnounceJackpotGoldGame; }
    bool announceJackpotGameSilver() const { return AnnounceJackpotSilverGame; }
    bool announceJackpotGameBronze() const { return AnnounceJackpotBronzeGame; }

    // The settings as read at construction.
    int Denomination() const { return DenominationMode; }
    int GetMinBetCredit() const { return MinBetCredit; }
    int GetMaxBetCredit() const { return MaxBetCredit; }
    int GetVirtualCreditCoefficientMin() const { return VirtualCreditCoefficientMin; }
    int GetVirtualCreditCoefficientMax() const { return VirtualCreditCoefficientMax; }
    const std::string& VideoURLOverride() const { return mVideoURLOverride; }

protected:
    // Stops and deletes the slide task, when one runs.
    void StopMoving();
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
    TTF_Font* plFontStat = nullptr;
    TImageList* pilLuckyNumber = nullptr;
    TImageList* pilStatusMessage = nullptr;
    Tlabel* plErrorMessage = nullptr;
    Tlabel* plRedStat = nullptr;
    Tlabel* plGreenStat = nullptr;
    Tlabel* plBlackStat = nullptr;
    Tlabel* plOddStat = nullptr;
    Tlabel* plZeroStat = nullptr;
    Tlabel* plEvenStat = nullptr;
    Tlabel* plStatsLabel = nullptr;
    Tlabel* plMinBetLabel = nullptr;
    Tlabel* plMaxBetLabel = nullptr;
    Tlabel* plMinBet = nullptr;
    Tlabel* plMaxBet = nullptr;
    Tlabel* plRedStatLabel = nullptr;
    Tlabel* plGreenStatLabel = nullptr;
    Tlabel* plBlackStatLabel = nullptr;
    Tlabel* plOddStatLabel = nullptr;
    Tlabel* plZeroStatLabel = nullptr;
    Tlabel* plEvenStatLabel = nullptr;
    double RedPercent = 0.0;
    double BlackPercent = 0.0;
    double GreenPercent = 0.0;
    double OddPercent = 0.0;
    double EvenPercent = 0.0;
    double ZeroPercent = 0.0;
    int16_t mLastGamePhase = 0;
    int16_t mWinNum = kNoNumber;
    int16_t mLuckyNumber = 0;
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
    int mVideoCropTop = 0;
    int mVideoCropBottom = 0;
    int mVideoCropLeft = 0;
    int mVideoCropRight = 0;
    TControlCyphers2* pControlCypher = nullptr;
    TControlCyphers2* pControlCypherSilver = nullptr;
    TControlCyphers2* pControlCypherBronze = nullptr;
    TVideoControl2* pJackpotVideo = nullptr;
    TVideoControl2* pRollVideo = nullptr;
    TVideoControl2* pVideoWinNumber = nullptr;
    Tlabel* plJackpotLabel = nullptr;
    Tlabel* plJackpotValue = nullptr;
    std::string mJackpotVideoPath;
    std::string mVideoURLOverride;
    std::vector<int> mWinHistory;
    std::vector<int> mIDHistory;
    std::vector<int> mHotCold;

private:
    void ReadSettings();
    void ReadJackpotSettings();
    void ReadJackpotMinBets();
    void ReadDenomination();
    void ReadMultiDenominationCoefficients();
    void ReadStakeBetLimits();
    // Each level announced when its capped lucky-while-bets-open setting is not 0.
    void AnnounceFromSettings();
    void AddSlideTask(void (TBillboardPanel::*step)(), const char* label);
};
