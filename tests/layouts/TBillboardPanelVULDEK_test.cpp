// The VULDEK screen: what load builds (in a real window, against the database and the simulated
// wheel), the hot and cold columns from the wheel's history, and the number codings.

#include "VuldekLayoutFixture.h"

#include <algorithm>

#include "../components/VideoTestSupport.h"
#include "SilentListener.h"
#include "TLangMessages.h"
#include "TVideoControl2.h"

#include <algorithm>
#include <set>

using namespace vuldektest;

namespace
{

// The cell's corner is the top left of pHistoryNumbers, (23, 1000), so offsets from it land inside
// the newest number, which the bar draws first.
const SDL_Rect kHistoryFirstCell{23, 1080 - 80, 71, 71};

// The text with its "{...}" replaced by the amount as the program writes money.
std::string WithAmount(const std::string& text, double amount)
{
    // What stands between the braces is dropped and serves the reader alone: "MIN BET: {1} EUR"
    // with 1.0 becomes "MIN BET: ", the formatted 1.0 and " EUR". The text must hold both braces;
    // without them find gives npos, npos + 1 wraps to 0 and the whole text would come out twice.
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    return text.substr(0, open) + MyUtils::currency2string(amount) + text.substr(close + 1);
}

} // namespace

// Load must notice the missing manager by itself. Finding neither pMinBet nor pHistoryNumbers,
// which stand near the two ends of the drawing order, shows that it stopped before building the
// screen.
TEST_F(VuldekLayoutTest, WithoutTheDatabaseManagerNothingIsBuilt)
{
    StartApplication("", NOTHING);
    // Capturing has to begin before the load, because the message is printed while it runs.
    testing::internal::CaptureStdout();
    LoadLayout(-1);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot get pDBMngr"));
    EXPECT_EQ(nullptr, layout->FindComponentByName("pMinBet"));
    EXPECT_EQ(nullptr, layout->FindComponentByName("pHistoryNumbers"));
}

// The wheel gets 41 games, more than the 32 the bar holds, so both the cut and the order can be
// seen. The numbers run 0 to 36, then 0, 1, 2, and a further 2 at the end.
TEST_F(VuldekLayoutTest, LoadDrawsTheScreenWithTheLast32NumbersNewestFirst)
{
    StartApplication();
    std::vector<int> games;
    for (int k = 0; k < 40; ++k)
        games.push_back(k % 37);
    games.push_back(2);  // black, the newest
    AddGames(games);
    LoadLayout();

    auto* history = layout->Find<TNumberBar>("pHistoryNumbers");
    ASSERT_NE(nullptr, history);
    EXPECT_EQ(32u, layout->mWinHistory.size());
    const std::vector<std::string> cells = Cells(history);
    ASSERT_EQ(32u, cells.size());
    // The bar runs backwards through the games: the added 2, then k = 39 (39 % 37 = 2), then k =
    // 38 (38 % 37 = 1). The two equal numbers in a row also show that repeats are not merged.
    EXPECT_EQ("2", cells[0]);
    EXPECT_EQ("2", cells[1]);  // 39 % 37
    EXPECT_EQ("1", cells[2]);
    // Nothing of the jackpot area without jackpots.
    for (const char* name : {"pJackpotBackground", "pJackpotGold", "pJackpotLabel", "pControlCypherGold",
                             "pLuckyNumber", "pJackpotHint", "pJackpotMinBet"})
        EXPECT_EQ(nullptr, layout->FindComponentByName(name)) << name;
    // The hidden parts start hidden, the error overlay shows no picture.
    EXPECT_FALSE(layout->Find<TNumberBar>("pWinNumber")->isVisible());
    EXPECT_FALSE(layout->Find<TImageList>("pBetsState")->isVisible());
    EXPECT_FALSE(layout->Find<TGlyphLabel>("plErrorMessage")->isVisible());
    EXPECT_EQ("Please call support!", layout->Find<TGlyphLabel>("plErrorMessage")->GetText());
    EXPECT_EQ("STATISTICS IS BASED ON LAST 200 RESULTS.", layout->Find<TGlyphLabel>("pInfoLabel")->GetText());
    // The animation task of the bets state must rest as long as its picture is hidden.
    EXPECT_FALSE(layout->pBetsStateAniTask.IsEnabled());

    // Pixel reads what was last drawn, so the frame has to be drawn first. The point (5, 5) lies
    // outside the statistics panel, which begins at (33, 46), and also shows that the full-screen
    // panels lying above cover nothing at the start.
    Draw();
    EXPECT_TRUE(Near(Pixel(5, 5), kBackground)) << ToString(Pixel(5, 5));
    // The first history cell is large and black, the second small and black pushed down by 10.
    EXPECT_TRUE(Near(Pixel(kHistoryFirstCell.x + 3, kHistoryFirstCell.y + 6), kBigBlack))
        << ToString(Pixel(kHistoryFirstCell.x + 3, kHistoryFirstCell.y + 6));
    // The hot and cold frame around the (absent) video.
    EXPECT_TRUE(Near(Pixel(1100, 940), kHotColdFrame)) << ToString(Pixel(1100, 940));
}

// Every component at its place, row by row, in drawing order (a later row is drawn over an earlier
// one), without jackpots and with a stream address, so that the video player is kept.
TEST_F(VuldekLayoutTest, ComponentsAtTheirPlacesInDrawingOrder)
{
    // The address only has to be present, not to answer: a port nobody listens on keeps the player
    // without needing a stream.
    StartApplication("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/wheel");
    LoadLayout();
    const SDL_Rect statistics{33, 46, 931, 930};
    const SDL_Rect hotCold{984, 478, 906, 465};
    // EITHER leaves the visibility of a row unchecked; its place and its drawing order still
    // count.
    enum Start
    {
        HIDDEN,
        SHOWN,
        EITHER
    };
    // The order of the rows is itself part of the expectation. pStreamVideo, for instance, has to
    // come before pilHotColdPanel, whose frame is drawn over the video, and plErrorMessage has to
    // lie above everything else listed. Moving a row changes what is tested.
    const struct
    {
        const char* name;
        SDL_Rect rect;
        Start start;
    } rows[] = {
        {"pMinBet", {986, 40, 401, 40}, SHOWN},
        {"pMaxBet", {1487, 40, 401, 40}, SHOWN},
        {"pInfoLabel", {986, 951, 902, 25}, SHOWN},
        {"pStatisticsPanel", statistics, SHOWN},
        {"pProgressBar", statistics, SHOWN},
        {"pWinNumber", {423, 434, 155, 155}, HIDDEN},
        {"pBetsState", statistics, HIDDEN},
        {"pStreamVideo", {1143, 487, 587, 444}, SHOWN},
        {"pilHotColdPanel", hotCold, SHOWN},
        {"pHotNumbers", {999, 492, 71, 365}, SHOWN},
        {"pColdNumbers", {1734, 565, 71, 365}, SHOWN},
        {"pHotAnimation", hotCold, SHOWN},
        {"pColdAnimation", hotCold, SHOWN},
        {"pHistoryNumbers", {23, 1080 - 80, 1920 - 46, 80}, SHOWN},
        {"pJackpotWinPanel", {0, 0, 1920, 1080}, EITHER},
        {"pilStatusMessage", {0, 0, 1920, 1080}, EITHER},
        {"plErrorMessage", {0, 382, 1920, 316}, HIDDEN},
    };
    const std::vector<std::string> names = layout->ChildNames();
    size_t last = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto found = std::find(names.begin(), names.end(), row.name);
        // This must stop the test, as the index taken from names.end() would be meaningless for
        // the rows that follow.
        ASSERT_NE(names.end(), found);
        const size_t index = static_cast<size_t>(found - names.begin());
        // Only the relative order is compared, so children that are not in the table may lie
        // between two rows without failing the test. With last starting at 0, the first row passes
        // wherever it stands.
        EXPECT_GE(index, last) << "out of order";
        last = index;
        TGuiComponent* component = layout->FindComponentByName(row.name);
        EXPECT_TRUE(SameRect(row.rect, RectOf(component)));
        if (row.start != EITHER)
        {
            EXPECT_EQ(row.start == SHOWN, component->isVisible());
        }
    }
}

TEST_F(VuldekLayoutTest, TheVideoAddressOverridePlaysThatStreamWhateverTheWheelsAddress)
{
    // Two separate ports are in use: the blue clip is served on this one, while the wheel's own
    // address below points to a port that does not answer. A blue picture can therefore come only
    // from the override.
    videotest::LiveStream stream(videotest::StreamClip("blue"), ClosedPort());
    StartApplication("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/wheel");
    // The parameter needs the running application, and it has to be set before the load so that
    // the player is built with it.
    app->SetParam("VIDEO_URL_OVERRIDE", stream.Url(), PARAM_GROUP);
    LoadLayout();
    auto* video = layout->Find<TVideoControl2>("pStreamVideo");
    ASSERT_NE(nullptr, video);
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(1143, video->getX());
    EXPECT_EQ(487, video->getY());
    EXPECT_EQ(587, video->getWidth());
    EXPECT_EQ(444, video->getHeight());

    // The stream shows through the window of the hot and cold frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool blue = false;
    // Two clocks are at work. The fixture's clock is moved on by 40 in each pass so that the
    // screen advances, while the stream needs real time to connect and decode, hence the short
    // sleep and the deadline of 30 real seconds.
    while (!blue && std::chrono::steady_clock::now() < deadline)
    {
        clock.Advance(40);
        Draw();
        // The point is the middle of the video: half of 587 is 293 and half of 444 is 222, which
        // gives (1436, 709). The frame is drawn later than the video, so blue here also proves
        // that its window is transparent.
        blue = videotest::IsBlueish(Pixel(1143 + 293, 487 + 222));
        if (!blue)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(blue) << ToString(Pixel(1143 + 293, 487 + 222));
}

// The player keeps trying a camera that does not answer and shows nothing meanwhile: the screen's
// background shows through the frame's window where the video would be.
TEST_F(VuldekLayoutTest, AStreamThatDoesNotOpenShowsNoVideo)
{
    StartApplication("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/wheel");
    LoadLayout();
    auto* video = layout->Find<TVideoControl2>("pStreamVideo");
    ASSERT_NE(nullptr, video);
    // Waiting for the failed attempt matters: a frame drawn before it would show no video either,
    // and would say nothing about how a failure looks.
    EXPECT_TRUE(videotest::WaitFor([&] { return video->StreamOpenFailed(); }));
    Draw();
    EXPECT_FALSE(video->HasLivePicture());
    EXPECT_TRUE(Near(Pixel(1143 + 293, 487 + 222), kBackground)) << ToString(Pixel(1143 + 293, 487 + 222));
}

// The setting decides where the currency goes: 0 puts it before the amount, 1 after it, 2 leaves
// it out. The limits are stored in credits, and at 100 credits to the unit 100 and 5000 become
// 1.00 and 50.00.
TEST_F(VuldekLayoutTest, BetLimitsFollowTheCurrencySignSetting)
{
    struct Case
    {
        const char* sign;
        const char* minText;
        const char* maxText;
    };
    const Case cases[] = {
        {"0", "MIN BET: EUR {1}", "MAX BET: EUR {50}"},
        {"1", "MIN BET: {1} EUR", "MAX BET: {50} EUR"},
        {"2", "MIN BET: {1}", "MAX BET: {50}"},
    };
    StartApplication();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sign);
        Set("J_DISPLAY_SHOW_CURRENCY_SIGN", c.sign);
        Set("BILL_CURRENCY", "EUR");
        Set("BILL_CREDIT_TO_CURRENCY", "100");
        Set("BILL_CURRENCY_TO_CREDIT", "1");
        Set("MIN_BET_35_1", "100");
        Set("MAX_BET_35_1", "5000");
        // The previous screen is destroyed before the next one is loaded, while the application
        // and its database go on. The settings are written first because the texts are made during
        // the load.
        layout.reset();
        LoadLayout();
        EXPECT_EQ(WithAmount(c.minText, 1.0), layout->Find<TGlyphLabel>("pMinBet")->GetText());
        EXPECT_EQ(WithAmount(c.maxText, 50.0), layout->Find<TGlyphLabel>("pMaxBet")->GetText());
    }
}

TEST_F(VuldekLayoutTest, TextsAndTextPicturesFollowTheCurrentLanguage)
{
    StartApplication();
    probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION) VALUES (12, 'Deutsch')");
    // The captions are stored in mixed case. The bet limits and the statistics line are expected
    // in capitals, whereas message 788, the error text, is expected just as it is stored.
    const std::pair<int, const char*> texts[] = {{1526, "Einsatz min"},
                                                 {1527, "Einsatz max"},
                                                 {1548, "Statistik der letzten 200 Spiele"},
                                                 {788, "Bitte den Support rufen"}};
    for (const auto& text : texts)
        probe.Execute("INSERT INTO LANG_MESSAGES (LANG_MSG_ID, LANG_ID, LANG_MESSAGE) VALUES (" +
                      std::to_string(text.first) + ", 12, '" + text.second + "')");
    // The credit word is given for language 11 alone, although language 12 is the current one, so
    // "points" in the result can come only from the English row.
    probe.Execute("INSERT INTO LANG_MESSAGES (LANG_MSG_ID, LANG_ID, LANG_MESSAGE) VALUES (709, 11, 'points')");
    Set("DEF_LANGUAGE", "12");
    Set("JACKPOT_ENABLE", "1");
    Set("J_DISPLAY_SHOW_CURRENCY_SIGN", "2");
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    Set("MIN_BET_35_1", "100");
    Set("MAX_BET_35_1", "5000");
    // At 100 credits to the unit a cent and a credit are worth the same: 500 cents are 5.00 in
    // money, which is 500 credits, the number expected in the label.
    Set("J_LEVEL1_MIN_BET_CENTS", "500");
    // The marker is static because its address is handed to Init; it stays valid even after the
    // test body has ended.
    static int loadMarker = 1;
    ASSERT_EQ(0, (new TLangMessages())->Init(app.get(), "LangMessages1", &loadMarker, -1));
    LoadLayout();

    EXPECT_EQ("EINSATZ MIN: " + MyUtils::currency2string(1.0), layout->Find<TGlyphLabel>("pMinBet")->GetText());
    EXPECT_EQ("EINSATZ MAX: " + MyUtils::currency2string(50.0), layout->Find<TGlyphLabel>("pMaxBet")->GetText());
    EXPECT_EQ("STATISTIK DER LETZTEN 200 SPIELE", layout->Find<TGlyphLabel>("pInfoLabel")->GetText());
    EXPECT_EQ("Bitte den Support rufen", layout->Find<TGlyphLabel>("plErrorMessage")->GetText());
    // Without a currency sign the minimum bet is in credits with the English credit word.
    auto* jackpotMinBet = layout->Find<TGlyphLabel>("pJackpotMinBet");
    EXPECT_EQ("JACKPOT EINSATZ MIN: 500 points", jackpotMinBet->GetText());
    // The label is checked again after the screen has run with a wheel state, since an update
    // could rewrite the text and add a level to it.
    Run(WheelState{});
    EXPECT_EQ("JACKPOT EINSATZ MIN: 500 points", jackpotMinBet->GetText()) << "one level: no level word";

    Draw();
    // The point lies in the lower edge of the frame, below the video, which ends at y = 931. In
    // the default language the same point shows kHotColdFrame, so the green tells the two pictures
    // apart.
    EXPECT_TRUE(Near(Pixel(1100, 940), SDL_Color{0, 90, 0, 255})) << "the language's frame picture, "
                                                                   << ToString(Pixel(1100, 940));
}

TEST_F(VuldekLayoutTest, JackpotAreaHasOneOrTwoCountersAndPlacesTheLuckyNumber)
{
    struct Case
    {
        const char* levels;
        SDL_Rect gold;
        bool silver;
        SDL_Point lucky;
    };
    // A single counter is taller and sits lower (135 high at y = 230); with two, gold moves up to
    // y = 180 and shrinks to 89 to make room for silver. Three levels look the same as two, as
    // there is no third counter.
    const Case cases[] = {
        {"1", SDL_Rect{1168, 230, 659, 135}, false, SDL_Point{1071, 247}},
        {"2", SDL_Rect{1168, 180, 659, 89}, true, SDL_Point{1070, 212}},
        {"3", SDL_Rect{1168, 180, 659, 89}, true, SDL_Point{1070, 212}},
    };
    StartApplication();
    WheelState state;
    state.pots[0] = 123456;
    state.pots[1] = 7800;
    // The pots are reported before the loop, so each freshly loaded screen must take its amounts
    // from what the wheel already said. pots[0] feeds the gold counter and pots[1] the silver one.
    Report(state);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levels);
        Set("JACKPOT_ENABLE", c.levels);
        Set("BILL_CREDIT_TO_CURRENCY", "100");
        Set("BILL_CURRENCY_TO_CREDIT", "1");
        layout.reset();
        LoadLayout();
        auto* gold = layout->Find<TControlCyphers2>("pControlCypherGold");
        ASSERT_NE(nullptr, gold);
        EXPECT_EQ(c.gold.y, gold->getY());
        EXPECT_EQ(123456, gold->GetTargetNumber());
        auto* silver = layout->Find<TControlCyphers2>("pControlCypherSilver");
        EXPECT_EQ(c.silver, silver != nullptr);
        if (silver)
        {
            EXPECT_EQ(7800, silver->GetTargetNumber());
        }
        auto* lucky = layout->Find<TNumberBar>("pLuckyNumber");
        ASSERT_NE(nullptr, lucky);
        EXPECT_EQ(c.lucky.x, lucky->getX());
        EXPECT_EQ(c.lucky.y, lucky->getY());
        EXPECT_FALSE(lucky->isVisible());
        // The silver counter and its panel belong together: either both exist or neither does.
        EXPECT_EQ(nullptr == silver, nullptr == layout->FindComponentByName("pJackpotSilver"));
        EXPECT_FALSE(layout->Find<TSpriteAnimation>("pJackpotGold")->isVisible());
        EXPECT_EQ(0, layout->Find<TImageList>("pJackpotLabel")->getCurrentImageIndex());
        // An index of -1 means that no hint picture is chosen, the same value numToHintID gives
        // for a number without hints.
        EXPECT_EQ(-1, layout->Find<TImageList>("pJackpotHint")->getCurrentImageIndex());
    }
}

TEST_F(VuldekLayoutTest, CountersKeepWholeCreditsWithoutLosingOneToBinaryFractions)
{
    StartApplication();
    WheelState state;
    // In binary floating point 0.29 * 100 is 28.999999999999996, so cutting off the fraction would
    // show 28. The conversion has to round for the counter to reach 29.
    state.pots[0] = 29;  // 0.29 in money: 29 credits at 100 per unit, back to 29 cents
    Report(state);
    Set("JACKPOT_ENABLE", "1");
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    LoadLayout();
    EXPECT_EQ(29, layout->Find<TControlCyphers2>("pControlCypherGold")->GetTargetNumber());
}

TEST_F(VuldekLayoutTest, ZeroDenominatorShowsZero)
{
    StartApplication();
    WheelState state;
    // The pot is not zero, so that the 0 in the counter tells something: the amount gives way to 0
    // instead of being divided by the zero denominator.
    state.pots[0] = 5000;
    Report(state);
    Set("JACKPOT_ENABLE", "1");
    Set("J_DISPLAY_DENOMI_IMENOVALEC", "0");
    LoadLayout();
    EXPECT_EQ(0, layout->Find<TControlCyphers2>("pControlCypherGold")->GetTargetNumber());
}

// ---------------------------------------------------------------------------------------------
// Hot and cold numbers

TEST_F(VuldekLayoutTest, HotColumnListsTheMostFrequentWithCountsLowerNumberFirstOnTies)
{
    StartApplication();
    std::vector<int> games;
    // Appends the number as often as asked. The order of the games within the window does not
    // matter here, only how often each number came.
    auto add = [&](int number, int times) { games.insert(games.end(), static_cast<size_t>(times), number); };
    add(7, 12);
    add(3, 11);
    add(19, 11);
    add(25, 10);
    add(8, 9);
    add(9, 8);
    add(36, 1);
    add(20, 1);
    add(5, 1);
    add(17, 2);
    add(0, 2);
    // 38 games of number 1 more than 200 games ago never count.
    std::vector<int> old(38, 1);
    // The old games go in first and are thus the oldest. If they counted, 1 would come second with
    // its 38 hits.
    old.insert(old.end(), games.begin(), games.end());
    // The games listed above add up to 68, so 33 is added 132 times and the window holds exactly
    // 200.
    old.insert(old.end(), 200 - games.size(), 33);  // fill the window: 33 is the hottest by far
    AddGames(old);
    LoadLayout();

    auto* hot = layout->Find<TNumberBar>("pHotNumbers");
    auto* cold = layout->Find<TNumberBar>("pColdNumbers");
    // 3 and 19 both have 11 hits, and the lower number stands first although 19 could as well. 8
    // with its 9 hits just misses the five places.
    EXPECT_EQ((std::vector<std::string>{"33", "7", "3", "19", "25"}), Cells(hot));
    EXPECT_EQ((std::vector<int>{200 - static_cast<int>(games.size()), 12, 11, 11, 10}), Tags(hot));
    // The coldest are numbers that did not come in the last 200 games (1 among them: its games are
    // older), with no hit.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Tags(cold));
    for (const std::string& cell : Cells(cold))
        for (const char* drawn : {"7", "3", "19", "25", "8", "9", "36", "20", "5", "17", "0", "33"})
            EXPECT_NE(drawn, cell);

    // Drawn: the hot column's first cell (33, black) left of its tags.
    Draw();
    EXPECT_TRUE(Near(Pixel(999 + 3, 492 + 3), kBigBlack)) << ToString(Pixel(999 + 3, 492 + 3));
    EXPECT_TRUE(Near(Pixel(1734 + 3, 565 + 3), kHotColdFrame)) << "the cold tags' side holds no cell";
}

TEST_F(VuldekLayoutTest, ANewWheelWithFewGamesStillFillsBothColumns)
{
    StartApplication();
    std::vector<int> games;
    games.insert(games.end(), 15, 7);
    games.insert(games.end(), 10, 3);
    games.insert(games.end(), 6, 19);
    for (int once : {1, 2, 4, 5, 6, 8, 9, 10, 11})
        games.push_back(once);
    // The sum is 15 + 10 + 6 and nine single games, well short of the window of 200. Guarding it
    // keeps the counts expected below honest if the list is edited.
    ASSERT_EQ(40u, games.size());
    AddGames(games);
    LoadLayout();
    auto* hot = layout->Find<TNumberBar>("pHotNumbers");
    auto* cold = layout->Find<TNumberBar>("pColdNumbers");
    // Nine numbers share one hit each, and the last two places go to the lowest of them, 1 and 2.
    EXPECT_EQ((std::vector<std::string>{"7", "3", "19", "1", "2"}), Cells(hot));
    EXPECT_EQ((std::vector<int>{15, 10, 6, 1, 1}), Tags(hot));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Tags(cold)) << "numbers never drawn are the coldest";
}

// Only numbers that came are hot; the cold column shows numbers never drawn.
TEST_F(VuldekLayoutTest, FewDistinctNumbersLeaveHotCellsEmpty)
{
    StartApplication();
    AddGames({4, 9, 9, 21, 21, 21});  // 4 least, 21 most frequent
    LoadLayout();
    // The column fills from the bottom: the unused cells come first, and the hottest number stands
    // directly below them. An empty cell carries the tag -1, which differs from 0, the count of a
    // number that was never drawn.
    EXPECT_EQ((std::vector<std::string>{"", "", "21", "9", "4"}), Cells(layout->Find<TNumberBar>("pHotNumbers")));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Tags(layout->Find<TNumberBar>("pColdNumbers")));
    EXPECT_EQ((std::vector<int>{-1, -1, 3, 2, 1}), Tags(layout->Find<TNumberBar>("pHotNumbers")));
}

TEST_F(VuldekLayoutTest, FewerThanTwoNumbersEmptyTheColumns)
{
    StartApplication();
    AddGames({4, 9, 9, 21});
    LoadLayout();
    auto* hot = layout->Find<TNumberBar>("pHotNumbers");
    // The columns must hold something first, otherwise finding them empty later would prove
    // nothing. 4 and 21 tie with one hit each, so 4 comes first.
    ASSERT_EQ((std::vector<std::string>{"", "", "9", "4", "21"}), Cells(hot));
    probe.Execute("DELETE FROM GAMES");
    // Two games but one distinct number: it is the distinct numbers that count, so even the hot
    // column stays empty and does not show 5 with two hits.
    AddGames({5, 5});
    layout->LoadHotCold();
    // The result has to be in before the cells are read; without settling, the old numbers might
    // still be there.
    SettleDatabase();
    EXPECT_EQ((std::vector<std::string>{"", "", "", "", ""}), Cells(hot));
    EXPECT_EQ((std::vector<std::string>{"", "", "", "", ""}), Cells(layout->Find<TNumberBar>("pColdNumbers")));
}

TEST_F(VuldekLayoutTest, AFailingReadIsReportedAndLoadGoesOn)
{
    StartApplication();
    AddGames({4, 9, 9, 21});
    // The procedure keeps its name, parameters and result columns, so the call itself stays valid
    // and fails while running, on the division by zero.
    probe.Execute("ALTER PROCEDURE C_WIN_NUM_HIST2 (GAME_COUNT INTEGER, RNG_ID VARCHAR(64)) RETURNS "
                  "(RES_WIN_NUM SMALLINT, RES_GAME_ID BIGINT) AS BEGIN RES_WIN_NUM = 1 / 0; SUSPEND; END");
    testing::internal::CaptureStdout();
    LoadLayout();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot load HotCold from DB!"));
    // plErrorMessage comes after the hot and cold columns in the drawing order, so its presence
    // shows that the failed read did not end the load.
    EXPECT_NE(nullptr, layout->FindComponentByName("plErrorMessage")) << "load went on";
    // Asked again, it fails again and says so; the columns keep what they showed.
    testing::internal::CaptureStdout();
    layout->LoadHotCold();
    SettleDatabase();
    // The earlier GetCapturedStdout ended the first capture, so this text stems from the second
    // request alone. It is fetched after settling, when the failure has been reported.
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot load HotCold from DB!"));
}

// ---------------------------------------------------------------------------------------------
// Number codings

TEST(VuldekNumbers, ColourCodes)
{
    // The codes are 0 for black, 1 for red, 3 for 0 and 37, and -1 for anything outside 0 to 37.
    // The cases sit where the link between parity and colour turns over: 1 is red but 11 is black,
    // and 28 and 29 are both black.
    const std::pair<int, int> cases[] = {{0, 3},  {37, 3}, {1, 1},  {2, 0},  {11, 0}, {12, 1},
                                         {28, 0}, {29, 0}, {30, 1}, {38, -1}, {-5, -1}, {36, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, TBillboardPanelVULDEK::numToColor(c.first)) << c.first;
}

TEST(VuldekNumbers, HintsAreOnlyThoseTrueOfTheNumber)
{
    // The ids follow the outside bets: 0 to 2 are the dozens, 3 low and 4 high, 5 even and 6 odd,
    // 7 black and 8 red. So 14, in the second dozen, low, even and red, gives 1, 3, 5 and 8. Each
    // number has exactly four true hints.
    const std::pair<int, std::set<int>> cases[] = {
        {14, {1, 3, 5, 8}}, {35, {2, 4, 6, 7}}, {7, {0, 3, 6, 8}}, {36, {2, 4, 5, 8}}};
    for (const auto& c : cases)
    {
        std::set<int> seen;
        // Each call picks one of the hints at random, so they are gathered over many calls. With
        // four about equally likely hints, missing one in 400 calls is practically impossible, and
        // a wrong hint would show up as an extra element.
        for (int k = 0; k < 400; ++k)
            seen.insert(TBillboardPanelVULDEK::numToHintID(c.first));
        EXPECT_EQ(c.second, seen) << c.first;
    }
    // 0 and 37 belong to no dozen, half, parity or colour bet, so they get no hint, just like
    // numbers off the wheel.
    for (int none : {0, 37, 38, -1})
        EXPECT_EQ(-1, TBillboardPanelVULDEK::numToHintID(none)) << none;
}
