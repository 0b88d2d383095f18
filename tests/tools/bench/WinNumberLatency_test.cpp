#include "WinNumberLatency.h"

#include <gtest/gtest.h>

#include <sstream>

using bench::Median;
using bench::ReadFrames;
using bench::ReadStamps;
using bench::ShowingDelayMs;
using bench::Summarise;
using bench::TFrame;
using bench::TNumberStamp;

namespace
{
const double kSettleMs = 1000;
// Pictures of the watched place.
const uint64_t kOld = 0x01, kNew = 0x02, kBetween = 0x03, kOther = 0x04;

// Frames every 40 ms from 0 to `endMs`, showing `before` until `changeMs` and `after` from then on.
std::vector<TFrame> Frames(uint64_t before, double changeMs, uint64_t after, double endMs = 3000)
{
    std::vector<TFrame> frames;
    for (double ms = 0; ms <= endMs; ms += 40)
        frames.push_back({ms, ms < changeMs ? before : after});
    return frames;
}
} // namespace

TEST(WinNumberLatency, DelayIsToTheFirstFrameOfAPictureThatStays)
{
    struct Case
    {
        const char* what;
        std::vector<TFrame> frames;
        std::optional<double> delay;
    };
    std::vector<TFrame> passing = Frames(kOld, 1080, kNew);
    // A picture in between (a number on its way) is not the number yet.
    for (TFrame& frame : passing)
        if (frame.Ms >= 1040 && frame.Ms < 1200)
            frame.Picture = kBetween;
    // The place showed the same picture once before the stamp (an earlier round's number).
    std::vector<TFrame> seenBefore = Frames(kOld, 1200, kNew);
    seenBefore[5].Picture = kNew;
    // The number shows, and before the stamp's second is out the next round's banner covers it, or the
    // place goes back to what it showed before the number.
    std::vector<TFrame> covered = Frames(kOld, 1082, kNew), goneBack = covered;
    for (TFrame& frame : covered)
        if (frame.Ms >= 1965)
            frame.Picture = kOther;
    for (TFrame& frame : goneBack)
        if (frame.Ms >= 1965)
            frame.Picture = kOld;
    // A picture that stays for a frame or two and goes again is no number shown.
    std::vector<TFrame> flicker = Frames(kOld, 5000, kNew);
    for (TFrame& frame : flicker)
        if (frame.Ms >= 1120 && frame.Ms < 1200)
            frame.Picture = kNew;
    const Case cases[] = {
        {"shown three frames after the stamp", Frames(kOld, 1120, kNew), 120.0},
        {"shown in the first frame after the stamp", Frames(kOld, 1001, kNew), 40.0},
        {"a picture on the way first", passing, 200.0},
        {"a frame before the stamp does not count", seenBefore, 200.0},
        {"covered again before the stamp's second is out", covered, 120.0},
        {"gone back to the place's old picture before the second is out", goneBack, 120.0},
        {"back to the old picture after a flicker", flicker, std::nullopt},
        {"the place never changes", Frames(kOld, 5000, kNew), std::nullopt},
        {"the frames end before the place settles", Frames(kOld, 1120, kNew, 1900), std::nullopt},
        {"no frames", {}, std::nullopt},
    };
    const TNumberStamp stamp{1000, 7, 12};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShowingDelayMs(stamp, c.frames, kSettleMs), c.delay);
    }
}

TEST(WinNumberLatency, SummaryCountsTheNumbersAfterTheStartAndLeavesRepeatsOut)
{
    // The place shows the new numbers 100, 250 and 400 ms after their stamps; the fourth stamp repeats
    // the third's number and changes nothing; the last one comes too late for the frames to settle.
    std::vector<TFrame> frames;
    const double shownAt[] = {1100, 2250, 4400};
    const uint64_t pictures[] = {kNew, kOther, kBetween};
    uint64_t picture = kOld;
    for (double ms = 0; ms <= 6000; ms += 50)
    {
        for (int i = 0; i < 3; ++i)
            if (ms >= shownAt[i])
                picture = pictures[i];
        frames.push_back({ms, picture});
    }
    const std::vector<TNumberStamp> stamps = {
        {0, 1, 5}, {1000, 2, 12}, {2000, 3, 30}, {3000, 4, 30}, {4000, 5, 8}, {5500, 6, 9}};

    const bench::TLatencySummary all = Summarise(stamps, frames, kSettleMs, 500);
    EXPECT_EQ(all.Numbers, 3);
    EXPECT_EQ(all.Unseen, 0);
    EXPECT_DOUBLE_EQ(all.MedianMs, 250);
    EXPECT_DOUBLE_EQ(all.WorstMs, 400);

    const bench::TLatencySummary late = Summarise(stamps, frames, kSettleMs, 1500);
    EXPECT_EQ(late.Numbers, 2);
    EXPECT_DOUBLE_EQ(late.MedianMs, 325);
}

TEST(WinNumberLatency, MedianOfOddAndEvenCounts)
{
    EXPECT_DOUBLE_EQ(Median({}), 0);
    EXPECT_DOUBLE_EQ(Median({30, 10, 20}), 20);
    EXPECT_DOUBLE_EQ(Median({40, 10, 30, 20}), 25);
}

TEST(WinNumberLatency, ReadingStopsAtALineBeingWritten)
{
    std::istringstream stamps("12271263 1006 22\n12272693 1007 10\n12274237 10");
    const std::vector<TNumberStamp> read = ReadStamps(stamps);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].GameId, 1007);
    EXPECT_EQ(read[1].Number, 10);

    std::istringstream frames("100.5 00000000000000ff\n140.0 ffffffffffffffff\n180.0\n");
    const std::vector<TFrame> frameRead = ReadFrames(frames);
    ASSERT_EQ(frameRead.size(), 2u);
    EXPECT_DOUBLE_EQ(frameRead[0].Ms, 100.5);
    EXPECT_EQ(frameRead[0].Picture, 0xffu);
    EXPECT_EQ(frameRead[1].Picture, 0xffffffffffffffffull);
}
