#pragma once
// The commands a command file may hold, read from its cleaned first line (CommandFolder::CleanLine).
// The file-command module runs them on the main thread.

#include <string>

namespace FileCommands
{

enum class Command
{
    Silent,           // "TELLON", "TELLOFF": accepted and not even logged
    TouchCalibration, // "TOUCH_CALIB"
    Restart,          // "RESTART"
    Forget,           // "FORGET": give up the instance registration, then restart
    Unknown           // anything else
};

// The command a whole line names, letter case ignored.
Command Classify(const std::string& line);

// The word that begins a message-box line: "SHOW_MESSAGEBOX <text>".
extern const std::string MessageBoxWord;
// True for a line that begins with MessageBoxWord (letter case as written).
bool IsMessageBox(const std::string& line);
// The message of a message-box line: everything after the word, its blank included; false (and
// text untouched) when the line holds no blank.
bool MessageBoxText(const std::string& line, std::string& text);

} // namespace FileCommands
