/*
 * Checks the jackpot history panel against a test database, a test window and a hand-driven clock.
 * The fixture numbers its strikes: pot, winner and time are derived from a number n, and the row
 * checks rebuild the same texts from n, so a test just states which strike belongs in which row.
 * StartDatabase has to come before LoadPanel, because load fails without the database manager.
 * Reads and slides run as application tasks, so the timed tests advance the clock and then process
 * the tasks themselves.
 */
#include "TJackpotHistoryPanel.h"

#include "MyUtilsImages.h"
#include "MyUtilsText.h"

#include "DatabaseApp.h"
#include "FakeClock.h"
#include "GameDBTask.h"
#include "GeneratedArtwork.h"
#include "SdlWindowTest.h"
#include "TaskWatch.h"
#include "TestApplication.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

const SDL_Color kBackground{60, 0, 90, 255};

// A strike of the table JACKPOT_PHASE_DATA.
struct Strike
{
    std::string id;
    std::string pot;  // money, as the column takes it
    std::string when; // timestamp text
    std::string status;
};

std::string Description(const std::string& winner)
{
    return "Jackpot struck. Won by " + winner + " with 1 cents. Players: 2";
}

class JackpotHistoryPanelTest : public SdlWindowTest
{
protected:
    void SetUp() override
    {
        SdlWindowTest::SetUp();
        ASSERT_EQ(0, TTF_Init());
        MyUtils::SetImageDir(GeneratedArtwork());
    }

    // The panel goes first, while the application that runs its tasks, the images, the font
    // library and the renderer still exist. TTF_Quit waits until the panel with its labels is
    // gone.
    void TearDown() override
    {
        mPanel.reset();
        mDb.reset();
        MyUtils::DestroyImages();
        MyUtils::SetImageDir("");
        TTF_Quit();
        SdlWindowTest::TearDown();
    }

    // Empties the table so that the rows on the panel come from the test's own strikes.
    void StartDatabase()
    {
        mDb = std::make_unique<kivra_test::DatabaseApp>();
        mProbe = std::make_unique<kivra_test::DatabaseProbe>(mDb->database);
        mProbe->Execute("DELETE FROM JACKPOT_PHASE_DATA");
    }

    // The pot is put into the statement without quotes, as a number; the other values are quoted
    // text.
    void Insert(const Strike& s, const std::string& winner)
    {
        mProbe->Execute("INSERT INTO JACKPOT_PHASE_DATA (JACKPOT_ID, POT_VALUE_MONEY, LAST_UPDATE, DESCRIPTION, "
                        "STATUS) VALUES ('" + s.id + "', " + s.pot + ", '" + s.when + "', '" + Description(winner) +
                        "', '" + s.status + "')");
    }

    // Completed strikes 1..count, strike n at minute n of 2024-05-06 10:00 with a pot of n.25.
    void InsertStrikes(int first, int count)
    {
        // Covers first to first + count - 1, so InsertStrikes(3, 1) adds strike 3 alone. A higher
        // n is also a later time, which makes "newest first" the same as "highest n first".
        for (int n = first; n < first + count; ++n)
        {
            char when[32];
            std::snprintf(when, sizeof when, "2024-05-06 %02d:%02d", 10 + n / 60, n % 60);
            Insert({"LEVEL1_" + std::to_string(n), std::to_string(n) + ".25", when, "COMPLETED"},
                   "TERMINAL_" + std::to_string(n));
        }
    }

    // A quarter is exact in binary, so n + 0.25 carries no rounding error into the text compared
    // with the stored n.25.
    static std::string Amount(int n) { return MyUtils::currency2string(n + 0.25); }
    // Has to keep the format used by InsertStrikes, as the time caption is compared as text.
    static std::string Time(int n)
    {
        char when[32];
        std::snprintf(when, sizeof when, "2024-05-06 %02d:%02d", 10 + n / 60, n % 60);
        return when;
    }

    // A failed load is recorded but does not end the test; the panel is returned either way.
    TJackpotHistoryPanel& LoadPanel()
    {
        mPanel = std::make_unique<TJackpotHistoryPanel>(Renderer(), 0, 0, 640, 480, "pJackpotHistoryPanel");
        EXPECT_EQ(0, mPanel->load());
        return *mPanel;
    }

    // Row i shows strike n (captions and labels after UpdateGraphics).
    void ExpectRowShows(int i, int n)
    {
        SCOPED_TRACE("row " + std::to_string(i) + " strike " + std::to_string(n));
        const TLine& line = mPanel->Row(i);
        EXPECT_EQ(Amount(n), line.caption1);
        EXPECT_EQ(Description("TERMINAL_" + std::to_string(n)), line.caption2);
        EXPECT_EQ(Time(n), line.caption3);
        // Stops this helper before a missing label is dereferenced; the calling test still goes
        // on.
        ASSERT_NE(nullptr, line.label1);
        EXPECT_EQ(line.caption1, line.label1->GetText());
        EXPECT_EQ(line.caption2, line.label2->GetText());
        EXPECT_EQ(line.caption3, line.label3->GetText());
    }

    // An unused row still has its three labels, with empty texts.
    void ExpectRowEmpty(int i)
    {
        const TLine& line = mPanel->Row(i);
        EXPECT_EQ("", line.label1->GetText()) << "row " << i;
        EXPECT_EQ("", line.label2->GetText()) << "row " << i;
        EXPECT_EQ("", line.label3->GetText()) << "row " << i;
    }

    std::unique_ptr<kivra_test::DatabaseApp> mDb;
    std::unique_ptr<kivra_test::DatabaseProbe> mProbe;
    std::unique_ptr<TJackpotHistoryPanel> mPanel;
};

} // namespace

// The two ways to have no manager: no application at all, then an application that lacks one. The
// inner block destroys the first panel before any application exists.
TEST_F(JackpotHistoryPanelTest, LoadNeedsTheDatabaseManager)
{
    {
        TJackpotHistoryPanel unloaded(Renderer(), 0, 0, 640, 480, "pJackpotHistoryPanel");
        testing::internal::CaptureStdout();
        EXPECT_EQ(-1, unloaded.load()) << "no application";
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot get pDBSrv"));
    } // destroyed without fonts or tasks

    TestApplication app;
    TJackpotHistoryPanel panel(Renderer(), 0, 0, 640, 480, "pJackpotHistoryPanel");
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, panel.load()) << "an application without \"DBManager1\"";
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot get pDBSrv"));
}

TEST_F(JackpotHistoryPanelTest, FiveStrikesFillTheFirstRowsNewestFirst)
{
    StartDatabase();
    InsertStrikes(1, 5);
    // These two are newer than the five completed strikes. If the status were ignored, they would
    // take rows 0 and 1 and push the others down.
    Insert({"LEVEL1_6", "99", "2024-05-07 10:00", "ACTIVE"}, "NOBODY");
    Insert({"LEVEL2_1", "98", "2024-05-07 11:00", "WIN"}, "NOBODY");
    TJackpotHistoryPanel& panel = LoadPanel();
    // Row 0 holds strike 5 of 10:05 and row 4 strike 1. The labels are checked without a call to
    // UpdateGraphics, so load itself has to fill them.
    for (int i = 0; i < 5; ++i)
        ExpectRowShows(i, 5 - i);
    for (int i = 5; i < TJackpotHistoryPanel::kRows; ++i)
        ExpectRowEmpty(i);

    // Headers and rows where the table puts them.
    struct Header
    {
        const char* name;
        const char* text;
        int x;
    };
    const Header headers[] = {{"plJackpotValue", "Jackpot", 20},
                              {"plJackpotWinners", "Jackpot Winners", 450},
                              {"plJackpotTime", "Jackpot Time", 1000}};
    for (const Header& h : headers)
    {
        auto* label = dynamic_cast<Tlabel*>(panel.FindComponentByName(h.name));
        ASSERT_NE(nullptr, label) << h.name;
        EXPECT_EQ(h.text, label->GetText());
        EXPECT_EQ(h.x, label->getX());
        EXPECT_EQ(255, label->alpha());
    }
    const TLine& row3 = panel.Row(3);
    EXPECT_EQ(row3.label1, panel.FindComponentByName("plLineValue_3"));
    EXPECT_EQ(row3.label2, panel.FindComponentByName("plLineWinner_3"));
    EXPECT_EQ(row3.label3, panel.FindComponentByName("plLineTime_3"));
    EXPECT_EQ(200, row3.label1->alpha());
    // Brings the cached textures up to date with the texts before widths and positions are
    // measured.
    row3.label1->updateCachedTextures();
    row3.label2->updateCachedTextures();
    // The right edge is 20 + 101 = 121, so an amount 40 pixels wide starts at x 81.
    EXPECT_EQ(20 + 101 - row3.label1->getWidth(), row3.label1->getX()) << "amounts end at the column's right edge";
    EXPECT_EQ(320, row3.label2->getX()) << "winners start at the column's left edge";
    // The row's text is centred on y 201: a label 20 pixels high starts at 191.
    EXPECT_EQ(190 + 11 - row3.label1->getHeight() / 2, row3.label1->getY());

    // The background under the table.
    DrawOnBlack(panel);
    // A point near the bottom right corner, with a small tolerance for red and blue instead of an
    // exact match.
    EXPECT_TRUE(std::abs(At(600, 470).r - kBackground.r) < 8 && std::abs(At(600, 470).b - kBackground.b) < 8)
        << ToString(At(600, 470));
}

TEST_F(JackpotHistoryPanelTest, OnlyTheNewestTwentyOfThirtyAreShown)
{
    StartDatabase();
    InsertStrikes(1, 30);
    LoadPanel();
    mPanel->UpdateGraphics();
    // Row 0 shows strike 30 and each row below an older one; strikes 1 to 30 - kRows appear
    // nowhere.
    for (int i = 0; i < TJackpotHistoryPanel::kRows; ++i)
        ExpectRowShows(i, 30 - i);
}

TEST_F(JackpotHistoryPanelTest, HistoryIsReadEveryTenSecondsOnlyWhileVisible)
{
    StartDatabase();
    InsertStrikes(1, 2);
    // Set up before the panel loads, so that its read interval is counted on the fake clock from
    // the start.
    FakeClock clock(50000);
    TJackpotHistoryPanel& panel = LoadPanel();
    InsertStrikes(3, 1);

    // One pass moves the time and runs both kinds of task, after which captions and labels can be
    // checked together.
    auto pass = [&](Uint32 ms) {
        clock.Advance(ms);
        mDb->app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
        mDb->app->ProcessTasks(kivra_sdl2::TASK_DRAW);
    };
    // Strike 3 is already stored, but 9000 ms is short of the interval; the next 1001 ms bring the
    // total to 10001 and the read happens.
    pass(9000);
    ExpectRowShows(0, 2);
    pass(1001);
    ExpectRowShows(0, 3);
    ExpectRowShows(2, 1);

    panel.Hide();
    InsertStrikes(4, 1);
    // Each pass alone exceeds the interval, so a visible panel would have read strike 4 three
    // times over.
    for (int i = 0; i < 3; ++i)
        pass(10001);
    EXPECT_EQ(Amount(3), panel.Row(0).caption1) << "not read while hidden";

    panel.Show();
    pass(10001);
    ExpectRowShows(0, 4);
}

TEST_F(JackpotHistoryPanelTest, FailedReadKeepsTheCaptions)
{
    StartDatabase();
    InsertStrikes(1, 2);
    LoadPanel();
    // An old pot beyond 32 bits of cents makes the read fail after the newer strikes were read.
    Insert({"LEVEL1_9", "30000000", "2024-05-01 10:00", "COMPLETED"}, "BIG");
    // The pot above is 3,000,000,000 cents, over the signed 32-bit maximum of 2,147,483,647. Being
    // the oldest, it is read after strikes 3, 2 and 1, so a partly applied read would put strike 3
    // into row 0.
    InsertStrikes(3, 1);
    mPanel->UpdateValues();
    mPanel->UpdateGraphics();
    ExpectRowShows(0, 2);
    ExpectRowShows(1, 1);
}

TEST_F(JackpotHistoryPanelTest, SlideStopsOnceEachAxisHasReachedItsDestination)
{
    FakeClock clock(50000);
    TestApplication app;
    TJackpotHistoryPanel panel(Renderer(), 0, 0, 640, 480, "pJackpotHistoryPanel");
    panel.Hide();
    auto run = [&](int passes) {
        for (int i = 0; i < passes; ++i)
        {
            clock.Advance(11);
            app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
        }
    };

    // 103 and 42 pixels away: neither a multiple of 5.
    panel.setDestPos(103, 42);
    // Starting the slide also shows the panel, which was hidden above.
    panel.startMoving(true);
    EXPECT_TRUE(panel.isVisible());
    run(60);
    // Steps of 5 pass the target instead of landing on it: 21 steps give 105 for 103, and 9 steps
    // give 45 for 42. The 60 passes leave room for both.
    EXPECT_EQ(105, panel.getX());
    EXPECT_EQ(45, panel.getY()) << "an axis that arrived waits for the other";

    // The way back leads to the position the panel was constructed with.
    panel.startMoving(false);
    run(60);
    EXPECT_EQ(0, panel.getX());
    EXPECT_EQ(0, panel.getY());
    EXPECT_FALSE(panel.isVisible()) << "hidden once back";

    // Toward smaller values as well.
    TJackpotHistoryPanel left(Renderer(), 300, 200, 100, 100, "pLeft");
    left.setDestPos(-7, 200);
    left.startMoving(true);
    run(80);
    // From 300 down to -7 takes 62 steps of 5, ending at -10; y starts at its destination and must
    // not move.
    EXPECT_EQ(-10, left.getX());
    EXPECT_EQ(200, left.getY());
}

TEST_F(JackpotHistoryPanelTest, DestroyedPanelLeavesNoTaskBehind)
{
    StartDatabase();
    FakeClock clock(50000);
    LoadPanel();
    mPanel->setDestPos(50, 0);
    // Starting out and turning back at once, with no task pass between, puts both directions of
    // the slide into the check.
    mPanel->startMoving(true);
    mPanel->startMoving(false);
    TaskWatch watch(*mDb->app, mPanel.get());
    // Without this, NoneLeft below could pass merely because no task had ever existed.
    ASSERT_TRUE(watch.SawATask()) << "the slide and the updates run as tasks";
    mPanel.reset();
    mDb->app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
    mDb->app->ProcessTasks(kivra_sdl2::TASK_DRAW);
    EXPECT_TRUE(watch.NoneLeft());
    // A task left behind would call into the deleted panel here.
    for (int i = 0; i < 3; ++i)
    {
        // Longer than the read interval, so a leftover read task would be due in each round.
        clock.Advance(10001);
        mDb->app->ProcessTasks(kivra_sdl2::TASK_NORMAL);
        mDb->app->ProcessTasks(kivra_sdl2::TASK_DRAW);
    }
}
