#pragma once
// One command file read where it lies, without removing it (the USB stick's command file).

#include "CommandFolder.h"

#include <string>

namespace CommandFolder
{

// Reads the first line (cleaned as CleanLine does) of the regular file `name` in the folder,
// without following links; CannotOpen when the folder or the file cannot be opened as such.
ReadResult ReadCommandFile(const std::string& folder, const std::string& name, std::string& line);

} // namespace CommandFolder
