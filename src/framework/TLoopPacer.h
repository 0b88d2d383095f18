#pragma once
// Paces a loop to one pass per period: each pass sleeps the rest of its period, and the error of the
// last sleep (oversleeping or waking early) is carried into the next, so that passes start one period
// apart on average.

#include <cstdint>

namespace kivra_sdl2
{

class TLoopPacer
{
public:
    explicit TLoopPacer(uint32_t periodMs) : mPeriod(periodMs) {}

    // How long to sleep before the pass that starts at tick `now` (0: the last pass overran its period,
    // and the carry is dropped). Never more than two periods.
    uint32_t SleepBefore(uint32_t now);
    // Records the ticks actually slept after a sleep that SleepBefore asked for.
    void Slept(uint32_t sleptMs);
    // Marks `now` as the start of the pass.
    void PassStarts(uint32_t now) { mLastPass = now; }

    uint32_t Period() const { return mPeriod; }
    int32_t Carry() const { return mCarry; }

private:
    uint32_t mPeriod;
    uint32_t mLastPass = 0;
    uint32_t mElapsed = 0;
    int32_t mCarry = 0;
};

} // namespace kivra_sdl2
