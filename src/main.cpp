// The billboard's entry point: creates the application, starts it and runs it, and turns the
// outcome into the exit code (0 normal end, -2 failed start-up, -3/-5 a GUI-library error during
// start-up/run, -4/-6 any other exception). A quit signal ends the process inside Run with the
// signal's number instead.

#include "GcnException.h"
#include "Layouts.h"
#include "TRotavista.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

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

} // namespace

int main(int, char**)
{
    // Whole lines, in order, also when the output goes to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // Mesa's software rasteriser hands every frame out to a pool of one thread per core. This screen
    // redraws small changed places many times a second, for which handing the work over and waiting
    // for it costs more CPU than the pool saves: the drawing thread rasterises its frames itself,
    // unless the environment asks otherwise. (Set before any thread starts.)
    setenv("LP_NUM_THREADS", "0", 0);
    RegisterLayouts();
    TRotavista* application = new TRotavista();
    kivra_sdl2::pApp = application;

    int exitCode = 0;
    int initResult = 0;
    if (!Guarded(application, [&] { initResult = application->Init(); }, -3, -4,
                 "Unhadled exception occoured while loading application", exitCode))
        EndAfterFailedStage(exitCode);
    if (initResult != 0)
    {
        delete application;
        return -2;
    }
    if (!Guarded(application, [&] { application->Run(); }, -5, -6, "Unhadled exception occoured", exitCode))
        EndAfterFailedStage(exitCode);

    delete application;
    PrintLine("========== APP EXITED SUCCESSFULLY ==========");
    return 0;
}
