#include "TControlCyphers2.h"

#include "TApplication.h"
#include "TBitmapFont.h"
#include "TFrameRecorder.h"

#include "ComponentWindow.h"
#include "FrameStepsScope.h"
#include "InMemoryParamMan.h"
#include "ProbeComponent.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TestApplication.h"
#include "WindowPixels.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The generated strip: cells of 20 × 30 whose colour tells the digit (red 20 + 20 × digit, blue 255);
// a yellow dot of 10 × 6 and a green comma of 10 × 15.
const std::string kDigits = GeneratedArtwork("TESTS/Cyphers/Digits.png");
const std::string kDot = GeneratedArtwork("TESTS/Cyphers/Dot.png");
const std::string kComma = GeneratedArtwork("TESTS/Cyphers/Comma.png");
// The block font ("1" is a red block of 20 × 30), relative to the image folder.
const std::string kBlockFont = "TESTS/Fonts/Blocks";

bool IsDigit(const SDL_Color& c)
{
    return c.b > 200 && c.g < 60;
}
int DigitOf(const SDL_Color& c)
{
    return (c.r - 20 + 10) / 20;
}
bool IsComma(const SDL_Color& c)
{
    return c.g > 200 && c.r < 60 && c.b < 60;
}
bool IsDot(const SDL_Color& c)
{
    return c.r > 200 && c.g > 200 && c.b < 60;
}
bool IsBlock(const SDL_Color& c)
{
    return c.r > 200 && c.g < 60 && c.b < 60;
}
bool IsLit(const SDL_Color& c)
{
    return c.r || c.g || c.b;
}

// The digits the windows stand on, left to right.
std::string Windows(const TControlCyphers2& counter)
{
    std::string digits;
    for (const TCypher* cypher : counter.Cyphers())
        digits += static_cast<char>('0' + cypher->GetCurrentCypher());
    return digits;
}

class CounterTest : public ComponentWindowTest
{
protected:
    void TearDown() override
    {
        TBitmapFont::CleanupBitmapFonts();
        ComponentWindowTest::TearDown();
    }

    std::unique_ptr<TControlCyphers2> MakeCounter(int digits = 9, SDL_Rect rect = SDL_Rect{10, 10, 600, 100},
                                                  const std::string& strip = kDigits)
    {
        auto counter = std::make_unique<TControlCyphers2>(Renderer(), rect.x, rect.y, rect.w, rect.h, digits, strip,
                                                          kDot, kComma, "pControlCypher");
        counter->SetAlignment(LEFT_CENTER);
        return counter;
    }

    WindowPixels DrawAndRead(TGuiComponent& component)
    {
        ClearToBlack();
        component.draw();
        return WindowPixels(Renderer(), WindowWidth, WindowHeight);
    }

    // What the counter shows, read from the window: digits, "." and "," for the separators, "#" for a
    // prefix or suffix block.
    std::string Shown(TControlCyphers2& counter)
    {
        const WindowPixels pixels = DrawAndRead(counter);
        const SDL_Rect box = pixels.Box(IsLit);
        if (box.w == 0)
            return "";
        struct Token
        {
            int x;
            char c;
        };
        std::vector<Token> tokens;
        // Scans one row for runs of one colour; `emit` turns a run into tokens.
        auto scan = [&](int y, const std::function<void(int start, int length, const SDL_Color&)>& emit) {
            int x = box.x;
            while (x < box.x + box.w)
            {
                const SDL_Color c = pixels.At(x, y);
                int end = x + 1;
                while (end < box.x + box.w && pixels.At(end, y) == c)
                    ++end;
                emit(x, end - x, c);
                x = end;
            }
        };
        // Digits through their middle row; separators through the bottom rows, below the digits.
        scan(box.y + 15, [&](int start, int length, const SDL_Color& c) {
            if (IsDigit(c))
                for (int i = 0; i < (length + 10) / 20; ++i)
                    tokens.push_back(Token{start + 20 * i, static_cast<char>('0' + DigitOf(c))});
            else if (IsBlock(c))
                tokens.push_back(Token{start, '#'});
        });
        scan(box.y + box.h - 2, [&](int start, int, const SDL_Color& c) {
            if (IsComma(c))
                tokens.push_back(Token{start, ','});
            else if (IsDot(c))
                tokens.push_back(Token{start, '.'});
        });
        std::stable_sort(tokens.begin(), tokens.end(), [](const Token& a, const Token& b) { return a.x < b.x; });
        std::string text;
        for (const Token& token : tokens)
            text += token.c;
        return text;
    }

    // Frames until the counter shows the number, at most `limit`; the numbers seen on the way.
    std::vector<int64_t> RollUntil(TControlCyphers2& counter, int64_t number, int limit = 5000)
    {
        std::vector<int64_t> seen;
        for (int frame = 0; frame < limit && counter.DisplayedNumber() != number; ++frame)
        {
            counter.drawLogic();
            seen.push_back(counter.DisplayedNumber());
        }
        return seen;
    }
};

} // namespace

TEST_F(CounterTest, BuildsOneDigitPerPlaceFromTheStrip)
{
    auto counter = MakeCounter(9);
    ASSERT_EQ(9u, counter->Cyphers().size());
    for (size_t i = 0; i < 9; ++i)
    {
        TCypher* cypher = counter->Cyphers()[i];
        EXPECT_EQ("TCypher_" + std::to_string(i), cypher->getName());
        EXPECT_EQ(counter.get(), cypher->getParent());
        EXPECT_EQ(20, cypher->getSrcRect().w);
        EXPECT_EQ(30, cypher->getSrcRect().h) << "the window is one cell";
        EXPECT_EQ(3, cypher->ConfiguredStep()) << "a hundredth of the strip";
    }
    EXPECT_EQ(2, counter->DecimalPlaces());
    EXPECT_EQ("", Shown(*counter)) << "nothing is composed before the first frame";
}

TEST_F(CounterTest, WithoutItsStripTheCounterHasNoDigitsAndDrawsNothing)
{
    TempDir dir;
    const std::string tooLow = dir / "TooLow.png";
    ASSERT_TRUE(WriteSolidPng(tooLow, 20, 10, SDL_Color{200, 0, 255, 255}));
    for (const std::string& strip : {dir / "Missing.png", tooLow})
    {
        SCOPED_TRACE(strip);
        auto counter = MakeCounter(9, SDL_Rect{10, 10, 600, 100}, strip);
        EXPECT_TRUE(counter->Cyphers().empty());
        counter->SetValue(1234, true);
        EXPECT_EQ(0, counter->SetValueAnimate(1300));
        for (int frame = 0; frame < 5; ++frame)
            counter->drawLogic();
        EXPECT_TRUE(DrawAndRead(*counter).AllBlack());
        EXPECT_EQ(1234, counter->GetTargetNumber()) << "nothing on display: far away, so only a jump";
        EXPECT_EQ(-1, counter->DisplayedNumber());
    }

    // A counter of no digits rolls nothing and cuts nothing.
    auto empty = MakeCounter(0);
    EXPECT_TRUE(empty->Cyphers().empty());
    empty->SetValue(12345, true);
    empty->drawLogic();
    EXPECT_EQ(2, empty->DecimalPlaces());
    EXPECT_DOUBLE_EQ(1.0, empty->Multiplier());
    EXPECT_EQ(12345, empty->GetTargetNumber());
    EXPECT_TRUE(DrawAndRead(*empty).AllBlack());
}

TEST_F(CounterTest, ValuesAreShownWithThousandsAndDecimalSeparators)
{
    struct Case
    {
        int64_t value;
        int decimals;
        bool leadingZeros;
        const char* shown;
    };
    const Case cases[] = {
        {0, 2, false, "0,00"},
        {7, 2, false, "0,07"},
        {12345, 2, false, "123,45"},
        {123456, 2, false, "1.234,56"},
        {1234567, 2, false, "12.345,67"},
        {123456789, 2, false, "1.234.567,89"},
        {12345, 0, false, "12.345"},
        {999, 0, false, "999"},
        {5, 2, true, "0.000.000,05"},
        {-42, 2, false, "0,00"}, // a negative value shows zeros
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        auto counter = MakeCounter(9);
        counter->SetDecimalPlaces(c.decimals);
        counter->ShowLeadingZeros(c.leadingZeros);
        counter->SetValue(c.value, true);
        counter->drawLogic();
        EXPECT_EQ(c.shown, Shown(*counter));
    }
}

TEST_F(CounterTest, SeparatorsOverlapTheirNeighboursAndSitOnTheBaseline)
{
    struct Case
    {
        int decimals;
        int64_t value;
        int width;     // of the composed number
        int height;    // the cell, plus a third of the comma with decimals
        int dotTop;    // from the number's top
        int commaTop;
    };
    const Case cases[] = {
        // 5 digits, a comma taking 4 of its 10 pixels: 5 × 20 + 4.
        {2, 12345, 104, 35, -1, 20},
        // 6 digits, comma and dot: 6 × 20 + 4 + 4; the dot at the bottom, 35 - 6.
        {2, 123456, 128, 35, 29, 20},
        // Without decimals: 5 digits and a dot, which stands a third of its height lower: 30 + 2 - 6.
        {0, 12345, 104, 30, 26, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        auto counter = MakeCounter(9);
        counter->SetDecimalPlaces(c.decimals);
        counter->SetValue(c.value, true);
        counter->drawLogic();
        const WindowPixels pixels = DrawAndRead(*counter);
        const SDL_Rect box = pixels.Box(IsLit);
        EXPECT_EQ(10, box.x);
        EXPECT_EQ(c.width, box.w);
        EXPECT_EQ(c.height, box.h);
        EXPECT_EQ(10 + (100 - c.height) / 2, box.y) << "centred vertically";
        const SDL_Rect dot = pixels.Box(IsDot);
        const SDL_Rect comma = pixels.Box(IsComma);
        EXPECT_EQ(c.dotTop, dot.w ? dot.y - box.y : -1);
        EXPECT_EQ(c.commaTop, comma.w ? comma.y - box.y : -1);
    }
}

TEST_F(CounterTest, GapsSpreadWholeDigitsAndDecimalsApartInHalves)
{
    struct Case
    {
        int whole;
        int decimals;
        int width; // "123,45": 104 without gaps
    };
    // Half of each gap goes between neighbours: 2 gaps between 3 whole digits (and one at the comma's
    // left, where the comma takes the place of a gap: none there), 1 between the 2 decimals.
    const Case cases[] = {{0, 0, 104}, {10, 0, 114}, {0, 10, 109}, {-4, 0, 100}, {7, 7, 113}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.whole) + " " + std::to_string(c.decimals));
        auto counter = MakeCounter(9);
        counter->SetGaps(c.whole, c.decimals);
        counter->SetValue(12345, true);
        counter->drawLogic();
        EXPECT_EQ(c.width, DrawAndRead(*counter).Box(IsLit).w);
    }
}

TEST_F(CounterTest, GapsComeFromTheSettings)
{
    InMemoryParamMan params;
    params.Store("GLOBAL", "J_CYPHERS_GAP_WHOLE_NUMBERS", "10");
    auto counter = MakeCounter(9);
    counter->SetValue(12345, true);
    counter->drawLogic();
    EXPECT_EQ(114, DrawAndRead(*counter).Box(IsLit).w);
    // The other setting did not exist: it is declared with its default.
    kivra_sdl2::TAppParam* declared = params.GetParam("J_CYPHERS_GAP_DECIMALS", 15);
    ASSERT_NE(nullptr, declared);
    EXPECT_EQ("0", declared->AsString());
    EXPECT_EQ("Cyphers Gap Decimals", declared->Caption());
}

TEST_F(CounterTest, PlacedByTheColumnOfItsAlignmentAlwaysCentredVertically)
{
    struct Case
    {
        TAlignment alignment;
        int x;
    };
    // "123,45" is 104 × 35 in the rectangle (10, 10, 300, 100).
    const Case cases[] = {{LEFT_UP, 10}, {CENTER_DOWN, 10 + (300 - 104) / 2}, {RIGHT_CENTER, 310 - 104}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        auto counter = MakeCounter(9, SDL_Rect{10, 10, 300, 100});
        counter->SetAlignment(c.alignment);
        counter->SetValue(12345, true);
        counter->drawLogic();
        const SDL_Rect box = DrawAndRead(*counter).Box(IsLit);
        EXPECT_EQ(c.x, box.x);
        EXPECT_EQ(10 + (100 - 35) / 2, box.y);
        const SDL_Rect reported = counter->GetCyphersRect();
        EXPECT_EQ(box.x, reported.x);
        EXPECT_EQ(box.y, reported.y);
        EXPECT_EQ(104, reported.w);
    }
}

TEST_F(CounterTest, FittingShrinksAWideNumberKeepingItsProportionsButNeverEnlarges)
{
    struct Case
    {
        SDL_Rect rect;
        int w;
        int h;
    };
    const Case cases[] = {
        {SDL_Rect{10, 10, 52, 100}, 52, 18}, // half of 104 × 35, rounded
        {SDL_Rect{10, 10, 300, 100}, 104, 35},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect.w);
        auto counter = MakeCounter(9, c.rect);
        counter->SetResize(true);
        counter->SetValue(12345, true);
        counter->drawLogic();
        const SDL_Rect box = DrawAndRead(*counter).Box(IsLit);
        EXPECT_NEAR(c.w, box.w, 1);
        EXPECT_NEAR(c.h, box.h, 1);
        EXPECT_NEAR(c.rect.y + (c.rect.h - c.h) / 2, box.y, 1);
    }
}

TEST_F(CounterTest, RollsUpCarryingIntoTheNextDigit)
{
    auto counter = MakeCounter(9);
    counter->SetDecimalPlaces(0);
    counter->SetValue(129, true);
    counter->drawLogic();
    ASSERT_EQ(129, counter->DisplayedNumber());
    EXPECT_EQ(0, counter->SetValueAnimate(130));
    EXPECT_EQ(130, counter->GetTargetNumber());

    TCypher* tens = counter->Cyphers()[7];
    TCypher* ones = counter->Cyphers()[8];
    counter->drawLogic();
    EXPECT_EQ(3, tens->GetStopCypher()) << "the last digit on 9 turns the tens to 3";
    EXPECT_EQ(1, tens->ConfiguredStep()) << "one away: one pixel per frame";

    const std::vector<int64_t> seen = RollUntil(*counter, 130);
    ASSERT_EQ(130, counter->DisplayedNumber());
    for (int64_t number : seen)
        EXPECT_TRUE(number == 129 || number == 130) << number;
    EXPECT_EQ(0, ones->GetCurrentCypher());
    EXPECT_EQ(ones->StopPosition(), ones->WindowPosition()) << "the last digit is set to the target's";
    EXPECT_EQ("000000130", Windows(*counter));
    EXPECT_EQ("130", Shown(*counter));

    // At the target nothing moves any more.
    const int before = ones->WindowPosition();
    for (int frame = 0; frame < 50; ++frame)
        counter->drawLogic();
    EXPECT_EQ(before, ones->WindowPosition());
    EXPECT_EQ(130, counter->DisplayedNumber());
}

TEST_F(CounterTest, AFrameThatStandsForTwoAtTheTargetRateRollsAsFarAsTwo)
{
    // The same roll twice from the same random speed: one frame at a time, and two a frame.
    auto roll = [&](bool twoAFrame, int frames) {
        auto counter = MakeCounter(9);
        counter->SetDecimalPlaces(0);
        counter->SetValue(1000, true);
        counter->drawLogic();
        counter->SetValueAnimate(1250);
        std::srand(7);
        std::unique_ptr<FrameStepsScope> steps(twoAFrame ? new FrameStepsScope : nullptr);
        // Where each digit's window stands on its strip, after each frame.
        std::vector<std::string> windows;
        for (int frame = 0; frame < frames; ++frame)
        {
            counter->drawLogic();
            std::string positions;
            for (const TCypher* cypher : counter->Cyphers())
                positions += std::to_string(cypher->WindowPosition()) + " ";
            windows.push_back(positions);
        }
        return windows;
    };
    const std::vector<std::string> single = roll(false, 400);
    const std::vector<std::string> doubled = roll(true, 200);
    ASSERT_NE(single.front(), single.back()) << "it rolled";
    for (size_t frame = 0; frame < doubled.size(); ++frame)
        ASSERT_EQ(single[2 * frame + 1], doubled[frame]) << "frame " << frame;
}

TEST_F(CounterTest, LongRollsReachTheirGoalExactly)
{
    for (const int64_t goal : {1500, 1999, 2000, 10001})
    {
        SCOPED_TRACE(goal);
        auto counter = MakeCounter(9);
        counter->SetDecimalPlaces(0);
        const int64_t start = goal - 500;
        counter->SetValue(start, true);
        counter->drawLogic();
        counter->SetValueAnimate(goal);
        const std::vector<int64_t> seen = RollUntil(*counter, goal, 20000);
        ASSERT_EQ(goal, counter->DisplayedNumber());
        EXPECT_GT(seen.size(), 10u) << "it rolled";
        for (int frame = 0; frame < 100; ++frame)
            counter->drawLogic();
        EXPECT_EQ(goal, counter->DisplayedNumber());
        const std::string digits = std::to_string(goal);
        EXPECT_EQ(std::string(9 - digits.size(), '0') + digits, Windows(*counter));
    }
}

TEST_F(CounterTest, SpeedGrowsWithTheDistanceUpToOneCellPerFrame)
{
    // Cells of 80 pixels, so that the fastest step is not cut to a cell.
    TempDir dir;
    const std::string tall = dir / "Tall.png";
    ASSERT_TRUE(WriteSolidPng(tall, 20, 880, SDL_Color{20, 0, 255, 255}));
    struct Case
    {
        const char* strip;
        int64_t distance;
        int lowest;
        int highest;
    };
    const Case cases[] = {
        {"tall", 20, 1, 1},   {"tall", 51, 1, 1},     {"tall", 100, 66, 75},
        {"tall", 150, 79, 79}, // beyond a cell: one less than a cell
        {"generated", 100, 29, 29},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.strip) + " " + std::to_string(c.distance));
        auto counter = MakeCounter(9, SDL_Rect{10, 10, 600, 100}, std::string(c.strip) == "tall" ? tall : kDigits);
        counter->SetValue(1000, true);
        counter->drawLogic();
        counter->SetValueAnimate(1000 + c.distance);
        counter->drawLogic();
        for (const TCypher* cypher : counter->Cyphers())
        {
            EXPECT_GE(cypher->ConfiguredStep(), c.lowest);
            EXPECT_LE(cypher->ConfiguredStep(), c.highest);
        }
    }
}

TEST_F(CounterTest, FarTargetsJumpTo500BelowFirst)
{
    struct Case
    {
        int64_t from;
        int64_t to;
        const char* windows; // right after the call
        int target;          // right after the call
    };
    const Case cases[] = {
        {1000, 1501, "000001000", 1501}, // rolls
        {1000, 1502, "000001002", 1000}, // jumps; the target stays until the next call
        {1000, 1000, "000001000", 1000}, // nothing to do
        {5000, 4000, "000003500", 5000}, // down by 1000: jumps to 500 below
        {600, 0, "000000000", 600},      // 500 below 0 shows zeros
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        auto counter = MakeCounter(9);
        counter->SetValue(c.from, true);
        counter->drawLogic();
        EXPECT_EQ(0, counter->SetValueAnimate(c.to));
        EXPECT_EQ(c.windows, Windows(*counter));
        EXPECT_EQ(c.target, counter->GetTargetNumber());
    }

    // The next call finds the display 500 away and rolls the rest.
    auto counter = MakeCounter(9);
    counter->SetValue(1000, true);
    counter->drawLogic();
    counter->SetValueAnimate(1502);
    counter->drawLogic();
    counter->SetValueAnimate(1502);
    EXPECT_EQ(1502, counter->GetTargetNumber());
    RollUntil(*counter, 1502, 20000);
    EXPECT_EQ(1502, counter->DisplayedNumber());
}

TEST_F(CounterTest, ALowerTargetMovesOnlyTheLastDigit)
{
    auto counter = MakeCounter(9);
    counter->SetValue(5000, true);
    counter->drawLogic();
    counter->SetValueAnimate(4597);
    EXPECT_EQ(4597, counter->GetTargetNumber());
    for (int frame = 0; frame < 20; ++frame)
        counter->drawLogic();
    EXPECT_EQ("000005007", Windows(*counter));
}

TEST_F(CounterTest, TooManyDigitsDropTheLowestOnce)
{
    auto counter = MakeCounter(9);
    counter->SetValue(1234567890, true);
    EXPECT_DOUBLE_EQ(0.1, counter->Multiplier());
    EXPECT_EQ(1, counter->DecimalPlaces());
    EXPECT_EQ(123456789, counter->GetTargetNumber());
    counter->drawLogic();
    EXPECT_EQ("12.345.678,9", Shown(*counter));

    // Later values of that size fit without a further cut.
    counter->SetValue(1111111111, true);
    EXPECT_DOUBLE_EQ(0.1, counter->Multiplier());
    EXPECT_EQ(1, counter->DecimalPlaces());
    EXPECT_EQ(111111111, counter->GetTargetNumber());

    // A roll into a tenth digit cuts as well and carries the display along.
    auto rolling = MakeCounter(9);
    rolling->SetDecimalPlaces(0);
    rolling->SetValue(999999990, true);
    rolling->drawLogic();
    rolling->SetValueAnimate(1000000010);
    EXPECT_DOUBLE_EQ(0.1, rolling->Multiplier());
    EXPECT_EQ(0, rolling->DecimalPlaces()) << "never below 0";
    EXPECT_EQ("099999999", Windows(*rolling));
    EXPECT_EQ(100000001, rolling->GetTargetNumber());
    RollUntil(*rolling, 100000001, 20000);
    EXPECT_EQ(100000001, rolling->DisplayedNumber());
}

TEST_F(CounterTest, ANewMultiplierShowsTheNumberAgain)
{
    auto counter = MakeCounter(9);
    counter->SetValue(1234, true);
    counter->drawLogic();
    counter->SetMultiplier(10.0);
    EXPECT_EQ(12340, counter->DisplayedNumber()) << "shown at once under the new factor";
    EXPECT_EQ(12340, counter->GetTargetNumber());
    EXPECT_EQ(1234, counter->GetDisplayedNumberNotMultiplied());
    counter->SetMultiplier(10.0);
    EXPECT_EQ(12340, counter->DisplayedNumber());
}

TEST_F(CounterTest, PrefixAndSuffixExcludeEachOther)
{
    auto counter = MakeCounter(9);
    counter->SetDecimalPlaces(0);
    counter->SetValue(12, true);
    counter->drawLogic();

    counter->SetPrefix("1", kBlockFont);
    EXPECT_EQ("#12", Shown(*counter));
    counter->SetSuffix("1", ""); // the font last used
    EXPECT_EQ("12#", Shown(*counter));
    counter->SetPrefix("1", "");
    EXPECT_EQ("#12", Shown(*counter));

    // A caller's texture as suffix sits beside the text prefix; the same prefix text again renders
    // nothing new but still takes the suffix away, leaving the caller's texture alive.
    SDL_Texture* mark = MakeSolidTexture(Renderer(), 6, 30, SDL_Color{255, 0, 0, 255});
    ASSERT_NE(nullptr, mark);
    counter->SetSuffix(mark);
    EXPECT_EQ("#12#", Shown(*counter));
    counter->SetPrefix("1", "");
    EXPECT_EQ("#12", Shown(*counter));
    int w = 0;
    EXPECT_EQ(0, SDL_QueryTexture(mark, nullptr, nullptr, &w, nullptr));

    // A font that is not there renders nothing.
    counter->SetPrefix("2", "TESTS/Fonts/NoSuchFont");
    EXPECT_EQ("12", Shown(*counter));
    SDL_DestroyTexture(mark);
}

TEST_F(CounterTest, ATextureHandedInStaysTheCallers)
{
    SDL_Texture* sign = MakeSolidTexture(Renderer(), 8, 30, SDL_Color{255, 0, 0, 255});
    ASSERT_NE(nullptr, sign);
    {
        auto first = MakeCounter(9);
        auto second = MakeCounter(9);
        first->SetPrefix(sign);
        second->SetPrefix(sign);
        first->SetValue(7, true);
        first->drawLogic();
        EXPECT_EQ("#0,07", Shown(*first));
        // Replaced by a rendered text, the shared texture is let go, not destroyed.
        first->SetPrefix("1", kBlockFont);
    }
    int w = 0;
    EXPECT_EQ(0, SDL_QueryTexture(sign, nullptr, nullptr, &w, nullptr));
    EXPECT_EQ(8, w);
    SDL_DestroyTexture(sign);
}

TEST_F(CounterTest, FollowsItsParentWhenItMoves)
{
    Probe parent(0, 0, 640, 480);
    auto* counter = MakeCounter(9, SDL_Rect{10, 10, 300, 100}).release();
    ASSERT_NE(nullptr, parent.AddComponent(counter));
    counter->SetValue(12345, true);
    counter->drawLogic();
    EXPECT_EQ(10, DrawAndRead(parent).Box(IsLit).x);
    parent.setX(30);
    EXPECT_EQ(40, DrawAndRead(parent).Box(IsLit).x);
    EXPECT_EQ(40, DrawAndRead(parent).Box(IsLit).x) << "and stays with it";
    counter->Hide();
    EXPECT_TRUE(DrawAndRead(parent).AllBlack());
}

TEST_F(CounterTest, ACounterAskedForWhiteComposesOnTransparentWhite)
{
    struct Case
    {
        bool onWhite;
        Uint8 background;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 255}})
    {
        SCOPED_TRACE(c.onWhite);
        auto counter = MakeCounter(9);
        counter->ComposeOnWhite(c.onWhite);
        counter->SetGaps(20, 0); // 10 pixels of background between the whole digits
        counter->SetValue(12345, true);
        counter->drawLogic();
        counter->PrepareTargetTexture();
        ASSERT_NE(nullptr, counter->ComposedTexture());
        const SDL_Color gap = TexturePixel(Renderer(), counter->ComposedTexture(), 25, 5);
        EXPECT_EQ(0, gap.a);
        EXPECT_EQ(c.background, gap.r);
        EXPECT_TRUE(IsDigit(TexturePixel(Renderer(), counter->ComposedTexture(), 5, 5)));
    }
}

TEST(CounterThreads, ComposingOffTheDrawThreadIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    ScopedEnv reboot("DISABLE_REBOOT_ON_EXIT", "1");
    TestApplication app;
    TControlCyphers2 counter(nullptr, 0, 0, 100, 50, 9, "/nonexistent/Digits.png", "", "", "pControlCypher");
    EXPECT_EXIT(counter.PrepareTargetTexture(), ::testing::KilledBySignal(SIGABRT), "Error: signal 6:");
    EXPECT_EXIT(counter.SetPrefix("1", kBlockFont), ::testing::KilledBySignal(SIGABRT), "Error: signal 6:");
    EXPECT_EXIT(counter.SetSuffix("1", kBlockFont), ::testing::KilledBySignal(SIGABRT), "Error: signal 6:");
}

// A counter standing on its number gives the same frame again (the screen's recorder leaves it alone);
// a step of its roll, a new number and a new prefix are drawn. A prefix handed in is its owner's to
// draw into: with one, every frame is composed again.
TEST_F(CounterTest, AStandingNumberLeavesTheFrameAsItWas)
{
    auto counter = MakeCounter(9);
    counter->SetValue(1234, true);
    counter->drawLogic();
    auto& recorder = kivra_sdl2::TFrameRecorder::Instance();
    // True when the frame differs from the one before.
    auto frameChanged = [&] {
        recorder.Begin(Renderer(), nullptr);
        ClearToBlack();
        counter->drawLogic();
        counter->draw();
        return recorder.Finish();
    };
    frameChanged();
    EXPECT_FALSE(frameChanged()) << "the same number";
    EXPECT_FALSE(frameChanged()) << "still the same number";
    counter->SetValueAnimate(1299);
    int rolled = 0;
    for (int frame = 0; frame < 10; ++frame)
        rolled += frameChanged() ? 1 : 0;
    EXPECT_GE(rolled, 8) << "the roll toward the new number";
    RollUntil(*counter, 1299);
    ASSERT_EQ(1299, counter->DisplayedNumber());
    frameChanged();
    EXPECT_FALSE(frameChanged()) << "standing on the new number";
    counter->SetPrefix("1", kBlockFont);
    EXPECT_TRUE(frameChanged()) << "a prefix";
    EXPECT_FALSE(frameChanged()) << "standing with its prefix";
    EXPECT_EQ("#12,99", Shown(*counter));

    SDL_Texture* sign = MakeSolidTexture(Renderer(), 8, 30, SDL_Color{255, 0, 0, 255});
    ASSERT_NE(nullptr, sign);
    counter->SetPrefix(sign);
    frameChanged();
    EXPECT_TRUE(frameChanged()) << "a prefix handed in";
    counter->SetPrefix(nullptr);
    SDL_DestroyTexture(sign);
}

namespace
{
// Every pixel of a render-target texture, with its size; the renderer's target is left as it was.
struct TexturePicture
{
    int w = 0, h = 0;
    std::vector<Uint32> pixels;
    bool operator==(const TexturePicture& other) const
    {
        return w == other.w && h == other.h && pixels == other.pixels;
    }
};
TexturePicture PictureOf(SDL_Renderer* renderer, SDL_Texture* texture)
{
    TexturePicture picture;
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &picture.w, &picture.h) != 0)
        return picture;
    picture.pixels.resize(static_cast<size_t>(picture.w) * static_cast<size_t>(picture.h));
    SDL_Texture* was = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, texture);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(), picture.w * 4);
    SDL_SetRenderTarget(renderer, was);
    return picture;
}
} // namespace

namespace
{
// A strip like the generated one whose cells are coloured only in their upper half: a rolling window
// shows their clear lower halves at changing places.
bool WriteHalfClearStrip(const std::string& path)
{
    SDL_Surface* strip = SDL_CreateRGBSurfaceWithFormat(0, 20, 30 * 11, 32, SDL_PIXELFORMAT_RGBA32);
    if (!strip)
        return false;
    SDL_FillRect(strip, nullptr, SDL_MapRGBA(strip->format, 0, 0, 0, 0));
    for (int cell = 0; cell < 11; ++cell)
    {
        const int digit = cell % 10;
        const SDL_Rect upper{0, 30 * cell, 20, 15};
        SDL_FillRect(strip, &upper, SDL_MapRGBA(strip->format, static_cast<Uint8>(20 + 20 * digit), 0, 255, 255));
    }
    const bool written = IMG_SavePNG(strip, path.c_str()) == 0;
    SDL_FreeSurface(strip);
    return written;
}
} // namespace

// A rolling number is composed again at every step, where its windows moved; each picture is the
// number's alone, whatever the step before it left (a roll onto a number of more digits included), on
// either background.
TEST_F(CounterTest, ARolledNumberIsComposedAsTheSameNumberSetAtOnce)
{
    TempDir folder;
    const std::string strip = folder / "Digits.png";
    ASSERT_TRUE(WriteHalfClearStrip(strip));
    struct Case
    {
        bool onWhite;
        int64_t from, to;
    };
    for (const Case& c : {Case{false, 1234, 1299}, Case{false, 99950, 100003}, Case{true, 99950, 100003},
                          Case{true, 1234, 1299}})
    {
        SCOPED_TRACE(std::string(c.onWhite ? "white" : "black") + ": " + std::to_string(c.from) + " -> " +
                     std::to_string(c.to));
        auto composedAt = [&](int64_t value) {
            auto counter = MakeCounter(9, SDL_Rect{10, 10, 600, 100}, strip);
            counter->ComposeOnWhite(c.onWhite);
            counter->SetDecimalPlaces(2);
            counter->SetValue(value, true);
            counter->drawLogic();
            counter->PrepareTargetTexture();
            return counter;
        };
        auto rolled = composedAt(c.from);
        rolled->SetValueAnimate(c.to);
        // The same windows composed whole, into a new texture.
        auto whole = composedAt(c.from);
        auto composedWhole = [&] {
            whole->ClearValue();
            whole->SetValue(rolled->DisplayedNumber(), true);
            whole->drawLogic();
            const std::vector<TCypher*>& windows = rolled->Cyphers();
            for (size_t i = 0; i < windows.size(); ++i)
                whole->Cyphers()[i]->setSrcRect(windows[i]->getSrcRect());
            whole->PrepareTargetTexture();
            return PictureOf(Renderer(), whole->ComposedTexture());
        };
        int composed = 0, unlike = 0;
        TexturePicture last = PictureOf(Renderer(), rolled->ComposedTexture());
        for (int frame = 0; frame < 5000 && rolled->DisplayedNumber() != c.to; ++frame)
        {
            rolled->drawLogic();
            rolled->PrepareTargetTexture();
            TexturePicture now = PictureOf(Renderer(), rolled->ComposedTexture());
            composed += now == last ? 0 : 1;
            // Each step is composed again only where windows moved: it holds the picture composed whole.
            if (frame % 17 == 0)
                unlike += now == composedWhole() ? 0 : 1;
            last = std::move(now);
        }
        EXPECT_EQ(0, unlike) << "steps whose picture differs from the same windows composed whole";
        ASSERT_EQ(c.to, rolled->DisplayedNumber());
        EXPECT_GT(composed, 1) << "the roll's steps are pictures of their own";

        const TexturePicture expected = PictureOf(Renderer(), composedAt(c.to)->ComposedTexture());
        ASSERT_FALSE(expected.pixels.empty());
        EXPECT_TRUE(PictureOf(Renderer(), rolled->ComposedTexture()) == expected);
    }
}

// While the last digit rolls, the picture is composed again only where its window is: a mark put into
// the picture over the first digit stays, and every other pixel is the rolled number's.
TEST_F(CounterTest, ARollIsComposedAgainOnlyWhereItsWindowsMoved)
{
    auto counter = MakeCounter(9);
    counter->SetDecimalPlaces(2);
    counter->SetValue(1234, true);
    counter->drawLogic();
    counter->PrepareTargetTexture();
    counter->SetValueAnimate(1236);
    SDL_Texture* composed = counter->ComposedTexture();
    ASSERT_NE(nullptr, composed);
    const TexturePicture before = PictureOf(Renderer(), composed);
    SDL_Texture* was = SDL_GetRenderTarget(Renderer());
    SDL_SetRenderTarget(Renderer(), composed);
    SDL_SetRenderDrawColor(Renderer(), 0, 255, 0, 255);
    const SDL_Rect mark{2, 2, 1, 1};
    SDL_RenderFillRect(Renderer(), &mark);
    SDL_SetRenderTarget(Renderer(), was);
    const size_t markAt = static_cast<size_t>(mark.y * before.w + mark.x);

    int steps = 0;
    for (; steps < 20 && counter->DisplayedNumber() != 1236; ++steps)
    {
        counter->drawLogic();
        counter->PrepareTargetTexture();
    }
    EXPECT_GT(steps, 3);
    ASSERT_EQ(composed, counter->ComposedTexture());
    TexturePicture now = PictureOf(Renderer(), composed);
    ASSERT_EQ(before.w, now.w);
    EXPECT_EQ(0xFF00FF00u, now.pixels[markAt]) << "the first digit is not composed again";
    EXPECT_FALSE(now == before) << "the last digit rolled";
}
