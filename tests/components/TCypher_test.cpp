/*
 * Checks a digit wheel that shows one cell of a vertical strip through a window and moves that
 * window frame by frame towards a stop. The fixture builds the component on the test window's
 * renderer, and its step helper turns a run of frames into a list of positions to compare.
 * Positions are pixels from the top of the strip, and movement past the bottom goes on from the
 * top.
 */
#include "TCypher.h"

#include "ComponentWindow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Cells of 20 × 30: 0 to 9 and 0 again, 330 pixels high; the bottom cell starts at 300.
const std::string kDigits = GeneratedArtwork("TESTS/Cyphers/Digits.png");

class CypherTest : public ComponentWindowTest
{
protected:
    std::unique_ptr<TCypher> MakeCypher(const std::string& strip = kDigits, int width = 20)
    {
        auto cypher = std::make_unique<TCypher>(Renderer(), 0, 0, width, 30, "TCypher_0");
        if (!strip.empty())
            cypher->LoadImage(strip);
        return cypher;
    }

    // The window positions of `frames` steps.
    static std::vector<int> Steps(TCypher& cypher, int frames)
    {
        std::vector<int> positions;
        for (int i = 0; i < frames; ++i)
        {
            // The position is read after the advance, so the starting position is not in the list:
            // from 30 with a step of 7 the first entry is 37.
            cypher.AdvanceFrame();
            positions.push_back(cypher.WindowPosition());
        }
        return positions;
    }
};

} // namespace

TEST_F(CypherTest, LoadingMeasuresTheStrip)
{
    auto cypher = MakeCypher();
    ASSERT_NE(nullptr, cypher->GetTargetTexture());
    EXPECT_EQ(3, cypher->ConfiguredStep()) << "a hundredth of the strip";
    const SDL_Rect window = cypher->getSrcRect();
    EXPECT_EQ(0, window.x);
    EXPECT_EQ(0, window.y);
    EXPECT_EQ(20, window.w);
    EXPECT_EQ(30, window.h);
    EXPECT_EQ(0, cypher->GetCurrentCypher());

    // A strip wider than the digit shows its middle.
    TempDir dir;
    const std::string wide = dir / "Wide.png";
    ASSERT_TRUE(WriteSolidPng(wide, 40, 330, SDL_Color{20, 0, 255, 255}));
    auto centred = MakeCypher(wide);
    EXPECT_EQ(10, centred->getSrcRect().x);
    EXPECT_EQ(20, centred->getSrcRect().w);
}

TEST_F(CypherTest, NoImageNameIsReportedAndLeavesTheDigitEmpty)
{
    auto cypher = MakeCypher("");
    testing::internal::CaptureStdout();
    cypher->LoadImage("");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("The image not found or renderer is null"));
    EXPECT_EQ(nullptr, cypher->GetTargetTexture());
    cypher->SetStopPos(0);
    EXPECT_EQ(0, cypher->StopPosition()) << "0 means the bottom cell only on a loaded strip";
}

TEST_F(CypherTest, DigitsStandOnTheirCellsAndZeroOnTheBottomOne)
{
    struct Case
    {
        int digit;
        int position;
        int reads;
    };
    // Digit n stands at n × 30 for 1 to 9; 0, 10 and -1 all stand at 300 and read back as 0.
    const Case cases[] = {{0, 300, 0}, {1, 30, 1}, {5, 150, 5}, {9, 270, 9}, {10, 300, 0}, {-1, 300, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.digit);
        auto cypher = MakeCypher();
        cypher->SetCurrentCypher(c.digit);
        EXPECT_EQ(c.position, cypher->WindowPosition());
        EXPECT_EQ(c.position, cypher->StopPosition());
        EXPECT_EQ(c.reads, cypher->GetCurrentCypher());
        EXPECT_EQ(c.reads, cypher->GetStopCypher());
    }
    auto cypher = MakeCypher();
    cypher->SetStopPos(0);
    EXPECT_EQ(300, cypher->StopPosition());
}

TEST_F(CypherTest, StepsLandExactlyOnTheStopAndWrapFromTheBottom)
{
    struct Case
    {
        const char* what;
        int from;
        int stopDigit;
        bool repeat;
        int step;
        std::vector<int> positions;
    };
    // From 298 a step of 7 would pass the bottom cell at 300; the window goes to 7, a full step
    // from the top, and the excess of 5 is not carried over. Runs that stop have one more frame to
    // show that the window stays.
    const std::vector<Case> cases = {
        {"forward to the next cell, the last step shorter", 1, 2, false, 7, {37, 44, 51, 58, 60, 60}},
        {"past the bottom to the top and on to the stop", 9, 1, false, 7, {277, 284, 291, 298, 7, 14, 21, 28, 30, 30}},
        {"repeating turns past the stop", 9, 9, true, 7, {277, 284, 291, 298, 7}},
        {"at the stop nothing moves", 4, 4, false, 7, {120, 120}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto cypher = MakeCypher();
        // This sets the stop to the same cell too, so the stop digit has to be given afterwards or
        // it would be overwritten.
        cypher->SetCurrentCypher(c.from);
        cypher->SetStopCypher(c.stopDigit);
        cypher->SetRepeatAnimation(c.repeat);
        cypher->SetAnimateStep(c.step);
        EXPECT_EQ(c.positions, Steps(*cypher, static_cast<int>(c.positions.size())));
    }
}

TEST_F(CypherTest, AWindowBetweenCellsReadsTheUpperOne)
{
    auto cypher = MakeCypher();
    cypher->SetCurrentCypher(1);
    // From 30, three steps of 5 reach 45, which is 15 below the cell of the 1 and therefore too
    // far to count as aligned.
    cypher->SetStopPos(45);
    cypher->SetAnimateStep(5);
    Steps(*cypher, 3);
    ASSERT_EQ(45, cypher->WindowPosition());
    EXPECT_EQ(1, cypher->GetCurrentCypher());
    EXPECT_FALSE(cypher->isCypherAligned());

    // The way from 45 is 50, 55, 60, 64: the fourth step is cut to 4.
    cypher->SetStopPos(64);
    Steps(*cypher, 4);
    ASSERT_EQ(64, cypher->WindowPosition());
    EXPECT_EQ(2, cypher->GetCurrentCypher());
    EXPECT_TRUE(cypher->isCypherAligned()) << "64 lies less than a step (5) below the cell at 60";
}

TEST_F(CypherTest, StepsStayBetweenOnePixelAndJustUnderACell)
{
    struct Case
    {
        int asked;
        int step;
    };
    // A whole cell of 30 is accepted, while 31 and more come down to 29; zero and negative
    // requests become 1.
    for (const Case& c : {Case{7, 7}, Case{30, 30}, Case{31, 29}, Case{500, 29}, Case{0, 1}, Case{-5, 1}})
    {
        auto cypher = MakeCypher();
        cypher->SetAnimateStep(c.asked);
        EXPECT_EQ(c.step, cypher->ConfiguredStep()) << c.asked;
    }
}

TEST_F(CypherTest, AStripOfUnevenCellsReadsNineJustAboveItsBottomZero)
{
    // 335 pixels: cells of 30, the bottom cell at 305, so windows from 300 to 304 lie past the 9.
    TempDir dir;
    const std::string uneven = dir / "Uneven.png";
    ASSERT_TRUE(WriteSolidPng(uneven, 20, 335, SDL_Color{20, 0, 255, 255}));
    auto cypher = MakeCypher(uneven);
    cypher->SetCurrentCypher(9);
    // Positions run 286, 302, 302. Dividing 302 by 30 gives 10, which is no digit, so the reading
    // has to stay at 9 until the bottom cell at 305.
    cypher->SetStopPos(302);
    cypher->SetAnimateStep(16);
    Steps(*cypher, 3);
    ASSERT_EQ(302, cypher->WindowPosition());
    EXPECT_EQ(9, cypher->GetCurrentCypher());
    cypher->SetCurrentCypher(0);
    EXPECT_EQ(305, cypher->WindowPosition());
    EXPECT_EQ(0, cypher->GetCurrentCypher());
}
