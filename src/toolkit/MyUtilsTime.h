#pragma once
// Tick intervals and texts of the local wall clock.
//
// Every periodic activity reads the tick counter through GetTicks() and the calendar time through
// GetCalendarTime(); tests replace either source with a fake clock instead of sleeping.

#include <SDL_stdinc.h>

#include <ctime>
#include <functional>
#include <string>

namespace MyUtils
{

using TickSource = std::function<Uint32()>;
using CalendarTimeSource = std::function<std::time_t()>;

// Milliseconds of the tick counter (SDL_GetTicks() unless a source was installed).
Uint32 GetTicks();
// Replaces the tick counter for the whole process; an empty source restores SDL_GetTicks().
void SetTickSource(TickSource source);
// Whether a replacement source is installed. Its ticks move without notice, so a thread that blocks
// until a tick comes looks at the clock every millisecond instead.
bool TickSourceReplaced();

// Seconds of the calendar (time() unless a source was installed).
std::time_t GetCalendarTime();
// Replaces the calendar time for the whole process; an empty source restores time().
void SetCalendarTimeSource(CalendarTimeSource source);
// The current calendar time broken down as local time (reentrant).
std::tm GetLocalTime();

// True when LastTime is 0 or strictly more than Interval ms have passed since it; stores the current
// tick in LastTime when UpdateLastTime is set. A difference of 2^31 ms or more between LastTime (above 1)
// and the current tick is logged, re-arms LastTime at the current tick and counts as not due.
bool IsTime(Uint32& LastTime, Uint32 Interval, bool UpdateLastTime);

// Whether Time1 is at or after Time2 and, when Diff is not 0, less than Diff ms away from it.
bool CompareTimes(Uint32 Time1, Uint32 Time2, Uint32 Diff);

// Local time as "HH:MM:SS".
std::string GetCurrentTimeString();
// Local time and date as "HH:MM:SS YYYY-MM-DD".
std::string GetCurrentTimeStampString();
// Local date as "YYYY-MM-DD".
std::string GetCurrentDateString();

} // namespace MyUtils
