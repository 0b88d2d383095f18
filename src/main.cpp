// The billboard's entry point: creates the application, starts it and runs it, and turns the
// outcome into the exit code (0 normal end, -2 failed start-up, -3/-5 a GUI-library error during
// start-up/run, -4/-6 any other exception). A quit signal ends the process inside Run with the
// signal's number instead (one that comes while start-up waits for the database ends the start-up, and
// the process with that number).
//
// Under a service manager the hall service runs beside it (src/hall) from before the start-up:
// readiness, the watchdog that follows the drawn frames, the status line and the health metrics. While
// start-up waits for the database, the status line says so and the waiting screen's frames are what
// the watchdog follows. "--version" prints the version; "--check-config" checks the configuration and
// the database login, and opens no window.

#include "CaughtExceptions.h"
#include "ConfigCheck.h"
#include "GcnException.h"
#include "HallSettings.h"
#include "Layouts.h"
#include "Parameters.h"
#include "TBillboardReader.h"
#include "TLargeBuffers.h"
#include "THallService.h"
#include "TLoopBeats.h"
#include "TRotavista.h"
#include "TTimedTaskHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Runs one stage of the program. An exception is printed and gives the stage's exit code; the
// application object is then left as it is, but its draw thread must not run on while the process
// ends. False after an exception.
bool Guarded(TRotavista* application, const std::function<void()>& stage, int guiErrorCode, int otherErrorCode,
             const char* otherErrorText, int& exitCode)
{
    try
    {
        stage();
        return true;
    }
    catch (const gcn::Exception& e)
    {
        std::printf("F:%s, File:%s(ln:%d), Error: %s\n", e.getFunction().c_str(), e.getFilename().c_str(),
                    e.getLine(), e.getMessage().c_str());
        std::fflush(stdout);
        exitCode = guiErrorCode;
    }
    catch (...)
    {
        MyUtils::ReportCaught("start-up");
        PrintLine(otherErrorText);
        exitCode = otherErrorCode;
    }
    application->StopDrawThread();
    return false;
}

// A stage that failed leaves the half-built application's threads (the database client's among them)
// running: the process ends here, its output flushed, without running the static destructors under them.
[[noreturn]] void EndAfterFailedStage(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// How often the main loop hands the hall service its readings.
const uint32_t HALL_READINGS_INTERVAL_MS = 250;

hall::THallService* gHallService = nullptr;

// Also on the way out of a quit signal, which ends the process from inside Run.
void StopHallService()
{
    if (gHallService)
        gHallService->Stop();
}

// Ends the process: its end does not wait for the database client library's own end, which waits
// for links to a server that did not answer (up to 5 s).
[[noreturn]] void CheckConfigurationCommand()
{
    const std::vector<std::string> problems = hall::CheckConfiguration();
    for (const std::string& problem : problems)
        std::printf("%s\n", problem.c_str());
    if (problems.empty())
        PrintLine("configuration ok");
    std::fflush(nullptr);
    std::_Exit(problems.empty() ? 0 : 1);
}

// Starts the hall service before the application starts: while start-up waits for the database, the
// service is told what it waits for.
void StartHallService(TRotavista* application)
{
    std::vector<std::string> problems;
    const hall::THallSettings settings = hall::ReadHallSettings(problems);
    for (const std::string& problem : problems)
        std::printf("%s\n", problem.c_str());
    gHallService = new hall::THallService(settings, KIVRA_VERSION);
    std::atexit(StopHallService);
    application->OnStartupStatus = [application](const std::string& line) {
        hall::THallReadings readings = hall::ReadBillboard(std::string(), application->DBManager());
        readings.Waiting = line;
        gHallService->Publish(readings);
    };
}

// A start that ended before the main loop: the service manager hears that the program stops.
void EndHallServiceBeforeRun()
{
    kivra_sdl2::TLoopBeats::Instance().Ending.store(true);
    StopHallService();
}

// The main loop's task that keeps the hall service's readings.
void StartHallReadings(TRotavista* application)
{
    application->OnStartupStatus = nullptr;
    const std::string edition = application->GetParam("TERMINAL_FLAVOUR", PARAM_CACHE)->AsString();
    application->AddTimedTask(new kivra_sdl2::TtthLambda(
                                  [application, edition] {
                                      gHallService->Publish(hall::ReadBillboard(edition, application->DBManager()));
                                  },
                                  HALL_READINGS_INTERVAL_MS, kivra_sdl2::TTimedTaskHandler::ENDLESS, "hall readings"),
                              kivra_sdl2::TASK_NORMAL);
}

} // namespace

int main(int argc, char** argv)
{
    // Whole lines, in order, also when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0)
    {
        PrintLine("rotavista " KIVRA_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--check-config") == 0)
        CheckConfigurationCommand();
    // Mesa's software rasteriser hands every frame out to a pool of one thread per core. This screen
    // redraws small changed places many times a second, for which handing the work over and waiting
    // for it costs more CPU than the pool saves: the drawing thread rasterises its frames itself,
    // unless the environment asks otherwise. (Set before any thread starts.)
    setenv("LP_NUM_THREADS", "0", 0);
    // Pictures' pixels go back to the system when freed (see TLargeBuffers).
    kivra_sdl2::TLargeBuffers::GiveBackWhenFreed();
    RegisterLayouts();
    TRotavista* application = new TRotavista();
    kivra_sdl2::pApp = application;

    StartHallService(application);
    int exitCode = 0;
    int initResult = 0;
    if (!Guarded(application, [&] { initResult = application->Init(); }, -3, -4,
                 "Unhadled exception occoured while loading application", exitCode))
        EndAfterFailedStage(exitCode);
    if (initResult != 0)
    {
        // A quit signal during start-up (while it waited for the database) ends it as in the main loop.
        const int quitSignal = application->QuitSignal();
        EndHallServiceBeforeRun();
        delete application;
        return quitSignal != 0 ? quitSignal : -2;
    }
    StartHallReadings(application);
    if (!Guarded(application, [&] { application->Run(); }, -5, -6, "Unhadled exception occoured", exitCode))
        EndAfterFailedStage(exitCode);

    StopHallService();
    delete application;
    PrintLine("========== APP EXITED SUCCESSFULLY ==========");
    return 0;
}
