/*
 * Checks TAnimation, which turns a time in milliseconds into a value between two points along a
 * chosen curve. Most tests start an animation at a fixed timestamp and ask for state or value at
 * others, so no real time passes. Pausing and resuming also consult the current tick, and those
 * tests set a FakeClock. The later tests cover delays, borrowed clocks, the inverse of the curves
 * and changing the points of an animation under way.
 */
#include "TAnimation.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The fade of a component: 0 to 255, linear, 500 ms.
TAnimation Fade(long startedAt, bool reverse = false)
{
    TAnimation fade(0.0f, 255.0f, 500, AT_LINEAR);
    fade.setReverse(reverse);
    fade.start(startedAt);
    return fade;
}

} // namespace

TEST(TAnimation, FadeValuesForwardAndReversed)
{
    struct Case
    {
        bool reverse;
        long at;
        float value;
    };
    // At 1100 a fifth of the 500 ms is over: 255 / 5 = 51, or 255 - 51 = 204 in reverse.
    const Case cases[] = {
        {false, 900, 0.0f},    // before the start: held at the start value
        {false, 1000, 0.0f},   {false, 1100, 51.0f},  {false, 1250, 127.5f},
        {false, 1500, 255.0f}, {false, 9000, 255.0f}, // after the end: held at the end value
        {true, 1100, 204.0f},  {true, 1490, 5.1f},    {true, 1500, 0.0f},
    };
    for (const Case& c : cases)
    {
        const TAnimation fade = Fade(1000, c.reverse);
        EXPECT_NEAR(c.value, fade.value(c.at), 1e-3) << "reverse " << c.reverse << " at " << c.at;
    }
    EXPECT_EQ(127, static_cast<int>(Fade(1000).value(1250))); // what the fade step sets as alpha
}

TEST(TAnimation, CompletesOnlyAfterTheFullDurationWithAClampedEnd)
{
    TAnimation fade = Fade(1000);
    // The last millisecond still belongs to the run: 500 ms elapsed is running, 501 is completed.
    // Only a clamped upper limit ever completes; looping or unlimited animations are still running
    // at 100000.
    EXPECT_EQ(ASTATE_RUNNING, fade.state(1500));
    EXPECT_EQ(ASTATE_COMPLETED, fade.state(1501));

    fade.setLimits(LIMIT_CLAMP, LIMIT_LOOP);
    EXPECT_EQ(ASTATE_RUNNING, fade.state(100000));
    fade.setLimits(LIMIT_CLAMP, LIMIT_NONE);
    EXPECT_EQ(ASTATE_RUNNING, fade.state(100000));

    // Never started, so the time asked for has no effect on state or value.
    TAnimation ready(0.0f, 1.0f, 500, AT_LINEAR);
    EXPECT_EQ(ASTATE_READY, ready.state(100000));
    EXPECT_FLOAT_EQ(0.0f, ready.value(100000));
}

TEST(TAnimation, IntValueRoundsHalvesAwayFromZero)
{
    // The cast in the fade test cuts the same 127.5 down to 127, so the two ways of getting an
    // integer are not interchangeable.
    EXPECT_EQ(128, Fade(1000).intValue(1250)); // 127.5
    TAnimation negative(-1.0f, 0.0f, 1000, AT_LINEAR);
    negative.start(0);
    EXPECT_EQ(-1, negative.intValue(500)); // -0.5
    EXPECT_EQ(0, negative.intValue(600));  // -0.4
}

TEST(TAnimation, LoopingUpperLimitRepeatsTheMovement)
{
    TAnimation loop(0.0f, 100.0f, 1000, AT_LINEAR);
    loop.setLimits(LIMIT_CLAMP, LIMIT_LOOP);
    loop.start(0);
    EXPECT_FLOAT_EQ(loop.value(250), loop.value(2250));
    EXPECT_FLOAT_EQ(25.0f, loop.value(2250));
    EXPECT_FLOAT_EQ(0.0f, loop.value(1000)); // the end of one interval is the start of the next
}

TEST(TAnimation, CurvesAtStartMiddleAndEnd)
{
    struct Case
    {
        EAnimationType type;
        float start, middle, end;
    };
    // Start and end are not 0 and 100 for each curve: AT_SINE begins and ends halfway and peaks in
    // the middle, AT_COS_FULL dips to 0 and returns. 70.7107 is 100 times the square root of one
    // half, and 7.5858 is 100 * (e^2.5 - 1) / (e^5 - 1).
    const Case cases[] = {
        {AT_LINEAR, 0.0f, 50.0f, 100.0f},   {AT_SINE, 50.0f, 100.0f, 50.0f},
        {AT_COS, 100.0f, 50.0f, 0.0f},      {AT_SINE_2, 0.0f, 70.7107f, 100.0f},
        {AT_COS_2, 100.0f, 70.7107f, 0.0f}, {AT_COS_FULL, 100.0f, 0.0f, 100.0f},
        {AT_QUAD, 0.0f, 25.0f, 100.0f},     {AT_SQRT, 0.0f, 70.7107f, 100.0f},
        {AT_EXP5, 0.0f, 7.5858f, 100.0f},   {AT_EXP5_NEG, 100.0f, 7.5858f, 0.0f},
        {static_cast<EAnimationType>(42), 0.0f, 50.0f, 100.0f}, // unknown: linear
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        TAnimation a(0.0f, 100.0f, 1000, c.type);
        a.start(0);
        EXPECT_NEAR(c.start, a.value(0), 1e-3);
        EXPECT_NEAR(c.middle, a.value(500), 1e-3);
        EXPECT_NEAR(c.end, a.value(1000), 1e-3);
        // The static function takes the normalised time, so 0.5 must agree with 500 of 1000 ms on
        // the object.
        EXPECT_NEAR(c.middle, TAnimation::interpolate(c.type, 0.0f, 100.0f, 0.5f, LIMIT_CLAMP, LIMIT_CLAMP), 1e-3);
    }
}

TEST(TAnimation, ExpCurvesMirrorEachOther)
{
    // Steps of 0.125 are exact in binary, so the loop really reaches 1.0 and tests both ends.
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
    {
        const float forward = TAnimation::interpolate(AT_EXP5, 0.0f, 1.0f, 1.0f - t, LIMIT_CLAMP, LIMIT_CLAMP);
        const float mirror = TAnimation::interpolate(AT_EXP5_NEG, 0.0f, 1.0f, t, LIMIT_CLAMP, LIMIT_CLAMP);
        EXPECT_NEAR(forward, mirror, 1e-5) << t;
    }
}

TEST(TAnimation, CustomCurve)
{
    TAnimation a(0.0f, 10.0f, 100, AT_CUSTOM);
    // The function receives the normalised time and returns the share of the way: 0.5 cubed is
    // 0.125, and 0.125 * 10 = 1.25.
    a.setCustomFunction([](const TAnimation&, float t) { return t * t * t; });
    a.start(0);
    EXPECT_FLOAT_EQ(1.25f, a.value(50));
}

TEST(TAnimation, LimitsOfTheNormalisedTime)
{
    struct Case
    {
        ELimits below, above;
        float t, value;
    };
    // Looping keeps only the fraction, with its sign: -1.25 becomes -0.25 and gives -25, and
    // exactly 1.0 becomes 0. Without a limit the line simply runs on, so 1.5 gives 150.
    const Case cases[] = {
        {LIMIT_CLAMP, LIMIT_CLAMP, -0.5f, 0.0f},  {LIMIT_CLAMP, LIMIT_CLAMP, 1.5f, 100.0f},
        {LIMIT_LOOP, LIMIT_CLAMP, -0.25f, -25.0f}, {LIMIT_LOOP, LIMIT_CLAMP, -1.25f, -25.0f},
        {LIMIT_NONE, LIMIT_NONE, -0.5f, -50.0f},  {LIMIT_NONE, LIMIT_NONE, 1.5f, 150.0f},
        {LIMIT_CLAMP, LIMIT_LOOP, 2.25f, 25.0f},  {LIMIT_CLAMP, LIMIT_LOOP, 1.0f, 0.0f},
        {LIMIT_CLAMP, LIMIT_LOOP, 0.5f, 50.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, TAnimation::interpolate(AT_LINEAR, 0.0f, 100.0f, c.t, c.below, c.above), 1e-3)
            << c.below << "/" << c.above << " t " << c.t;
}

TEST(TAnimation, DelayHoldsTheStartValueAtEveryInterval)
{
    struct Case
    {
        ELimits above;
        long at;
        float value;
    };
    // Delay and duration make one interval of 200 + 800 = 1000 ms, and the value moves only after
    // the delay: 600 - 200 = 400. The delay applies again from 1000 even with a clamped end, so
    // the start value returns until 1199 and the end value holds from 1200. Looping at 1600 is 600
    // into the second interval, again 400.
    const Case cases[] = {
        {LIMIT_CLAMP, 0, 0.0f},      {LIMIT_CLAMP, 199, 0.0f},    {LIMIT_CLAMP, 600, 400.0f},
        {LIMIT_CLAMP, 999, 799.0f},  {LIMIT_CLAMP, 1000, 0.0f},   {LIMIT_CLAMP, 1199, 0.0f},
        {LIMIT_CLAMP, 1200, 800.0f}, {LIMIT_CLAMP, 1600, 800.0f}, {LIMIT_LOOP, 1000, 0.0f},
        {LIMIT_LOOP, 1199, 0.0f},    {LIMIT_LOOP, 1600, 400.0f},  {LIMIT_LOOP, 2600, 400.0f},
    };
    for (const Case& c : cases)
    {
        TAnimation a(0.0f, 800.0f, 800, AT_LINEAR);
        a.setDelay(200);
        a.setLimits(LIMIT_CLAMP, c.above);
        a.start(0);
        EXPECT_NEAR(c.value, a.value(c.at), 1e-3) << "limit " << c.above << " at " << c.at;
    }
}

TEST(TAnimation, IntervalTimestamps)
{
    TAnimation a(0.0f, 1.0f, 800, AT_LINEAR);
    a.setDelay(200);
    a.setLimits(LIMIT_CLAMP, LIMIT_LOOP);
    a.start(5000);
    EXPECT_EQ(5000, a.beginTimestampMs());
    EXPECT_EQ(6000, a.endTimestampMs());
    EXPECT_EQ(5200, a.delayTimestampMs());
    // 7500 - 5000 = 2500 ms elapsed, which is two intervals of 1000 and 500 more. The current
    // interval therefore begins at 5000 + 2000 = 7000, and its delay ends at 7200.
    EXPECT_EQ(2500, a.elapsedMs(7500));
    EXPECT_EQ(500, a.intervalElapsedMs(7500));
    EXPECT_EQ(7000, a.intervalBeginTimestampMs(7500));
    EXPECT_EQ(8000, a.intervalEndTimestampMs(7500));
    EXPECT_EQ(7200, a.intervalDelayTimestampMs(7500));
    EXPECT_EQ(-300, a.intervalElapsedMs(3700)); // before the start: the sign of the elapsed time
}

TEST(TAnimation, PauseAndResumeContinueWhereTheyStopped)
{
    FakeClock clock(1200);
    TAnimation a(0.0f, 2000.0f, 2000, AT_LINEAR);
    a.start(0);
    // The pause from 1200 to 1700 moves the beginning from 0 to 500, so tick 1800 after it must
    // match tick 1300 of an undisturbed run.
    const float expected = a.value(1300);

    a.pause(1200);
    EXPECT_EQ(ASTATE_PAUSED, a.state(5000));
    EXPECT_FLOAT_EQ(1200.0f, a.value(1600)); // frozen while paused
    // resume asks for the state at the current tick, so the clock has to follow the timestamp that
    // is passed.
    clock.Set(1700);
    a.resume(1700);
    EXPECT_EQ(ASTATE_RUNNING, a.state(1800));
    EXPECT_FLOAT_EQ(expected, a.value(1800));
    EXPECT_EQ(500, a.beginTimestampMs());
}

TEST(TAnimation, PauseAndResumeAskTheStateAtTheCurrentTick)
{
    FakeClock clock(2000); // the fade has already completed by the current tick
    TAnimation fade = Fade(1000);
    // 1200 lies within the run, but the check uses tick 2000, where the fade from 1000 to 1500 is
    // over, so the call changes nothing.
    fade.pause(1200);
    EXPECT_EQ(ASTATE_RUNNING, fade.state(1300)); // not paused

    clock.Set(1100);
    fade.resume(1200); // not paused: nothing happens
    EXPECT_EQ(1000, fade.beginTimestampMs());
    // Without an argument the current tick 1100 is the pause time, which freezes the value at 51.
    fade.pause();
    EXPECT_EQ(ASTATE_PAUSED, fade.state(5000));
    EXPECT_NEAR(51.0f, fade.value(5000), 1e-3);
}

TEST(TAnimation, StopResetAndRestart)
{
    TAnimation fade = Fade(1000);
    // stop and reset fix the value whatever the time: the end value after stop, the start value
    // after reset. At 1100 a running fade would give 51.
    fade.stop();
    EXPECT_EQ(ASTATE_COMPLETED, fade.state(1100));
    EXPECT_FLOAT_EQ(255.0f, fade.value(1100));
    fade.reset();
    EXPECT_EQ(ASTATE_READY, fade.state(1100));
    EXPECT_FLOAT_EQ(0.0f, fade.value(1100));
    fade.start(2000);
    fade.start(3000); // a running animation may be started again
    EXPECT_NEAR(51.0f, fade.value(3100), 1e-3);
}

TEST(TAnimation, ZeroDuration)
{
    // The constructor throws a plain string, which a handler for std::exception would not catch.
    try
    {
        TAnimation a(0.0f, 1.0f, 0, AT_LINEAR);
        FAIL() << "no exception";
    }
    catch (const char* text)
    {
        EXPECT_EQ(std::string("TAnimation ERROR: Duration cannot be zero!"), text);
    }

    TAnimation later(0.0f, 10.0f, 100, AT_LINEAR);
    // setDuration accepts the 0 that the constructor refuses. The value is then the end value at
    // once, even before the start time.
    later.setDuration(0);
    later.start(1000);
    EXPECT_FLOAT_EQ(10.0f, later.value(900));
    EXPECT_FLOAT_EQ(10.0f, later.value(1000));
}

TEST(TAnimation, TrackingBorrowsTheOtherClock)
{
    TAnimation master(0.0f, 1.0f, 1000, AT_LINEAR);
    master.start(4000);
    // Its own start at 99 gives way to the master's 4000: at 4600, 600 of 1000 ms are over, and
    // 0.6 * 50 = 30. The master is declared first and so outlives the follower that was given its
    // address.
    TAnimation follower(0.0f, 50.0f, 1000, AT_LINEAR);
    follower.start(99);
    follower.trackOtherAnimationTime(&master);
    EXPECT_EQ(4000, follower.beginTimestampMs());
    EXPECT_EQ(master.elapsedMs(4600), follower.elapsedMs(4600));
    EXPECT_FLOAT_EQ(30.0f, follower.value(4600));

    follower.reset();
    follower.start(); // only the state: the clock stays the master's
    EXPECT_EQ(600, follower.elapsedMs(4600));
}

TEST(TAnimation, ConstructedFromTheValuesOfOtherAnimations)
{
    // A stopped and a never started animation have values that do not depend on the time, so the
    // points taken from them are exact without a fake clock: 40 is the end of one, 7 the start of
    // the other.
    TAnimation stopped(0.0f, 40.0f, 100, AT_LINEAR);
    stopped.stop();
    const TAnimation ready(7.0f, 9.0f, 100, AT_LINEAR);
    const TAnimation a(stopped, ready, 200, AT_QUAD);
    EXPECT_FLOAT_EQ(40.0f, a.from());
    EXPECT_FLOAT_EQ(7.0f, a.to());
    EXPECT_EQ(200, a.duration());
    EXPECT_FLOAT_EQ(40.0f, TAnimation(stopped, 1.0f, 10, AT_LINEAR).from());
    EXPECT_FLOAT_EQ(7.0f, TAnimation(1.0f, ready, 10, AT_LINEAR).to());
}

TEST(TAnimation, InversolateUndoesTheCurve)
{
    const EAnimationType types[] = {AT_LINEAR, AT_SINE_2, AT_COS_2, AT_QUAD, AT_SQRT, AT_EXP5, AT_EXP5_NEG};
    for (EAnimationType type : types)
        for (float t = 0.0f; t <= 1.0f; t += 0.25f)
        {
            const float v = TAnimation::interpolate(type, 10.0f, 20.0f, t, LIMIT_CLAMP, LIMIT_CLAMP);
            EXPECT_NEAR(t, inversolate(type, 10.0f, 20.0f, v), 1e-3) << type << " t " << t;
        }
    // The curves that turn back are undone on their first half.
    const EAnimationType halves[] = {AT_COS, AT_COS_FULL};
    for (EAnimationType type : halves)
    {
        const float v = TAnimation::interpolate(type, 0.0f, 1.0f, 0.2f, LIMIT_CLAMP, LIMIT_CLAMP);
        EXPECT_NEAR(0.2f, inversolate(type, 0.0f, 1.0f, v), 1e-3) << type;
    }
    // AT_SINE takes the same value at 0.25 and 0.75, and the inverse answers with the earlier one.
    // The default animation only fills the parameter the curve function asks for.
    EXPECT_NEAR(0.25f, inversolate(AT_SINE, 0.0f, 1.0f, ft_sine(TAnimation(), 0.25f)), 1e-3);
}

TEST(TAnimation, UpdateAnimationPoints)
{
    TAnimation a(0.0f, 100.0f, 1000, AT_LINEAR);
    a.start(0);
    // The new points and duration are taken over, but the animation must be started again before
    // it moves.
    a.updateAnimationPoints(0.0f, 200.0f, 2000, 0); // no time given: back to the start
    EXPECT_EQ(ASTATE_READY, a.state(10));
    EXPECT_FLOAT_EQ(200.0f, a.to());
    EXPECT_EQ(2000, a.duration());

    a.updateAnimationPoints(0.0f, 100.0f, 0, 0); // 0 keeps the duration
    EXPECT_EQ(2000, a.duration());

    // With a time: the old curve's value there (50 of 0..100 at 500) lies at a quarter of the new
    // points, and the beginning moves to that time less three quarters of the new duration.
    TAnimation b(0.0f, 100.0f, 1000, AT_LINEAR);
    b.start(0);
    b.updateAnimationPoints(0.0f, 200.0f, 1000, 500);
    // Timestamps are signed, so a beginning before tick 0 is valid and the animation goes on
    // running.
    EXPECT_EQ(-250, b.beginTimestampMs());
    EXPECT_EQ(ASTATE_RUNNING, b.state(500));
    EXPECT_FLOAT_EQ(200.0f, b.to());
}
