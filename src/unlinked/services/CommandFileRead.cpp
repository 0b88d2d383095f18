/*
 * Reads one command file's first line through a folder descriptor, which is closed whatever the
 * read returns.
 */
#include "CommandFileRead.h"

#include <unistd.h>

namespace CommandFolder
{

ReadResult ReadCommandFile(const std::string& folder, const std::string& name, std::string& line)
{
    // Cleared first, so a folder that cannot be opened leaves no old text.
    line.clear();
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0)
        return ReadResult::CannotOpen;
    ReadResult result = ReadFirstLine(folderFd, name, line);
    close(folderFd);
    if (result == ReadResult::Read)
        line = CleanLine(std::move(line));
    return result;
}

} // namespace CommandFolder
