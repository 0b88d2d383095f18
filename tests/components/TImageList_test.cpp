/*
 * Exercises TImageList by drawing it on a black window and reading pixels back, then by running
 * its slide-in and slide-out on a draw thread under a fake clock. The first fixture calls the list
 * directly and covers choosing by index, sharing pictures, scaling, alpha, rotation and loading.
 * The second adds an application and a clock, and moves time only through Pass(), so the position
 * can be checked after each step. Pictures pushed into a list are left to the lists, while an
 * extra texture handed to DisplayImage is destroyed by the test itself, after its last use.
 */
#include "TImageList.h"

#include "DrawThreadApp.h"
#include "FakeClock.h"
#include "GeneratedArtwork.h"
#include "ProbeComponent.h"
#include "ScopedEnv.h"
#include "SdlWindowTest.h"
#include "TaskWatch.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kGreen{0, 255, 0, 255};
const SDL_Color kBlue{0, 0, 255, 255};
const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kBlack{0, 0, 0, 255};

class ImageListTest : public SdlWindowTest
{
protected:
    // The default 20 x 20 is smaller than the 100 x 100 lists. Unstretched at (10, 10) it would
    // end at pixel 29, so a coloured centre also shows that the picture was stretched.
    SDL_Texture* Solid(SDL_Color color, int w = 20, int h = 20) { return MakeSolidTexture(Renderer(), w, h, color); }

    // A list of red, green and blue pictures at (10, 10), 100 x 100.
    std::unique_ptr<TImageList> ThreeColours()
    {
        auto list = std::make_unique<TImageList>(Renderer(), 10, 10, 100, 100, "pStatus");
        list->pushImage(Solid(kRed));
        list->pushImage(Solid(kGreen));
        list->pushImage(Solid(kBlue));
        return list;
    }
};

} // namespace

TEST_F(ImageListTest, NewListShowsNothing)
{
    auto list = ThreeColours();
    // -1 means that nothing is chosen: pushing pictures does not select one.
    EXPECT_EQ(-1, list->getCurrentImageIndex());
    EXPECT_EQ(nullptr, list->GetTargetTexture());
    DrawOnBlack(*list);
    EXPECT_EQ(kBlack, At(50, 50));
}

TEST_F(ImageListTest, ChoosingFollowsTheIndexRules)
{
    // The steps run in order on one list, so each expectation builds on the row before. After 1,
    // choosing 4 is ignored and green stays; choosing 3 equals the size, so 3 is stored as the
    // index although nothing is drawn.
    struct Step
    {
        int choose;
        int index;      // the index afterwards
        SDL_Color seen; // at the component's centre
    };
    // Three pictures: the size itself clears, beyond it is ignored, a negative index clears.
    const Step steps[] = {
        {1, 1, kGreen}, {4, 1, kGreen}, {3, 3, kBlack}, {2, 2, kBlue},
        {-1, -1, kBlack}, {0, 0, kRed}, {0, 0, kRed}, {7, 0, kRed},
    };
    auto list = ThreeColours();
    for (const Step& s : steps)
    {
        list->DisplayImage(s.choose, 0);
        EXPECT_EQ(s.index, list->getCurrentImageIndex()) << "after " << s.choose;
        DrawOnBlack(*list);
        EXPECT_EQ(s.seen, At(60, 60)) << "after " << s.choose;
    }
}

TEST_F(ImageListTest, ChoosingTheShownIndexAgainKeepsTheExtraTexture)
{
    auto list = ThreeColours();
    SDL_Texture* extra = Solid(kWhite, 10, 10);
    list->DisplayImage(0, 0, extra, 100, 0);
    // Had this call taken effect, the null texture would have removed the white block. That block
    // covers x 110 to 119 and y 10 to 19, the list's (10, 10) plus the offset (100, 0).
    list->DisplayImage(0, 0, nullptr, 0, 0);
    DrawOnBlack(*list);
    EXPECT_EQ(kWhite, At(115, 15)) << "the same index changes nothing";
    SDL_DestroyTexture(extra);
}

TEST_F(ImageListTest, SourceRectangleTakesThePictureSize)
{
    auto list = std::make_unique<TImageList>(Renderer(), 0, 0, 50, 50, "pFlag");
    list->pushImage(Solid(kRed, 64, 32));
    list->DisplayImage(0, 0);
    // The source rectangle follows the 64 x 32 texture, not the 50 x 50 component.
    EXPECT_EQ(64, list->getSrcRect().w);
    EXPECT_EQ(32, list->getSrcRect().h);
}

TEST_F(ImageListTest, BorrowerSeesPicturesAddedLaterAndOwnerKeepsThem)
{
    auto owner = ThreeColours();
    {
        auto borrower = std::make_unique<TImageList>(Renderer(), 200, 10, 100, 100, "pStatus_1");
        // The list is shared before the white picture is pushed, so finding it at index 3 proves
        // that the borrower looks into the owner's list and not into a copy.
        borrower->setImages(owner->getImages());
        owner->pushImage(Solid(kWhite));
        borrower->DisplayImage(3, 0);
        DrawOnBlack(*borrower);
        EXPECT_EQ(kWhite, At(250, 60));
        EXPECT_EQ(4u, owner->getImages()->size());
        EXPECT_EQ(0u, borrower->getImages()->size()) << "its own list stays empty";

        // Pictures pushed through the borrower go into the shared list.
        borrower->pushImage(Solid(kGreen));
        // Three colours, the white picture and this green one make five.
        EXPECT_EQ(5u, owner->getImages()->size());
    }
    // The borrower is gone; the owner's pictures are intact.
    owner->DisplayImage(3, 0);
    // Drawing after the borrower's destruction would fail if the borrower had destroyed the shared
    // textures with itself.
    DrawOnBlack(*owner);
    EXPECT_EQ(kWhite, At(60, 60));
}

TEST_F(ImageListTest, PictureIsStretchedOrFittedToOneSide)
{
    struct Case
    {
        bool fit;
        TImageList::TAlignment align;
        int pictureW, pictureH;
        // Both ends are inclusive, so 10 to 109 is the full 100 pixels. Fitting 200 x 100 halves
        // it to 100 x 50: aligned up it covers rows 10 to 59, aligned down 60 to 109. The 40 x 20
        // picture keeps its size and starts at 110 - 40 = 70 on the right.
        int left, right, top, bottom; // drawn extent in the window
    };
    // The component is (10, 10), 100 x 100.
    const Case cases[] = {
        {false, TImageList::ALEFT, 200, 100, 10, 109, 10, 109},
        {true, TImageList::ALEFT, 200, 100, 10, 109, 10, 59},
        {true, TImageList::AUP, 200, 100, 10, 109, 10, 59},
        {true, TImageList::ADOWN, 200, 100, 10, 109, 60, 109},
        {true, TImageList::ARIGHT, 100, 200, 60, 109, 10, 109},
        {true, TImageList::ALEFT, 100, 200, 10, 59, 10, 109},
        // A small picture is never enlarged.
        {true, TImageList::ARIGHT, 40, 20, 70, 109, 10, 29},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pictureW) + "x" + std::to_string(c.pictureH) + " fit " +
                     std::to_string(c.fit) + " align " + std::to_string(c.align));
        // A new list for each case, so no chosen index or fit setting carries over.
        TImageList list(Renderer(), 10, 10, 100, 100, "pFlag");
        list.pushImage(Solid(kRed, c.pictureW, c.pictureH));
        list.SetFitProportionally(c.fit, c.align);
        list.DisplayImage(0, 0);
        DrawOnBlack(list);
        // The scan lines pass through the middle of the expected extent, for example row (10 + 59)
        // / 2 = 34, so they cross the picture wherever it is placed correctly.
        const auto row = RunOf(kRed, (c.top + c.bottom) / 2, true);
        const auto column = RunOf(kRed, (c.left + c.right) / 2, false);
        EXPECT_EQ(c.left, row.first);
        EXPECT_EQ(c.right, row.second);
        EXPECT_EQ(c.top, column.first);
        EXPECT_EQ(c.bottom, column.second);
    }
}

TEST_F(ImageListTest, ResizeFactorsScaleTheSizeAndThePositionUnderAParent)
{
    Probe parent(100, 50, 400, 300);
    auto* list = new TImageList(Renderer(), 20, 40, 100, 100, "pFlag");
    parent.AddComponent(list);
    list->pushImage(Solid(kRed));
    list->SetResizeFactor(0.5, 2.0);
    list->DisplayImage(0, 0);
    DrawOnBlack(parent);
    // Position (100 + 20 x 0.5, 50 + 40 x 2), size 50 x 200.
    const auto row = RunOf(kRed, 200, true);
    // Vertically the offset becomes 40 x 2 = 80, so the picture starts at 130 and its 200 rows end
    // at 329. Column 130 lies inside the drawn columns 110 to 159.
    const auto column = RunOf(kRed, 130, false);
    EXPECT_EQ(110, row.first);
    EXPECT_EQ(159, row.second);
    EXPECT_EQ(130, column.first);
    EXPECT_EQ(329, column.second);
    EXPECT_EQ(kBlack, At(105, 200));
}

TEST_F(ImageListTest, ChildIsDrawnAtItsParentsPositionWithTheCombinedAlpha)
{
    Probe parent(100, 50, 400, 300);
    parent.setAlpha(255);
    auto* list = new TImageList(Renderer(), 20, 30, 40, 40, "pFlag");
    parent.AddComponent(list);
    list->pushImage(Solid(kRed));
    list->DisplayImage(0, 0);
    // With the parent at 255, the combined alpha is 128. Over black that leaves red at about 128;
    // the tolerance of 2 allows for rounding in the blend.
    list->setAlpha(128);
    DrawOnBlack(parent);
    const SDL_Color c = At(130, 90);
    EXPECT_NEAR(128, c.r, 2);
    EXPECT_EQ(0, c.g);
    // (30, 40) would be red if the child were drawn at (20, 30) without the parent's (100, 50).
    EXPECT_EQ(kBlack, At(30, 40)) << "not at its own coordinates";
}

TEST_F(ImageListTest, ExtraTextureIsDrawnUnderThePictureAtItsOffsetAndOwnSize)
{
    auto list = std::make_unique<TImageList>(Renderer(), 10, 10, 40, 40, "pNumber");
    list->pushImage(Solid(kRed, 40, 40));
    SDL_Texture* extra = Solid(kBlue, 30, 10);
    list->DisplayImage(0, 0, extra, 50, 20);
    DrawOnBlack(*list);
    EXPECT_EQ(kRed, At(30, 30));
    // The offset counts from the list's corner: 10 + 50 = 60 across and 10 + 20 = 30 down. The 30
    // x 10 texture is not stretched to the list's 40 x 40.
    const auto row = RunOf(kBlue, 35, true);
    EXPECT_EQ(60, row.first);
    EXPECT_EQ(89, row.second);
    const auto column = RunOf(kBlue, 70, false);
    EXPECT_EQ(30, column.first);
    EXPECT_EQ(39, column.second);

    // Under the picture: where they overlap, the picture wins.
    list->DisplayImage(-1, 0, nullptr, 0, 0);
    // The index had to be cleared first, because choosing 0 while 0 is shown would keep the old
    // offset. Blue now spans x 40 to 69 and y 20 to 29, and the picture ends at x 49: (45, 25)
    // lies in both, (60, 25) in blue alone.
    list->DisplayImage(0, 0, extra, 30, 10);
    DrawOnBlack(*list);
    EXPECT_EQ(kRed, At(45, 25));
    EXPECT_EQ(kBlue, At(60, 25));

    // An invalid index clears it.
    list->DisplayImage(1, 0, extra, 30, 10);
    // Index 1 equals the size of this one-picture list, so it clears the choice, and the extra
    // texture passed with it is not shown either.
    DrawOnBlack(*list);
    EXPECT_EQ(kBlack, At(60, 25));
    SDL_DestroyTexture(extra);
}

TEST_F(ImageListTest, LoadImageAppendsEvenWhatFailsToLoad)
{
    TImageList list(Renderer(), 0, 0, 64, 32, "pFlags");
    list.LoadImage("");
    EXPECT_EQ(0u, list.getImages()->size()) << "an empty name adds nothing";

    list.LoadImage(GeneratedArtwork("TESTS/Images/Red64x32.png"));
    // A failed load still takes a place, as a null entry, so the indices of later pictures keep
    // matching the order of the LoadImage calls.
    list.LoadImage(GeneratedArtwork("TESTS/Images/NoSuchPicture.png"));
    ASSERT_EQ(2u, list.getImages()->size());
    EXPECT_NE(nullptr, (*list.getImages())[0]);
    EXPECT_EQ(nullptr, (*list.getImages())[1]);

    list.DisplayImage(1, 0);
    // A null entry counts as a valid index: it is chosen like a picture and simply draws nothing.
    EXPECT_EQ(1, list.getCurrentImageIndex());
    DrawOnBlack(list);
    EXPECT_EQ(kBlack, At(30, 15)) << "the failed picture shows nothing";
    list.DisplayImage(0, 0);
    DrawOnBlack(list);
    EXPECT_EQ(kRed, At(30, 15));
}

TEST_F(ImageListTest, LoadImageWithoutARendererAddsNothing)
{
    TImageList list(Renderer(), 0, 0, 64, 32, "pFlags");
    // The list was constructed with a renderer, yet LoadImage depends on the static one, which is
    // what this call removes.
    kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
    testing::internal::CaptureStdout();
    list.LoadImage(GeneratedArtwork("TESTS/Images/Red64x32.png"));
    const std::string printed = testing::internal::GetCapturedStdout();
    // Restored before the expectations, because the static renderer outlives this test and later
    // ones need it.
    kivra_sdl2::TAppGuiModule::SetRendererStatic(Renderer());
    EXPECT_EQ(0u, list.getImages()->size());
    EXPECT_NE(std::string::npos, printed.find("Component pFlags: The renderer was not yes set!!!"));
}

TEST_F(ImageListTest, RotatedPictureTurnsAboutItsCentre)
{
    TImageList list(Renderer(), 100, 100, 100, 20, "pFlag");
    list.pushImage(Solid(kRed, 100, 20));
    list.DisplayImage(0, 0);
    list.setAngle(90.0);
    DrawOnBlack(list);
    // The 100 x 20 picture turned upright covers x 140 to 159 and y 60 to 159, so (150, 65) is
    // reached only by turning, and (105, 110) only without it.
    EXPECT_EQ(kRed, At(150, 65)) << "turned upright about (150, 110)";
    EXPECT_EQ(kBlack, At(105, 110));
    list.setAngle(-90.0);
    DrawOnBlack(list);
    EXPECT_EQ(kRed, At(105, 110)) << "a negative angle draws unturned";
}

TEST_F(ImageListTest, WithoutTheSlideHideHidesAndSetAnimationMovesNothing)
{
    int hides = 0;
    // Counts the onHide calls through a pointer, which must be set before Hide() because onHide
    // dereferences it.
    struct CountingList : TImageList
    {
        using TImageList::TImageList;
        void onHide() override { ++*counter; }
        int* counter = nullptr;
    } list(Renderer(), 30, 40, 100, 100, "pFlag");
    list.counter = &hides;
    list.Hide();
    // No animation is set yet, so Hide() takes effect at once instead of starting a slide.
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(1, hides);

    TestApplication app;
    app.SetParam("ScreenW", "640", PARAM_CACHE);
    // Setting a direction leaves the list in place. The slide tests show the jump to the screen
    // edge when a picture is then chosen with a time.
    list.SetAnimation(TImageList::LEFT);
    EXPECT_EQ(30, list.getX());
    EXPECT_EQ(40, list.getY());
}

TEST_F(ImageListTest, ChoosingOffTheDrawThreadEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", "1");
    TestApplication app;
    TImageList list(nullptr, 0, 0, 10, 10, "pFlag");
    // The statement runs in a child process, so the abort ends only the child and this list still
    // has no choice afterwards. The pattern is matched against the child's error output.
    EXPECT_EXIT(list.DisplayImage(0, 0), ::testing::KilledBySignal(SIGABRT), "Error: signal 6:");
    // The five-argument form does not check.
    list.DisplayImage(0, 0, nullptr, 0, 0);
    // The list is empty, so 0 equals its size: the index is stored without a picture, just as 3 is
    // for three pictures.
    EXPECT_EQ(0, list.getCurrentImageIndex());
}

namespace
{

// Image lists whose slide runs on the draw thread of a real application, on the fake task clock.
class ImageListSlideTest : public ImageListTest
{
protected:
    void SetUp() override
    {
        ImageListTest::SetUp();
        // A fatal failure here keeps the test body from running without a draw thread.
        ASSERT_TRUE(app.Ready());
        app.SetParam("ScreenW", "640", PARAM_CACHE);
        app.SetParam("ScreenH", "480", PARAM_CACHE);
    }

    // One pass of the draw tasks on the draw thread and of the main-thread tasks here, 31 ms later.
    void Pass()
    {
        // Time moves before either group of tasks runs, so both see the same new time.
        clock.Advance(31);
        app.RunOnDraw([this] { app.ProcessTasks(kivra_sdl2::TASK_DRAW); });
        app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    }

    // Declared before the application, so it is constructed first and destroyed last, and the
    // application never outlives its clock.
    FakeClock clock;
    DrawThreadApp app;
};

} // namespace

TEST_F(ImageListSlideTest, PictureSlidesInStaysAndSlidesOutAgain)
{
    struct Case
    {
        TImageList::TAnimationDirection direction;
        bool extra;      // with an extra texture of 30 x 10 at offset (10, 0)
        bool horizontal; // the axis of the slide
        // Just off the screen: LEFT starts at the width 640, UP at the height 480, RIGHT and DOWN
        // at -40, the list's own size. The extra texture leaves this start unchanged, but can move
        // the end point, for LEFT from 640 to 630.
        int start;       // where the slide begins
        int home;        // the component's own position on that axis
        int out;         // where it ends after sliding out
    };
    // The component is (100, 50), 40 x 40, on a 640 x 480 screen.
    const Case cases[] = {
        {TImageList::LEFT, false, true, 640, 100, 640},
        {TImageList::LEFT, true, true, 640, 100, 630},
        {TImageList::RIGHT, true, true, -40, 100, -80},
        {TImageList::UP, false, false, 480, 50, 480},
        {TImageList::DOWN, true, false, -40, 50, -40},
    };
    SDL_Texture* extra = Solid(kWhite, 30, 10);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.direction) + (c.extra ? " with extra" : ""));
        TImageList list(Renderer(), 100, 50, 40, 40, "pStatus");
        list.pushImage(Solid(kRed));
        auto position = [&] { return c.horizontal ? list.getX() : list.getY(); };
        // Run on the draw thread because the two-argument DisplayImage aborts elsewhere. The
        // direction is set first so that choosing the picture starts the slide.
        app.RunOnDraw([&] {
            list.SetAnimation(c.direction);
            if (c.extra)
                list.DisplayImage(0, 200, extra, 10, 0);
            else
                list.DisplayImage(0, 200);
        });
        // No pass has run yet: choosing the picture moves the list to its start at once.
        EXPECT_EQ(c.start, position());

        // In by 5 pixels a pass.
        int passes = 0;
        // The longest way in is 640 to 100, 540 pixels or 108 passes. The limit of 200 only stops
        // a slide that never arrives. Each distance is a multiple of 5, so home is met exactly.
        while (position() != c.home && passes < 200)
        {
            const int before = position();
            Pass();
            ++passes;
            EXPECT_EQ(5, std::abs(position() - before)) << "pass " << passes;
        }
        EXPECT_EQ(c.home, position());
        EXPECT_EQ(c.horizontal ? 50 : 100, c.horizontal ? list.getY() : list.getX()) << "the other axis stays";

        // Stays 200 ms, then slides out and shows nothing, still visible.
        for (int i = 0; i < 6; ++i)
            Pass();
        // Six passes are 186 ms, still short of the 200 ms stay.
        EXPECT_EQ(c.home, position()) << "still staying";
        for (int i = 0; i < 200 && list.getCurrentImageIndex() != -1; ++i)
            Pass();
        EXPECT_EQ(-1, list.getCurrentImageIndex());
        EXPECT_EQ(nullptr, list.GetTargetTexture());
        EXPECT_EQ(c.out, position());
        EXPECT_TRUE(list.isVisible());
    }
    SDL_DestroyTexture(extra);
}

TEST_F(ImageListSlideTest, WithoutATimeThePictureIsShownInPlace)
{
    TImageList list(Renderer(), 100, 50, 40, 40, "pStatus");
    list.pushImage(Solid(kRed));
    app.RunOnDraw([&] {
        list.SetAnimation(TImageList::LEFT);
        list.DisplayImage(0, 0);
    });
    // A time of 0 means no slide and no expiry: the list never leaves its place, and the picture
    // is still chosen after the passes.
    EXPECT_EQ(100, list.getX());
    for (int i = 0; i < 5; ++i)
        Pass();
    EXPECT_EQ(100, list.getX());
    EXPECT_EQ(0, list.getCurrentImageIndex());
}

TEST_F(ImageListSlideTest, HideSlidesOutFromTheHomePosition)
{
    TImageList list(Renderer(), 100, 50, 40, 40, "pStatus");
    list.pushImage(Solid(kRed));
    // The five-argument form can be called here, off the draw thread, and without a time it shows
    // the picture in place.
    list.DisplayImage(0, 0, nullptr, 0, 0);
    list.SetAnimation(TImageList::DOWN);
    list.Hide();
    // Unlike a list without an animation, this one stays visible so that it can be drawn while it
    // leaves. From 50 to -40 takes 18 passes, well within the 40 allowed.
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(50, list.getY());
    for (int i = 0; i < 40 && list.getCurrentImageIndex() != -1; ++i)
        Pass();
    EXPECT_EQ(-40, list.getY());
    EXPECT_EQ(-1, list.getCurrentImageIndex());
}

TEST_F(ImageListSlideTest, DestroyedListLeavesNoSlideTaskBehind)
{
    auto list = std::make_unique<TImageList>(Renderer(), 100, 50, 40, 40, "pStatus");
    list->pushImage(Solid(kRed));
    app.RunOnDraw([&] {
        list->SetAnimation(TImageList::LEFT);
        list->DisplayImage(0, 31);
    });
    Pass();
    TaskWatch watch(app, list.get());
    // Without this check, finding no task after the deletion would prove nothing.
    ASSERT_TRUE(watch.SawATask()) << "the slide runs as a task";
    list.reset();
    // One pass of the draw tasks without moving the clock, enough for the deleted list's task to
    // be gone.
    app.RunOnDraw([this] { app.ProcessTasks(kivra_sdl2::TASK_DRAW); });
    EXPECT_TRUE(watch.NoneLeft());
    // A task left behind would call into the deleted list here.
    for (int i = 0; i < 150; ++i)
        Pass();
}
