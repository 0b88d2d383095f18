// The round statistics disc against the test database (the rounds inserted by each test), for the
// wheel a round view names: the ten percentages and the pillar levels of the last 201 rounds of
// the current wheel, the disc drawn in a real window, the turning on the task clock, the "PowerUP"
// refresh, and what a destroyed panel leaves behind.

#include "TRoundStatisticPanel.h"

#include "MyUtilsImages.h"
#include "TActionHandler.h"
#include "TAppGuiModule.h"
#include "TFrameRecorder.h"
#include "TGlyphLabel.h"
#include "TRouletteBaseDBSrv.h"
#include "TSpriteAnimation.h"

#include "DatabaseApp.h"
#include "FakeClock.h"
#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

class TestPanel : public TRoundStatisticPanel
{
public:
    // The panel follows a round of that wheel ("": without a current wheel).
    explicit TestPanel(const std::string& wheel = "WHEEL_1")
        : TRoundStatisticPanel(nullptr, 33, 46, 931, 930, "pStatisticsPanel")
    {
        TRoundView view;
        view.wheel = !wheel.empty();
        view.wheelId = wheel;
        FollowRound(view);
    }

    // Every label's text by its name.
    std::map<std::string, std::string> Texts() const
    {
        std::map<std::string, std::string> texts;
        for (TGlyphLabel* label : {pZeroPercent, pRedPercent, pBlackPercent, pEvenPercent, pOddPercent, pLowPercent,
                                   pHighPercent, p1st12Percent, p2nd12Percent, p3rd12Percent})
            if (label)
                texts[label->getName()] = label->GetText();
        return texts;
    }
    int Level(int number) const { return pNumberCountDown[number]; }
    TSpriteAnimation* Pillar(int number) const { return pNumbersAnimation[number]; }
    double Angle() const { return mAngle; }
    const kivra_sdl2::TTimedTaskRef& RotationTask() const { return mRotationTask; }
    size_t Children() const { return GuiComponentList.size(); }

    bool LayerTurnedOnTheProcessor() const { return mLayerTaken; }
    using TRoundStatisticPanel::mNumberToPos;
    using TRoundStatisticPanel::mNumberToPos00;
    using TRoundStatisticPanel::mPosToNumbers;
    using TRoundStatisticPanel::mPosToNumbers00;
    using TRoundStatisticPanel::mWinNumbers;
};

using Texts = std::map<std::string, std::string>;

// The disc's centre on the screen and its artwork's colours (tools/artwork).
const int kCentreX = 33 + 465;
const int kCentreY = 46 + 465;
const SDL_Color kRing{40, 40, 90, 255};
const SDL_Color kInner{0, 0, 160, 255};
const SDL_Color kCentre{255, 255, 255, 255};
SDL_Color PillarColour(int level)
{
    return SDL_Color{static_cast<Uint8>(50 + 2 * level), 255, 0, 255};
}

class StatisticPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mSession.ok());
        mWindow = std::make_unique<TestWindow>(1000, 1000);
        ASSERT_NE(nullptr, mWindow->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(mWindow->renderer());
        MyUtils::SetImageDir(GeneratedArtwork());
        // The panel is built, refreshed and drawn on the draw thread.
        db.app->MakeCallerTheDrawThread();
    }
    void TearDown() override
    {
        panel.reset();
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
    }

    // Finished rounds of a wheel, in the order they were played.
    void Rounds(const std::vector<int>& numbers, const std::string& wheel = "WHEEL_1")
    {
        std::string block = "EXECUTE BLOCK AS BEGIN\n";
        for (int number : numbers)
            block += "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED, CLOSED) VALUES (" +
                     std::to_string(++mGameId) + ", '" + wheel + "', " + std::to_string(number) +
                     ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);\n";
        probe.Execute(block + "END");
    }

    TestPanel& Load(bool doubleZero = false, const std::string& wheel = "WHEEL_1")
    {
        db.app->SetParam("IS_DOUBLE_ZERO", doubleZero ? "1" : "0", PARAM_CACHE);
        panel = std::make_unique<TestPanel>(wheel);
        EXPECT_EQ(0, panel->load());
        TakeAnswer();
        return *panel;
    }

    // Refreshes and takes the database's answer, as the next draw would.
    void Refresh()
    {
        panel->UpdateData();
        TakeAnswer();
    }
    void TakeAnswer()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (panel->AwaitingData() && !panel->TakeData() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void DrawOnBlack()
    {
        SDL_SetRenderTarget(mWindow->renderer(), nullptr);
        SDL_SetRenderDrawColor(mWindow->renderer(), 0, 0, 0, 255);
        SDL_RenderClear(mWindow->renderer());
        panel->draw();
    }
    // Draws a frame every 20 ms for that long.
    void DrawFor(Uint32 ms)
    {
        for (Uint32 passed = 0; passed < ms; passed += 20)
        {
            clock.Advance(20);
            DrawOnBlack();
        }
    }

    SDL_Color At(int x, int y) { return ReadPixel(mWindow->renderer(), x, y); }
    // The pixel at that distance from the disc's centre, along the direction turned by `degrees`
    // clockwise from straight up.
    SDL_Color AlongRay(double degrees, double radius)
    {
        const double rad = degrees * M_PI / 180.0;
        return At(static_cast<int>(std::lround(kCentreX + radius * std::sin(rad))),
                  static_cast<int>(std::lround(kCentreY - radius * std::cos(rad))));
    }

    SdlTestSession mSession;
    std::unique_ptr<TestWindow> mWindow;
    FakeClock clock{5000};
    kivra_test::DatabaseApp db{[] { return new TRouletteBaseDBSrv(); }};
    kivra_test::DatabaseProbe probe{db.database};
    std::unique_ptr<TestPanel> panel;
    int mGameId = 0;
};

struct ShareCase
{
    const char* what;
    std::vector<int> older;  // rounds before the last 201
    std::vector<int> recent; // the last rounds (at most 201)
    Texts expected;
};

std::vector<int> Repeat(int number, int times)
{
    return std::vector<int>(static_cast<size_t>(times), number);
}

TEST_F(StatisticPanelTest, LabelsShowTheSharesOfTheLast201RoundsEachGroupAddingUpToAWhole)
{
    const std::vector<ShareCase> cases = {
        {"0, 0, 5: zero is low, the second dozen carries the zero's share",
         {},
         {0, 0, 5},
         {{"pZeroPercent", "66.67%"}, {"pRedPercent", "33.33%"}, {"pBlackPercent", "0.00%"},
          {"pEvenPercent", "0.00%"}, {"pOddPercent", "33.33%"}, {"pLowPercent", "100.00%"},
          {"pHighPercent", "0.00%"}, {"p1st12Percent", "33.33%"}, {"p2nd12Percent", "66.67%"},
          {"p3rd12Percent", "0.00%"}}},
        {"only the newest 201 rounds count",
         Repeat(1, 30),
         Repeat(36, 201),
         {{"pZeroPercent", "0.00%"}, {"pRedPercent", "100.00%"}, {"pBlackPercent", "0.00%"},
          {"pEvenPercent", "100.00%"}, {"pOddPercent", "0.00%"}, {"pLowPercent", "0.00%"},
          {"pHighPercent", "100.00%"}, {"p1st12Percent", "0.00%"}, {"p2nd12Percent", "0.00%"},
          {"p3rd12Percent", "100.00%"}}},
        {"thirds of 1, 2, 0: rounded shares made whole by red, odd, low and the second dozen",
         {},
         {1, 2, 0},
         {{"pZeroPercent", "33.33%"}, {"pRedPercent", "33.34%"}, {"pBlackPercent", "33.33%"},
          {"pEvenPercent", "33.33%"}, {"pOddPercent", "33.34%"}, {"pLowPercent", "100.00%"},
          {"pHighPercent", "0.00%"}, {"p1st12Percent", "66.67%"}, {"p2nd12Percent", "33.33%"},
          {"p3rd12Percent", "0.00%"}}},
        {"no rounds at all: no share to show, every place empty",
         {},
         {},
         {{"pZeroPercent", ""}, {"pRedPercent", ""}, {"pBlackPercent", ""},
          {"pEvenPercent", ""}, {"pOddPercent", ""}, {"pLowPercent", ""},
          {"pHighPercent", ""}, {"p1st12Percent", ""}, {"p2nd12Percent", ""},
          {"p3rd12Percent", ""}}},
    };
    Load();
    for (const ShareCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        probe.Execute("DELETE FROM GAMES");
        Rounds(c.older);
        Rounds(c.recent);
        // Rounds of another wheel never count.
        Rounds(Repeat(17, 5), "WHEEL_2");
        Refresh();
        EXPECT_EQ(c.expected, panel->Texts());
        EXPECT_EQ(c.recent, panel->mWinNumbers);
    }
}

TEST(StatisticPanelShares, HundredthsAndWholeGroups)
{
    EXPECT_EQ(4864, TRoundStatisticPanel::Hundredths(48.64));
    EXPECT_EQ(13, TRoundStatisticPanel::Hundredths(0.125)); // halves away from zero
    EXPECT_EQ(270, TRoundStatisticPanel::Hundredths(2.7027027));

    // 48.64 + 48.64 + 2.70 is 99.98 %: red takes the missing 0.02 %.
    int green = 270, red = 4864, black = 4864;
    TRoundStatisticPanel::MakeWhole({&green, &red, &black}, 1);
    EXPECT_EQ(4866, red);
    EXPECT_EQ(4864, black);
    EXPECT_EQ(270, green);
    EXPECT_EQ("48.66%", TRoundStatisticPanel::PercentText(red));

    // Too much is taken back from the same share.
    int even = 3334, odd = 3334, zero = 3334;
    TRoundStatisticPanel::MakeWhole({&even, &odd, &zero}, 1);
    EXPECT_EQ(3332, odd);

    // "00" counts as neither low nor high nor any dozen: low and the second dozen take its share.
    const TRoundStatisticPanel::CountShares shares = TRoundStatisticPanel::SharesOf({37, 1});
    EXPECT_EQ(10000, shares.low);
    EXPECT_EQ(0, shares.high);
    EXPECT_EQ(5000, shares.first);
    EXPECT_EQ(5000, shares.second);
    EXPECT_EQ(0, shares.third);
}

struct LevelCase
{
    const char* what;
    bool doubleZero;
    std::vector<int> rounds;
    std::map<int, int> levels; // numbers not listed: 0
};

TEST(StatisticPanelLevels, PillarsStandBetweenTheLeastAndTheMostFrequentNumber)
{
    std::vector<int> everyNumberOnce;
    for (int n = 0; n <= 36; ++n)
        everyNumberOnce.push_back(n);
    const std::vector<LevelCase> cases = {
        {"the most frequent at 100, the others in proportion", false, {17, 17, 17, 17, 5, 5, 0},
         {{17, 100}, {5, 50}, {0, 25}}},
        {"levels are cut, not rounded", false, {8, 8, 8, 9, 9}, {{8, 100}, {9, 66}}},
        {"no rounds: every level 0", false, {}, {}},
        {"every number equally often: every level 0", false, everyNumberOnce, {}},
        {"double zero: \"00\" has a pillar and counts for the least", true, everyNumberOnce, [] {
             std::map<int, int> all;
             for (int n = 0; n <= 36; ++n)
                 all[n] = 100;
             return all;
         }()},
        {"double zero: \"00\" like any number", true, {37, 37, 1}, {{37, 100}, {1, 50}}},
        {"single zero: a stray \"00\" is not counted", false, {37, 37, 1}, {{1, 100}}},
    };
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<int> levels = TRoundStatisticPanel::PillarLevels(c.rounds, c.doubleZero);
        ASSERT_EQ(c.doubleZero ? 38u : 37u, levels.size());
        for (int n = 0; n < static_cast<int>(levels.size()); ++n)
        {
            const auto expected = c.levels.find(n);
            EXPECT_EQ(expected == c.levels.end() ? 0 : expected->second, levels[static_cast<size_t>(n)])
                << "number " << n;
        }
    }
}

TEST(StatisticPanelWheel, OrderTablesAreInversesAndPillarsTurnToTheirPlaces)
{
    kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
    TestPanel panel;
    for (int position = 0; position < 37; ++position)
        EXPECT_EQ(position, panel.mNumberToPos[panel.mPosToNumbers[position]]) << position;
    for (int position = 0; position < 38; ++position)
        EXPECT_EQ(position, panel.mNumberToPos00[panel.mPosToNumbers00[position]]) << position;

    // 6 opens the single-zero wheel, 5 the double-zero wheel; zero and "00" carry their corrections.
    EXPECT_DOUBLE_EQ(7.0, TRoundStatisticPanel::PillarAngle(6, false));
    EXPECT_DOUBLE_EQ(9.738 * 27 + 7.0 + 0.5, TRoundStatisticPanel::PillarAngle(0, false));
    EXPECT_DOUBLE_EQ(9.738 * 36 + 7.0, TRoundStatisticPanel::PillarAngle(34, false));
    EXPECT_DOUBLE_EQ(4.9, TRoundStatisticPanel::PillarAngle(5, true));
    EXPECT_DOUBLE_EQ(9.473 * 9 + 4.9 - 0.75, TRoundStatisticPanel::PillarAngle(37, true));
    EXPECT_DOUBLE_EQ(9.473 * 19 + 4.9 - 0.5, TRoundStatisticPanel::PillarAngle(6, true));
}

TEST_F(StatisticPanelTest, DrawsTheRingTheGrowingPillarsTheLabelsAndTheCentre)
{
    Rounds({17, 17, 17, 17, 5, 5, 0, 6, 6});
    TestPanel& loaded = Load();
    ASSERT_EQ(100, loaded.Level(17));
    ASSERT_EQ(50, loaded.Level(5));
    ASSERT_EQ(25, loaded.Level(0));
    ASSERT_EQ(0, loaded.Level(13));

    // The pillars grow from level 0 at their own pace: after half a second they are part way up.
    DrawFor(500);
    const int halfway = loaded.Pillar(17)->GetCurrentFrame();
    EXPECT_GT(halfway, 5);
    EXPECT_LT(halfway, 100);
    // 1000 / 42 frames a second: level 100 within 4.2 s, before the 5 s are over.
    DrawFor(4300);
    EXPECT_EQ(100, loaded.Pillar(17)->GetCurrentFrame());
    EXPECT_EQ(50, loaded.Pillar(5)->GetCurrentFrame());

    const struct
    {
        int number, level;
    } pillars[] = {{17, 100}, {5, 50}, {6, 50}, {0, 25}, {13, 0}};
    for (const auto& pillar : pillars)
        EXPECT_EQ(ToString(PillarColour(pillar.level)),
                  ToString(AlongRay(TRoundStatisticPanel::PillarAngle(pillar.number, false), 160)))
            << "number " << pillar.number;
    // Level 100 reaches 370 pixels out, level 0 stops at 170.
    EXPECT_EQ(ToString(PillarColour(100)), ToString(AlongRay(TRoundStatisticPanel::PillarAngle(17, false), 360)));
    EXPECT_EQ(ToString(kRing), ToString(AlongRay(TRoundStatisticPanel::PillarAngle(13, false), 180)));
    EXPECT_EQ(ToString(kInner), ToString(AlongRay(45, 100)));
    EXPECT_EQ(ToString(kCentre), ToString(At(kCentreX, kCentreY)));
    EXPECT_EQ(ToString(kRing), ToString(At(33 + 10, 46 + 10)));
    EXPECT_EQ(ToString(SDL_Color{0, 0, 0, 255}), ToString(At(30, 40)));

    // The labels' white text on the ring, around their centres.
    int bright = 0;
    for (int y = 510 - 40; y <= 510 + 40; y += 2)
        for (int x = 93 - 20; x <= 93 + 20; x += 2)
            if (At(x, y).r > 200 && At(x, y).g > 200)
                ++bright;
    EXPECT_GT(bright, 5);

    // A quarter turn of the layer carries the pillars with it; the ring and labels stay.
    for (int step = 0; step < 9000; ++step)
        loaded.UpdateRotation();
    DrawOnBlack();
    EXPECT_EQ(ToString(PillarColour(100)),
              ToString(AlongRay(TRoundStatisticPanel::PillarAngle(17, false) + 90.0, 200)));
    EXPECT_EQ(ToString(kRing), ToString(At(33 + 10, 46 + 10)));
}

// The disc is drawn at a new turn only once its rim has moved a quarter of a pixel: over a whole turn
// of 0.01-degree steps, the drawn turn never lags by a quarter pixel or more at the rim, never runs
// ahead, and changes about once per quarter pixel (not at every step).
TEST(StatisticPanelTurn, DrawnTurnFollowsTheTurnInQuarterPixelsOfTheRim)
{
    const struct
    {
        double radius;
        int drawnTurns;
    } discs[] = {{465.0, 11686}, {100.0, 2514}, {5.0, 126}};
    for (const auto& disc : discs)
    {
        double angle = 0.0, lastDrawn = -1.0, worstLag = 0.0;
        int changes = 0;
        for (int step = 0; step < 36000; ++step, angle += 0.01)
        {
            const double drawn = TRoundStatisticPanel::DrawnAngle(angle, disc.radius);
            EXPECT_LE(drawn, angle + 1e-9) << disc.radius;
            worstLag = std::max(worstLag, (angle - drawn) * M_PI / 180.0 * disc.radius);
            if (drawn != lastDrawn)
                ++changes;
            lastDrawn = drawn;
        }
        EXPECT_LT(worstLag, TRoundStatisticPanel::kDrawnRimStep) << disc.radius;
        EXPECT_NEAR(disc.drawnTurns, changes, 2) << disc.radius;
    }
    // A disc too small to turn by a quarter pixel in one step is drawn at every step.
    EXPECT_DOUBLE_EQ(0.01, TRoundStatisticPanel::DrawnAngle(0.01, 0.2));
}

TEST_F(StatisticPanelTest, PillarsStopAnimatingFiveSecondsAfterARefresh)
{
    Rounds({17, 17, 5});
    TestPanel& loaded = Load();
    DrawFor(1000);
    const int afterOneSecond = loaded.Pillar(17)->GetCurrentFrame();
    EXPECT_GT(afterOneSecond, 15);
    EXPECT_LT(afterOneSecond, 100);

    // Past 5 s the layer keeps its picture and the pillars' clocks stand still.
    clock.Advance(5000);
    DrawFor(1000);
    EXPECT_EQ(afterOneSecond, loaded.Pillar(17)->GetCurrentFrame());

    // A refresh a minute later shows the new levels at once: the first redraw finds a long time gone.
    Rounds(Repeat(5, 4));
    clock.Advance(60000);
    Refresh();
    ASSERT_EQ(100, loaded.Level(5));
    ASSERT_EQ(40, loaded.Level(17));
    clock.Advance(20);
    DrawOnBlack();
    EXPECT_EQ(100, loaded.Pillar(5)->GetCurrentFrame());
    EXPECT_EQ(40, loaded.Pillar(17)->GetCurrentFrame());
}

// Within the 5 s after a refresh the layer is drawn again only while a pillar steps: once they all
// stand, a frame of the standing disc holds the same draws as the one before (the screen's recorder
// leaves it alone); a refresh that moves a pillar has it drawn again.
TEST_F(StatisticPanelTest, TheLayerIsDrawnAgainOnlyWhileAPillarSteps)
{
    Rounds({17, 17, 5});
    TestPanel& loaded = Load();
    auto& recorder = kivra_sdl2::TFrameRecorder::Instance();
    // True when the frame differs from the one before.
    auto frameChanged = [&] {
        clock.Advance(20);
        recorder.Begin(mWindow->renderer(), nullptr);
        DrawOnBlack();
        return recorder.Finish();
    };
    frameChanged();
    clock.Advance(80);
    EXPECT_TRUE(frameChanged()) << "the pillars grow";
    DrawFor(4200);
    ASSERT_EQ(100, loaded.Pillar(17)->GetCurrentFrame());
    frameChanged();
    EXPECT_FALSE(frameChanged()) << "the pillars stand, 4.3 s after the refresh";
    EXPECT_FALSE(frameChanged());

    Rounds(Repeat(5, 4));
    Refresh();
    ASSERT_EQ(100, loaded.Level(5));
    clock.Advance(80);
    EXPECT_TRUE(frameChanged());
    const int growing = loaded.Pillar(5)->GetCurrentFrame();
    EXPECT_GT(growing, 50);
    DrawFor(3000);
    EXPECT_EQ(100, loaded.Pillar(5)->GetCurrentFrame());
    frameChanged();
    EXPECT_FALSE(frameChanged());
    // The standing layer is the picture of the pillars at their levels.
    EXPECT_EQ(ToString(PillarColour(100)), ToString(AlongRay(TRoundStatisticPanel::PillarAngle(5, false), 360)));
    EXPECT_EQ(ToString(PillarColour(40)), ToString(AlongRay(TRoundStatisticPanel::PillarAngle(17, false), 160)));
}

// Once its pillars stand (5 s after a refresh) the layer is turned on the processor and drawn upright:
// the disc on the screen is the one the renderer's turned copy drew, at every turn (the generated
// artwork's flat colours the same; at their edges, within the rounding of the renderer's sampling).
TEST_F(StatisticPanelTest, AStandingDiscTurnedOnTheProcessorShowsTheRenderersDisc)
{
    Rounds({17, 17, 17, 17, 5, 5, 0, 6, 6, 23});
    // The layer smoothed, as the program's window makes its textures.
    struct Smoothed
    {
        Smoothed() { SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "best"); }
        ~Smoothed() { SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, nullptr); }
    } smoothed;
    // Drawn as the screen is, into a back buffer of the window's pixels.
    SDL_Renderer* renderer = mWindow->renderer();
    const std::unique_ptr<SDL_Texture, void (*)(SDL_Texture*)> screen(
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, 1000, 1000), SDL_DestroyTexture);
    auto draw = [&] {
        SDL_SetRenderTarget(renderer, screen.get());
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        panel->draw();
    };
    auto disc = [&] {
        std::vector<Uint32> pixels(931 * 930);
        const SDL_Rect at{33, 46, 931, 930};
        SDL_SetRenderTarget(renderer, screen.get());
        SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGBA32, pixels.data(), 931 * 4);
        SDL_SetRenderTarget(renderer, nullptr);
        return pixels;
    };
    for (double degrees : {0.0, 0.0154, 45.0, 90.0, 179.99})
    {
        TestPanel& loaded = Load();
        for (int step = 0; step * 0.01 + 0.005 < degrees; ++step)
            loaded.UpdateRotation();
        // The pillars grow for 5 s after the refresh (a draw 4.5 s after the first finds them standing):
        // the renderer turns the layer.
        clock.Advance(20);
        draw();
        clock.Advance(4480);
        draw();
        ASSERT_EQ(100, loaded.Pillar(17)->GetCurrentFrame());
        ASSERT_FALSE(loaded.LayerTurnedOnTheProcessor()) << degrees;
        const std::vector<Uint32> byTheRenderer = disc();
        clock.Advance(600);
        draw();
        ASSERT_TRUE(loaded.LayerTurnedOnTheProcessor()) << degrees;
        const std::vector<Uint32> onTheProcessor = disc();
        int differ = 0, most = 0;
        for (size_t i = 0; i < byTheRenderer.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
            {
                const int d = std::abs(static_cast<int>((byTheRenderer[i] >> shift) & 255u) -
                                       static_cast<int>((onTheProcessor[i] >> shift) & 255u));
                most = std::max(most, d);
                differ += d > 1 ? 1 : 0;
            }
        EXPECT_LE(most, degrees == 0.0 ? 0 : 4) << degrees << " degrees";
        EXPECT_LE(differ, 2000) << degrees << " degrees: channels differing by more than one";
    }
}

TEST_F(StatisticPanelTest, DoubleZeroWheelHas38PillarsAndItsOwnArtwork)
{
    Rounds({37, 37, 1});
    TestPanel& loaded = Load(true);
    ASSERT_NE(nullptr, loaded.Pillar(37));
    EXPECT_EQ(100, loaded.Level(37));
    EXPECT_EQ(50, loaded.Level(1));
    DrawFor(4800);
    EXPECT_EQ(100, loaded.Pillar(37)->GetCurrentFrame());
    // The double-zero ring and inner disc; the pillar of "00" in its place.
    EXPECT_EQ(ToString(SDL_Color{90, 40, 40, 255}), ToString(At(33 + 10, 46 + 10)));
    EXPECT_EQ(ToString(SDL_Color{160, 0, 160, 255}), ToString(AlongRay(45, 100)));
    EXPECT_EQ(ToString(SDL_Color{250, 128, 255, 255}),
              ToString(AlongRay(TRoundStatisticPanel::PillarAngle(37, true), 200)));
}

TEST_F(StatisticPanelTest, TurnsOnTheTaskClockOnceInTwelveMinutesAndPowerUpRefreshes)
{
    Rounds({1});
    TestPanel& loaded = Load();
    EXPECT_EQ("100.00%", loaded.Texts()["pRedPercent"]);

    const kivra_sdl2::TTimedTaskRef task = loaded.RotationTask();
    ASSERT_TRUE(task.IsAlive());
    task.Access([](kivra_sdl2::TTimedTaskHandler& handler) {
        EXPECT_EQ(20u, handler.GetInterval());
        // The label carries the interval the task really runs at.
        EXPECT_EQ("TRoundStatisticPanel::UpdateRotation, " + std::to_string(handler.GetInterval()), handler.GetName());
    });
    // Once the task has joined its set, each pass 20 ms apart turns the layer by 0.01 degrees.
    clock.Advance(21);
    db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    clock.Advance(21);
    db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    const double start = loaded.Angle();
    for (int pass = 0; pass < 4; ++pass)
    {
        clock.Advance(21);
        db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    }
    EXPECT_NEAR(start + 0.04, loaded.Angle(), 1e-9);
    clock.Advance(5);
    db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    EXPECT_NEAR(start + 0.04, loaded.Angle(), 1e-9);

    // 36000 steps of 20 ms: a full turn.
    const int done = static_cast<int>(std::lround(loaded.Angle() / 0.01));
    for (int step = done; step < 18000; ++step)
        loaded.UpdateRotation();
    EXPECT_NEAR(180.0, loaded.Angle(), 1e-6);
    for (int step = 18000; step < 36000; ++step)
        loaded.UpdateRotation();
    EXPECT_TRUE(loaded.Angle() < 0.01 + 1e-6 || loaded.Angle() > 360.0 - 0.01 - 1e-6) << loaded.Angle();
    loaded.UpdateRotation();
    EXPECT_LT(loaded.Angle(), 0.02);

    // "PowerUP" reads the statistics again.
    Rounds({2});
    db.app->GenerateAction("PowerUP", nullptr, kivra_sdl2::ACTION_ANY);
    db.app->ProcessActions();
    db.app->ExecuteActions(kivra_sdl2::ACTION_NORMAL);
    TakeAnswer();
    EXPECT_EQ("50.00%", loaded.Texts()["pRedPercent"]);
    EXPECT_EQ("50.00%", loaded.Texts()["pBlackPercent"]);

    // Gone with the panel: the task and the handler.
    panel.reset();
    db.app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    EXPECT_FALSE(task.IsAlive());
    db.app->GenerateAction("PowerUP", nullptr, kivra_sdl2::ACTION_ANY);
    db.app->ProcessActions();
    db.app->ExecuteActions(kivra_sdl2::ACTION_NORMAL);
}

TEST_F(StatisticPanelTest, WithoutACurrentWheelTheLabelsKeepTheirTexts)
{
    Rounds({1, 2, 3});
    TestPanel& loaded = Load(false, "");
    EXPECT_EQ("Red %", loaded.Texts()["pRedPercent"]);
    EXPECT_EQ("3rd12 %", loaded.Texts()["p3rd12Percent"]);
    EXPECT_EQ(11u, loaded.Children());
    // Nothing refreshed yet: the layer is not drawn into, and drawing still works.
    DrawOnBlack();
    EXPECT_EQ(ToString(kRing), ToString(At(33 + 10, 46 + 10)));
    EXPECT_EQ(ToString(kCentre), ToString(At(kCentreX, kCentreY)));
}

TEST(StatisticPanelLoad, WithoutTheDatabaseManagerNothingIsBuilt)
{
    SdlTestSession session;
    ASSERT_TRUE(session.ok());
    TestWindow window(200, 200);
    kivra_sdl2::TAppGuiModule::SetRendererStatic(window.renderer());
    TestApplication app;
    app.MakeCallerTheDrawThread();
    MyUtils::SetImageDir(GeneratedArtwork());
    {
        TestPanel panel;
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, panel.load());
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot get pDBMngr"));
        EXPECT_EQ(0u, panel.Children());
        EXPECT_EQ(nullptr, panel.Pillar(0));
        panel.UpdateData();
        panel.draw();
        EXPECT_FALSE(panel.RotationTask().IsAlive());
    }
    kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
}

} // namespace
