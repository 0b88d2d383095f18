/*
 * Builds a full-screen roulette billboard and takes it down again. load finds the database
 * manager, reads settings, creates the components group by group, asks for the history and the hot
 * and cold numbers, and registers the timed tasks last, so that they find a finished screen.
 * Components are handed to AdoptChild and may come back null, which is why their members are
 * tested before use. Number bars borrow textures recorded in mOwnTextures, so the destructor stops
 * the tasks first, then drops the bars, then frees the pictures.
 */
#include "TBillboardPanelVULDEK.h"

#include "MyUtilsImages.h"
#include "MyUtilsText.h"
#include "MyUtilsTime.h"
#include "MyUtilsUtf8.h"
#include "TApplication.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TGlyphLabel.h"
#include "TImageList.h"
#include "TJackpotWinPanel.h"
#include "TLangMessages.h"
#include "TParamMan.h"
#include "TNumberBar.h"
#include "TRoundStatisticPanel.h"
#include "TRouletteBaseDBSrv.h"
#include "TSpriteAnimation.h"
#include "TVideoControl2.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace
{

const int kCounterDigits = 9;
const char* const kInfoFont = "Fonts/HelveticaLight22px_InfoBillboard";
// Unlike kInfoFont, this path already carries the BILLBOARD folder and goes to the number bars as
// it is; putting it through ArtPath would double the folder.
const char* const kSmallNumberFont = "BILLBOARD/Fonts/HelveticaBoldCN40px_HistorySmall";

std::string ArtPath(const std::string& relative)
{
    return MyUtils::ImageDir() + "/BILLBOARD/" + relative;
}

// A null component gives an empty rectangle, so whatever is laid over it gets no area instead of a
// null pointer being followed.
SDL_Rect RectOf(const TGuiComponent* component)
{
    return component ? SDL_Rect{component->getX(), component->getY(), component->getWidth(), component->getHeight()}
                     : SDL_Rect{0, 0, 0, 0};
}

} // namespace

TBillboardPanelVULDEK::TBillboardPanelVULDEK(SDL_Renderer* renderer, int x, int y, int w, int h,
                                             const std::string& ComponentName)
    : TBillboardPanel(renderer, x, y, w, h, ComponentName), mScreenW(w), mScreenH(h)
{
    pRollVideo = nullptr;
    SetWinNumberGate(kWinNumberGate);
}

TBillboardPanelVULDEK::~TBillboardPanelVULDEK()
{
    // Both tasks hold a pointer to this panel, so they must be gone before anything they draw is
    // released. The application may already have ended, in which case there is no task manager to
    // remove them from, and only the references are cleared.
    for (kivra_sdl2::TTimedTaskRef* task : {&mUpdateTask, &pBetsStateAniTask})
    {
        task->Disable();
        if (kivra_sdl2::pApp)
            kivra_sdl2::pApp->RemoveTimedTask(*task, true);
        task->Clear();
    }
    // The number bars borrow their cell pictures: they go before the pictures do.
    for (TNumberBar** bar : {&pHistoryNumbers, &pHotNumbers, &pColdNumbers, &pLuckyNumber, &pWinNumber})
        DropSlot(*bar);
    for (SDL_Texture* texture : mOwnTextures)
        SDL_DestroyTexture(texture);
    mOwnTextures.clear();
}

// ---------------------------------------------------------------------------------------------
// Helpers

std::string TBillboardPanelVULDEK::Message(int id, const std::string& fallback, int language) const
{
    return pLangMessages ? pLangMessages->GetMessage2(id, fallback, language) : fallback;
}

// Caption and amount for one jackpot level. ShowCurrencySign 0 puts the currency before the amount
// and 1 puts it after; other values show the amount as credits, with the unit word asked for in
// English whatever the current language.
std::string TBillboardPanelVULDEK::JackpotMinBetText(const std::string& levelWord, int level) const
{
    // The level word is joined without a space, so a caller has to supply it: "Gold " gives GOLD
    // JACKPOT followed by the translated words, while an empty word leaves just JACKPOT.
    const std::string caption = MyUtils::ToUppercase(levelWord + "Jackpot " + Message(1526, "Min Bet"), false);
    // The limits are kept in cents: 250 becomes 2.5.
    const double money = JackpotMinBetCents[level] / 100.0;
    switch (ShowCurrencySign)
    {
    case 0: return caption + ": " + CurrencyString + " " + MyUtils::currency2string(money);
    case 1: return caption + ": " + MyUtils::currency2string(money) + " " + CurrencyString;
    default:
        return caption + ": " + std::to_string(MoneyToCredit(money)) + " " +
               Message(709, "", TLangDescriptor::ENGLISH);
    }
}

std::string TBillboardPanelVULDEK::BetLimitText(int messageId, const std::string& fallback, int credits,
                                                int coefficient) const
{
    const std::string caption = MyUtils::ToUppercase(Message(messageId, fallback), false);
    // The limit comes in virtual credits. The coefficient turns them into credits first and those
    // into money, and the minimum and the maximum each bring their own coefficient.
    const std::string amount = MyUtils::currency2string(CreditToMoney(VirtualCreditToCredit(credits, coefficient)));
    switch (ShowCurrencySign)
    {
    case 0: return caption + ": " + CurrencyString + " " + amount;
    case 1: return caption + ": " + amount + " " + CurrencyString;
    // Still an amount of money, only without the currency; JackpotMinBetText changes to credits
    // here.
    default: return caption + ": " + amount;
    }
}

std::string TBillboardPanelVULDEK::ArtworkLanguage() const
{
    // Without a language module, or before one has chosen, the pictures are the English ones.
    const int language = pLangMessages ? pLangMessages->CurrentLanguageID : -1;
    return std::to_string(language >= 0 ? language : TLangDescriptor::ENGLISH);
}

// Loads a picture that is lent to number bars and records it for the destructor. A failed load
// returns null and is not recorded. Textures pushed into an image list must not come through here,
// or they would have two owners.
SDL_Texture* TBillboardPanelVULDEK::OwnTexture(const std::string& path)
{
    SDL_Texture* texture = MyUtils::LoadTexture(GetRenderer(), path);
    if (texture)
        mOwnTextures.push_back(texture);
    return texture;
}

// ---------------------------------------------------------------------------------------------
// Building the screen

int TBillboardPanelVULDEK::load()
{
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    pDBMngr = app ? dynamic_cast<TDBManager*>(app->GetModuleByName("DBManager1")) : nullptr;
    // Tested before anything is created. It also proves that the application exists, which
    // AddTasks relies on.
    if (!pDBMngr)
    {
        std::printf("Cannot get pDBMngr\n");
        return -1;
    }
    ReadHintSettings();
    pBackgroundTexture = MyUtils::LoadTexture(GetRenderer(), ArtPath("Billboard.png"));
    CreateLabelsAndDisc();
    CreateVideo();
    CreateHotCold();
    CreateHistory();
    LoadHistory();
    if (JackpotEnable != 0)
        CreateJackpotArea();
    CreateOverlays();
    AddTasks();
    return 0;
}

void TBillboardPanelVULDEK::ReadHintSettings()
{
    const std::string description =
        "0=Jackpot announce and lucky number will remain hidden while bets are open and show at bets close, "
        "1=Jackpot announce shown all time, 2=Jackpot announce all time and jackpot lucky hint shown, 3=Announce "
        "all time, lucky number show on bets open.";
    const char* const keys[2] = {"J_LEVEL1_LUCKY_WHILE_BETS_OPEN", "J_LEVEL2_LUCKY_WHILE_BETS_OPEN"};
    kivra_sdl2::TParamMan* params = kivra_sdl2::GetParamManager();
    for (int level = 0; level < 2; ++level)
    {
        const kivra_sdl2::TAppParam* setting =
            params ? params->GetOrSetParam(keys[level], "1", "Show Jackpot While Bet Open", description, 35) : nullptr;
        // Without a parameter manager or a setting the hint mode is 0, although a newly created
        // setting starts at 1.
        const int64_t value = setting ? setting->AsInteger(0) : 0;
        // Limited while still 64 bits wide, so that narrowing to int cannot change the value: 5000
        // becomes 1000.
        ShowLuckyNumberHint[level] = static_cast<int>(std::max<int64_t>(std::min<int64_t>(value, 1000), -1000));
    }
}

void TBillboardPanelVULDEK::CreateLabelsAndDisc()
{
    const std::string font = ArtPath(kInfoFont);
    pMinBet = AdoptChild(new TGlyphLabel(GetRenderer(), 986, 40, 401, 40, "", font, "pMinBet"));
    pMaxBet = AdoptChild(new TGlyphLabel(GetRenderer(), 1487, 40, 401, 40, "", font, "pMaxBet"));
    pInfoLabel = AdoptChild(new TGlyphLabel(GetRenderer(), 986, 951, 902, 25,
                                             MyUtils::ToUppercase(Message(1548, "Statistics is based on last 200 results."), false),
                                             font, "pInfoLabel"));
    // A limit that was not read leaves its place empty.
    if (pMinBet)
    {
        // The minimum ends at 986 + 401 = 1387 and the maximum starts at 1487, so with these
        // alignments the two texts face each other across a gap of 100 pixels.
        pMinBet->SetAlignment(RIGHT_CENTER);
        if (MinBetRead())
            pMinBet->SetText(BetLimitText(1526, "Min Bet", MinBetCredit, VirtualCreditCoefficientMin));
    }
    if (pMaxBet)
    {
        pMaxBet->SetAlignment(LEFT_CENTER);
        if (MaxBetRead())
            pMaxBet->SetText(BetLimitText(1527, "Max Bet", MaxBetCredit, VirtualCreditCoefficientMax));
    }
    if (pInfoLabel)
        pInfoLabel->SetAlignment(CENTER_CENTER);

    auto* statistics = new TRoundStatisticPanel(GetRenderer(), 33, 46, 931, 930, "pStatisticsPanel");
    // Called through the local pointer because pStatisticsPanel is of no use until AdoptChild has
    // returned.
    statistics->FollowRound(Round());
    pStatisticsPanel = AdoptChild(statistics);
    // The countdown ring and the banner take their place from the disc, so moving the disc moves
    // all three.
    const SDL_Rect disc = RectOf(pStatisticsPanel);
    pProgressBar = AdoptChild(new TSpriteAnimation(GetRenderer(), disc.x, disc.y, disc.w, disc.h,
                                                    ArtPath("Statistics/Timer"), TSpriteAnimation::NONE,
                                                    "pProgressBar"));

    // A bar with a single cell of 155 pixels. Its middle, near 500, 511, falls almost on the
    // disc's middle at 498, 511, so a change to one position needs the same change to the other.
    // Only the L pictures are set for it.
    pWinNumber = AdoptChild(new TNumberBar(GetRenderer(), 423, 434, 155, 155, 1, 0, 0, 155, 155, 155, 155, false,
                                            "BILLBOARD/Fonts/HelveticaBoldCN100px_WinNumber", "pWinNumber"));
    if (pWinNumber)
    {
        pWinNumber->SetBlackImageL(OwnTexture(ArtPath("WinNumber/WinBlack.png")));
        pWinNumber->SetRedImageL(OwnTexture(ArtPath("WinNumber/WinRed.png")));
        pWinNumber->SetGreenImageL(OwnTexture(ArtPath("WinNumber/WinGreen.png")));
        pWinNumber->Hide();
    }

    const std::string language = ArtworkLanguage();
    pBetsState = AdoptChild(new TImageList(GetRenderer(), disc.x, disc.y, disc.w, disc.h, "pBetsState"));
    if (pBetsState)
    {
        // The loading order fixes the picture numbers: bets open must be 0 and bets closed 1, to
        // match kBetsOpenBanner and kBetsClosedBanner.
        pBetsState->LoadImage(ArtPath("TextImages/" + language + "/Statistics/BetsOpen.png"));
        pBetsState->LoadImage(ArtPath("TextImages/" + language + "/Statistics/BetsClosed.png"));
        pBetsState->DisplayImage(-1, 0);
        // Naming the base class calls its Hide directly, so an override in TImageList would not
        // run.
        pBetsState->TGuiComponent::Hide();
    }
}

void TBillboardPanelVULDEK::CreateVideo()
{
    auto* video = AdoptChild(new TVideoControl2(GetRenderer(), 1143, 487, 587, 444, "pStreamVideo"));
    pRollVideo = video;
    if (!video)
        return;
    // LoadVideo reports success with 0. The crop takes 60 off the left and the right, and the
    // sound is switched off. If the stream does not load, the component is dropped again, and load
    // carries on without the video.
    if (video->LoadVideo(StreamAddress(), true, 1, false) == 0)
    {
        video->CropVideo(0, 0, 60, 60);
        video->DisableAudio();
        video->Show();
        return;
    }
    DropSlot(pRollVideo);
}

void TBillboardPanelVULDEK::CreateHotCold()
{
    const std::string language = ArtworkLanguage();
    pilHotColdPanel = AdoptChild(new TImageList(GetRenderer(), 984, 478, 906, 465, "pilHotColdPanel"));
    if (pilHotColdPanel)
    {
        SDL_Texture* frame =
            MyUtils::LoadTexture(GetRenderer(), ArtPath("TextImages/" + language + "/HotCold/HotColdBG.png"));
        // The frame is handed to the image list and is therefore not recorded in mOwnTextures.
        if (frame)
            pilHotColdPanel->pushImage(frame);
        pilHotColdPanel->DisplayImage(0, 0);
    }

    // One set of three pictures serves both columns. All cells are 71 pixels, so the normal and
    // the L pictures are the same textures.
    SDL_Texture* black = OwnTexture(ArtPath("LastNumbers/LastNumberBlackBig.png"));
    SDL_Texture* red = OwnTexture(ArtPath("LastNumbers/LastNumberRedBig.png"));
    SDL_Texture* green = OwnTexture(ArtPath("LastNumbers/LastNumberGreenBig.png"));
    // Builds one column of five cells; 5 × 71 = 355 pixels fit its height of 365. The local
    // pictures are captured by reference, so the lambda must not outlive this method.
    auto column = [&](const std::string& name, int x, int y, TNumberBar::TBarAlignment tags) {
        auto* bar = AdoptChild(new TNumberBar(GetRenderer(), x, y, 71, 365, 5, 2, 2, 71, 71, 71, 71, true,
                                               kSmallNumberFont, name));
        if (!bar)
            return bar;
        bar->SetBlackImage(black);
        bar->SetRedImage(red);
        bar->SetGreenImage(green);
        bar->SetBlackImageL(black);
        bar->SetRedImageL(red);
        bar->SetGreenImageL(green);
        bar->EnableTagLabel("BILLBOARD/Fonts/HelveticaBoldCN30px_HotColdX", tags);
        return bar;
    };
    // The hot column stands at the panel's left side with its tags to the right, the cold one at
    // the right side with its tags to the left, so both sets of tags point into the panel.
    pHotNumbers = column("pHotNumbers", 999, 492, TNumberBar::RIGHT);
    pColdNumbers = column("pColdNumbers", 1734, 565, TNumberBar::LEFT);

    const SDL_Rect panel = RectOf(pilHotColdPanel);
    pHotAnimation = AdoptChild(new TSpriteAnimation(GetRenderer(), panel.x, panel.y, panel.w, panel.h,
                                                     ArtPath("HotCold/Hot"), TSpriteAnimation::LOOP, "pHotAnimation"));
    pColdAnimation = AdoptChild(new TSpriteAnimation(GetRenderer(), panel.x, panel.y, panel.w, panel.h,
                                                      ArtPath("HotCold/Cold"), TSpriteAnimation::LOOP, "pColdAnimation"));
    // Comes last because the columns to be filled have to exist first.
    LoadHotCold();
}

void TBillboardPanelVULDEK::CreateHistory()
{
    // Placed from the screen size, with margins of 23 pixels at both sides: a 1920 × 1080 screen
    // gives a bar 1874 wide starting at y 1000. Cells are 48 pixels, or 71 for the L pictures,
    // hence the two sets below.
    pHistoryNumbers = AdoptChild(new TNumberBar(GetRenderer(), 23, mScreenH - 80, mScreenW - 46, 80, kHistoryNumbers,
                                                 10, 10, 48, 48, 71, 71, false, kSmallNumberFont, "pHistoryNumbers"));
    if (!pHistoryNumbers)
        return;
    pHistoryNumbers->SetBlackImage(OwnTexture(ArtPath("LastNumbers/LastNumberBlackSmall.png")));
    pHistoryNumbers->SetRedImage(OwnTexture(ArtPath("LastNumbers/LastNumberRedSmall.png")));
    pHistoryNumbers->SetGreenImage(OwnTexture(ArtPath("LastNumbers/LastNumberGreenSmall.png")));
    pHistoryNumbers->SetBlackImageL(OwnTexture(ArtPath("LastNumbers/LastNumberBlackBig.png")));
    pHistoryNumbers->SetRedImageL(OwnTexture(ArtPath("LastNumbers/LastNumberRedBig.png")));
    pHistoryNumbers->SetGreenImageL(OwnTexture(ArtPath("LastNumbers/LastNumberGreenBig.png")));
    pHistoryNumbers->SetRedBlackOffset(10);
}

// Empties the stored history and asks for a new one; nothing reaches the bar here. Without a wheel
// id no request is made and none is marked as awaited, so the history simply stays empty.
void TBillboardPanelVULDEK::LoadHistory()
{
    RoundReadsDueAgain();
    mWinHistory.clear();
    mIDHistory.clear();
    if (Round().wheelId.empty())
        return;
    AskRoundData(ROUND_HISTORY, kHistoryNumbers);
    mHistoryAwaited = true;
}

void TBillboardPanelVULDEK::ShowHistoryBar(const std::vector<int>& numbers)
{
    if (!pHistoryNumbers)
        return;
    // The bar is rebuilt from nothing each time, so repeated calls do not pile up numbers, and an
    // empty list leaves it blank.
    pHistoryNumbers->ClearAll();
    for (int number : numbers)
        pHistoryNumbers->AddNumber(number, 0);
}

// Creates one rolling pot and sets it up completely before giving it the round's present pot for
// that level, so it does not start out blank. Returns null when the component could not be
// adopted.
TControlCyphers2* TBillboardPanelVULDEK::CreateCounter(const std::string& name, SDL_Rect rect,
                                                       const std::string& strip, const std::string& dot,
                                                       const std::string& comma, const std::string& currencyFont,
                                                       int level)
{
    // Thousands are grouped with whichever mark is not the decimal one. With a decimal comma the
    // dot picture comes first, as in 1.234,50; with any other separator the two pictures change
    // places, as in 1,234.50.
    const bool dotGroupsThousands = MyUtils::decimal_separator == ',';
    auto* counter = AdoptChild(new TControlCyphers2(GetRenderer(), rect.x, rect.y, rect.w, rect.h, kCounterDigits,
                                                     ArtPath(strip), ArtPath(dotGroupsThousands ? dot : comma),
                                                     ArtPath(dotGroupsThousands ? comma : dot), name));
    if (!counter)
        return nullptr;
    counter->SetAlignment(CENTER_CENTER);
    counter->SetGaps(-40, -40);
    counter->SetResize(true);
    // This edition's digits are keyed on white.
    counter->ComposeOnWhite(true);
    // Trimmed on a copy, since CurrencyString itself is used with its own spacing by the text
    // methods. A ShowCurrencySign other than 0 or 1 leaves the pot without a currency.
    std::string currency = CurrencyString;
    MyUtils::trimString(currency);
    if (ShowCurrencySign == 0)
        counter->SetPrefix(currency, currencyFont);
    else if (ShowCurrencySign == 1)
        counter->SetSuffix(currency, currencyFont);
    counter->SetDecimalPlaces(DecimalPlaces);
    counter->SetMultiplier(1.0);
    ShowCounterValue(counter, CounterValue(Round().PotCents(level)));
    return counter;
}

void TBillboardPanelVULDEK::CreateJackpotArea()
{
    const SDL_Rect area{935, 28, 1000, 480};
    pJackpotBackground = AdoptChild(new TSpriteAnimation(GetRenderer(), area.x, area.y, area.w, area.h,
                                                          ArtPath("Jackpot/BG"), TSpriteAnimation::LOOP,
                                                          "pJackpotBackground"));
    auto animation = [&](const std::string& atlas, const std::string& name) {
        auto* sprite = AdoptChild(new TSpriteAnimation(GetRenderer(), area.x, area.y, area.w, area.h,
                                                        ArtPath(atlas), TSpriteAnimation::LOOP, name));
        // The announcements start hidden; only the background is left showing.
        if (sprite)
            sprite->Hide();
        return sprite;
    };
    // Any enabled value other than 1 means two levels. The lucky number then moves from 1071, 247
    // to 1070, 212.
    const bool oneLevel = JackpotEnable == 1;
    const int dx = oneLevel ? 0 : 1;
    const int dy = oneLevel ? 0 : 35;
    // With a single level the gold members stand for the only pot and the silver ones stay null,
    // so code using them has to test for that.
    pJackpotGoldGame = animation(oneLevel ? "Jackpot/JackpotGame" : "Jackpot/JackpotGameGold", "pJackpotGold");
    if (!oneLevel)
        pJackpotSilverGame = animation("Jackpot/JackpotGameSilver", "pJackpotSilver");
    pJackpotLabel = AdoptChild(new TImageList(GetRenderer(), area.x, area.y, area.w, area.h, "pJackpotLabel"));
    if (pJackpotLabel)
    {
        // A texture of its own, which the label then owns.
        SDL_Texture* still = pJackpotGoldGame ? pJackpotGoldGame->GetFrame(0) : nullptr;
        if (still)
            pJackpotLabel->pushImage(still);
        pJackpotLabel->DisplayImage(still ? 0 : -1, 0);
    }
    // The label was created after the announcements and covers the same area, so they are brought
    // in front of it again.
    for (TSpriteAnimation* sprite : {pJackpotGoldGame, pJackpotSilverGame})
        if (sprite)
            BringComponentToFront(sprite);
    if (oneLevel)
        pControlCypherGold = CreateCounter("pControlCypherGold", SDL_Rect{1168, 230, 659, 135},
                                           "Cyphers/95px_JackpotGoldBIG.png", "Cyphers/DotGoldBig.png",
                                           "Cyphers/CommaGoldBig.png", "BILLBOARD/Fonts/HelveticaBlack95px_Jackpot",
                                           JACKPOT_GOLD);
    else
    {
        pControlCypherGold = CreateCounter("pControlCypherGold", SDL_Rect{1168, 180, 659, 89},
                                           "Cyphers/85px_JackpotGoldSMALL.png", "Cyphers/DotGoldSmall.png",
                                           "Cyphers/CommaGoldSmall.png",
                                           "BILLBOARD/Fonts/HelveticaBlack85px_JackpotGold", JACKPOT_GOLD);
        pControlCypherSilver = CreateCounter("pControlCypherSilver", SDL_Rect{1168, 271, 659, 63},
                                             "Cyphers/70px_JackpotSilver.png", "Cyphers/DotSilverSmall.png",
                                             "Cyphers/CommaSilverSmall.png",
                                             "BILLBOARD/Fonts/HelveticaBlack70px_JackpotSilver", JACKPOT_SILVER);
    }

    pLuckyNumber = AdoptChild(new TNumberBar(GetRenderer(), 1071 - dx, 247 - dy, 77, 78, 1, 0, 0, 77, 78, 77, 78,
                                              false, kSmallNumberFont, "pLuckyNumber"));
    if (pLuckyNumber)
    {
        pLuckyNumber->SetBlackImageL(OwnTexture(ArtPath("LastNumbers/LastNumberBlackBig.png")));
        pLuckyNumber->SetRedImageL(OwnTexture(ArtPath("LastNumbers/LastNumberRedBig.png")));
        pLuckyNumber->SetGreenImageL(OwnTexture(ArtPath("LastNumbers/LastNumberGreenBig.png")));
        pLuckyNumber->Hide();
    }
    pJackpotHint = AdoptChild(new TImageList(GetRenderer(), 983, 152, 131, 155, "pJackpotHint"));
    if (pJackpotHint)
    {
        // The order has to match the numbers given by numToHintID: dozens 0 to 2, halves 3 and 4,
        // even 5, odd 6, black 7, red 8. For 14, which is red, pictures 1, 3, 5 and 8 would be
        // true.
        for (const char* hint : {"1-12", "13-24", "25-36", "1-18", "19-36", "even", "odd", "black", "red"})
            pJackpotHint->LoadImage(ArtPath(std::string("LuckyHint/") + hint + ".png"));
        pJackpotHint->DisplayImage(-1, 0);
    }
    pJackpotMinBet = AdoptChild(new TGlyphLabel(GetRenderer(), 1235, 388, 406, 44, "",
                                                 ArtPath("Fonts/HelveticaBlackCN34px_JackpotMinBet"), "pJackpotMinBet"));
    // The level index, the text and the start time are set together, so that the minimum bet on
    // show is that of level 0, counted from now.
    mCurrentJackpotShow = 0;
    if (pJackpotMinBet)
    {
        pJackpotMinBet->SetAlignment(CENTER_CENTER);
        // A long caption is made smaller to fit, but a short one is not enlarged.
        pJackpotMinBet->SetResizeOnlyDown(true);
        pJackpotMinBet->SetText(JackpotMinBetText("", 0));
    }
    mJackpotMinBetTimeShow = MyUtils::GetTicks();
}

// Creates what lies over the whole screen, which is why load calls it after all other components
// have been made. The error picture and its text start out of sight.
void TBillboardPanelVULDEK::CreateOverlays()
{
    pJackpotWinPanel = AdoptChild(new TJackpotWinPanel(GetRenderer(), 0, 0, mScreenW, mScreenH, "pJackpotWinPanel"));
    if (pJackpotWinPanel)
        pJackpotWinPanel->ResetAnimations();
    pilStatusMessage = AdoptChild(new TImageList(GetRenderer(), 0, 0, mScreenW, mScreenH, "pilStatusMessage"));
    if (pilStatusMessage)
    {
        pilStatusMessage->LoadImage(ArtPath("ErrorBG.png"));
        pilStatusMessage->DisplayImage(-1, 0);
    }
    // 316 pixels high from y 382, so the text is centred on 540, the middle of a screen 1080 high.
    // The text is set here in the language current at loading.
    plErrorMessage = AdoptChild(new TGlyphLabel(GetRenderer(), 0, 382, mScreenW, 316,
                                                 Message(788, "Please call support!"),
                                                 ArtPath("Fonts/HelveticaBoldCN140px_ErrorBig"), "plErrorMessage"));
    if (plErrorMessage)
    {
        plErrorMessage->SetAlignment(CENTER_CENTER);
        plErrorMessage->Hide();
    }
}

void TBillboardPanelVULDEK::AddTasks()
{
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    mUpdateTask = app->AddTimedTask(
        new kivra_sdl2::TtthMember<TBillboardPanelVULDEK, int>(this, &TBillboardPanelVULDEK::UpdateGraphics,
                                                               kUpdateInterval, kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                               "TBillboardPanelVULDEK::UpdateGraphics"),
        kivra_sdl2::TASK_DRAW);
    pBetsStateAniTask = app->AddTimedTask(
        new kivra_sdl2::TtthMember<TBillboardPanelVULDEK, int>(this, &TBillboardPanelVULDEK::BetsStateFade,
                                                               kFadeInterval, kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                               "TBillboardPanelVULDEK::BetsStateFade"),
        kivra_sdl2::TASK_DRAW);
    // The fade has nothing to do until a banner starts, so its task is registered but left
    // switched off; the update task runs from the beginning.
    pBetsStateAniTask.Disable();
}
