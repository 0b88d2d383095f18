#pragma once
// A 1280 × 720 screen layout in a real window against the test database and the wheel-controller
// simulator: the simulator is the current wheel and answers every poll with the state a test
// scripts; the test thread stands in for the draw thread, so the test calls load and UpdateGraphics
// itself and reads the drawn pixels back. The tick clock is a fake one: the wheel client polls as the
// test moves it. The generated artwork (tools/artwork) paints every number picture in a colour of its
// own, so that a place can tell which number it shows.

#include "MyUtilsImages.h"
#include "RPC_Status.h"
#include "TAppGuiModule.h"
#include "TDBManager.h"
#include "TImageList.h"
#include "TMyData.h"
#include "TRNGManager.h"
#include "TRouletteBaseDBSrv.h"
#include "TVideoControl2.h"
#include "Tlabel.h"
#include "cvclient_drv.h"

#include "CapturedLog.h"
#include "CommandRecorder.h"
#include "DatabaseHold.h"
#include "FakeClock.h"
#include "GameDBTask.h"
#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "WheelSim.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace layouttest
{

// The application of these tests: the test thread takes the draw thread's place.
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

// A layout whose children the tests find by name.
template <class Panel> class NamedChildren : public Panel
{
public:
    using Panel::Panel;

    TImageList* List(const std::string& name) { return dynamic_cast<TImageList*>(this->FindComponentByName(name)); }
    Tlabel* Label(const std::string& name) { return dynamic_cast<Tlabel*>(this->FindComponentByName(name)); }
    TVideoControl2* Video(const std::string& name)
    {
        return dynamic_cast<TVideoControl2*>(this->FindComponentByName(name));
    }
    // The children's names in drawing order.
    std::vector<std::string> ChildNames()
    {
        std::vector<std::string> names;
        for (TGuiComponent* child : this->GuiComponentList)
            names.push_back(child->getName());
        return names;
    }
};

// What the simulated wheel reports; the betting time left in percent, pots in cents, statuses of the
// client's four jackpot levels.
struct WheelState
{
    int phase = 20;
    int win = 65535;
    int timeLeft = 100;
    int jackpotGame = 0;
    int lucky = 7;
    int64_t pots[4] = {0, 0, 0, 0};
    const char* status[4] = {"ACTIVE", "ACTIVE", "ACTIVE", "OFF"};
    // The wheel's own history, newest first.
    std::vector<int> history;
};

inline bool Near(SDL_Color a, SDL_Color b, int tolerance = 6)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline SDL_Rect RectOf(TGuiComponent* component)
{
    return component ? SDL_Rect{component->getX(), component->getY(), component->getWidth(), component->getHeight()}
                     : SDL_Rect{-1, -1, -1, -1};
}

inline ::testing::AssertionResult SameRect(const SDL_Rect& expected, const SDL_Rect& actual)
{
    if (expected.x == actual.x && expected.y == actual.y && expected.w == actual.w && expected.h == actual.h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.w
                                         << ", " << expected.h << "), got (" << actual.x << ", " << actual.y << ", "
                                         << actual.w << ", " << actual.h << ")";
}

// The error screen of the generated artwork.
const SDL_Color kErrorPicture{24, 24, 32, 255};
// Decoded places.
const int kShowsBackground = -1;
const int kShowsOther = -2;

// The harness of a layout's tests; TestLayout is the layout with its state open to the tests, built
// from the window's width and height. The layout's background has the given colour.
template <class TestLayout> class LayoutTestHarness : public ::testing::Test
{
protected:
    explicit LayoutTestHarness(SDL_Color background) : mBackground(background) {}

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

    enum Parts
    {
        NOTHING = 0,
        DATABASE = 1,
        WHEEL = 2,
        EVERYTHING = DATABASE | WHEEL
    };

    // The application with its database manager (statistics service) and the wheel manager, whose
    // current wheel is the simulator; a wheel registered with another status than "ONLINE" leaves the
    // application without a current wheel's client.
    // The database is reached at databaseHost ("" for the test server itself).
    void StartApplication(const std::string& videoUrl = "", int parts = EVERYTHING,
                          const std::string& wheelStatus = "ONLINE", const std::string& databaseHost = "")
    {
        app = std::make_unique<LayoutApp>();
        app->AdoptDrawThread();
        if (!(parts & DATABASE))
            return;
        auto* manager = new TDBManager();
        manager->SetProvider([]() -> TGameDBSrv* { return new TRouletteBaseDBSrv(); });
        manager->DatabaseAddress = databaseHost.empty() ? database.Host() : databaseHost;
        manager->DatabaseName = database.Path();
        manager->Username = kivra_test::CredentialSetting(database.User());
        manager->Password = kivra_test::CredentialSetting(database.Password());
        manager->ConnectionTimeout = 10000;
        manager->MaxRetries = 1;
        static int loadMarker = 1;
        ASSERT_EQ(0, manager->Init(app.get(), "DBManager1", &loadMarker, 100));
        if (!(parts & WHEEL))
            return;

        probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_STATUS, "
                      "INSTANCE_MAC_ADDRESS, INSTANCE_PHYSICAL_IP, INSTANCE_LISTEN_PORT, INSTANCE_SUPPORTED_FEATURES, "
                      "INSTANCE_VIDEO_URL) VALUES ('WHEEL_1', 'WHEEL', 1, '" + wheelStatus +
                      "', '02:00:00:00:00:11', '127.0.0.1', " + std::to_string(sim.Port()) + ", 'RNG;', '" + videoUrl + "')");
        app->SetParam("RNG_SERVER", "WHEEL_1", PARAM_GLOBAL);
        auto* wheels = new TRNGManager();
        wheelManager = wheels;
        ASSERT_EQ(0, wheels->Init(app.get(), "RNGManager1", &loadMarker, -1));
        if (wheelStatus != "ONLINE")
        {
            ASSERT_EQ(nullptr, Client());
            return;
        }
        ASSERT_NE(nullptr, TRNGManager::GetCurrent());
        ASSERT_NE(nullptr, TRNGManager::GetCurrent()->pRPC);
    }

    void Set(const std::string& key, const std::string& value) { app->SetParam(key, value, PARAM_GLOBAL); }

    // A window of the screen size (kept while the size stays) and the layout loaded on it.
    void LoadLayout(int w = 1280, int h = 720, int expected = 0)
    {
        // The modules' start may have started the application's own draw thread, which names itself
        // the draw thread; the test thread takes that place back.
        app->AdoptDrawThread();
        layout.reset();
        if (!window || mWindowW != w || mWindowH != h)
        {
            kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
            window.reset();
            window = std::make_unique<TestWindow>(w, h);
            mWindowW = w;
            mWindowH = h;
        }
        ASSERT_NE(nullptr, window->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(window->renderer());
        layout = std::make_unique<TestLayout>(w, h);
        ASSERT_EQ(expected, layout->load());
        if (settleAtLoad)
            SettleDatabase();
    }

    // The layout's database reads have come and were taken, as a later update would take them (the
    // layouts never wait for the database themselves).
    void SettleDatabase()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (layout->AwaitingDatabase() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            layout->TakeDatabaseAnswers();
        }
        EXPECT_FALSE(layout->AwaitingDatabase()) << "the database did not answer";
        layout->TakeDatabaseAnswers();
    }

    // Games of the wheel, oldest first, in one statement.
    void AddGames(const std::vector<int>& numbers)
    {
        if (numbers.empty())
            return;
        std::string block = "EXECUTE BLOCK AS BEGIN ";
        for (int number : numbers)
            block += "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (NEXT VALUE FOR GEN_GAME_ID, "
                     "'WHEEL_1', " +
                     std::to_string(number) + ", CURRENT_TIMESTAMP); ";
        probe.Execute(block + "END");
    }

    // A game of the wheel under the game number the controller reports with it (NextGameId for the
    // next Report): the controller records its game as it reports the number.
    void AddGame(int gameId, int number)
    {
        probe.Execute("INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (" + std::to_string(gameId) +
                      ", 'WHEEL_1', " + std::to_string(number) + ", CURRENT_TIMESTAMP)");
    }
    int NextGameId() const { return mGameId + 1; }

    // A start while the current game's number is recorded already: the earlier games and the
    // current one (under the game number of the next report) in the database, the wheel at its
    // start state; the test loads the layout and reports the result.
    void RecordTheCurrentGame(const std::vector<int>& earlier, int number)
    {
        StartApplication();
        AddGames(earlier);
        Report(WheelState{});
        AddGame(NextGameId(), number);
    }

    // A start while the database is held (its answers wait until the hold goes): the games in the
    // database, the wheel with bets open and a history of one number; the test loads the layout.
    std::unique_ptr<DatabaseHold> HoldTheDatabaseForTheLoad(const std::vector<int>& games, int wheelHistory)
    {
        return HoldTheDatabaseForTheLoad(games, std::vector<int>{wheelHistory});
    }

    std::unique_ptr<DatabaseHold> HoldTheDatabaseForTheLoad(const std::vector<int>& games,
                                                            const std::vector<int>& wheelHistory)
    {
        StartApplication();
        AddGames(games);
        WheelState waiting;
        waiting.phase = 22;
        waiting.history = wheelHistory;
        Report(waiting);
        settleAtLoad = false;
        return std::make_unique<DatabaseHold>(Manager());
    }

    // The wheel, started with another status, is marked online and the wheel manager takes it as the
    // current one (its retry pass on the tick clock); false when it did not within 10 s.
    bool BringTheWheelOnline()
    {
        probe.Execute("UPDATE INSTANCES SET INSTANCE_STATUS = 'ONLINE' WHERE INSTANCE_ID = 'WHEEL_1'");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto online = [] {
            const RNGData* current = TRNGManager::GetCurrent();
            return current && current->Instance.ID == "WHEEL_1";
        };
        while (!online() && std::chrono::steady_clock::now() < deadline)
        {
            clock.Advance(3001);
            wheelManager->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            app->ExecuteDeferredMethods();
        }
        return online();
    }

    // The wheel reports `drawn` while the database is held; the tick clock then walks the away steps
    // (DatabaseAwaySteps; the wheel answering on at each), and `check` looks at the screen after each
    // step's update.
    template <typename Steps, typename Check> void WalkDatabaseAwaySteps(const WheelState& drawn, const Steps& steps, Check check)
    {
        Report(drawn);
        EXPECT_EQ(0, layout->UpdateGraphics());
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.when);
            clock.Advance(step.after);
            Report(drawn);
            EXPECT_EQ(0, layout->UpdateGraphics());
            check(step);
        }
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
        reply[REMAINING_TIME_PERCENT] = XmlRpc::XmlRpcValue(state.timeLeft);
        reply[JACKPOT_IS_PLAY_GAME] = XmlRpc::XmlRpcValue(state.jackpotGame);
        reply[JACKPOT_LUCKY_NUMBER] = XmlRpc::XmlRpcValue(state.lucky);
        const int pots[4][2] = {{JACKPOT_VALUE_CENTS, JACKPOT_VALUE_CENTS_MSBYTES},
                                {JACKPOT2_VALUE_CENTS, JACKPOT2_VALUE_CENTS_MSBYTES},
                                {JACKPOT3_VALUE_CENTS, JACKPOT3_VALUE_CENTS_MSBYTES},
                                {JACKPOT4_VALUE_CENTS, JACKPOT4_VALUE_CENTS_MSBYTES}};
        const int statuses[4] = {JACKPOT_STATUS, JACKPOT2_STATUS, JACKPOT3_STATUS, JACKPOT4_STATUS};
        for (int k = 0; k < 4; ++k)
        {
            const uint64_t pot = static_cast<uint64_t>(state.pots[k]);
            reply[pots[k][0]] = XmlRpc::XmlRpcValue(static_cast<int>(static_cast<uint32_t>(pot & 0xFFFFFFFFu)));
            reply[pots[k][1]] = XmlRpc::XmlRpcValue(static_cast<int>(static_cast<uint32_t>(pot >> 32)));
            reply[statuses[k]] = XmlRpc::XmlRpcValue(std::string(state.status[k]));
        }
        reply[VIDEO_FILENAME] = XmlRpc::XmlRpcValue(std::string("a.mp4"));
        reply[NEXT_VIDEO_FILENAME] = XmlRpc::XmlRpcValue(std::string("b.mp4"));
        XmlRpc::XmlRpcValue history;
        history.setSize(0);
        for (size_t i = 0; i < state.history.size(); ++i)
            history[static_cast<int>(i)] = XmlRpc::XmlRpcValue(state.history[i]);
        reply[HISTORY] = history;
        sim.ReplyAlways("GetGameState", reply);
        ASSERT_TRUE(AdvanceUntil([&] { return cvclientdrv::GameID(Client()) == static_cast<uint64_t>(gameId); }))
            << "the client never saw the scripted state";
    }

    TDBManager* Manager() const { return dynamic_cast<TDBManager*>(app->GetModuleByName("DBManager1")); }

    // Reports the state, runs one update and takes the database's answers to what it asked.
    void Run(const WheelState& state)
    {
        Report(state);
        EXPECT_EQ(0, layout->UpdateGraphics());
        SettleDatabase();
    }

    // With the application running, the wheel in the error phase 0 and the tick clock past the
    // update's interval, one stand-in frame shows the error message: the update runs as a draw task.
    void ExpectUpdateRunsAsDrawTask()
    {
        app->setStatus(kivra_sdl2::TApplication::APP_RUNNING);
        WheelState error;
        error.phase = 0;
        Report(error);
        clock.Advance(25);
        app->StandInFrame();
        EXPECT_TRUE(layout->Label("plErrorMessage")->isVisible());
    }

    // Until the controller has answered once the screen shows no error picture, neither in the
    // layout's state nor on the window; a controller lost after it has answered shows it.
    void ExpectNoErrorBeforeTheFirstReply(int w, int h)
    {
        StartApplication();
        LoadLayout(w, h);
        TImageList* errorPicture = dynamic_cast<TImageList*>(layout->FindComponentByName("pilStatusMessage"));
        ASSERT_NE(nullptr, errorPicture);
        auto errorOnScreen = [&] {
            Draw();
            return Near(kErrorPicture, Pixel(5, 5)) && Near(kErrorPicture, Pixel(w - 5, h - 5));
        };
        // 72 is what the client holds until the controller first answers.
        WheelState waiting;
        waiting.phase = 72;
        Run(waiting);
        EXPECT_EQ(-1, errorPicture->getCurrentImageIndex()) << "no reply yet";
        EXPECT_FALSE(errorOnScreen()) << "no reply yet";
        sim.SetRefuse(true);
        ASSERT_TRUE(AdvanceUntil([&] { return cvclientdrv::GamePhase(Client()) == 71; }));
        ASSERT_EQ(0, layout->UpdateGraphics());
        EXPECT_EQ(0, errorPicture->getCurrentImageIndex()) << "the controller was lost";
        EXPECT_TRUE(errorOnScreen()) << "the controller was lost";
        sim.SetRefuse(false);
    }

    // The action "ShowJackpotWin" flips what the reading gives, there and back.
    template <typename Reading> void ExpectShowJackpotWinFlips(Reading shown)
    {
        EXPECT_FALSE(shown());
        app->GenerateAction_immediate("ShowJackpotWin", nullptr, kivra_sdl2::ACTION_NORMAL);
        EXPECT_TRUE(shown());
        app->GenerateAction_immediate("ShowJackpotWin", nullptr, kivra_sdl2::ACTION_NORMAL);
        EXPECT_FALSE(shown());
    }

    // The frames of the draw thread while the wheel reports a restart or shut-down phase: with the
    // application running, a stand-in frame (which runs the layout's update as its draw task) and the
    // window drawn every 250 ms of the tick clock, which moves only between frames, until a frame sees
    // the application asked to terminate (or twice the hold has passed). No frame waits, and the
    // picture at the probe stays as it was before the hold. The ticks from the first frame to the one
    // that asked for the restart; `frames` gets the frames drawn.
    Uint32 FramesThroughTheRestartHold(int& frames, SDL_Point probe = {5, 5})
    {
        app->setStatus(kivra_sdl2::TApplication::APP_RUNNING);
        Draw();
        const SDL_Color before = Pixel(probe.x, probe.y);
        const Uint32 start = clock.Now();
        frames = 0;
        while (clock.Now() - start <= 2 * TestLayout::kRestartHoldMs)
        {
            const Uint32 frameStart = clock.Now();
            if (app->StandInFrame() != 0)
                break;
            EXPECT_EQ(frameStart, clock.Now()) << "a frame waited";
            Draw();
            ++frames;
            EXPECT_TRUE(Near(before, Pixel(probe.x, probe.y))) << "the picture changed at " << frameStart - start;
            if (app->status() == kivra_sdl2::TApplication::APP_TERMINATE)
                break;
            clock.Advance(250);
        }
        return clock.Now() - start;
    }

    // The restart phase held for its minute with the frames going on, then the restart asked for.
    void ExpectRestartAfterAHeldMinute()
    {
        int frames = 0;
        const Uint32 held = FramesThroughTheRestartHold(frames);
        EXPECT_GE(held, TestLayout::kRestartHoldMs) << "the restart waits for the hold";
        EXPECT_LE(held, TestLayout::kRestartHoldMs + 250) << "the restart comes at the hold's end";
        EXPECT_GE(frames, static_cast<int>(TestLayout::kRestartHoldMs / 250)) << "every frame of the hold drawn";
        ExpectRestartOnly();
    }

    // The application was asked to restart, and nothing reached the machine.
    void ExpectRestartOnly()
    {
        EXPECT_EQ(kivra_sdl2::TApplication::APP_TERMINATE, app->status());
        EXPECT_EQ(kivra_sdl2::RESTART, app->GetTerminationType());
        EXPECT_TRUE(recorder.Lines().empty()) << "nothing reaches the machine";
    }

    static cvclientdrv::ThInst Client()
    {
        RNGData* current = TRNGManager::GetCurrent();
        return current ? current->pRPC : nullptr;
    }

    // Moves the tick clock in small steps, letting the client's worker see each, until the condition
    // holds (the simulator is a real peer: a generous real-time limit).
    template <typename Condition> bool AdvanceUntil(Condition condition)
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
    virtual void Draw()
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
        if (Near(pixel, mBackground))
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

    // The name of a history grid place, counted from the top left along the rows.
    virtual std::string GridPlaceName(int slot) const = 0;

    // Draws, then reads every grid place.
    std::vector<int> Grid()
    {
        Draw();
        std::vector<int> shown;
        for (int slot = 0; slot < TestLayout::kHistoryPlaces; ++slot)
            shown.push_back(PlaceShows(GridPlaceName(slot)));
        return shown;
    }

    // LoadLayout waits for the database's answers to the load's reads (a test that holds the
    // database sets it false).
    bool settleAtLoad = true;
    FakeClock clock{5000};
    CommandRecorder recorder;
    CapturedLog log;
    TWheelSim sim;
    kivra_test::TestDatabase database;
    kivra_test::DatabaseProbe probe{database};
    SdlTestSession session;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<LayoutApp> app;
    // The wheel manager StartApplication made (the application owns it).
    TRNGManager* wheelManager = nullptr;
    std::unique_ptr<TestLayout> layout;

private:
    const SDL_Color mBackground;
    int mGameId = 1000;
    int mWindowW = 0;
    int mWindowH = 0;
};

} // namespace layouttest
