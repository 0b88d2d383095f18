#pragma once
// Time-based animation curves: a value running from one number to another over a duration along
// an easing curve, with an optional delay at the start of every interval, limits for the time
// before the start and after the end, reverse play, pausing and borrowing another animation's clock.
//
// Every query takes a timestamp in milliseconds; the forms without one use the current tick
// (MyUtils::GetTicks()).

#include <cstdint>
#include <utility>

enum EAnimationType : int
{
    AT_LINEAR = 0,
    AT_SINE = 1,
    AT_COS = 2,
    AT_SINE_2 = 3,
    AT_COS_2 = 4,
    AT_COS_FULL = 5,
    AT_QUAD = 6,
    AT_SQRT = 7,
    AT_EXP5 = 8,
    AT_EXP5_NEG = 9,
    AT_CUSTOM = 10
};

// What happens to the normalised time outside 0..1.
enum ELimits : int
{
    LIMIT_NONE = 0,  // left unchanged
    LIMIT_CLAMP = 1, // held at the end
    LIMIT_LOOP = 2   // wrapped
};

enum EAnimationState : int
{
    ASTATE_READY = 0,
    ASTATE_RUNNING = 1,
    ASTATE_PAUSED = 2,
    ASTATE_COMPLETED = 3
};

class TAnimation;

// Curve value at normalised time t.
using AnimationFunction = float (*)(const TAnimation& animation, float t);

float ft_linear(const TAnimation&, float t);
float ft_sine(const TAnimation&, float t);
float ft_cos(const TAnimation&, float t);
float ft_sine2(const TAnimation&, float t);
float ft_cos2(const TAnimation&, float t);
float ft_cos_full(const TAnimation&, float t);
float ft_quad(const TAnimation&, float t);
float ft_sqrt(const TAnimation&, float t);
float ft_exp5(const TAnimation&, float t);
float ft_exp5_neg(const TAnimation&, float t);

// The normalised time at which the curve from `from` to `to` reaches `result`.
float inversolate(EAnimationType type, float from, float to, float result);

class TAnimation
{
public:
    using AnimationFunction = ::AnimationFunction;

    // 0 to 1 in 1000 ms, linear.
    TAnimation();
    // Throws the text "TAnimation ERROR: Duration cannot be zero!" (a const char*) for a duration of 0.
    TAnimation(float from, float to, long duration_ms, EAnimationType animationType);
    // The current value of the given animation(s) as start or end value.
    TAnimation(const TAnimation& from, float to, long duration_ms, EAnimationType animationType);
    TAnimation(float from, const TAnimation& to, long duration_ms, EAnimationType animationType);
    TAnimation(const TAnimation& from, const TAnimation& to, long duration_ms, EAnimationType animationType);
    TAnimation(const TAnimation&) = default;
    TAnimation& operator=(const TAnimation&) = default;
    ~TAnimation() = default;

    // The value of a 1 ms animation of this curve and these limits at normalised time t.
    static float interpolate(EAnimationType type, float from, float to, float t, ELimits negLimit, ELimits posLimit);

    // Control.
    void start();
    void start(long beginTimestampMs);
    void pause();
    void pause(long timestampMs);
    void resume();
    void resume(long timestampMs);
    void reset();
    void stop();
    void setLimits(ELimits ifElapsedNegative, ELimits ifElapsedOverDuration);
    // Uses the clock of another animation (not owned) from now on; null goes back to the own clock.
    void trackOtherAnimationTime(const TAnimation* targetAnimation);
    // Moves the animation onto new end points. With rescaleToTime >= 1 the beginning becomes that
    // time less the new duration times (1 - the normalised time at which the new curve reaches the
    // old curve's value at that time); otherwise the animation is reset. A duration of 0 keeps the
    // old duration.
    void updateAnimationPoints(float from, float to, long duration, long rescaleToTime);

    // Queries.
    float value() const;
    float value(long timestampMs) const;
    int intValue() const;
    int intValue(long timestampMs) const;
    float valueAt(float t) const;
    EAnimationState state() const;
    EAnimationState state(long timestampMs) const;
    int64_t elapsedMs() const;
    int64_t elapsedMs(long timestampMs) const;
    int64_t intervalElapsedMs() const;
    int64_t intervalElapsedMs(long timestampMs) const;

    // Timestamps.
    int64_t beginTimestampMs() const;
    int64_t endTimestampMs() const;
    int64_t delayTimestampMs() const;
    int64_t intervalBeginTimestampMs(long timestampMs) const;
    int64_t intervalEndTimestampMs(long timestampMs) const;
    int64_t intervalDelayTimestampMs(long timestampMs) const;

    // Accessors.
    float from() const { return mFrom; }
    float to() const { return mTo; }
    int64_t duration() const { return mDuration; }
    int64_t fullDuration() const { return mDelay + mDuration; }
    bool reverse() const { return mReverse; }
    int64_t delay() const { return mDelay; }

    void setAnimationType(EAnimationType type) { mAnimationType = type; }
    // 0 is accepted: without a delay the value is then the end value at any time.
    void setDuration(long duration) { mDuration = duration; }
    void setReverse(bool reverse) { mReverse = reverse; }
    void setDelay(long delayMs) { mDelay = delayMs; }
    void setCustomFunction(AnimationFunction function) { mTypeFunction = function; }

private:
    static long now();
    float curve(float t) const;

    std::pair<ELimits, ELimits> mLimits{LIMIT_CLAMP, LIMIT_CLAMP};
    float mFrom = 0.0f;
    float mTo = 1.0f;
    // Start of the animation; while tracking, an amount subtracted from the timestamps given to it.
    int64_t mBeginTs = 0;
    int64_t mDuration = 1000;
    int64_t mDelay = 0;
    int64_t mPausedTs = 0;
    bool mReverse = false;
    AnimationFunction mTypeFunction = ft_linear;
    EAnimationType mAnimationType = AT_LINEAR;
    EAnimationState mState = ASTATE_READY;
    const TAnimation* mTracking = nullptr;
};
