#pragma once
// The full-screen jackpot-win presentation: an intro animation played once, then a looping animation,
// with the amount won written in large gold bitmap-font digits over it. Show starts the presentation
// and asks the database for the amount without waiting for it; the amount is written when it has come
// (TakeAmount, at every draw): the pot of the one level the database holds as won, else the wheel's
// pot of the level it reports won (as the layout's last round view gives it, FollowRound), else no
// amount at all. When the database cannot answer (or not
// within a second) the wheel's pot is written, or, without one, nothing until the database answers.
// Hide fades the loop and the amount out (both fades step at every frame at the target rate, see
// TFrameCadence), after which the panel hides and rewinds itself.
//
// The two animations and the amount label belong to the panel but are not its children: the panel
// draws them itself. Everything runs on the draw thread.

#include "TBillboardPanelRound.h"
#include "TGuiComponent.h"
#include "TScreenRead.h"

#include <SDL.h>

#include <cstdint>
#include <string>

class TDBManager;
class TGameDBSrv;
class TGlyphLabel;
class TLangMessages;
class TSpriteAnimation;

class TJackpotWinPanel : public TGuiComponent
{
public:
    TJackpotWinPanel(SDL_Renderer* pRenderer, int x, int y, int width, int height, std::string ComponentName);
    ~TJackpotWinPanel() override;

    // Finds the modules, reads the currency settings and builds the animations and the amount label;
    // 0, or -1 when the module "DBManager1" is missing (nothing is built then).
    int load() override;
    // Plays the presentation; a panel whose load failed draws nothing.
    void draw() override;

    // The round as the layout's update sees it: the wheel's pot of the level it reports won.
    void FollowRound(const TRoundView& view) { mWheelWonPot = WheelWonPot(view); }
    // Asks for the won amount, empties the amount label and makes the panel visible; always 0.
    virtual int Show();
    // Writes the amount once it is known (see above); the draw does it.
    void TakeAmount();
    // Asks again for an amount that is still to be written (the database link came back).
    void AskAgainForAmount();
    // The amount asked for by Show is not written yet and its read is on its way.
    bool AwaitingAmount() { return mAmountAwaited && mLevelRead.Busy(); }
    // Starts the fade-out; the panel resets itself once the amount has faded; always 0.
    virtual int Hide();

    // Invisible, both animations rewound, the amount transparent, no fade-out under way.
    void ResetAnimations();

    // money = credits × "BILL_CURRENCY_TO_CREDIT" / "BILL_CREDIT_TO_CURRENCY"; credits = whole
    // (money × "BILL_CREDIT_TO_CURRENCY") / "BILL_CURRENCY_TO_CREDIT", never below 0. A zero ratio gives 0.
    double CreditToMoney(int64_t Credit) const;
    int64_t MoneyToCredit(double Money) const;

    // How long the amount waits for the database before the wheel's pot is written (tick clock).
    static constexpr Uint32 kDatabaseAnswerMs = 1000;
    // The amount fades in from this intro frame on.
    static constexpr int kAmountFromIntroFrame = 26;

protected:
    // The amount in cents that whole credits are worth, and the text that shows it.
    int64_t WholeCreditCents(int64_t cents) const;
    std::string AmountText(int64_t cents) const;
    // The pots and statuses of the gold and silver levels as the database holds them.
    struct LevelStates
    {
        int64_t goldPot = 0, silverPot = 0;
        std::string goldStatus, silverStatus;
    };
    // The pot of the one level the database holds as won; -1 when none or both are.
    static int64_t WonPot(const LevelStates& levels);
    // The wheel's pot of the level it reports won (gold first); -1 when it reports none.
    static int64_t WheelWonPot(const TRoundView& view);
    void WriteAmount(int64_t cents);
    void AskAmount();

    TDBManager* pDBMngr = nullptr;
    TLangMessages* pLangMessages = nullptr;
    TSpriteAnimation* mpIntroSpriteBG = nullptr;
    TSpriteAnimation* mpLoopSpriteBG = nullptr;
    TGlyphLabel* mpWinValue = nullptr;
    bool isHiding = false;
    int CreditCurrency = 0;
    int CurrencyCredit = 0;
    int ShowCurrencySign = 0;
    std::string CurrencyString;
    TScreenRead<TGameDBSrv, LevelStates> mLevelRead;
    bool mAmountAwaited = false;
    int64_t mWheelWonPot = -1;
};
