// The QUORVEL layout: what load builds from the artwork, the database and the current wheel, and how
// each update follows the wheel's rounds, read back from the drawn window.

#include "TBillboardPanelQUORVEL.h"
#include "DatabaseHold.h"
#include "DrawnPixels.h"

#include "Layouts.h"
#include "TScreenBillboard.h"

#include "../components/VideoTestSupport.h"

#include "LayoutTestHarness.h"

#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"
#include "TControlCyphers2.h"
#include "TParamMan.h"

#include "SilentListener.h"
#include "TempDir.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace layouttest;
namespace fs = std::filesystem;

// The layout with its state open to the tests.
class Layout : public NamedChildren<TBillboardPanelQUORVEL>
{
public:
    Layout(int w, int h) : NamedChildren(nullptr, 0, 0, w, h, "pBillboardPanel") {}

    TControlCyphers2* Counter() { return static_cast<TControlCyphers2*>(pControlCypher); }

    using TBillboardPanelQUORVEL::mHotCold;
    using TBillboardPanelQUORVEL::mVideoCropBottom;
    using TBillboardPanelQUORVEL::mVideoCropLeft;
    using TBillboardPanelQUORVEL::mVideoCropRight;
    using TBillboardPanelQUORVEL::mVideoCropTop;
    using TBillboardPanelQUORVEL::mWinHistory;
    using TBillboardPanelQUORVEL::mWinNum;
    using TBillboardPanelQUORVEL::pilWinNumber;
    using TBillboardPanelQUORVEL::pRollVideo;
    using TBillboardPanelQUORVEL::pVideoWinNumber;
};

// Colours of the generated artwork (tools/artwork).
const SDL_Color kBackground{16, 24, 48, 255};
const SDL_Color kLuckyFrame{255, 255, 255, 255};

// An image folder that shows the generated artwork through links, with real folders along the given
// paths so that a test can add or leave out files there.
class ImageFolder
{
public:
    explicit ImageFolder(const std::vector<std::string>& ownFolders)
    {
        for (const std::string& own : ownFolders)
            MakeOwn(own);
        LinkMissing(GeneratedArtwork(), mDir.Path());
    }
    std::string path() const { return mDir.Path().string(); }
    std::string operator/(const std::string& relative) const { return mDir / relative; }

private:
    void MakeOwn(const std::string& relative) { fs::create_directories(mDir.Path() / relative); }
    // Every entry of the source that the target lacks becomes a link; own folders are walked.
    static void LinkMissing(const fs::path& source, const fs::path& target)
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
        {
            const fs::path there = target / entry.path().filename();
            if (fs::is_directory(fs::symlink_status(there)))
                LinkMissing(entry.path(), there);
            else if (!fs::exists(fs::symlink_status(there)))
                fs::create_symlink(entry.path(), there);
        }
    }
    TempDir mDir;
};

class QuorvelLayoutTest : public LayoutTestHarness<Layout>
{
protected:
    QuorvelLayoutTest() : LayoutTestHarness(kBackground) {}

    static std::string Setting(const std::string& key)
    {
        kivra_sdl2::TAppParam* param = kivra_sdl2::GetParamManager()->GetParam(key, PARAM_CACHE | PARAM_GLOBAL);
        return param ? param->AsString() : std::string("<none>");
    }

    static std::string GridPlace(int slot)
    {
        return "pilHistoryNumber[" + std::to_string(slot / 5) + "," + std::to_string(slot % 5) + "]";
    }
    std::string GridPlaceName(int slot) const override { return GridPlace(slot); }
};

} // namespace

// ---- Without the database or the window ----

TEST(QuorvelTables, WheelPositionsFollowThePocketOrderMovedOnByTwo)
{
    const int expected[37] = {2,  25, 8,  0,  6,  21, 12, 33, 18, 29, 20, 16, 35, 14, 27, 4,  23, 10, 31,
                              5,  26, 7,  30, 19, 22, 9,  1,  13, 34, 32, 17, 28, 3,  24, 11, 36, 15};
    std::set<int> seen;
    for (int number = 0; number < 37; ++number)
    {
        EXPECT_EQ(expected[number], TBillboardPanelQUORVEL::WheelPosition(number)) << number;
        seen.insert(TBillboardPanelQUORVEL::WheelPosition(number));
    }
    EXPECT_EQ(37u, seen.size());
    EXPECT_EQ(-1, TBillboardPanelQUORVEL::WheelPosition(37));
    EXPECT_EQ(-1, TBillboardPanelQUORVEL::WheelPosition(-1));
}

TEST(QuorvelTables, NumberColours)
{
    const struct
    {
        int number, colour;
    } cases[] = {{0, 2}, {37, 2}, {1, 1}, {2, 0}, {10, 0}, {11, 0}, {12, 1}, {18, 1}, {19, 1},
                 {20, 0}, {28, 0}, {29, 0}, {30, 1}, {36, 1}, {-1, -1}, {38, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.colour, TBillboardPanelQUORVEL::numToColor(c.number)) << c.number;
    // The coding agrees with the red numbers of the wheel everywhere.
    for (int n = 1; n <= 36; ++n)
        EXPECT_EQ(NumberColour(n).r == 200 ? 1 : 0, TBillboardPanelQUORVEL::numToColor(n)) << n;
}

TEST(QuorvelRegistration, TheEditionsFactoryMakesTheLayout)
{
    RegisterLayouts();
    ASSERT_TRUE(TScreenBillboard::HasLayout(kivra_sdl2::QUORVEL_FLAVOUR));
    TScreenBillboard::SetLayoutFactory(kivra_sdl2::QUORVEL_FLAVOUR, nullptr);
    EXPECT_FALSE(TScreenBillboard::HasLayout(kivra_sdl2::QUORVEL_FLAVOUR));
    RegisterLayouts();
    EXPECT_TRUE(TScreenBillboard::HasLayout(kivra_sdl2::QUORVEL_FLAVOUR));
}

// ---- load ----

TEST_F(QuorvelLayoutTest, LoadWithoutDatabaseManagerBuildsNothing)
{
    app = std::make_unique<LayoutApp>();
    app->AdoptDrawThread();
    window = std::make_unique<TestWindow>(1280, 720);
    kivra_sdl2::TAppGuiModule::SetRendererStatic(window->renderer());
    layout = std::make_unique<Layout>(1280, 720);
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, layout->load());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot get pDBMngr"));
    EXPECT_EQ(nullptr, layout->FindComponentByName("plStatsLabel"));
    EXPECT_EQ(nullptr, layout->FindComponentByName("pJackpotVideo"));
}

// Without a stream and without "roll.mp4" the roll clip and the number stills stand in; the grid,
// hot and cold places, percentages and captions come from the database and the language defaults.
TEST_F(QuorvelLayoutTest, RollImagesModeWithHistoryStatisticsAndCaptions)
{
    StartApplication();
    // 30 games: three red 1, one green 0, 25 black even 2 and the newest, black odd 17.
    std::vector<int> games;
    for (int i = 0; i < 30; ++i)
        games.push_back(i < 3 ? 1 : (i == 3 ? 0 : 2));
    games.back() = 17;
    AddGames(games);
    Report(WheelState{});
    LoadLayout();

    EXPECT_TRUE(layout->LocalVideoLoaded());
    TVideoControl2* roll = layout->Video("pLocalVideo");
    ASSERT_NE(nullptr, roll);
    EXPECT_EQ(roll, layout->pRollVideo);
    EXPECT_EQ(nullptr, layout->Video("pStreamVideo"));
    EXPECT_TRUE(SameRect({242, 480, 800, 205}, RectOf(roll)));
    EXPECT_TRUE(roll->IsLoaded());
    EXPECT_TRUE(roll->isVisible());
    ASSERT_NE(nullptr, layout->pilWinNumber);
    EXPECT_EQ(layout->pilWinNumber, layout->List("pilWinNumber"));
    EXPECT_EQ(38u, layout->pilWinNumber->getImages()->size());
    EXPECT_EQ(nullptr, layout->pVideoWinNumber);
    EXPECT_EQ(1u, log.Containing("billboard:load: Using Roll+Images mode(because " + GeneratedArtwork() +
                                 "/BILLBOARD/status/0/videos/roll.mp4 was not found)")
                      .size());
    // No crop setting is registered outside the number-animation mode.
    EXPECT_EQ("", Setting("BILLBOARD_CROP_VIDEO_TOP"));

    // Captions in their language-default texts.
    const struct
    {
        const char* name;
        std::string text;
        SDL_Rect rect;
    } labels[] = {
        {"plStatsLabel", "STATISTICS", {1056, 380, 210, 50}}, {"plLastWinHistory", "LAST WIN", {8, 380, 223, 50}},
        {"plRedStatLabel", "red:", {1056, 455, 105, 22}},      {"plEvenStatLabel", "even:", {1056, 678, 105, 22}},
        {"plRedStat", MyUtils::currency2string(10.0) + "%", {1158, 455, 101, 22}},
        {"plGreenStat", MyUtils::currency2string(3.33) + "%", {1158, 500, 101, 22}},
        {"plBlackStat", MyUtils::currency2string(86.67) + "%", {1158, 545, 101, 22}},
        {"plEventStat", MyUtils::currency2string(83.33) + "%", {1158, 678, 101, 22}},
    };
    for (const auto& l : labels)
    {
        Tlabel* label = layout->Label(l.name);
        ASSERT_NE(nullptr, label) << l.name;
        EXPECT_EQ(l.text, label->GetText()) << l.name;
        EXPECT_TRUE(SameRect(l.rect, RectOf(label))) << l.name;
    }

    EXPECT_EQ(0, layout->UpdateGraphics());
    // Newest in place 0, oldest in place 29.
    const std::vector<int> grid = Grid();
    EXPECT_EQ(17, grid[0]);
    EXPECT_EQ(2, grid[1]);
    EXPECT_EQ(0, grid[26]);
    EXPECT_EQ(1, grid[29]);
    EXPECT_TRUE(SameRect({11 + 44 * 4, 447 + 44 * 5, 41, 41}, RectOf(layout->List(GridPlace(29)))));
    // Hottest 2 first from the left, coldest 17 first from the right.
    EXPECT_EQ(2, PlaceShows("pilHotNumber_0"));
    EXPECT_TRUE(SameRect({242, 395, 55, 55}, RectOf(layout->List("pilHotNumber_0"))));
    EXPECT_TRUE(SameRect({981 - 58 * 4, 395, 55, 55}, RectOf(layout->List("pilColdNumber_4"))));
    EXPECT_EQ(layout->mHotCold.front(), PlaceShows("pilColdNumber_0"));
    // No error, no lucky number, no jackpot presentation: the background shows around the places.
    EXPECT_TRUE(Near(kBackground, Pixel(640, 100)));
    EXPECT_TRUE(Near(kBackground, Pixel(600, 380)));
}

// A single-zero wheel with "roll.mp4": the roll clip and the numbers' clips, cut by the four crop
// settings, which are registered with their defaults.
TEST_F(QuorvelLayoutTest, NumberAnimationModeRegistersCropSettings)
{
    ImageFolder images({"BILLBOARD/status/0"});
    fs::create_directory_symlink(GeneratedArtwork("TESTS/QuorvelVideos"), images / "BILLBOARD/status/0/videos");
    MyUtils::SetImageDir(images.path());
    StartApplication();
    Report(WheelState{});
    LoadLayout();

    EXPECT_TRUE(layout->LocalVideoLoaded());
    EXPECT_EQ(nullptr, layout->pilWinNumber);
    TVideoControl2* roll = layout->Video("pLocalVideo");
    ASSERT_NE(nullptr, roll);
    EXPECT_TRUE(SameRect({242, 400, 800, 320}, RectOf(roll)));
    EXPECT_TRUE(roll->IsLoaded());
    TVideoControl2* number = layout->Video("pVideoWinVideo");
    ASSERT_NE(nullptr, number);
    EXPECT_EQ(number, layout->pVideoWinNumber);
    EXPECT_FALSE(number->isVisible());
    EXPECT_EQ(1u, log.Containing("billboard:load: Using Roll+NumberAnimation(found: " + images.path() +
                                 "/BILLBOARD/status/0/videos/roll.mp4)")
                      .size());
    const struct
    {
        const char* key;
        const char* value;
        int Layout::*field;
    } crops[] = {{"BILLBOARD_CROP_VIDEO_TOP", "270", &Layout::mVideoCropTop},
                 {"BILLBOARD_CROP_VIDEO_BOTTOM", "50", &Layout::mVideoCropBottom},
                 {"BILLBOARD_CROP_VIDEO_LEFT", "0", &Layout::mVideoCropLeft},
                 {"BILLBOARD_CROP_VIDEO_RIGHT", "0", &Layout::mVideoCropRight}};
    for (const auto& crop : crops)
    {
        EXPECT_EQ(crop.value, Setting(crop.key)) << crop.key;
        EXPECT_EQ(std::atoi(crop.value), (*layout).*crop.field) << crop.key;
    }
}

// Crop settings out of bounds (they size the clips' source rectangles) keep their defaults.
TEST_F(QuorvelLayoutTest, CropSettingsOutOfBoundsKeepTheirDefaults)
{
    ImageFolder images({"BILLBOARD/status/0"});
    fs::create_directory_symlink(GeneratedArtwork("TESTS/QuorvelVideos"), images / "BILLBOARD/status/0/videos");
    MyUtils::SetImageDir(images.path());
    StartApplication();
    Set("BILLBOARD_CROP_VIDEO_TOP", "2147483647");
    Set("BILLBOARD_CROP_VIDEO_BOTTOM", "-5");
    Set("BILLBOARD_CROP_VIDEO_LEFT", "12");
    Report(WheelState{});
    LoadLayout();

    EXPECT_EQ(270, layout->mVideoCropTop);
    EXPECT_EQ(50, layout->mVideoCropBottom);
    EXPECT_EQ(12, layout->mVideoCropLeft);
    EXPECT_EQ(1u, log.Containing("Setting BILLBOARD_CROP_VIDEO_TOP = \"2147483647\" is outside 0..4096").size());
}

// The wheel's live stream plays in the centre with its top rows cut off; nothing local is loaded.
TEST_F(QuorvelLayoutTest, LiveStreamOfTheWheel)
{
    videotest::LiveStream stream(videotest::StreamClip("blue"), ClosedPort());
    StartApplication(stream.Url());
    Report(WheelState{});
    LoadLayout();

    EXPECT_FALSE(layout->LocalVideoLoaded());
    TVideoControl2* video = layout->Video("pStreamVideo");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(video, layout->pRollVideo);
    EXPECT_TRUE(SameRect({243, 395, 792, 325}, RectOf(video)));
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(nullptr, layout->Video("pLocalVideo"));
    EXPECT_EQ(nullptr, layout->pilWinNumber);
    EXPECT_EQ(nullptr, layout->pVideoWinNumber);
    EXPECT_EQ("", Setting("BILLBOARD_CROP_VIDEO_TOP"));

    // The stream's blue shows once the player has a picture.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool blue = false;
    while (!blue && std::chrono::steady_clock::now() < deadline)
    {
        clock.Advance(40);
        Draw();
        blue = videotest::IsBlueish(Pixel(640, 600));
        if (!blue)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(blue) << ToString(Pixel(640, 600));
}

// Jackpot off: no currency picture, counter or minimum bet; the lucky-number lists and the
// jackpot-win components are there all the same.
TEST_F(QuorvelLayoutTest, JackpotOffLeavesTheJackpotAreaOut)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "0");
    Report(WheelState{});
    LoadLayout();
    EXPECT_EQ(nullptr, layout->FindComponentByName("pCurrencySign"));
    EXPECT_EQ(nullptr, layout->FindComponentByName("pControlCypher Gold"));
    EXPECT_EQ(nullptr, layout->FindComponentByName("plMinBet"));
    for (const char* name : {"pilLuckyNumberFrame", "pilLuckyNumber", "pJackpotVideo", "plJackpotLabel",
                             "plJackotValue", "pilStatusMessage", "plErrorMessage"})
        EXPECT_NE(nullptr, layout->FindComponentByName(name)) << name;
}

// The jackpot area in its currency modes: the sign's side, the counter's value and the minimum bet.
TEST_F(QuorvelLayoutTest, JackpotAreaByCurrencyMode)
{
    const struct
    {
        const char* sign;
        int signX; // -1: no sign
        int64_t counter;
        std::string minBet;
    } cases[] = {
        {"0", 5, 123456, "Jackpot min bet: " + MyUtils::currency2string(1.0) + " EUR"},
        {"1", 1130, 123456, "Jackpot min bet: EUR " + MyUtils::currency2string(1.0)},
        {"2", -1, 1234, "Jackpot min bet: 100 "},
    };
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    Set("BILL_CURRENCY", "EUR");
    Set("J_LEVEL1_MIN_BET_CENTS", "100");
    WheelState state;
    state.pots[0] = 123456;
    Report(state);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sign);
        layout.reset();
        Set("J_DISPLAY_SHOW_CURRENCY_SIGN", c.sign);
        LoadLayout();

        TImageList* sign = layout->List("pCurrencySign");
        if (c.signX < 0)
            EXPECT_EQ(nullptr, sign);
        else
        {
            ASSERT_NE(nullptr, sign);
            EXPECT_TRUE(SameRect({c.signX, 175, 137, 183}, RectOf(sign)));
        }
        ASSERT_NE(nullptr, layout->Counter());
        EXPECT_EQ(c.counter, layout->Counter()->GetTargetNumber());
        ASSERT_NE(nullptr, layout->Label("plMinBet"));
        EXPECT_EQ(c.minBet, layout->Label("plMinBet")->GetText());
        EXPECT_TRUE(SameRect({1049, 355, 226, 20}, RectOf(layout->Label("plMinBet"))));
    }
}

// ---- The round update ----

// The update runs as a draw task every 20 ms and "ShowJackpotWin" flips the presentation.
TEST_F(QuorvelLayoutTest, UpdateRunsAsDrawTaskAndActionFlipsJackpotWin)
{
    StartApplication();
    AddGames({4, 5, 6});
    Report(WheelState{});
    LoadLayout();
    ExpectUpdateRunsAsDrawTask();
    ExpectShowJackpotWinFlips([&] { return layout->JackpotWinShown(); });
}

// A number is taken when the client's number goes from none to a number in phases 31 to 40: it
// joins the history, and the hot and cold numbers and the percentages are read again.
TEST_F(QuorvelLayoutTest, NewNumberTakenOnlyInPhases31To40)
{
    StartApplication();
    std::vector<int> games;
    for (int i = 0; i < 30; ++i)
        games.push_back(i % 3 + 1); // 1, 2, 3, ... the newest is 3
    AddGames(games);
    Report(WheelState{});
    LoadLayout();
    EXPECT_EQ(0, layout->UpdateGraphics());
    const std::vector<int> before = Grid();
    ASSERT_EQ(3, before[0]);
    ASSERT_EQ(1, before[29]);
    const std::string redBefore = layout->Label("plRedStat")->GetText();

    auto round = [&](int phase, int win) {
        WheelState state;
        state.phase = phase;
        state.win = win;
        Run(state);
    };
    // Phase 30 is too early, and the number seen there is not taken later in the same round.
    round(30, 17);
    round(35, 17);
    EXPECT_EQ(before, Grid());
    // The client's number goes back to none: the next one in phase 31 is taken.
    round(20, 65535);
    AddGames({17, 17, 17}); // the statistics now count three more black numbers
    round(31, 17);
    std::vector<int> after = Grid();
    EXPECT_EQ(17, after[0]);
    for (int place = 1; place < 30; ++place)
        EXPECT_EQ(before[place - 1], after[place]) << place;
    EXPECT_NE(redBefore, layout->Label("plRedStat")->GetText());
    // Three times in the reloaded counts: the coldest of the numbers drawn (1, 2 and 3 ten times each);
    // a number never drawn is colder still.
    const std::vector<int>& hotCold = layout->mHotCold;
    ASSERT_GE(hotCold.size(), 37u);
    EXPECT_EQ((std::vector<int>{17, 3, 2, 1}), std::vector<int>(hotCold.end() - 4, hotCold.end()));
    EXPECT_EQ(hotCold.front(), PlaceShows("pilColdNumber_0"));
    EXPECT_TRUE(hotCold.front() == 36 || hotCold.front() == 37) << hotCold.front();
    // A number first reported in phase 41 is never taken for that round.
    round(20, 65535);
    round(41, 22);
    round(35, 22);
    EXPECT_EQ(after, Grid());
}

// Few games: the history fills the last places and an empty one stays empty; the cold places show
// numbers never drawn, the hot ones the numbers drawn, the most frequent first.
TEST_F(QuorvelLayoutTest, ShortHistoryAndFewHotColdEntries)
{
    StartApplication();
    AddGames({8, 9, 9, 10, 10, 10});
    Report(WheelState{});
    LoadLayout();
    EXPECT_EQ(0, layout->UpdateGraphics());
    std::vector<int> grid = Grid();
    EXPECT_EQ(kShowsBackground, grid[0]);
    EXPECT_EQ(kShowsBackground, grid[23]);
    EXPECT_EQ(10, grid[24]); // the newest in place 30 - 6
    EXPECT_EQ(8, grid[29]);
    const std::vector<int>& hotCold = layout->mHotCold;
    ASSERT_GE(hotCold.size(), 37u) << "every number of the wheel";
    const std::vector<int> hottest = {10, 9, 8};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(hottest[k], PlaceShows("pilHotNumber_" + std::to_string(k))) << k;
    for (int k = 0; k < 5; ++k)
    {
        const int cold = PlaceShows("pilColdNumber_" + std::to_string(k));
        EXPECT_EQ(hotCold[k], cold) << k;
        EXPECT_TRUE(cold != 8 && cold != 9 && cold != 10) << k << ": " << cold;
    }
}

TEST_F(QuorvelLayoutTest, EmptyHistoryStaysEmptyThroughRounds)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    WheelState state;
    state.phase = 35;
    state.win = 12;
    Run(state);
    EXPECT_TRUE(layout->mWinHistory.empty());
    for (int shown : Grid())
        EXPECT_EQ(kShowsBackground, shown);
}

// Phase 0 and phases above 50 show the error screen and forget the number, which is then taken
// again; phases up to 50 hide it.
TEST_F(QuorvelLayoutTest, ErrorScreenForgetsTheNumber)
{
    StartApplication();
    AddGames({1, 2, 3});
    Report(WheelState{});
    LoadLayout();
    WheelState state;
    state.phase = 35;
    state.win = 7;
    Run(state);
    ASSERT_EQ(std::vector<int>({2, 3, 7}), layout->mWinHistory);

    for (int phase : {0, 60})
    {
        SCOPED_TRACE(phase);
        WheelState error = state;
        error.phase = phase;
        Run(error);
        EXPECT_EQ(TBillboardPanel::kNoNumber, layout->mWinNum);
        Tlabel* message = layout->Label("plErrorMessage");
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ("Please call support!", message->GetText());
        Draw();
        EXPECT_TRUE(Near(kErrorPicture, Pixel(5, 5))) << ToString(Pixel(5, 5));
        EXPECT_TRUE(Near(kErrorPicture, Pixel(1275, 715)));
    }
    // Still 7 in phase 35: taken again.
    Run(state);
    EXPECT_EQ(std::vector<int>({3, 7, 7}), layout->mWinHistory);
    EXPECT_FALSE(layout->Label("plErrorMessage")->isVisible());
    Draw();
    EXPECT_TRUE(Near(kBackground, Pixel(640, 100))) << ToString(Pixel(640, 100));
}

// The restart and shut-down phases hold the picture for 60 s on the tick clock while the frames go
// on, then restart.
TEST_F(QuorvelLayoutTest, RestartPhaseHoldsThePictureAMinuteThenRestarts)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    WheelState state;
    state.phase = 106;
    Report(state);

    ExpectRestartAfterAHeldMinute();
}

// The lucky number of a gold jackpot game, 37 included, in its frame; none for a silver game.
TEST_F(QuorvelLayoutTest, LuckyNumberOfGoldGamesOnly)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    Report(WheelState{});
    LoadLayout();
    const struct
    {
        int jackpotGame, lucky, shown;
    } cases[] = {{1, 37, 37}, {1, 5, 5}, {2, 5, kShowsBackground}, {1, 38, kShowsBackground}, {0, 5, kShowsBackground}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.jackpotGame) + "/" + std::to_string(c.lucky));
        WheelState state;
        state.jackpotGame = c.jackpotGame;
        state.lucky = c.lucky;
        Run(state);
        const bool shown = c.shown != kShowsBackground;
        EXPECT_EQ(shown ? c.shown : -1, layout->List("pilLuckyNumber")->getCurrentImageIndex());
        EXPECT_EQ(shown ? 0 : -1, layout->List("pilLuckyNumberFrame")->getCurrentImageIndex());
        if (shown)
        {
            EXPECT_EQ(c.shown, PlaceShowsAfterDraw("pilLuckyNumber"));
        }
    }
}

// A rising or unchanged pot rolls to the new amount; a drop is shown at once.
TEST_F(QuorvelLayoutTest, JackpotAmountRollsUpAndJumpsDown)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    WheelState state;
    state.pots[0] = 50000;
    Report(state);
    LoadLayout();
    TControlCyphers2* counter = layout->Counter();
    ASSERT_NE(nullptr, counter);
    counter->drawLogic(); // the logic pass reads the digits
    EXPECT_EQ(50000, counter->GetDisplayedNumberNotMultiplied());

    state.pots[0] = 50100;
    Run(state);
    counter->drawLogic(); // the logic pass reads the digits
    EXPECT_EQ(50100, counter->GetTargetNumber());
    EXPECT_LT(counter->GetDisplayedNumberNotMultiplied(), 50100) << "rolls towards the new amount";

    state.pots[0] = 1000;
    Run(state);
    counter->drawLogic(); // the logic pass reads the digits
    EXPECT_EQ(1000, counter->GetTargetNumber());
    EXPECT_EQ(1000, counter->GetDisplayedNumberNotMultiplied());
}

// The jackpot-win presentation: the clip, "JACKPOT WON" and the gold pot from the database in whole
// credits; it ends at the first run after the win, once the clip plays.
TEST_F(QuorvelLayoutTest, JackpotWinPresentation)
{
    StartApplication();
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    Set("BILL_CURRENCY", "EUR");
    probe.Execute("UPDATE JACKPOT_PHASE_DATA SET POT_VALUE_MONEY = 1234.56 WHERE JACKPOT_ID = "
                  "(SELECT JACKPOT_NAME || '_' || CURRENT_PHASE FROM JACKPOTS WHERE JACKPOT_NAME = 'LEVEL1')");
    Report(WheelState{});
    LoadLayout();
    auto* video = layout->Video("pJackpotVideo");
    Tlabel* caption = layout->Label("plJackpotLabel");
    Tlabel* amount = layout->Label("plJackotValue");
    ASSERT_TRUE(video && caption && amount);

    WheelState won;
    won.status[0] = "WIN";
    Run(won);
    EXPECT_TRUE(video->isVisible());
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ("JACKPOT WON", caption->GetText());
    EXPECT_TRUE(amount->isVisible());
    EXPECT_EQ("EUR " + MyUtils::currency2string(1234.56), amount->GetText());

    // The clip plays while the status stays "WIN".
    ASSERT_TRUE(AdvanceUntil([&] {
        Draw();
        layout->UpdateGraphics();
        return video->IsPlaying();
    }));
    Run(WheelState{});
    EXPECT_FALSE(video->isVisible());
    EXPECT_FALSE(caption->isVisible());
    EXPECT_FALSE(amount->isVisible());
    EXPECT_EQ("", amount->GetText());
    EXPECT_TRUE(video->IsLoaded()) << "ready for the next win";
}

// Roll-images mode: the roll clip holds on the number's pocket (number 0: frame 30 of a 25-frames
// clip, 1200 ms, reached at 600 ms in the fast mode) and the number's still stands over it from the
// run after the hold began until the first run after it ended.
TEST_F(QuorvelLayoutTest, RollClipHoldsOnTheNumberWithItsStill)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    TVideoControl2* roll = layout->Video("pLocalVideo");
    ASSERT_NE(nullptr, roll);
    ASSERT_TRUE(AdvanceUntil([&] {
        Draw();
        return roll->GetFrameRate() > 0;
    }));
    EXPECT_EQ(25, roll->GetFrameRate());
    WheelState state;
    state.phase = 35;
    state.win = 0;
    Run(state);

    // The fake clock moves a frame's time per draw, as the draw loop would.
    auto frame = [&] {
        clock.Advance(20);
        Draw();
        return layout->UpdateGraphics();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!roll->IsPaused() && std::chrono::steady_clock::now() < deadline)
        frame();
    ASSERT_TRUE(roll->IsPaused());
    frame();
    EXPECT_EQ(0, layout->pilWinNumber->getCurrentImageIndex());
    Draw();
    EXPECT_EQ(0, NumberAt(244, 482)) << ToString(Pixel(244, 482));

    int frames = 0;
    while (roll->IsPaused() && std::chrono::steady_clock::now() < deadline)
    {
        frame();
        ++frames;
    }
    EXPECT_GE(frames * 20, 4900) << "held for five seconds";
    frame();
    EXPECT_EQ(-1, layout->pilWinNumber->getCurrentImageIndex());
    EXPECT_NE(0, NumberAt(244, 482));
}

// Number-animation mode: each new number loads its own clip ("07.mp4" for 7, "0.mp4" for 0), which
// starts with the roll clip's next pass over it.
TEST_F(QuorvelLayoutTest, NumberClipPlaysWithTheRollsNextPass)
{
    ImageFolder images({"BILLBOARD/status/0"});
    fs::create_directory_symlink(GeneratedArtwork("TESTS/QuorvelVideos"), images / "BILLBOARD/status/0/videos");
    MyUtils::SetImageDir(images.path());
    StartApplication();
    for (const char* key : {"BILLBOARD_CROP_VIDEO_TOP", "BILLBOARD_CROP_VIDEO_BOTTOM"})
        Set(key, "0");
    Report(WheelState{});
    LoadLayout();
    TVideoControl2* number = layout->Video("pVideoWinVideo");
    ASSERT_NE(nullptr, number);
    TVideoControl2* roll = layout->Video("pLocalVideo");
    ASSERT_NE(nullptr, roll);
    // The fake clock moves a frame's time per draw, as the draw loop would.
    auto frame = [&] {
        clock.Advance(20);
        Draw();
        layout->UpdateGraphics();
    };

    const struct
    {
        int win;
        bool (*colour)(const SDL_Color&);
    } rounds[] = {{7, &videotest::IsReddish}, {0, &videotest::IsGreenish}};
    for (const auto& r : rounds)
    {
        SCOPED_TRACE(r.win);
        Run(WheelState{});
        // The roll runs past the start of its pass, and the last number's clip is over.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((roll->HasLoopEnded() || number->isVisible()) && std::chrono::steady_clock::now() < deadline)
            frame();
        WheelState state;
        state.phase = 35;
        state.win = r.win;
        Run(state);
        EXPECT_TRUE(number->IsLoaded());
        EXPECT_FALSE(number->isVisible()) << "waits for the roll's next pass";
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < deadline)
        {
            frame();
            seen = number->isVisible() && r.colour(Pixel(640, 560));
        }
        EXPECT_TRUE(seen) << ToString(Pixel(640, 560));
    }
}

// A win whose clip is missing or cannot play is still presented, and it ends when the status leaves
// "WIN" or at a second F11, instead of leaving the caption and the amount on the screen for good.
TEST_F(QuorvelLayoutTest, AWinWithoutAPlayableClipStillEnds)
{
    StartApplication();
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    Set("BILL_CURRENCY", "EUR");
    Report(WheelState{});
    ImageFolder missing({"BILLBOARD"});
    fs::remove(missing / "BILLBOARD/JackpotWin.mp4");
    ImageFolder broken({"BILLBOARD"});
    fs::remove(broken / "BILLBOARD/JackpotWin.mp4");
    std::ofstream(broken / "BILLBOARD/JackpotWin.mp4") << "not a video";

    WheelState won;
    won.status[0] = "WIN";
    auto f11 = [&] { app->GenerateAction_immediate("ShowJackpotWin", nullptr, kivra_sdl2::ACTION_NORMAL); };
    const struct
    {
        const char* what;
        const ImageFolder& images;
        bool byKey;
    } cases[] = {
        {"missing clip, the status leaves WIN", missing, false},
        {"missing clip, a second F11", missing, true},
        {"clip that is no video, the status leaves WIN", broken, false},
        {"clip that is no video, a second F11", broken, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MyUtils::SetImageDir(c.images.path());
        LoadLayout();
        TVideoControl2* video = layout->Video("pJackpotVideo");
        Tlabel* caption = layout->Label("plJackpotLabel");
        Tlabel* amount = layout->Label("plJackotValue");
        ASSERT_TRUE(video && caption && amount);
        ASSERT_TRUE(videotest::WaitFor([&] { return !video->IsLoaded() || video->CannotPlay(); }));

        if (c.byKey)
            f11();
        for (int run = 0; run < 2; ++run)
        {
            Run(c.byKey ? WheelState{} : won);
            EXPECT_TRUE(caption->isVisible()) << "run " << run;
            EXPECT_TRUE(amount->isVisible()) << "run " << run;
            EXPECT_FALSE(amount->GetText().empty());
        }

        if (c.byKey)
            f11();
        Run(WheelState{});
        EXPECT_FALSE(caption->isVisible());
        EXPECT_FALSE(amount->isVisible());
        EXPECT_EQ("", amount->GetText());
        EXPECT_FALSE(video->isVisible());
    }
}

// A camera that cannot be opened does not hold the load; once its first open has failed, the next
// update puts the local videos in its place (once), under the win number, the jackpot win and the
// error screen, as a load without a stream would; the stream stays, hidden, and is tried again.
TEST_F(QuorvelLayoutTest, AStreamThatCannotBeOpenedGivesWayToTheLocalVideos)
{
    StartApplication("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/wheel");
    Report(WheelState{});
    LoadLayout();
    TVideoControl2* stream = layout->Video("pStreamVideo");
    ASSERT_NE(nullptr, stream);
    EXPECT_FALSE(layout->LocalVideoLoaded());
    ASSERT_TRUE(videotest::WaitFor([&] { return stream->StreamOpenFailed(); }));

    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_EQ(stream, layout->Video("pStreamVideo"));
    EXPECT_FALSE(stream->isVisible());
    EXPECT_TRUE(stream->IsLoaded()) << "its reader goes on trying";
    EXPECT_TRUE(layout->LocalVideoLoaded());
    TVideoControl2* roll = layout->Video("pLocalVideo");
    ASSERT_NE(nullptr, roll);
    EXPECT_EQ(roll, layout->pRollVideo);
    EXPECT_TRUE(roll->IsLoaded());
    EXPECT_TRUE(roll->isVisible());
    ASSERT_NE(nullptr, layout->pilWinNumber);
    const std::vector<std::string> names = layout->ChildNames();
    auto index = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(index("pLocalVideo"), index("pilWinNumber"));
    EXPECT_LT(index("pilWinNumber"), index("pJackpotVideo"));
    EXPECT_LT(index("pJackpotVideo"), index("pilStatusMessage"));
    EXPECT_LT(index("pilStatusMessage"), index("plErrorMessage"));
    EXPECT_LT(index("plErrorMessage"), static_cast<long>(names.size()));

    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_EQ(roll, layout->Video("pLocalVideo")) << "the fallback happens once";
}

// A camera that starts listening 10 s after the billboard: the local videos play meanwhile, and its
// live picture takes their place within 15 s, through the stream player's own pauses between opens.
TEST_F(QuorvelLayoutTest, ACameraThatComesTenSecondsLateShowsWithinFifteen)
{
    const int port = ClosedPort();
    StartApplication("http://127.0.0.1:" + std::to_string(port) + "/live");
    Report(WheelState{});
    const Uint32 start = clock.Now();
    LoadLayout();
    TVideoControl2* stream = layout->Video("pStreamVideo");
    ASSERT_NE(nullptr, stream);
    // The tick clock runs as the stream's reader sees time: in long steps while it waits out a pause,
    // with the real time while it opens.
    auto frame = [&] {
        if (stream->ReconnectPauseMs() > 0)
            clock.Advance(50);
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            clock.Advance(16);
        }
        EXPECT_EQ(0, layout->UpdateGraphics());
        Draw();
    };
    while (clock.Now() - start < 10000)
        frame();
    EXPECT_TRUE(layout->LocalVideoLoaded());
    EXPECT_FALSE(stream->isVisible());
    ASSERT_NE(nullptr, layout->Video("pLocalVideo"));
    EXPECT_TRUE(layout->Video("pLocalVideo")->isVisible());
    EXPECT_GE(stream->FailedStreamOpens(), 3u) << "tried again with the pauses of a lost camera";

    videotest::LiveStream camera(videotest::StreamClip("blue"), port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(layout->pRollVideo == stream && videotest::IsBlueish(Pixel(640, 600))) &&
           clock.Now() - start <= 15000 && std::chrono::steady_clock::now() < deadline)
        frame();
    EXPECT_LE(clock.Now() - start, 15000u);
    EXPECT_TRUE(videotest::IsBlueish(Pixel(640, 600))) << ToString(Pixel(640, 600));
    EXPECT_EQ(stream, layout->pRollVideo);
    EXPECT_TRUE(stream->isVisible());
    EXPECT_FALSE(layout->LocalVideoLoaded());
    EXPECT_EQ(nullptr, layout->Video("pLocalVideo"));
    EXPECT_EQ(nullptr, layout->pVideoWinNumber);
    EXPECT_EQ(nullptr, layout->pilWinNumber);
}

TEST_F(QuorvelLayoutTest, NoErrorScreenBeforeTheControllersFirstReply)
{
    ExpectNoErrorBeforeTheFirstReply(1280, 720);
}

// A round as the screen shows it, state by state, read back from the window: the newest number of
// the grid, the lucky number of a gold game, the win presentation over everything and the error
// screen only in their states.
TEST_F(QuorvelLayoutTest, EveryStateOfARoundOnScreen)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    AddGames({1, 2, 3});
    Report(WheelState{});
    LoadLayout();
    // A place or presentation not looked at in a state (the win's clip may or may not have its
    // first picture yet; its end is another test's).
    const int kUnchecked = -99;
    const struct Step
    {
        const char* state;
        int phase, win, jackpotGame;
        const char* goldStatus;
        int newest, lucky, winShown;
        bool error;
    } steps[] = {
        {"bets open", 21, 65535, 1, "ACTIVE", 3, 7, 0, false},
        {"bets closed", 30, 65535, 1, "ACTIVE", 3, 7, 0, false},
        {"spinning", 31, 65535, 1, "ACTIVE", 3, 7, 0, false},
        {"result", 35, 17, 1, "ACTIVE", 17, 7, 0, false},
        {"silver game", 40, 17, 2, "ACTIVE", 17, kShowsBackground, 0, false},
        {"gold won", 40, 17, 1, "WIN", kUnchecked, kUnchecked, 1, false},
        {"error", 60, 65535, 0, "ACTIVE", kShowsOther, kShowsOther, kUnchecked, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.state);
        WheelState state;
        state.phase = step.phase;
        state.win = step.win;
        state.jackpotGame = step.jackpotGame;
        state.status[0] = step.goldStatus;
        Run(state);
        Draw();
        // With three games the newest stands in place 27 (the grid fills from its end).
        if (step.newest != kUnchecked)
        {
            EXPECT_EQ(step.newest, PlaceShows(GridPlace(27)));
        }
        if (step.lucky == kShowsBackground)
        {
            EXPECT_EQ(-1, layout->List("pilLuckyNumber")->getCurrentImageIndex());
        }
        else if (step.lucky != kUnchecked)
        {
            EXPECT_EQ(step.lucky, PlaceShows("pilLuckyNumber"));
        }
        if (step.winShown != kUnchecked)
        {
            EXPECT_EQ(step.winShown == 1, layout->Label("plJackpotLabel")->isVisible());
            EXPECT_EQ(step.winShown == 1, layout->Label("plJackotValue")->isVisible());
        }
        EXPECT_EQ(step.error, Near(kErrorPicture, Pixel(1275, 715))) << ToString(Pixel(1275, 715));
        EXPECT_EQ(step.error, layout->Label("plErrorMessage")->isVisible());
    }
}

// Started while the current game's number is recorded already: the history read at the start holds
// it, and the first update in the result phase does not add it a second time.
TEST_F(QuorvelLayoutTest, AStartInTheResultPhaseShowsTheNumberOnce)
{
    RecordTheCurrentGame({1, 2, 3}, 17);
    LoadLayout();
    WheelState result;
    result.phase = 35;
    result.win = 17;
    Run(result);
    // Four entries fill the grid's last places, the newest first.
    const std::vector<int> grid = Grid();
    EXPECT_EQ((std::vector<int>{17, 3, 2, 1}), std::vector<int>(grid.end() - 4, grid.end()));
    EXPECT_EQ(1, std::count(grid.begin(), grid.end(), 17));
    // The next game's number joins it (the history keeps its length).
    Run(WheelState{});
    result.win = 4;
    Run(result);
    const std::vector<int> next = Grid();
    EXPECT_EQ((std::vector<int>{4, 17, 3, 2}), std::vector<int>(next.end() - 4, next.end()));
}

// The database's first history answer 3 s late: the wheel's own short history shows meanwhile, and
// the answer replaces it when it comes.
TEST_F(QuorvelLayoutTest, AHistoryAnswerThatComesLateIsApplied)
{
    auto hold = HoldTheDatabaseForTheLoad({1, 2, 3, 4, 5}, 5);
    LoadLayout();
    EXPECT_EQ(0, layout->UpdateGraphics());
    clock.Advance(TBillboardPanel::kDatabaseAnswerMs + 1);
    EXPECT_EQ(0, layout->UpdateGraphics());
    std::vector<int> grid = Grid();
    EXPECT_EQ(5, grid[29]) << "the wheel's history";
    EXPECT_EQ(kShowsBackground, grid[28]);
    clock.Advance(2000);
    EXPECT_EQ(0, layout->UpdateGraphics());
    hold.reset();
    SettleDatabase();
    EXPECT_EQ(0, layout->UpdateGraphics());
    grid = Grid();
    EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1}), std::vector<int>(grid.end() - 5, grid.end()));
}

// The hot and cold numbers and the percentages stay for TReadFreshness::kCurrentForMs after the
// first unanswered read, then leave the screen; the next answer brings them back.
TEST_F(QuorvelLayoutTest, DatabaseValuesLeaveTheScreenWhenOutOfDateAndComeBack)
{
    StartApplication();
    AddGames({8, 9, 9, 10, 10, 10});
    Report(WheelState{});
    LoadLayout();
    const std::string red = layout->Label("plRedStat")->GetText();
    ASSERT_FALSE(red.empty());
    ASSERT_EQ(10, PlaceShowsAfterDraw("pilHotNumber_0"));
    const int coldest = PlaceShows("pilColdNumber_0");

    DatabaseHold hold(Manager());
    const uint64_t epoch = Manager()->LinkEpoch();
    WheelState drawn;
    drawn.phase = 35;
    drawn.win = 17;
    WalkDatabaseAwaySteps(drawn, layouttest::DatabaseAwaySteps(), [&](const layouttest::AwayStep& step) {
        EXPECT_EQ(step.shown ? red : "", layout->Label("plRedStat")->GetText());
        EXPECT_EQ(step.shown ? 10 : kShowsBackground, PlaceShowsAfterDraw("pilHotNumber_0"));
        EXPECT_EQ(step.shown ? coldest : kShowsBackground, PlaceShows("pilColdNumber_0"));
    });

    // The worker's watchdog cut the held link; the read is answered as soon as the link is back,
    // before the next round.
    AddGames({17});
    hold.Release();
    ASSERT_TRUE(AdvanceUntil([&] { return Manager()->Connected() && Manager()->LinkEpoch() != epoch; }));
    EXPECT_EQ(0, layout->UpdateGraphics());
    SettleDatabase();
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_FALSE(layout->Label("plRedStat")->GetText().empty());
    EXPECT_EQ(10, PlaceShowsAfterDraw("pilHotNumber_0"));
    EXPECT_NE(kShowsBackground, PlaceShows("pilColdNumber_0"));

    // The next round is read again.
    WheelState next;
    next.phase = 20;
    Run(next);
    AddGames({10});
    next.phase = 35;
    next.win = 10;
    Run(next);
    EXPECT_FALSE(layout->Label("plRedStat")->GetText().empty());
    EXPECT_EQ(10, PlaceShowsAfterDraw("pilHotNumber_0"));
}
