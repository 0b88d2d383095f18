// The VULDEK screen following the rounds of the simulated wheel: banner fades, new win numbers, the
// error overlay and restart, and the jackpot area.

#include "Layouts.h"
#include "TFrameRecorder.h"
#include "TRoundStatisticPanel.h"
#include "TScreenBillboard.h"
#include "VuldekLayoutFixture.h"

#include <algorithm>
#include <set>

using namespace vuldektest;

namespace
{

const SDL_Point kInsideDisc{300, 300};

// One 50-ms step of the banner's fade, run by the test as the task would.
void FadeStep(Layout& layout, FakeClock& clock)
{
    clock.Advance(50);
    layout.BetsStateFade();
}

// A frame of the jackpot-win intro: (6 k, 0, 200) for frame k.
bool IntroColour(SDL_Color colour)
{
    return colour.g <= 4 && std::abs(colour.b - 200) <= 4;
}

int CountOf(const std::vector<std::string>& cells, const std::string& number)
{
    return static_cast<int>(std::count(cells.begin(), cells.end(), number));
}

} // namespace

TEST(VuldekRegistration, TheEditionGetsItsLayout)
{
    TScreenBillboard::SetLayoutFactory(kivra_sdl2::VULDEK_FLAVOUR, nullptr);
    RegisterLayouts();
    EXPECT_TRUE(TScreenBillboard::HasLayout(kivra_sdl2::VULDEK_FLAVOUR));
}

TEST_F(VuldekLayoutTest, BetsOpenBannerFadesInHoldsAndFadesOutOnce)
{
    StartApplication();
    LoadLayout();
    auto* banner = layout->Find<TImageList>("pBetsState");
    WheelState state;
    state.phase = 20;
    Run(state);
    EXPECT_EQ(1, layout->betsOpened);
    state.phase = 21;
    for (int tick = 0; tick < 3; ++tick)
        Run(state);
    EXPECT_EQ(4, layout->betsOpened) << "the hook runs on every tick of the phases";
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(0, banner->getCurrentImageIndex());
    EXPECT_TRUE(layout->pBetsStateAniTask.IsEnabled());

    std::vector<int> alphas;
    for (int step = 0; step < 6; ++step)
    {
        FadeStep(*layout, clock);
        alphas.push_back(banner->alpha());
    }
    EXPECT_EQ((std::vector<int>{50, 100, 150, 200, 250, 255}), alphas);
    Draw();
    EXPECT_TRUE(Near(Pixel(kInsideDisc.x, kInsideDisc.y), kBetsOpen)) << ToString(Pixel(kInsideDisc.x, kInsideDisc.y));

    // The hold: about 3 s at full strength.
    FadeStep(*layout, clock);
    clock.Advance(2900);
    FadeStep(*layout, clock);
    EXPECT_EQ(255, banner->alpha());
    clock.Advance(100);
    alphas.clear();
    for (int step = 0; step < 6; ++step)
    {
        FadeStep(*layout, clock);
        alphas.push_back(banner->alpha());
    }
    EXPECT_EQ((std::vector<int>{205, 155, 105, 55, 5, 0}), alphas);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(-1, banner->getCurrentImageIndex());
    EXPECT_FALSE(layout->pBetsStateAniTask.IsEnabled());

    // Still phase 21: no second banner in the same phase.
    Run(state);
    EXPECT_FALSE(banner->isVisible());

    // Phase 23 clears the flag; phase 30 closes the bets and starts the bets-closed banner.
    for (int phase : {22, 23, 30})
    {
        state.phase = phase;
        Run(state);
    }
    EXPECT_EQ(1, layout->betsClosed);
    EXPECT_EQ(6, layout->betsOpened) << "phase 22 opens the bets too";
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(1, banner->getCurrentImageIndex());
    for (int step = 0; step < 6; ++step)
        FadeStep(*layout, clock);
    Draw();
    EXPECT_TRUE(Near(Pixel(kInsideDisc.x, kInsideDisc.y), kBetsClosed))
        << ToString(Pixel(kInsideDisc.x, kInsideDisc.y));
}

// The banners follow the round: one "bets open" and one "bets closed" per game, on the window, also
// for a controller that goes from 22 straight to 30, or from 20 to 22 and from 22 to 31.
TEST_F(VuldekLayoutTest, OneBannerOfEachKindPerRoundWhateverPhasesArePassed)
{
    StartApplication();
    LoadLayout();
    auto* banner = layout->Find<TImageList>("pBetsState");
    const int none = -1;
    const struct
    {
        int phase, banner;
    } steps[] = {
        {20, none}, {21, 0}, {22, none}, {30, 1}, {31, none}, {35, none}, {40, none},
        {20, none}, {21, 0}, {22, none}, {30, 1}, {31, none}, {35, none}, {40, none},
        {20, none}, {22, 0}, {31, 1}, {35, none},
    };
    int closedBanners = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.phase);
        WheelState state;
        state.phase = step.phase;
        state.win = step.phase >= 35 ? 8 : 65535;
        Run(state);
        EXPECT_EQ(step.banner, banner->isVisible() ? banner->getCurrentImageIndex() : none);
        if (step.banner == none)
            continue;
        closedBanners += step.banner == 1;
        // Fully in: the banner's colour inside the disc; then it fades out before the next state.
        for (int fade = 0; fade < 6; ++fade)
            FadeStep(*layout, clock);
        Draw();
        EXPECT_TRUE(Near(Pixel(kInsideDisc.x, kInsideDisc.y), step.banner == 0 ? kBetsOpen : kBetsClosed))
            << ToString(Pixel(kInsideDisc.x, kInsideDisc.y));
        for (int fade = 0; fade < 200 && layout->pBetsStateAniTask.IsEnabled(); ++fade)
            FadeStep(*layout, clock);
        ASSERT_FALSE(banner->isVisible());
    }
    EXPECT_EQ(3, closedBanners);
    EXPECT_EQ(3, layout->betsClosed);
}

TEST_F(VuldekLayoutTest, NewWinNumberEntersHistoryBigDisplayAndHotColumn)
{
    StartApplication();
    AddGames({4, 9, 9, 21, 21, 21});
    LoadLayout();
    auto* history = layout->Find<TNumberBar>("pHistoryNumbers");
    auto* big = layout->Find<TNumberBar>("pWinNumber");
    auto* blackShare = dynamic_cast<TGlyphLabel*>(
        layout->Find<TRoundStatisticPanel>("pStatisticsPanel")->FindComponentByName("pBlackPercent"));
    ASSERT_NE(nullptr, blackShare);
    const std::string blackBefore = blackShare->GetText();
    WheelState state;
    state.phase = 31;
    Run(state);
    EXPECT_FALSE(big->isVisible());

    AddGames({14, 14, 14, 14});  // what the controller's game wrote into the history
    state.phase = 32;
    state.win = 14;
    Run(state);
    EXPECT_EQ("14", Cells(history)[0]);
    EXPECT_EQ("21", Cells(history)[1]);
    EXPECT_TRUE(big->isVisible());
    EXPECT_EQ("14", Cells(big)[0]);
    EXPECT_EQ("14", Cells(layout->Find<TNumberBar>("pHotNumbers"))[1]) << "hot column refreshed";
    EXPECT_NE(blackBefore, blackShare->GetText()) << "the statistics disc took the new game (one black in ten)";
    Draw();
    EXPECT_TRUE(Near(Pixel(430, 440), kWinRed)) << ToString(Pixel(430, 440));

    // The big number stays a little over 9 s (the wheel's state unchanged meanwhile).
    clock.Advance(8900);
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_TRUE(big->isVisible());
    clock.Advance(200);
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_FALSE(big->isVisible()) << "the big number goes off after 9 s";

    for (int phase : {32, 40, 41})
    {
        state.phase = phase;
        Run(state);
    }
    EXPECT_EQ(1, CountOf(Cells(history), "14")) << "a number is taken once";
    EXPECT_FALSE(big->isVisible());
}

TEST_F(VuldekLayoutTest, ErrorPhaseShowsTheOverlayAndTheNumberIsTakenAgainAfterIt)
{
    StartApplication();
    LoadLayout();
    auto* history = layout->Find<TNumberBar>("pHistoryNumbers");
    WheelState state;
    state.phase = 40;
    state.win = 17;
    Run(state);
    ASSERT_EQ(1, CountOf(Cells(history), "17"));

    state.phase = 55;
    Run(state);
    Run(state);
    EXPECT_TRUE(layout->Find<TGlyphLabel>("plErrorMessage")->isVisible());
    EXPECT_EQ(0, layout->Find<TImageList>("pilStatusMessage")->getCurrentImageIndex());
    Draw();
    EXPECT_TRUE(Near(Pixel(5, 5), kErrorPicture)) << ToString(Pixel(5, 5));

    state.phase = 40;
    Run(state);
    EXPECT_EQ(2, CountOf(Cells(history), "17"));
    EXPECT_FALSE(layout->Find<TGlyphLabel>("plErrorMessage")->isVisible());
    EXPECT_EQ(-1, layout->Find<TImageList>("pilStatusMessage")->getCurrentImageIndex());
}

// The wheel's restart and shut-down phases.
class VuldekRestartTest : public VuldekLayoutTest, public testing::WithParamInterface<int>
{
};

TEST_P(VuldekRestartTest, PhaseHoldsTheScreenOneMinuteWhileFramesGoOnThenRestarts)
{
    StartApplication();
    LoadLayout();
    WheelState state;
    state.phase = GetParam();
    Report(state);

    ExpectRestartAfterAHeldMinute();
    EXPECT_FALSE(layout->Find<TGlyphLabel>("plErrorMessage")->isVisible()) << "nothing else of the tick ran";
}

INSTANTIATE_TEST_SUITE_P(WheelRestarts, VuldekRestartTest, testing::Values(100, 101, 106, 107));

TEST_F(VuldekLayoutTest, GoldGameShowsLuckyNumberAndAHintWhileBetsAreOpen)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    Set("JACKPOT_AVAILABLE", "1");
    Set("J_LEVEL1_LUCKY_WHILE_BETS_OPEN", "2");
    LoadLayout();
    ASSERT_EQ(2, layout->ShowLuckyNumberHint[0]);
    auto* hint = layout->Find<TImageList>("pJackpotHint");
    auto* lucky = layout->Find<TNumberBar>("pLuckyNumber");
    auto* announce = layout->Find<TSpriteAnimation>("pJackpotGold");
    WheelState state;
    state.jackpotGame = 1;
    state.lucky = 7;
    state.phase = 20;
    std::set<int> chosen;
    for (int tick = 0; tick < 40; ++tick)
    {
        Run(state);
        chosen.insert(hint->getCurrentImageIndex());
    }
    EXPECT_EQ((std::set<int>{0, 3, 6, 8}), chosen) << "chosen anew on each tick of phase 20";
    EXPECT_TRUE(lucky->isVisible());
    EXPECT_EQ("7", Cells(lucky)[0]);
    EXPECT_TRUE(announce->isVisible()) << "announced while bets are open";

    state.phase = 21;
    Run(state);
    const int kept = hint->getCurrentImageIndex();
    for (int tick = 0; tick < 5; ++tick)
        Run(state);
    EXPECT_EQ(kept, hint->getCurrentImageIndex());

    state.phase = 30;
    Run(state);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(-1, hint->getCurrentImageIndex());

    state.jackpotGame = 0;
    Run(state);
    EXPECT_FALSE(lucky->isVisible());
    EXPECT_FALSE(announce->isVisible());
}

TEST_F(VuldekLayoutTest, NoHintForASilverGameOfAGoldOnlySettingNorForZero)
{
    struct Case
    {
        int game;
        int lucky;
    };
    StartApplication();
    Set("JACKPOT_ENABLE", "2");
    Set("J_LEVEL1_LUCKY_WHILE_BETS_OPEN", "2");
    Set("J_LEVEL2_LUCKY_WHILE_BETS_OPEN", "1");
    LoadLayout();
    auto* hint = layout->Find<TImageList>("pJackpotHint");
    for (const Case& c : {Case{2, 7}, Case{1, 0}})
    {
        WheelState state;
        state.jackpotGame = c.game;
        state.lucky = c.lucky;
        state.phase = 20;
        Run(state);
        EXPECT_EQ(-1, hint->getCurrentImageIndex()) << c.game << " " << c.lucky;
    }
}

TEST_F(VuldekLayoutTest, AnnounceAnimationsFollowTheGameAndTheAnnouncedLevels)
{
    struct Step
    {
        int phase;
        int game;
        bool gold;
        bool silver;
    };
    // Gold is not announced while bets are open, silver is; bets closed announce every level.
    const Step steps[] = {
        {20, 2, false, true},  // a silver game while bets are open
        {20, 1, false, true},  // a gold game not announced yet: both stay as they were
        {20, 3, false, true},  // a bronze game: both stay
        {30, 1, true, false},  // bets closed: the gold game is announced
        {30, 2, false, true},
        {30, 0, false, false}, // no jackpot game
    };
    StartApplication();
    Set("JACKPOT_ENABLE", "2");
    Set("JACKPOT_AVAILABLE", "2");
    Set("J_LEVEL1_LUCKY_WHILE_BETS_OPEN", "0");
    Set("J_LEVEL2_LUCKY_WHILE_BETS_OPEN", "1");
    LoadLayout();
    auto* gold = layout->Find<TSpriteAnimation>("pJackpotGold");
    auto* silver = layout->Find<TSpriteAnimation>("pJackpotSilver");
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.phase) + " " + std::to_string(step.game));
        WheelState state;
        state.phase = step.phase;
        state.jackpotGame = step.game;
        Run(state);
        EXPECT_EQ(step.gold, gold->isVisible());
        EXPECT_EQ(step.silver, silver->isVisible());
    }
}

TEST_F(VuldekLayoutTest, LevelsTakeTurnsOnTheMinimumBetLine)
{
    struct Case
    {
        const char* levels;
        std::vector<std::string> turns;
    };
    const std::string gold = "GOLD JACKPOT MIN BET: " + MyUtils::currency2string(5.0) + " EUR";
    const std::string silver = "SILVER JACKPOT MIN BET: " + MyUtils::currency2string(2.0) + " EUR";
    // The screen has the pots of gold and silver only: with more levels played the line still
    // takes turns between those two, never offering a bronze jackpot it does not show.
    const Case cases[] = {{"2", {gold, silver, gold, silver}},
                          {"3", {gold, silver, gold, silver}},
                          {"4", {gold, silver, gold, silver}}};
    StartApplication();
    Set("J_DISPLAY_SHOW_CURRENCY_SIGN", "1");
    Set("BILL_CURRENCY", "EUR");
    Set("J_LEVEL1_MIN_BET_CENTS", "500");
    Set("J_LEVEL2_MIN_BET_CENTS", "200");
    Set("J_LEVEL3_MIN_BET_CENTS", "100");
    WheelState state;
    state.phase = 40;
    Report(state);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levels);
        Set("JACKPOT_ENABLE", c.levels);
        layout.reset();
        LoadLayout();
        auto* line = layout->Find<TGlyphLabel>("pJackpotMinBet");
        EXPECT_EQ("JACKPOT MIN BET: " + MyUtils::currency2string(5.0) + " EUR", line->GetText());
        // The wheel's state stays as reported: the ticks run without waiting for new polls.
        EXPECT_EQ(0, layout->UpdateGraphics());
        EXPECT_EQ(c.turns[0], line->GetText());
        for (size_t turn = 1; turn < c.turns.size(); ++turn)
        {
            clock.Advance(4900);
            EXPECT_EQ(0, layout->UpdateGraphics());
            EXPECT_EQ(c.turns[turn - 1], line->GetText()) << "a level stays for 5 s";
            clock.Advance(200);
            EXPECT_EQ(0, layout->UpdateGraphics());
            EXPECT_EQ(c.turns[turn], line->GetText());
        }
    }
}

TEST_F(VuldekLayoutTest, PotsRollUpAndJumpDown)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "2");
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    WheelState state;
    state.phase = 40;
    state.pots[0] = 10000;
    state.pots[1] = 2000;
    Report(state);
    LoadLayout();
    TControlCyphers2* const counters[2] = {layout->Find<TControlCyphers2>("pControlCypherGold"),
                                           layout->Find<TControlCyphers2>("pControlCypherSilver")};
    Draw();
    ASSERT_EQ(10000, counters[0]->DisplayedNumber());
    ASSERT_EQ(2000, counters[1]->DisplayedNumber());

    state.pots[0] = 10500;
    state.pots[1] = 2400;  // near enough to roll the whole way
    Run(state);
    Draw();
    for (int level = 0; level < 2; ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(state.pots[level], counters[level]->GetTargetNumber());
        EXPECT_LT(counters[level]->DisplayedNumber(), state.pots[level]) << "going up rolls";
    }

    state.pots[0] = 300;
    state.pots[1] = 100;
    Run(state);
    Draw();
    for (int level = 0; level < 2; ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(state.pots[level], counters[level]->GetTargetNumber());
        EXPECT_EQ(state.pots[level], counters[level]->DisplayedNumber()) << "going down jumps";
    }
}

TEST_F(VuldekLayoutTest, SilverWinShowsTheWinPresentation)
{
    StartApplication();
    LoadLayout();
    auto* win = layout->Find<TJackpotWinPanel>("pJackpotWinPanel");
    ASSERT_NE(nullptr, win);
    EXPECT_FALSE(win->isVisible());
    WheelState state;
    state.phase = 40;
    state.status[1] = "WIN";
    Run(state);
    EXPECT_TRUE(win->isVisible());
}

TEST_F(VuldekLayoutTest, TheTasksDriveTheUpdateAndTheBannerFadeOnTheTickClock)
{
    StartApplication();
    LoadLayout();
    auto* banner = layout->Find<TImageList>("pBetsState");
    WheelState state;
    state.phase = 21;
    Report(state);

    // Alpha after each change of the banner, with the tick of the change.
    struct Change
    {
        Uint32 at;
        int alpha;
    };
    std::vector<Change> changes;
    int last = banner->alpha();
    bool everShown = false;
    const Uint32 start = clock.Now();
    for (int step = 0; step < 600; ++step)
    {
        RunDrawTasksFor(10);
        everShown = everShown || banner->isVisible();
        if (banner->alpha() != last && banner->isVisible())
        {
            last = banner->alpha();
            changes.push_back({clock.Now() - start, last});
        }
        if (everShown && !banner->isVisible())
            break;
    }
    ASSERT_TRUE(everShown) << "the update task started the banner";
    ASSERT_FALSE(banner->isVisible()) << "the banner faded out";
    EXPECT_FALSE(layout->pBetsStateAniTask.IsEnabled());
    EXPECT_EQ(-1, banner->getCurrentImageIndex());

    std::vector<int> alphas;
    for (const Change& change : changes)
        alphas.push_back(change.alpha);
    // The start (alpha 0), the fade-in, the hold and the fade-out.
    EXPECT_EQ((std::vector<int>{0, 50, 100, 150, 200, 250, 255, 205, 155, 105, 55, 5}), alphas);
    ASSERT_EQ(12u, changes.size());
    for (size_t k = 1; k < changes.size(); ++k)
        if (k != 7)
        {
            EXPECT_GT(changes[k].at - changes[k - 1].at, 50u) << "one step every 50 ms, step " << k;
            EXPECT_LE(changes[k].at - changes[k - 1].at, 70u) << "step " << k;
        }
    // The hold: more than 3 s at full strength, counted from the first step after the fade-in.
    EXPECT_GT(changes[7].at - changes[6].at, TBillboardPanelVULDEK::kBannerHoldMs + 50);
    EXPECT_LT(changes[7].at - changes[6].at, TBillboardPanelVULDEK::kBannerHoldMs + 200);
    EXPECT_GE(layout->betsOpened, 15) << "the update ran every 200 ms and called the hook on each tick";

    // The same phase goes on: no second banner.
    RunDrawTasksFor(1000);
    EXPECT_FALSE(banner->isVisible());

    // The layout's tasks leave with it.
    const void* gone = layout.get();
    ASSERT_NE(nullptr, app->GetTimedTask(gone));
    layout.reset();
    app->ProcessTasks(kivra_sdl2::TASK_DRAW);
    EXPECT_EQ(nullptr, app->GetTimedTask(gone));
}

TEST_F(VuldekLayoutTest, CountdownRingWalksToTheTimeLeftAtThePhasesRate)
{
    StartApplication();
    LoadLayout();
    auto* ring = layout->Find<TSpriteAnimation>("pProgressBar");
    ASSERT_EQ(10, ring->GetNumFrames());
    const SDL_Point ringBlock{33 + 5, 46 + 5};

    // Reports the state, lets the ring catch up with the clock, then runs the update: the ring's
    // steps from here on count only the clock moved by the test.
    auto update = [&](const WheelState& state) {
        Report(state);
        Draw();
        EXPECT_EQ(0, layout->UpdateGraphics());
    };
    auto drawAfter = [&](Uint32 ms) {
        clock.Advance(ms);
        Draw();
        return ring->GetCurrentFrame();
    };

    // A ring step may carry a fraction of a frame over from earlier draws: counts are within one.
    WheelState state;
    state.phase = 22;  // 15 frames per second
    state.timeLeft = 100;
    update(state);
    EXPECT_EQ(0, drawAfter(1000)) << "full time left: the first frame";
    state.timeLeft = 0;
    update(state);
    const int slow = drawAfter(200);
    EXPECT_GE(slow, 2);
    EXPECT_LE(slow, 4);
    EXPECT_TRUE(Near(Pixel(ringBlock.x, ringBlock.y), SDL_Color{0, static_cast<Uint8>(20 * slow), 250, 255}))
        << ToString(Pixel(ringBlock.x, ringBlock.y));
    EXPECT_EQ(9, drawAfter(1000)) << "no time left: the last frame";

    state.phase = 40;  // 300 frames per second
    state.timeLeft = 100;
    update(state);
    EXPECT_EQ(0, drawAfter(40));
    state.timeLeft = 50;
    update(state);
    const int fast = drawAfter(10);
    EXPECT_GE(fast, 2);
    EXPECT_LE(fast, 4);
    EXPECT_EQ(5, drawAfter(100)) << "half the time left: the middle frame, and no further";
}

TEST_F(VuldekLayoutTest, ControllerErrorPhasesShowTheErrorOverlay)
{
    struct Case
    {
        int phase;
        bool overlay;
    };
    const Case cases[] = {{0, true}, {51, true}, {71, true}, {99, true}, {50, false}, {40, false}, {1, false}};
    StartApplication();
    LoadLayout();
    auto* text = layout->Find<TGlyphLabel>("plErrorMessage");
    auto* picture = layout->Find<TImageList>("pilStatusMessage");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.phase);
        WheelState state;
        state.phase = c.phase;
        Run(state);
        EXPECT_EQ(c.overlay, text->isVisible());
        EXPECT_EQ(c.overlay ? 0 : -1, picture->getCurrentImageIndex());
        Draw();
        EXPECT_EQ(c.overlay, Near(Pixel(5, 5), kErrorPicture)) << ToString(Pixel(5, 5));
    }
}

TEST_F(VuldekLayoutTest, LostConnectionShowsTheErrorOverlayUntilTheWheelAnswersAgain)
{
    StartApplication();
    LoadLayout();
    auto* text = layout->Find<TGlyphLabel>("plErrorMessage");
    WheelState state;
    state.phase = 40;
    state.win = 12;
    Run(state);
    ASSERT_FALSE(text->isVisible());

    sim.SetRefuse(true);
    ASSERT_TRUE(AdvanceUntil([&] { return cvclientdrv::GamePhase(Client()) == 71; }));
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(-1, layout->mWinNum);

    sim.SetRefuse(false);
    Run(state);
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(2, CountOf(Cells(layout->Find<TNumberBar>("pHistoryNumbers")), "12"))
        << "the number reported after the loss is taken as new";
}

TEST_F(VuldekLayoutTest, WithoutACurrentWheelTheScreenShowsNoGameAndNoError)
{
    StartApplication("", EVERYTHING, "OFFLINE");
    Set("JACKPOT_ENABLE", "2");
    Set("JACKPOT_AVAILABLE", "2");
    LoadLayout();
    EXPECT_TRUE(layout->mWinHistory.empty());
    layout->LoadHotCold();
    SettleDatabase();
    EXPECT_EQ((std::vector<std::string>{"", "", "", "", ""}), Cells(layout->Find<TNumberBar>("pHotNumbers")));
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_FALSE(layout->Find<TGlyphLabel>("plErrorMessage")->isVisible());
    EXPECT_FALSE(layout->Find<TNumberBar>("pLuckyNumber")->isVisible());
    EXPECT_FALSE(layout->Find<TSpriteAnimation>("pJackpotGold")->isVisible());
    EXPECT_FALSE(layout->Find<TSpriteAnimation>("pJackpotSilver")->isVisible());
    // No wheel, no amount read: the counters show nothing.
    EXPECT_FALSE(layout->Find<TControlCyphers2>("pControlCypherGold")->HasValue());
    EXPECT_FALSE(layout->Find<TControlCyphers2>("pControlCypherSilver")->HasValue());
    EXPECT_FALSE(layout->Find<TJackpotWinPanel>("pJackpotWinPanel")->isVisible());
    Draw();
    clock.Advance(1000);
    Draw();
    EXPECT_EQ(9, layout->Find<TSpriteAnimation>("pProgressBar")->GetCurrentFrame()) << "the ring's last frame";
}

// A wheel that comes online after the start: its history and its hot and cold numbers are read then,
// not only at its next number.
TEST_F(VuldekLayoutTest, AWheelThatComesOnlineAfterTheStartHasItsRoundsReadAtOnce)
{
    StartApplication("", EVERYTHING, "OFFLINE");
    AddGames({4, 9, 21, 21});
    LoadLayout();
    auto* history = layout->Find<TNumberBar>("pHistoryNumbers");
    auto* hot = layout->Find<TNumberBar>("pHotNumbers");
    EXPECT_EQ("", Cells(history)[0]);
    ASSERT_TRUE(BringTheWheelOnline());
    WheelState waiting;
    waiting.phase = 22;
    waiting.history = {};
    Run(waiting);
    const std::vector<std::string> cells = Cells(history);
    EXPECT_EQ((std::vector<std::string>{"21", "21", "9", "4"}), std::vector<std::string>(cells.begin(), cells.begin() + 4));
    const std::vector<std::string> hotCells = Cells(hot);
    EXPECT_NE(hotCells.end(), std::find(hotCells.begin(), hotCells.end(), "21")) << "the hot column is read";
}

TEST_F(VuldekLayoutTest, JackpotWinOfGoldOrSilverShowsThePresentationOverEverythingUntilTheStatusChanges)
{
    struct Case
    {
        const char* gold;
        const char* silver;
        const char* bronze;
        bool shown;
    };
    const Case cases[] = {{"WIN", "ACTIVE", "ACTIVE", true},
                          {"ACTIVE", "WIN", "ACTIVE", true},
                          {"ACTIVE", "ACTIVE", "WIN", false}};
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    LoadLayout();
    auto* win = layout->Find<TJackpotWinPanel>("pJackpotWinPanel");
    ASSERT_NE(nullptr, win);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.gold) + " " + c.silver + " " + c.bronze);
        WheelState state;
        state.phase = 40;
        state.status[0] = c.gold;
        state.status[1] = c.silver;
        state.status[2] = c.bronze;
        Run(state);
        EXPECT_EQ(c.shown, win->isVisible());
        if (!c.shown)
            continue;
        // The intro's first frame: a block of the full-screen animation, over the jackpot area.
        Draw();
        EXPECT_TRUE(IntroColour(Pixel(900, 120))) << ToString(Pixel(900, 120));

        state.status[0] = "ACTIVE";
        state.status[1] = "ACTIVE";
        Run(state);
        int frames = 0;
        while (win->isVisible() && frames < 40)
        {
            clock.Advance(20);
            Draw();
            ++frames;
        }
        EXPECT_FALSE(win->isVisible()) << "the presentation fades out and ends";
        EXPECT_FALSE(IntroColour(Pixel(900, 120))) << ToString(Pixel(900, 120));
        Run(state);
        EXPECT_FALSE(win->isVisible()) << "and does not come back";
    }
}

// Drawn as the program draws its frames (recorded into a back buffer, drawn again only where they
// changed, copied into the window), the presentation covers its place at every frame while the disc
// under it turns and its animation steps.
TEST_F(VuldekLayoutTest, TheWinPresentationCoversItsPlaceInEveryFrameTheProgramDraws)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    LoadLayout();
    auto* win = layout->Find<TJackpotWinPanel>("pJackpotWinPanel");
    ASSERT_NE(nullptr, win);
    SDL_Renderer* renderer = window->renderer();
    SDL_Texture* backBuffer = SDL_CreateTexture(renderer, SDL_GetWindowPixelFormat(window->window()),
                                                SDL_TEXTUREACCESS_TARGET, 1920, 1080);
    ASSERT_NE(nullptr, backBuffer);
    kivra_sdl2::TFrameRecorder& recorder = kivra_sdl2::TFrameRecorder::Instance();
    auto frame = [&] {
        layout->drawLogic();
        SDL_SetRenderTarget(renderer, backBuffer);
        recorder.Begin(renderer, backBuffer);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        layout->draw();
        recorder.Finish();
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetTextureBlendMode(backBuffer, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, backBuffer, nullptr, nullptr);
    };
    recorder.RedrawNext();
    frame();
    WheelState state;
    state.phase = 40;
    state.status[0] = "WIN";
    Run(state);
    ASSERT_TRUE(win->isVisible());
    // The presentation's place (880, 100, 160 x 90) reaches past the disc (which ends at x = 964).
    const SDL_Point inside{1000, 120};
    int introFrames = 0, loopFrames = 0;
    // (The intro's 40 frames take 1.7 s.)
    for (int step = 0; step < 55; ++step)
    {
        RunDrawTasksFor(40);
        frame();
        const SDL_Color pixel = Pixel(inside.x, inside.y);
        const bool loop = pixel.r <= 4 && pixel.b <= 4 && pixel.g >= 96;
        ASSERT_TRUE(IntroColour(pixel) || loop) << "frame " << step << ": " << ToString(pixel);
        (loop ? loopFrames : introFrames)++;
    }
    EXPECT_GT(introFrames, 0);
    EXPECT_GT(loopFrames, 0);
    SDL_DestroyTexture(backBuffer);
}

TEST_F(VuldekLayoutTest, NoErrorScreenBeforeTheControllersFirstReply)
{
    ExpectNoErrorBeforeTheFirstReply(1920, 1080);
}

// A round as the screen shows it, state by state: the banner of the bets' state, the big number and
// the newest history cell from the result on, the win presentation while a level reads "WIN" and the
// error overlay only in the error phase.
TEST_F(VuldekLayoutTest, EveryStateOfARoundOnScreen)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "2");
    AddGames({4, 9, 21});
    LoadLayout();
    auto* banner = layout->Find<TImageList>("pBetsState");
    auto* big = layout->Find<TNumberBar>("pWinNumber");
    auto* win = layout->Find<TJackpotWinPanel>("pJackpotWinPanel");
    ASSERT_TRUE(banner && big && win);
    const struct Step
    {
        const char* state;
        int phase, win;
        const char* gold;
        const char* silver;
        int banner;
        bool bigNumber, winShown, error;
    } steps[] = {
        {"starting", 20, 65535, "ACTIVE", "ACTIVE", -1, false, false, false},
        {"bets open", 21, 65535, "ACTIVE", "ACTIVE", 0, false, false, false},
        {"bets running", 23, 65535, "ACTIVE", "ACTIVE", -1, false, false, false},
        {"bets closed", 30, 65535, "ACTIVE", "ACTIVE", 1, false, false, false},
        {"spinning", 31, 65535, "ACTIVE", "ACTIVE", -1, false, false, false},
        {"result", 35, 17, "ACTIVE", "ACTIVE", -1, true, false, false},
        {"silver won", 40, 17, "ACTIVE", "WIN", -1, true, true, false},
        {"win ended", 40, 17, "ACTIVE", "ACTIVE", -1, true, false, false},
        {"gold won", 40, 17, "WIN", "ACTIVE", -1, true, true, false},
        {"error", 60, 65535, "ACTIVE", "ACTIVE", -1, true, false, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.state);
        if (step.phase == 35)
            AddGames({17}); // what the controller's game wrote into the history
        WheelState state;
        state.phase = step.phase;
        state.win = step.win;
        state.status[0] = step.gold;
        state.status[1] = step.silver;
        Run(state);
        EXPECT_EQ(step.banner, banner->getCurrentImageIndex());
        // The banner fades in, holds and fades out before the next state.
        for (int fade = 0; fade < 200 && layout->pBetsStateAniTask.IsEnabled(); ++fade)
            FadeStep(*layout, clock);
        EXPECT_EQ(step.bigNumber, big->isVisible());
        // An ended win fades out over the next frames (20 of alpha a frame).
        for (int frame = 0; frame < 20 && !step.winShown && win->isVisible(); ++frame)
            Draw();
        EXPECT_EQ(step.winShown, win->isVisible());
        Draw();
        if (step.bigNumber && !step.winShown && !step.error)
        {
            EXPECT_TRUE(Near(Pixel(430, 440), SDL_Color{10, 10, 10, 255})) << "17 is black: " << ToString(Pixel(430, 440));
            // The newest history cell, at (23, 1000), 71 x 71.
            EXPECT_TRUE(Near(Pixel(26, 1006), kBigBlack)) << ToString(Pixel(26, 1006));
        }
        EXPECT_EQ(step.error, Near(Pixel(5, 5), kErrorPicture)) << ToString(Pixel(5, 5));
    }
}

// Started while the current game's number is recorded already: the history read at the start holds
// it, and the first update in the result phase does not add it to the bar a second time.
TEST_F(VuldekLayoutTest, AStartInTheResultPhaseShowsTheNumberOnce)
{
    RecordTheCurrentGame({4, 9, 21}, 14);
    LoadLayout();
    auto* history = layout->Find<TNumberBar>("pHistoryNumbers");
    ASSERT_EQ("14", Cells(history)[0]);
    WheelState result;
    result.phase = 35;
    result.win = 14;
    Run(result);
    EXPECT_EQ(1, CountOf(Cells(history), "14"));
    EXPECT_EQ("21", Cells(history)[1]);
    Draw();
    // The newest cell shows a red number, the one before it a red one too (21), the third a black (9).
    EXPECT_TRUE(Near(Pixel(26, 1006), kBigRed)) << ToString(Pixel(26, 1006));
    // The number big in the disc all the same: it is the round's.
    EXPECT_TRUE(layout->Find<TNumberBar>("pWinNumber")->isVisible());
}

// The database's first history answer 3 s late: the wheel's own short history shows meanwhile, or
// nothing when the wheel has none, and the answer takes the bar when it comes.
class VuldekLateHistory : public VuldekLayoutTest
{
protected:
    void ShowsMeanwhileThenTheAnswer(const std::vector<int>& wheelHistory, const std::string& meanwhile)
    {
        auto hold = HoldTheDatabaseForTheLoad({4, 9, 21}, wheelHistory);
        LoadLayout();
        auto* history = layout->Find<TNumberBar>("pHistoryNumbers");
        EXPECT_EQ(0, layout->UpdateGraphics());
        clock.Advance(TBillboardPanel::kDatabaseAnswerMs + 1);
        EXPECT_EQ(0, layout->UpdateGraphics());
        EXPECT_EQ(meanwhile, Cells(history)[0]);
        EXPECT_EQ("", Cells(history)[1]);
        clock.Advance(2000);
        EXPECT_EQ(0, layout->UpdateGraphics());
        hold.reset();
        SettleDatabase();
        EXPECT_EQ(0, layout->UpdateGraphics());
        const std::vector<std::string> cells = Cells(history);
        EXPECT_EQ((std::vector<std::string>{"21", "9", "4"}),
                  std::vector<std::string>(cells.begin(), cells.begin() + 3));
    }
};

TEST_F(VuldekLateHistory, AfterTheWheelsHistoryOfOneNumber) { ShowsMeanwhileThenTheAnswer({21}, "21"); }

TEST_F(VuldekLateHistory, AfterAnEmptyBarWhenTheWheelReportsNoHistory) { ShowsMeanwhileThenTheAnswer({}, ""); }

