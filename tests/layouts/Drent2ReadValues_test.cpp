// The DRENT2 screen shows only what it read: nothing of the controller's values before its first
// reply, and the database's hot and cold numbers and percentages not after they went out of date.

#include "Drent2LayoutFixture.h"
#include "DatabaseHold.h"
#include "DrawnPixels.h"

#include <tuple>
#include <utility>

using namespace drent2test;

namespace
{

const char* const kCounters[] = {"pControlCypher Gold", "pControlCypher Silver", "pControlCypher Bronze"};

class Drent2ReadValuesTest : public Drent2LayoutTest
{
protected:
    bool DrawsNothing(TGuiComponent* component)
    {
        return layouttest::DrawsNothing(window->renderer(), component, [this] { Draw(); });
    }
};

// The wheel in a phase, with its win number (65535: none).
WheelState InPhase(int phase, int win = 65535)
{
    WheelState state;
    std::tie(state.phase, state.win) = std::make_pair(phase, win);
    return state;
}

} // namespace

// Before the controller's first reply (and when the first try to reach it fails) no lucky number and
// no amount: the counters draw nothing. The first reply brings both.
TEST_F(Drent2ReadValuesTest, NothingOfTheControllerBeforeItsFirstReply)
{
    sim.SetRefuse(true);
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    CentCredits();
    LoadLayout();
    const struct
    {
        const char* when;
        int phase;
    } waits[] = {{"no reply yet", 72}, {"the first try failed", 71}};
    for (const auto& wait : waits)
    {
        SCOPED_TRACE(wait.when);
        ASSERT_TRUE(AdvanceUntil([&] { return cvclientdrv::GamePhase(Client()) == wait.phase; }));
        for (int frame = 0; frame < 3; ++frame)
        {
            EXPECT_EQ(0, layout->UpdateGraphics());
            clock.Advance(20);
        }
        EXPECT_EQ(-1, layout->List("pilLuckyNumber")->getCurrentImageIndex());
        // (A failed try puts the error screen over everything.)
        if (wait.phase == 72)
        {
            EXPECT_EQ(kShowsBackground, PlaceShowsAfterDraw("pilLuckyNumber"));
        }
        for (const char* name : kCounters)
        {
            TControlCyphers2* counter = layout->Counter(name);
            ASSERT_NE(nullptr, counter) << name;
            EXPECT_FALSE(counter->HasValue()) << name;
            EXPECT_TRUE(DrawsNothing(counter)) << name;
        }
        Draw();
        layouttest::KeepShot(window->renderer(), "drent2-before-first-reply-" + std::to_string(wait.phase));
    }

    sim.SetRefuse(false);
    WheelState first = Pots(12300, 5000, 700);
    first.jackpotGame = 1;
    Run(first);
    EXPECT_EQ(7, PlaceShowsAfterDraw("pilLuckyNumber"));
    for (int level = 0; level < 3; ++level)
    {
        TControlCyphers2* counter = layout->Counter(kCounters[level]);
        counter->drawLogic();
        EXPECT_EQ(first.pots[level], counter->GetDisplayedNumberNotMultiplied()) << kCounters[level];
        EXPECT_FALSE(DrawsNothing(counter)) << kCounters[level];
    }
    Draw();
    layouttest::KeepShot(window->renderer(), "drent2-first-reply");
}

// A value that was not read leaves its place empty (the captions stay), in every edition of the
// layout: bet limits stored nowhere, and the percentages of a wheel without a single game (there is
// no percentage then, not 100 % red and odd). The first game's round brings the percentages.
TEST_F(Drent2ReadValuesTest, NoLimitsStoredAndNoGamesLeaveTheirPlacesEmpty)
{
    const struct
    {
        const char* edition;
        int w, h;
        const char* doubleZero;
    } editions[] = {{"DRENT2", 1280, 720, "1"}, {"TAVRUNE", 1280, 720, "0"}, {"MIRVANO", 1920, 1080, "0"}};
    const char* const values[] = {"plMaxBet", "plMinBet", "plRedStat", "plGreenStat",
                                  "plBlackStat", "plOddStat", "plZeroStat", "plEventStat"};
    StartApplication();
    CentCredits();
    for (const auto& edition : editions)
    {
        SCOPED_TRACE(edition.edition);
        probe.Execute("DELETE FROM GAMES");
        Set("IS_DOUBLE_ZERO", edition.doubleZero);
        Report(InPhase(20));
        LoadLayout(edition.w, edition.h);
        EXPECT_EQ(0, layout->UpdateGraphics());
        for (const char* value : values)
        {
            EXPECT_EQ("", layout->Label(value)->GetText()) << value;
            EXPECT_TRUE(DrawsNothing(layout->Label(value))) << value;
        }
        for (const char* caption : {"plMaxBetLabel", "plMinBetLabel", "plRedStatLabel", "plOddStatLabel"})
            EXPECT_FALSE(DrawsNothing(layout->Label(caption))) << caption;
        Draw();
        layouttest::KeepShot(window->renderer(), std::string("drent2-nothing-read-") + edition.edition);

        AddGames({1});
        Run(InPhase(35, 1));
        EXPECT_EQ(MyUtils::currency2string(100.0) + "%", layout->Label("plRedStat")->GetText());
        EXPECT_EQ(MyUtils::currency2string(0.0) + "%", layout->Label("plBlackStat")->GetText());
        EXPECT_FALSE(DrawsNothing(layout->Label("plRedStat")));
        EXPECT_EQ("", layout->Label("plMinBet")->GetText()) << "the limits are read once, at the start";
    }
}

// A database that does not answer: the hot and cold numbers and the percentages stay for
// TReadFreshness::kCurrentForMs after the first unanswered read, then leave the screen (the
// history follows the wheel). The held read's answer is applied as soon as it comes, however late,
// whether the worker's queue was held with the link kept or the link was cut and made again; the
// next round is read again.
TEST_F(Drent2ReadValuesTest, DatabaseValuesLeaveTheScreenWhenOutOfDateAndComeBack)
{
    const struct
    {
        const char* how;
        bool linkCut;
    } ways[] = {{"the queue was held, the link kept", false}, {"the link was cut and made again", true}};
    StartApplication();
    const uint32_t timeLimit = Manager()->TaskTimeLimitMs;
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.how);
        // The worker's watchdog takes a call that runs past its limit for a dead link.
        Manager()->TaskTimeLimitMs = way.linkCut ? timeLimit : 24u * 3600 * 1000;
        probe.Execute("DELETE FROM GAMES");
        AddGames({1, 2, 3, 4, 5, 6, 6});
        Report(WheelState{});
        LoadLayout();
        const std::string red = layout->Label("plRedStat")->GetText();
        ASSERT_FALSE(red.empty());
        ASSERT_EQ(6, PlaceShowsAfterDraw("pilHotNumber_0"));

        auto hold = std::make_unique<DatabaseHold>(Manager());
        const uint64_t epoch = Manager()->LinkEpoch();
        WheelState drawn = InPhase(35, 17);
        drawn.history = {17, 6, 6, 5, 4, 3, 2, 1};
        WalkDatabaseAwaySteps(drawn, layouttest::DatabaseAwaySteps(), [&](const layouttest::AwayStep& step) {
            EXPECT_EQ(step.shown ? red : "", layout->Label("plRedStat")->GetText());
            EXPECT_EQ(step.shown ? 6 : kShowsBackground, PlaceShowsAfterDraw("pilHotNumber_0"));
            EXPECT_EQ(step.shown, PlaceShows("pilColdNumber_0") != kShowsBackground);
            EXPECT_EQ(17, PlaceShows("pilLastHistoryNumber")) << "the history follows the wheel";
            layouttest::KeepShot(window->renderer(),
                                 std::string("drent2-database-away-") + (step.shown ? "shown" : "hidden"));
        });

        AddGames({17});
        hold.reset();
        if (way.linkCut)
        {
            ASSERT_TRUE(AdvanceUntil([&] { return Manager()->Connected() && Manager()->LinkEpoch() != epoch; }));
        }
        EXPECT_EQ(0, layout->UpdateGraphics());
        SettleDatabase();
        EXPECT_EQ(0, layout->UpdateGraphics());
        EXPECT_FALSE(layout->Label("plRedStat")->GetText().empty());
        EXPECT_EQ(6, PlaceShowsAfterDraw("pilHotNumber_0"));
        EXPECT_NE(kShowsBackground, PlaceShows("pilColdNumber_0"));
        layouttest::KeepShot(window->renderer(), "drent2-database-late-answer");
    }

    // The next round is read again.
    Run(InPhase(20));
    AddGames({6});
    Run(InPhase(35, 6));
    EXPECT_FALSE(layout->Label("plRedStat")->GetText().empty());
    EXPECT_EQ(6, PlaceShowsAfterDraw("pilHotNumber_0"));
    EXPECT_NE(kShowsBackground, PlaceShows("pilColdNumber_0"));
}
