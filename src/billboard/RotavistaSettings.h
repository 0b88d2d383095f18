#pragma once
// The billboard's basic configuration, before any module exists: the environment of the starting
// shell, the edition's folders, skin, screen size and wheel kind, the screen rotation, the number
// formats and the installation's start script. Everything goes into the parameter cache of the
// given manager and into the artwork folder of the utilities.

#include "TApplication.h"
#include "TParamMan.h"

#include <string>

namespace rotavista
{

// The server port used when the database address names none.
extern const char* const DEFAULT_DB_PORT_SUFFIX; // "/3050"

// Copies the environment into the parameter cache: the required variables in order (stopping at
// the first that is missing), the database credentials scrambled once, the optional network name,
// and the hardware and IPv4 address of the network interface found. 0, or -1 for a missing variable.
int LoadEnvironmentVariables(kivra_sdl2::TParamMan& params);

// The video driver SDL is to use, set as SDL's hint before it starts: the one the environment names in
// "SDL_VIDEODRIVER" (the configuration's choice, the offscreen and dummy drivers included), else
// "x11". Left to itself, SDL would fall back to its offscreen driver when no X display answers and
// draw where nobody sees it. The name (or SDL's list of names) is returned.
std::string ChooseVideoDriver();

// The database address with DEFAULT_DB_PORT_SUFFIX appended when it holds no "/".
std::string WithDefaultPort(const std::string& server);

// Applies the edition's row of the flavour table: the restart and shutdown commands, the working
// folder, the skin, the artwork folder (MyUtils::SetImageDir), the screen size and, where the edition
// fixes it, "IS_DOUBLE_ZERO". The flavour must be a known one.
void SetMainParams(kivra_sdl2::TParamMan& params, kivra_sdl2::TFlavour flavour);

// The setting "SCREEN_ROTATE" (created with its default when missing): true for any non-zero number.
bool ReadScreenRotate(kivra_sdl2::TParamMan& params);

// The number-format settings applied to the utilities' globals and locale, in their fixed order.
// Throws std::runtime_error when "SYSTEM_LOCALE" names no locale of the system.
void ApplyNumberFormats(kivra_sdl2::TParamMan& params);

// The installation's start script: the folder above the working folder of the environment.
std::string StartScriptPath(kivra_sdl2::TParamMan& params);
// Starts the file as a program of its own (no shell, no arguments) when it exists, without waiting
// for it; the process is not a child that needs reaping. True when it was started.
bool StartDetached(const std::string& path);

} // namespace rotavista
