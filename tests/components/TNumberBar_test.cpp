/*
 * Checks TNumberBar both through the contents of its cells and through the pixels it draws. Each
 * digit and each cell picture has a colour of its own, so the box around a colour tells what was
 * drawn and where. The fixture makes six pictures, lends them to the bars built by Row and Column,
 * and destroys them after the test. AddNumber puts a number into cell 0 and moves the older ones
 * along, so the expectations list numbers in the reverse of the order they were added.
 */
#include "TNumberBar.h"

#include "TBitmapFont.h"
#include "TFrameRecorder.h"

#include "ComponentWindow.h"
#include "ProbeComponent.h"
#include "WindowPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The generated digit font: each digit an 8 x 12 block of its own colour, 10 pixels apart; "x" a
// yellow 6 x 8 block.
const std::string kDigits = "TESTS/Fonts/DigitBlocks";

// Digits 0 to 9 get red values from 40 to 220 in steps of 20, which fit a byte and tell the digits
// apart. Green 200 with blue 255 occurs in none of the cell pictures.
SDL_Color DigitColour(int digit)
{
    return SDL_Color{static_cast<Uint8>(40 + 20 * digit), 200, 255, 255};
}
const SDL_Color kTagSign{255, 255, 0, 255};

// Cell pictures: the newest cell's and the others', one shade each per colour.
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kBlackCell{90, 90, 90, 255};
const SDL_Color kGreen{0, 255, 0, 255};
// The shades ending in L are those of the newest cell, cell 0; a number changes to the ordinary
// shade when it moves on.
const SDL_Color kRedL{180, 0, 0, 255};
const SDL_Color kBlackCellL{50, 50, 50, 255};
const SDL_Color kGreenL{0, 160, 0, 255};

// Alpha is left out, so only the visible colour decides.
bool Same(const SDL_Color& a, const SDL_Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// SDL_Rect has no comparison of its own, and comparing text also makes a failure show both
// rectangles.
std::string Describe(const SDL_Rect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

class NumberBarTest : public ComponentWindowTest
{
protected:
    void SetUp() override
    {
        ComponentWindowTest::SetUp();
        // This order fixes the indices used by GiveImages and by the tests: 0 to 2 are red, black
        // and green, 3 to 5 the same for the newest cell.
        for (SDL_Color c : {kRed, kBlackCell, kGreen, kRedL, kBlackCellL, kGreenL})
            mImages.push_back(MakeSolidTexture(Renderer(), 4, 4, c));
    }

    void TearDown() override
    {
        // The bars are locals of the test bodies and are gone by now, so nothing still draws with
        // these textures. They are destroyed before the base class tears down the window they
        // belong to.
        for (SDL_Texture* image : mImages)
            SDL_DestroyTexture(image);
        TBitmapFont::CleanupBitmapFonts();
        ComponentWindowTest::TearDown();
    }

    // The bars only borrow the textures: several bars in one test may share them, and the fixture
    // keeps the job of destroying them.
    void GiveImages(TNumberBar& bar)
    {
        bar.SetRedImage(mImages[0]);
        bar.SetBlackImage(mImages[1]);
        bar.SetGreenImage(mImages[2]);
        bar.SetRedImageL(mImages[3]);
        bar.SetBlackImageL(mImages[4]);
        bar.SetGreenImageL(mImages[5]);
    }

    // A row at (20, 100), 600 x 60: cell 0 of 50 x 50, then cells of 30 x 30, 10 apart after a gap of 20.
    std::unique_ptr<TNumberBar> Row(int count, const std::string& font = kDigits)
    {
        // After the count come the gap between cells, the gap after cell 0, the size of the
        // ordinary cells, the size of cell 0 and whether the bar is vertical.
        auto bar = std::make_unique<TNumberBar>(Renderer(), 20, 100, 600, 60, count, 10, 20, 30, 30, 50, 50, false,
                                                font, "pHistory");
        GiveImages(*bar);
        return bar;
    }

    // A column at (100, 20), 60 x 300: cell 0 of 50 x 50, then 40 x 40 cells, 5 apart after 10.
    std::unique_ptr<TNumberBar> Column(int count)
    {
        auto bar = std::make_unique<TNumberBar>(Renderer(), 100, 20, 60, 300, count, 5, 10, 40, 40, 50, 50, true,
                                                kDigits, "pHot");
        GiveImages(*bar);
        return bar;
    }

    // The pixels are read after the draw, so one result can serve many probes of the same picture.
    WindowPixels DrawOnBlack(TGuiComponent& component)
    {
        ClearToBlack();
        component.draw();
        return WindowPixels(Renderer(), WindowWidth, WindowHeight);
    }

    static SDL_Rect Box(const WindowPixels& pixels, SDL_Color colour)
    {
        return pixels.Box([colour](const SDL_Color& c) { return Same(c, colour); });
    }

    // The box of a colour inside a window area only.
    static SDL_Rect BoxWhere(const WindowPixels& pixels, SDL_Color colour, SDL_Rect area)
    {
        // The limits start inside out, so the first match sets all four. If right is still -1,
        // nothing matched and the box is empty; the tests use a width of 0 as the sign that a
        // colour is absent. The + 1 is needed because both ends are inclusive: columns 90 to 97
        // are 8 wide.
        int left = area.x + area.w, top = area.y + area.h, right = -1, bottom = -1;
        for (int y = area.y; y < area.y + area.h; ++y)
            for (int x = area.x; x < area.x + area.w; ++x)
                if (Same(pixels.At(x, y), colour))
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{left, top, right - left + 1, bottom - top + 1};
    }

    // The centre of a box, doubled (no halves).
    static SDL_Point Centre2(const SDL_Rect& r) { return SDL_Point{2 * r.x + r.w, 2 * r.y + r.h}; }

    std::vector<SDL_Texture*> mImages;
};

} // namespace

TEST_F(NumberBarTest, ColoursOfTheWheelNumbers)
{
    const std::vector<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
    for (int number = -2; number <= 39; ++number)
    {
        // The codes are 0 for a number off the wheel, 1 for green, 2 for black and 3 for red. 37
        // counts as green because it stands for the double zero.
        int expected = 2;
        if (number < 0 || number > 37)
            expected = 0;
        else if (number == 0 || number == 37)
            expected = 1;
        else if (std::find(red.begin(), red.end(), number) != red.end())
            expected = 3;
        EXPECT_EQ(expected, TNumberBar::GetColorFromNumber(number)) << number;
    }
}

TEST_F(NumberBarTest, CellsAreLaidOutAlongTheBarAndCentredAcrossIt)
{
    auto row = Row(4);
    // Along the row, cell 1 starts at 50 + 20 = 70 and each later one 30 + 10 = 40 further on.
    // Across it, the 60 pixels leave (60 - 50) / 2 = 5 above cell 0 and (60 - 30) / 2 = 15 above
    // the others.
    const std::vector<SDL_Rect> rowCells = {{0, 5, 50, 50}, {70, 15, 30, 30}, {110, 15, 30, 30}, {150, 15, 30, 30}};
    auto column = Column(3);
    // The same rule turned round: 50 + 10 = 60, then 60 + 40 + 5 = 105, with margins of 5 and 10
    // across.
    const std::vector<SDL_Rect> columnCells = {{5, 0, 50, 50}, {10, 60, 40, 40}, {10, 105, 40, 40}};
    for (auto [bar, cells] : {std::make_pair(row.get(), rowCells), std::make_pair(column.get(), columnCells)})
    {
        // Fatal, because the loop below indexes the bar's cells by the expected count.
        ASSERT_EQ(cells.size(), bar->Buttons().size());
        EXPECT_EQ(static_cast<int>(cells.size()), bar->NumbersToDraw());
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const TButton& b = bar->Buttons()[i];
            EXPECT_EQ(Describe(cells[i]), Describe(SDL_Rect{b.x, b.y, b.w, b.h})) << bar->getName() << " cell " << i;
            EXPECT_EQ("", b.text);
        }
    }
}

TEST_F(NumberBarTest, NewestFirstAndTheOldestDropped)
{
    auto bar = Row(32);
    // One number more than the cells can hold. Cell i ends up with 33 - i, so the last, cell 31,
    // holds 2.
    for (int n = 1; n <= 33; ++n)
        EXPECT_EQ(0, bar->AddNumber(n % 38, n));
    const std::vector<TButton>& cells = bar->Buttons();
    EXPECT_EQ("33", cells[0].text);
    EXPECT_EQ(33, cells[0].tag);
    EXPECT_EQ("32", cells[1].text);
    EXPECT_EQ("2", cells[31].text) << "number 1 is gone";
    EXPECT_EQ(2, cells[31].tag);
    // 33 is black in the newest cell's picture; 32 red in the others'.
    EXPECT_EQ(mImages[4], cells[0].texture);
    // 32 was the newest before 33 arrived, so its picture had to change from the newest cell's red
    // to the ordinary one when it moved to cell 1.
    EXPECT_EQ(mImages[0], cells[1].texture);
}

TEST_F(NumberBarTest, EachCellShowsItsColourPictureAndItsNumber)
{
    auto bar = Row(4);
    bar->AddNumber(5, 0);  // red
    bar->AddNumber(8, 0);  // black
    bar->AddNumber(0, 0);  // green
    bar->AddNumber(37, 0); // green, newest
    const WindowPixels pixels = DrawOnBlack(*bar);
    // Cell 0 (20..69, 105..154), cell 1 (90..119, 115..144), cell 2 (130..), cell 3 (170..).
    EXPECT_TRUE(Same(kGreenL, pixels.At(22, 107)));
    // The probes sit 2 pixels inside each cell's corner, clear of the digits in the middle.
    EXPECT_TRUE(Same(kGreen, pixels.At(92, 117)));
    EXPECT_TRUE(Same(kBlackCell, pixels.At(132, 117)));
    EXPECT_TRUE(Same(kRed, pixels.At(172, 117)));

    // 37 is written "00" (two blocks), 0 as "0", each centred in its cell.
    const SDL_Rect zeros = BoxWhere(pixels, DigitColour(0), SDL_Rect{20, 105, 50, 50});
    // Two digits 10 apart, the second 8 wide, make 18.
    EXPECT_EQ(18, zeros.w) << Describe(zeros);
    EXPECT_EQ(12, zeros.h);
    EXPECT_EQ(BoxWhere(pixels, DigitColour(3), SDL_Rect{20, 105, 50, 50}).w, 0) << "no 3 of 37";
    const SDL_Rect zero = BoxWhere(pixels, DigitColour(0), SDL_Rect{90, 115, 30, 30});
    EXPECT_EQ(8, zero.w);
    // Centres are compared doubled, so the tolerance of 6 means 3 pixels. Cell 1 covers x 90 to
    // 119 with its centre at 105.
    EXPECT_NEAR(2 * 105, Centre2(zero).x, 6) << "centred in the cell: " << Describe(zero);
    EXPECT_NEAR(2 * 130, Centre2(zero).y, 2);
    EXPECT_EQ(8, BoxWhere(pixels, DigitColour(8), SDL_Rect{130, 115, 30, 30}).w);
    EXPECT_EQ(8, BoxWhere(pixels, DigitColour(5), SDL_Rect{170, 115, 30, 30}).w);
    EXPECT_TRUE(Same(SDL_Color{0, 0, 0, 255}, pixels.At(230, 130))) << "the empty cell is not drawn";
}

TEST_F(NumberBarTest, EveryCellIsDrawnInARecordedFrame)
{
    // As the program draws: the numbers arrive between frames, each frame is recorded into the back
    // buffer, a texture of the window's format.
    SDL_Texture* backBuffer = SDL_CreateTexture(Renderer(), SDL_GetWindowPixelFormat(SDL_RenderGetWindow(Renderer())),
                                                SDL_TEXTUREACCESS_TARGET, WindowWidth, WindowHeight);
    ASSERT_NE(nullptr, backBuffer);
    auto bar = Row(12);
    std::vector<int> numbers; // newest first
    // Draws and records one whole frame. The target is set first, and the clear and the bar's
    // drawing both lie between Begin and Finish, so both belong to the recording; the pixels are
    // read only after Finish.
    auto frame = [&] {
        SDL_SetRenderTarget(Renderer(), backBuffer);
        kivra_sdl2::TFrameRecorder::Instance().Begin(Renderer(), backBuffer);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        bar->draw();
        kivra_sdl2::TFrameRecorder::Instance().Finish();
        return WindowPixels(Renderer(), WindowWidth, WindowHeight);
    };
    kivra_sdl2::TFrameRecorder::Instance().RedrawNext();
    // A first frame with an empty bar, so that the numbers really do arrive between frames.
    frame();
    // Red and black numbers only (no 0), a new number in each cell.
    for (int n : {3, 8, 1, 6, 9, 2, 7, 4, 5, 3, 8, 6, 2})
    {
        bar->AddNumber(n, 0);
        numbers.insert(numbers.begin(), n);
        // The comparison starts with the twelfth number, when each cell is filled. The thirteenth
        // then pushes the first one out of the bar, and only the newest twelve entries of the
        // vector are compared.
        if (numbers.size() < 12)
            continue;
        // The whole bar, then again after the next number.
        const WindowPixels pixels = frame();
        for (size_t i = 0; i < 12; ++i)
        {
            SCOPED_TRACE("cell " + std::to_string(i) + " of " + std::to_string(numbers.size()) + " numbers");
            const TButton& cell = bar->Buttons()[i];
            // A strip of the window as wide as the cell and as high as the bar, with 20 being the
            // bar's left edge, so neighbouring cells cannot satisfy the check.
            const SDL_Rect across{20 + cell.x, 100, cell.w, 60};
            const bool red = TNumberBar::GetColorFromNumber(numbers[i]) == 3;
            const SDL_Color picture = red ? (i == 0 ? kRedL : kRed) : (i == 0 ? kBlackCellL : kBlackCell);
            EXPECT_GT(BoxWhere(pixels, picture, across).w, 0);
            // The numbers here have one digit, so a cell with its number complete shows a block
            // exactly 8 wide.
            EXPECT_EQ(8, BoxWhere(pixels, DigitColour(numbers[i]), across).w);
        }
    }
    // The back buffer is released as target, and the bar is destroyed, before the texture itself
    // goes.
    SDL_SetRenderTarget(Renderer(), nullptr);
    bar.reset();
    SDL_DestroyTexture(backBuffer);
}

TEST_F(NumberBarTest, RedAndBlackCellsArePushedAcrossTheBar)
{
    struct Case
    {
        bool vertical;
        // Taking the row: red cell 1 moves from y 115..144 to 125..154, so 154 is its last line
        // and 114 lies outside. Black cell 2 moves to 105..134, so 105 is its first line and 144
        // is left uncovered. Green cell 3 stays at 115.
        SDL_Point probeRed, probeBlack, probeGreen; // just inside the pushed edges
        SDL_Point outsideRed, outsideBlack;
    };
    // Row: cells 1 to 3 at y 115..144; red 10 lower, black 10 higher. Column: cells at x 110..149
    // (window), red 10 right, black 10 left.
    const Case cases[] = {
        {false, {92, 154}, {132, 105}, {172, 115}, {92, 114}, {132, 144}},
        {true, {159, 82}, {100, 127}, {110, 172}, {119, 82}, {149, 127}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertical ? "column" : "row");
        auto bar = c.vertical ? Column(4) : Row(4);
        bar->SetRedBlackOffset(10);
        // Added oldest first: 0 ends in cell 3, 2 in cell 2, 1 in cell 1 and 3 in cell 0.
        bar->AddNumber(0, 0);
        bar->AddNumber(2, 0);
        bar->AddNumber(1, 0);
        bar->AddNumber(3, 0); // red, newest: never pushed
        const WindowPixels pixels = DrawOnBlack(*bar);
        EXPECT_TRUE(Same(kRed, pixels.At(c.probeRed.x, c.probeRed.y)));
        EXPECT_TRUE(Same(kBlackCell, pixels.At(c.probeBlack.x, c.probeBlack.y)));
        EXPECT_TRUE(Same(kGreen, pixels.At(c.probeGreen.x, c.probeGreen.y)));
        EXPECT_FALSE(Same(kRed, pixels.At(c.outsideRed.x, c.outsideRed.y)));
        EXPECT_FALSE(Same(kBlackCell, pixels.At(c.outsideBlack.x, c.outsideBlack.y)));
        const SDL_Rect newest = Box(pixels, kRedL);
        // Cell 0 keeps its centred place, 5 pixels from the bar's edge, although its number is
        // red.
        EXPECT_EQ(Describe(c.vertical ? SDL_Rect{105, 20, 50, 50} : SDL_Rect{20, 105, 50, 50}), Describe(newest));
    }
}

TEST_F(NumberBarTest, TagsStandBesideTheirCells)
{
    struct Case
    {
        TNumberBar::TBarAlignment align;
        bool vertical;
        int textureW, textureH;
        // RIGHT and BOTTOM leave the picture in place and put the tag one cell size further, 110 +
        // 40 = 150 or 115 + 30 = 145. LEFT and TOP give the tag that first place and move the
        // picture on by the same amount.
        SDL_Rect number3; // where cell 3's picture lands in the window
        SDL_Rect tag3;    // the place of its tag
    };
    // Beside the cells of a five-cell column at (100, 20), 60 x 300, whose cell 3 is (10, 150, 40, 40)
    // inside the bar; above and below those of a five-cell row at (20, 100), 600 x 60, whose cell 3 is
    // (150, 15, 30, 30).
    const Case cases[] = {
        {TNumberBar::RIGHT, true, 120, 300, {110, 170, 40, 40}, {150, 170, 40, 40}},
        {TNumberBar::LEFT, true, 120, 300, {150, 170, 40, 40}, {110, 170, 40, 40}},
        {TNumberBar::BOTTOM, false, 600, 120, {170, 115, 30, 30}, {170, 145, 30, 30}},
        {TNumberBar::TOP, false, 600, 120, {170, 145, 30, 30}, {170, 115, 30, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.align);
        auto bar = c.vertical ? Column(5) : Row(5);
        bar->EnableTagLabel(kDigits, c.align);
        // Tags double the texture across the bar, from 60 to 120, and leave its length alone.
        EXPECT_EQ(c.textureW, bar->TargetWidth());
        EXPECT_EQ(c.textureH, bar->TargetHeight());
        for (int tag : {12, 7, 7, 12, 3})
            bar->AddNumber(8, tag); // black
        const WindowPixels pixels = DrawOnBlack(*bar);
        // Two pixels wider on each side than the expected picture, so one that is too large or
        // slightly shifted gives a different box.
        const SDL_Rect area{c.number3.x - 2, c.number3.y - 2, c.number3.w + 4, c.number3.h + 4};
        EXPECT_EQ(Describe(c.number3), Describe(BoxWhere(pixels, kBlackCell, area)));
        EXPECT_EQ(8, BoxWhere(pixels, DigitColour(8), c.number3).w) << "the number stays on its picture";
        // Cell 3 holds the second number added, with tag 7.
        const SDL_Rect seven = BoxWhere(pixels, DigitColour(7), c.tag3);
        const SDL_Rect sign = BoxWhere(pixels, kTagSign, c.tag3);
        // Fatal, because an empty box would make the position checks below meaningless.
        ASSERT_EQ(8, seven.w) << Describe(seven);
        ASSERT_EQ(6, sign.w) << Describe(sign);
        EXPECT_EQ(seven.x + 10, sign.x) << "7 then x";
        // "7x" is 10 + 6 wide and 12 high in a texture 5 wider (the line 3 pixels in), centred in
        // the tag's place.
        EXPECT_EQ(c.tag3.x + (c.tag3.w - 21) / 2 + 3, seven.x);
        // For RIGHT the left edge of the 7 is 150 + (40 - 21) / 2 + 3 = 162 with the halves
        // dropped, and its top 170 + (40 - 12) / 2 = 184.
        EXPECT_EQ(c.tag3.y + (c.tag3.h - 12) / 2, seven.y);
    }
}

TEST_F(NumberBarTest, TagOnTheRightOfAColumnCell)
{
    auto bar = Column(5);
    bar->EnableTagLabel(kDigits, TNumberBar::RIGHT);
    bar->AddNumber(14, 12);
    for (int i = 0; i < 3; ++i)
        bar->AddNumber(20, 1);
    // Cell 3 holds 14 with tag 12: "12x" to the right of (110, 170, 40, 40).
    const WindowPixels pixels = DrawOnBlack(*bar);
    // The search is limited to the tag's place because the digits 1 and 2 also occur in the
    // numbers 14 and 20.
    const SDL_Rect place{150, 170, 40, 40};
    const SDL_Rect one = BoxWhere(pixels, DigitColour(1), place);
    const SDL_Rect two = BoxWhere(pixels, DigitColour(2), place);
    const SDL_Rect sign = BoxWhere(pixels, kTagSign, place);
    EXPECT_EQ(one.x + 10, two.x);
    EXPECT_EQ(two.x + 10, sign.x);
    // "12x" is 10 + 10 + 6 = 26 wide, 31 with the 5 extra pixels, so the 1 starts at 150 + 4 + 3 =
    // 157.
    EXPECT_EQ(150 + (40 - 31) / 2 + 3, one.x);
}

TEST_F(NumberBarTest, ReverseOrderExchangesCellsEndForEnd)
{
    auto bar = Column(5);
    for (int n : {1, 2, 3, 4, 5})
        bar->AddNumber(n, n * 10);
    // The cells hold 5, 4, 3, 2, 1 before this call. Text, tag and picture change places, but the
    // rectangles do not, so the larger cell stays at the start of the bar.
    bar->ReverseOrder();
    const std::vector<TButton>& cells = bar->Buttons();
    const std::vector<std::string> texts = {"1", "2", "3", "4", "5"};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(texts[i], cells[i].text);
        EXPECT_EQ(static_cast<int>(i + 1) * 10, cells[i].tag);
    }
    // The picture is not chosen anew for the new position: 5 takes the newest cell's red along
    // into the ordinary cell 4.
    EXPECT_EQ(mImages[3], cells[4].texture) << "the newest picture moved with its number";
    EXPECT_EQ(mImages[0], cells[0].texture);
    EXPECT_EQ(mImages[0], cells[2].texture) << "the middle cell stays";
    EXPECT_EQ(0, cells[0].y) << "rectangles stay";
    EXPECT_EQ(50, cells[0].h);
    // Cell 4 starts at 60 + 3 x 45 = 195.
    EXPECT_EQ(195, cells[4].y);
    EXPECT_EQ(40, cells[4].h);
}

TEST_F(NumberBarTest, ClearAllLeavesThePictureUntilTheNextRendering)
{
    auto bar = Row(4);
    bar->AddNumber(5, 0);
    bar->AddNumber(8, 0);
    bar->ClearAll();
    for (const TButton& cell : bar->Buttons())
    {
        EXPECT_EQ("", cell.text);
        EXPECT_EQ(nullptr, cell.texture);
        EXPECT_EQ(0, cell.tag);
    }
    // The cells are empty already, but the bar still shows its last rendering, with 8 in cell 0
    // and 5 in cell 1. Adding a number is what renders it again.
    WindowPixels before = DrawOnBlack(*bar);
    EXPECT_TRUE(Same(kBlackCellL, before.At(22, 107)));
    EXPECT_TRUE(Same(kRed, before.At(92, 117)));

    bar->AddNumber(1, 0);
    WindowPixels after = DrawOnBlack(*bar);
    EXPECT_TRUE(Same(kRedL, after.At(22, 107)));
    // Adding 1 moved an emptied cell into place 1, so the old red must vanish there.
    EXPECT_TRUE(Same(SDL_Color{0, 0, 0, 255}, after.At(92, 117))) << "the cleared cell is empty";
}

TEST_F(NumberBarTest, NumbersWithoutAPictureAreStillWritten)
{
    auto bar = Row(3);
    // Removed before 0 is added, so that 0 gets no picture although its colour is known.
    bar->SetGreenImage(nullptr);
    bar->AddNumber(0, 0);
    bar->AddNumber(40, 0); // outside the wheel: no picture
    bar->AddNumber(6, 0);
    const WindowPixels pixels = DrawOnBlack(*bar);
    const SDL_Rect forty = BoxWhere(pixels, DigitColour(4), SDL_Rect{90, 115, 30, 30});
    // Cell 1 holds 40, which has colour code 0 and hence a null picture, yet its digits are drawn.
    EXPECT_EQ(8, forty.w);
    EXPECT_EQ(0, Box(pixels, kGreen).w) << "the green picture was taken away";
    EXPECT_EQ(8, BoxWhere(pixels, DigitColour(0), SDL_Rect{130, 115, 30, 30}).w);
    EXPECT_EQ(nullptr, bar->Buttons()[1].texture);
}

TEST_F(NumberBarTest, WithoutItsFontTheBarStillShowsThePictures)
{
    auto bar = Row(2, "TESTS/Fonts/NoSuchFont");
    bar->AddNumber(7, 0);
    const WindowPixels pixels = DrawOnBlack(*bar);
    // The probe lies near the middle of cell 0, where the digit would be; the missing font leaves
    // the plain picture there.
    EXPECT_TRUE(Same(kRedL, pixels.At(44, 130)));
}

TEST_F(NumberBarTest, DrawnWithItsAlphaAtItsParentsPlace)
{
    Probe parent(30, 40, 600, 400);
    auto* bar = new TNumberBar(Renderer(), 10, 20, 200, 60, 2, 10, 20, 30, 30, 50, 50, false, kDigits, "pLast");
    GiveImages(*bar);
    parent.AddComponent(bar);
    bar->AddNumber(12, 0);
    bar->setAlpha(128);
    const WindowPixels pixels = DrawOnBlack(parent);
    // Cell 0 at (40, 65) in the window.
    const SDL_Color c = pixels.At(42, 67);
    // Alpha 128 over black halves the newest cell's red from 180 to about 90.
    EXPECT_NEAR(kRedL.r / 2, c.r, 3);
    EXPECT_EQ(0, c.g);
}

TEST_F(NumberBarTest, NewBarShowsNothingAndABarWithoutCellsIgnoresChanges)
{
    auto bar = Row(4);
    EXPECT_TRUE(DrawOnBlack(*bar).AllBlack());

    auto empty = Row(0);
    // With no cell to put the number in, the call still returns 0, as it does for a filled bar.
    EXPECT_EQ(0, empty->AddNumber(5, 1));
    empty->EnableTagLabel(kDigits, TNumberBar::RIGHT);
    EXPECT_EQ(600, empty->TargetWidth()) << "no tag room for no cells";
    EXPECT_TRUE(DrawOnBlack(*empty).AllBlack());
}
