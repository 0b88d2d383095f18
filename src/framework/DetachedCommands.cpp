/*
 * Starts shell lines and window changes on detached threads or the caller's own, through
 * MachineCommands. The window path lists the windows, finds the id and sends one call per action;
 * a standard exception from the listing or an action becomes empty output, so the later steps
 * still run.
 */
#include "DetachedCommands.h"

#include "MyUtilsSystem.h"
#include "TMachineCommands.h"

#include <exception>
#include <thread>

namespace MyUtils
{

namespace
{
// What a program run with its arguments (no shell) wrote on standard output; empty when it cannot be
// started.
std::string OutputOrEmpty(const std::vector<std::string>& argv)
{
    try
    {
        return kivra_sdl2::MachineCommands().Capture(argv);
    }
    catch (const std::exception&)
    {
        return std::string();
    }
}
} // namespace

void SystemAsync(const std::string& cmd)
{
    // The lambda copies its argument, because the detached thread can outlive the caller's string.
    std::thread([cmd] { kivra_sdl2::MachineCommands().RunShell(cmd); }).detach();
}

void ApplyWindowProperties(const std::string& windowName, const std::vector<std::string>& actions,
                           const std::string& extraCommandsInLine)
{
    const std::string windowId = FindWindowId(OutputOrEmpty({"wmctrl", "-l"}), HostName(), windowName);
    if (!windowId.empty())
    {
        for (const std::string& action : actions)
            OutputOrEmpty({"wmctrl", "-i", "-r", windowId, "-b", action});
    }
    // This runs even when no window was found.
    if (!extraCommandsInLine.empty())
        kivra_sdl2::MachineCommands().RunShell(extraCommandsInLine);
}

void SetWindowsProperties(const std::string& windowName, const std::vector<std::string>& actions,
                          const std::string& extraCommandsInLine)
{
    std::thread([windowName, actions, extraCommandsInLine] {
        ApplyWindowProperties(windowName, actions, extraCommandsInLine);
    }).detach();
}

} // namespace MyUtils
