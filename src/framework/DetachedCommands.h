#pragma once
// Commands run through the machine command seam (TMachineCommands) on a detached thread of their
// own: a shell line, and the window manager's settings for the program's window.

#include <string>
#include <vector>

namespace MyUtils
{

// Runs the shell command on a detached thread of its own through the machine command seam; nobody
// waits for it and its exit status is not observed.
void SystemAsync(const std::string& cmd);
// Asks the window manager, on a detached thread, to give the window of this host with that name each
// of the actions ("add,above", ...) in order; then runs extraCommandsInLine, when not empty, as a
// shell command.
void SetWindowsProperties(const std::string& windowName, const std::vector<std::string>& actions,
                          const std::string& extraCommandsInLine);
// The same, on the calling thread: "wmctrl -l", then "wmctrl -i -r <id> -b <action>" per action, each
// run with an argument vector (no shell), then the extra command through the machine command seam.
void ApplyWindowProperties(const std::string& windowName, const std::vector<std::string>& actions,
                           const std::string& extraCommandsInLine);

} // namespace MyUtils
