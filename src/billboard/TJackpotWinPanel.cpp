/*
 * Plays a jackpot win as an intro animation followed by a loop, with the won amount on top. Show()
 * starts the win and asks the database for the state of two levels; draw() collects the answer,
 * writes the amount and chooses the animation. Hide() only raises a flag, after which draw() fades
 * the picture out and calls ResetAnimations() to make the panel ready for the next win. While
 * mAmountAwaited is set the amount is still open; WriteAmount() clears it.
 */
#include "TJackpotWinPanel.h"

#include "MyUtilsImages.h"
#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"
#include "TApplication.h"
#include "TBillboardPanel.h"
#include "TDBManager.h"
#include "TFrameCadence.h"
#include "TGameDBSrv.h"
#include "TGlyphLabel.h"
#include "TLangMessages.h"
#include "TParamMan.h"
#include "TSpriteAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Every domain, the cache first.
const int kReadAllDomains = 15;

const int kAmountFadeInStep = 10;
const int kAmountFadeOutStep = 20;
const SDL_Rect kAmountRect{275, 485, 1355, 277};

kivra_sdl2::TAppParam* Setting(const std::string& key)
{
    kivra_sdl2::TParamMan* params = kivra_sdl2::GetParamManager();
    return params ? params->GetParam(key, kReadAllDomains) : nullptr;
}

int IntSetting(const std::string& key)
{
    kivra_sdl2::TAppParam* param = Setting(key);
    if (!param)
        return 0;
    const int64_t value = param->AsInteger(0);
    // The value is clamped before the cast, so 3000000000 becomes 2147483647 and does not wrap to
    // a negative number.
    return static_cast<int>(std::max<int64_t>(std::min<int64_t>(value, INT32_MAX), INT32_MIN));
}

} // namespace

TJackpotWinPanel::TJackpotWinPanel(SDL_Renderer* pRenderer, int x, int y, int width, int height,
                                   std::string ComponentName)
    : TGuiComponent(pRenderer, x, y, width, height, std::move(ComponentName))
{
}

TJackpotWinPanel::~TJackpotWinPanel()
{
    // These three are not registered as children: draw() draws them by hand and the panel deletes
    // them itself. They may still be null if load() gave up early.
    delete mpIntroSpriteBG;
    delete mpLoopSpriteBG;
    delete mpWinValue;
}

int TJackpotWinPanel::load()
{
    if (kivra_sdl2::pApp)
    {
        pLangMessages = dynamic_cast<TLangMessages*>(kivra_sdl2::pApp->GetModuleByName("LangMessages1"));
        pDBMngr = dynamic_cast<TDBManager*>(kivra_sdl2::pApp->GetModuleByName("DBManager1"));
    }
    if (!pDBMngr)
    {
        std::printf("Cannot get pDBMngr\n");
        return -1;
    }

    CreditCurrency = IntSetting("BILL_CREDIT_TO_CURRENCY");
    CurrencyCredit = IntSetting("BILL_CURRENCY_TO_CREDIT");
    ShowCurrencySign = IntSetting("J_DISPLAY_SHOW_CURRENCY_SIGN");
    kivra_sdl2::TAppParam* currency = Setting("BILL_CURRENCY");
    CurrencyString = currency ? currency->AsString() : std::string();

    const std::string animations = MyUtils::ImageDir() + "BILLBOARD/Jackpot/WinAnimation/";
    mpIntroSpriteBG = new TSpriteAnimation(GetRenderer(), getX(), getY(), getWidth(), getHeight(),
                                           animations + "Intro4", TSpriteAnimation::ONCE, "mpIntroSpriteBG");
    mpLoopSpriteBG = new TSpriteAnimation(GetRenderer(), getX(), getY(), getWidth(), getHeight(),
                                          animations + "Loop4", TSpriteAnimation::LOOP, "mpLoopSpriteBG");
    mpWinValue = new TGlyphLabel(GetRenderer(), kAmountRect.x, kAmountRect.y, kAmountRect.w, kAmountRect.h, "",
                                 MyUtils::ImageDir() + "/Fonts/HelveticaBlack200px_JackpotGold", "mpWinValue");
    mpWinValue->SetAlignment(CENTER_CENTER);
    // The fade in draw() continues from the label's current alpha, so it has to start at 0.
    mpWinValue->setAlpha(0);
    mpWinValue->SetResizeOnlyDown(true);
    return 0;
}

double TJackpotWinPanel::CreditToMoney(int64_t Credit) const
{
    return TBillboardPanel::CreditToMoney(Credit, CreditCurrency, CurrencyCredit);
}

int64_t TJackpotWinPanel::MoneyToCredit(double Money) const
{
    return TBillboardPanel::MoneyToCredit(Money, CreditCurrency, CurrencyCredit);
}

// Gives a pot only when exactly one of the two levels is won. With both or neither at "WIN" the
// result is -1, and TakeAmount() turns to the wheel's pot.
int64_t TJackpotWinPanel::WonPot(const LevelStates& levels)
{
    const bool goldWon = levels.goldStatus == "WIN";
    const bool silverWon = levels.silverStatus == "WIN";
    if (goldWon && !silverWon)
        return levels.goldPot;
    if (silverWon && !goldWon)
        return levels.silverPot;
    return -1;
}

// The first won level decides, so level 0 goes before level 1. If its pot is 0 or less the result
// is -1, and level 1 is not tried.
int64_t TJackpotWinPanel::WheelWonPot(const TRoundView& view)
{
    for (int level = 0; level < 2; ++level)
        if (view.JackpotWon(level))
        {
            const int64_t pot = view.PotCents(level);
            return pot > 0 ? pot : -1;
        }
    return -1;
}

int64_t TJackpotWinPanel::WholeCreditCents(int64_t cents) const
{
    return TBillboardPanel::WholeCreditCents(cents, CreditCurrency, CurrencyCredit);
}

std::string TJackpotWinPanel::AmountText(int64_t cents) const
{
    const double money = static_cast<double>(cents) / 100.0;
    // A missing setting was read as 0 and puts the currency text in front. Values other than 0 and
    // 1 show credits, with the word in lower case.
    switch (ShowCurrencySign)
    {
    case 0:
        return CurrencyString + " " + MyUtils::currency2string(money);
    case 1:
        return MyUtils::currency2string(money) + " " + CurrencyString;
    default:
    {
        const std::string word =
            pLangMessages ? pLangMessages->GetMessage2(1011, "Credit", -1) : std::string("Credit");
        return MyUtils::itos(static_cast<long>(MoneyToCredit(money))) + " " + MyUtils::ToLowercase(word, false);
    }
    }
}

int TJackpotWinPanel::Show()
{
    if (mpWinValue)
        mpWinValue->SetText("");
    // Has to be set before TakeAmount(), which returns at once without it.
    mAmountAwaited = true;
    AskAmount();
    TakeAmount();
    _setVisible(true);
    // Cancels a fade-out still under way, so that draw() does not go on to reset the panel.
    isHiding = false;
    return 0;
}

void TJackpotWinPanel::AskAmount()
{
    // The job captures nothing and fills the LevelStates it is given, so it does not touch the
    // panel; TakeAmount() picks the result up later.
    mLevelRead.Ask(pDBMngr, [](TGameDBSrv* service, LevelStates& levels) {
        int64_t in = 0, out = 0, win = 0, timeout = 0;
        std::string caption;
        service->jGetStatus("LEVEL1", levels.goldPot, levels.goldStatus, in, out, win, timeout, caption);
        service->jGetStatus("LEVEL2", levels.silverPot, levels.silverStatus, in, out, win, timeout, caption);
        return true;
    });
}

void TJackpotWinPanel::AskAgainForAmount()
{
    if (mAmountAwaited && isVisible())
        AskAmount();
}

void TJackpotWinPanel::TakeAmount()
{
    if (!mAmountAwaited)
        return;
    LevelStates levels;
    if (mLevelRead.Take(levels))
    {
        const int64_t pot = WonPot(levels);
        // If the answer names no single winner and the wheel's pot is negative too, WriteAmount()
        // sets an empty text and the wait ends.
        WriteAmount(pot >= 0 ? pot : mWheelWonPot);
        return;
    }
    // Without the database's answer, the wheel's pot; without that, no amount until the answer comes.
    if (!mLevelRead.Unanswered(kDatabaseAnswerMs))
        return;
    if (mWheelWonPot >= 0)
        WriteAmount(mWheelWonPot);
}

void TJackpotWinPanel::WriteAmount(int64_t cents)
{
    mAmountAwaited = false;
    if (mpWinValue)
        mpWinValue->SetText(cents >= 0 ? AmountText(WholeCreditCents(cents)) : std::string());
}

int TJackpotWinPanel::Hide()
{
    // The panel stays visible for now, because draw() returns early on an invisible one and the
    // fade-out would never run.
    isHiding = true;
    return 0;
}

void TJackpotWinPanel::ResetAnimations()
{
    _setVisible(false);
    // Without the rewind the intro would still count as finished, and the next win would begin
    // with the loop.
    if (mpIntroSpriteBG)
        mpIntroSpriteBG->ResetAnimation();
    if (mpLoopSpriteBG)
        mpLoopSpriteBG->ResetAnimation();
    if (mpWinValue)
        mpWinValue->setAlpha(0);
    isHiding = false;
}

void TJackpotWinPanel::draw()
{
    if (!mVisible || !mpIntroSpriteBG || !mpLoopSpriteBG || !mpWinValue)
        return;
    TakeAmount();

    // Hiding ends the intro at once: the fade-out runs over the loop animation.
    const bool intro = !isHiding && !mpIntroSpriteBG->FinishPlaying();
    // The fades step at every frame at the target rate: a frame that stands for more steps as far.
    const int steps = kivra_sdl2::TFrameCadence::Instance().FrameSteps();
    int amountAlpha = mpWinValue->alpha();
    bool showAmount = false;
    if (intro)
    {
        mpIntroSpriteBG->draw();
        if (mpIntroSpriteBG->GetCurrentFrame() >= kAmountFromIntroFrame)
        {
            showAmount = true;
            // At 10 per step the fade from 0 to 255 takes 26 steps; a frame that stands for 2
            // steps adds 20.
            amountAlpha = std::min(amountAlpha + kAmountFadeInStep * steps, 255);
        }
    }
    else
    {
        showAmount = true;
        // After the intro the amount is fully opaque even if its fade had not finished. While
        // hiding, it drops by 20 per step and reaches 0 after 13 steps, and the loop gets the same
        // alpha so that both vanish together.
        amountAlpha = isHiding ? std::max(amountAlpha - kAmountFadeOutStep * steps, 0) : 255;
        mpLoopSpriteBG->setAlpha(amountAlpha);
        mpLoopSpriteBG->draw();
    }

    if (showAmount)
    {
        mpWinValue->setAlpha(amountAlpha);
        mpWinValue->draw();
    }
    // Tested after the new alpha is set, so the reset comes in the same frame as the last fade
    // step. If Hide() comes before the amount has appeared, its alpha is already 0 and the next
    // draw() resets the panel.
    if (isHiding && mpWinValue->alpha() < 1)
        ResetAnimations();
}
