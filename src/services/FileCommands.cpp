/*
 * Sorts command lines: fixed words must match the whole line in either case, while message boxes
 * are recognised separately by a case-sensitive prefix.
 */
#include "FileCommands.h"

#include <cctype>

namespace FileCommands
{

const std::string MessageBoxWord = "SHOW_MESSAGEBOX";

namespace
{
bool SameIgnoringCase(const std::string& text, const char* word)
{
    size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    // Both must end together, so neither "REST" nor "RESTARTED" matches "RESTART".
    return i == text.size() && word[i] == '\0';
}
} // namespace

Command Classify(const std::string& line)
{
    if (SameIgnoringCase(line, "TELLON") || SameIgnoringCase(line, "TELLOFF"))
        return Command::Silent;
    if (SameIgnoringCase(line, "TOUCH_CALIB"))
        return Command::TouchCalibration;
    if (SameIgnoringCase(line, "RESTART"))
        return Command::Restart;
    if (SameIgnoringCase(line, "FORGET"))
        return Command::Forget;
    return Command::Unknown;
}

bool IsMessageBox(const std::string& line)
{
    return line.compare(0, MessageBoxWord.size(), MessageBoxWord) == 0;
}

bool MessageBoxText(const std::string& line, std::string& text)
{
    // On false the caller's text is left as it was.
    if (!IsMessageBox(line) || line.find(' ') == std::string::npos)
        return false;
    // The separating space is kept: "SHOW_MESSAGEBOX Hi" gives " Hi".
    text = line.substr(MessageBoxWord.size());
    return true;
}

} // namespace FileCommands
