/*
 * Checks how a display setting that counts from one becomes an index that counts from zero and a
 * rectangle, and how several display rectangles merge into one. The displays are rectangles made
 * up here, so the expected results do not depend on the machine's own screens.
 */
#include "ScreenBounds.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using kivra_sdl2::ChooseDisplayIndex;
using kivra_sdl2::CombinedScreenBounds;
using kivra_sdl2::ScreenBoundsFor;

namespace
{
bool Same(const SDL_Rect& a, const SDL_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

const SDL_Rect kLeft{0, 0, 1920, 1080};
const SDL_Rect kRight{1920, 0, 1280, 1024};
// Starts left of and above the origin, so a union that took its corner from (0, 0) would come out
// too small.
const SDL_Rect kAbove{-200, -768, 1366, 768};
} // namespace

TEST(ScreenChoice, TheSettingCountsFromOneAndIsHeldToTheDisplaysPresent)
{
    const std::vector<SDL_Rect> two = {kLeft, kRight};
    const std::vector<SDL_Rect> one = {kLeft};
    struct Case
    {
        const std::vector<SDL_Rect>* displays;
        int setting;
        int index;
        SDL_Rect bounds;
    };
    const Case cases[] = {
        {&two, 2, 1, kRight},       {&two, 1, 0, kLeft},        {&two, 5, 1, kRight}, // beyond: the last
        {&two, 0, 0, kLeft},        {&two, -3, 0, kLeft},       {&two, INT_MIN, 0, kLeft},
        {&two, INT_MAX, 1, kRight}, {&one, 2, 0, kLeft},        {&one, 1, 0, kLeft},
    };
    for (const Case& c : cases)
    {
        // No valid index is -1, so a call that never wrote the index would fail the comparison.
        int index = -1;
        const SDL_Rect bounds = ScreenBoundsFor(*c.displays, c.setting, &index);
        EXPECT_EQ(c.index, index) << c.displays->size() << " displays, setting " << c.setting;
        EXPECT_TRUE(Same(c.bounds, bounds)) << c.displays->size() << " displays, setting " << c.setting;
        // The plain index function has to agree with the rectangle lookup for the same setting and
        // count.
        EXPECT_EQ(c.index, ChooseDisplayIndex(c.setting, static_cast<int>(c.displays->size())));
    }
}

TEST(ScreenChoice, NoDisplayGivesAnEmptyRectangleAndLeavesTheIndex)
{
    int index = -1;
    EXPECT_TRUE(Same(SDL_Rect{0, 0, 0, 0}, ScreenBoundsFor({}, 1, &index)));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(-1, ChooseDisplayIndex(1, 0));
    EXPECT_TRUE(Same(kRight, ScreenBoundsFor({kLeft, kRight}, 2, nullptr))); // the index is optional
}

TEST(ScreenChoice, CombinedBoundsAreTheUnionOfTheDisplays)
{
    struct Case
    {
        std::vector<SDL_Rect> displays;
        SDL_Rect combined;
    };
    // Sizes run from the smallest corner to the largest edge. In the last case the right edge is
    // max(1920, -200 + 1366) = 1920 and 1920 + 200 = 2120; the bottom edge is max(1080, 0) = 1080
    // and 1080 + 768 = 1848.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{kLeft}, kLeft},
        {{kLeft, kRight}, {0, 0, 3200, 1080}},           // side by side, of different heights
        {{kLeft, {0, 1080, 1920, 1080}}, {0, 0, 1920, 2160}}, // stacked
        {{kLeft, kAbove}, {-200, -768, 2120, 1848}},     // one above and to the left
    };
    for (const Case& c : cases)
    {
        const SDL_Rect r = CombinedScreenBounds(c.displays);
        EXPECT_TRUE(Same(c.combined, r)) << c.displays.size() << " displays gave " << r.x << "," << r.y << " "
                                         << r.w << "x" << r.h;
    }
}
