// The DRENT2 screen (also TAVRUNE's and MIRVANO's): what load builds from the artwork, the database
// and the current wheel, in a real window.

#include "Drent2LayoutFixture.h"

#include "Layouts.h"
#include "TScreenBillboard.h"

#include "../components/VideoTestSupport.h"

#include "MyUtilsUtf8.h"
#include "SilentListener.h"

#include <algorithm>

using namespace drent2test;

namespace
{

// Every component of the screen without jackpots, in drawing order, at its place.
struct Placed
{
    const char* name;
    SDL_Rect rect;
};
const Placed kScreen[] = {
    {"pilLogo", {1053, 623, 210, 95}},
    {"plStatsLabel", {1058, 348, 200, 23}},
    {"plRedStatLabel", {1058, 396, 110, 20}},
    {"plRedStat", {1145, 396, 110, 20}},
    {"plGreenStatLabel", {1058, 432, 110, 20}},
    {"plGreenStat", {1145, 432, 110, 20}},
    {"plBlackStatLabel", {1058, 469, 110, 20}},
    {"plBlackStat", {1145, 469, 110, 20}},
    {"plOddStatLabel", {1058, 516, 110, 20}},
    {"plOddStat", {1145, 516, 110, 20}},
    {"plZeroStatLabel", {1058, 553, 110, 20}},
    {"plZeroStat", {1145, 553, 110, 20}},
    {"plEvenStatLabel", {1058, 590, 110, 20}},
    {"plEventStat", {1145, 590, 110, 20}},
    {"plMaxBetLabel", {1058, 245, 205, 20}},
    {"plMinBetLabel", {1058, 290, 205, 20}},
    {"plMaxBet", {1145, 264, 110, 20}},
    {"plMinBet", {1145, 310, 110, 20}},
    {"pilLastHistoryNumber", {20, 242, 200, 88}},
    {"pilHistoryNumber[0,0]", {20, 332, 47, 45}},
    {"pilHistoryNumber[3,0]", {170, 332, 47, 45}},
    {"pilHistoryNumber[0,7]", {20, 661, 47, 45}},
    {"pilHistoryNumber[3,7]", {170, 661, 47, 45}},
    {"plHotNumbersLabel", {344, 548, 190, 32}},
    {"pilHotNumber_0", {258, 612, 87, 87}},
    {"pilHotNumber_3", {531, 612, 87, 87}},
    {"plColdNumbersLabel", {742, 548, 190, 32}},
    {"pilColdNumber_0", {654, 612, 87, 87}},
    {"pilColdNumber_3", {927, 612, 87, 87}},
    {"pilLuckyNumber", {280, 30, 155, 153}},
    {"pilStatusImages", {241, 246, 793, 251}},
    {"pJackpotVideo", {0, 0, 1280, 720}},
    {"plJackotLabel", {240, 200, 800, 145}},
    {"plJackotValue", {240, 400, 800, 145}},
    {"pilStatusMessage", {0, 0, 1280, 720}},
    {"plErrorMessage", {270, 250, 740, 250}},
};

} // namespace

// ---- Without the database or the window ----

TEST(Drent2Registration, TheThreeEditionsGetTheLayout)
{
    RegisterLayouts();
    for (kivra_sdl2::TFlavour flavour :
         {kivra_sdl2::DRENT2_FLAVOUR, kivra_sdl2::TAVRUNE_FLAVOUR, kivra_sdl2::MIRVANO_FLAVOUR})
        EXPECT_TRUE(TScreenBillboard::HasLayout(flavour)) << flavour;
    // The editions without a layout stay without one; the others keep theirs.
    for (kivra_sdl2::TFlavour flavour : {kivra_sdl2::DRENT_FLAVOUR, kivra_sdl2::PELUX_FLAVOUR, kivra_sdl2::OXU_FLAVOUR,
                                         kivra_sdl2::TALV_FLAVOUR})
        EXPECT_FALSE(TScreenBillboard::HasLayout(flavour)) << flavour;
    EXPECT_TRUE(TScreenBillboard::HasLayout(kivra_sdl2::QUORVEL_FLAVOUR));
    EXPECT_TRUE(TScreenBillboard::HasLayout(kivra_sdl2::VULDEK_FLAVOUR));
}

// The editions whose artwork is keyed on a colour have their layers cleared to it.
TEST(Drent2Registration, KeyedArtworkGoesWithItsEdition)
{
    RegisterLayouts();
    struct Case
    {
        kivra_sdl2::TFlavour flavour;
        bool keyed;
    };
    for (const Case& c : {Case{kivra_sdl2::DRENT2_FLAVOUR, false}, Case{kivra_sdl2::TAVRUNE_FLAVOUR, true},
                          Case{kivra_sdl2::MIRVANO_FLAVOUR, true}, Case{kivra_sdl2::QUORVEL_FLAVOUR, false},
                          Case{kivra_sdl2::VULDEK_FLAVOUR, true}, Case{kivra_sdl2::TALV_FLAVOUR, false}})
        EXPECT_EQ(c.keyed, TScreenBillboard::DrawingOf(c.flavour).keyedLayers) << c.flavour;
}

// ---- load ----

TEST_F(Drent2LayoutTest, WithoutTheDatabaseManagerNothingIsBuilt)
{
    StartApplication("", NOTHING);
    testing::internal::CaptureStdout();
    LoadLayout(1280, 720, -1);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot get pDBMngr"));
    EXPECT_TRUE(layout->ChildNames().empty());
    // No update task was left behind: a frame runs no update.
    app->setStatus(kivra_sdl2::TApplication::APP_RUNNING);
    clock.Advance(100);
    app->StandInFrame();
    Draw();
    EXPECT_TRUE(Near(SDL_Color{0, 0, 0, 255}, Pixel(640, 360))) << "no background either";
}

// Every edition of the layout gets the same screen, composed for 1280 × 720; on MIRVANO's
// 1920 × 1080 the components keep to the upper-left part and the background fills the screen.
TEST_F(Drent2LayoutTest, LoadBuildsTheScreenAtItsPlacesInEveryEdition)
{
    const struct
    {
        const char* edition;
        int w, h;
    } editions[] = {{"DRENT2", 1280, 720}, {"TAVRUNE", 1280, 720}, {"MIRVANO", 1920, 1080}};
    StartApplication();
    Report(WheelState{});
    for (const auto& edition : editions)
    {
        SCOPED_TRACE(edition.edition);
        LoadLayout(edition.w, edition.h);

        const std::vector<std::string> names = layout->ChildNames();
        size_t last = 0;
        for (const Placed& placed : kScreen)
        {
            const auto found = std::find(names.begin(), names.end(), placed.name);
            ASSERT_NE(names.end(), found) << placed.name;
            EXPECT_GE(static_cast<size_t>(found - names.begin()), last) << placed.name << " out of order";
            last = found - names.begin();
            EXPECT_TRUE(SameRect(placed.rect, RectOf(layout->FindComponentByName(placed.name)))) << placed.name;
        }
        // Logo, 32 grid places, 8 hot and cold places and the 38 + 2 status pictures; the stream player
        // is gone, as are counters and selectors without jackpots.
        EXPECT_EQ(32, std::count_if(names.begin(), names.end(),
                                    [](const std::string& n) { return n.rfind("pilHistoryNumber[", 0) == 0; }));
        EXPECT_EQ(nullptr, layout->FindComponentByName("pStreamVideo"));
        EXPECT_EQ(nullptr, layout->pRollVideo);
        EXPECT_FALSE(layout->LocalVideoLoaded());
        for (const char* name : {"pControlCypher Gold", "pControlCypher Silver", "pControlCypher Bronze",
                                 "pilJackpotSelectorGold", "pilJackpotSelectorSilver", "pilJackpotSelectorBronze"})
            EXPECT_EQ(nullptr, layout->FindComponentByName(name)) << name;
        ASSERT_NE(nullptr, layout->pilStatusImages);
        EXPECT_EQ(40u, layout->pilStatusImages->getImages()->size());
        EXPECT_EQ(38u, layout->List("pilLastHistoryNumber")->getImages()->size());
        // The first place of a kind loads the pictures, the others borrow them (the cold places the hot).
        EXPECT_EQ(38u, layout->List("pilHistoryNumber[0,0]")->getImages()->size());
        EXPECT_EQ(38u, layout->List("pilHotNumber_0")->getImages()->size());
        for (const char* borrower : {"pilHistoryNumber[1,0]", "pilHistoryNumber[3,7]", "pilHotNumber_3",
                                     "pilColdNumber_0", "pilColdNumber_3"})
            EXPECT_TRUE(layout->List(borrower)->getImages()->empty()) << borrower;
        EXPECT_EQ(38u, layout->List("pilLuckyNumber")->getImages()->size());

        // Captions in their language defaults, upper case; hot and cold on two lines.
        EXPECT_EQ("STATISTICS", layout->Label("plStatsLabel")->GetText());
        EXPECT_EQ("RED", layout->Label("plRedStatLabel")->GetText());
        EXPECT_EQ("EVEN", layout->Label("plEvenStatLabel")->GetText());
        EXPECT_EQ("MAX BET", layout->Label("plMaxBetLabel")->GetText());
        EXPECT_EQ("MIN BET", layout->Label("plMinBetLabel")->GetText());
        EXPECT_EQ("HOT NUMBERS", layout->Label("plHotNumbersLabel")->GetText());
        EXPECT_EQ("COLD NUMBERS", layout->Label("plColdNumbersLabel")->GetText());
        EXPECT_EQ("JACKPOT WON", layout->Label("plJackotLabel")->GetText());
        for (const char* hidden : {"plJackotLabel", "plJackotValue", "plErrorMessage"})
            EXPECT_FALSE(layout->Label(hidden)->isVisible()) << hidden;
        EXPECT_FALSE(layout->Video("pJackpotVideo")->isVisible());
        EXPECT_TRUE(layout->Video("pJackpotVideo")->IsLoaded());

        Draw();
        // The background under everything, over the whole screen; the logo at its place.
        for (SDL_Point p : {SDL_Point{5, 5}, SDL_Point{640, 360}, SDL_Point{edition.w - 3, edition.h - 3}})
            EXPECT_TRUE(Near(kBackground, Pixel(p.x, p.y))) << p.x << "," << p.y << " " << ToString(Pixel(p.x, p.y));
        EXPECT_TRUE(Near(SDL_Color{200, 200, 255, 255}, Pixel(1056, 626))) << ToString(Pixel(1056, 626));
        // No place shows a number before the first update.
        EXPECT_EQ(kShowsBackground, PlaceShows("pilLastHistoryNumber"));
        EXPECT_EQ(kShowsBackground, PlaceShows(GridPlace(0)));
        EXPECT_EQ(kShowsBackground, PlaceShows("pilLuckyNumber"));
    }
}

// The percentages of the last 201 games and the bet limits by the currency mode.
TEST_F(Drent2LayoutTest, PercentagesAndBetLimits)
{
    const struct
    {
        const char* sign;
        std::string minBet, maxBet;
    } cases[] = {
        {"0", "EUR" + MyUtils::currency2string(1.0), "EUR" + MyUtils::currency2string(50.0)},
        {"1", MyUtils::currency2string(1.0) + "EUR", MyUtils::currency2string(50.0) + "EUR"},
        {"2", MyUtils::currency2string(1.0), MyUtils::currency2string(50.0)},
    };
    StartApplication();
    // 3 red, 1 green, 26 black games: 10 %, 3.33 %, 86.67 %.
    std::vector<int> games(30, 2);
    games[0] = games[1] = games[2] = 1;
    games[3] = 0;
    AddGames(games);
    Set("BILL_CURRENCY", "EUR");
    CentCredits();
    Set("MIN_BET_35_1", "100");
    Set("MAX_BET_35_1", "5000");
    Report(WheelState{});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sign);
        Set("J_DISPLAY_SHOW_CURRENCY_SIGN", c.sign);
        LoadLayout();
        EXPECT_EQ(c.minBet, layout->Label("plMinBet")->GetText());
        EXPECT_EQ(c.maxBet, layout->Label("plMaxBet")->GetText());
        EXPECT_EQ(MyUtils::currency2string(10.0) + "%", layout->Label("plRedStat")->GetText());
        EXPECT_EQ(MyUtils::currency2string(3.33) + "%", layout->Label("plGreenStat")->GetText());
        EXPECT_EQ(MyUtils::currency2string(86.67) + "%", layout->Label("plBlackStat")->GetText());
        EXPECT_DOUBLE_EQ(1000, layout->Shown().red);
        EXPECT_DOUBLE_EQ(8667, layout->Shown().black);
        EXPECT_DOUBLE_EQ(333, layout->Shown().green);
    }
}

// One to three jackpot levels: counters, their first values and their markers; any other number of
// levels shows none.
TEST_F(Drent2LayoutTest, JackpotCountersAndSelectorsByLevels)
{
    struct Case
    {
        const char* levels;
        std::vector<Placed> placed;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"0", {}, {"pControlCypher Gold", "pilJackpotSelectorGold"}},
        {"4", {}, {"pControlCypher Gold", "pilJackpotSelectorGold"}},
        {"1",
         {{"pControlCypher Gold", {435, 72, 829, 153}}},
         {"pControlCypher Silver", "pilJackpotSelectorGold", "pilJackpotSelectorSilver"}},
        {"2",
         {{"pControlCypher Gold", {435, 5, 829, 120}},
          {"pControlCypher Silver", {635, 125, 629, 100}},
          {"pilJackpotSelectorGold", {355, 37, 80, 56}},
          {"pilJackpotSelectorSilver", {355, 135, 80, 56}}},
         {"pControlCypher Bronze", "pilJackpotSelectorBronze"}},
        {"3",
         {{"pControlCypher Gold", {435, 0, 829, 90}},
          {"pControlCypher Silver", {435, 90, 829, 69}},
          {"pControlCypher Bronze", {435, 159, 829, 69}},
          {"pilJackpotSelectorGold", {355, 0, 80, 90}},
          {"pilJackpotSelectorSilver", {355, 90, 80, 69}},
          {"pilJackpotSelectorBronze", {355, 159, 80, 69}}},
         {}},
    };
    StartApplication();
    CentCredits();
    WheelState state = Pots(123456, 4567, 89);
    Report(state);
    const int64_t values[] = {123456, 4567, 89};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levels);
        Set("JACKPOT_ENABLE", c.levels);
        LoadLayout();
        for (const Placed& placed : c.placed)
            EXPECT_TRUE(SameRect(placed.rect, RectOf(layout->FindComponentByName(placed.name)))) << placed.name;
        for (const char* name : c.absent)
            EXPECT_EQ(nullptr, layout->FindComponentByName(name)) << name;
        EXPECT_NE(nullptr, layout->List("pilLuckyNumber"));
        const char* counters[] = {"pControlCypher Gold", "pControlCypher Silver", "pControlCypher Bronze"};
        for (int level = 0; level < 3; ++level)
            if (TControlCyphers2* counter = layout->Counter(counters[level]))
            {
                EXPECT_EQ(values[level], counter->GetTargetNumber()) << counters[level];
                EXPECT_EQ(4, counter->DecimalPlaces()) << counters[level];
            }
        // The markers show nothing yet and lie under the counters' area, left of the digits.
        for (const char* name : {"pilJackpotSelectorGold", "pilJackpotSelectorSilver", "pilJackpotSelectorBronze"})
            if (TImageList* selector = layout->List(name))
            {
                EXPECT_EQ(-1, selector->getCurrentImageIndex()) << name;
                EXPECT_EQ(1u, selector->getImages()->size()) << name;
            }
    }
}

// Credit mode: the pots in whole credits without decimals; the display fraction is the credit
// ratio, whatever the display settings say. Amounts are rounded down to whole credits.
TEST_F(Drent2LayoutTest, CreditModeShowsWholeCreditsWithoutDecimals)
{
    StartApplication();
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "5"); // a credit is 5 cents
    Set("J_DISPLAY_DENOMI_STEVEC", "3");
    Set("J_DISPLAY_DENOMI_IMENOVALEC", "7");
    WheelState state = Pots(1237); // 247 credits, 1235 cents
    Report(state);
    const struct
    {
        const char* levels;
        const char* sign;
        int64_t value;
        int decimals;
    } cases[] = {
        {"1", "2", 1235 * 5 / 100, 0},
        {"3", "2", 1235 * 5 / 100, 0},
        {"1", "1", 1235 * 3 / 7, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.levels) + "/" + c.sign);
        Set("JACKPOT_ENABLE", c.levels);
        Set("J_DISPLAY_SHOW_CURRENCY_SIGN", c.sign);
        LoadLayout();
        TControlCyphers2* gold = layout->Counter("pControlCypher Gold");
        ASSERT_NE(nullptr, gold);
        EXPECT_EQ(c.value, gold->GetTargetNumber());
        EXPECT_EQ(c.decimals, gold->DecimalPlaces());
    }
}

// Amounts that binary floating point holds a hair below a whole cent keep that cent: 29 credits of
// one cent each are 29 cents, not 28.
TEST_F(Drent2LayoutTest, WholeCentsSurviveBinaryFractions)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    CentCredits();
    WheelState state = Pots(29);
    Report(state);
    LoadLayout();
    EXPECT_EQ(29, layout->Counter("pControlCypher Gold")->GetTargetNumber());
}

// The currency sign stands before the digits (0) or after them (1); other modes have none.
TEST_F(Drent2LayoutTest, CurrencySignWidensTheAmount)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "2");
    CentCredits();
    WheelState state = Pots(123456, 123456);
    Report(state);
    std::map<std::string, int> widths;
    for (const char* sign : {"0", "1", "3"})
    {
        Set("J_DISPLAY_SHOW_CURRENCY_SIGN", sign);
        LoadLayout();
        TControlCyphers2* gold = layout->Counter("pControlCypher Gold");
        Draw();
        widths[sign] = gold->GetCyphersRect().w;
    }
    EXPECT_GT(widths["0"], widths["3"]);
    EXPECT_EQ(widths["0"], widths["1"]);
}

// The stream is opened on the reader's thread, so the load does not wait for the camera. The status
// pictures lie under the video: they show until the stream's first picture, and again once the
// camera has sent nothing for the stall limit, until its pictures come back.
TEST_F(Drent2LayoutTest, LiveStreamOfTheWheelWithTheStatusPicturesWhileItHasNoLivePicture)
{
    const int port = ClosedPort();
    auto camera = std::make_unique<videotest::LiveStream>(videotest::StreamClip("blue"), port);
    StartApplication(camera->Url());
    Report(WheelState{});
    LoadLayout();

    TVideoControl2* video = layout->Video("pStreamVideo");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(video, layout->pRollVideo);
    EXPECT_TRUE(SameRect({240, 229, 795, 288}, RectOf(video)));
    EXPECT_TRUE(video->isVisible());
    EXPECT_FALSE(layout->LocalVideoLoaded());
    ASSERT_NE(nullptr, layout->pilStatusImages);
    const std::vector<std::string> names = layout->ChildNames();
    EXPECT_LT(std::find(names.begin(), names.end(), "pilStatusImages") - names.begin(),
              std::find(names.begin(), names.end(), "pStreamVideo") - names.begin())
        << "the status pictures are drawn under the video";

    auto drawUntil = [&](const SDL_Color& colour, Uint32 stepMs) {
        return videotest::WaitFor([&] {
            clock.Advance(stepMs);
            Draw();
            return Near(colour, Pixel(245, 250), 40);
        });
    };
    const SDL_Color blue{0, 0, 255, 255};
    WheelState placeBets;
    placeBets.phase = 25;
    Run(placeBets);
    if (!video->HasLivePicture())
    {
        Draw();
        EXPECT_TRUE(Near(kPlaceBets, Pixel(245, 250))) << ToString(Pixel(245, 250));
    }
    EXPECT_TRUE(drawUntil(blue, 40)) << ToString(Pixel(245, 250));

    // The camera stops: past the stall limit the status pictures are back in place of its last picture.
    // (Pictures the reader decoded before the camera went can still arrive after a step of the tick clock
    // past the limit, each live again for one more: the picture is looked at together with the state.)
    camera.reset();
    EXPECT_TRUE(videotest::WaitFor([&] {
        clock.Advance(TVideoControl2::kStreamStallMs + 1);
        Draw();
        return !video->HasLivePicture() && Near(kPlaceBets, Pixel(245, 250), 40);
    })) << ToString(Pixel(245, 250));

    camera = std::make_unique<videotest::LiveStream>(videotest::StreamClip("blue"), port);
    EXPECT_TRUE(drawUntil(blue, 40)) << ToString(Pixel(245, 250));
    EXPECT_EQ(video, layout->Video("pStreamVideo"));
}

// A camera that never answers: the load returns without waiting for it and the status pictures show.
TEST_F(Drent2LayoutTest, ACameraThatNeverAnswersHoldsNeitherTheLoadNorTheFrames)
{
    SilentListener silent;
    // An open that held the draw thread would hold it for ten minutes.
    const int timeoutMs = TVideoControl2::NetworkTimeoutMs;
    TVideoControl2::NetworkTimeoutMs = 600000;
    StartApplication("http://127.0.0.1:" + std::to_string(silent.Port()) + "/live");
    Report(WheelState{});
    const auto start = std::chrono::steady_clock::now();
    LoadLayout();
    WheelState placeBets;
    placeBets.phase = 25;
    Run(placeBets);
    for (int frame = 0; frame < 5; ++frame)
    {
        clock.Advance(40);
        Draw();
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
    EXPECT_NE(nullptr, layout->Video("pStreamVideo"));
    EXPECT_TRUE(Near(kPlaceBets, Pixel(245, 250))) << ToString(Pixel(245, 250));
    layout.reset();
    TVideoControl2::NetworkTimeoutMs = timeoutMs;
}

// The address override wins over the wheel's own address.
TEST_F(Drent2LayoutTest, VideoAddressOverride)
{
    videotest::LiveStream stream(videotest::StreamClip("blue"), ClosedPort());
    StartApplication("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/none");
    app->SetParam("VIDEO_URL_OVERRIDE", stream.Url(), PARAM_GROUP);
    Report(WheelState{});
    LoadLayout();
    TVideoControl2* video = layout->Video("pStreamVideo");
    ASSERT_NE(nullptr, video);
    EXPECT_TRUE(videotest::WaitFor([&] { return video->HasLivePicture(); }));
}

// Without any artwork the screen is still built: every list keeps a place for each missing picture
// and shows nothing, the counters have no digits, and the update runs.
TEST_F(Drent2LayoutTest, MissingArtworkLeavesEmptyPlaces)
{
    FontsOnly images;
    MyUtils::SetImageDir(images.path());
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    AddGames({5, 6, 7});
    WheelState state;
    state.win = 7;
    state.jackpotGame = 2;
    state.pots[0] = 1000;
    Report(state);
    LoadLayout();
    for (const Placed& placed : kScreen)
        EXPECT_NE(nullptr, layout->FindComponentByName(placed.name)) << placed.name;
    EXPECT_EQ(40u, layout->pilStatusImages->getImages()->size());
    EXPECT_EQ(38u, layout->List("pilHistoryNumber[0,0]")->getImages()->size());
    EXPECT_FALSE(layout->Video("pJackpotVideo")->IsLoaded());
    EXPECT_EQ(0, layout->UpdateGraphics());
    Draw();
    // No background picture: the cleared window shows through.
    EXPECT_TRUE(Near(SDL_Color{0, 0, 0, 255}, Pixel(30, 350))) << ToString(Pixel(30, 350));
}

// Without a current wheel the queries find nothing, there is no stream and no amount is shown.
TEST_F(Drent2LayoutTest, WithoutACurrentWheel)
{
    StartApplication("", DATABASE);
    Set("JACKPOT_ENABLE", "1");
    LoadLayout();
    EXPECT_EQ(nullptr, TRNGManager::GetCurrent());
    EXPECT_TRUE(layout->mWinHistory.empty());
    EXPECT_NE(nullptr, layout->pilStatusImages);
    EXPECT_FALSE(layout->Counter("pControlCypher Gold")->HasValue());
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_FALSE(layout->Counter("pControlCypher Gold")->HasValue());
    EXPECT_FALSE(layout->Label("plErrorMessage")->isVisible()) << "no wheel is no error";
    EXPECT_EQ(TBillboardPanel::kNoNumber, layout->mWinNum);
}
