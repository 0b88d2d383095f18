#pragma once
// Watches the database worker's calls on its attachment: a call that is still running when its time is up
// (tick clock) is taken for a link that no longer answers, and the link is cut, so that the call returns
// with a lost-link error and the worker can connect again. A caller that gives up waiting, and the end of
// the program, may cut the link at once.
//
// Threads: the worker arms and disarms; any thread may cut; a thread of its own ("DB watchdog") watches
// the time.

#include "ibpp.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TDBLinkWatchdog
{
public:
    TDBLinkWatchdog();
    ~TDBLinkWatchdog();
    TDBLinkWatchdog(const TDBLinkWatchdog&) = delete;
    TDBLinkWatchdog& operator=(const TDBLinkWatchdog&) = delete;

    // The worker is about to use the attachment: cut it when the call still runs limitMs from now.
    void Arm(const IBPP::Database& db, uint32_t limitMs);
    // The call has ended; true when the link was cut during it.
    bool Disarm();
    // Cuts the armed attachment now; nothing when none is armed.
    void CutNow();
    // Cuts it when the armed call has run at least this long already: a caller waited that long in
    // vain.
    void CutIfRunningFor(uint32_t ms);

private:
    void Run();
    void CutLocked();

    std::mutex mMutex;
    std::condition_variable mWake;
    IBPP::Database mArmed;
    Uint32 mStart = 0;
    uint32_t mLimitMs = 0;
    bool mCut = false;
    bool mStop = false;
    std::thread mThread;
};
