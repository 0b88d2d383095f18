// The application's share of each main-loop pass: window events and the technician's service keys,
// and the memory report.

#include "TRotavista.h"

#include "TRNGManager.h"
#include "TScreenBillboard.h"
#include "TTimedTaskHandler.h"
#include "cvclient_cmd.h"

#include <ctime>
#include <fstream>

using namespace kivra_sdl2;

namespace
{

bool IsKeyPress(const SDL_Event& event, SDL_Keycode key)
{
    // The type is tested first because SDL_Event is a union: its key part means something only for
    // keyboard events.
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == key;
}

bool IsCtrlHeld(const SDL_Event& event)
{
    // KMOD_CTRL covers the left and the right key. The type is not tested, so callers must pass a
    // keyboard event.
    return (event.key.keysym.mod & KMOD_CTRL) != 0;
}

} // namespace

int TRotavista::RunOnce()
{
    while (ProcessNextEvent() > 0)
    {
        const SDL_Event& event = LastEvent;
        if (event.type == SDL_QUIT || IsKeyPress(event, SDLK_ESCAPE))
        {
            terminate(DEFAULT, false);
            // Events still queued stay unread, and Poll is skipped in this pass.
            return 1;
        }
        if (event.type != SDL_KEYDOWN)
            continue;
        switch (event.key.keysym.sym)
        {
        case SDLK_F3:
            // The turn lives in memory only: LoadDBConfiguration overwrites it with the setting.
            ScreenRotate = !ScreenRotate;
            if (pScreenBillboard)
                pScreenBillboard->RotateScreen(ScreenRotate);
            break;
        case SDLK_F4:
            // The inner call with SDL_QUERY only reads the cursor's state; the outer one sets the
            // opposite.
            SDL_ShowCursor(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? SDL_DISABLE : SDL_ENABLE);
            break;
        case SDLK_F9:
        {
            RNGData* current = TRNGManager::GetCurrent();
            cvclientdrv::ExecuteBashScriptDetach(current ? current->pRPC : nullptr, MAINTENANCE_SCRIPT);
            break;
        }
        case SDLK_F10:
            if (IsCtrlHeld(event))
                RenewRegistrationAndQuit();
            GenerateAction("ShowFPS", nullptr, ACTION_ANY);
            break;
        case SDLK_F11:
            GenerateAction("ShowJackpotWin", nullptr, ACTION_ANY);
            break;
        default:
            break;
        }
    }
    Poll();
    return 0;
}

void TRotavista::RenewRegistrationAndQuit()
{
    // Copied into the task by value, since the task may run after this method has returned.
    const int number = RegisteredInstance().Number;
    // Queued, not waited for: the main loop never waits on the database. It runs before the quit's
    // own writes, which are queued after it.
    if (pDBMngr)
        pDBMngr->ExecuteAsync(
            [number](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
                TGameDBSrv::Instance renewed;
                std::string description;
                service->RegisterInstance(INSTANCE_TYPE, "", "", -1, -1, "", "", "", "", number, renewed,
                                          description);
            },
            TTaskOptions::OwnTransaction());
    // The timer lets the main loop go on for 1000 ms before Quit; without a database manager this
    // is all that happens.
    AddTimedTask(new TtthMember<TApplication, void>(this, &TApplication::Quit, 1000, TTimedTaskHandler::EXECUTE_ONCE,
                                                    "TRotavista::Quit"),
                 TASK_NORMAL);
}

void TRotavista::MEM_INFO_2_FILE()
{
    std::ofstream report(GetParam("OldGamesDir", 15)->AsString() + "/mem_history", std::ios::app);
    if (!report)
        return;
    report << std::string(50, '*') << "\n";
    // Starts empty, so a failed localtime_r gives a blank line in place of the time.
    char when[64] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
    report << when << "\n";
    // If this cannot be opened, the loop below ends at once and the report holds just the stars
    // and the time.
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    // Matched anywhere in a line and by case: "Mem" takes MemTotal and MemFree but not Shmem, and
    // "Cached:" takes SwapCached as well.
    const char* const wanted[] = {"Mem", "High", "Cached:", "Buffers:", "malloc"};
    while (std::getline(meminfo, line))
        for (const char* text : wanted)
            if (line.find(text) != std::string::npos)
            {
                report << line << "\n";
                // A line that holds several of the texts is written once.
                break;
            }
}
