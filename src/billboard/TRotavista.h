#pragma once
// The billboard application: start-up (environment, log, SDL on a real display, database, instance
// registration, edition settings, number formats, modules, window), the power-on state, one frame
// through the screen module, and the technician's service keys. Start-up waits for the database as
// long as it takes, with a waiting screen of its own meanwhile (TRotavistaWaiting.cpp).

#include "TDBApplication.h"

#include <functional>
#include <string>

class TScreenBillboard;

class TRotavista : public TDBApplication
{
public:
    // Fixed texts of the program.
    static const char* const VERSION;              // "5.1"
    static const char* const REVISION;             // "no data"
    static const char* const INSTANCE_TYPE;        // "BILLBOARD"
    static const char* const MAINTENANCE_SCRIPT;   // sent to the wheel controller on F9

    TRotavista();
    ~TRotavista() override;

    // The start-up sequence; 0, or -1 when a step failed (what failed is printed or logged). A quit
    // signal ends it at the next step: before the database has answered with -1; after that with 0,
    // the rest of the start left out, and Run ends the program as after any quit signal (the
    // instance marked OFFLINE, the modules closed, the signal's number as the exit status).
    int Init() override;
    // Marks the instance as powered on.
    void Startup() override;
    // Announces that the graphics are up ("PowerUP"); always true.
    bool SetupGraphics() override;
    std::string Version() override;
    std::string Copyright() override;
    // Empties the event queue and answers the service keys; 1 when the program was told to end.
    int RunOnce() override;
    // One frame of the screen module: 0 drawn, 1 terminating, 2 no renderer.
    int DrawOnce() override;

    // The environment into the cache; 0, or -1 when a required variable is missing.
    int LoadEnvironmentVariables();
    // The edition's folders, skin, image folder, screen size and wheel kind.
    void SetMainParams();
    // The screen rotation setting, passed to the screen module when it exists; 0.
    int LoadDBConfiguration();
    // Starts the installation's start script when it exists, without waiting for it.
    void StartBillboardSH();
    // Appends a memory report to "OldGamesDir"/mem_history.
    void MEM_INFO_2_FILE();

    // The screen module (owned by the application's module list); null until Init creates it.
    TScreenBillboard* pScreenBillboard;
    // The picture is turned by 180 degrees.
    bool ScreenRotate;
    // While Init waits for the database: called on its thread on every pass of the wait with the
    // line that says what it waits for, and once more when the database has answered.
    std::function<void(const std::string& line)> OnStartupStatus;

    // The line for the service manager while start-up waits for the database: its address and the
    // connection try under way or last made.
    std::string WaitingStatus();

private:
    // Registers a module that loads at once on this thread; its Init result. A module that the
    // registry refused is deleted again.
    template <class Module> int AddLoadedModule(const char* name);
    // Steps of Init that end start-up when they fail.
    bool StartLogAndSDL();
    bool ConnectAndRegister();
    // Waits for the database's first answer, the manager trying in the background: a short while
    // quietly, then with the waiting screen (TWaitingScreen), whose frames count as the loops' signs
    // of life meanwhile. False when a quit signal came first or no waiting screen could be shown.
    bool WaitForTheDatabase();
    bool ShowWaitingScreenUntilTheDatabaseAnswers();
    // Acts on the quit signals that came; true when the program is to end.
    bool QuitRequested();
    // QuitRequested, said in the log when true: the start goes no further.
    bool StartCutShort();
    bool ChooseEdition();
    // Ctrl+F10: the instance registered again under its own number, then the end in a second.
    void RenewRegistrationAndQuit();
};
