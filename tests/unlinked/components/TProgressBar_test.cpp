#include "TProgressBar.h"

#include "ComponentWindow.h"
#include "ProbeComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// The generated pictures: 400 x 20, empty dark grey, full green.
const SDL_Color kEmpty{40, 40, 40, 255};
const SDL_Color kFull{0, 200, 0, 255};
const SDL_Color kBlack{0, 0, 0, 255};
const int kBarW = 400;
const int kBarH = 20;

class ProgressBarTest : public ComponentWindowTest
{
protected:
    // What the window shows at x, on the middle row of a bar drawn at (bx, by).
    SDL_Color BarAt(int bx, int by, int x) { return At(bx + x, by + kBarH / 2); }
};

} // namespace

TEST_F(ProgressBarTest, StartsWithTheDefaultPicturesAtTheFullPictureSize)
{
    TProgressBar bar(Renderer(), 10, 10, 50, 5, "pTimeBar");
    EXPECT_EQ(kBarW, bar.GetBarWidth());
    EXPECT_EQ(kBarH, bar.GetBarHeight());
    EXPECT_EQ(0.0, bar.GetShownPosition());
    EXPECT_EQ(100, bar.GetTargetPosition());
    EXPECT_EQ(TProgressBar::RUN_TO_RIGHT, bar.GetOrientation());
}

TEST_F(ProgressBarTest, PositionsAreClampedToZeroToHundred)
{
    struct Case
    {
        int position;
        bool animate;
        int target;
        double shownAfterSet;
    };
    const Case cases[] = {
        {150, true, 100, 0.0}, {-5, true, 0, 0.0},   {37, true, 37, 0.0},
        {37, false, 37, 37.0}, {150, false, 100, 100.0}, {-5, false, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        TProgressBar bar(Renderer(), 0, 0, 10, 10, "pTimeBar");
        bar.SetPosition(c.position, c.animate);
        EXPECT_EQ(c.target, bar.GetTargetPosition()) << c.position << " animate " << c.animate;
        EXPECT_DOUBLE_EQ(c.shownAfterSet, bar.GetShownPosition()) << c.position << " animate " << c.animate;
    }
}

TEST_F(ProgressBarTest, EasesAFewPercentEachFrameTowardTheTargetWithoutPassingIt)
{
    TProgressBar bar(Renderer(), 0, 0, 10, 10, "pTimeBar");
    bar.SetPosition(100, true);
    bar.draw();
    EXPECT_DOUBLE_EQ(4.0, bar.GetShownPosition());
    bar.draw();
    EXPECT_DOUBLE_EQ(7.84, bar.GetShownPosition());

    // Downward as well, never beyond the target; each step takes a 25th of the distance left, so the
    // shown position closes in on the target without ever passing it.
    for (const int target : {100, 20, 60})
    {
        bar.SetPosition(target, true);
        const double start = bar.GetShownPosition();
        double previous = start;
        bool monotonic = true;
        for (int frame = 0; frame < 1000 && std::abs(bar.GetShownPosition() - target) > 1e-6; ++frame)
        {
            bar.draw();
            const double now = bar.GetShownPosition();
            monotonic = monotonic && (target > start ? now >= previous && now <= target
                                                      : now <= previous && now >= target);
            previous = now;
        }
        EXPECT_TRUE(monotonic) << "toward " << target;
        EXPECT_NEAR(target, bar.GetShownPosition(), 1e-6);
    }
}

TEST_F(ProgressBarTest, EmptyAndFullPartsMeetWhereTheShownShareSays)
{
    // Empty columns E = (100 - shown) x 400 / 100: running right the empty part comes first and the
    // full part covers the shown share on the right; running left the full part comes first.
    struct Case
    {
        bool runLeft;
        int shown;
        int boundary; // first column of the second part
        SDL_Color firstPart;
        SDL_Color secondPart;
    };
    const Case cases[] = {
        {false, 25, 300, kEmpty, kFull}, {false, 100, 0, kEmpty, kFull}, {false, 0, 400, kEmpty, kFull},
        {true, 25, 300, kFull, kEmpty},  {true, 100, 0, kFull, kEmpty},  {true, 0, 400, kFull, kEmpty},
    };
    const int bx = 100, by = 50;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.runLeft ? "left " : "right ") + std::to_string(c.shown));
        TProgressBar bar(Renderer(), bx, by, 50, 5, "pTimeBar");
        if (c.runLeft)
            bar.SetRunToLeft();
        bar.SetPosition(c.shown, false);
        ClearToBlack();
        bar.draw();
        if (c.boundary > 0)
        {
            EXPECT_EQ(c.firstPart, BarAt(bx, by, 0));
            EXPECT_EQ(c.firstPart, BarAt(bx, by, c.boundary - 1));
        }
        if (c.boundary < kBarW)
        {
            EXPECT_EQ(c.secondPart, BarAt(bx, by, c.boundary));
            EXPECT_EQ(c.secondPart, BarAt(bx, by, kBarW - 1));
        }
        // Drawn at the picture's size, not the component's.
        EXPECT_EQ(kBlack, BarAt(bx, by, kBarW));
        EXPECT_EQ(kBlack, At(bx + 10, by + kBarH));
        EXPECT_FALSE(kBlack == At(bx + 10, by + kBarH - 1));
    }
}

TEST_F(ProgressBarTest, OwnPicturesReplaceTheDefaultsAndAMissingOneLeavesItsPartEmpty)
{
    const std::string red = GeneratedArtwork("TESTS/Images/Red64x32.png");
    TProgressBar bar(Renderer(), 0, 0, 10, 10, "pTimeBar");
    bar.SetFullImage(red);
    EXPECT_EQ(64, bar.GetBarWidth());
    EXPECT_EQ(32, bar.GetBarHeight());
    bar.SetEmptyImage(GeneratedArtwork("TESTS/Images/none-such.png"));
    bar.SetPosition(50, false);
    ClearToBlack();
    bar.draw();
    EXPECT_EQ(kBlack, At(10, 16)) << "no empty picture: the empty half stays clear";
    EXPECT_EQ((SDL_Color{255, 0, 0, 255}), At(40, 16));
    EXPECT_EQ(kBlack, At(70, 16));

    // A texture handed over belongs to the bar from then on (the sanitizer sees a leak or a double free).
    bar.SetFullImage(MakeSolidTexture(Renderer(), 30, 10, SDL_Color{0, 0, 255, 255}));
    EXPECT_EQ(30, bar.GetBarWidth());
    bar.SetEmptyImage(red);
    ClearToBlack();
    bar.draw();
    EXPECT_EQ((SDL_Color{255, 0, 0, 255}), At(5, 5));
    EXPECT_EQ((SDL_Color{0, 0, 255, 255}), At(25, 5));
}

TEST_F(ProgressBarTest, WithoutPicturesNothingIsDrawn)
{
    TProgressBar bar(Renderer(), 0, 0, 10, 10, "pTimeBar");
    bar.SetFullImage(static_cast<SDL_Texture*>(nullptr));
    bar.SetEmptyImage("/nonexistent/empty.png");
    EXPECT_EQ(0, bar.GetBarWidth());
    ClearToBlack();
    bar.draw();
    EXPECT_EQ(kBlack, At(5, 5));
}

TEST_F(ProgressBarTest, ChildBarFollowsItsParentAndItsAlpha)
{
    Probe parent(100, 60, 500, 200);
    auto* bar = new TProgressBar(Renderer(), 20, 30, 50, 5, "pTimeBar");
    parent.AddComponent(bar);
    bar->SetPosition(0, false);
    ClearToBlack();
    parent.draw();
    EXPECT_EQ(kEmpty, At(120 + 5, 90 + 5));
    EXPECT_EQ(kBlack, At(20 + 5, 30 + 5));

    parent.setX(150);
    parent.setY(100);
    ClearToBlack();
    parent.draw();
    EXPECT_EQ(kEmpty, At(170 + 5, 130 + 5));
    EXPECT_EQ(kBlack, At(120 + 5, 90 + 5));

    bar->SetPosition(100, false);
    parent.setAlpha(128);
    ClearToBlack();
    parent.draw();
    EXPECT_TRUE(Near(SDL_Color{0, 100, 0, 255}, At(170 + 5, 130 + 5), 3)) << ToString(At(175, 135));
}
