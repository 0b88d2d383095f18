// The screen module: its window, the frame-rate labels that "ShowFPS" toggles, and the layout panel
// of the editions that have one.

#include "TScreenBillboard.h"

#include "TBillboardPanel.h"
#include "TJackpotHistoryPanel.h"

#include "MyUtilsImages.h"
#include "TDBManager.h"
#include "TParamMan.h"
#include "Tlabel.h"

#include "CommandRecorder.h"
#include "FakeClock.h"
#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"
#include "TestApplication.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

using kivra_sdl2::TApplication;

namespace
{

const int kScreenW = 320;
const int kScreenH = 240;
const SDL_Color kPanelColor{0, 0, 255, 255};

// Pixels of the labels' red in the top band of the back buffer.
int CountLabelPixels(SDL_Renderer* renderer)
{
    const SDL_Rect band{0, 0, kScreenW, 100};
    std::vector<Uint32> pixels(static_cast<size_t>(band.w * band.h));
    if (SDL_RenderReadPixels(renderer, &band, SDL_PIXELFORMAT_ABGR8888, pixels.data(), band.w * 4) != 0)
        return -1;
    int count = 0;
    for (Uint32 p : pixels)
    {
        const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        count += r > 200 && g < 60 && b < 60;
    }
    return count;
}

// What the draw thread saw in the last frame.
struct FrameWitness
{
    std::atomic<int> frames{0};
    std::atomic<int> labelPixels{-1};
    std::atomic<int> panelPixelBlue{-1};
    std::atomic<bool> textsSet{false};
};
FrameWitness gSeen;

// The screen module with a look at each frame's back buffer before it is shown.
class WatchedScreen : public TScreenBillboard
{
public:
    void AfterDrawComponents() override
    {
        gSeen.labelPixels = CountLabelPixels(GetRenderer());
        const SDL_Rect probe{kScreenW - 10, kScreenH - 10, 1, 1};
        Uint32 pixel = 0;
        if (SDL_RenderReadPixels(GetRenderer(), &probe, SDL_PIXELFORMAT_ABGR8888, &pixel, 4) == 0)
            gSeen.panelPixelBlue = static_cast<int>((pixel >> 16) & 0xFF);
        gSeen.textsSet = FPSLabel() && RealFPSLabel() && FPSLabel()->GetText().rfind("Loop freq.: ", 0) == 0 &&
                         RealFPSLabel()->GetText().rfind("FPS: ", 0) == 0;
        ++gSeen.frames;
    }
};

// A full-screen panel of one colour, standing in for an edition's layout.
class SolidPanel : public TGuiComponent
{
public:
    SolidPanel(int x, int y, int w, int h, const std::string& name) : TGuiComponent(nullptr, x, y, w, h, name) {}
    ~SolidPanel() override
    {
        if (mpTargetTexture)
            SDL_DestroyTexture(mpTargetTexture);
    }
    int load() override
    {
        mpTargetTexture = MakeSolidTexture(GetRenderer(), mDestRect.w, mDestRect.h, kPanelColor);
        return mpTargetTexture ? 0 : -1;
    }
};

// The order in which the panels were told to slide.
using SlideTrail = std::vector<std::string>;

class SlidingLayout : public TBillboardPanel
{
public:
    explicit SlidingLayout(SlideTrail& trail) : TBillboardPanel(nullptr, 0, 0, 10, 10, "layout"), mTrail(trail) {}
    void startMoving(bool towardsDestination) override
    {
        mTrail.push_back(towardsDestination ? "layout out" : "layout back");
    }

private:
    SlideTrail& mTrail;
};

class SlidingHistory : public TJackpotHistoryPanel
{
public:
    explicit SlidingHistory(SlideTrail& trail) : TJackpotHistoryPanel(nullptr, 0, 0, 10, 10, "history"), mTrail(trail)
    {
    }
    void startMoving(bool toDest) override { mTrail.push_back(toDest ? "history out" : "history back"); }

private:
    SlideTrail& mTrail;
};

// A screen module whose two panels the test hands in (the program itself never makes a history panel).
class PanelsScreen : public TScreenBillboard
{
public:
    void SetPanels(TGuiComponent* layout, TGuiComponent* history)
    {
        pBillboardPanel = layout;
        pJackpotPanel = history;
    }
};

class ScreenBillboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("DISABLE_REBOOT_ON_EXIT", "1", 1);
        ASSERT_TRUE(mSession.ok());
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
        MyUtils::SetImageDir(GeneratedArtwork());
        mApp.SetParam("ScreenW", std::to_string(kScreenW), PARAM_CACHE);
        mApp.SetParam("ScreenH", std::to_string(kScreenH), PARAM_CACHE);
    }

    void TearDown() override
    {
        TScreenBillboard::SetLayoutFactory(kivra_sdl2::QUORVEL_FLAVOUR, nullptr);
        kivra_sdl2::TerminalFlavour = kivra_sdl2::UNKNOWN_FLAVOUR;
        TTF_Quit();
        MyUtils::SetImageDir("");
    }

    // The database manager module as the application registers it (not connected).
    void AddDatabaseManager() { ASSERT_EQ(0, (new TDBManager())->Init(&mApp, "DBManager1", nullptr, 100)); }

    // A screen module registered under "GUI1" and loaded on this thread.
    TScreenBillboard* LoadHere(int* result)
    {
        auto* screen = new TScreenBillboard();
        EXPECT_EQ(0, screen->Init(&mApp, "GUI1", nullptr, -1));
        *result = screen->Load(nullptr);
        return screen;
    }

    CommandRecorder mRecorder;
    SdlTestSession mSession;
    TestApplication mApp;
};

} // namespace

TEST_F(ScreenBillboardTest, WithoutTheDatabaseManagerNothingIsCreated)
{
    testing::internal::CaptureStdout();
    int result = 0;
    TScreenBillboard* screen = LoadHere(&result);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, result);
    EXPECT_NE(std::string::npos, printed.find("Cannot get pDBMngr"));
    EXPECT_EQ(nullptr, screen->getWindow());
    EXPECT_EQ(nullptr, screen->FPSLabel());
    EXPECT_EQ(nullptr, screen->RealFPSLabel());
    screen->Destroy();
}

TEST_F(ScreenBillboardTest, EditionWithoutLayoutGetsTheWindowAndHiddenLabelsOnly)
{
    AddDatabaseManager();
    mApp.SetTerminalFlavour("TALV");
    int result = -1;
    TScreenBillboard* screen = LoadHere(&result);
    ASSERT_EQ(0, result);
    ASSERT_NE(nullptr, screen->getWindow());
    EXPECT_STREQ("Rotavista", SDL_GetWindowTitle(screen->getWindow()));
    EXPECT_NE(0u, SDL_GetWindowFlags(screen->getWindow()) & SDL_WINDOW_BORDERLESS);
    EXPECT_EQ(nullptr, screen->BillboardPanel());
    EXPECT_EQ(nullptr, screen->FindComponentByName("pBillboardPanel"));
    EXPECT_EQ("2", mApp.GetParam("SCREEN_INDEX", 15)->AsString());

    for (Tlabel* label : {screen->FPSLabel(), screen->RealFPSLabel()})
    {
        ASSERT_NE(nullptr, label);
        EXPECT_FALSE(label->isVisible());
        EXPECT_EQ("", label->GetText());
        EXPECT_EQ(label, screen->FindComponentByName(label->getName()));
    }
    EXPECT_EQ(10, screen->FPSLabel()->getDestRect().x);
    EXPECT_EQ(10, screen->RealFPSLabel()->getDestRect().x);

    // F10 still toggles both labels.
    screen->ShowFPS();
    EXPECT_TRUE(screen->FPSLabel()->isVisible());
    EXPECT_TRUE(screen->RealFPSLabel()->isVisible());
    screen->ShowFPS();
    EXPECT_FALSE(screen->FPSLabel()->isVisible());
    EXPECT_FALSE(screen->RealFPSLabel()->isVisible());

    // Unload drops what it made; a second unload finds nothing left.
    EXPECT_EQ(0, screen->Unload());
    EXPECT_EQ(nullptr, screen->FPSLabel());
    EXPECT_EQ(nullptr, screen->FindComponentByName("plFPS"));
    EXPECT_EQ(0, screen->Unload());
    screen->Destroy();
}

// The layout's drawing is in force when its factory runs; an edition without a layout clears it.
TEST_F(ScreenBillboardTest, TheLayoutsDrawingIsAppliedBeforeItIsMade)
{
    AddDatabaseManager();
    bool keyedWhenMade = false;
    TScreenBillboard::SetLayoutFactory(
        kivra_sdl2::QUORVEL_FLAVOUR,
        [&](SDL_Renderer*, int x, int y, int w, int h, const std::string& name) {
            keyedWhenMade = kivra_sdl2::TAppGuiModule::KeyedLayers();
            return new SolidPanel(x, y, w, h, name);
        },
        TScreenBillboard::LayoutDrawing{true});
    mApp.SetTerminalFlavour("QUORVEL");
    int result = -1;
    TScreenBillboard* keyed = LoadHere(&result);
    ASSERT_EQ(0, result);
    EXPECT_NE(nullptr, keyed->BillboardPanel());
    EXPECT_TRUE(keyedWhenMade);
    keyed->Destroy();

    mApp.SetTerminalFlavour("TALV");
    TScreenBillboard* plain = LoadHere(&result);
    ASSERT_EQ(0, result);
    EXPECT_FALSE(kivra_sdl2::TAppGuiModule::KeyedLayers());
    plain->Destroy();
}

TEST_F(ScreenBillboardTest, MissingLabelFontLeavesLabelsWithoutText)
{
    AddDatabaseManager();
    MyUtils::SetImageDir("/nonexistent/");
    testing::internal::CaptureStdout();
    int result = -1;
    TScreenBillboard* screen = LoadHere(&result);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, result);
    ASSERT_NE(nullptr, screen->FPSLabel());
    screen->UpdateGraphics();
    screen->FPSLabel()->updateCachedTextures();
    EXPECT_EQ(nullptr, screen->FPSLabel()->GetTargetTexture());
    screen->Destroy();
}

TEST_F(ScreenBillboardTest, RealFrameRateText)
{
    struct Case
    {
        float fps, unpaced;
        const char* text;
    };
    const Case cases[] = {
        {60.0f, 240.0f, "FPS: 60.0 (240.0)"},
        {0.0f, 0.0f, "FPS: 0.0 (0.0)"},
        {59.96f, 1000.04f, "FPS: 60.0 (1000.0)"},
        // Held to 31 characters.
        {1e20f, 1e20f, "FPS: 100000002004087734272.0 (1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, TScreenBillboard::RealFPSText(c.fps, c.unpaced));
}

// The whole path in a running application: loaded by the draw thread, the edition's layout under
// the labels, F10's action showing and hiding them, their texts refreshed every second.
TEST_F(ScreenBillboardTest, RunningScreenShowsTheLabelsOverTheLayoutOnShowFPS)
{
    AddDatabaseManager();
    mApp.SetTerminalFlavour("QUORVEL");
    std::string panelName;
    TScreenBillboard::SetLayoutFactory(kivra_sdl2::QUORVEL_FLAVOUR,
                                       [&](SDL_Renderer*, int x, int y, int w, int h, const std::string& name) {
                                           panelName = name;
                                           return new SolidPanel(x, y, w, h, name);
                                       });
    int loadResult = -2;
    mApp.onInit = [&] {
        if (mApp.SetGUI<WatchedScreen>(nullptr) != 0)
            return -1;
        loadResult = mApp.LoadGUI(nullptr);
        return 0;
    };
    mApp.onDrawOnce = [&] { return mApp.GUI()->draw(); };

    // Label pixels seen while hidden, shown and hidden again.
    int seen[3] = {-1, -1, -1};
    int phase = 0;
    int mark = 0;
    // Only a guard against a run that hangs: a sanitized build on a loaded machine can take many seconds
    // for the load and the few frames each step waits for.
    const Uint32 deadline = SDL_GetTicks() + 90000;
    auto screen = [&] { return static_cast<TScreenBillboard*>(mApp.GUI()); };
    mApp.onRunOnce = [&] {
        if (SDL_GetTicks() > deadline)
        {
            ADD_FAILURE() << "stuck in phase " << phase;
            mApp.terminate(kivra_sdl2::DEFAULT, false);
            return 1;
        }
        const bool shown = screen()->FPSLabel()->isVisible();
        const bool settled = gSeen.frames > mark + 2;
        if (phase == 0 && gSeen.textsSet && settled)
        {
            seen[0] = gSeen.labelPixels;
            mApp.GenerateAction("ShowFPS", nullptr, kivra_sdl2::ACTION_ANY);
            phase = 1;
        }
        else if (phase == 1 && shown)
        {
            mark = gSeen.frames;
            phase = 2;
        }
        else if (phase == 2 && settled)
        {
            seen[1] = gSeen.labelPixels;
            mApp.GenerateAction("ShowFPS", nullptr, kivra_sdl2::ACTION_ANY);
            phase = 3;
        }
        else if (phase == 3 && !shown)
        {
            mark = gSeen.frames;
            phase = 4;
        }
        else if (phase == 4 && settled)
        {
            seen[2] = gSeen.labelPixels;
            mApp.terminate(kivra_sdl2::DEFAULT, false);
            return 1;
        }
        return 0;
    };

    ASSERT_EQ(0, mApp.Init());
    ASSERT_EQ(0, loadResult);
    TScreenBillboard* gui = screen();
    ASSERT_NE(nullptr, gui);
    EXPECT_STREQ("Rotavista", SDL_GetWindowTitle(gui->getWindow()));
    ASSERT_NE(nullptr, gui->BillboardPanel());
    EXPECT_EQ("pBillboardPanel", panelName);
    EXPECT_EQ(gui->BillboardPanel(), gui->FindComponentByName("pBillboardPanel"));
    const SDL_Rect panel = gui->BillboardPanel()->getDestRect();
    EXPECT_EQ(0, panel.x);
    EXPECT_EQ(0, panel.y);
    EXPECT_EQ(kScreenW, panel.w);
    EXPECT_EQ(kScreenH, panel.h);

    mApp.Run();
    EXPECT_EQ(4, phase);
    EXPECT_EQ(0, seen[0]) << "hidden labels drawn";
    EXPECT_GT(seen[1], 0) << "shown labels not drawn over the layout";
    EXPECT_EQ(0, seen[2]) << "labels still drawn after the second F10";
    EXPECT_EQ(255, gSeen.panelPixelBlue.load()) << "the layout is drawn";
    EXPECT_TRUE(mRecorder.Lines().empty());
}

// With both panels the slides alternate every minute: history then layout out, layout then history
// back; with the history panel missing nothing moves and nothing is scheduled.
TEST_F(ScreenBillboardTest, LayoutAndHistoryPanelSlideInTurnsEveryMinute)
{
    FakeClock clock;
    SlideTrail trail;
    SlidingLayout layout(trail);
    SlidingHistory history(trail);
    auto* screen = new PanelsScreen();
    ASSERT_EQ(0, screen->Init(&mApp, "GUI1", nullptr, -1));
    auto pass = [&](Uint32 ms) {
        clock.Advance(ms);
        mApp.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    };

    screen->SetPanels(&layout, nullptr);
    screen->StartTransitions();
    pass(60001);
    EXPECT_TRUE(trail.empty());

    screen->SetPanels(&layout, &history);
    screen->StartTransitions();
    EXPECT_EQ((SlideTrail{"history out", "layout out"}), trail);
    pass(60000);
    EXPECT_EQ(2u, trail.size());
    pass(1);
    EXPECT_EQ((SlideTrail{"history out", "layout out", "layout back", "history back"}), trail);
    pass(60001);
    ASSERT_EQ(6u, trail.size());
    EXPECT_EQ("history out", trail[4]);

    // Unload takes the pending slide away with it.
    screen->SetPanels(nullptr, nullptr);
    EXPECT_EQ(0, screen->Unload());
    pass(60001);
    EXPECT_EQ(6u, trail.size());
    screen->Destroy();
}
