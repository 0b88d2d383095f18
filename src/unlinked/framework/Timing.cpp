/*
 * Reads the steady and the wall clock, and converts times by their distance from one pair of start
 * readings.
 */
#include "Timing.h"

#include <chrono>

namespace hoxtime
{
uint64_t GetTimeUsec()
{
    auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

uint64_t GetTimeMsec()
{
    return GetTimeUsec() / 1000;
}

uint64_t GetSystemTimeMsec()
{
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

const uint64_t OnStartHox = GetTimeMsec();
const uint64_t OnStartEpoch = GetSystemTimeMsec();

// With start readings 50 (steady) and 1000 (wall), 1200 gives 250; 990 wraps in the subtraction
// and wraps back to 40.
uint64_t EpochToHox(uint64_t t)
{
    return OnStartHox + (t - OnStartEpoch);
}

uint64_t HoxToEpoch(uint64_t t)
{
    return OnStartEpoch + (t - OnStartHox);
}
} // namespace hoxtime
