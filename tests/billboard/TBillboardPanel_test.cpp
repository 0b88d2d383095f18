// The base panel as a layout uses it: the background under the children in a real window, the
// component slots it deletes, the slide on the task clock, and what a layout left registered on it.

#include "TBillboardPanel.h"

#include "MyUtilsImages.h"
#include "TAppGuiModule.h"
#include "TActionHandler.h"
#include "TControlCyphers2.h"
#include "TImageList.h"
#include "TJackpotWinClip.h"
#include "TLangMessages.h"
#include "TVideoControl2.h"
#include "Tlabel.h"

#include "FakeClock.h"
#include "GeneratedArtwork.h"
#include "InMemoryParamMan.h"
#include "ProbeComponent.h"
#include "SdlTestWindow.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

const SDL_Color kBlack{0, 0, 0, 255};
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kBlue{0, 0, 255, 255};

// A layout in miniature: it fills the slots its test asks for.
class TestLayout : public TBillboardPanel
{
public:
    TestLayout(int x, int y, int w, int h) : TBillboardPanel(nullptr, x, y, w, h, "pBillboardPanel") {}

    std::function<void(TestLayout&)> onLoad;
    int load() override
    {
        if (onLoad)
            onLoad(*this);
        return 0;
    }
    int UpdateGraphics() override
    {
        ++updates;
        return 0;
    }
    void OnShowJackpotWin() { ++jackpotWinShows; }

    int updates = 0;
    int jackpotWinShows = 0;

    using TBillboardPanel::pBackgroundTexture;
    using TBillboardPanel::pilStatusMessage;
    using TBillboardPanel::pLangMessages;
    using TBillboardPanel::pRollVideo;

    // The layout's own groups, filled by its load.
    TPercentageLabels percentages;
    TJackpotWinClip winClip;
};

// A component of a slot's kind that counts its deletion.
template <class Base> class Counted : public Base
{
public:
    template <class... Args>
    explicit Counted(int* deleted, Args&&... args) : Base(std::forward<Args>(args)...), mDeleted(deleted)
    {
    }
    ~Counted() override { ++*mDeleted; }

private:
    int* mDeleted;
};

Tlabel* CountedLabel(const std::string& name, int* deleted)
{
    return new Counted<Tlabel>(deleted, nullptr, 0, 0, 10, 10, "", nullptr, SDL_Color{255, 255, 255, 255}, name);
}
TImageList* CountedImageList(const std::string& name, int* deleted)
{
    return new Counted<TImageList>(deleted, nullptr, 0, 0, 10, 10, name);
}
// Without digit pictures.
TControlCyphers2* CountedCounter(const std::string& name, int* deleted)
{
    return new Counted<TControlCyphers2>(deleted, nullptr, 0, 0, 10, 10, 9, "", "", "", name);
}
// Nothing loaded.
TVideoControl2* CountedVideo(const std::string& name, int* deleted)
{
    return new Counted<TVideoControl2>(deleted, nullptr, 0, 0, 10, 10, name);
}

// --- The background, in a real window ---

class PanelDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mSession.ok());
        mWindow = std::make_unique<TestWindow>(320, 240);
        ASSERT_NE(nullptr, mWindow->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(mWindow->renderer());
    }
    void TearDown() override
    {
        if (mChildTexture)
            SDL_DestroyTexture(mChildTexture);
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
    }

    // Clears the back buffer to black and draws the panel on it.
    void DrawOnBlack(TBillboardPanel& panel)
    {
        SDL_SetRenderDrawColor(mWindow->renderer(), 0, 0, 0, 255);
        SDL_RenderClear(mWindow->renderer());
        panel.draw();
    }

    SDL_Color Pixel(int x, int y) { return ReadPixel(mWindow->renderer(), x, y); }

    // A blue child at (10, 10) relative to the panel, 20 × 20.
    void AddBlueChild(TBillboardPanel& panel)
    {
        mChildTexture = MakeSolidTexture(mWindow->renderer(), 20, 20, kBlue);
        auto* child = new Probe(10, 10, 20, 20, "pChild");
        child->SetTargetTexture(mChildTexture);
        ASSERT_EQ(child, panel.AddComponent(child));
    }

    SdlTestSession mSession;
    InMemoryParamMan mParams;
    std::unique_ptr<TestWindow> mWindow;
    SDL_Texture* mChildTexture = nullptr;
};

TEST_F(PanelDrawTest, BackgroundIsStretchedOverThePanelUnderItsChildren)
{
    // A 64 × 32 picture over a 200 × 100 panel at (40, 30).
    TestLayout panel(40, 30, 200, 100);
    panel.onLoad = [](TestLayout& layout) {
        layout.pBackgroundTexture =
            MyUtils::LoadTexture(TGuiComponent::GetRenderer(), GeneratedArtwork("TESTS/Images/Red64x32.png"));
    };
    ASSERT_EQ(0, panel.load());
    ASSERT_NE(nullptr, panel.pBackgroundTexture);
    AddBlueChild(panel);

    DrawOnBlack(panel);
    const struct
    {
        int x, y;
        SDL_Color color;
    } probes[] = {
        {40, 30, kRed},    // the panel's corners
        {239, 30, kRed},
        {40, 129, kRed},
        {239, 129, kRed},  // far beyond 64 × 32: the picture is stretched, not cut
        {150, 100, kRed},
        {39, 30, kBlack},  // just outside
        {240, 129, kBlack},
        {40, 29, kBlack},
        {40, 130, kBlack},
        {50, 40, kBlue},   // the child, over the background at its relative place
        {69, 59, kBlue},
        {70, 60, kRed},
    };
    for (const auto& probe : probes)
        EXPECT_EQ(ToString(probe.color), ToString(Pixel(probe.x, probe.y))) << probe.x << "," << probe.y;
}

TEST_F(PanelDrawTest, WithoutBackgroundOnlyTheChildrenAreDrawn)
{
    TestLayout panel(40, 30, 200, 100);
    ASSERT_EQ(0, panel.load());
    AddBlueChild(panel);
    DrawOnBlack(panel);
    EXPECT_EQ(ToString(kBlack), ToString(Pixel(40, 30)));
    EXPECT_EQ(ToString(kBlack), ToString(Pixel(150, 100)));
    EXPECT_EQ(ToString(kBlue), ToString(Pixel(55, 45)));
}

// --- Ownership of the slots ---

TEST(PanelSlots, FilledSlotsAndOtherChildrenAreDeletedWithThePanel)
{
    InMemoryParamMan params;
    int labelsDeleted = 0;
    int imageListsDeleted = 0;
    int countersDeleted = 0;
    int videosDeleted = 0;
    int componentsDeleted = 0;
    auto counted = [&componentsDeleted](const std::string& name) {
        auto* probe = new Probe(0, 0, 10, 10, name);
        probe->deleted = &componentsDeleted;
        return probe;
    };
    // Kept by its maker, not a child of the panel: the panel leaves it alone.
    int outsiderDeleted = 0;
    std::unique_ptr<TVideoControl2> outsider(CountedVideo("outsider", &outsiderDeleted));

    auto* panel = new TestLayout(0, 0, 1280, 720);
    panel->onLoad = [&](TestLayout& layout) {
        int labelNumber = 0;
        const auto rows = layout.percentages.Rows();
        for (Tlabel** slot : {rows[0].value, rows[4].value, rows[5].value, &layout.winClip.caption,
                              &layout.winClip.amount})
        {
            *slot = CountedLabel("label" + std::to_string(labelNumber++), &labelsDeleted);
            layout.AddComponent(*slot);
        }
        layout.pilStatusMessage = CountedImageList("pilStatusMessage", &imageListsDeleted);
        layout.AddComponent(layout.pilStatusMessage);
        layout.winClip.video = CountedVideo("pJackpotVideo", &videosDeleted);
        layout.AddComponent(layout.winClip.video);
        // The layout's own components, in no slot of the base.
        layout.AddComponent(CountedImageList("pilLuckyNumber", &imageListsDeleted));
        layout.AddComponent(CountedCounter("pControlCypher Gold", &countersDeleted));
        layout.AddComponent(CountedCounter("pControlCypher Bronze", &countersDeleted));
        layout.AddComponent(CountedVideo("pVideoWinNumber", &videosDeleted));
        layout.AddComponent(counted("plain child"));
        // A slot holding a component that is no child.
        layout.pRollVideo = outsider.get();
    };
    ASSERT_EQ(0, panel->load());
    EXPECT_NE(nullptr, panel->FindComponentByName("plain child"));

    delete panel;
    EXPECT_EQ(5, labelsDeleted);
    EXPECT_EQ(2, imageListsDeleted);
    EXPECT_EQ(2, countersDeleted);
    EXPECT_EQ(2, videosDeleted);
    EXPECT_EQ(1, componentsDeleted);
    EXPECT_EQ(0, outsiderDeleted);
}

// --- The slide and what a layout registered, on the application's task clock ---

class PanelTaskTest : public ::testing::Test
{
protected:
    // Moves the clock past one slide interval and runs one pass of the main thread's tasks.
    void Tick()
    {
        mClock.Advance(11);
        mApp.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    }

    // Ticks until the slide task is gone (at most the given number of passes); the positions seen.
    std::vector<std::pair<int, int>> SlideUntilStopped(TBillboardPanel& panel, kivra_sdl2::TTimedTaskRef task,
                                                       int maxPasses = 50)
    {
        std::vector<std::pair<int, int>> seen;
        for (int pass = 0; pass < maxPasses && task.IsAlive(); ++pass)
        {
            Tick();
            seen.emplace_back(panel.getX(), panel.getY());
        }
        return seen;
    }

    kivra_sdl2::TTimedTaskRef SlideTask(TBillboardPanel& panel)
    {
        kivra_sdl2::TTimedTaskHandler* task = mApp.GetTimedTask(&panel);
        return task ? task->GetRef() : kivra_sdl2::TTimedTaskRef();
    }

    FakeClock mClock;
    TestApplication mApp;
};

TEST_F(PanelTaskTest, SlideGoesToTheDestinationHidesAndComesBack)
{
    TestLayout panel(20, 40, 100, 50);
    // Right by 22 (not a multiple of the 5-pixel step) and up by 10.
    panel.setDestPos(42, 30);

    panel.startMoving(true);
    kivra_sdl2::TTimedTaskRef forth = SlideTask(panel);
    ASSERT_TRUE(forth.IsAlive());
    EXPECT_EQ(10u, mApp.GetTimedTask(&panel)->GetInterval());
    // The label carries the interval the task really runs at.
    EXPECT_EQ("TBillboardPanel::moveToDestPos, " + std::to_string(mApp.GetTimedTask(&panel)->GetInterval()),
              mApp.GetTimedTask(&panel)->GetName());
    const std::vector<std::pair<int, int>> there = SlideUntilStopped(panel, forth);
    const std::vector<std::pair<int, int>> expectedThere = {{25, 35}, {30, 30}, {35, 30}, {40, 30}, {45, 30}, {45, 30}};
    EXPECT_EQ(expectedThere, there);
    EXPECT_FALSE(forth.IsAlive());
    EXPECT_FALSE(panel.isVisible());

    panel.startMoving(false);
    EXPECT_TRUE(panel.isVisible());
    kivra_sdl2::TTimedTaskRef back = SlideTask(panel);
    ASSERT_TRUE(back.IsAlive());
    EXPECT_EQ("TBillboardPanel::moveFromDestPos, " + std::to_string(mApp.GetTimedTask(&panel)->GetInterval()),
              mApp.GetTimedTask(&panel)->GetName());
    const std::vector<std::pair<int, int>> home = SlideUntilStopped(panel, back);
    const std::vector<std::pair<int, int>> expectedHome = {{40, 35}, {35, 40}, {30, 40}, {25, 40}, {20, 40}, {20, 40}};
    EXPECT_EQ(expectedHome, home);
    EXPECT_FALSE(back.IsAlive());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(PanelTaskTest, AnAxisThatHasArrivedWaitsForTheOther)
{
    // x arrives (past 12) after three steps, y needs five.
    TestLayout panel(0, 0, 100, 50);
    panel.setDestPos(12, -25);
    panel.startMoving(true);
    const std::vector<std::pair<int, int>> there = SlideUntilStopped(panel, SlideTask(panel));
    const std::vector<std::pair<int, int>> expectedThere = {{5, -5},   {10, -10}, {15, -15},
                                                            {15, -20}, {15, -25}, {15, -25}};
    EXPECT_EQ(expectedThere, there);

    panel.startMoving(false);
    const std::vector<std::pair<int, int>> home = SlideUntilStopped(panel, SlideTask(panel));
    const std::vector<std::pair<int, int>> expectedHome = {{10, -20}, {5, -15}, {0, -10}, {0, -5}, {0, 0}, {0, 0}};
    EXPECT_EQ(expectedHome, home);
}

TEST_F(PanelTaskTest, StartingAgainReplacesTheRunningSlide)
{
    TestLayout panel(0, 0, 100, 50);
    panel.setDestPos(100, 0);
    panel.startMoving(true);
    kivra_sdl2::TTimedTaskRef first = SlideTask(panel);
    Tick();
    EXPECT_EQ(5, panel.getX());
    panel.startMoving(true);
    Tick();
    // One step a pass: the first task is gone.
    EXPECT_EQ(10, panel.getX());
    EXPECT_FALSE(first.IsAlive());
}

TEST_F(PanelTaskTest, NothingRegisteredOnAPanelOutlivesIt)
{
    auto* panel = new TestLayout(0, 0, 100, 50);
    panel->setDestPos(500, 0);
    // The periodic update and the action handler a layout registers in its load.
    kivra_sdl2::TTimedTaskRef update = mApp.AddTimedTask(
        new kivra_sdl2::TtthMember<TBillboardPanel, int>(panel, &TBillboardPanel::UpdateGraphics, 20,
                                                         kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                         "TBillboardPanel::UpdateGraphics, 20"),
        kivra_sdl2::TASK_DRAW);
    mApp.AddActionListener("ShowJackpotWin",
                           new kivra_sdl2::TahMember<TestLayout, void>(panel, &TestLayout::OnShowJackpotWin,
                                                                       kivra_sdl2::TActionHandler::ahtExecuteEndless),
                           kivra_sdl2::ACTION_NORMAL);
    mClock.Advance(25);
    mApp.ProcessTasks(kivra_sdl2::TASK_DRAW);
    EXPECT_EQ(1, panel->updates);
    panel->startMoving(true);
    kivra_sdl2::TTimedTaskRef slide = SlideTask(*panel);
    Tick();
    EXPECT_EQ(5, panel->getX());

    delete panel;
    // Further passes and the action find nothing of the panel (the sanitizer would see a call into it).
    mClock.Advance(25);
    mApp.ProcessTasks(kivra_sdl2::TASK_ANY);
    mApp.GenerateAction("ShowJackpotWin", nullptr, kivra_sdl2::ACTION_ANY);
    mApp.ProcessActions();
    mApp.ExecuteActions(kivra_sdl2::ACTION_NORMAL);
    EXPECT_FALSE(update.IsAlive());
    EXPECT_FALSE(slide.IsAlive());
}

TEST_F(PanelTaskTest, LanguageModuleIsFoundWhenRegistered)
{
    {
        TestLayout panel(0, 0, 100, 50);
        EXPECT_EQ(nullptr, panel.pLangMessages);
    }
    auto* languages = new TLangMessages();
    ASSERT_EQ(0, languages->Init(&mApp, "LangMessages1", nullptr, -1));
    TestLayout panel(0, 0, 100, 50);
    EXPECT_EQ(languages, panel.pLangMessages);
}

} // namespace
