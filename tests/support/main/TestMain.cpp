// The main of every test program. The machine-command recorder is in place before the first test,
// whatever the environment the program was started from: a test program run by hand can never reach
// the real reboot, restart or shutdown commands, and neither can the programs it starts (they inherit
// the recorder through the environment).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TMachineCommands.h"

namespace
{

// Where the requests go when the environment names no recorder file: nowhere.
const char* const DISCARDED_COMMANDS = "/dev/null";

void InstallCommandRecorder()
{
    const char* named = std::getenv(kivra_sdl2::MACHINE_COMMAND_LOG_ENV);
    std::string marker = named && *named ? named : DISCARDED_COMMANDS;
    setenv(kivra_sdl2::MACHINE_COMMAND_LOG_ENV, marker.c_str(), 1);
    kivra_sdl2::SetMachineCommands(std::make_unique<kivra_sdl2::TRecordingMachineCommands>(marker));
}

} // namespace

int main(int argc, char** argv)
{
    InstallCommandRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
