// The helpers the screen layouts share that need neither the database nor a window.

#include "TBillboardPanel.h"

#include <gtest/gtest.h>

namespace
{

TEST(PanelPercentages, RoundedToHundredthsWithRedAndOddTakingTheRest)
{
    using P = TBillboardPanel::Percentages;
    const struct
    {
        P in, out;
    } cases[] = {
        // 100.01 % in colours: red gives up the extra hundredth; parities short by one: odd takes it.
        {{48.65, 48.65, 2.71, 50, 47.3, 2.69}, {4864, 4865, 271, 5001, 4730, 269}},
        // Halves round away from zero before the correction.
        {{0.125, 99.5, 0.375, 50.125, 49.5, 0.375}, {12, 9950, 38, 5012, 4950, 38}},
        // No games: red and odd take everything.
        {{0, 0, 0, 0, 0, 0}, {10000, 0, 0, 10000, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const P p = TBillboardPanel::Normalised(c.in);
        EXPECT_DOUBLE_EQ(c.out.red, p.red);
        EXPECT_DOUBLE_EQ(c.out.black, p.black);
        EXPECT_DOUBLE_EQ(c.out.green, p.green);
        EXPECT_DOUBLE_EQ(c.out.odd, p.odd);
        EXPECT_DOUBLE_EQ(c.out.even, p.even);
        EXPECT_DOUBLE_EQ(c.out.zero, p.zero);
    }
}

} // namespace
