#include "TRotavista.h"

#include "MyUtils.h"
#include "RotavistaSettings.h"
#include "TAppGuiModule.h"
#include "TFileCmdSrv.h"
#include "TLangMessages.h"
#include "TRNGManager.h"
#include "TRouletteBaseDBSrv.h"
#include "TScreenBillboard.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>

using namespace kivra_sdl2;

const char* const TRotavista::VERSION = "5.1";
const char* const TRotavista::REVISION = "no data";
const char* const TRotavista::INSTANCE_TYPE = "BILLBOARD";
const char* const TRotavista::MAINTENANCE_SCRIPT = "/Corvanta/CallHome1.sh;";

namespace
{

const int LOG_PLAIN = 0;
const int LOG_INFO = 3;
const int LOG_ERROR = 5;
const int ALL_DOMAINS = 15;

// Timer, video, joystick, haptic, game controller and events. Not audio: the billboard plays no sound,
// and the sound facility starts SDL audio itself when it is opened. Started here, the audio subsystem
// kept a device-watching thread that read the sound configuration every 5 s for the program's whole
// life, and its end ran that reading once more: up to seconds on a busy machine, on the way out of a
// quit signal.
const Uint32 SDL_SUBSYSTEMS =
    SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
// How long a failing SDL or SDL_ttf start is shown before start-up gives up.
const Uint32 LIBRARY_FAILURE_PAUSE_MS = 10000;

// Non-null load data: the module loads at once, on the registering thread.
int LoadAtOnce = 1;

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

TRotavista::TRotavista() : TDBApplication(), pScreenBillboard(nullptr), ScreenRotate(false)
{
    pDBMngr = nullptr;
}

TRotavista::~TRotavista()
{
    // DrawOnce reads this object's members: the draw thread ends before they go.
    StopDrawThread();
}

template <class Module> int TRotavista::AddLoadedModule(const char* name)
{
    Module* module = new Module();
    int result = module->Init(this, name, &LoadAtOnce, -1);
    if (result != 0 && GetModuleByName(name) != module)
        delete module;
    return result;
}

int TRotavista::Init()
{
    PrintLine("**********BILLBOARD_INIT**************");
    if (LoadEnvironmentVariables() != 0)
    {
        PrintLine("Can not read basic configuration parameters from shell environment!");
        PrintLine("Application cannot continue");
        return -1;
    }
    PrintLine("Environment variables read");

    if (!StartLogAndSDL() || !ConnectAndRegister())
        return -1;
    if (StartCutShort())
        return 0;
    if (!ChooseEdition())
        return -1;

    LoadDBConfiguration();
    rotavista::ApplyNumberFormats(*this);

    WriteLog(LOG_INFO, 0, "*** %s POWER_ON V%s***", ClientID().c_str(), VERSION);
    TLogManager::Poll();
    if (StartCutShort())
        return 0;

    if (AddLoadedModule<TRNGManager>("RNGManager1") != 0 || AddLoadedModule<TLangMessages>("LangMessages1") != 0)
        return -1;
    if (StartCutShort())
        return 0;

    StartBillboardSH();

    if (SetGUI<TScreenBillboard>(nullptr) != 0)
        return -1;
    TLogManager::Poll();
    pScreenBillboard = static_cast<TScreenBillboard*>(GUI());
    pScreenBillboard->RotateScreen(ScreenRotate);
    // The window may fail to open: the program runs on and ends at its first frame. A quit signal
    // while the screen loads ends the wait for it at once (and the loading of its pictures).
    WriteLog(LOG_INFO, 0, "%s", "Loading the screen");
    TLogManager::Poll();
    LoadGUI(nullptr);
    if (StartCutShort())
        return 0;

    if (AddLoadedModule<TFileCmdSrv>("FileCommandService1") != 0)
        return -1;
    TLogManager::Poll();

    SDL_version linked;
    SDL_GetVersion(&linked);
    WriteLog(LOG_PLAIN, 0, "SDL_VERSION: %u.%u.%u", linked.major, linked.minor, linked.patch);
    TLogManager::Poll();
    return 0;
}

bool TRotavista::StartCutShort()
{
    if (!QuitRequested())
        return false;
    WriteLog(LOG_INFO, 0, "%s", "The start is cut short by a quit signal");
    TLogManager::Poll();
    return true;
}

bool TRotavista::StartLogAndSDL()
{
    TLogManager::Init(LogFile(), nullptr, nullptr, true);
    SetOutputToConsole(true);
    PrintLine("Logmanager ok");

    // A real display or none: without its display the billboard says so and ends.
    const std::string drivers = rotavista::ChooseVideoDriver();
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        const char* display = std::getenv("DISPLAY");
        std::printf("No display: the video driver %s cannot show a window (DISPLAY=\"%s\": %s); exiting\n",
                    drivers.c_str(), display ? display : "", SDL_GetError());
        std::fflush(stdout);
        SDL_Delay(LIBRARY_FAILURE_PAUSE_MS);
        return false;
    }
    if (SDL_InitSubSystem(SDL_SUBSYSTEMS) < 0)
    {
        std::printf("Can not init SDL: %s\nExiting...\n", SDL_GetError());
        std::fflush(stdout);
        SDL_Delay(LIBRARY_FAILURE_PAUSE_MS);
        return false;
    }
    std::printf("SDL initialized (video driver %s)\n", SDL_GetCurrentVideoDriver());
    std::fflush(stdout);

    if (!TTF_WasInit() && TTF_Init() == -1)
    {
        std::printf("TTF_Init: %s\n", SDL_GetError());
        std::fflush(stdout);
        SDL_Delay(LIBRARY_FAILURE_PAUSE_MS);
        return false;
    }
    // The log shows it on the console as well: one line is enough.
    WriteLog(LOG_INFO, 0, "%s", "TTF initialized.");
    TLogManager::Poll();
    return true;
}

bool TRotavista::ConnectAndRegister()
{
    const std::string server = GetParam("DBServer", ALL_DOMAINS)->AsString();
    if (server.find('/') == std::string::npos)
        SetParam("DBServer", rotavista::WithDefaultPort(server), PARAM_CACHE, std::string(), std::string());

    if (InitDB<TRouletteBaseDBSrv>(GetParam("DBName", ALL_DOMAINS)->AsString(), true) != 0 || !WaitForTheDatabase())
        return false;
    TLogManager::Poll();

    if (RegisterWithDB(INSTANCE_TYPE, {"REMOTE_CONTROL"}) < 0)
    {
        WriteLog(LOG_ERROR, 0, "%s", "Error registering instance!");
        return false;
    }
    return true;
}

bool TRotavista::ChooseEdition()
{
    const std::string flavour =
        GetOrSetParam("TERMINAL_FLAVOUR", "", "Terminal flavour", "Select terminal flavour in gaming machine activation.",
                      PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP)
            ->AsString();
    if (SetTerminalFlavour(flavour) == 0)
    {
        PrintLine("Cannot start Rotavista without terminal flavour!!!");
        TLogManager::Poll();
        return false;
    }

    SetMainParams();

    if (!MyUtils::FolderExists(MyUtils::ImageDir() + "/BILLBOARD"))
    {
        PrintLine("Cannot start Rotavista without graphics folder!!!");
        TLogManager::Poll();
        return false;
    }
    return true;
}

void TRotavista::Startup()
{
    // The key switch holds from the main loop's first pass: the power-up handler, which reads it
    // again, runs only once the draw thread has shown the screen, and keys pressed before that (as
    // soon as the window is there) would otherwise still work.
    ReadFunctionKeySwitch();
    // A first start (the setting's default) or a run that never reached its end leaves the state at
    // "POWER_ON" already: setting it then changes nothing, and the instance would stay "OFFLINE".
    const bool alreadyOn = GetParam("POWER_STATE", PARAM_CACHE | PARAM_MINE)->AsString() == "POWER_ON";
    TAppParam* power = SetParam("POWER_STATE", "POWER_ON", PARAM_MINE, std::string(), std::string(), true);
    if (alreadyOn)
        power->TriggerListener(0, ParamChangeListener::VALUE);
}

bool TRotavista::SetupGraphics()
{
    GenerateAction("PowerUP", nullptr, ACTION_ANY);
    return true;
}

int TRotavista::DrawOnce()
{
    return pScreenBillboard ? pScreenBillboard->draw() : 2;
}

std::string TRotavista::Version()
{
    // "Mmm dd yyyy hh:mm:ss" (the day padded with a blank), UTC: the time the build gives its sources
    // (src/CMakeLists.txt), the same for every build of them.
    return std::string(VERSION) + "-" + REVISION + "(" + KIVRA_BUILD_TIME + ")";
}

std::string TRotavista::Copyright()
{
    switch (TerminalFlavour)
    {
    case QUORVEL_FLAVOUR:
        return "Rotavista billboard, release for QUORVEL halls, 2012-2024";
    case VULDEK_FLAVOUR:
        return "Rotavista billboard, release for VULDEK halls, 2012-2024";
    default:
        return "Rotavista billboard, copyright (c) the Rotavista developers, 2012-2024";
    }
}

int TRotavista::LoadEnvironmentVariables()
{
    return rotavista::LoadEnvironmentVariables(*this);
}

void TRotavista::SetMainParams()
{
    rotavista::SetMainParams(*this, TerminalFlavour);
}

int TRotavista::LoadDBConfiguration()
{
    ScreenRotate = rotavista::ReadScreenRotate(*this);
    if (pScreenBillboard)
        pScreenBillboard->RotateScreen(ScreenRotate);
    return 0;
}

void TRotavista::StartBillboardSH()
{
    rotavista::StartDetached(rotavista::StartScriptPath(*this));
}
