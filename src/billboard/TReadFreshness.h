#pragma once
// Whether values read from the database are still current: a read asked for and not answered within
// kCurrentForMs (about one round of the wheel) makes the values it would have renewed out of date;
// the screen then hides them until a read is answered again. Without an ask nothing goes out of
// date: a wheel that stands still brings nothing new to read. Tick clock (MyUtils::GetTicks).

#include <SDL.h>

class TReadFreshness
{
public:
    // How long the values stay on the screen after the first ask that has not been answered.
    static constexpr Uint32 kCurrentForMs = 90000;

    // A read was asked for; the wait counts from the first ask since the last answer.
    void Asked();
    // A read was answered: the values are current again.
    void Answered();
    // The values are out of date now.
    bool Stale() const;
    // True once each time the values go out of date (for the one who hides them).
    bool WentStale();

private:
    bool mWaiting = false;
    bool mReported = false;
    Uint32 mWaitingSince = 0;
};
