/*
 * Directs machine commands into a fresh temporary file, in this process by replacing the command
 * object and in child processes through an inherited environment variable.
 */
#include "CommandRecorder.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "TMachineCommands.h"

CommandRecorder::CommandRecorder()
{
    char pattern[] = "/tmp/kivra-commands-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    // mkstemp has written the real name over the X characters in place.
    mPath = pattern;
    setenv(kivra_sdl2::MACHINE_COMMAND_LOG_ENV, mPath.c_str(), 1);
    kivra_sdl2::SetMachineCommands(std::make_unique<kivra_sdl2::TRecordingMachineCommands>(mPath));
}

CommandRecorder::~CommandRecorder()
{
    // Never back to the real commands: later requests of this process go nowhere.
    kivra_sdl2::SetMachineCommands(std::make_unique<kivra_sdl2::TRecordingMachineCommands>("/dev/null"));
    // Changed before the unlink, so processes started later are not pointed at the removed file.
    setenv(kivra_sdl2::MACHINE_COMMAND_LOG_ENV, "/dev/null", 1);
    unlink(mPath.c_str());
}

std::vector<std::string> CommandRecorder::Lines() const
{
    std::vector<std::string> lines;
    std::ifstream in(mPath);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
