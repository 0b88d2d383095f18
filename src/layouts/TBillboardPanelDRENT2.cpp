/*
 * Creates the components of one fixed screen, places them and loads their pictures. load first
 * finds the database manager, asks for the round's data, runs one Create step per screen area and
 * last hands UpdateGraphics to the application as a repeating task. The steps keep their
 * components in member slots; a slot is null when its component could not be made, so it is tested
 * before use. Big picture sets are loaded into one list and passed on to its neighbours. The
 * destructor works from users to resources: labels and counters first, then the textures and fonts
 * they draw with.
 */
#include "TBillboardPanelDRENT2.h"

#include "MyUtilsImages.h"
#include "MyUtilsSystem.h"
#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"
#include "TActionHandler.h"
#include "TApplication.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TImageList.h"
#include "TLangMessages.h"
#include "TRouletteBaseDBSrv.h"
#include "TTimedTaskHandler.h"
#include "TVideoControl2.h"
#include "Tlabel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace
{

const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kBlack{0, 0, 0, 255};
const SDL_Color kRedValue{204, 0, 0, 255};
const SDL_Color kGreenValue{0, 153, 0, 255};
const SDL_Color kErrorRed{255, 0, 0, 255};
const SDL_Color kShadow{64, 64, 64, 255};

const int kCounterDigits = 9;
// Font hands out the percentage rows' own font for this size, so the two uses must keep the same
// number.
const int kStatisticsFont = 17;
// The jackpot levels' counters and selectors stand over this height at the top of the screen.
const int kJackpotAreaHeight = 228;

// The jackpot levels' words in their artwork names and their component names.
const char* const kLevelWords[TBillboardPanel::JACKPOT_LEVELS] = {"", "Silver", "Bronze"};
// Indexed by level like kLevelWords: gold, silver, bronze. Gold has an empty word there because
// its artwork files carry no suffix, but its component name does say Gold.
const char* const kCounterNames[TBillboardPanel::JACKPOT_LEVELS] = {"pControlCypher Gold", "pControlCypher Silver",
                                                                    "pControlCypher Bronze"};

std::string ArtPath(const std::string& relative)
{
    return MyUtils::ImageDir() + "/BILLBOARD/" + relative;
}

SDL_Rect RectOf(TGuiComponent* component)
{
    return SDL_Rect{component->getX(), component->getY(), component->getWidth(), component->getHeight()};
}

} // namespace

TBillboardPanelDRENT2::TBillboardPanelDRENT2(SDL_Renderer* renderer, int x, int y, int w, int h,
                                             const std::string& ComponentName)
    : TBillboardPanel(renderer, x, y, w, h, ComponentName)
{
    // Set here so that the gate is in place before load registers the periodic update.
    SetWinNumberGate(kWinNumberGate);
}

TBillboardPanelDRENT2::~TBillboardPanelDRENT2()
{
    // The labels only borrow the fonts and the counters the signs: they go first.
    for (Tlabel** label : {&plStatsLabel, &plMinBetLabel, &plMaxBetLabel, &plMinBet, &plMaxBet, &mWinClip.caption,
                           &mWinClip.amount, &plErrorMessage, &plHotNumbersLabel, &plColdNumbersLabel})
        DropSlot(*label);
    for (TControlCyphers2** counter : {&pControlCypher, &pControlCypherSilver, &pControlCypherBronze})
        DropSlot(*counter);
    // A level without a counter, or whose sign picture did not load, still has a null entry here.
    for (SDL_Texture*& sign : mCurrencySigns)
    {
        if (sign)
            SDL_DestroyTexture(sign);
        sign = nullptr;
    }
    // Only fonts opened by Font are in this map. The 17-point font belongs to mPercentages and is
    // not closed here.
    for (auto& font : mFonts)
        TTF_CloseFont(font.second);
    mFonts.clear();
}

// ---------------------------------------------------------------------------------------------
// Helpers

std::string TBillboardPanelDRENT2::Caption(int messageId, const std::string& fallback) const
{
    // The fallback serves twice: as the whole text when there is no message table, and as the
    // table's own default for the id. The result is put in upper case either way.
    const std::string text = pLangMessages ? pLangMessages->GetMessage2(messageId, fallback, -1) : fallback;
    return MyUtils::ToUppercase(text, false);
}

TTF_Font* TBillboardPanelDRENT2::Font(int points)
{
    // The percentage rows' font is returned without entering mFonts, otherwise the destructor
    // would close a font it does not own. Until that font is open, size 17 is opened and kept like
    // any other size.
    if (points == kStatisticsFont && mPercentages.Font())
        return mPercentages.Font();
    const auto found = mFonts.find(points);
    if (found != mFonts.end())
        return found->second;
    TTF_Font* font = TTF_OpenFont(ArtPath("AppFontBold.ttf").c_str(), points);
    // A failed open is not remembered: the caller gets null and the next call for this size tries
    // the file again.
    if (font)
        mFonts[points] = font;
    return font;
}

Tlabel* TBillboardPanelDRENT2::AddLabel(const std::string& name, SDL_Rect rect, const std::string& text,
                                        TTF_Font* font, SDL_Color colour, TAlignment alignment)
{
    // The label goes on only if the panel adopted it. The caller has to store the result in its
    // slot and cope with null.
    Tlabel* label = AdoptChild(new Tlabel(GetRenderer(), rect.x, rect.y, rect.w, rect.h, text, font, colour, name));
    if (label)
    {
        label->SetAlignment(alignment);
        label->setAlpha(255);
    }
    return label;
}

void TBillboardPanelDRENT2::LoadNumberPictures(TImageList* list, const std::string& folder, const std::string& ext)
{
    if (!list)
        return;
    // Pictures are appended in number order, so a picture's index is its number: 0 to 36 by name,
    // and index 37 is the double zero from "0_0". Pictures added afterwards start at index 38.
    for (int n = 0; n < kNumberPictures; ++n)
        list->LoadImage(ArtPath(folder + (n < 37 ? std::to_string(n) : std::string("0_0")) + ext));
}

TControlCyphers2* TBillboardPanelDRENT2::LevelCounter(int level) const
{
    // Gold is returned whatever JackpotEnable says and may be null. Silver needs two or three
    // levels and bronze needs three, so with JackpotEnable 2 asking for bronze gives null.
    if (level == JACKPOT_GOLD)
        return pControlCypher;
    if (level == JACKPOT_SILVER && (JackpotEnable == 2 || JackpotEnable == 3))
        return pControlCypherSilver;
    if (level == JACKPOT_BRONZE && JackpotEnable == 3)
        return pControlCypherBronze;
    return nullptr;
}

TImageList* TBillboardPanelDRENT2::LevelSelector(int level) const
{
    TImageList* const selectors[JACKPOT_LEVELS] = {pilJackpotSelectorGold, pilJackpotSelectorSilver,
                                                   pilJackpotSelectorBronze};
    // A level outside 0 to 2 gives null instead of reading past the array.
    return level >= 0 && level < JACKPOT_LEVELS ? selectors[level] : nullptr;
}

std::string TBillboardPanelDRENT2::BetLimitText(int64_t credits, int coefficient) const
{
    // The limit is held in virtual credits: the coefficient turns it into credits, then these into
    // money, and only the money amount is written out. ShowCurrencySign 0 puts the currency text
    // in front, 1 puts it behind, and other values leave the bare amount.
    const std::string amount = MyUtils::currency2string(CreditToMoney(VirtualCreditToCredit(credits, coefficient)));
    if (ShowCurrencySign == 0)
        return CurrencyString + amount;
    if (ShowCurrencySign == 1)
        return amount + CurrencyString;
    return amount;
}

// ---------------------------------------------------------------------------------------------
// Building the screen

int TBillboardPanelDRENT2::load()
{
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    pDBMngr = app ? dynamic_cast<TDBManager*>(app->GetModuleByName("DBManager1")) : nullptr;
    // Checked before anything is created, so a failed load leaves no components, no read requests
    // and no registered task behind. It also proves pApp is not null for RegisterHandlers.
    if (!pDBMngr)
    {
        std::printf("Cannot get pDBMngr\n");
        return -1;
    }
    pBackgroundTexture = MyUtils::LoadTexture(GetRenderer(), ArtPath("billboard_background.jpg"));
    pilLogo = AddImageList("pilLogo", SDL_Rect{1053, 623, 210, 95});
    if (pilLogo)
    {
        pilLogo->LoadImage(ArtPath("logo.png"));
        pilLogo->DisplayImage(0, 0);
    }
    RoundReadsDueAgain();
    // Asked for before the components exist. The answers are applied by a later update, so they do
    // not have to be here while the screen is built. The count of 33 games covers the large last
    // number and the 32 grid places.
    AskRoundData(ROUND_HOT_COLD | ROUND_HISTORY | ROUND_PERCENTAGES, kHistoryGames);
    CreateStatisticLabels();
    CreateBetLimits();
    CreateHistory();
    CreateHotCold();
    CreateLuckyNumber();
    // Any other value, such as 0 or 4, builds no jackpot area, and the counters and selectors stay
    // null.
    if (JackpotEnable >= 1 && JackpotEnable <= JACKPOT_LEVELS)
        CreateJackpotArea(JackpotEnable);
    CreateVideo();
    CreateJackpotWin();
    CreateErrorScreen();
    // Last, because the update task works on the components that the steps above create.
    RegisterHandlers();
    return 0;
}

void TBillboardPanelDRENT2::CreateStatisticLabels()
{
    // Opened before the rows are read and the labels made, as the row labels are drawn with this
    // font. mPercentages owns it.
    TTF_Font* font = mPercentages.OpenFont(ArtPath("AppFontBold.ttf"), kStatisticsFont);
    ShowPercentagesIn(&mPercentages);
    plStatsLabel = AddLabel("plStatsLabel", SDL_Rect{1058, 348, 200, 23}, Caption(624, "Statistics"), Font(23), kWhite,
                            CENTER_CENTER);
    if (plStatsLabel)
        plStatsLabel->SetShadow(true, 2, kShadow);

    // The value of each row in its colour, at its height.
    const std::pair<SDL_Color, int> places[TPercentageLabels::kRows] = {
        {kRedValue, 396}, {kGreenValue, 432}, {kBlack, 469}, {kBlack, 516}, {kBlack, 553}, {kBlack, 590}};
    // Each row carries pointers to the caption and value slots inside mPercentages. Writing
    // through them below is what lets the percentages find their labels later. Rows are matched
    // with places by index, so both must keep the same order.
    const std::array<TPercentageLabels::Row, TPercentageLabels::kRows> rows = mPercentages.Rows();
    for (int i = 0; i < TPercentageLabels::kRows; ++i)
    {
        const TPercentageLabels::Row& row = rows[i];
        const int y = places[i].second;
        *row.caption = AddLabel(row.captionName, SDL_Rect{1058, y, 110, 20}, Caption(row.messageId, row.fallback),
                                font, kBlack, LEFT_CENTER);
        // The value stays empty until the database has given it.
        *row.value = AddLabel(row.valueName, SDL_Rect{1145, y, 110, 20}, "", font, places[i].first, RIGHT_CENTER);
        for (Tlabel* label : {*row.caption, *row.value})
            if (label)
                label->SetShadow(true, 2, kWhite);
    }
}

void TBillboardPanelDRENT2::CreateBetLimits()
{
    struct Limit
    {
        Tlabel** slot;
        const char* name;
        SDL_Rect rect;
        std::string text;
        int points;
        SDL_Color colour;
        TAlignment alignment;
    };
    // The captions get their text now. The two amounts start empty and are filled below only if
    // their limit was read.
    const Limit limits[] = {
        {&plMaxBetLabel, "plMaxBetLabel", {1058, 245, 205, 20}, Caption(1527, "Max Bet"), 16, kBlack, LEFT_CENTER},
        {&plMinBetLabel, "plMinBetLabel", {1058, 290, 205, 20}, Caption(1526, "Min Bet"), 16, kBlack, LEFT_CENTER},
        {&plMaxBet, "plMaxBet", {1145, 264, 110, 20}, "", 20, kRedValue, RIGHT_CENTER},
        {&plMinBet, "plMinBet", {1145, 310, 110, 20}, "", 20, kGreenValue, RIGHT_CENTER},
    };
    // The label is written through the slot pointer into the panel's member, null included, so a
    // failed label is simply skipped afterwards.
    for (const Limit& limit : limits)
    {
        *limit.slot = AddLabel(limit.name, limit.rect, limit.text, Font(limit.points), limit.colour, limit.alignment);
        if (*limit.slot)
            (*limit.slot)->SetShadow(true, 2, kWhite);
    }
    // A limit that was not read leaves its place empty under its caption.
    if (plMinBet && MinBetRead())
        plMinBet->SetText(BetLimitText(MinBetCredit, VirtualCreditCoefficientMin));
    if (plMaxBet && MaxBetRead())
        plMaxBet->SetText(BetLimitText(MaxBetCredit, VirtualCreditCoefficientMax));
}

void TBillboardPanelDRENT2::CreateHistory()
{
    pilLastHistoryNumber = AddImageList("pilLastHistoryNumber", SDL_Rect{20, 242, 200, 88});
    LoadNumberPictures(pilLastHistoryNumber, "history/", ".jpg");
    for (int row = 0; row < kHistoryRows; ++row)
        for (int column = 0; column < kHistoryColumns; ++column)
        {
            // Slots run along each row from the top left. Row 2, column 3 gives 4 * 2 + 3 = 11, at
            // x 20 + 150 = 170 and y 332 + 94 = 426. The last slot, 31, ends at y 706, inside the
            // 720 lines.
            const int slot = kHistoryColumns * row + column;
            TImageList* place =
                AddImageList("pilHistoryNumber[" + std::to_string(column) + "," + std::to_string(row) + "]",
                             SDL_Rect{20 + 50 * column, 332 + 47 * row, 47, 45});
            pilHistoryNumber[slot] = place;
            if (!place)
                continue;
            // Only the first place reads the 38 files; the other 31 are given its images. Slot 0
            // must therefore come first, and if it could not be made the others stay without
            // pictures.
            if (slot == 0)
                LoadNumberPictures(place, "history/square/", ".gif");
            else if (pilHistoryNumber[0])
                place->setImages(pilHistoryNumber[0]->getImages());
        }
}

void TBillboardPanelDRENT2::CreateHotCold()
{
    struct Column
    {
        Tlabel** caption;
        const char* captionName;
        int captionX;
        int messageId;
        const char* fallback;
        TImageList** places;
        const char* placeName;
        int placeX;
    };
    // The hot column has to stay first: its first place loads the pictures that the cold places
    // take over. At 91 pixels a step the hot places start at x 258, 349, 440 and 531, and the cold
    // ones at 654, 745, 836 and 927.
    const Column columns[] = {
        {&plHotNumbersLabel, "plHotNumbersLabel", 344, 1729, "Hot Numbers", pilHotNumber, "pilHotNumber_", 258},
        {&plColdNumbersLabel, "plColdNumbersLabel", 742, 1730, "Cold Numbers", pilColdNumber, "pilColdNumber_", 654},
    };
    for (const Column& column : columns)
    {
        Tlabel* caption =
            AddLabel(column.captionName, SDL_Rect{column.captionX, 548, 190, 32}, "", Font(23), kWhite, CENTER_CENTER);
        *column.caption = caption;
        if (caption)
        {
            // Splitting is switched on before the text is set, which is why the label was created
            // empty: the caption then arrives with splitting already in force.
            caption->SplitText(true);
            caption->SetText(Caption(column.messageId, column.fallback));
        }
        for (int k = 0; k < kHotColdPlaces; ++k)
        {
            TImageList* place = AddImageList(column.placeName + std::to_string(k),
                                             SDL_Rect{column.placeX + 91 * k, 612, 87, 87});
            column.places[k] = place;
            if (!place)
                continue;
            // The cold places show the hot places' pictures.
            if (column.places == pilHotNumber && k == 0)
                LoadNumberPictures(place, "hotcold/", ".png");
            else if (pilHotNumber[0])
                place->setImages(pilHotNumber[0]->getImages());
        }
    }
}

void TBillboardPanelDRENT2::CreateLuckyNumber()
{
    pilLuckyNumber = AddImageList("pilLuckyNumber", SDL_Rect{280, 30, 155, 153});
    LoadNumberPictures(pilLuckyNumber, "lucky_number/", ".jpg");
}

void TBillboardPanelDRENT2::CreateJackpotArea(int levels)
{
    // Done before any counter is made, because AddCounter passes DecimalPlaces on to each one and
    // shows its first value at once.
    if (ShowCurrencySign == 2)
    {
        DecimalPlaces = 0;
        JDenomStevec = CurrencyCredit;
        JDenomImenovalec = CreditCurrency;
    }
    // With a single level the counter keeps the rectangle it is given. With two or three, resizing
    // is on, so the code below reads the real sizes back before placing the next part.
    const bool resize = levels > 1;
    if (levels == 1)
    {
        // The returned counter needs no storing here, since AddCounter itself sets pControlCypher
        // for the gold level.
        AttachCurrencySign(JACKPOT_GOLD, AddCounter(JACKPOT_GOLD, SDL_Rect{435, 72, 829, 153}, resize));
        return;
    }
    if (levels == 2)
    {
        pControlCypher = AddCounter(JACKPOT_GOLD, SDL_Rect{435, 5, 829, 120}, resize);
        const int goldHeight = pControlCypher ? pControlCypher->getHeight() : 120;
        // Silver takes what gold leaves: at a gold height of 120 it starts at y 125 and is 100
        // high. Whatever the gold height is, the rectangle asked for ends at 5 + 220 = 225.
        pControlCypherSilver = AddCounter(JACKPOT_SILVER, SDL_Rect{635, 5 + goldHeight, 629, 220 - goldHeight}, resize);
        AttachCurrencySign(JACKPOT_GOLD, pControlCypher);
        AttachCurrencySign(JACKPOT_SILVER, pControlCypherSilver);
        pilJackpotSelectorGold = AddSelector("pilJackpotSelectorGold", SDL_Rect{355, 37, 80, 56});
        pilJackpotSelectorSilver = AddSelector("pilJackpotSelectorSilver", SDL_Rect{355, 15 + goldHeight, 80, 56});
        return;
    }
    pControlCypher = AddCounter(JACKPOT_GOLD, SDL_Rect{435, 0, 829, 90}, resize);
    const int goldHeight = pControlCypher ? pControlCypher->getHeight() : 90;
    // Silver and bronze share the rest equally. With gold at 90 each gets (228 - 90) / 2 = 69, so
    // silver starts at y 90, and bronze at 159 if silver kept its height.
    const int height = (kJackpotAreaHeight - goldHeight) / 2;
    pControlCypherSilver = AddCounter(JACKPOT_SILVER, SDL_Rect{435, goldHeight, 829, height}, resize);
    // Bronze is placed under the rectangle silver really has. If silver could not be made, the
    // planned rectangle stands in so that bronze keeps its place.
    const SDL_Rect silver =
        pControlCypherSilver ? RectOf(pControlCypherSilver) : SDL_Rect{435, goldHeight, 829, height};
    pControlCypherBronze = AddCounter(JACKPOT_BRONZE, SDL_Rect{435, silver.y + silver.h, 829, height}, resize);
    // LevelCounter reads the member slots, so this loop has to follow the three assignments above.
    // Missing counters come back as null and are passed over.
    for (int level = JACKPOT_GOLD; level < JACKPOT_LEVELS; ++level)
        AttachCurrencySign(level, LevelCounter(level));
    const char* const names[JACKPOT_LEVELS] = {"pilJackpotSelectorGold", "pilJackpotSelectorSilver",
                                               "pilJackpotSelectorBronze"};
    TImageList** const selectors[JACKPOT_LEVELS] = {&pilJackpotSelectorGold, &pilJackpotSelectorSilver,
                                                    &pilJackpotSelectorBronze};
    for (int level = JACKPOT_GOLD; level < JACKPOT_LEVELS; ++level)
        if (TControlCyphers2* counter = LevelCounter(level))
            *selectors[level] = AddSelector(names[level], SDL_Rect{355, counter->getY(), 80, counter->getHeight()});
}

TControlCyphers2* TBillboardPanelDRENT2::AddCounter(int level, SDL_Rect rect, bool resize)
{
    const std::string word = kLevelWords[level];
    std::string dot = ArtPath("cyphers/dot" + word + ".gif");
    std::string comma = ArtPath("cyphers/comma" + word + ".gif");
    // The constructor takes the two pictures by position. They are passed as dot, comma when the
    // decimal separator is a comma, and exchanged for any other separator.
    if (MyUtils::decimal_separator != ',')
        std::swap(dot, comma);
    auto* counter = new TControlCyphers2(GetRenderer(), rect.x, rect.y, rect.w, rect.h, kCounterDigits,
                                         ArtPath("cyphers/CyphersNumbers" + word + ".png"), dot, comma,
                                         kCounterNames[level]);
    counter->SetAlignment(RIGHT_CENTER);
    if (!AdoptChild(counter))
        return nullptr;
    // Decimal places, resizing and the multiplier are set before the first value, so that the pot
    // is shown in its final form from the start.
    counter->SetDecimalPlaces(DecimalPlaces);
    if (resize)
        counter->SetResize(true);
    counter->SetMultiplier(1.0);
    ShowCounterValue(counter, CounterValue(Round().PotCents(level)));
    if (level == JACKPOT_GOLD)
        pControlCypher = counter;
    return counter;
}

void TBillboardPanelDRENT2::AttachCurrencySign(int level, TControlCyphers2* counter)
{
    // Only 0 (in front) and 1 (behind) use a sign picture. With any other setting no texture is
    // loaded.
    if (!counter || (ShowCurrencySign != 0 && ShowCurrencySign != 1))
        return;
    SDL_Texture* sign =
        MyUtils::LoadTexture(GetRenderer(), ArtPath("cyphers/$" + std::string(kLevelWords[level]) + ".png"));
    if (!sign)
        return;
    if (mCurrencySigns[level])
        SDL_DestroyTexture(mCurrencySigns[level]);
    // The panel keeps the texture for as long as the counter uses it; the destructor drops the
    // counters before freeing the signs.
    mCurrencySigns[level] = sign;
    if (ShowCurrencySign == 0)
        counter->SetPrefix(sign);
    else
        counter->SetSuffix(sign);
}

TImageList* TBillboardPanelDRENT2::AddSelector(const std::string& name, SDL_Rect rect)
{
    TImageList* selector = AddImageList(name, rect);
    if (selector)
    {
        selector->LoadImage(ArtPath("JackpotSelector_big.png"));
        // Index -1 picks none of the pictures, so the marker is loaded but not seen until an
        // update shows it.
        selector->DisplayImage(-1, 0);
    }
    return selector;
}

void TBillboardPanelDRENT2::CreateVideo()
{
    // The status pictures lie under the live video: they show wherever the stream has no live
    // picture (not opened yet, cannot be opened, or stalled).
    pilStatusImages = AddImageList("pilStatusImages", SDL_Rect{241, 246, 793, 251});
    if (pilStatusImages)
    {
        // The order of loading fixes the indexes: the numbers take 0 to 37, place-bets becomes 38
        // (kPlaceBetsPicture) and no-bets 39 (kNoBetsPicture). Another picture put in between
        // would shift both.
        LoadNumberPictures(pilStatusImages, "status/", ".jpg");
        pilStatusImages->LoadImage(ArtPath("status/place-bets.jpg"));
        pilStatusImages->LoadImage(ArtPath("status/no-bets.jpg"));
        pilStatusImages->DisplayImage(-1, 0);
    }
    if (OpenStreamVideo(SDL_Rect{240, 229, 795, 288}, 162))
        mLocalVideoLoaded = false;
}

void TBillboardPanelDRENT2::CreateJackpotWin()
{
    // Each level's win has its own clip when the artwork brings one ("JackpotWinSilver.mp4",
    // "JackpotWinBronze.mp4"); the gold clip "JackpotWin.mp4" serves every other level.
    for (int level = 0; level < JACKPOT_LEVELS; ++level)
    {
        const std::string own = ArtPath(std::string("JackpotWin") + kLevelWords[level] + ".mp4");
        // Level 0 takes its own path without a check, and it is set first because the other levels
        // fall back on it. With only a silver clip on disk, silver keeps its own file and bronze
        // gets the gold one.
        mWinClips[level] = level == 0 || MyUtils::FileExists(own, true) ? own : mWinClips[0];
    }
    // The gold clip is the one loaded at the start; LoadWinClipOf changes it for the level that
    // was won.
    CreateJackpotClip(mWinClip, mWinClips[0]);
    mWinClip.caption =
        AddLabel("plJackotLabel", SDL_Rect{240, 200, 800, 145}, "JACKPOT WON", Font(100), kWhite, CENTER_CENTER);
    mWinClip.amount = AddLabel("plJackotValue", SDL_Rect{240, 400, 800, 145}, "", Font(100), kWhite, CENTER_CENTER);
    mWinClip.HideCaptions(kShadow);
}

void TBillboardPanelDRENT2::CreateErrorScreen()
{
    // The picture is created before the message label. The label starts empty and hidden, so
    // building the screen shows no error.
    CreateErrorPicture(ArtPath("status/StatusError.png"));
    // The one label without an alpha of its own.
    plErrorMessage =
        AdoptChild(new Tlabel(GetRenderer(), 270, 250, 740, 250, "", Font(24), kErrorRed, "plErrorMessage"));
    if (plErrorMessage)
    {
        plErrorMessage->SetAlignment(CENTER_CENTER);
        plErrorMessage->Hide();
    }
}

void TBillboardPanelDRENT2::RegisterHandlers()
{
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    app->AddActionListener("ShowJackpotWin",
                           new kivra_sdl2::TahMember<TBillboardPanelDRENT2>(
                               this, &TBillboardPanelDRENT2::ShowJackpotWin,
                               kivra_sdl2::TActionHandler::ahtExecuteEndless),
                           kivra_sdl2::ACTION_NORMAL);
    // Registered through the base class's member pointer; as UpdateGraphics is virtual, the task
    // still runs this panel's override. Both handlers hold a bare pointer to the panel, so they
    // must not be called once it is gone.
    app->AddTimedTask(new kivra_sdl2::TtthMember<TBillboardPanel, int>(this, &TBillboardPanel::UpdateGraphics,
                                                                       kUpdateIntervalMs,
                                                                       kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                                       "TBillboardPanel::UpdateGraphics"),
                      kivra_sdl2::TASK_DRAW);
}

void TBillboardPanelDRENT2::ShowJackpotWin()
{
    mShowJackpot = !mShowJackpot;
}
