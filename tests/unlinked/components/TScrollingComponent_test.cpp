/*
 * Checks TScrollingComponent, a ticker that repeats a row of elements across its width and shifts
 * it with time. Each test fills a ticker with solid blocks, sets the fake clock, draws, and reads
 * back which columns are red, so a position in the row can be compared with elapsed milliseconds.
 * The first draw at 5000 starts the movement, and later times are counted from there. Other tests
 * cover the order of the contents, speeds, pauses, spacing, a custom movement curve and drawing
 * under a parent.
 */
#include "TScrollingComponent.h"

#include "ComponentWindow.h"
#include "FakeClock.h"
#include "ProbeComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kGreen{0, 255, 0, 255};
const SDL_Color kBlack{0, 0, 0, 255};

// An element of one colour that owns its texture and counts its loads.
class Block : public TGuiComponent
{
public:
    Block(int w, int h, SDL_Color color, const std::string& name = std::string())
        : TGuiComponent(nullptr, 0, 0, w, h, name)
    {
        // The constructor passes no renderer to the base class, so the texture is made with the
        // one GetRenderer() returns.
        SetTargetTexture(MakeSolidTexture(GetRenderer(), w, h, color));
    }
    ~Block() override { SDL_DestroyTexture(GetTargetTexture()); }
    int load() override
    {
        ++loads;
        return 0;
    }
    // Lets a test check that AddContent loads an element exactly once.
    int loads = 0;
};

// The ticker at (20, 100), 600 x 50, as in the examples: one element 200 wide, spacing 100.
const int kX = 20;
const int kY = 100;
const int kW = 600;
const int kH = 50;

class ScrollingTest : public ComponentWindowTest
{
protected:
    std::unique_ptr<TScrollingComponent> MakeTicker()
    {
        return std::make_unique<TScrollingComponent>(Renderer(), kX, kY, kW, kH, "pScrollingComponent");
    }

    // Draws the ticker on black and returns which columns of its middle row are red, as runs
    // "from-to" in the ticker's own coordinates.
    std::string RedRuns(TScrollingComponent& ticker, int row = kH / 2)
    {
        ClearToBlack();
        ticker.draw();
        std::string runs;
        int start = -1;
        // The loop goes one column past the edge. That column counts as not red and is not read
        // from the window, so a run touching the right edge is still closed, as in "450-599".
        for (int x = 0; x <= kW; ++x)
        {
            const bool red = x < kW && At(kX + x, kY + row) == kRed;
            if (red && start < 0)
                start = x;
            if (!red && start >= 0)
            {
                runs += (runs.empty() ? "" : " ") + std::to_string(start) + "-" + std::to_string(x - 1);
                start = -1;
            }
        }
        return runs;
    }

    // As a fixture member the clock is in place before a test body creates its ticker.
    FakeClock mClock{5000};
};

} // namespace

TEST_F(ScrollingTest, ContentIsInsertedWhereAskedAndKeepsNoParentLink)
{
    auto ticker = MakeTicker();
    auto* a = new Block(10, 10, kRed, "a");
    auto* b = new Block(10, 10, kRed, "b");
    auto* c = new Block(10, 10, kRed, "c");
    auto* d = new Block(10, 10, kRed, "d");
    auto* e = new Block(10, 10, kRed, "e");
    struct Step
    {
        Block* element;
        int position;
        std::string row;
    };
    // -1 appends, 0 puts the element first, and 1 puts d between b and a. A position at or past
    // the end appends as well: 99 with two elements, 4 with four.
    const Step steps[] = {
        {a, -1, "a"}, {b, 0, "ba"}, {c, 99, "bac"}, {d, 1, "bdac"}, {e, 4, "bdace"},
    };
    for (const Step& s : steps)
    {
        ASSERT_EQ(s.element, ticker->AddContent(s.element, s.position, TScrollingComponent::CENTER));
        std::string row;
        for (int i = 0; i < ticker->NumberOfChildren(); ++i)
            row += ticker->ContentAt(i)->getName();
        EXPECT_EQ(s.row, row) << "position " << s.position;
        EXPECT_EQ(nullptr, s.element->getParent());
        EXPECT_EQ(1, s.element->loads);
    }
    EXPECT_EQ(nullptr, ticker->ContentAt(5));
    EXPECT_EQ(nullptr, ticker->ContentAt(-1));

    // The refused twin stays with the test, so it can live on the stack.
    Block twin(10, 10, kRed, "a");
    EXPECT_EQ(nullptr, ticker->AddContent(&twin, -1, TScrollingComponent::TOP)) << "a name already used";
    EXPECT_EQ(5, ticker->NumberOfChildren());

    ticker->RemoveAllContents();
    EXPECT_EQ(0, ticker->NumberOfChildren());
    // Removing the contents also ends the lookup by name.
    EXPECT_EQ(nullptr, ticker->FindComponentByName("a"));
}

TEST_F(ScrollingTest, SpeedsBecomeScrollTimes)
{
    struct Case
    {
        bool fixed;
        float speed;
        int64_t duration;
    };
    // The duration is the time to cross the ticker's 600 pixels, with the sign kept as the
    // direction. A relative speed is a percentage of the width per second: 100 / 50 gives 2000 ms,
    // and 100 / 30 gives 3333 with the fraction dropped. A fixed speed is in pixels per second:
    // 600 / 300 gives 2000 ms. Speed 0 gives 1000.
    const Case cases[] = {
        {false, 50.0f, 2000}, {false, -50.0f, -2000}, {false, 30.0f, 3333},
        {true, 300.0f, 2000}, {true, -600.0f, -1000}, {false, 0.0f, 1000},
    };
    for (const Case& c : cases)
    {
        auto ticker = MakeTicker();
        if (c.fixed)
            ticker->SetScrollSpeedFixed(c.speed);
        else
            ticker->SetScrollSpeedRelative(c.speed);
        EXPECT_EQ(c.duration, ticker->GetScrollDuration()) << (c.fixed ? "fixed " : "relative ") << c.speed;
    }
}

TEST_F(ScrollingTest, RowMovesLeftByOneElementAndSpacingPerLoop)
{
    // 200 + 100 pixels take 300 x 1000 / 600 = 500 ms; the band is closed.
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetScrollSpeedRelative(-100.0f);
    struct Case
    {
        uint32_t at;
        const char* runs;
    };
    // The row moves 0.6 pixels per ms. At 250 ms it has moved 150, so the copies start at -150,
    // 150 and 450, and the last is cut at 599. At 499 ms the shift is 299.4, which puts the next
    // copy at 1. 625 is 125 ms into the second loop (75 pixels), and 1750 is 250 ms into the
    // fourth.
    const Case cases[] = {
        {0, "0-199 300-499"},   {250, "0-49 150-349 450-599"}, {499, "1-200 301-500"},
        {500, "0-199 300-499"}, {625, "0-124 225-424 525-599"}, {1750, "0-49 150-349 450-599"},
    };
    for (const Case& c : cases)
    {
        mClock.Set(5000 + c.at);
        EXPECT_EQ(c.runs, RedRuns(*ticker)) << "at " << c.at << " ms";
    }
}

TEST_F(ScrollingTest, RowMovingRightLeavesTheStartEmpty)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetScrollSpeedRelative(100.0f);
    mClock.Set(5000);
    EXPECT_EQ("0-199 300-499", RedRuns(*ticker));
    mClock.Set(5250);
    // After 150 pixels to the right the copies start at 150 and 450. No copy is drawn in from the
    // left, so columns 0 to 149 stay black.
    EXPECT_EQ("150-349 450-599", RedRuns(*ticker));
}

TEST_F(ScrollingTest, ElementsTakeTheirVerticalPlaceAndTheirTurn)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(100, 10, kRed), -1, TScrollingComponent::TOP);
    ticker->AddContent(new Block(100, 10, kGreen), -1, TScrollingComponent::BOTTOM);
    auto* centred = new Block(100, 10, kRed);
    // Centring a 10-pixel block in 50 rows gives 20, and this 4 is added to it.
    centred->setY(4);
    ticker->AddContent(centred, -1, TScrollingComponent::CENTER);
    // Blocks of 100 with gaps of 50 start at 0, 150 and 300, so the columns probed at 50, 200 and
    // 350 are their middles.
    ticker->SetSpacingFixed(50.0f);
    ticker->SetScrollSpeedRelative(-100.0f);
    mClock.Set(5000);
    ClearToBlack();
    ticker->draw();
    EXPECT_EQ(kRed, At(kX + 50, kY + 0));
    EXPECT_EQ(kBlack, At(kX + 50, kY + 10));
    EXPECT_EQ(kGreen, At(kX + 200, kY + kH - 1));
    EXPECT_EQ(kBlack, At(kX + 200, kY + kH - 11));
    // The centred element adds its own y to the centre: rows 24 to 33.
    EXPECT_EQ(kBlack, At(kX + 350, kY + 23));
    EXPECT_EQ(kRed, At(kX + 350, kY + 24));
    EXPECT_EQ(kRed, At(kX + 350, kY + 33));
    EXPECT_EQ(4, centred->getY()) << "its own y is given back";
    // The row repeats after the third element: the first again at 450.
    EXPECT_EQ(kRed, At(kX + 460, kY + 0));
    // Cut at the ticker's edge.
    EXPECT_EQ(kBlack, At(kX + kW, kY + 0));
}

TEST_F(ScrollingTest, PauseHoldsEachElementBeforeItMoves)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetScrollSpeedRelative(-100.0f);
    ticker->SetWaitDuration(0.5f);
    EXPECT_EQ(500, ticker->GetWaitDuration());
    // Loop: 500 ms still, then 500 ms moving.
    struct Case
    {
        uint32_t at;
        const char* runs;
    };
    // A loop now lasts 1000 ms. 400 is still in the pause, 750 is 250 ms into the move (150
    // pixels), and 1200 is 200 ms into the next pause.
    const Case cases[] = {
        {0, "0-199 300-499"}, {400, "0-199 300-499"}, {750, "0-49 150-349 450-599"}, {1200, "0-199 300-499"},
    };
    for (const Case& c : cases)
    {
        mClock.Set(5000 + c.at);
        EXPECT_EQ(c.runs, RedRuns(*ticker)) << "at " << c.at << " ms";
    }
}

TEST_F(ScrollingTest, NegativePauseStopsTheRowAtThePadding)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetScrollSpeedRelative(-100.0f);
    ticker->SetPadding(40);
    // The pause is given in seconds, but a negative one is stored as -1 whatever its size.
    ticker->SetWaitDuration(-2.0f);
    EXPECT_EQ(-1, ticker->GetWaitDuration());
    for (const uint32_t at : {0u, 250u, 777u})
    {
        mClock.Set(5000 + at);
        // The padding moves the start of the row to 40, and the next copy follows 300 pixels
        // later. The row is the same at each time, since it never starts to move.
        EXPECT_EQ("40-239 340-539", RedRuns(*ticker)) << "at " << at << " ms";
    }
}

TEST_F(ScrollingTest, PauseChangedWhileRunningWaitsForTheEndOfTheLoop)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetScrollSpeedRelative(-100.0f);
    mClock.Set(5000);
    RedRuns(*ticker);

    mClock.Set(5700);
    // 5700 lies inside the loop from 5500 to 6000, so the new pause is kept back and the getter
    // still returns the old one.
    ticker->SetWaitDuration(1.0f);
    EXPECT_EQ(0, ticker->GetWaitDuration()) << "not before the loop ends";
    mClock.Set(5900);
    // 400 ms into the loop the shift is 240 pixels, so the copies start at 60 and 360.
    EXPECT_EQ("60-259 360-559", RedRuns(*ticker)) << "still the old pause";
    // The loop that began at 5500 ends at 6000; from there each element first stands 1000 ms.
    mClock.Set(6000);
    EXPECT_EQ("0-199 300-499", RedRuns(*ticker));
    EXPECT_EQ(1000, ticker->GetWaitDuration());
    mClock.Set(6900);
    EXPECT_EQ("0-199 300-499", RedRuns(*ticker));
    mClock.Set(7250);
    // 1000 ms of pause after 6000, then 250 ms of movement, which is 150 pixels.
    EXPECT_EQ("0-49 150-349 450-599", RedRuns(*ticker));
}

TEST_F(ScrollingTest, StoppedRowTakesANewPauseAtOnce)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetScrollSpeedRelative(-100.0f);
    ticker->SetWaitDuration(-1.0f);
    mClock.Set(5000);
    RedRuns(*ticker);
    mClock.Set(5300);
    // A stopped row has no running loop to wait for, so the new pause applies at once.
    ticker->SetWaitDuration(0.0f);
    EXPECT_EQ(0, ticker->GetWaitDuration());
    mClock.Set(5550);
    // Movement counts from 5300: 250 ms give 150 pixels. Counted from 5000, it would be 50 ms into
    // a loop and only 30 pixels.
    EXPECT_EQ("0-49 150-349 450-599", RedRuns(*ticker));
}

TEST_F(ScrollingTest, MovementFunctionShapesEachMove)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetScrollSpeedRelative(-100.0f);
    std::vector<float> seconds;
    // The function receives the progress of a move and its length in seconds, and returns the
    // share of the distance to show. Squaring turns 0.5 into 0.25, so the shift is 75 pixels
    // instead of 150.
    ticker->SetMovementFunction([&seconds](float progress, float moveSeconds) {
        seconds.push_back(moveSeconds);
        return progress * progress;
    });
    mClock.Set(5000);
    RedRuns(*ticker);
    // Half way through the 500 ms move: a quarter of the 300 pixels.
    mClock.Set(5250);
    EXPECT_EQ("0-124 225-424 525-599", RedRuns(*ticker));
    ASSERT_FALSE(seconds.empty());
    EXPECT_FLOAT_EQ(0.5f, seconds.back());
}

TEST_F(ScrollingTest, RelativeSpacingIsAShareOfTheWidth)
{
    auto ticker = MakeTicker();
    ticker->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetSpacingRelative(25.0f); // 150 pixels
    mClock.Set(5000);
    // 200 + 150 puts the second copy at 350; a third would start at 700, outside the ticker.
    EXPECT_EQ("0-199 350-549", RedRuns(*ticker));
}

TEST_F(ScrollingTest, DrawsUnderItsParentWithItsAlphaAndHidesWithItsElements)
{
    Probe parent(10, 20, 630, 400);
    // (10, 80) inside a parent at (10, 20) gives (20, 100) in the window.
    auto* ticker = new TScrollingComponent(Renderer(), 10, 80, kW, kH, "pScrollingComponent");
    parent.AddComponent(ticker);
    auto* element = new Block(200, 30, kRed);
    ticker->AddContent(element, -1, TScrollingComponent::CENTER);
    parent.setAlpha(128);
    mClock.Set(5000);
    ClearToBlack();
    parent.draw();
    EXPECT_TRUE(Near(SDL_Color{128, 0, 0, 255}, At(20 + 100, 100 + 25), 3)) << ToString(At(120, 125));
    // Column 250 lies in the gap between the first two copies, from 200 to 299.
    EXPECT_EQ(kBlack, At(20 + 250, 100 + 25));

    // Hiding the ticker hides its elements too, although they have no parent link to it.
    ticker->SetVisible(false);
    EXPECT_FALSE(ticker->isVisible());
    EXPECT_FALSE(element->isVisible());
    ClearToBlack();
    parent.draw();
    EXPECT_EQ(kBlack, At(20 + 100, 100 + 25));
}

TEST_F(ScrollingTest, RowsThatTakeNoRoomOrNoTimeStandStill)
{
    auto ticker = MakeTicker();
    // With no width and no spacing, each further copy would land at the same place, so the row
    // never gets longer. That drawing returns at all is the main point here.
    ticker->AddContent(new Block(0, 30, kRed), -1, TScrollingComponent::CENTER);
    ticker->SetSpacingFixed(0.0f);
    mClock.Set(5000);
    EXPECT_EQ("", RedRuns(*ticker)) << "returns although nothing ever fills the layer";

    auto still = MakeTicker();
    still->AddContent(new Block(200, 30, kRed), -1, TScrollingComponent::CENTER);
    // A spacing of -200 cancels the element's width of 200, so the row's step is again 0. The
    // element is shown once, at its start, and does not move.
    still->SetSpacingFixed(-200.0f);
    mClock.Set(5100);
    EXPECT_EQ("0-199", RedRuns(*still));
}
