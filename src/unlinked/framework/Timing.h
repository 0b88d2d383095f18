#pragma once
// A monotonic clock in micro- and milliseconds, the wall clock in milliseconds, and conversion
// between the two through one pair of readings taken when the program starts.

#include <cstdint>

namespace hoxtime
{
// Readings taken during static initialisation, before main runs.
extern const uint64_t OnStartHox;   // GetTimeMsec()
extern const uint64_t OnStartEpoch; // GetSystemTimeMsec()

// Microseconds of the steady clock.
uint64_t GetTimeUsec();
// Milliseconds of the steady clock.
uint64_t GetTimeMsec();
// Milliseconds of the wall clock since the Unix epoch.
uint64_t GetSystemTimeMsec();
// A wall-clock time in ms to the steady clock, and back; modulo 2^64, so times before the start
// convert as long as the result is in range. Later changes of the wall clock are not followed.
uint64_t EpochToHox(uint64_t t);
uint64_t HoxToEpoch(uint64_t t);
} // namespace hoxtime
