#pragma once
// The VULDEK layout in a real 1920 × 1080 window against the test database and the wheel-controller
// simulator: the simulator is the current wheel and answers every poll with the state a test
// scripts; the test thread stands in for the draw thread, so the test calls load, UpdateGraphics and
// BetsStateFade itself and reads the drawn pixels back. The tick clock is a fake one: the wheel
// client polls as the test moves it.

#include "TBillboardPanelVULDEK.h"

#include "MyUtilsImages.h"
#include "MyUtilsText.h"
#include "RPC_Status.h"
#include "TAppGuiModule.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TGlyphLabel.h"
#include "TImageList.h"
#include "TJackpotWinPanel.h"
#include "TMyData.h"
#include "TNumberBar.h"
#include "TRNGManager.h"
#include "TRouletteBaseDBSrv.h"
#include "TSpriteAnimation.h"
#include "cvclient_drv.h"

#include "CapturedLog.h"
#include "CommandRecorder.h"
#include "FakeClock.h"
#include "GameDBTask.h"
#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "WheelSim.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vuldektest
{

// The application of these tests: the test thread takes the draw thread's place.
class LayoutApp : public TestApplication
{
public:
    void AdoptDrawThread() { ThreadID_DrawThread = SDL_ThreadID(); }
};

// The layout with its state open to the tests.
class Layout : public TBillboardPanelVULDEK
{
public:
    Layout(int w, int h) : TBillboardPanelVULDEK(nullptr, 0, 0, w, h, "pBillboardPanel") {}

    int OnBetsOpen() override
    {
        ++betsOpened;
        return TBillboardPanelVULDEK::OnBetsOpen();
    }
    int OnBetsClosed() override
    {
        ++betsClosed;
        return TBillboardPanelVULDEK::OnBetsClosed();
    }

    template <class T> T* Find(const std::string& name) { return dynamic_cast<T*>(FindComponentByName(name)); }

    int betsOpened = 0;
    int betsClosed = 0;

    using TBillboardPanelVULDEK::mBetStateEnabled;
    using TBillboardPanelVULDEK::mCurrentJackpotShow;
    using TBillboardPanelVULDEK::mHotCold;
    using TBillboardPanelVULDEK::mWinHistory;
    using TBillboardPanelVULDEK::mWinNum;
    using TBillboardPanelVULDEK::pBetsStateAniTask;
    using TBillboardPanelVULDEK::ShowLuckyNumberHint;
};

// What the simulated wheel reports.
struct WheelState
{
    int phase = 20;
    int win = 65535;
    int timeLeft = 100;
    int jackpotGame = 0;
    int lucky = 7;
    int64_t pots[4] = {0, 0, 0, 0};
    const char* status[4] = {"ACTIVE", "ACTIVE", "ACTIVE", "OFF"};
};

inline bool Near(SDL_Color a, SDL_Color b, int tolerance = 4)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Colours of the generated artwork (tools/artwork).
const SDL_Color kBackground{30, 30, 60, 255};
const SDL_Color kErrorPicture{128, 0, 0, 255};
const SDL_Color kBetsOpen{255, 255, 0, 255};
const SDL_Color kBetsClosed{255, 128, 0, 255};
const SDL_Color kHotColdFrame{0, 0, 90, 255};
const SDL_Color kBigBlack{20, 20, 20, 255};
const SDL_Color kBigRed{210, 0, 0, 255};
const SDL_Color kBigGreen{0, 170, 0, 255};
const SDL_Color kSmallBlack{40, 40, 40, 255};
const SDL_Color kSmallRed{230, 0, 0, 255};
const SDL_Color kWinRed{200, 0, 0, 255};

class VuldekLayoutTest : public ::testing::Test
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
    // current wheel is the simulator; a wheel registered offline leaves the application without a
    // current wheel's client.
    void StartApplication(const std::string& videoUrl = "", bool withDatabase = true,
                          const std::string& wheelStatus = "ONLINE")
    {
        app = std::make_unique<LayoutApp>();
        app->AdoptDrawThread();
        if (!withDatabase)
            return;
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
                      "INSTANCE_VIDEO_URL) VALUES ('WHEEL_1', 'WHEEL', 1, '" + wheelStatus + "', '02:00:00:00:00:11', '127.0.0.1', " +
                      std::to_string(sim.Port()) + ", 'RNG;', '" + videoUrl + "')");
        app->SetParam("RNG_SERVER", "WHEEL_1", PARAM_GLOBAL);
        auto* wheels = new TRNGManager();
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

    // A window of the screen size and the layout loaded on it.
    void LoadLayout(int expected = 0)
    {
        // The modules' start may have started the application's own draw thread, which names itself
        // the draw thread; the test thread takes that place back.
        app->AdoptDrawThread();
        window = std::make_unique<TestWindow>(1920, 1080);
        ASSERT_NE(nullptr, window->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(window->renderer());
        layout = std::make_unique<Layout>(1920, 1080);
        ASSERT_EQ(expected, layout->load());
    }

    // Games of the wheel, oldest first, in one statement.
    void AddGames(const std::vector<int>& numbers)
    {
        if (numbers.empty())
            return;
        std::string block = "EXECUTE BLOCK AS BEGIN ";
        for (int number : numbers)
            block += "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (" + std::to_string(++mLastGame) +
                     ", 'WHEEL_1', " + std::to_string(number) + ", CURRENT_TIMESTAMP); ";
        probe.Execute(block + "END");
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

    // Moves the tick clock in steps of 10 ms, running the draw thread's timed tasks after each step as
    // its frames would.
    void RunDrawTasksFor(Uint32 ms)
    {
        for (Uint32 done = 0; done < ms; done += 10)
        {
            clock.Advance(10);
            app->ProcessTasks(kivra_sdl2::TASK_DRAW);
        }
    }

    // One frame: the components' logic, then the window cleared and the layout drawn.
    void Draw()
    {
        layout->drawLogic();
        SDL_SetRenderTarget(window->renderer(), nullptr);
        SDL_SetRenderDrawColor(window->renderer(), 0, 0, 0, 255);
        SDL_RenderClear(window->renderer());
        layout->draw();
    }

    SDL_Color Pixel(int x, int y) { return ReadPixel(window->renderer(), x, y); }

    // The numbers of a bar's cells, first cell first ("" for an empty cell).
    static std::vector<std::string> Cells(TNumberBar* bar)
    {
        std::vector<std::string> cells;
        for (const TButton& button : bar->Buttons())
            cells.push_back(button.text);
        return cells;
    }
    static std::vector<int> Tags(TNumberBar* bar)
    {
        std::vector<int> tags;
        for (const TButton& button : bar->Buttons())
            tags.push_back(button.text.empty() ? -1 : button.tag);
        return tags;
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
    int mLastGame = 0;
};

} // namespace vuldektest
