// The QUORVEL layout: what load builds from the artwork, the database and the current wheel, and how
// each update follows the wheel's rounds, read back from the drawn window.

#include "TBillboardPanelQUORVEL.h"

#include "Layouts.h"
#include "TScreenBillboard.h"

#include "../components/VideoTestSupport.h"

#include "MyUtilsImages.h"
#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"
#include "RPC_Status.h"
#include "TAppGuiModule.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TImageList.h"
#include "TMyData.h"
#include "TParamMan.h"
#include "TRNGManager.h"
#include "TRouletteBaseDBSrv.h"
#include "TVideoControl2.h"
#include "Tlabel.h"
#include "cvclient_drv.h"

#include "CapturedLog.h"
#include "CommandRecorder.h"
#include "FakeClock.h"
#include "GameDBTask.h"
#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"
#include "SilentListener.h"
#include "TempDir.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "WheelSim.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The application of these tests: the test thread may take the draw thread's place.
class LayoutApp : public TestApplication
{
public:
    // The application's own draw thread records itself when it starts: wait for that first, or it
    // would take the place back.
    void AdoptDrawThread()
    {
        while (ThreadID_DrawThread.load() == 0)
            SDL_Delay(1);
        ThreadID_DrawThread = SDL_ThreadID();
    }
};

// The layout with its state open to the tests.
class Layout : public TBillboardPanelQUORVEL
{
public:
    Layout(int w, int h) : TBillboardPanelQUORVEL(nullptr, 0, 0, w, h, "pBillboardPanel") {}

    TImageList* List(const std::string& name) { return dynamic_cast<TImageList*>(FindComponentByName(name)); }
    Tlabel* Label(const std::string& name) { return dynamic_cast<Tlabel*>(FindComponentByName(name)); }
    TVideoControl2* Video(const std::string& name) { return dynamic_cast<TVideoControl2*>(FindComponentByName(name)); }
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

// What the simulated wheel reports.
struct WheelState
{
    int phase = 20;
    int win = 65535;
    int jackpotGame = 0;
    int lucky = 7;
    int64_t goldPot = 0;
    const char* goldStatus = "ACTIVE";
};

// The colour of number n in the generated artwork (see tools/artwork).
SDL_Color NumberColour(int n)
{
    static const std::set<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
    const bool zero = n == 0 || n == 37;
    return SDL_Color{static_cast<Uint8>(red.count(n) ? 200 : 0), static_cast<Uint8>(zero ? 160 : 0),
                     static_cast<Uint8>(40 + 5 * n), 255};
}

bool Near(SDL_Color a, SDL_Color b, int tolerance = 6)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

const SDL_Color kBackground{16, 24, 48, 255};
const SDL_Color kErrorPicture{128, 0, 0, 255};
const SDL_Color kLuckyFrame{255, 255, 255, 255};
// Decoded places.
const int kShowsBackground = -1;
const int kShowsOther = -2;

SDL_Rect RectOf(TGuiComponent* component)
{
    return component ? SDL_Rect{component->getX(), component->getY(), component->getWidth(), component->getHeight()}
                     : SDL_Rect{-1, -1, -1, -1};
}

::testing::AssertionResult SameRect(const SDL_Rect& expected, const SDL_Rect& actual)
{
    if (expected.x == actual.x && expected.y == actual.y && expected.w == actual.w && expected.h == actual.h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.w
                                         << ", " << expected.h << "), got (" << actual.x << ", " << actual.y << ", "
                                         << actual.w << ", " << actual.h << ")";
}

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

class QuorvelLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Running());
        ASSERT_TRUE(session.ok());
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
        MyUtils::SetImageDir(GeneratedArtwork());
    }

    void TearDown() override
    {
        layout.reset();
        app.reset();
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
        window.reset();
        TTF_Quit();
        MyUtils::SetImageDir("");
    }

    // The application with its database manager (statistics service) and the wheel manager, whose
    // current wheel is the simulator.
    void StartApplication(const std::string& videoUrl = "")
    {
        app = std::make_unique<LayoutApp>();
        app->AdoptDrawThread();
        auto* manager = new TDBManager();
        manager->SetProvider([]() -> TGameDBSrv* { return new TRouletteBaseDBSrv(); });
        manager->DatabaseAddress = database.Host();
        manager->DatabaseName = database.Path();
        manager->Username = kivra_test::CredentialSetting(database.User());
        manager->Password = kivra_test::CredentialSetting(database.Password());
        manager->ConnectionTimeout = 10000;
        manager->MaxRetries = 1;
        static int loadMarker = 1;
        ASSERT_EQ(0, manager->Init(app.get(), "DBManager1", &loadMarker, 100));

        probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_STATUS, "
                      "INSTANCE_MAC_ADDRESS, INSTANCE_PHYSICAL_IP, INSTANCE_LISTEN_PORT, INSTANCE_SUPPORTED_FEATURES, "
                      "INSTANCE_VIDEO_URL) VALUES ('WHEEL_1', 'WHEEL', 1, 'ONLINE', '02:00:00:00:00:11', '127.0.0.1', " +
                      std::to_string(sim.Port()) + ", 'RNG;', '" + videoUrl + "')");
        app->SetParam("RNG_SERVER", "WHEEL_1", PARAM_GLOBAL);
        auto* wheels = new TRNGManager();
        ASSERT_EQ(0, wheels->Init(app.get(), "RNGManager1", &loadMarker, -1));
        ASSERT_NE(nullptr, TRNGManager::GetCurrent());
        ASSERT_NE(nullptr, TRNGManager::GetCurrent()->pRPC);
    }

    void Set(const std::string& key, const std::string& value) { app->SetParam(key, value, PARAM_GLOBAL); }

    static std::string Setting(const std::string& key)
    {
        kivra_sdl2::TAppParam* param = kivra_sdl2::GetParamManager()->GetParam(key, PARAM_CACHE | PARAM_GLOBAL);
        return param ? param->AsString() : std::string("<none>");
    }

    // A window of the screen size and the layout loaded on it.
    void LoadLayout(int w = 1280, int h = 720)
    {
        window = std::make_unique<TestWindow>(w, h);
        ASSERT_NE(nullptr, window->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(window->renderer());
        layout = std::make_unique<Layout>(w, h);
        ASSERT_EQ(0, layout->load());
    }

    // Games of the wheel, oldest first.
    void AddGames(const std::vector<int>& numbers)
    {
        for (int number : numbers)
            probe.Execute(
                "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (NEXT VALUE FOR GEN_GAME_ID, "
                "'WHEEL_1', " +
                std::to_string(number) + ", CURRENT_TIMESTAMP)");
    }

    // The simulator answers every poll with the state from now on; returns once the client has it.
    void Report(const WheelState& state)
    {
        const int gameId = ++mGameId;
        XmlRpc::XmlRpcValue reply;
        reply.setSize(0);
        for (int i = 0; i < LAST_IDX_DO_NOT_USE_FOR_ANYTHING; ++i)
            reply[i] = XmlRpc::XmlRpcValue(0);
        reply[GAME_PHASE] = XmlRpc::XmlRpcValue(state.phase);
        reply[GAME_ID] = XmlRpc::XmlRpcValue(gameId);
        reply[GAME_WIN_NUM] = XmlRpc::XmlRpcValue(state.win);
        reply[JACKPOT_IS_PLAY_GAME] = XmlRpc::XmlRpcValue(state.jackpotGame);
        reply[JACKPOT_LUCKY_NUMBER] = XmlRpc::XmlRpcValue(state.lucky);
        const uint64_t pot = static_cast<uint64_t>(state.goldPot);
        reply[JACKPOT_VALUE_CENTS] = XmlRpc::XmlRpcValue(static_cast<int>(static_cast<uint32_t>(pot & 0xFFFFFFFFu)));
        reply[JACKPOT_VALUE_CENTS_MSBYTES] = XmlRpc::XmlRpcValue(static_cast<int>(static_cast<uint32_t>(pot >> 32)));
        reply[JACKPOT_STATUS] = XmlRpc::XmlRpcValue(std::string(state.goldStatus));
        for (int status : {JACKPOT2_STATUS, JACKPOT3_STATUS, JACKPOT4_STATUS})
            reply[status] = XmlRpc::XmlRpcValue(std::string("OFF"));
        reply[VIDEO_FILENAME] = XmlRpc::XmlRpcValue(std::string("a.mp4"));
        reply[NEXT_VIDEO_FILENAME] = XmlRpc::XmlRpcValue(std::string("b.mp4"));
        XmlRpc::XmlRpcValue history;
        history.setSize(0);
        reply[HISTORY] = history;
        sim.ReplyAlways("GetGameState", reply);
        ASSERT_TRUE(AdvanceUntil([&] { return cvclientdrv::GameID(Client()) == static_cast<uint64_t>(gameId); }))
            << "the client never saw the scripted state";
    }

    // Reports the state and runs one update.
    void Run(const WheelState& state)
    {
        Report(state);
        EXPECT_EQ(0, layout->UpdateGraphics());
    }

    static cvclientdrv::ThInst Client()
    {
        RNGData* current = TRNGManager::GetCurrent();
        return current ? current->pRPC : nullptr;
    }

    // Moves the tick clock in small steps, letting the client's worker see each, until the condition
    // holds (the simulator is a real peer: a generous real-time limit).
    template <typename Condition>
    bool AdvanceUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            clock.Advance(10);
            SettleClient();
        }
        return true;
    }

    // Waits until the client's worker has run two passes of its loop.
    static void SettleClient()
    {
        cvclientdrv::TMyData* data = cvclientdrv::Data(Client());
        if (!data)
            return;
        const uint32_t start = data->LoopPasses;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (data->LoopPasses - start < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // Clears the window and draws the layout.
    void Draw()
    {
        SDL_SetRenderTarget(window->renderer(), nullptr);
        SDL_SetRenderDrawColor(window->renderer(), 0, 0, 0, 255);
        SDL_RenderClear(window->renderer());
        layout->draw();
    }

    SDL_Color Pixel(int x, int y) { return ReadPixel(window->renderer(), x, y); }

    // The number whose picture covers (x, y), kShowsBackground or kShowsOther.
    int NumberAt(int x, int y)
    {
        const SDL_Color pixel = Pixel(x, y);
        if (Near(pixel, kBackground))
            return kShowsBackground;
        const int n = static_cast<int>(std::lround((pixel.b - 40) / 5.0));
        return n >= 0 && n <= 37 && Near(pixel, NumberColour(n)) ? n : kShowsOther;
    }

    // What a place shows, read near its top-left corner (away from the number's text).
    int PlaceShows(const std::string& name)
    {
        TImageList* place = layout->List(name);
        if (!place)
            return kShowsOther;
        return NumberAt(place->getX() + 2, place->getY() + 2);
    }

    int PlaceShowsAfterDraw(const std::string& name)
    {
        Draw();
        return PlaceShows(name);
    }

    static std::string GridPlace(int slot)
    {
        return "pilHistoryNumber[" + std::to_string(slot / 5) + "," + std::to_string(slot % 5) + "]";
    }

    // Draws, then reads every grid place.
    std::vector<int> Grid()
    {
        Draw();
        std::vector<int> shown;
        for (int slot = 0; slot < TBillboardPanelQUORVEL::kHistoryPlaces; ++slot)
            shown.push_back(PlaceShows(GridPlace(slot)));
        return shown;
    }

    FakeClock clock{5000};
    CommandRecorder recorder;
    CapturedLog log;
    TWheelSim sim;
    kivra_test::TestDatabase database;
    kivra_test::DatabaseProbe probe{database};
    SdlTestSession session;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<LayoutApp> app;
    std::unique_ptr<Layout> layout;

private:
    int mGameId = 1000;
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

TEST(QuorvelTables, PercentagesRoundedToHundredthsWithRedAndOddTakingTheRest)
{
    using P = TBillboardPanelQUORVEL::Percentages;
    const struct
    {
        P in, out;
    } cases[] = {
        // 100.01 % in colours: red gives up the extra hundredth; parities short by one: odd takes it.
        {{48.65, 48.65, 2.71, 50, 47.3, 2.69}, {4864, 4865, 271, 5001, 4730, 269}},
        // Halves round away from zero before the correction.
        {{0.125, 99.5, 0.375, 50.125, 49.5, 0.375}, {12, 9950, 38, 5012, 4950, 38}},
        // No games: red and odd take everything.
        {{0, 0, 0, 0, 0, 0}, {10000, 0, 0, 10000, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const P p = TBillboardPanelQUORVEL::Normalised(c.in);
        EXPECT_DOUBLE_EQ(c.out.red, p.red);
        EXPECT_DOUBLE_EQ(c.out.black, p.black);
        EXPECT_DOUBLE_EQ(c.out.green, p.green);
        EXPECT_DOUBLE_EQ(c.out.odd, p.odd);
        EXPECT_DOUBLE_EQ(c.out.even, p.even);
        EXPECT_DOUBLE_EQ(c.out.zero, p.zero);
    }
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
    state.goldPot = 123456;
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
    app->setStatus(kivra_sdl2::TApplication::APP_RUNNING);
    WheelState state;
    state.phase = 0; // the error screen tells that the update ran
    Report(state);
    clock.Advance(25);
    app->StandInFrame();
    EXPECT_TRUE(layout->Label("plErrorMessage")->isVisible());

    EXPECT_FALSE(layout->JackpotWinShown());
    app->GenerateAction_immediate("ShowJackpotWin", nullptr, kivra_sdl2::ACTION_NORMAL);
    EXPECT_TRUE(layout->JackpotWinShown());
    app->GenerateAction_immediate("ShowJackpotWin", nullptr, kivra_sdl2::ACTION_NORMAL);
    EXPECT_FALSE(layout->JackpotWinShown());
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
    // Three times in the reloaded counts: the coldest.
    EXPECT_EQ(17, layout->mHotCold.front());
    EXPECT_EQ(17, PlaceShows("pilColdNumber_0"));
    // A number first reported in phase 41 is never taken for that round.
    round(20, 65535);
    round(41, 22);
    round(35, 22);
    EXPECT_EQ(after, Grid());
}

// Few games: the history fills the last places, an empty one stays empty, and hot and cold places
// without an entry keep what they showed.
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
    ASSERT_EQ(3u, layout->mHotCold.size());
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(layout->mHotCold[k], PlaceShows("pilColdNumber_" + std::to_string(k))) << k;
        EXPECT_EQ(layout->mHotCold[2 - k], PlaceShows("pilHotNumber_" + std::to_string(k))) << k;
    }
    EXPECT_EQ(kShowsBackground, PlaceShows("pilHotNumber_3"));
    EXPECT_EQ(kShowsBackground, PlaceShows("pilColdNumber_4"));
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

// The restart and shut-down phases hold the draw thread for 60 s on the tick clock, then restart.
TEST_F(QuorvelLayoutTest, RestartPhaseHoldsTheDrawingAMinuteThenRestarts)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    WheelState state;
    state.phase = 106;
    Report(state);

    const Uint32 start = clock.Now();
    std::atomic<bool> done{false};
    std::thread mover([&] {
        while (!done)
        {
            clock.Advance(500);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    EXPECT_EQ(0, layout->UpdateGraphics());
    const Uint32 returnedAt = clock.Now();
    done = true;
    mover.join();

    EXPECT_GE(returnedAt - start, TBillboardPanelQUORVEL::kRestartHoldMs);
    EXPECT_EQ(kivra_sdl2::TApplication::APP_TERMINATE, app->status());
    EXPECT_EQ(kivra_sdl2::RESTART, app->GetTerminationType());
    EXPECT_TRUE(recorder.Lines().empty()) << "nothing reaches the machine";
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
    state.goldPot = 50000;
    Report(state);
    LoadLayout();
    TControlCyphers2* counter = layout->Counter();
    ASSERT_NE(nullptr, counter);
    counter->drawLogic(); // the logic pass reads the digits
    EXPECT_EQ(50000, counter->GetDisplayedNumberNotMultiplied());

    state.goldPot = 50100;
    Run(state);
    counter->drawLogic(); // the logic pass reads the digits
    EXPECT_EQ(50100, counter->GetTargetNumber());
    EXPECT_LT(counter->GetDisplayedNumberNotMultiplied(), 50100) << "rolls towards the new amount";

    state.goldPot = 1000;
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
    won.goldStatus = "WIN";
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
