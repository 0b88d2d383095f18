// Start-up before the database has answered: the database manager connects in the background with the
// pauses of a lost link, and meanwhile the program shows the waiting screen, keeps the loops' signs of
// life (TLoopBeats) with its frames and passes, and says what it waits for through OnStartupStatus.
// Nothing here waits on the database itself: each pass only looks whether the manager has connected.

#include "TRotavista.h"

#include "MyUtilsTime.h"
#include "TDBManager.h"
#include "TLoopBeats.h"
#include "TWaitingScreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

using namespace kivra_sdl2;

namespace
{

const int LOG_INFO = 3;
const int LOG_WARNING = 4;
const int ALL_DOMAINS = 15;

// The waiting screen's one line: it says what the screen waits for and shows no value.
const char* const WAITING_LINE = "Waiting for the database";
const char* const ANSWERED_STATUS = "the database answered; starting the screen";
// A database that answers within this long after the start is waited for without the waiting screen.
const Uint32 QUIET_WAIT_MS = 1500;
// One pass of the wait, and how often the unchanged waiting picture is shown again.
const Uint32 WAIT_PASS_MS = 50;
const Uint32 WAITING_FRAME_MS = 500;

// A frame of the waiting screen shown: a screen on a real display that shows what the program does.
void CountShownFrame(Uint32 now)
{
    TLoopBeats& beats = TLoopBeats::Instance();
    beats.FramesDrawn.fetch_add(1, std::memory_order_relaxed);
    beats.LastShownTicks.store(now, std::memory_order_relaxed);
    beats.FramesShown.fetch_add(1, std::memory_order_release);
    beats.RunningFrameShown.store(true, std::memory_order_release);
}

} // namespace

std::string TRotavista::WaitingStatus()
{
    const uint32_t tries = pDBMngr ? pDBMngr->ReconnectTries() : 0;
    return "waiting for the database at " + GetParam("DBServer", ALL_DOMAINS)->AsString() + " (attempt " +
           std::to_string(std::max<uint32_t>(tries, 1)) + ")";
}

bool TRotavista::QuitRequested()
{
    ProcessPendingSignals();
    return shuttingDown();
}

bool TRotavista::WaitForTheDatabase()
{
    const Uint32 start = MyUtils::GetTicks();
    while (!pDBMngr->Connected() && MyUtils::GetTicks() - start < QUIET_WAIT_MS)
    {
        if (QuitRequested())
            return false;
        SDL_Delay(WAIT_PASS_MS);
    }
    return pDBMngr->Connected() || ShowWaitingScreenUntilTheDatabaseAnswers();
}

bool TRotavista::ShowWaitingScreenUntilTheDatabaseAnswers()
{
    WriteLog(LOG_WARNING, 0, "The database at %s does not answer; the screen waits for it",
             GetParam("DBServer", ALL_DOMAINS)->AsString().c_str());
    TLogManager::Poll();
    TWaitingScreen screen(WAITING_LINE);
    if (!screen.Open())
    {
        std::printf("No waiting screen: %s; exiting\n", screen.Error().c_str());
        std::fflush(stdout);
        return false;
    }
    if (screen.FontPath().empty())
        WriteLog(LOG_WARNING, 0, "%s", "No font of the system found: the waiting screen is dark, without its line");

    Uint32 shownAt = 0;
    bool shown = false;
    while (!pDBMngr->Connected())
    {
        if (QuitRequested())
            return false;
        // Keys and window events of the waiting screen are not for the hall's screen.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const Uint32 now = MyUtils::GetTicks();
        if ((!shown || now - shownAt >= WAITING_FRAME_MS) && screen.Show())
        {
            CountShownFrame(now);
            shownAt = now;
            shown = true;
        }
        TLoopBeats::Instance().MainLoopPasses.fetch_add(1, std::memory_order_release);
        Poll();
        if (OnStartupStatus)
            OnStartupStatus(WaitingStatus());
        SDL_Delay(WAIT_PASS_MS);
    }
    screen.Close();
    if (OnStartupStatus)
        OnStartupStatus(ANSWERED_STATUS);
    WriteLog(LOG_INFO, 0, "%s", "The database answered: the screen starts");
    return true;
}
