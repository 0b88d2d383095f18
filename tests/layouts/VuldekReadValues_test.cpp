// The VULDEK screen shows only what it read: no amount and no lucky number before the controller's
// first reply, and the database's hot and cold numbers and percentages not after they went out of
// date.

#include "DatabaseHold.h"
#include "DrawnPixels.h"
#include "TRoundStatisticPanel.h"
#include "VuldekLayoutFixture.h"

using namespace vuldektest;

namespace
{

const char* const kCounters[] = {"pControlCypherGold", "pControlCypherSilver"};

class VuldekReadValuesTest : public VuldekLayoutTest
{
protected:
    bool DrawsNothing(TGuiComponent* component)
    {
        return layouttest::DrawsNothing(window->renderer(), component, [this] { Draw(); });
    }
    std::string Share(const char* name)
    {
        auto* label = dynamic_cast<TGlyphLabel*>(
            layout->Find<TRoundStatisticPanel>("pStatisticsPanel")->FindComponentByName(name));
        return label ? label->GetText() : "(missing)";
    }
};

} // namespace

TEST_F(VuldekReadValuesTest, NoAmountBeforeTheControllersFirstReply)
{
    sim.SetRefuse(true);
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    Set("JACKPOT_AVAILABLE", "2");
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    LoadLayout();
    for (int phase : {72, 71})
    {
        SCOPED_TRACE(phase);
        ASSERT_TRUE(AdvanceUntil([&] { return cvclientdrv::GamePhase(Client()) == phase; }));
        for (int frame = 0; frame < 3; ++frame)
        {
            EXPECT_EQ(0, layout->UpdateGraphics());
            clock.Advance(20);
        }
        EXPECT_FALSE(layout->Find<TNumberBar>("pLuckyNumber")->isVisible());
        for (const char* name : kCounters)
        {
            auto* counter = layout->Find<TControlCyphers2>(name);
            ASSERT_NE(nullptr, counter) << name;
            EXPECT_FALSE(counter->HasValue()) << name;
            EXPECT_TRUE(DrawsNothing(counter)) << name;
        }
        Draw();
        layouttest::KeepShot(window->renderer(), "vuldek-before-first-reply-" + std::to_string(phase));
    }

    sim.SetRefuse(false);
    WheelState first;
    first.phase = 40;
    first.pots[0] = 10000;
    first.pots[1] = 2000;
    Run(first);
    for (int level = 0; level < 2; ++level)
    {
        auto* counter = layout->Find<TControlCyphers2>(kCounters[level]);
        Draw();
        EXPECT_EQ(first.pots[level], counter->DisplayedNumber()) << kCounters[level];
        EXPECT_FALSE(DrawsNothing(counter)) << kCounters[level];
    }
}

// A value that was not read leaves its place empty: bet limits stored nowhere, and the disc's
// percentages of a wheel without a single game (there is no percentage then). The first game's
// round brings the percentages.
TEST_F(VuldekReadValuesTest, NoLimitsStoredAndNoGamesLeaveTheirPlacesEmpty)
{
    const char* const shares[] = {"pZeroPercent", "pRedPercent", "pBlackPercent", "pEvenPercent", "pOddPercent",
                                  "pLowPercent",  "pHighPercent", "p1st12Percent", "p2nd12Percent", "p3rd12Percent"};
    StartApplication();
    Set("BILL_CREDIT_TO_CURRENCY", "100");
    Set("BILL_CURRENCY_TO_CREDIT", "1");
    WheelState open;
    open.phase = 20;
    Report(open);
    LoadLayout();
    EXPECT_EQ(0, layout->UpdateGraphics());
    for (const char* limit : {"pMinBet", "pMaxBet"})
    {
        auto* label = layout->Find<TGlyphLabel>(limit);
        ASSERT_NE(nullptr, label) << limit;
        EXPECT_EQ("", label->GetText()) << limit;
        EXPECT_TRUE(DrawsNothing(label)) << limit;
    }
    for (const char* share : shares)
        EXPECT_EQ("", Share(share)) << share;
    Draw();
    layouttest::KeepShot(window->renderer(), "vuldek-nothing-read");

    AddGames({1});
    WheelState drawn;
    drawn.phase = 32;
    drawn.win = 1;
    Run(drawn);
    EXPECT_EQ("100.00%", Share("pRedPercent"));
    EXPECT_EQ("0.00%", Share("pBlackPercent"));
    EXPECT_EQ("100.00%", Share("p1st12Percent"));
}

// The hot and cold columns and the statistics disc's percentages stay for
// TReadFreshness::kCurrentForMs after the first unanswered read, then leave the screen; the next
// answer brings them back.
TEST_F(VuldekReadValuesTest, DatabaseValuesLeaveTheScreenWhenOutOfDateAndComeBack)
{
    StartApplication();
    AddGames({4, 9, 9, 21, 21, 21});
    LoadLayout();
    auto* hot = layout->Find<TNumberBar>("pHotNumbers");
    auto* cold = layout->Find<TNumberBar>("pColdNumbers");
    const std::vector<std::string> hotCells = Cells(hot), coldCells = Cells(cold);
    ASSERT_EQ("21", hotCells[2]);
    const std::vector<std::string> empty(hotCells.size(), "");
    const std::string black = Share("pBlackPercent");
    ASSERT_FALSE(black.empty());

    auto hold = std::make_unique<DatabaseHold>(Manager());
    const uint64_t epoch = Manager()->LinkEpoch();
    WheelState drawn;
    drawn.phase = 32;
    drawn.win = 14;
    WalkDatabaseAwaySteps(drawn, layouttest::DatabaseAwaySteps(), [&](const layouttest::AwayStep& step) {
        app->ProcessTasks(kivra_sdl2::TASK_DRAW);
        EXPECT_EQ(step.shown ? hotCells : empty, Cells(hot));
        EXPECT_EQ(step.shown ? coldCells : empty, Cells(cold));
        EXPECT_EQ(step.shown ? black : "", Share("pBlackPercent"));
        EXPECT_EQ(step.shown, !Share("p1st12Percent").empty());
        EXPECT_EQ(!step.shown, DrawsNothing(hot)) << "on the screen too";
        EXPECT_EQ(!step.shown, DrawsNothing(cold)) << "on the screen too";
        Draw();
        layouttest::KeepShot(window->renderer(), std::string("vuldek-database-away-") + (step.shown ? "shown" : "hidden"));
    });

    // The worker's watchdog cut the held link; the reads are answered as soon as the link is back,
    // before the next round.
    AddGames({14});
    hold.reset();
    ASSERT_TRUE(AdvanceUntil([&] { return Manager()->Connected() && Manager()->LinkEpoch() != epoch; }));
    EXPECT_EQ(0, layout->UpdateGraphics());
    SettleDatabase();
    EXPECT_EQ(0, layout->UpdateGraphics());
    app->ProcessTasks(kivra_sdl2::TASK_DRAW);
    EXPECT_NE(empty, Cells(hot));
    EXPECT_NE(empty, Cells(cold));
    EXPECT_FALSE(Share("pBlackPercent").empty());
    EXPECT_FALSE(DrawsNothing(hot)) << "on the screen too";
    Draw();
    layouttest::KeepShot(window->renderer(), "vuldek-database-late-answer");

    // The next round is read again.
    WheelState next;
    next.phase = 20;
    Run(next);
    AddGames({21});
    next.phase = 32;
    next.win = 21;
    Run(next);
    app->ProcessTasks(kivra_sdl2::TASK_DRAW);
    EXPECT_NE(empty, Cells(hot));
    EXPECT_NE(empty, Cells(cold));
    EXPECT_FALSE(Share("pBlackPercent").empty());
}
