/*
 * Runs a TRotatingImage in a test window and checks its picture list, the rule for choosing an
 * index, its movement, turning and tint per step, and its timed task. Most tests load generated
 * white pictures, choose one with DisplayImage and then call UpdateImage by hand, so their results
 * depend on the number of steps and not on time. Choosing comes before stepping, since a step
 * without a chosen picture moves nothing. The last test instead lets the application's task list
 * do the stepping under a fake clock.
 */
#include "TRotatingImage.h"

#include "ComponentWindow.h"
#include "FakeClock.h"
#include "ProbeComponent.h"
#include "TempDir.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const SDL_Color kWhite{255, 255, 255, 255};

class RotatingImageTest : public ComponentWindowTest
{
protected:
    // A white picture of w x h in the list of the image.
    void AddWhitePicture(TRotatingImage& image, int w, int h)
    {
        const std::string path = mFolder / ("white" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        // ASSERT_TRUE leaves only this helper when writing fails; the calling test carries on with
        // a shorter image list.
        ASSERT_TRUE(WriteSolidPng(path, w, h, kWhite));
        image.LoadImage(path);
    }

    // A fixture object is built for each test, so pictures written by one test are not found by
    // the next.
    TempDir mFolder;
};

} // namespace

TEST_F(RotatingImageTest, ShowsNothingUntilAPictureIsChosen)
{
    TRotatingImage image(Renderer(), 100, 100, 50, 50, "pRotatingImage");
    EXPECT_EQ(-1, image.getCurrentImageIndex());
    EXPECT_EQ(nullptr, image.GetTargetTexture());
    const SDL_Rect dest = image.getDestRect();
    EXPECT_EQ(0, dest.x + dest.y + dest.w + dest.h);
    EXPECT_EQ(0.0, image.getAngle());
}

TEST_F(RotatingImageTest, IndexRulesOfTheImageList)
{
    TRotatingImage image(Renderer(), 0, 0, 0, 0, "pRotatingImage");
    AddWhitePicture(image, 60, 90);
    AddWhitePicture(image, 30, 30);
    AddWhitePicture(image, 90, 60);
    ASSERT_EQ(3u, image.getImages()->size());

    struct Step
    {
        int choose;
        int index;     // index afterwards
        bool shown;    // a picture shown afterwards
    };
    // The steps share one image, so their order matters. With three pictures, 4 is refused and
    // index 0 stays, while 3, equal to the count, is accepted but shows nothing. -1 clears the
    // picture. The last step leaves the 90 x 60 picture chosen for the geometry checks below.
    const Step steps[] = {
        {0, 0, true}, {4, 0, true}, {3, 3, false}, {1, 1, true}, {1, 1, true}, {-1, -1, false}, {2, 2, true},
    };
    for (const Step& s : steps)
    {
        image.DisplayImage(s.choose);
        EXPECT_EQ(s.index, image.getCurrentImageIndex()) << "after choosing " << s.choose;
        EXPECT_EQ(s.shown, image.GetTargetTexture() != nullptr) << "after choosing " << s.choose;
    }
    // A third of the picture's size, around the centre of the 1280 x 720 area.
    const SDL_Rect dest = image.getDestRect();
    // The offset is half the loaded size, 90 / 2 = 45 and 60 / 2 = 30, while the drawn size is a
    // third of it, 30 x 20.
    EXPECT_EQ(640 - 45, dest.x);
    EXPECT_EQ(360 - 30, dest.y);
    EXPECT_EQ(30, dest.w);
    EXPECT_EQ(20, dest.h);
    EXPECT_EQ(90, image.getSrcRect().w);
}

TEST_F(RotatingImageTest, LoadingKeepsAFailedPictureAsAnEmptyEntry)
{
    TRotatingImage image(Renderer(), 0, 0, 0, 0, "pRotatingImage");
    // GoogleTest allows one stdout capture at a time, so each capture is ended by
    // GetCapturedStdout before the next begins.
    testing::internal::CaptureStdout();
    image.LoadImage("");
    const std::string emptyName = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, emptyName.find("The image name is empy"));
    EXPECT_TRUE(image.getImages()->empty());

    // A failed load still takes up an index: entry 0 can be chosen, but it has no texture.
    image.LoadImage(mFolder / "missing.png");
    ASSERT_EQ(1u, image.getImages()->size());
    image.DisplayImage(0);
    EXPECT_EQ(0, image.getCurrentImageIndex());
    EXPECT_EQ(nullptr, image.GetTargetTexture());

    // The renderer is static state shared by the components, so it is put back right after the
    // call. Without a renderer the load adds no entry at all, unlike a missing file, and the count
    // stays 1.
    kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
    testing::internal::CaptureStdout();
    image.LoadImage(mFolder / "missing.png");
    const std::string noRenderer = testing::internal::GetCapturedStdout();
    kivra_sdl2::TAppGuiModule::SetRendererStatic(Renderer());
    EXPECT_NE(std::string::npos, noRenderer.find("Component pRotatingImage: The renderer was not yes set!!!"));
    EXPECT_EQ(1u, image.getImages()->size());
}

TEST_F(RotatingImageTest, BorrowedListIsSharedNotCopied)
{
    TRotatingImage owner(Renderer(), 0, 0, 0, 0, "pOwner");
    TRotatingImage borrower(Renderer(), 0, 0, 0, 0, "pBorrower");
    // The list is lent while still empty. The picture is added afterwards, so the borrower can
    // find it only through the shared list; a copy taken here would have stayed empty.
    borrower.setImages(owner.getImages());
    AddWhitePicture(owner, 30, 30);
    borrower.DisplayImage(0);
    EXPECT_EQ((*owner.getImages())[0], borrower.GetTargetTexture());
    EXPECT_TRUE(borrower.getImages()->empty()) << "its own list stays empty";
}

TEST_F(RotatingImageTest, EachStepMovesTurnsAndTintsWithWrapping)
{
    TRotatingImage image(Renderer(), 0, 0, 0, 0, "pRotatingImage");
    AddWhitePicture(image, 60, 60);
    EXPECT_EQ(0, image.UpdateImage()) << "no picture yet: nothing moves";
    EXPECT_EQ(0, image.getDestRect().x);
    image.DisplayImage(0);

    // Starting at (610, 330), angle 0 and tint (50, 200, 0, 0); checked after k steps.
    int k = 0;
    // The targets are running totals around each wrap: blue returns to 0 at step 256, the angle at
    // 360, y at 390 (330 + 390 = 720) and x at 670 (610 + 670 = 1280). Red wraps earlier, at 206,
    // so at step 255 it is 305 - 256 = 49.
    for (const int target : {1, 255, 256, 359, 360, 390, 670, 1280, 1300})
    {
        for (; k < target; ++k)
            EXPECT_EQ(0, image.UpdateImage());
        SCOPED_TRACE(k);
        EXPECT_EQ((610 + k) % 1280, image.getDestRect().x);
        EXPECT_EQ((330 + k) % 720, image.getDestRect().y);
        EXPECT_EQ(k % 360, static_cast<int>(image.getAngle()));
        const SDL_Color tint = image.GetTint();
        EXPECT_EQ((50 + k) % 256, tint.r);
        EXPECT_EQ(200, tint.g);
        EXPECT_EQ(k % 256, tint.b);
        EXPECT_EQ(k % 256, tint.a);
        EXPECT_EQ(20, image.getDestRect().w) << "the size stays";
    }
}

TEST_F(RotatingImageTest, DrawnWithTheTintAtItsNewPlace)
{
    TRotatingImage image(Renderer(), 0, 0, 0, 0, "pRotatingImage");
    AddWhitePicture(image, 60, 60);
    image.DisplayImage(0);
    ClearToBlack();
    image.draw();
    EXPECT_EQ(kWhite, At(620, 340)) << "untinted before the first step";

    // One step moves the picture from (610, 330) to (611, 331) and makes the tint (51, 200, 1, 1).
    image.UpdateImage();
    ClearToBlack();
    image.draw();
    // The base drawing applies the component's own alpha (255), not the tint's alpha.
    EXPECT_TRUE(Near(SDL_Color{51, 200, 1, 255}, At(621, 341), 2)) << ToString(At(621, 341));
    EXPECT_EQ((SDL_Color{0, 0, 0, 255}), At(609, 329));
}

TEST_F(RotatingImageTest, WithAParentThePictureStaysAtItsRelativePlace)
{
    Probe parent(100, 50, 400, 400);
    auto* image = new TRotatingImage(Renderer(), 10, 20, 0, 0, "pRotatingImage");
    parent.AddComponent(image);
    AddWhitePicture(*image, 60, 60);
    image->DisplayImage(0);
    // Without a parent, five steps would shift the picture by 5 pixels. Here the place stays
    // parent plus own offset: 100 + 10 = 110 and 50 + 20 = 70.
    for (int step = 0; step < 5; ++step)
        image->UpdateImage();
    ClearToBlack();
    parent.draw();
    EXPECT_EQ(110, image->getDestRect().x);
    EXPECT_EQ(70, image->getDestRect().y);
    EXPECT_FALSE((SDL_Color{0, 0, 0, 255}) == At(120, 80));
}

TEST_F(RotatingImageTest, MovesEveryTenMillisecondsOnTheTaskClockAndLeavesNoTaskBehind)
{
    // The clock and the application are created before the image and destroyed after it, so both
    // exist for as long as its task can.
    FakeClock clock;
    TestApplication app;
    auto image = std::make_unique<TRotatingImage>(Renderer(), 0, 0, 0, 0, "pRotatingImage");
    AddWhitePicture(*image, 60, 60);
    image->DisplayImage(0);
    clock.Advance(11);
    app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    const int start = image->getDestRect().x;
    // Only a change from 610 is checked; the later checks count from this place.
    EXPECT_NE(610, start) << "due 10 ms after it was registered";

    clock.Advance(5);
    app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    EXPECT_EQ(start, image->getDestRect().x) << "not yet due";
    // 5 + 6 = 11 ms since the last move, just past the 10 ms period.
    clock.Advance(6);
    app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    EXPECT_EQ(start + 1, image->getDestRect().x);
    clock.Advance(11);
    app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    EXPECT_EQ(start + 2, image->getDestRect().x);

    image.reset();
    // A task left behind would call into the deleted component here.
    for (int pass = 0; pass < 5; ++pass)
    {
        // 11 ms per pass makes a 10 ms task due in each pass.
        clock.Advance(11);
        app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    }
}
