#pragma once
// The full-screen jackpot-win presentation: an intro animation played once, then a looping animation,
// with the amount won written in large gold bitmap-font digits over it. Show reads the amount from the
// database and starts the presentation; Hide fades the loop and the amount out, after which the panel
// hides and rewinds itself.
//
// The two animations and the amount label belong to the panel but are not its children: the panel
// draws them itself. Everything runs on the draw thread.

#include "TGuiComponent.h"

#include <SDL.h>

#include <cstdint>
#include <string>

class TDBManager;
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

    // Reads the won amount, writes it into the amount label and makes the panel visible; always 0.
    virtual int Show();
    // Starts the fade-out; the panel resets itself once the amount has faded; always 0.
    virtual int Hide();

    // Invisible, both animations rewound, the amount transparent, no fade-out under way.
    void ResetAnimations();

    // money = credits × "BILL_CURRENCY_TO_CREDIT" / "BILL_CREDIT_TO_CURRENCY"; credits = whole
    // (money × "BILL_CREDIT_TO_CURRENCY") / "BILL_CURRENCY_TO_CREDIT", never below 0. A zero ratio gives 0.
    double CreditToMoney(int64_t Credit) const;
    int64_t MoneyToCredit(double Money) const;

    // The amount shown when no single level has won (cents).
    static constexpr int64_t kFallbackAmountCents = 123400;
    // The amount fades in from this intro frame on.
    static constexpr int kAmountFromIntroFrame = 26;

protected:
    // The amount in cents that whole credits are worth, and the text that shows it.
    int64_t WholeCreditCents(int64_t cents) const;
    std::string AmountText(int64_t cents) const;
    // Reads the pot and status of the gold and silver levels; the amount to show, in cents.
    int64_t ReadWonAmountCents();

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
};
