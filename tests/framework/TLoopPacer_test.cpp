#include "TLoopPacer.h"

#include <gtest/gtest.h>

using kivra_sdl2::TLoopPacer;

namespace
{

// One pass: it starts at `now`; the pacer asks for `sleep`; the sleep really lasted `slept`.
struct Pass
{
    uint32_t now;
    uint32_t sleep;
    uint32_t slept;
    int32_t carryAfter;
};

struct PacingCase
{
    const char* name;
    uint32_t period;
    std::vector<Pass> passes;
};

void PrintTo(const PacingCase& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace

class LoopPacing : public ::testing::TestWithParam<PacingCase>
{
};

TEST_P(LoopPacing, SleepsTheRestOfThePeriodAndCarriesTheError)
{
    const PacingCase& c = GetParam();
    TLoopPacer pacer(c.period);
    pacer.PassStarts(1000);
    for (size_t i = 0; i < c.passes.size(); ++i)
    {
        const Pass& pass = c.passes[i];
        uint32_t sleep = pacer.SleepBefore(pass.now);
        EXPECT_EQ(pass.sleep, sleep) << "pass " << i;
        if (sleep > 0)
            pacer.Slept(pass.slept);
        EXPECT_EQ(pass.carryAfter, pacer.Carry()) << "pass " << i;
        pacer.PassStarts(pass.now + (sleep > 0 ? pass.slept : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoopPacing,
    ::testing::Values(
        // 1000 passes a second: a 1 ms period, slept exactly.
        PacingCase{"exact", 1, {{1000, 1, 1, 0}, {1001, 1, 1, 0}}},
        // 60 passes a second: 16 ms; 5 ms of work leaves 11 to sleep.
        PacingCase{"rest_of_period", 16, {{1005, 11, 11, 0}}},
        // Oversleeping by 2 ms shortens the next sleep by 2 ms.
        PacingCase{"oversleep", 16, {{1005, 11, 13, 2}, {1018, 14, 14, 0}}},
        // Waking 3 ms early lengthens the next sleep by 3 ms.
        PacingCase{"early_wake", 16, {{1005, 11, 8, -3}, {1015, 17, 17, 0}}},
        // A pass that overran its period does not sleep and drops the carry.
        PacingCase{"overrun", 16, {{1005, 11, 13, 2}, {1040, 0, 0, 0}, {1045, 11, 11, 0}}},
        // More than 1000 passes a second: period 0, the loop is not paced.
        PacingCase{"unpaced", 0, {{1000, 0, 0, 0}, {1003, 0, 0, 0}}},
        // A tick counter that stands still: the sleeps stop growing at two periods.
        PacingCase{"frozen_clock", 10, {{1000, 10, 0, -10}, {1000, 20, 0, -10}, {1000, 20, 0, -10}}}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });
