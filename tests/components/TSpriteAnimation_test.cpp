/*
 * Checks how TSpriteAnimation loads frames from strip images and XML atlases, picks the current
 * one by a fake clock and puts it on the screen. Make builds an animation, DrawnColour draws it
 * and reads the pixel in its middle, and the expected colours are read straight from the artwork.
 * SetFrame with false waits for the loader, so tests call it before they rely on a drawn picture.
 * The later tests write atlases into a temporary folder and follow the memory of large frames
 * through shared byte counters, compared with their value at the start.
 */
#include "TSpriteAnimation.h"

#include "FakeClock.h"
#include "GeneratedArtwork.h"
#include "ProbeComponent.h"
#include "SdlWindowTest.h"
#include "TApplication.h"
#include "TFrameRecorder.h"
#include "TempDir.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// DrawOnBlack clears to this colour, so reading it back means that the animation drew nothing at
// that point.
const SDL_Color kBlack{0, 0, 0, 255};

// A name with .png gives a strip image, or the sheet of an atlas. A name without an extension
// gives the atlas itself, whose description is read from the .xml of that name.
std::string Sprites(const std::string& name)
{
    return GeneratedArtwork("TESTS/Sprites/" + name);
}

void WriteText(const std::string& path, const std::string& text)
{
    // Truncating lets a test rewrite the same atlas for each case. The stream closes when the
    // function returns, so the file is complete before an animation opens it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Alpha is left out: a pixel read back from the screen is judged by its visible colour.
bool SameColour(const SDL_Color& a, const SDL_Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class SpriteAnimationTest : public SdlWindowTest
{
protected:
    // The colours of the frames, read from the image that holds them at the given frame centres.
    static std::vector<SDL_Color> FrameColours(const std::string& image, const std::vector<SDL_Point>& centres)
    {
        std::vector<SDL_Color> colours;
        SDL_Surface* surface = IMG_Load(image.c_str());
        EXPECT_NE(nullptr, surface) << image;
        // An ASSERT cannot be used in a function that returns a value, so a failed load is
        // recorded above and ends here with an empty list.
        if (!surface)
            return colours;
        for (const SDL_Point& p : centres)
            colours.push_back(SurfacePixel(surface, p.x, p.y));
        SDL_FreeSurface(surface);
        return colours;
    }

    // Frame i of the generated 20 x 20 strips and of the ten-frame atlas.
    static std::vector<SDL_Color> RowColours(int count)
    {
        std::vector<SDL_Point> centres;
        // Frames are 20 pixels wide, so frame 3 has its centre at x = 70.
        for (int i = 0; i < count; ++i)
            centres.push_back({i * 20 + 10, 10});
        return FrameColours(Sprites("Row7.png"), centres);
    }
    static std::vector<SDL_Color> AtlasColours()
    {
        std::vector<SDL_Point> centres;
        // Ten frames stand in two rows of five: frame 7 is column 2 of row 1, with its centre at
        // (50, 30).
        for (int i = 0; i < 10; ++i)
            centres.push_back({(i % 5) * 20 + 10, (i / 5) * 20 + 10});
        return FrameColours(Sprites("Ten.png"), centres);
    }

    // The default rectangle matches the 20 x 20 frames and puts their middle at (110, 110), the
    // point DrawnColour reads. A test that passes another rectangle has to choose its own points.
    std::unique_ptr<TSpriteAnimation> Make(const std::string& file, TSpriteAnimation::TAnimationMode mode,
                                           SDL_Rect rect = SDL_Rect{100, 100, 20, 20})
    {
        return std::make_unique<TSpriteAnimation>(Renderer(), rect.x, rect.y, rect.w, rect.h, file, mode,
                                                  "pAnimation");
    }

    // Draws on black and tells the colour at the middle of the component's 20 x 20 place at (100, 100).
    SDL_Color DrawnColour(TSpriteAnimation& animation)
    {
        DrawOnBlack(animation);
        return At(110, 110);
    }

    // Tests move time with Advance instead of waiting, so the number of frames that pass is exact.
    // The start value is not zero, so a first draw that counted time from zero would show up as a
    // jump.
    FakeClock clock{5000};
};

} // namespace

// The same seven colours serve the row, the column and the strip with a cut-off end, which must
// report two frames and not a third, partial one.
TEST_F(SpriteAnimationTest, StripFramesStandInARowOrAColumnAndOnlyWholeFramesCount)
{
    struct Case
    {
        const char* file;
        int frames;
    };
    const Case cases[] = {{"Row7.png", 7}, {"Column7.png", 7}, {"Row2Half.png", 2}};
    const std::vector<SDL_Color> colours = RowColours(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto animation = Make(Sprites(c.file), TSpriteAnimation::NONE);
        ASSERT_EQ(c.frames, animation->GetNumFrames());
        EXPECT_EQ(20, animation->GetOriginalWidth());
        EXPECT_EQ(20, animation->GetOriginalHeight());
        EXPECT_EQ("BLEND", animation->BlendWord());
        for (int i = 0; i < c.frames; ++i)
        {
            // With false the frame is taken at once, so the clock plays no part and each frame can
            // be checked by itself.
            animation->SetFrame(i, false);
            EXPECT_TRUE(SameColour(colours[static_cast<size_t>(i)], DrawnColour(*animation))) << "frame " << i;
        }
    }
    // A file that is not there leaves an animation without frames; it can still be drawn and
    // leaves the background as it was.
    auto missing = Make(Sprites("NoSuchStrip.png"), TSpriteAnimation::NONE);
    EXPECT_EQ(0, missing->GetNumFrames());
    EXPECT_EQ(kBlack, DrawnColour(*missing));
}

// A strip has no description that could name a background colour, so the value is the default
// until the setter replaces it.
TEST_F(SpriteAnimationTest, StripBackgroundIsBlackUntilItsOwnerSetsOne)
{
    auto animation = Make(Sprites("Row7.png"), TSpriteAnimation::NONE);
    EXPECT_EQ((SDL_Color{0, 0, 0, 255}), animation->BackgroundColor());
    animation->SetBackgroundColor(SDL_Color{255, 255, 255, 255});
    EXPECT_EQ((SDL_Color{255, 255, 255, 255}), animation->BackgroundColor());
}

// Ten names its own background colour, while Trimmed shows the black default along with a blend
// word of its own. The original size is that of the whole frame, not of the smaller part kept in
// the sheet.
TEST_F(SpriteAnimationTest, AtlasGivesItsFramesSizesAndSettings)
{
    auto ten = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    EXPECT_EQ(10, ten->GetNumFrames());
    EXPECT_EQ(20, ten->GetOriginalWidth());
    EXPECT_EQ(20, ten->GetOriginalHeight());
    EXPECT_EQ((SDL_Color{10, 20, 30, 255}), ten->BackgroundColor());
    EXPECT_EQ("BLEND", ten->BlendWord());

    auto trimmed = Make(Sprites("Trimmed"), TSpriteAnimation::NONE);
    EXPECT_EQ(2, trimmed->GetNumFrames());
    EXPECT_EQ(20, trimmed->GetOriginalWidth()) << "the untrimmed size";
    EXPECT_EQ(12, trimmed->GetOriginalHeight());
    EXPECT_EQ("ADD", trimmed->BlendWord());
    EXPECT_EQ(kBlack, trimmed->BackgroundColor());
}

TEST_F(SpriteAnimationTest, AtlasFramesAreDrawnOnceCut)
{
    auto animation = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    const std::vector<SDL_Color> colours = AtlasColours();
    // The order takes both ends of the first row (0 and 4), both ends of the second (5 and 9), and
    // then goes back to a frame passed over before.
    for (int i : {0, 4, 5, 9, 2})
    {
        animation->SetFrame(i, false);
        EXPECT_TRUE(SameColour(colours[static_cast<size_t>(i)], DrawnColour(*animation))) << "frame " << i;
    }
}

TEST_F(SpriteAnimationTest, DrawingWithoutTheLoaderDoneNeverBlocks)
{
    // However far the loader is, draw returns; once the loader is done the frame appears.
    auto animation = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    // Nothing is said of the picture here, since the loader may or may not be done; the call only
    // has to return. SetFrame with false then waits, which makes the colour of frame 3 certain.
    DrawOnBlack(*animation);
    animation->SetFrame(3, false);
    EXPECT_TRUE(SameColour(AtlasColours()[3], DrawnColour(*animation)));
}

// One draw of 20 ms is worth 20 / 42, about 0.48 of a frame. Without carrying that fraction from
// draw to draw, the animation would never leave frame 0.
TEST_F(SpriteAnimationTest, FirstDrawStartsTheClockAndTheFractionIsCarried)
{
    auto animation = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    animation->SetFrame(9, true);
    animation->draw();
    EXPECT_EQ(0, animation->GetCurrentFrame()) << "the first draw advances nothing";

    // 1000/42 frames per second drawn every 20 ms: 0 or 1 frame per draw, frame 9 after 9 x 42 ms.
    int draws = 0;
    int previous = 0;
    // The limit of 100 draws ends the loop if the animation never reaches frame 9, so a failure
    // shows in the checks below instead of hanging.
    while (animation->GetCurrentFrame() < 9 && draws < 100)
    {
        clock.Advance(20);
        animation->draw();
        ++draws;
        const int step = animation->GetCurrentFrame() - previous;
        EXPECT_TRUE(step == 0 || step == 1) << "draw " << draws << " stepped " << step;
        previous = animation->GetCurrentFrame();
    }
    // Frame 9 is due after 378 ms, which is 18.9 draws of 20 ms, so the 19th is expected; one draw
    // either way allows for rounding.
    EXPECT_GE(draws, 18);
    EXPECT_LE(draws, 20);
}

// 100 ms is worth 100 / 42, about 2.4 frames, so a draw normally moves on by 2 or 3.
TEST_F(SpriteAnimationTest, DrawnEvery100MsALoopAdvancesTwoOrThreeFrames)
{
    auto animation = Make(Sprites("Ten"), TSpriteAnimation::LOOP);
    animation->SetFrame(0, false); // waits for the loader
    animation->draw();
    int advanced = 0;
    for (int i = 0; i < 42; ++i)
    {
        const int before = animation->GetCurrentFrame();
        clock.Advance(100);
        animation->draw();
        // Adding 10 before the remainder handles the wrap: from frame 9 to frame 1 is (1 - 9 + 10)
        // % 10 = 2 steps.
        const int step = (animation->GetCurrentFrame() - before + 10) % 10;
        // A step of 1 is accepted in the first five draws only. After four of them 9.5 frames have
        // passed, so the fifth holds the first wrap, where one frame is lost.
        EXPECT_TRUE(step == 2 || step == 3 || (step == 1 && i < 5)) << "draw " << i << " stepped " << step;
        advanced += step;
    }
    // 4.2 s at 1000/42 frames per second, one frame lost at the first wrap.
    EXPECT_NEAR(99, advanced, 1);
}

// At 10 frames per second and 100 ms between draws, each draw is due exactly one frame.
TEST_F(SpriteAnimationTest, PlayingModesStepOneFramePerDraw)
{
    struct Case
    {
        TSpriteAnimation::TAnimationMode mode;
        std::vector<int> frames; // the current frame after each draw, from the first
    };
    // In the loop's first round frame 6 is seen twice before the wrap to 0; in the second round it
    // is seen once. This is the frame that the test above counts as lost.
    const Case cases[] = {
        {TSpriteAnimation::LOOP, {0, 1, 2, 3, 4, 5, 6, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1}},
        {TSpriteAnimation::ONCE, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        auto animation = Make(Sprites("Row7.png"), c.mode);
        animation->SetRefreshRate(10.0f);
        std::vector<int> seen;
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            // The frame is read after the draw and time moves afterwards, so the first entry is
            // the frame before any time has been counted.
            animation->draw();
            seen.push_back(animation->GetCurrentFrame());
            clock.Advance(100);
        }
        EXPECT_EQ(c.frames, seen);
    }
}

// The seventh draw both shows the last frame and reports the end, so an owner that polls
// FinishPlaying after drawing learns of it while that frame is still on the screen. The next draw
// leaves the place empty.
TEST_F(SpriteAnimationTest, OnceShowsItsLastFrameForOneDrawThenNothing)
{
    const std::vector<SDL_Color> colours = RowColours(7);
    auto animation = Make(Sprites("Row7.png"), TSpriteAnimation::ONCE);
    animation->SetRefreshRate(10.0f);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(SameColour(colours[static_cast<size_t>(i)], DrawnColour(*animation))) << i;
        EXPECT_FALSE(animation->FinishPlaying());
        clock.Advance(100);
    }
    EXPECT_TRUE(SameColour(colours[6], DrawnColour(*animation)));
    EXPECT_TRUE(animation->FinishPlaying());
    clock.Advance(100);
    EXPECT_EQ(kBlack, DrawnColour(*animation));
    EXPECT_TRUE(animation->isVisible()) << "stays visible unless asked to hide";

    // A reset plays it again, from a stopped clock.
    animation->ResetAnimation();
    EXPECT_FALSE(animation->FinishPlaying());
    // Five seconds would be 50 frames at this rate. Frame 0 still appears, because time is counted
    // again only from the first draw after the reset.
    clock.Advance(5000);
    EXPECT_TRUE(SameColour(colours[0], DrawnColour(*animation)));
}

// Ten seconds pass between two draws, so the end is reached in one jump and not frame by frame.
// Finishing and hiding must both happen in that same draw.
TEST_F(SpriteAnimationTest, OnceWithHideAfterEndHidesItself)
{
    auto animation = Make(Sprites("Row7.png"), TSpriteAnimation::ONCE);
    animation->HideAfterEnd();
    animation->draw();
    clock.Advance(10000);
    animation->draw();
    EXPECT_TRUE(animation->FinishPlaying());
    EXPECT_FALSE(animation->isVisible());
}

// A long gap spans many rounds of the seven frames; the index has to be brought back into 0 to 6,
// and the loop must not report an end.
TEST_F(SpriteAnimationTest, LoopNeverFinishes)
{
    auto animation = Make(Sprites("Row7.png"), TSpriteAnimation::LOOP);
    animation->draw();
    clock.Advance(10000);
    animation->draw();
    EXPECT_FALSE(animation->FinishPlaying());
    EXPECT_GE(animation->GetCurrentFrame(), 0);
    EXPECT_LT(animation->GetCurrentFrame(), 7);
}

// The draw after SetFrame(5, false) also starts the clock, so each later 100 ms counts as one step
// from the beginning.
TEST_F(SpriteAnimationTest, SteppingTowardTheChosenFrame)
{
    const std::vector<SDL_Color> colours = AtlasColours();
    auto animation = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    animation->SetFrame(5, false);
    EXPECT_TRUE(SameColour(colours[5], DrawnColour(*animation))) << "at once without animating";

    // Walks back one frame per draw at 10 frames per second, never past the destination.
    animation->SetRefreshRate(10.0f);
    animation->SetFrame(2, true);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
    {
        clock.Advance(100);
        animation->draw();
        seen.push_back(animation->GetCurrentFrame());
    }
    // Frame 2 is reached on the third draw, and the two extra draws show that it stays there.
    EXPECT_EQ((std::vector<int>{4, 3, 2, 2, 2}), seen);

    // Drawn rarely, it jumps straight to the destination.
    animation->SetFrame(9, true);
    // A minute is worth 600 frames here, far more than the seven steps from 2 to 9; the walk must
    // stop at its destination and not wrap.
    clock.Advance(60000);
    // Reaching a chosen frame is not the end of a playback, so FinishPlaying stays false below.
    EXPECT_TRUE(SameColour(colours[9], DrawnColour(*animation)));
    EXPECT_EQ(9, animation->GetCurrentFrame());
    EXPECT_FALSE(animation->FinishPlaying());
}

// SetFrame takes a fraction of the way to the last frame when given a float, and a frame number
// when given an int. The argument's type therefore matters: 1.0f means the last frame, while 1
// means frame 1.
TEST_F(SpriteAnimationTest, ChosenFramesAreClampedAndFractionsRounded)
{
    struct Case
    {
        const char* file;
        float fraction;
        int frame;
    };
    // A fraction is multiplied by the last index and not by the count. With seven frames 0.5 gives
    // 6 x 0.5 = 3, and 0.4 gives 2.4, rounded down to 2. Without frames the current frame is -1.
    const Case cases[] = {
        {"Ten", 0.5f, 5},      // 9 x 0.5 = 4.5 rounds up
        {"Ten", 1.0f, 9},      {"Ten", 0.0f, 0},      {"Ten", 100.0f, 9},
        {"Row7.png", 0.5f, 3}, {"Row7.png", 0.4f, 2}, {"", 0.5f, -1},
    };
    for (const Case& c : cases)
    {
        // The empty name is passed on as it is; through Sprites it would become the path of the
        // artwork folder.
        auto animation = Make(c.file[0] ? Sprites(c.file) : std::string(), TSpriteAnimation::NONE);
        animation->SetFrame(c.fraction, false);
        EXPECT_EQ(c.frame, animation->GetCurrentFrame()) << c.file << " " << c.fraction;
    }
    auto animation = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    // Whole numbers outside 0 to 9 go to the nearer end.
    animation->SetFrame(-4, false);
    EXPECT_EQ(0, animation->GetCurrentFrame());
    animation->SetFrame(12, false);
    EXPECT_EQ(9, animation->GetCurrentFrame());
}

TEST_F(SpriteAnimationTest, TrimmedFrameIsPlacedByItsOffsetAndCentredWhenOversized)
{
    struct Case
    {
        SDL_Rect component;
        int left, top; // where the 10 x 6 red block lands
    };
    // The block sits at (4, 2) inside its 20 x 12 frame. On the 10 x 6 component the frame starts
    // (20 - 10) / 2 = 5 pixels further left and (12 - 6) / 2 = 3 higher, so the block lands at 100
    // - 5 + 4 = 99 and 100 - 3 + 2 = 99. A larger component neither centres nor stretches it.
    const Case cases[] = {
        {{100, 100, 20, 12}, 104, 102},
        {{100, 100, 10, 6}, 99, 99},  // the 20 x 12 frame is centred on the smaller component
        {{100, 100, 40, 40}, 104, 102},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.component.w);
        auto animation = Make(Sprites("Trimmed"), TSpriteAnimation::NONE, c.component);
        animation->SetFrame(0, false);
        DrawOnBlack(*animation);
        // The scans go through the middle of the block, 3 rows below its top and 5 columns from
        // its left, and give the first and last matching positions. Both ends are inclusive, hence
        // + 9 for ten columns and + 5 for six rows.
        const auto row = RunOf(SDL_Color{255, 0, 0, 255}, c.top + 3, true);
        const auto column = RunOf(SDL_Color{255, 0, 0, 255}, c.left + 5, false);
        EXPECT_EQ(c.left, row.first);
        EXPECT_EQ(c.left + 9, row.second);
        EXPECT_EQ(c.top, column.first);
        EXPECT_EQ(c.top + 5, column.second);
    }
}

TEST_F(SpriteAnimationTest, ChildIsPlacedUnderItsParentWithItsOffsets)
{
    Probe parent(50, 60, 300, 300);
    auto* animation = new TSpriteAnimation(Renderer(), 10, 20, 20, 12, Sprites("Trimmed"), TSpriteAnimation::NONE,
                                           "pAnimation");
    // Here the parent is drawn and not the animation, so the position has to come from adding up
    // the parent's place, the child's own, the trim offset and SetOffset.
    parent.AddComponent(animation);
    animation->SetFrame(0, false);
    animation->SetOffset(3, -2);
    DrawOnBlack(parent);
    // (50 + 10 + 4 + 3, 60 + 20 + 2 - 2)
    const auto row = RunOf(SDL_Color{255, 0, 0, 255}, 83, true);
    const auto column = RunOf(SDL_Color{255, 0, 0, 255}, 70, false);
    EXPECT_EQ(67, row.first);
    EXPECT_EQ(80, column.first);
}

// The two sample points tell the positions apart: (104, 104) is covered only by the unturned
// frame, (125, 125) only by the turned one.
TEST_F(SpriteAnimationTest, TurnedAboutTheBottomCentreOnlyForAPositiveAngle)
{
    const SDL_Color colour = AtlasColours()[0];
    auto animation = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    animation->SetFrame(0, false);
    animation->setAngle(90.0);
    DrawOnBlack(*animation);
    // (100..119, 100..119) turned a quarter clockwise about (110, 120): (110..129, 110..129).
    EXPECT_TRUE(SameColour(colour, At(125, 125)));
    EXPECT_EQ(kBlack, At(104, 104));

    // A negative angle is ignored and not turned the other way, so the frame is back at its plain
    // place.
    animation->setAngle(-30.0);
    DrawOnBlack(*animation);
    EXPECT_TRUE(SameColour(colour, At(104, 104)));
    EXPECT_EQ(kBlack, At(125, 125));
}

TEST_F(SpriteAnimationTest, GetFrameRendersTheUntrimmedFrame)
{
    auto animation = Make(Sprites("Trimmed"), TSpriteAnimation::NONE);
    // The atlas has two frames, so -1 and 2 are the nearest numbers outside it on either side;
    // both give null instead of being clamped as SetFrame does.
    EXPECT_EQ(nullptr, animation->GetFrame(-1));
    EXPECT_EQ(nullptr, animation->GetFrame(2));

    SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 0);
    struct Case
    {
        int frame;
        SDL_Color colour;
        SDL_Point inside, outside;
    };
    // For the turned frame the points separate the two positions: (10, 2) is covered only after
    // the quarter turn, (5, 5) only without it. A sprite left unturned would fail both checks.
    const Case cases[] = {
        // (4, 2) to (13, 7).
        {0, {255, 0, 0, 255}, {8, 5}, {2, 5}},
        // (5, 3, 10, 6) turned about its centre (10, 6): (7..12, 1..10).
        {1, {0, 255, 0, 255}, {10, 2}, {5, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frame);
        SDL_Texture* frame = animation->GetFrame(c.frame);
        ASSERT_NE(nullptr, frame);
        int w = 0, h = 0;
        SDL_QueryTexture(frame, nullptr, nullptr, &w, &h);
        EXPECT_EQ(20, w);
        EXPECT_EQ(12, h);
        EXPECT_TRUE(SameColour(c.colour, TexturePixel(Renderer(), frame, c.inside.x, c.inside.y)));
        EXPECT_FALSE(SameColour(c.colour, TexturePixel(Renderer(), frame, c.outside.x, c.outside.y)));
        // The texture belongs to the caller, who has to destroy it before the renderer goes.
        SDL_DestroyTexture(frame);
    }
    // GetFrame draws into a texture; a target left set would send the following draws there
    // instead of to the window.
    EXPECT_EQ(nullptr, SDL_GetRenderTarget(Renderer())) << "the render target is restored";
}

TEST_F(SpriteAnimationTest, SharedFramesOutliveTheirSource)
{
    const std::vector<SDL_Color> colours = AtlasColours();
    auto source = Make(Sprites("Ten"), TSpriteAnimation::NONE);
    // Waiting for the source's loader here makes sure that there are frames to hand over before
    // CopyData is called.
    source->SetFrame(0, false);
    std::vector<std::unique_ptr<TSpriteAnimation>> pillars;
    for (int i = 0; i < 3; ++i)
    {
        pillars.push_back(Make("", TSpriteAnimation::NONE));
        EXPECT_EQ(0, pillars.back()->GetNumFrames());
        pillars.back()->CopyData(source.get());
    }
    // The source goes before any copy has been drawn, so the copies must keep the frames alive by
    // themselves. Each then picks a frame of its own, which shows that they share pictures but not
    // the current frame.
    source.reset();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(10, pillars[static_cast<size_t>(i)]->GetNumFrames());
        EXPECT_EQ(20, pillars[static_cast<size_t>(i)]->GetOriginalWidth());
        pillars[static_cast<size_t>(i)]->SetFrame(i + 3, false);
        EXPECT_TRUE(SameColour(colours[static_cast<size_t>(i + 3)], DrawnColour(*pillars[static_cast<size_t>(i)])));
    }
}

TEST_F(SpriteAnimationTest, BlendWordNoneIgnoresAlpha)
{
    TempDir dir;
    ASSERT_TRUE(WriteSolidPng(dir / "half.png", 20, 20, SDL_Color{255, 0, 0, 128}));
    struct Case
    {
        const char* blend;
        int componentAlpha;
        int expectedRed; // drawn on black
    };
    // Half-transparent red on black gives 255 x 128 / 255 = 128 with BLEND, and a component alpha
    // of 0 makes it vanish. With NONE the red is written in full, whatever the sprite's or the
    // component's alpha.
    const Case cases[] = {
        {"BLEND", 255, 128},
        {"BLEND", 0, 0},
        {"NONE", 255, 255},
        {"NONE", 0, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.blend) + " alpha " + std::to_string(c.componentAlpha));
        WriteText(dir / "half.xml", std::string("<TextureAtlas imagePath=\"half.png\" blendMode=\"") + c.blend +
                                        "\"><sprite n=\"a\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/></TextureAtlas>");
        // A new animation is made for each case, after the file has been rewritten, as the blend
        // word comes from the atlas.
        auto animation = Make(dir / "half", TSpriteAnimation::NONE);
        animation->SetFrame(0, false);
        animation->setAlpha(c.componentAlpha);
        // The margin of 2 allows for rounding in the renderer's blending.
        EXPECT_NEAR(c.expectedRed, DrawnColour(*animation).r, 2);
    }
}

TEST_F(SpriteAnimationTest, BrokenAtlasesGiveNoFramesAndNeverHang)
{
    TempDir dir;
    ASSERT_TRUE(WriteSolidPng(dir / "red.png", 20, 20, SDL_Color{255, 0, 0, 255}));
    struct Case
    {
        const char* label;
        const char* xml; // null: no file
        int frames;
    };
    // The number of frames comes from the sprites listed, so a missing image still leaves one
    // frame, with nothing to show. The last case has to stay last: its file is read again after
    // the loop.
    const Case cases[] = {
        {"missing file", nullptr, 0},
        {"another root", "<Atlas imagePath=\"red.png\"><sprite n=\"a\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/></Atlas>", 0},
        {"missing image", "<TextureAtlas imagePath=\"none.png\"><sprite n=\"a\" w=\"20\" h=\"20\"/></TextureAtlas>", 1},
        {"no image path", "<TextureAtlas><sprite n=\"a\" w=\"20\" h=\"20\"/></TextureAtlas>", 1},
        {"short colour, words for numbers",
         "<TextureAtlas imagePath=\"red.png\" backgroundColor=\"7,8\"><sprite n=\"a\" x=\"zero\" w=\"20x\" h=\"20\"/>"
         "</TextureAtlas>",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Removing the file of the case before makes sure that a case without XML really finds
        // none.
        std::remove((dir / "atlas.xml").c_str());
        if (c.xml)
            WriteText(dir / "atlas.xml", c.xml);
        auto animation = Make(dir / "atlas", TSpriteAnimation::NONE);
        EXPECT_EQ(c.frames, animation->GetNumFrames());
        animation->SetFrame(0, false);
        EXPECT_EQ(c.frames ? 0 : -1, animation->GetCurrentFrame());
        // No colour is compared in the loop; the draw only has to come back, with or without a
        // frame.
        DrawOnBlack(*animation);
    }
    // Numbers read from their leading digits; missing colour parts keep their default.
    auto animation = Make(dir / "atlas", TSpriteAnimation::NONE);
    animation->SetFrame(0, false);
    // The colour 7,8 fills red and green, while blue keeps 0 and alpha 255. In the same way the
    // width 20x is read as 20 and the position zero as 0, so the frame below is drawn in full.
    EXPECT_EQ((SDL_Color{7, 8, 0, 255}), animation->BackgroundColor());
    EXPECT_EQ(SDL_Color({255, 0, 0, 255}), DrawnColour(*animation));
}

// Panels make their animations on the draw thread: a damaged atlas is reported and gives no frames.
TEST_F(SpriteAnimationTest, MalformedAtlasIsReportedAndGivesNoFrames)
{
    TempDir dir;
    WriteText(dir / "bad.xml", "<TextureAtlas imagePath=\"x.png\"><sprite");
    // The output is collected right after Make, so the report has to be printed before the
    // constructor returns and not by a later draw.
    testing::internal::CaptureStdout();
    std::unique_ptr<TSpriteAnimation> animation;
    EXPECT_NO_THROW(animation = Make(dir / "bad", TSpriteAnimation::NONE));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, animation);
    EXPECT_EQ(0, animation->GetNumFrames());
    EXPECT_NE(std::string::npos, printed.find("not well-formed XML")) << printed;
    EXPECT_EQ(kBlack, DrawnColour(*animation));
}

// An atlas names its sizes and its image: an oversized sprite gives no frame and an image outside the
// atlas's folder is never opened, each with a line on standard output.
TEST_F(SpriteAnimationTest, OversizedSpritesAndOutsideImagesAreRefused)
{
    TempDir dir;
    ASSERT_TRUE(WriteSolidPng(dir / "red.png", 20, 20, SDL_Color{255, 0, 0, 255}));
    // The atlas is written into the subfolder, with one red image beside it and another in the
    // folder above. The images named by the parent path and by the absolute path therefore exist,
    // and would be drawn red if they were opened.
    std::filesystem::create_directory(dir / "sub");
    ASSERT_TRUE(WriteSolidPng(dir / "sub/red.png", 20, 20, SDL_Color{255, 0, 0, 255}));
    const std::string frame = "<sprite n=\"ok\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>";
    struct Case
    {
        std::string label;
        std::string root; // the TextureAtlas start tag
        std::string sprites;
        int frames;
        const char* printed;
        SDL_Color drawn; // frame 0 at the middle
    };
    const SDL_Color red{255, 0, 0, 255};
    // A sprite that is too large is dropped and the good one becomes frame 0, wherever it stands
    // in the list. 4294967316 is 2^32 + 20, so cut to 32 bits it would pass for a width of 20. A
    // refused image keeps the frame in the count but leaves it empty, hence one frame and black.
    const std::vector<Case> cases = {
        {"16000 x 16000 sprite before a good one", "<TextureAtlas imagePath=\"red.png\">",
         "<sprite n=\"big\" x=\"0\" y=\"0\" w=\"16000\" h=\"16000\"/>" + frame, 1, "larger than 4096", red},
        {"untrimmed size beyond the bound", "<TextureAtlas imagePath=\"red.png\">",
         frame + "<sprite n=\"wide\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" oW=\"99999\"/>", 1, "larger than 4096",
         red},
        {"a number that wraps in 32 bits", "<TextureAtlas imagePath=\"red.png\">",
         "<sprite n=\"wrap\" x=\"0\" y=\"0\" w=\"4294967316\" h=\"20\"/>" + frame, 1, "larger than 4096", red},
        {"image in the folder above", "<TextureAtlas imagePath=\"../red.png\">", frame, 1, "not a plain file name",
         kBlack},
        {"image by absolute path", "<TextureAtlas imagePath=\"" + (dir / "red.png") + "\">", frame, 1,
         "not a plain file name", kBlack},
        {"image in a subfolder", "<TextureAtlas imagePath=\"sub/red.png\">", frame, 1, "not a plain file name",
         kBlack},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        WriteText(dir / "sub/atlas.xml", c.root + c.sprites + "</TextureAtlas>");
        testing::internal::CaptureStdout();
        auto animation = Make(dir / "sub/atlas", TSpriteAnimation::NONE);
        // This waits for the loader, so a line printed while the image is being opened falls
        // within the capture. The flush after it empties the C output buffer before the text is
        // collected.
        animation->SetFrame(0, false);
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.frames, animation->GetNumFrames());
        EXPECT_NE(std::string::npos, printed.find(c.printed)) << printed;
        EXPECT_EQ(c.drawn, DrawnColour(*animation));
    }
}

// A frame is cut into tiles of 64 x 64 pixels and equal tiles are stored once. A 256 x 256 frame
// of one colour has 16 tiles but costs a single one, so these four frames need three tiles in all.
TEST_F(SpriteAnimationTest, ALargeFramePastTheTilesBudgetIsShownAsTheKeptFrameBeforeIt)
{
    TempDir dir;
    // Four large frames of one colour each, one above the other: red, green, blue, red. Each takes one
    // distinct tile (the last one none: the first's).
    const int side = 256;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, side, 4 * side, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(nullptr, sheet);
    const SDL_Color colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}};
    std::string sprites;
    for (int i = 0; i < 4; ++i)
    {
        const SDL_Rect place{0, i * side, side, side};
        SDL_FillRect(sheet, &place, SDL_MapRGBA(sheet->format, colours[i].r, colours[i].g, colours[i].b, 255));
        sprites += "<sprite n=\"f" + std::to_string(i) + "\" x=\"0\" y=\"" + std::to_string(i * side) +
                   "\" w=\"256\" h=\"256\"/>";
    }
    ASSERT_EQ(0, IMG_SavePNG(sheet, (dir / "large.png").c_str()));
    SDL_FreeSurface(sheet);
    WriteText(dir / "large.xml", "<TextureAtlas imagePath=\"large.png\">" + sprites + "</TextureAtlas>");
    // Four bytes for each pixel make 16384 bytes a tile, the unit in which the budget is given
    // below.
    const size_t tileBytes = 64 * 64 * 4;

    struct Case
    {
        const char* label;
        size_t tilesLeft; // room in the budget, in tiles
        std::vector<SDL_Color> drawn; // frame by frame
        const char* printed;
    };
    // With room for two tiles red and green fit and blue does not, so frame 2 shows green. Frame 3
    // needs no new tile, as its red is already stored, and is shown although the budget is used
    // up. With no room there is no earlier frame to fall back on, and each place stays black.
    const Case cases[] = {
        {"room for every frame", 3, {colours[0], colours[1], colours[2], colours[3]}, ""},
        {"the blue frame left out: the green one before it holds its place", 2,
         {colours[0], colours[1], colours[1], colours[3]}, "frame 2 of"},
        {"no room at all: nothing to show", 0, {kBlack, kBlack, kBlack, kBlack}, "frame 0 of"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The budget is a total for the whole program, so the room wanted is added to what is in
        // use at this moment. It has to be set before Make, as the frames are cut while loading.
        kivra_sdl2::TTiledPictures::SetBudget(kivra_sdl2::TTiledPictures::AllBytes() + c.tilesLeft * tileBytes);
        testing::internal::CaptureStdout();
        auto animation = Make(dir / "large", TSpriteAnimation::NONE, SDL_Rect{0, 0, side, side});
        animation->SetFrame(0, false);
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        // The usual budget comes back as soon as the frames are cut and before the first ASSERT,
        // so a failed case does not leave the small one to the tests that follow.
        kivra_sdl2::TTiledPictures::SetBudget(kivra_sdl2::TTiledPictures::kBudgetBytes);
        ASSERT_EQ(4, animation->GetNumFrames());
        for (int i = 0; i < 4; ++i)
        {
            animation->SetFrame(i, false);
            DrawOnBlack(*animation);
            EXPECT_EQ(c.drawn[static_cast<size_t>(i)], At(side / 2, side / 2)) << "frame " << i;
        }
        if (*c.printed)
        {
            EXPECT_NE(std::string::npos, printed.find(std::string(c.printed) + " ")) << printed;
        }
        // The notice about a replaced frame must be there when a frame was left out, and must be
        // absent when there was room for each of them.
        EXPECT_EQ(*c.printed == 0, printed.find("shown in its place") == std::string::npos) << printed;
    }
}

// Frame 1 covers atlas rows 384 to 639, while the image ends at row 511. Its upper 128 rows are
// green and the lower 128 have no source.
TEST_F(SpriteAnimationTest, ALargeFrameReachingPastItsAtlasIsClearThereNotTheFrameBefore)
{
    TempDir dir;
    // A red frame, then a frame of the same size that starts on the green lower half and reaches
    // 128 rows past the atlas's end.
    const int side = 256;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, side, 2 * side, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(nullptr, sheet);
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 255, 0, 0, 255));
    const SDL_Rect lower{0, side, side, side};
    SDL_FillRect(sheet, &lower, SDL_MapRGBA(sheet->format, 0, 255, 0, 255));
    ASSERT_EQ(0, IMG_SavePNG(sheet, (dir / "edge.png").c_str()));
    SDL_FreeSurface(sheet);
    WriteText(dir / "edge.xml", "<TextureAtlas imagePath=\"edge.png\"><sprite n=\"a\" x=\"0\" y=\"0\" w=\"256\" "
                                "h=\"256\"/><sprite n=\"b\" x=\"0\" y=\"384\" w=\"256\" h=\"256\"/></TextureAtlas>");
    auto animation = Make(dir / "edge", TSpriteAnimation::NONE, SDL_Rect{0, 0, side, side});
    animation->SetFrame(0, false);
    ASSERT_EQ(2, animation->GetNumFrames());
    // Drawing the red frame first matters: it fills the picture that frame 1 is shown through, so
    // rows that were not cleared would come out red below.
    DrawOnBlack(*animation);
    EXPECT_EQ((SDL_Color{255, 0, 0, 255}), At(side / 2, 10));
    animation->SetFrame(1, false);
    DrawOnBlack(*animation);
    EXPECT_EQ((SDL_Color{0, 255, 0, 255}), At(side / 2, 10)) << "the part inside the atlas";
    // Row 246 of the frame would be atlas row 630, well past the end.
    EXPECT_EQ(kBlack, At(side / 2, side - 10)) << "the part past the atlas";
}

TEST_F(SpriteAnimationTest, LargeFramesAreKeptAsTilesAndShownThroughOneTexture)
{
    TempDir dir;
    // Two full-screen frames, blue above green.
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 1920, 2160, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(nullptr, sheet);
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 0, 0, 255, 255));
    const SDL_Rect lower{0, 1080, 1920, 1080};
    SDL_FillRect(sheet, &lower, SDL_MapRGBA(sheet->format, 0, 255, 0, 255));
    ASSERT_EQ(0, IMG_SavePNG(sheet, (dir / "screen.png").c_str()));
    SDL_FreeSurface(sheet);
    WriteText(dir / "screen.xml", "<TextureAtlas imagePath=\"screen.png\"><sprite n=\"a\" x=\"0\" y=\"0\" w=\"1920\" "
                                  "h=\"1080\"/><sprite n=\"b\" x=\"0\" y=\"1080\" w=\"1920\" h=\"1080\"/></TextureAtlas>");
    // Both counters cover the whole program, so the checks compare differences from these values
    // and not absolute sizes.
    const size_t tilesBefore = kivra_sdl2::TTiledPictures::AllBytes();
    const size_t texturesBefore = kivra_sdl2::TTiledTexture::AllBytes();
    auto animation = Make(dir / "screen", TSpriteAnimation::NONE, SDL_Rect{0, 0, 1920, 1080});
    animation->SetFrame(0, false);
    // Two frames of one colour each: a whole tile, the short tile of the last row, of each colour.
    const size_t tileBytes = 64 * 64 * 4;
    // 1080 rows are 16 full tiles and a last one of 56 rows, which differs from the full tile of
    // the same colour. Two colours with two tiles each make four, 65536 bytes instead of the
    // 16588800 that both frames would take as plain pixels.
    EXPECT_EQ(tilesBefore + 4 * tileBytes, kivra_sdl2::TTiledPictures::AllBytes());
    // Recorded as the program draws its frames: a frame that shows the same picture is not drawn again.
    SDL_Texture* backBuffer = SDL_CreateTexture(Renderer(), SDL_GetWindowPixelFormat(SDL_RenderGetWindow(Renderer())),
                                                SDL_TEXTUREACCESS_TARGET, WindowWidth, WindowHeight);
    ASSERT_NE(nullptr, backBuffer);
    kivra_sdl2::TFrameRecorder& recorder = kivra_sdl2::TFrameRecorder::Instance();
    // Repeats the steps of one program frame: draw between Begin and Finish with the back buffer
    // as target, then copy it to the window. Finish tells whether anything had to be drawn. When
    // it did not, the buffer still holds the earlier picture, so the copy shows the right colour
    // in either case.
    auto frame = [&] {
        SDL_SetRenderTarget(Renderer(), backBuffer);
        recorder.Begin(Renderer(), backBuffer);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        animation->draw();
        const bool drawn = recorder.Finish();
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_RenderCopy(Renderer(), backBuffer, nullptr, nullptr);
        return drawn;
    };
    // The recorder is a single shared object; asking for a redraw keeps an earlier test's last
    // frame from deciding the first result here.
    recorder.RedrawNext();
    EXPECT_TRUE(frame());
    EXPECT_EQ((SDL_Color{0, 0, 255, 255}), At(10, 10));
    EXPECT_FALSE(frame()) << "the frame shown again is the same picture";
    animation->SetFrame(1, false);
    EXPECT_TRUE(frame());
    EXPECT_EQ((SDL_Color{0, 255, 0, 255}), At(10, 10));
    animation->SetFrame(0, false);
    EXPECT_TRUE(frame());
    EXPECT_EQ((SDL_Color{0, 0, 255, 255}), At(10, 10)) << "changed back from its tiles";
    EXPECT_FALSE(frame());
    // Two frames have been shown, yet the counter has grown by one screen of 1920 x 1080 pixels at
    // 4 bytes, or 8294400 bytes.
    EXPECT_EQ(texturesBefore + 1920u * 1080u * 4u, kivra_sdl2::TTiledTexture::AllBytes())
        << "one texture shows every frame";
    SDL_DestroyTexture(backBuffer);

    // A single frame taken as a texture of its own.
    SDL_Texture* taken = animation->GetFrame(1);
    ASSERT_NE(nullptr, taken);
    // The copy has to go to the window, because At reads the screen.
    SDL_SetRenderTarget(Renderer(), nullptr);
    SDL_RenderCopy(Renderer(), taken, nullptr, nullptr);
    EXPECT_EQ((SDL_Color{0, 255, 0, 255}), At(10, 10));
    SDL_DestroyTexture(taken);
    // Destroying the taken texture must not touch the animation's own picture, which is drawn
    // again from its tiles.
    animation->SetFrame(1, false);
    DrawOnBlack(*animation);
    EXPECT_EQ((SDL_Color{0, 255, 0, 255}), At(10, 10)) << "the frames stay";

    // The texture goes when the animation is hidden, and when it has not been drawn for a while.
    animation->Hide();
    // Hiding gives the texture back at once, without waiting for a draw. The tiles stay, so that
    // showing the animation again needs no loading.
    EXPECT_EQ(texturesBefore, kivra_sdl2::TTiledTexture::AllBytes());
    animation->Show();
    DrawOnBlack(*animation);
    EXPECT_EQ(texturesBefore + 1920u * 1080u * 4u, kivra_sdl2::TTiledTexture::AllBytes());
    // An animation that is no longer drawn gets no call of its own in which to notice the time, so
    // the draw of another one has to release its texture. One millisecond more than the limit puts
    // it clearly past.
    clock.Advance(TSpriteAnimation::kUnshownMs + 1);
    auto other = Make(Sprites("Ten"), TSpriteAnimation::LOOP);
    other->SetFrame(0, false);
    DrawOnBlack(*other);
    EXPECT_EQ(texturesBefore, kivra_sdl2::TTiledTexture::AllBytes()) << "released by another animation's draw";
    // The next draw builds the texture again from the tiles and still shows frame 1, so the
    // release does not change the current frame.
    DrawOnBlack(*animation);
    EXPECT_EQ((SDL_Color{0, 255, 0, 255}), At(10, 10));
    // With the animation gone, both counters must be back at their starting values; a difference
    // would mean tiles or a texture left behind.
    animation.reset();
    EXPECT_EQ(texturesBefore, kivra_sdl2::TTiledTexture::AllBytes());
    EXPECT_EQ(tilesBefore, kivra_sdl2::TTiledPictures::AllBytes());
}

TEST_F(SpriteAnimationTest, LargeFramesOfOtherSizesAreDrawnFromOneTextureWithoutWhatItHeldBefore)
{
    TempDir dir;
    // Three large frames side by side: blue 300 x 260, red 260 x 256, green 340 x 280.
    struct Frame
    {
        SDL_Rect place;
        SDL_Color colour;
    };
    // No frame has the largest width with a smaller height than another, so frame 2 alone decides
    // the final texture size. Each place starts where the one before ends: 0, 300, 560, and 900 is
    // the sheet's width.
    const Frame frames[] = {{{0, 0, 300, 260}, {0, 0, 255, 255}},
                            {{300, 0, 260, 256}, {255, 0, 0, 255}},
                            {{560, 0, 340, 280}, {0, 255, 0, 255}}};
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 900, 280, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(nullptr, sheet);
    std::string xml = "<TextureAtlas imagePath=\"sizes.png\">";
    for (const Frame& f : frames)
    {
        // Filling through the surface's own format keeps the colours right whatever order its
        // bytes have.
        SDL_FillRect(sheet, &f.place, SDL_MapRGBA(sheet->format, f.colour.r, f.colour.g, f.colour.b, 255));
        xml += "<sprite n=\"f\" x=\"" + std::to_string(f.place.x) + "\" y=\"0\" w=\"" + std::to_string(f.place.w) +
               "\" h=\"" + std::to_string(f.place.h) + "\"/>";
    }
    ASSERT_EQ(0, IMG_SavePNG(sheet, (dir / "sizes.png").c_str()));
    SDL_FreeSurface(sheet);
    WriteText(dir / "sizes.xml", xml + "</TextureAtlas>");
    const size_t texturesBefore = kivra_sdl2::TTiledTexture::AllBytes();
    auto animation = Make(dir / "sizes", TSpriteAnimation::NONE, SDL_Rect{0, 0, 400, 300});
    animation->SetFrame(0, false);
    ASSERT_EQ(3, animation->GetNumFrames());

    SDL_Texture* backBuffer = SDL_CreateTexture(Renderer(), SDL_GetWindowPixelFormat(SDL_RenderGetWindow(Renderer())),
                                                SDL_TEXTUREACCESS_TARGET, WindowWidth, WindowHeight);
    ASSERT_NE(nullptr, backBuffer);
    kivra_sdl2::TFrameRecorder& recorder = kivra_sdl2::TFrameRecorder::Instance();
    // One request before the loop is enough: each step shows another frame than the step before,
    // so the later ones differ by themselves.
    recorder.RedrawNext();
    // The frame's corners drawn, and black beside and below it: nothing of a larger frame before it.
    const struct
    {
        int frame;
        // The texture grows when a frame does not fit and never shrinks here: 300 x 260 also holds
        // the 260 x 256 frame, frame 2 makes it 340 x 280, and it keeps that size when frame 1
        // returns.
        SDL_Point texture; // the size of the one texture then
    } steps[] = {{0, {300, 260}}, {1, {300, 260}}, {0, {300, 260}}, {2, {340, 280}}, {1, {340, 280}}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE("frame " + std::to_string(step.frame));
        animation->SetFrame(step.frame, false);
        SDL_SetRenderTarget(Renderer(), backBuffer);
        recorder.Begin(Renderer(), backBuffer);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        animation->draw();
        recorder.Finish();
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_RenderCopy(Renderer(), backBuffer, nullptr, nullptr);
        const Frame& f = frames[step.frame];
        // The first and the last pixel of the frame must have its colour, so it is drawn at its
        // own size, from the component's top left corner, although the component measures 400 x
        // 300.
        EXPECT_EQ(f.colour, At(0, 0));
        EXPECT_EQ(f.colour, At(f.place.w - 1, f.place.h - 1));
        // Just right of the frame and just below it. When frame 1 follows frame 0, column 260
        // still lies inside the 300 wide texture and would show blue if the old picture had not
        // been cleared.
        EXPECT_EQ(kBlack, At(f.place.w, f.place.h / 2));
        EXPECT_EQ(kBlack, At(f.place.w / 2, f.place.h));
        // The last pixel of the largest frame; in the final step it would still be green if
        // anything of frame 2 were left.
        EXPECT_EQ(step.frame == 2 ? f.colour : kBlack, At(339, 279));
        // The counter follows the size of the texture and not of the frame: in the second step 300
        // x 260 x 4 = 312000 bytes, though the frame shown is smaller.
        EXPECT_EQ(texturesBefore + static_cast<size_t>(step.texture.x * step.texture.y) * 4,
                  kivra_sdl2::TTiledTexture::AllBytes());
    }
    SDL_DestroyTexture(backBuffer);
    animation.reset();
    EXPECT_EQ(texturesBefore, kivra_sdl2::TTiledTexture::AllBytes());
}
