#include "ProgramRunner.h"

#include <cstdlib>
#include <memory>

#include "TMachineCommands.h"

namespace
{

using kivra_sdl2::TRecordingMachineCommands;
using kivra_sdl2::TSystemMachineCommands;

class RecorderRunningPrograms : public TRecordingMachineCommands
{
public:
    using TRecordingMachineCommands::TRecordingMachineCommands;

    int RunQuietly(const std::vector<std::string>& argv) override { return TSystemMachineCommands().RunQuietly(argv); }
    bool StartDetached(const std::vector<std::string>& argv) override
    {
        return TSystemMachineCommands().StartDetached(argv);
    }
};

} // namespace

ProgramRunner::ProgramRunner()
{
    // The requests still go where the recorder in place writes them (its file is in the environment).
    const char* marker = std::getenv(kivra_sdl2::MACHINE_COMMAND_LOG_ENV);
    kivra_sdl2::SetMachineCommands(std::make_unique<RecorderRunningPrograms>(marker && *marker ? marker : "/dev/null"));
}

ProgramRunner::~ProgramRunner()
{
    // The environment names the recorder's file (the test main sees to it): this puts it back.
    kivra_sdl2::SetMachineCommands(nullptr);
}
