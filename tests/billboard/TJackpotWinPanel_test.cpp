// The jackpot-win presentation against the test database (the levels' pots and statuses set by each
// test) and the language module: the amount chosen and written in whole credits, and the intro, the
// amount's fade-in, the loop and the fade-out drawn in a real window on the fake tick clock.

#include "TJackpotWinPanel.h"

#include "MyUtilsImages.h"
#include "TAppGuiModule.h"
#include "TGlyphLabel.h"
#include "TLangMessages.h"
#include "TSpriteAnimation.h"

#include "DatabaseApp.h"
#include "DatabaseHold.h"
#include "FakeClock.h"
#include "FrameStepsScope.h"
#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

class TestPanel : public TJackpotWinPanel
{
public:
    TestPanel() : TJackpotWinPanel(nullptr, 0, 0, 1920, 1080, "pJackpotWinPanel") {}

    // The amount label's text once the amount that Show asked for was written (the draw writes it).
    std::string Text()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (AwaitingAmount() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            TakeAmount();
        }
        TakeAmount();
        return Shown();
    }
    // The amount label's text now.
    std::string Shown() const { return mpWinValue ? mpWinValue->GetText() : "<no label>"; }
    int AmountAlpha() const { return mpWinValue ? mpWinValue->alpha() : -1; }
    int IntroFrame() const { return mpIntroSpriteBG ? mpIntroSpriteBG->GetCurrentFrame() : -1; }
    bool Hiding() const { return isHiding; }
    bool Built() const { return mpIntroSpriteBG && mpLoopSpriteBG && mpWinValue; }
    // Waits until both animations have their frames cut (choosing frame 0, where they stand anyway).
    void WaitForFrames()
    {
        mpIntroSpriteBG->SetFrame(0, false);
        mpLoopSpriteBG->SetFrame(0, false);
    }
};

// Where the generated animations draw (a 160 × 90 block at (880, 100)) and their frames' colours.
// They play 1000 / 42 frames a second: frame k from 42 k ms on.
const int kSpotX = 900, kSpotY = 120;
SDL_Color IntroColour(int frame)
{
    return SDL_Color{static_cast<Uint8>(6 * frame), 0, 200, 255};
}
SDL_Color LoopColour(int frame)
{
    return SDL_Color{0, static_cast<Uint8>(100 + 40 * frame), 0, 255};
}
const SDL_Color kBlack{0, 0, 0, 255};

class JackpotWinPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mSession.ok());
        mWindow = std::make_unique<TestWindow>(1700, 800);
        ASSERT_NE(nullptr, mWindow->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(mWindow->renderer());
        MyUtils::SetImageDir(GeneratedArtwork());
        probe.Execute("INSERT INTO LANG_MESSAGES (LANG_MSG_ID, LANG_MSG_SUB_ID, LANG_ID, LANG_MESSAGE) "
                      "VALUES (1011, 0, 11, 'Credits')");
        static int marker = 1;
        ASSERT_EQ(0, (new TLangMessages())->Init(db.app.get(), "LangMessages1", &marker, -1));
    }

    void Level(const std::string& level, const std::string& status, const std::string& potMoney)
    {
        probe.Execute("UPDATE JACKPOT_PHASE_DATA SET STATUS = '" + status + "', POT_VALUE_MONEY = " + potMoney +
                      " WHERE JACKPOT_ID = '" + level + "_1'");
    }

    void Settings(int creditToCurrency, int currencyToCredit, int showSign, const std::string& currency)
    {
        db.app->SetParam("BILL_CREDIT_TO_CURRENCY", std::to_string(creditToCurrency), PARAM_CACHE);
        db.app->SetParam("BILL_CURRENCY_TO_CREDIT", std::to_string(currencyToCredit), PARAM_CACHE);
        db.app->SetParam("J_DISPLAY_SHOW_CURRENCY_SIGN", std::to_string(showSign), PARAM_CACHE);
        db.app->SetParam("BILL_CURRENCY", currency, PARAM_CACHE);
    }

    void TearDown() override { kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr); }

    SdlTestSession mSession;
    std::unique_ptr<TestWindow> mWindow;
    kivra_test::DatabaseApp db;
    kivra_test::DatabaseProbe probe{db.database};
};

struct AmountCase
{
    const char* what;
    std::string goldStatus, goldPot, silverStatus, silverPot;
    int creditToCurrency, currencyToCredit, showSign;
    std::string expected;
};

TEST_F(JackpotWinPanelTest, ShowWritesTheWonLevelsAmountInWholeCredits)
{
    const std::vector<AmountCase> cases = {
        {"gold won: 9.75 is 9 whole credits, the sign after", "WIN", "9.75", "ACTIVE", "3.10", 1, 1, 1, "9.00 EUR"},
        {"silver won, the sign before", "ACTIVE", "9.75", "WIN", "3.10", 1, 1, 0, "EUR 3.00"},
        // No wheel reports a won level here either: no amount, never a made-up one.
        {"both won: no amount", "WIN", "9.75", "WIN", "3.10", 1, 1, 1, ""},
        {"neither won: no amount", "COMPLETED", "9.75", "DISABLED", "3.10", 1, 1, 1, ""},
        {"credits: 100 credits a unit", "WIN", "123.45", "ACTIVE", "3.10", 100, 1, 2, "12345 credits"},
        {"credits: 2 units a credit round down", "ACTIVE", "9.75", "WIN", "7.00", 1, 2, 2, "3 credits"},
        {"no credit ratio: nothing is worth a credit", "WIN", "9.75", "ACTIVE", "3.10", 1, 0, 1, "0.00 EUR"},
        {"both ratios -1: a credit a unit", "WIN", "9.75", "ACTIVE", "3.10", -1, -1, 1, "9.00 EUR"},
        {"both ratios -1, in credits", "WIN", "9.75", "ACTIVE", "3.10", -1, -1, 2, "9 credits"},
        {"one ratio -1: nothing", "WIN", "9.75", "ACTIVE", "3.10", 1, -1, 1, "0.00 EUR"},
        {"cents at -100 / -1", "WIN", "123.45", "ACTIVE", "3.10", -100, -1, 1, "123.45 EUR"},
    };
    for (const AmountCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Level("LEVEL1", c.goldStatus, c.goldPot);
        Level("LEVEL2", c.silverStatus, c.silverPot);
        Settings(c.creditToCurrency, c.currencyToCredit, c.showSign, "EUR");
        TestPanel panel;
        ASSERT_EQ(0, panel.load());
        panel.ResetAnimations();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(0, panel.Show());
        EXPECT_EQ(c.expected, panel.Text());
        EXPECT_TRUE(panel.isVisible());
    }
}

TEST_F(JackpotWinPanelTest, AnUnknownLevelCountsAsNotWon)
{
    probe.Execute("DELETE FROM JACKPOT_PHASE_DATA WHERE JACKPOT_ID = 'LEVEL2_1'");
    probe.Execute("DELETE FROM JACKPOTS WHERE JACKPOT_NAME = 'LEVEL2'");
    Level("LEVEL1", "WIN", "55.00");
    Settings(1, 1, 1, "$");
    TestPanel panel;
    ASSERT_EQ(0, panel.load());
    panel.Show();
    EXPECT_EQ("55.00 $", panel.Text());
}

// The amount waits a second on the tick clock for a database that does not answer; then it is the
// wheel's pot of the level the layout's last round view reports won (in whole credits), which the
// database's later answer does not replace; with no wheel reporting a won level, the presentation
// goes on without an amount until the database answers.
TEST_F(JackpotWinPanelTest, WhileTheDatabaseIsHeldNoAmountIsMadeUp)
{
    struct HeldCase
    {
        const char* what;
        int wheelWonLevel;  // -1: none
        const char* afterTheSecond;
        const char* afterTheAnswer;
    };
    const HeldCase cases[] = {
        {"no level won on the wheel", -1, "", "55.00 $"},
        {"the wheel's silver pot of 42.75", 1, "42.00 $", "42.00 $"},
    };
    FakeClock clock{5000};
    Level("LEVEL1", "WIN", "55.00");
    Settings(1, 1, 1, "$");
    for (const HeldCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestPanel panel;
        ASSERT_EQ(0, panel.load());
        panel.ResetAnimations();
        TRoundView view;
        view.wheel = true;
        if (c.wheelWonLevel >= 0)
        {
            view.status.JackpotStatus[c.wheelWonLevel] = "WIN";
            view.status.JackpotPotValue[c.wheelWonLevel] = 4275;
        }
        panel.FollowRound(view);
        DatabaseHold hold(db.manager);
        EXPECT_EQ(0, panel.Show());
        EXPECT_TRUE(panel.isVisible());
        panel.TakeAmount();
        EXPECT_TRUE(panel.AwaitingAmount());
        EXPECT_EQ("", panel.Shown());
        clock.Advance(TJackpotWinPanel::kDatabaseAnswerMs + 1);
        panel.TakeAmount();
        EXPECT_EQ(c.afterTheSecond, panel.Shown());
        hold.Release();
        EXPECT_EQ(c.afterTheAnswer, panel.Text());
    }
}

// The presentation in a window as large as the amount's place on the screen.
class JackpotWinDrawTest : public JackpotWinPanelTest
{
protected:
    void SetUp() override
    {
        JackpotWinPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        Level("LEVEL1", "WIN", "250.00");
        Settings(1, 1, 1, "");
        panel = std::make_unique<TestPanel>();
        ASSERT_EQ(0, panel->load());
        panel->WaitForFrames();
        panel->ResetAnimations();
    }
    void TearDown() override
    {
        panel.reset();
        JackpotWinPanelTest::TearDown();
    }

    void Draw()
    {
        SDL_SetRenderTarget(mWindow->renderer(), nullptr);
        SDL_SetRenderDrawColor(mWindow->renderer(), 0, 0, 0, 255);
        SDL_RenderClear(mWindow->renderer());
        if (panel->isVisible())
            panel->draw();
    }
    std::string Spot() { return ToString(ReadPixel(mWindow->renderer(), kSpotX, kSpotY)); }
    // Gold pixels along the middle row of the amount's place (275, 485, 1355 × 277).
    int GoldAcrossTheAmount()
    {
        int gold = 0;
        for (int x = 275; x < 275 + 1355; x += 3)
        {
            const SDL_Color c = ReadPixel(mWindow->renderer(), x, 485 + 277 / 2);
            if (c.r > 200 && c.g > 150 && c.b < 120)
                ++gold;
        }
        return gold;
    }

    FakeClock clock{10000};
    std::unique_ptr<TestPanel> panel;
};

TEST_F(JackpotWinDrawTest, IntroThenTheAmountFadesInFromFrame26ThenTheLoopUntilHideFadesItOut)
{
    Draw();
    EXPECT_EQ(ToString(kBlack), Spot()) << "reset: nothing shown";

    panel->Show();
    EXPECT_EQ("250.00 ", panel->Text());
    Draw();
    EXPECT_EQ(ToString(IntroColour(0)), Spot());
    EXPECT_EQ(0, panel->AmountAlpha());
    EXPECT_EQ(0, GoldAcrossTheAmount());

    // Frame 26 after 1100 ms, and the amount starts to show.
    clock.Advance(1100);
    Draw();
    EXPECT_EQ(26, panel->IntroFrame());
    EXPECT_EQ(ToString(IntroColour(26)), Spot());
    EXPECT_EQ(10, panel->AmountAlpha());
    Draw();
    Draw();
    EXPECT_EQ(30, panel->AmountAlpha()) << "10 more each frame";

    // Past the 40th frame the intro has played; the loop follows with the amount fully shown.
    clock.Advance(700);
    Draw();
    EXPECT_EQ(40, panel->AmountAlpha());
    clock.Advance(1);
    Draw();
    EXPECT_EQ(255, panel->AmountAlpha());
    EXPECT_EQ(ToString(LoopColour(0)), Spot());
    EXPECT_GT(GoldAcrossTheAmount(), 10);
    clock.Advance(45);
    Draw();
    EXPECT_EQ(ToString(LoopColour(1)), Spot());

    // Hide: the loop and the amount fade by 20 a frame, 13 frames from 255, then the panel resets.
    EXPECT_EQ(0, panel->Hide());
    for (int frame = 1; frame <= 12; ++frame)
    {
        Draw();
        ASSERT_EQ(255 - 20 * frame, panel->AmountAlpha()) << frame;
        ASSERT_TRUE(panel->isVisible());
    }
    Draw();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->Hiding());
    EXPECT_EQ(0, panel->AmountAlpha());
    EXPECT_EQ(0, panel->IntroFrame());

    // The next presentation starts from the intro again.
    panel->Show();
    Draw();
    EXPECT_EQ(ToString(IntroColour(0)), Spot());
}

TEST_F(JackpotWinDrawTest, AFrameThatStandsForTwoAtTheTargetRateFadesAsFarAsTwo)
{
    panel->Show();
    Draw();
    clock.Advance(1100); // intro frame 26: the amount starts to show
    {
        FrameStepsScope twoFramesEach;
        Draw();
        EXPECT_EQ(20, panel->AmountAlpha());
        Draw();
        EXPECT_EQ(40, panel->AmountAlpha()) << "what two frames each at the target rate show";

        clock.Advance(750); // the intro plays out at this frame; the loop follows, the amount fully shown
        Draw();
        Draw();
        ASSERT_EQ(255, panel->AmountAlpha());
        EXPECT_EQ(0, panel->Hide());
        for (int frame = 1; frame <= 6; ++frame)
        {
            Draw();
            ASSERT_EQ(255 - 40 * frame, panel->AmountAlpha()) << frame;
        }
        Draw();
        EXPECT_FALSE(panel->isVisible()) << "faded out in 7 frames instead of 13";
    }
    // Frames at the target rate again: one step a frame.
    panel->Show();
    Draw();
    clock.Advance(1100);
    Draw();
    EXPECT_EQ(10, panel->AmountAlpha());
}

TEST_F(JackpotWinDrawTest, HideDuringTheIntroEndsThePresentationOnTheNextFrame)
{
    panel->Show();
    Draw();
    clock.Advance(400);
    Draw();
    EXPECT_EQ(9, panel->IntroFrame());
    EXPECT_EQ(0, panel->AmountAlpha());

    panel->Hide();
    Draw();
    // The intro is not drawn again, the loop is drawn with alpha 0, and the panel resets.
    EXPECT_EQ(ToString(kBlack), Spot());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(0, panel->IntroFrame());
}

TEST_F(JackpotWinDrawTest, ShowWhileVisibleReplacesTheTextAndStopsTheFadeOut)
{
    panel->Show();
    Draw();
    clock.Advance(300);
    Draw();
    const int frame = panel->IntroFrame();
    panel->Hide();
    Level("LEVEL1", "ACTIVE", "250.00");
    Level("LEVEL2", "WIN", "75.00");
    panel->Show();
    EXPECT_EQ("75.00 ", panel->Text());
    EXPECT_FALSE(panel->Hiding());
    clock.Advance(60);
    Draw();
    EXPECT_GT(panel->IntroFrame(), frame) << "the animations continue where they are";
}

TEST(JackpotWinPanelLoad, WithoutTheDatabaseManagerNothingIsBuiltAndNothingIsUsed)
{
    TestApplication app;
    MyUtils::SetImageDir(GeneratedArtwork());
    TestPanel panel;
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, panel.load());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot get pDBMngr"));
    EXPECT_FALSE(panel.Built());
    panel.ResetAnimations();
    EXPECT_EQ(0, panel.Show());
    panel.draw();
    EXPECT_EQ(0, panel.Hide());
    panel.draw();
}

} // namespace
