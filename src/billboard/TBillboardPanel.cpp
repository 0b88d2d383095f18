/*
 * Reads the settings the billboard layouts share, turns them into bet limits, denomination
 * coefficients and jackpot flags, and slides the panel in and out. The constructor does all the
 * reading in one pass, so a setting changed later is not picked up here. OnBetsOpen and
 * OnBetsClosed switch the announce flags between those settings and all on. A slide is one endless
 * timed task held in mTtthMove, moving the panel by small steps until the step method stops it.
 * The credit and money conversions saturate or give 0 where a result is out of range or undefined.
 */
#include "TBillboardPanel.h"

#include "TAppParam.h"
#include "TApplication.h"
#include "TImageList.h"
#include "TLangMessages.h"
#include "TParamMan.h"
#include "TVideoControl2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

namespace
{

using kivra_sdl2::TParamMan;

const char* const kLuckyWhileBetsOpenCaption = "Show Jackpot While Bet Open";
const char* const kLuckyWhileBetsOpenDescription =
    "0=Jackpot announce and lucky number will remain hidden while bets are open and show at bets close, "
    "1=Jackpot announce shown all time, 2=Jackpot announce all time and jackpot lucky hint shown, "
    "3=Announce all time, lucky number show on bets open.";
const char* const kMinBetDescription =
    "Treshold in base account credits, that the player must bet on a winnumber to win the jackpot.";

const int kReadAllDomains =
    PARAM_CACHE | PARAM_GLOBAL | PARAM_GROUP | PARAM_MINE;
const int kReadCacheAndGlobal = PARAM_CACHE | PARAM_GLOBAL;

const Uint32 kSlideStepInterval = 10;
// Pixels per slide step on each axis, as the component base steps.
const int kSlideStep = 5;
// Decimal places of the jackpot amounts; a stored value outside 0..this is logged and 4 used.
const int64_t kMaxDisplayDecimalPlaces = 6;

// A setting's whole-number value, held within the range of int.
int ClampToInt(int64_t value)
{
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, std::numeric_limits<int>::min()),
                                              std::numeric_limits<int>::max()));
}

// A missing parameter and a stored 0 both give 0; callers that must tell them apart, such as
// ReadBetLimits, look at the parameter itself.
int IntValue(const kivra_sdl2::TAppParam* param)
{
    return param ? ClampToInt(param->AsInteger()) : 0;
}

// The process's parameter manager; the panel reads nothing without one.
TParamMan* Params()
{
    return kivra_sdl2::GetParamManager();
}

kivra_sdl2::TAppParam* Setting(const std::string& key, const std::string& defaultValue, const std::string& caption,
                               const std::string& description, int mode)
{
    TParamMan* params = Params();
    return params ? params->GetOrSetParam(key, defaultValue, caption, description, mode) : nullptr;
}

int IntSetting(const std::string& key, const std::string& defaultValue, const std::string& caption,
               const std::string& description, int mode)
{
    return IntValue(Setting(key, defaultValue, caption, description, mode));
}

kivra_sdl2::TAppParam* Lookup(const std::string& key, int readMask)
{
    TParamMan* params = Params();
    return params ? params->GetParam(key, readMask) : nullptr;
}

int IntLookup(const std::string& key, int readMask = kReadAllDomains)
{
    return IntValue(Lookup(key, readMask));
}

std::string TextLookup(const std::string& key, int readMask = kReadAllDomains)
{
    kivra_sdl2::TAppParam* param = Lookup(key, readMask);
    return param ? param->AsString() : std::string();
}

// The amount cut towards zero to a whole number. An amount that lies within a rounding error below a
// whole number is that number: 0.29 × 100 is 28.999999999999996 in binary floating point and must
// still give 29. The tolerance is relative and far below a real fraction (2.9999999 stays 2).
// Out-of-range amounts saturate; not-a-number is 0.
int64_t WholeUnits(double amount)
{
    // Has to come first: comparisons with not-a-number are false, so it would slip past both
    // limits below into the cast.
    if (std::isnan(amount))
        return 0;
    const double nearest = std::round(amount);
    // For 28.999999999999996 the tolerance is about 2.9e-8 and the nearest whole number wins; for
    // 2.9999999 the distance of 1e-7 exceeds the tolerance of about 3e-9 and the fraction is cut.
    // For amounts below 1 the tolerance stays at 1e-9.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(amount));
    const double whole = std::fabs(amount - nearest) <= tolerance ? nearest : std::trunc(amount);
    // The literal is 2 to the power of 63, the first double above the int64_t range. The largest
    // int64_t has no exact double, and casting a value from here on up would be undefined.
    if (whole >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (whole <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

} // namespace

TBillboardPanel::TBillboardPanel(SDL_Renderer* pRenderer, int x, int y, int w, int h, const std::string& ComponentName)
    : TGuiComponent(pRenderer, x, y, w, h, ComponentName)
{
    if (kivra_sdl2::pApp)
        pLangMessages = dynamic_cast<TLangMessages*>(kivra_sdl2::pApp->GetModuleByName("LangMessages1"));
    ReadSettings();
}

TBillboardPanel::~TBillboardPanel()
{
    if (pBackgroundTexture)
        SDL_DestroyTexture(pBackgroundTexture);
    pBackgroundTexture = nullptr;

    // The slide and every task or action handler a layout registered on this panel would otherwise
    // call into a destroyed object.
    StopMoving();
    if (kivra_sdl2::pApp)
    {
        kivra_sdl2::pApp->RemoveTimedTasksByRelatedObject(this, true);
        kivra_sdl2::pApp->UnregisterAllActionHandlersByRelatedObject(this, true);
    }

    // Both slots are children too; taking them out here keeps the base destructor from meeting
    // them a second time.
    DropSlot(pilStatusMessage);
    DropSlot(pRollVideo);
}

void TBillboardPanel::ReadSettings()
{
    // A camera address may carry a password: parameter listings show it masked.
    static std::once_flag masked;
    // Runs once per process, however many panels are built, and before the setting is first
    // fetched here.
    std::call_once(masked, [] { TParamMan::MaskParamValue("VIDEO_URL_OVERRIDE"); });
    if (kivra_sdl2::TAppParam* videoOverride =
            Setting("VIDEO_URL_OVERRIDE", "", "Video URL override",
                    "If set, billboard will show streaming from this URL", kivra_sdl2::PARAM_READ_GROUP_WRITE_GROUP))
        mVideoURLOverride = videoOverride->AsString();
    ReadJackpotSettings();

    // This value and the three below are only looked up, not created: where none is stored they
    // are 0 or empty, and a ratio of 0 makes the conversions return 0.
    mIsDoubleZero = IntLookup("IS_DOUBLE_ZERO");
    CreditCurrency = IntLookup("BILL_CREDIT_TO_CURRENCY");
    CurrencyCredit = IntLookup("BILL_CURRENCY_TO_CREDIT");
    CurrencyString = TextLookup("BILL_CURRENCY");
    ShowCurrencySign = IntSetting("J_DISPLAY_SHOW_CURRENCY_SIGN", "1", "Show Currency Sign",
                                  "Ali prikazujemo znak valute na levi strani vrednosti jackpota. 1-true, 0-false, "
                                  "2-ignore stevec/imenovalec and show value in credits.",
                                  kivra_sdl2::PARAM_READ_GLOBAL_WRITE_GLOBAL);
    DenominationMode = IntSetting("DENOMINATION_MODE", "0", "DenominationMode", "0-Single, 1-MultiDenomination, 2-Stakes",
                                  kivra_sdl2::PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GLOBAL);
    // Comes last because it branches on the DenominationMode read just before it.
    ReadDenomination();
}

void TBillboardPanel::ReadJackpotSettings()
{
    const int global = kivra_sdl2::PARAM_READ_GLOBAL_WRITE_GLOBAL;
    JackpotEnable = IntSetting("JACKPOT_ENABLE", "0", "Jackpot Enable", "If <> 0 the client will participate in jackpot.",
                               global);
    // The number of levels offered, counted from gold: with 1 the second loop below keeps gold and
    // zeroes silver and bronze; with 0 it zeroes all three.
    const int available = IntSetting("JACKPOT_AVAILABLE", "0", "Jackpot Available",
                                     "Factory setting. Possible values: 0,1,2,3,4", global);
    kivra_sdl2::TAppParam* decimals = Setting("J_DISPLAY_DECIMAL_PLACES", "4", "Decimal Places",
                                              "Koliko decimalnih mest prikazujemo na display-u.", global);
    DecimalPlaces = decimals ? static_cast<int>(decimals->AsIntegerWithin(0, kMaxDisplayDecimalPlaces, 4)) : 0;
    ReadJackpotMinBets();
    JDenomStevec = IntSetting("J_DISPLAY_DENOMI_STEVEC", "1", "Denomi Stevec",
                              "Stevec ulomka s katerim množimo vrednost na display-u.", global);
    JDenomImenovalec = IntSetting("J_DISPLAY_DENOMI_IMENOVALEC", "1", "Denomi Imenovalec",
                                  "Imenovalec ulomka s katerim množimo vrednost na display-u.", global);
    int* const announce[JACKPOT_LEVELS] = {&JackpotAnnounceOnBetsOpenGold, &JackpotAnnounceOnBetsOpenSilver,
                                           &JackpotAnnounceOnBetsOpenBronze};
    for (int level = 0; level < JACKPOT_LEVELS; ++level)
        *announce[level] = IntSetting("J_LEVEL" + std::to_string(level + 1) + "_LUCKY_WHILE_BETS_OPEN", "0",
                                      kLuckyWhileBetsOpenCaption, kLuckyWhileBetsOpenDescription, global);

    // A level the installation does not offer is never announced while bets are open.
    for (int level = 0; level < JACKPOT_LEVELS; ++level)
        if (available < level + 1)
            *announce[level] = 0;
    // Follows the capping, so that the flags are right even before the first OnBetsOpen.
    AnnounceFromSettings();
}

void TBillboardPanel::ReadJackpotMinBets()
{
    // An older installation kept one minimum bet for all levels; it becomes the levels' default.
    std::string legacy = TextLookup("JACKPOT_MIN_BET_CENTS", kReadCacheAndGlobal);
    // With an old value of 250 each level without a key of its own starts at 250, and without an
    // old value at 100. A level's own stored value wins over both.
    if (legacy.empty())
        legacy = "100";
    const char* const captions[JACKPOT_LEVELS] = {"Jackpot Gold Treshold[credits]", "Jackpot Silver Treshold[credits]",
                                                  "Jackpot Bronze Treshold[credits]"};
    for (int level = 0; level < JACKPOT_LEVELS; ++level)
        JackpotMinBetCents[level] = IntSetting("J_LEVEL" + std::to_string(level + 1) + "_MIN_BET_CENTS", legacy,
                                               captions[level], kMinBetDescription,
                                               kivra_sdl2::PARAM_READ_GLOBAL_WRITE_GLOBAL);
}

// The reset and the unprefixed limits are the result for single denomination; the two other modes
// then replace only what they define, the coefficients or the limits.
void TBillboardPanel::ReadDenomination()
{
    VirtualCreditCoefficientMin = 1;
    VirtualCreditCoefficientMax = 1;
    ReadBetLimits("", "");
    if (DenominationMode == DENOMINATION_MULTI)
        ReadMultiDenominationCoefficients();
    else if (DenominationMode == DENOMINATION_STAKES)
        ReadStakeBetLimits();
}

void TBillboardPanel::ReadMultiDenominationCoefficients()
{
    const int mode = kivra_sdl2::PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GLOBAL;
    int c1 = IntSetting("VIRTUAL_CREDIT_COEFF_1", "1", "VirtualCreditCoefficient1",
                        "The coefficient, which multiplied the basic credit for first denomination.", mode);
    const int c2 = IntSetting("VIRTUAL_CREDIT_COEFF_2", "2", "VirtualCreditCoefficient2",
                              "The coefficient, which multiplied the basic credit for second denomination.", mode);
    const int c3 = IntSetting("VIRTUAL_CREDIT_COEFF_3", "5", "VirtualCreditCoefficient3",
                              "The coefficient, which multiplied the basic credit for third denomination.", mode);
    // Only a negative value is replaced. A 0 is kept, and VirtualCreditToCredit takes it as no
    // multiplication.
    if (c1 < 0)
        c1 = 1;
    VirtualCreditCoefficientMin = c1;
    VirtualCreditCoefficientMax = c1;
    // The second and third denominations count only in turn: a second of 1 or less ends the list.
    if (c2 <= 1)
        return;
    // The coefficients need not be sorted: 10, 2 and 5 end with a minimum of 2 and a maximum of
    // 10. With 1, 1 and 5 the 5 does not count and both stay 1.
    VirtualCreditCoefficientMin = std::min(c1, c2);
    VirtualCreditCoefficientMax = std::max(c1, c2);
    if (c3 <= 1)
        return;
    VirtualCreditCoefficientMin = std::min(VirtualCreditCoefficientMin, c3);
    VirtualCreditCoefficientMax = std::max(VirtualCreditCoefficientMax, c3);
}

void TBillboardPanel::ReadStakeBetLimits()
{
    // The first enabled stake gives the minimum bet, the last one the maximum; without any, the plain
    // keys stand.
    std::string minPrefix;
    std::string maxPrefix;
    bool found = false;
    // Runs to the end because the last enabled stake matters as well. With stakes 2 and 5 enabled,
    // the minimum comes from STAKE2_MIN_BET_35_1 and the maximum from STAKE5_MAX_BET_35_1.
    for (int stake = 0; stake < kStakeCount; ++stake)
    {
        const int enabled = IntSetting("STAKE_" + std::to_string(stake) + "_ENABLE", "0",
                                       "Stake " + std::to_string(stake + 1) + " Enable",
                                       "Enable or disable current stake. If 0, the stake will not be loaded.",
                                       kivra_sdl2::PARAM_READ_GLOBAL_WRITE_GLOBAL);
        if (enabled == 0)
            continue;
        // The limit keys have no underscore before the number, unlike the enable key: STAKE0_
        // against STAKE_0_ENABLE. The caption counts from 1.
        const std::string prefix = "STAKE" + std::to_string(stake) + "_";
        if (!found)
            minPrefix = prefix;
        maxPrefix = prefix;
        found = true;
    }
    // Overwrites the plain limits read earlier. With no stake enabled both prefixes are empty and
    // the same plain keys are read again.
    ReadBetLimits(minPrefix, maxPrefix);
}

void TBillboardPanel::ReadBetLimits(const std::string& minPrefix, const std::string& maxPrefix)
{
    // A limit stored nowhere was not read: its place stays empty rather than show 0.
    const kivra_sdl2::TAppParam* minimum = Lookup(minPrefix + "MIN_BET_35_1", kReadAllDomains);
    const kivra_sdl2::TAppParam* maximum = Lookup(maxPrefix + "MAX_BET_35_1", kReadAllDomains);
    MinBetCredit = IntValue(minimum);
    MaxBetCredit = IntValue(maximum);
    // Kept apart from the value, since a stored limit of 0 counts as read while a missing one
    // merely looks like 0.
    mMinBetRead = minimum && !minimum->IsNull();
    mMaxBetRead = maximum && !maximum->IsNull();
}

int TBillboardPanel::load()
{
    return 0;
}

void TBillboardPanel::draw()
{
    if (pBackgroundTexture)
    {
        if (mpParent)
        {
            mDestRect.x = mOrigPosX + mpParent->getX();
            mDestRect.y = mOrigPosY + mpParent->getY();
        }
        SDL_RenderCopy(GetRenderer(), pBackgroundTexture, nullptr, &mDestRect);
    }
    TGuiComponent::draw();
}

int TBillboardPanel::UpdateGraphics()
{
    return 0;
}

int TBillboardPanel::OnBetsOpen()
{
    AnnounceFromSettings();
    return 0;
}

void TBillboardPanel::AnnounceFromSettings()
{
    AnnounceJackpotGoldGame = JackpotAnnounceOnBetsOpenGold != 0;
    AnnounceJackpotSilverGame = JackpotAnnounceOnBetsOpenSilver != 0;
    AnnounceJackpotBronzeGame = JackpotAnnounceOnBetsOpenBronze != 0;
}

int TBillboardPanel::OnBetsClosed()
{
    // Neither the settings nor the cap by JACKPOT_AVAILABLE play a part here; the next OnBetsOpen
    // brings them back.
    AnnounceJackpotGoldGame = true;
    AnnounceJackpotSilverGame = true;
    AnnounceJackpotBronzeGame = true;
    return 0;
}

bool TBillboardPanel::announceJackpotGame() const
{
    return announceJackpotGameGold() || announceJackpotGameSilver() || announceJackpotGameBronze();
}

double TBillboardPanel::CreditToMoney(int64_t credits) const
{
    return CreditToMoney(credits, CreditCurrency, CurrencyCredit);
}

int64_t TBillboardPanel::MoneyToCredit(double money) const
{
    return MoneyToCredit(money, CreditCurrency, CurrencyCredit);
}

double TBillboardPanel::CreditToMoney(int64_t credits, int creditToCurrency, int currencyToCredit)
{
    if (creditToCurrency == 0)
        return 0.0;
    // The product is formed in whole numbers first, which keeps it exact: 250 credits at ratios
    // 100 and 1 give 250 / 100 = 2.5. Only an overflow falls back to long double, trading
    // exactness for range.
    int64_t product = 0;
    if (__builtin_mul_overflow(static_cast<int64_t>(currencyToCredit), credits, &product))
        return static_cast<double>(static_cast<long double>(currencyToCredit) * static_cast<long double>(credits) /
                                   static_cast<long double>(creditToCurrency));
    return static_cast<double>(product) / static_cast<double>(creditToCurrency);
}

int64_t TBillboardPanel::MoneyToCredit(double money, int creditToCurrency, int currencyToCredit)
{
    // The fraction is cut before the division and the remainder by it: 0.29 at ratios 100 and 3
    // gives 29, then 29 / 3 = 9 credits. A ratio of 0 or a negative amount ends at 0.
    const int64_t credits = SaturatingQuotient(WholeUnits(money * static_cast<double>(creditToCurrency)), currencyToCredit);
    return credits > 0 ? credits : 0;
}

int64_t TBillboardPanel::SaturatingQuotient(int64_t numerator, int64_t denominator)
{
    if (denominator == 0)
        return 0;
    // The one quotient outside the range: the lowest value divided by -1.
    if (numerator == std::numeric_limits<int64_t>::min() && denominator == -1)
        return std::numeric_limits<int64_t>::max();
    return numerator / denominator;
}

int64_t TBillboardPanel::WholeCreditCents(int64_t cents, int creditToCurrency, int currencyToCredit)
{
    // Converting there and back removes the part of a credit: 199 cents at ratios 20 and 1 are
    // 39.8, so 39 credits, which are worth 1.95 or 195 cents.
    const double money = CreditToMoney(MoneyToCredit(static_cast<double>(cents) / 100.0, creditToCurrency,
                                                     currencyToCredit),
                                       creditToCurrency, currencyToCredit);
    const double moneyCents = money * 100.0;
    // Negative or undefined amounts give 0.
    if (!std::isfinite(moneyCents) || moneyCents <= 0.0)
        return 0;
    // A product such as 1.95 × 100 may land just below the whole cent; WholeUnits absorbs that
    // error, where a plain cast would lose a cent.
    return WholeUnits(moneyCents);
}

int64_t TBillboardPanel::VirtualCreditToCredit(int64_t amount, int coefficient)
{
    if (coefficient == 0)
        return amount;
    int64_t product = 0;
    if (!__builtin_mul_overflow(amount, static_cast<int64_t>(coefficient), &product))
        return product;
    // A product that overflows has two non-zero factors, so their signs alone decide which end of
    // the range applies.
    return (amount < 0) != (coefficient < 0) ? std::numeric_limits<int64_t>::min()
                                             : std::numeric_limits<int64_t>::max();
}

void TBillboardPanel::StopMoving()
{
    if (kivra_sdl2::pApp && mTtthMove)
        kivra_sdl2::pApp->RemoveTimedTask(mTtthMove, true);
    mTtthMove.Clear();
}

// mTtthMove holds a single task, so a running slide must be stopped before this is called, as
// startMoving does; otherwise two tasks would move the panel and StopMoving would reach only the
// newer. The task has no end of its own and relies on the step to call StopMoving on arrival.
void TBillboardPanel::AddSlideTask(void (TBillboardPanel::*step)(), const char* label)
{
    if (!kivra_sdl2::pApp)
        return;
    mTtthMove = kivra_sdl2::pApp->AddTimedTask(
        new kivra_sdl2::TtthMember<TBillboardPanel, void>(this, step, kSlideStepInterval,
                                                          kivra_sdl2::TTimedTaskHandler::ENDLESS, label),
        kivra_sdl2::TASK_NORMAL);
}

// A slide can be turned round midway: the steps start from the current position, not from an end
// point.
void TBillboardPanel::startMoving(bool towardsDestination)
{
    StopMoving();
    if (towardsDestination)
    {
        AddSlideTask(&TBillboardPanel::moveToDestPos, "TBillboardPanel::moveToDestPos");
        return;
    }
    // Shown before the first step, because a slide to the destination ends with the panel hidden.
    Show();
    AddSlideTask(&TBillboardPanel::moveFromDestPos, "TBillboardPanel::moveFromDestPos");
}

void TBillboardPanel::moveToDestPos()
{
    // Positions beyond the target count as arrived, because steps of 5 may pass it: from 0 to 12
    // the panel goes 5, 10, 15 and stops at 15.
    const bool arrivedX = mIncreaseX ? getX() >= mDestPosX : getX() <= mDestPosX;
    const bool arrivedY = mIncreaseY ? getY() >= mDestPosY : getY() <= mDestPosY;
    if (arrivedX && arrivedY)
    {
        StopMoving();
        Hide();
        return;
    }
    // An axis that has arrived stays where it is while the other one travels on.
    if (!arrivedX)
        setX(getX() + (mIncreaseX ? kSlideStep : -kSlideStep));
    if (!arrivedY)
        setY(getY() + (mIncreaseY ? kSlideStep : -kSlideStep));
}

void TBillboardPanel::moveFromDestPos()
{
    // The direction flags describe the way out, so comparisons and signs are reversed here. From
    // 15 the panel returns over 10 and 5 to exactly 0, and it stays visible on arrival.
    const bool arrivedX = mIncreaseX ? getX() <= mOrigPosX : getX() >= mOrigPosX;
    const bool arrivedY = mIncreaseY ? getY() <= mOrigPosY : getY() >= mOrigPosY;
    if (arrivedX && arrivedY)
    {
        StopMoving();
        return;
    }
    if (!arrivedX)
        setX(getX() + (mIncreaseX ? -kSlideStep : kSlideStep));
    if (!arrivedY)
        setY(getY() + (mIncreaseY ? -kSlideStep : kSlideStep));
}
