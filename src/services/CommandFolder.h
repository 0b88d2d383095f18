#pragma once
// The file work behind command files: a folder into which other programs drop small text files,
// each holding one command on its first line.
//
// Only the folder's own regular files count. Links (to files or folders) and subfolders are never
// read, followed or removed, and the folder itself must be a real folder, not a link: nothing done
// here reaches outside it. Every file operation goes through a handle of the folder, so a folder
// swapped for a link during a pass is not followed either.

#include <cstddef>
#include <functional>
#include <string>

namespace CommandFolder
{

// The longest part of a first line that is kept: longer lines are cut here (at a character
// boundary of UTF-8 text).
constexpr size_t MaxLineBytes = 4096;

enum class ReadResult
{
    Read,       // the line is in `line` (maybe empty)
    CannotOpen, // the file could not be opened as a regular file
    ReadError   // opened, but reading failed
};

// The rights the folder is created with: only its owner may list it or drop commands into it.
constexpr unsigned FolderMode = 0700;

// True when the path names a folder (a link to a folder does not count).
bool IsFolder(const std::string& folder);
// Creates the folder (one level) with FolderMode; 0, or the errno of the failure.
int Create(const std::string& folder);
// The folder's rights beyond FolderMode (for its group and others); 0 when it has none or is no folder.
unsigned LooserRights(const std::string& folder);
// Removes every regular file in the folder; how many were removed. Nothing for a missing folder.
int RemoveRegularFiles(const std::string& folder);

// The command of a raw first line: without its line-end characters (a trailing CR), cut to
// MaxLineBytes, and trimmed of blanks at both ends.
std::string CleanLine(std::string raw);

// The folder opened as a folder, a link not followed: a descriptor for the caller to close, or -1.
int OpenFolder(const std::string& folder);
// Reads the first line (raw: not cleaned) of the regular file `name` in the open folder, without
// following links, at most MaxLineBytes + 1 bytes.
ReadResult ReadFirstLine(int folderFd, const std::string& name, std::string& line);

// One pass: for every regular file, in the order the folder lists them, reads the first line
// (cleaned as above), removes the file, then calls found(file path, result, line). False, with no
// call, when the folder cannot be opened as a folder.
bool Scan(const std::string& folder,
          const std::function<void(const std::string& path, ReadResult result, const std::string& line)>& found);

} // namespace CommandFolder
