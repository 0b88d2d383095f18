/*
 * Turns a timestamp into a value between two end points. The time since the beginning, taken from
 * the animation's own start or from a tracked animation, loses its delays, is divided by the
 * duration, mirrored for reverse play, bounded by the limits and bent by a curve. Control methods
 * only change the stored state and timestamps; nothing advances by itself, so each query computes
 * its answer afresh. The overloads without a timestamp pass the current tick to those that take
 * one.
 */
#include "TAnimation.h"

#include "MyUtilsTime.h"

#include <algorithm>
#include <cmath>

namespace
{
const double kPi = 3.14159265358979323846;
// e^-5, the floor of the exponential curves.
const float kExp5 = std::exp(-5.0f);
} // namespace

float ft_linear(const TAnimation&, float t)
{
    return t;
}

// Begins at 0.5, peaks at 1 for t = 0.5 and is back at 0.5 for t = 1, so the value starts midway
// between the end points.
float ft_sine(const TAnimation&, float t)
{
    return static_cast<float>((std::sin(kPi * t) + 1.0) / 2.0);
}

// Falls from 1 to 0, so an animation on this curve starts at its `to` value and ends at `from`.
float ft_cos(const TAnimation&, float t)
{
    return static_cast<float>((std::cos(kPi * t) + 1.0) / 2.0);
}

float ft_sine2(const TAnimation&, float t)
{
    return static_cast<float>(std::sin(kPi * t / 2.0));
}

float ft_cos2(const TAnimation&, float t)
{
    return static_cast<float>(std::cos(kPi * t / 2.0));
}

// Goes from 1 down to 0 at t = 0.5 and back to 1, which lets a looped animation repeat without a
// jump.
float ft_cos_full(const TAnimation&, float t)
{
    return static_cast<float>((std::cos(2.0 * kPi * t) + 1.0) / 2.0);
}

float ft_quad(const TAnimation&, float t)
{
    return t * t;
}

float ft_sqrt(const TAnimation&, float t)
{
    return std::sqrt(t);
}

// Subtracting the floor and dividing by the remaining span makes the curve hit exactly 0 at t = 0
// and 1 at t = 1; the bare exponential would start at e^-5.
float ft_exp5(const TAnimation&, float t)
{
    return (std::exp(5.0f * (t - 1.0f)) - kExp5) / (1.0f - kExp5);
}

float ft_exp5_neg(const TAnimation&, float t)
{
    return (std::exp(-5.0f * (t + 1.0f)) - kExp5 * kExp5) / ((1.0f - kExp5) * kExp5);
}

// Solves each curve for t. The end points must differ, as their difference is the divisor. Where a
// curve passes a value twice, one time is chosen: for AT_COS_FULL the one in 0 to 0.5. AT_CUSTOM
// has no inverse here and is treated as linear.
float inversolate(EAnimationType type, float from, float to, float result)
{
    const float y = (result - from) / (to - from);
    const double q = kExp5;
    switch (type)
    {
    case AT_SINE:
        return static_cast<float>(std::asin(2.0 * y - 1.0) / kPi);
    case AT_COS:
        return static_cast<float>(std::acos(2.0 * y - 1.0) / kPi);
    case AT_SINE_2:
        return static_cast<float>(2.0 * std::asin(y) / kPi);
    case AT_COS_2:
        return static_cast<float>(2.0 * std::acos(y) / kPi);
    case AT_COS_FULL:
        return static_cast<float>(std::acos(2.0 * y - 1.0) / (2.0 * kPi));
    case AT_QUAD:
        return std::sqrt(y);
    case AT_SQRT:
        return y * y;
    case AT_EXP5:
        return static_cast<float>(1.0 + std::log(q + y * (1.0 - q)) / 5.0);
    case AT_EXP5_NEG:
        return static_cast<float>(-(1.0 + std::log(q * q + y * q * (1.0 - q)) / 5.0));
    default:
        return y;
    }
}

TAnimation::TAnimation() = default;

TAnimation::TAnimation(float from, float to, long duration_ms, EAnimationType animationType)
{
    if (duration_ms == 0)
        throw "TAnimation ERROR: Duration cannot be zero!";
    mFrom = from;
    mTo = to;
    mDuration = duration_ms;
    mAnimationType = animationType;
}

// Takes a snapshot: the other animation's value is read once, at the current tick, and later
// changes to it have no effect.
TAnimation::TAnimation(const TAnimation& from, float to, long duration_ms, EAnimationType animationType)
    : TAnimation(from.value(), to, duration_ms, animationType)
{
}

TAnimation::TAnimation(float from, const TAnimation& to, long duration_ms, EAnimationType animationType)
    : TAnimation(from, to.value(), duration_ms, animationType)
{
}

TAnimation::TAnimation(const TAnimation& from, const TAnimation& to, long duration_ms,
                       EAnimationType animationType)
    : TAnimation(from.value(), to.value(), duration_ms, animationType)
{
}

long TAnimation::now()
{
    return static_cast<long>(MyUtils::GetTicks());
}

float TAnimation::interpolate(EAnimationType type, float from, float to, float t, ELimits negLimit,
                              ELimits posLimit)
{
    // The duration of 1 only satisfies the constructor, since valueAt works on normalised time.
    // AT_CUSTOM comes out linear here, because no custom function is set.
    TAnimation animation(from, to, 1, type);
    animation.setLimits(negLimit, posLimit);
    return animation.valueAt(t);
}

void TAnimation::start()
{
    // While tracking, mBeginTs is a shift and not a start time, so it must not be overwritten with
    // the current tick.
    if (mTracking)
        mState = ASTATE_RUNNING;
    else
        start(now());
}

void TAnimation::start(long beginTimestampMs)
{
    mBeginTs = beginTimestampMs;
    mState = ASTATE_RUNNING;
}

void TAnimation::pause()
{
    pause(now());
}

void TAnimation::pause(long timestampMs)
{
    // Uses state() and not mState, so a clamped animation that has run past its end counts as
    // completed and cannot be paused.
    if (state() != ASTATE_RUNNING)
        return;
    mPausedTs = timestampMs;
    mState = ASTATE_PAUSED;
}

void TAnimation::resume()
{
    resume(now());
}

void TAnimation::resume(long timestampMs)
{
    if (state() != ASTATE_PAUSED)
        return;
    // Moves the beginning by the length of the pause: begun at 1000, paused at 1400 and resumed at
    // 2000 gives 1600, so 400 ms have elapsed just as before the pause.
    mBeginTs += timestampMs - mPausedTs;
    mPausedTs = 0;
    mState = ASTATE_RUNNING;
}

void TAnimation::reset()
{
    mState = ASTATE_READY;
}

void TAnimation::stop()
{
    mState = ASTATE_COMPLETED;
}

void TAnimation::setLimits(ELimits ifElapsedNegative, ELimits ifElapsedOverDuration)
{
    mLimits = {ifElapsedNegative, ifElapsedOverDuration};
}

void TAnimation::trackOtherAnimationTime(const TAnimation* targetAnimation)
{
    // The target is held by plain pointer and must outlive the tracking. Tracking must not form a
    // circle, because elapsedMs and beginTimestampMs follow the chain recursively.
    mTracking = targetAnimation;
    mBeginTs = 0;
}

void TAnimation::updateAnimationPoints(float from, float to, long duration, long rescaleToTime)
{
    if (rescaleToTime >= 1)
    {
        // Must be read before mFrom and mTo are replaced below, as it is the value on the old
        // curve.
        const float current = value(rescaleToTime);
        const float requiredT = inversolate(mAnimationType, from, to, current);
        const int32_t shift = static_cast<int32_t>(std::lround((1.0f - requiredT) * duration));
        const int64_t begin = rescaleToTime - shift;
        mBeginTs = mTracking ? mTracking->beginTimestampMs() - begin : begin;
    }
    else
    {
        reset();
    }
    mFrom = from;
    mTo = to;
    if (duration != 0)
        mDuration = duration;
}

float TAnimation::value() const
{
    return value(now());
}

float TAnimation::value(long timestampMs) const
{
    int64_t e = 0;
    switch (mState)
    {
    case ASTATE_READY:
        e = 0;
        break;
    case ASTATE_RUNNING:
        e = elapsedMs(timestampMs);
        break;
    case ASTATE_PAUSED:
        e = elapsedMs(mPausedTs);
        break;
    case ASTATE_COMPLETED:
        e = fullDuration();
        break;
    }

    // With a delay of 200 and a duration of 1000, 700 ms elapsed leave 500 and t = 0.5. After 1900
    // ms two delays are taken off, leaving 1500 and t = 1.5, which LIMIT_LOOP wraps to 0.5.
    const int64_t full = fullDuration();
    if (full == 0)
        e = mDuration;
    else if (e > 0 && intervalElapsedMs(timestampMs) < mDelay)
        e = 0; // inside the delay part of the current interval
    else
        e -= (e / full + 1) * mDelay; // the delays of every interval up to this one

    float t = mDuration == 0 ? 1.0f : static_cast<float>(e) / static_cast<float>(mDuration);
    // Mirroring comes before the limits, so in reverse play a time past the end turns negative and
    // meets the first limit: 1.25 becomes -0.25.
    if (mReverse)
        t = 1.0f - t;
    return valueAt(t);
}

int TAnimation::intValue() const
{
    return intValue(now());
}

int TAnimation::intValue(long timestampMs) const
{
    return static_cast<int>(std::lround(value(timestampMs)));
}

float TAnimation::valueAt(float t) const
{
    if (t < 0.0f)
    {
        if (mLimits.first == LIMIT_CLAMP)
            t = 0.0f;
        else if (mLimits.first == LIMIT_LOOP)
            t = std::fmod(t, 1.0f); // keeps the sign: -1.25 becomes -0.25
    }
    if (mLimits.second == LIMIT_CLAMP)
        t = std::min(t, 1.0f);
    else if (mLimits.second == LIMIT_LOOP && t > 0.0f)
        t = std::fmod(t, 1.0f); // 1.0 becomes 0
    // With LIMIT_NONE the value can leave the range of the end points: linear from 0 to 10 at t =
    // 1.5 gives 15.
    return mFrom + curve(t) * (mTo - mFrom);
}

float TAnimation::curve(float t) const
{
    switch (mAnimationType)
    {
    case AT_SINE:
        return ft_sine(*this, t);
    case AT_COS:
        return ft_cos(*this, t);
    case AT_SINE_2:
        return ft_sine2(*this, t);
    case AT_COS_2:
        return ft_cos2(*this, t);
    case AT_COS_FULL:
        return ft_cos_full(*this, t);
    case AT_QUAD:
        return ft_quad(*this, t);
    case AT_SQRT:
        return ft_sqrt(*this, t);
    case AT_EXP5:
        return ft_exp5(*this, t);
    case AT_EXP5_NEG:
        return ft_exp5_neg(*this, t);
    case AT_CUSTOM:
        // A null custom function falls back to linear.
        return mTypeFunction ? mTypeFunction(*this, t) : t;
    default:
        return ft_linear(*this, t);
    }
}

EAnimationState TAnimation::state() const
{
    return state(now());
}

EAnimationState TAnimation::state(long timestampMs) const
{
    // Completion by time is derived and mState stays running. The comparison is strict: with 1000
    // ms in all, 1000 is still running and 1001 is completed. An animation whose upper limit is
    // LIMIT_LOOP or LIMIT_NONE completes only through stop().
    if (mState == ASTATE_RUNNING && elapsedMs(timestampMs) > fullDuration() && mLimits.second == LIMIT_CLAMP)
        return ASTATE_COMPLETED;
    return mState;
}

int64_t TAnimation::elapsedMs() const
{
    return elapsedMs(now());
}

int64_t TAnimation::elapsedMs(long timestampMs) const
{
    if (mState == ASTATE_READY)
        return 0;
    // The shift is taken off the timestamp before the target is asked: with a shift of 200, time
    // 1000 reads the target at 800. A target that is ready answers 0.
    if (mTracking)
        return mTracking->elapsedMs(static_cast<long>(timestampMs - mBeginTs));
    return timestampMs - beginTimestampMs();
}

int64_t TAnimation::intervalElapsedMs() const
{
    return intervalElapsedMs(now());
}

int64_t TAnimation::intervalElapsedMs(long timestampMs) const
{
    const int64_t e = elapsedMs(timestampMs);
    const int64_t full = fullDuration();
    // The remainder keeps its sign, so a time before the beginning gives a negative result; the
    // zero check avoids a division by zero.
    return full == 0 ? e : e % full;
}

int64_t TAnimation::beginTimestampMs() const
{
    return mTracking ? mTracking->beginTimestampMs() : mBeginTs;
}

int64_t TAnimation::endTimestampMs() const
{
    return beginTimestampMs() + fullDuration();
}

int64_t TAnimation::delayTimestampMs() const
{
    return beginTimestampMs() + mDelay;
}

int64_t TAnimation::intervalBeginTimestampMs(long timestampMs) const
{
    // Begun at 1000 with intervals of 1200 ms, time 2900 lies 700 ms into the second interval,
    // which began at 2200. In the ready state nothing has elapsed, so the timestamp itself is
    // returned.
    return timestampMs - intervalElapsedMs(timestampMs);
}

int64_t TAnimation::intervalEndTimestampMs(long timestampMs) const
{
    return intervalBeginTimestampMs(timestampMs) + fullDuration();
}

int64_t TAnimation::intervalDelayTimestampMs(long timestampMs) const
{
    return intervalBeginTimestampMs(timestampMs) + mDelay;
}
