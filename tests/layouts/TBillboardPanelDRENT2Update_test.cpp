// The DRENT2 screen through the wheel's rounds: each update follows the simulated wheel, reloads the
// history, hot and cold numbers and percentages on a new number and is read back from the window.

#include "Drent2LayoutFixture.h"
#include "FaultProxy.h"

#include <algorithm>
#include <atomic>

using namespace drent2test;

namespace
{

WheelState Phase(int phase, int win = 65535)
{
    WheelState state;
    state.phase = phase;
    state.win = win;
    return state;
}

} // namespace

// The update runs as a draw task every 20 ms; "ShowJackpotWin" only flips a flag.
TEST_F(Drent2LayoutTest, UpdateRunsAsDrawTaskAndActionFlipsTheFlag)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    ExpectUpdateRunsAsDrawTask();
    ExpectShowJackpotWinFlips([&] { return layout->JackpotWinFlag(); });
}

// Only the change from none to a number reloads, in any phase: the last number, the grid, the hot
// and cold places, the percentages and the status picture follow it.
TEST_F(Drent2LayoutTest, ANewNumberReloadsOnce)
{
    StartApplication();
    std::vector<int> games;
    for (int i = 0; i < 40; ++i)
        games.push_back(i % 3 + 1); // 1, 2, 3, ...; the newest is 1
    AddGames(games);
    Report(WheelState{});
    LoadLayout();
    ASSERT_EQ(33u, layout->mWinHistory.size());
    Run(Phase(20));
    std::vector<int> grid = Grid();
    // The newest in the big picture, the one before it top left, the oldest of 33 bottom right.
    EXPECT_EQ(1, PlaceShows("pilLastHistoryNumber"));
    EXPECT_EQ(layout->mWinHistory[31], grid[0]);
    EXPECT_EQ(layout->mWinHistory[0], grid[31]);
    EXPECT_EQ(3, grid[0]);
    const std::string redBefore = layout->Label("plRedStat")->GetText();

    AddGames({17});
    Run(Phase(45, 17)); // any phase takes it
    EXPECT_EQ(17, layout->mWinHistory.back());
    EXPECT_EQ(17, PlaceShowsAfterDraw("pilLastHistoryNumber"));
    EXPECT_EQ(1, Grid()[0]);
    EXPECT_EQ(17, layout->pilStatusImages->getCurrentImageIndex());
    EXPECT_EQ(17, NumberAt(245, 250)) << ToString(Pixel(245, 250));
    EXPECT_NE(redBefore, layout->Label("plRedStat")->GetText());
    // Once in 41 games: the coldest of the numbers drawn; the numbers never drawn are colder still and
    // lead the cold places.
    const std::vector<int>& hotCold = layout->mHotCold;
    ASSERT_GE(hotCold.size(), 37u) << "every number of the wheel";
    EXPECT_EQ((std::vector<int>{17, 3, 2, 1}), std::vector<int>(hotCold.end() - 4, hotCold.end()));
    EXPECT_TRUE(hotCold.front() == 36 || hotCold.front() == 37) << hotCold.front();
    Draw();
    EXPECT_EQ(hotCold.front(), PlaceShows("pilColdNumber_0"));
    EXPECT_EQ(layout->mHotCold.back(), PlaceShows("pilHotNumber_0"));

    // The same number again, and a different one straight after: nothing is read.
    AddGames({22});
    Run(Phase(45, 17));
    Run(Phase(46, 22));
    EXPECT_EQ(17, layout->mWinHistory.back());
    // Through none, the next number is read.
    Run(Phase(20));
    Run(Phase(35, 22));
    EXPECT_EQ(22, layout->mWinHistory.back());
}

// Phase 0 and phases above 50 show the error screen and forget the number, so every run there
// reloads while the wheel still reports one; phases up to 50 clear it.
TEST_F(Drent2LayoutTest, ErrorScreenForgetsTheNumber)
{
    StartApplication();
    AddGames({1, 2, 3});
    Report(WheelState{});
    LoadLayout();
    for (int phase : {0, 71})
    {
        SCOPED_TRACE(phase);
        Run(Phase(phase, 17));
        EXPECT_EQ(TBillboardPanel::kNoNumber, layout->mWinNum);
        Tlabel* message = layout->Label("plErrorMessage");
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ("ERROR!\nPlease call technical support!", message->GetText());
        EXPECT_EQ(-1, layout->pilStatusImages->getCurrentImageIndex());
        Draw();
        EXPECT_TRUE(Near(kErrorPicture, Pixel(5, 5))) << ToString(Pixel(5, 5));
        EXPECT_TRUE(Near(kErrorPicture, Pixel(1275, 715)));
        // Two lines of text, one above the other, centred in the message's place: red ink in the
        // upper and the lower half of the text, and "Please call technical support!" wider than "ERROR!".
        const SDL_Rect text = message->getDestRect();
        auto inkInRows = [&](int top, int bottom, int left, int right) {
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; x += 2)
                    if (!Near(kErrorPicture, Pixel(x, y), 30))
                        return true;
            return false;
        };
        const int middle = text.y + text.h / 2;
        EXPECT_GT(text.h, 40) << "two lines of the 24-point font";
        EXPECT_TRUE(inkInRows(text.y, middle, text.x, text.x + text.w)) << "line 1";
        EXPECT_TRUE(inkInRows(middle, text.y + text.h, text.x, text.x + text.w)) << "line 2";
        EXPECT_FALSE(inkInRows(text.y, middle, text.x, text.x + text.w / 5)) << "line 1 is the short one";
    }
    // Each error run reloaded: a game added now is seen by the next one.
    AddGames({9});
    Run(Phase(71, 17));
    EXPECT_EQ(9, layout->mWinHistory.back());

    Run(Phase(45, 17));
    EXPECT_FALSE(layout->Label("plErrorMessage")->isVisible());
    EXPECT_EQ(-1, layout->List("pilStatusMessage")->getCurrentImageIndex());
    Draw();
    EXPECT_TRUE(Near(kBackground, Pixel(640, 210))) << ToString(Pixel(640, 210));
}

// Bets open at the first 21 and close at the first 30; the status pictures say so in place of the
// stream and keep the win number after the bets closed.
TEST_F(Drent2LayoutTest, BetsOpenAndCloseOnTheirEdges)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    const struct
    {
        int phase, win, opened, closed, picture;
    } steps[] = {
        {20, 65535, 0, 0, -1},
        {21, 65535, 1, 0, TBillboardPanelDRENT2::kPlaceBetsPicture},
        {21, 65535, 1, 0, TBillboardPanelDRENT2::kPlaceBetsPicture},
        {22, 65535, 1, 0, TBillboardPanelDRENT2::kPlaceBetsPicture},
        {30, 65535, 1, 1, TBillboardPanelDRENT2::kNoBetsPicture},
        {30, 65535, 1, 1, TBillboardPanelDRENT2::kNoBetsPicture},
        {40, 5, 1, 1, 5},
        {45, 5, 1, 1, 5},
        {21, 65535, 2, 1, TBillboardPanelDRENT2::kPlaceBetsPicture},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.phase);
        Run(Phase(step.phase, step.win));
        EXPECT_EQ(step.opened, layout->betsOpened);
        EXPECT_EQ(step.closed, layout->betsClosed);
        EXPECT_EQ(step.phase, layout->mLastGamePhase);
        EXPECT_EQ(step.picture, layout->pilStatusImages->getCurrentImageIndex());
    }
    Run(Phase(25));
    Draw();
    EXPECT_TRUE(Near(kPlaceBets, Pixel(245, 250))) << ToString(Pixel(245, 250));
    Run(Phase(30));
    Draw();
    EXPECT_TRUE(Near(kNoBets, Pixel(245, 250))) << ToString(Pixel(245, 250));
}

// Few games: the grid fills from its last place backwards and the newest is also in the grid; hot and
// cold places without an entry keep what they showed.
TEST_F(Drent2LayoutTest, ShortHistoryAndFewHotColdEntries)
{
    StartApplication();
    AddGames({8, 9, 9, 10, 10, 10, 11, 12, 13, 14});
    Report(WheelState{});
    LoadLayout();
    Run(Phase(20));
    std::vector<int> grid = Grid();
    for (int slot = 0; slot < 22; ++slot)
        EXPECT_EQ(kShowsBackground, grid[slot]) << slot;
    EXPECT_EQ(14, grid[22]);
    EXPECT_EQ(8, grid[31]);
    EXPECT_EQ(14, PlaceShows("pilLastHistoryNumber"));

    // Two hot/cold entries: 5 colder than 9.
    layout->mHotCold = {5, 9};
    layout->mHotColdDrawn = 2;
    Run(Phase(20));
    Draw();
    EXPECT_EQ(5, PlaceShows("pilColdNumber_0"));
    EXPECT_EQ(9, PlaceShows("pilColdNumber_1"));
    EXPECT_EQ(9, PlaceShows("pilHotNumber_0"));
    EXPECT_EQ(5, PlaceShows("pilHotNumber_1"));
    // Places 2 and 3 keep the pictures of the earlier, longer list.
    EXPECT_NE(kShowsBackground, PlaceShows("pilColdNumber_3"));
    EXPECT_NE(kShowsBackground, PlaceShows("pilHotNumber_3"));

    // A young wheel: only 9 came, 5 never did. A number that never came is cold, never hot.
    layout->mHotColdDrawn = 1;
    Run(Phase(20));
    Draw();
    EXPECT_EQ(5, PlaceShows("pilColdNumber_0"));
    EXPECT_EQ(9, PlaceShows("pilHotNumber_0"));
    EXPECT_EQ(kShowsBackground, PlaceShows("pilHotNumber_1"));
}

// The restart and shut-down phases hold the picture for 60 s on the tick clock while the frames go
// on, then restart.
TEST_F(Drent2LayoutTest, RestartPhaseHoldsThePictureAMinuteThenRestarts)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    Report(Phase(107));
    ExpectRestartAfterAHeldMinute();
    EXPECT_FALSE(layout->Label("plErrorMessage")->isVisible()) << "a restart is no error screen";
}

// The lucky number shows while the wheel reports any jackpot game; bets opening clear it until the
// next run.
TEST_F(Drent2LayoutTest, LuckyNumberDuringJackpotGames)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    const struct
    {
        int jackpotGame, lucky, shown;
    } cases[] = {{1, 37, 37}, {3, 5, 5}, {2, 0, 0}, {1, 38, -1}, {1, -1, -1}, {0, 5, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.jackpotGame) + "/" + std::to_string(c.lucky));
        WheelState state;
        state.jackpotGame = c.jackpotGame;
        state.lucky = c.lucky;
        Run(state);
        EXPECT_EQ(c.shown, layout->List("pilLuckyNumber")->getCurrentImageIndex());
        Draw();
        EXPECT_EQ(c.shown >= 0 ? c.shown : kShowsBackground, PlaceShows("pilLuckyNumber"));
    }
    WheelState state = Phase(20);
    state.jackpotGame = 1;
    Run(state);
    layout->OnBetsOpen();
    EXPECT_EQ(-1, layout->List("pilLuckyNumber")->getCurrentImageIndex());
    Run(state);
    EXPECT_EQ(7, layout->List("pilLuckyNumber")->getCurrentImageIndex());
}

// Each level's amount rolls up to a rising or unchanged pot and jumps to a lower one.
TEST_F(Drent2LayoutTest, JackpotAmountsRollUpAndJumpDown)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    CentCredits();
    WheelState state = Pots(12300, 5000, 700);
    Report(state);
    LoadLayout();
    const char* names[] = {"pControlCypher Gold", "pControlCypher Silver", "pControlCypher Bronze"};
    for (int level = 0; level < 3; ++level)
    {
        TControlCyphers2* counter = layout->Counter(names[level]);
        counter->drawLogic();
        EXPECT_EQ(state.pots[level], counter->GetDisplayedNumberNotMultiplied()) << names[level];
    }
    for (int64_t& pot : state.pots)
        pot += 100;
    Run(state);
    for (int level = 0; level < 3; ++level)
    {
        TControlCyphers2* counter = layout->Counter(names[level]);
        counter->drawLogic();
        EXPECT_EQ(state.pots[level], counter->GetTargetNumber()) << names[level];
        EXPECT_LT(counter->GetDisplayedNumberNotMultiplied(), state.pots[level]) << names[level] << " rolls";
    }
    state.pots[1] = 1000; // silver won
    Run(state);
    TControlCyphers2* silver = layout->Counter(names[1]);
    silver->drawLogic();
    EXPECT_EQ(1000, silver->GetTargetNumber());
    EXPECT_EQ(1000, silver->GetDisplayedNumberNotMultiplied()) << "jumps";
}

// The marker stands beside the amount of the level whose jackpot game runs, while that level is
// announced: after the bets closed, or while bets are open when its setting says so.
TEST_F(Drent2LayoutTest, SelectorMarksTheAnnouncedJackpotGame)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    Set("JACKPOT_AVAILABLE", "3");
    Set("J_LEVEL3_LUCKY_WHILE_BETS_OPEN", "1");
    CentCredits();
    WheelState state;
    state.pots[0] = state.pots[1] = state.pots[2] = 12345;
    Report(state);
    LoadLayout();
    TImageList* selectors[] = {layout->List("pilJackpotSelectorGold"), layout->List("pilJackpotSelectorSilver"),
                               layout->List("pilJackpotSelectorBronze")};
    TControlCyphers2* silver = layout->Counter("pControlCypher Silver");
    Draw(); // the amounts are composed, so their digits have a place
    auto shown = [&] {
        std::vector<int> pictures;
        for (TImageList* selector : selectors)
            pictures.push_back(selector->getCurrentImageIndex());
        return pictures;
    };

    // Bets closed: every level is announced; the silver game marks silver.
    state.phase = 30;
    state.jackpotGame = 2;
    Run(state);
    EXPECT_EQ(std::vector<int>({-1, 0, -1}), shown());
    Draw();
    const SDL_Rect digits = silver->GetCyphersRect();
    EXPECT_EQ(std::max<int>(silver->getX(), digits.x - 80), selectors[1]->getX());
    EXPECT_TRUE(Near(kSelector, Pixel(selectors[1]->getX() + 2, selectors[1]->getY() + 2)))
        << ToString(Pixel(selectors[1]->getX() + 2, selectors[1]->getY() + 2));
    // No jackpot game: none.
    state.jackpotGame = 0;
    Run(state);
    EXPECT_EQ(std::vector<int>({-1, -1, -1}), shown());

    // Bets open: only bronze stays announced; a silver game marks nothing, a bronze game bronze.
    state.phase = 21;
    state.jackpotGame = 2;
    Run(state);
    EXPECT_EQ(std::vector<int>({-1, -1, -1}), shown());
    state.jackpotGame = 3;
    Run(state);
    EXPECT_EQ(std::vector<int>({-1, -1, 0}), shown());
    // A game of a level not shown changes nothing.
    state.jackpotGame = 4;
    Run(state);
    EXPECT_EQ(std::vector<int>({-1, -1, 0}), shown());
}

// A jackpot win: the clip, "JACKPOT WON" and the won level's pot from the database in whole credits,
// read once; when no level reports the win any more while the clip plays, everything goes and the
// clip is loaded again for the next win.
TEST_F(Drent2LayoutTest, JackpotWinPresentation)
{
    const struct
    {
        const char* sign;
        std::string text;
    } cases[] = {
        {"1", MyUtils::currency2string(1234.56) + " EUR"},
        {"0", "EUR " + MyUtils::currency2string(1234.56)},
        {"2", "123456 credit"},
    };
    StartApplication();
    Set("JACKPOT_ENABLE", "2");
    CentCredits();
    Set("BILL_CURRENCY", "EUR");
    probe.Execute("UPDATE JACKPOT_PHASE_DATA SET POT_VALUE_MONEY = 1234.56 WHERE JACKPOT_ID = "
                  "(SELECT JACKPOT_NAME || '_' || CURRENT_PHASE FROM JACKPOTS WHERE JACKPOT_NAME = 'LEVEL2')");
    Report(WheelState{});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sign);
        Set("J_DISPLAY_SHOW_CURRENCY_SIGN", c.sign);
        LoadLayout();
        TVideoControl2* video = layout->Video("pJackpotVideo");
        Tlabel* caption = layout->Label("plJackotLabel");
        Tlabel* amount = layout->Label("plJackotValue");
        ASSERT_TRUE(video && caption && amount);

        WheelState won;
        won.status[1] = "WIN";
        Run(won);
        EXPECT_TRUE(video->isVisible());
        EXPECT_TRUE(caption->isVisible());
        EXPECT_TRUE(amount->isVisible());
        EXPECT_EQ(c.text, amount->GetText());
        // Both texts are drawn over the clip.
        const std::vector<std::string> names = layout->ChildNames();
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ("plJackotLabel", names.back());
        EXPECT_EQ("plJackotValue", names[names.size() - 2]);

        // While the win lasts nothing is read again.
        probe.Execute("UPDATE JACKPOT_PHASE_DATA SET POT_VALUE_MONEY = 1 WHERE JACKPOT_ID = "
                      "(SELECT JACKPOT_NAME || '_' || CURRENT_PHASE FROM JACKPOTS WHERE JACKPOT_NAME = 'LEVEL2')");
        ASSERT_TRUE(AdvanceUntil([&] {
            Draw();
            layout->UpdateGraphics();
            return video->IsPlaying();
        }));
        EXPECT_EQ(c.text, amount->GetText());
        Draw();
        EXPECT_TRUE(Near(SDL_Color{192, 0, 192, 255}, Pixel(20, 700), 40)) << ToString(Pixel(20, 700));

        Run(WheelState{});
        EXPECT_FALSE(video->isVisible());
        EXPECT_FALSE(caption->isVisible());
        EXPECT_FALSE(amount->isVisible());
        EXPECT_EQ("", amount->GetText());
        EXPECT_TRUE(video->IsLoaded()) << "ready for the next win";
        probe.Execute("UPDATE JACKPOT_PHASE_DATA SET POT_VALUE_MONEY = 1234.56 WHERE JACKPOT_ID = "
                      "(SELECT JACKPOT_NAME || '_' || CURRENT_PHASE FROM JACKPOTS WHERE JACKPOT_NAME = 'LEVEL2')");
    }
}

// Each level's win plays the level's own clip when the artwork has one (the test artwork has
// bronze's), else the gold clip; the next win of another level plays that level's clip.
TEST_F(Drent2LayoutTest, EachLevelsWinPlaysItsOwnClip)
{
    const SDL_Color gold{192, 0, 192, 255}, bronze{0, 192, 192, 255};
    const struct
    {
        int level;
        SDL_Color clip;
    } wins[] = {{2, bronze}, {0, gold}, {1, gold}, {2, bronze}};
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    Report(WheelState{});
    LoadLayout();
    TVideoControl2* video = layout->Video("pJackpotVideo");
    ASSERT_TRUE(video);
    for (const auto& win : wins)
    {
        SCOPED_TRACE(win.level);
        WheelState won;
        won.status[win.level] = "WIN";
        Run(won);
        ASSERT_TRUE(AdvanceUntil([&] {
            Draw();
            layout->UpdateGraphics();
            return video->IsPlaying();
        }));
        Draw();
        EXPECT_TRUE(Near(win.clip, Pixel(20, 700), 40)) << ToString(Pixel(20, 700));
        Run(WheelState{});
        EXPECT_FALSE(video->isVisible());
        EXPECT_TRUE(video->IsLoaded()) << "ready for the next win";
    }
}

// A won level beyond the levels shown is no win here.
TEST_F(Drent2LayoutTest, AWinOfALevelNotShownIsIgnored)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    Report(WheelState{});
    LoadLayout();
    WheelState won;
    won.status[1] = "WIN";
    Run(won);
    EXPECT_FALSE(layout->Video("pJackpotVideo")->isVisible());
    EXPECT_FALSE(layout->Label("plJackotLabel")->isVisible());
}

// Without its clip the win is still presented, and its end still clears the caption and the amount.
TEST_F(Drent2LayoutTest, AWinWithoutItsClipStillEnds)
{
    FontsOnly images;
    MyUtils::SetImageDir(images.path());
    StartApplication();
    Set("JACKPOT_ENABLE", "1");
    Set("BILL_CURRENCY", "EUR");
    CentCredits();
    Report(WheelState{});
    LoadLayout();
    TVideoControl2* video = layout->Video("pJackpotVideo");
    ASSERT_FALSE(video->IsLoaded());
    WheelState won;
    won.status[0] = "WIN";
    Run(won);
    EXPECT_TRUE(layout->Label("plJackotLabel")->isVisible());
    EXPECT_TRUE(layout->Label("plJackotValue")->isVisible());
    Run(won);
    EXPECT_TRUE(layout->Label("plJackotLabel")->isVisible()) << "kept while the win lasts";

    Run(WheelState{});
    EXPECT_FALSE(layout->Label("plJackotLabel")->isVisible());
    EXPECT_FALSE(layout->Label("plJackotValue")->isVisible());
    EXPECT_EQ("", layout->Label("plJackotValue")->GetText());
    EXPECT_FALSE(video->isVisible());
}

// A database that does not answer never holds the update. A new number asks for the data and the
// update goes on; once the answer is a second late on the tick clock, the last number and the
// history follow the wheel's own reply, while the hot and cold numbers and the percentages keep what
// was read. When the database answers, its data replaces the wheel's.
TEST_F(Drent2LayoutTest, WhileTheDatabaseIsHeldTheHistoryFollowsTheWheel)
{
    StartApplication();
    AddGames({1, 2, 3, 4, 5, 6});
    Report(WheelState{});
    LoadLayout();
    const std::vector<int> hotCold = layout->mHotCold;
    const std::string red = layout->Label("plRedStat")->GetText();
    ASSERT_FALSE(red.empty());

    auto hold = std::make_unique<DatabaseHold>(Manager());
    WheelState drawn = Phase(35, 17);
    drawn.history = {17, 6, 5, 4, 3, 2, 1};
    Report(drawn);
    EXPECT_EQ(0, layout->UpdateGraphics()) << "returns while the database is held";
    EXPECT_EQ(6, layout->mWinHistory.back()) << "the database is given its second";
    clock.Advance(TBillboardPanel::kDatabaseAnswerMs + 1);
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 6, 17}), layout->mWinHistory);
    EXPECT_EQ(17, PlaceShowsAfterDraw("pilLastHistoryNumber"));
    // Seven entries fill the grid from its last place backwards.
    const std::vector<int> grid = Grid();
    EXPECT_EQ(1, grid[31]);
    EXPECT_EQ(17, grid[25]);
    EXPECT_EQ(hotCold, layout->mHotCold);
    EXPECT_EQ(red, layout->Label("plRedStat")->GetText());

    // A reply without a history: the wheel's number joins the history shown.
    Report(Phase(20));
    EXPECT_EQ(0, layout->UpdateGraphics());
    drawn = Phase(35, 8);
    Report(drawn);
    EXPECT_EQ(0, layout->UpdateGraphics());
    clock.Advance(TBillboardPanel::kDatabaseAnswerMs + 1);
    EXPECT_EQ(0, layout->UpdateGraphics());
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 6, 17, 8}), layout->mWinHistory);

    // The database answers: its history, hot and cold numbers and percentages.
    AddGames({17, 8, 8, 8});
    hold.reset();
    SettleDatabase();
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 6, 17, 8, 8, 8}), layout->mWinHistory);
    EXPECT_EQ(8, layout->mHotCold.back());
    EXPECT_NE(red, layout->Label("plRedStat")->GetText());
}

// A jackpot won while the database does not answer shows the wheel's pot of the won level, or, when
// the wheel has none, the caption without an amount: never a made-up one.
TEST_F(Drent2LayoutTest, AJackpotWonWhileTheDatabaseIsHeldShowsTheWheelsPot)
{
    const struct
    {
        int64_t wheelPot;
        std::string text;
    } cases[] = {{15247, MyUtils::currency2string(152.47) + " EUR"}, {0, ""}};
    StartApplication();
    Set("JACKPOT_ENABLE", "2");
    CentCredits();
    Set("BILL_CURRENCY", "EUR");
    Set("J_DISPLAY_SHOW_CURRENCY_SIGN", "1");
    Report(WheelState{});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wheelPot);
        LoadLayout();
        DatabaseHold hold(Manager());
        WheelState won;
        won.status[1] = "WIN";
        won.pots[1] = c.wheelPot;
        Report(won);
        EXPECT_EQ(0, layout->UpdateGraphics());
        EXPECT_TRUE(layout->Video("pJackpotVideo")->isVisible());
        EXPECT_FALSE(layout->Label("plJackotLabel")->isVisible()) << "the database is given its second";
        clock.Advance(TBillboardPanel::kDatabaseAnswerMs + 1);
        EXPECT_EQ(0, layout->UpdateGraphics());
        EXPECT_TRUE(layout->Label("plJackotLabel")->isVisible());
        EXPECT_EQ(c.text, layout->Label("plJackotValue")->GetText());
        hold.Release();
        SettleDatabase();
        Run(WheelState{});
    }
}

// A dropped database link: the history follows the wheel meanwhile; once the link is made again,
// everything is read again at once, without waiting for a new number.
TEST_F(Drent2LayoutTest, WhenTheDatabaseLinkComesBackEverythingIsReadAgainAtOnce)
{
    FaultProxy proxy(3050);
    StartApplication("", EVERYTHING, "ONLINE", proxy.FirebirdAddress());
    AddGames({1, 2, 3});
    Report(WheelState{});
    LoadLayout();
    ASSERT_EQ(std::vector<int>({1, 2, 3}), layout->mWinHistory);
    const uint64_t epoch = Manager()->LinkEpoch();

    proxy.SetMode(FaultProxy::Mode::Drop);
    WheelState drawn = Phase(35, 9);
    drawn.history = {9, 3, 2, 1};
    Report(drawn);
    ASSERT_TRUE(AdvanceUntil([&] {
        layout->UpdateGraphics();
        return layout->mWinHistory.size() == 4;
    }));
    EXPECT_EQ(std::vector<int>({1, 2, 3, 9}), layout->mWinHistory);
    EXPECT_FALSE(Manager()->Connected());

    AddGames({9, 9});
    proxy.SetMode(FaultProxy::Mode::Pass);
    ASSERT_TRUE(AdvanceUntil([&] {
        layout->UpdateGraphics();
        return layout->mWinHistory.size() == 5;
    }));
    EXPECT_GT(Manager()->LinkEpoch(), epoch);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 9, 9}), layout->mWinHistory);
    EXPECT_EQ(9, layout->mHotCold.back());
    EXPECT_EQ(9, PlaceShowsAfterDraw("pilLastHistoryNumber"));
}

TEST_F(Drent2LayoutTest, NoErrorScreenBeforeTheControllersFirstReply)
{
    ExpectNoErrorBeforeTheFirstReply(1280, 720);
}

// A round as the screen shows it, state by state, read back from the window: what each place holds,
// the error screen only in the error phase. The stream does not open here, so the status pictures
// stand in the camera's place (the screen without a camera).
TEST_F(Drent2LayoutTest, EveryStateOfARoundOnScreen)
{
    StartApplication();
    Set("JACKPOT_ENABLE", "3");
    AddGames({1, 2, 3});
    Report(WheelState{});
    LoadLayout();
    // What the camera's place shows: a status picture's colour, or a number (-1: neither).
    const int kPicture = -1;
    const struct Step
    {
        const char* state;
        int phase, win, jackpotGame, newGame;
        SDL_Color cameraPicture;
        int cameraNumber, lastNumber, lucky;
        bool error;
    } steps[] = {
        {"bets open", 21, 65535, 1, -1, kPlaceBets, kPicture, 3, 7, false},
        {"bets closed", 30, 65535, 1, -1, kNoBets, kPicture, 3, 7, false},
        {"spinning", 31, 65535, 1, -1, kNoBets, kPicture, 3, 7, false},
        {"result", 35, 17, 1, 17, {}, 17, 17, 7, false},
        {"no jackpot game", 40, 17, 0, -1, {}, 17, 17, kShowsBackground, false},
        {"next bets open", 21, 65535, 0, -1, kPlaceBets, kPicture, 17, kShowsBackground, false},
        {"error", 60, 65535, 0, -1, kErrorPicture, kPicture, kShowsOther, kShowsOther, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.state);
        if (step.newGame >= 0)
            AddGames({step.newGame});
        WheelState state = Phase(step.phase, step.win);
        state.jackpotGame = step.jackpotGame;
        Run(state);
        // Bets opening clears the lucky number for one run.
        EXPECT_EQ(0, layout->UpdateGraphics());
        Draw();
        if (step.cameraNumber == kPicture)
        {
            EXPECT_TRUE(Near(step.cameraPicture, Pixel(245, 250))) << ToString(Pixel(245, 250));
        }
        else
        {
            EXPECT_EQ(step.cameraNumber, PlaceShows("pilStatusImages"));
        }
        EXPECT_EQ(step.lastNumber, PlaceShows("pilLastHistoryNumber"));
        EXPECT_EQ(step.lucky, PlaceShows("pilLuckyNumber"));
        EXPECT_EQ(step.error, Near(kErrorPicture, Pixel(1275, 715))) << ToString(Pixel(1275, 715));
        EXPECT_EQ(step.error, layout->Label("plErrorMessage")->isVisible());
    }
}

// Started while the current game's number is recorded already: the history read at the start holds
// it, and the first update in the result phase shows it once.
TEST_F(Drent2LayoutTest, AStartInTheResultPhaseShowsTheNumberOnce)
{
    RecordTheCurrentGame({1, 2, 3}, 17);
    LoadLayout();
    Run(Phase(35, 17));
    EXPECT_EQ(17, PlaceShowsAfterDraw("pilLastHistoryNumber"));
    const std::vector<int> grid = Grid();
    EXPECT_EQ(1, std::count(grid.begin(), grid.end(), 17));
    EXPECT_EQ(std::vector<int>({1, 2, 3, 17}), layout->mWinHistory);
}

// The round's indications follow the round, whichever phases the controller passes: bets open once
// and close once per game, also when it goes from 20 straight to 22 or from 22 straight to 31.
TEST_F(Drent2LayoutTest, BetsOpenAndCloseOncePerRoundWhateverPhasesArePassed)
{
    StartApplication();
    Report(WheelState{});
    LoadLayout();
    const struct
    {
        int phase, win, opened, closed;
    } steps[] = {
        {20, 65535, 0, 0}, {22, 65535, 1, 0}, {30, 65535, 1, 1}, {31, 65535, 1, 1}, {35, 9, 1, 1},
        {20, 65535, 1, 1}, {21, 65535, 2, 1}, {22, 65535, 2, 1}, {31, 65535, 2, 2}, {35, 4, 2, 2},
        {20, 65535, 2, 2}, {22, 65535, 3, 2}, {23, 65535, 3, 2}, {24, 65535, 3, 2}, {30, 65535, 3, 3},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.phase);
        Run(Phase(step.phase, step.win));
        EXPECT_EQ(step.opened, layout->betsOpened);
        EXPECT_EQ(step.closed, layout->betsClosed);
    }
    Draw();
    EXPECT_TRUE(Near(kNoBets, Pixel(245, 250))) << ToString(Pixel(245, 250));
}

// The database's first history answer 3 s late: the grid stays empty meanwhile (nothing read yet)
// and shows the answer when it comes.
TEST_F(Drent2LayoutTest, AHistoryAnswerThatComesLateIsApplied)
{
    auto hold = HoldTheDatabaseForTheLoad({1, 2, 3, 4, 5}, 5);
    LoadLayout();
    EXPECT_EQ(0, layout->UpdateGraphics());
    clock.Advance(3000);
    EXPECT_EQ(0, layout->UpdateGraphics());
    hold.reset();
    SettleDatabase();
    EXPECT_EQ(0, layout->UpdateGraphics());
    const std::vector<int> grid = Grid();
    // Five entries fill the grid from its last place backwards.
    EXPECT_EQ(std::vector<int>({5, 4, 3, 2, 1}), std::vector<int>(grid.end() - 5, grid.end()));
    EXPECT_EQ(kShowsBackground, grid[26]);
    EXPECT_EQ(5, PlaceShows("pilLastHistoryNumber"));
}
