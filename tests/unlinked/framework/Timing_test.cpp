/*
 * Checks the conversion between two millisecond time scales, anchored at the program's start, and
 * the clocks that feed them. Values must survive a round trip in both directions, and each clock
 * must agree with a second reading.
 */
#include "Timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace
{

TEST(TimeHelpers, ConversionsRoundTrip)
{
    // 0 and UINT64_MAX must come back unchanged too, so neither conversion may clamp at the ends
    // of the range.
    const uint64_t cases[] = {0,
                              1,
                              hoxtime::OnStartEpoch,
                              hoxtime::OnStartEpoch - 5000, // before the program started
                              hoxtime::OnStartEpoch + 86400000,
                              UINT64_MAX,
                              hoxtime::GetSystemTimeMsec()};
    for (uint64_t t : cases)
    {
        EXPECT_EQ(hoxtime::HoxToEpoch(hoxtime::EpochToHox(t)), t) << t;
        EXPECT_EQ(hoxtime::EpochToHox(hoxtime::HoxToEpoch(t)), t) << t;
    }
    EXPECT_EQ(hoxtime::EpochToHox(hoxtime::OnStartEpoch), hoxtime::OnStartHox);
    EXPECT_EQ(hoxtime::HoxToEpoch(hoxtime::OnStartHox), hoxtime::OnStartEpoch);
    EXPECT_EQ(hoxtime::EpochToHox(hoxtime::OnStartEpoch - 5000), hoxtime::OnStartHox - 5000);
}

TEST(TimeHelpers, ClocksAgreeWithTheirSources)
{
    uint64_t usec = hoxtime::GetTimeUsec();
    uint64_t msec = hoxtime::GetTimeMsec();
    // The finer reading is taken first and its division rounds down, so the later one cannot be
    // smaller.
    EXPECT_GE(msec, usec / 1000) << "the steady clock does not go back";
    EXPECT_GE(msec, hoxtime::OnStartHox);

    uint64_t wall = hoxtime::GetSystemTimeMsec();
    uint64_t seconds = static_cast<uint64_t>(std::time(nullptr));
    // One second of slack either way covers a second boundary between the two readings.
    EXPECT_LE(wall / 1000, seconds + 1);
    EXPECT_GE(wall / 1000 + 1, seconds);
    EXPECT_GE(wall, hoxtime::OnStartEpoch);
}

} // namespace
