/*
 * Checks how long a frame lasts and how many frames at the target rate it stands for. A frame runs
 * in a fixed order: FrameBegins, then what the frame shows, then its duration, which the next
 * FrameBegins turns into FrameSteps. TFrameCadence is one shared instance, so what a test leaves
 * behind reaches the next one.
 */
#include "TFrameCadence.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using kivra_sdl2::TFrameCadence;

TEST(FrameCadence, AFrameIsAsLongAsTheTargetOrALittleShorterThanALivePicture)
{
    struct Case
    {
        const char* what;
        uint32_t targetFps;
        int livePicturesPerSecond;
        uint32_t durationMs;
    };
    // The durations fit the larger of 1000 / target and 1000 / (live + 1), in whole milliseconds:
    // a target of 60 and a stream of 25 give 16 and 38, so 38.
    const Case cases[] = {
        {"no stream: the target", 60, 0, 16},
        {"a rate not known asks nothing", 60, -1, 16},
        {"a camera of 30: 31 frames a second", 60, 30, 32},
        {"29.97 read as 29: 30 a second, still one a picture", 60, 29, 33},
        {"a camera of 25", 60, 25, 38},
        {"a stream as fast as the target leaves it", 60, 60, 16},
        {"a faster stream never speeds the frames up", 30, 60, 33},
        {"a target below the stream's rate stays the bound", 20, 30, 50},
        {"a target of 0 reads as one frame a second", 0, 0, 1000},
        {"an absurd rate", 60, 100000, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.durationMs, TFrameCadence::DurationMs(c.targetFps, c.livePicturesPerSecond)) << c.what;
}

TEST(FrameCadence, EachFrameAsksAnewAndTheFasterOfTwoStreamsCounts)
{
    TFrameCadence& cadence = TFrameCadence::Instance();
    cadence.FrameBegins();
    cadence.ShowsLivePictures(25);
    cadence.ShowsLivePictures(30);
    // A stream of 0 must not undo the faster one: 30 still counts and gives 1000 / 31 = 32 ms,
    // where 25 would give 38.
    cadence.ShowsLivePictures(0);
    EXPECT_EQ(32u, cadence.FrameDurationMs(60));

    cadence.FrameBegins(); // a frame without a live stream
    EXPECT_EQ(16u, cadence.FrameDurationMs(60));
}

TEST(FrameCadence, AFrameStandsForTheFramesAtTheTargetRateThatFitInTheOneBefore)
{
    TFrameCadence& cadence = TFrameCadence::Instance();
    // Frames of `rate` pictures a second (0: none); the steps each frame after the first stood for.
    auto steps = [&](int rate, int frames) {
        std::vector<int> seen;
        // Runs one frame more than asked for. The steps of frame 0 come from whatever duration was
        // taken before this call, so they are not kept.
        for (int frame = 0; frame <= frames; ++frame)
        {
            cadence.FrameBegins();
            if (frame > 0)
                seen.push_back(cadence.FrameSteps());
            cadence.ShowsLivePictures(rate);
            cadence.TakeFrameDuration(60);
        }
        return seen;
    };
    EXPECT_EQ(std::vector<int>({1, 1, 1}), steps(0, 3)) << "frames at the target rate";
    EXPECT_EQ(std::vector<int>({2, 2, 2}), steps(30, 3)) << "32 ms frames at a target of 16 ms";
    // 38 ms frames (a stream of 25): 2.375 target frames each, the fraction carried.
    const std::vector<int> camera25 = steps(25, 8);
    // 8 frames of 38 ms are 304 ms, which is 19 times 16 ms. With the fraction dropped at each
    // frame the sum would be only 8 * 2 = 16.
    EXPECT_EQ(19, std::accumulate(camera25.begin(), camera25.end(), 0));
    for (int n : camera25)
        EXPECT_TRUE(n == 2 || n == 3) << n;

    // A local clip on the frame keeps the target rate whatever stream is shown beside it.
    cadence.FrameBegins();
    cadence.ShowsLivePictures(30);
    cadence.ShowsLocalClip();
    // The stream alone would make this frame 32 ms long and the next one stand for 2 steps.
    EXPECT_EQ(16u, cadence.TakeFrameDuration(60));
    cadence.FrameBegins();
    EXPECT_EQ(1, cadence.FrameSteps());
}
