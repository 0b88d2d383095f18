#include "CommandFolder.h"

#include "MyUtilsText.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace CommandFolder
{

namespace
{

// An open descriptor, closed with the scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return mFd; }
    // Hands the descriptor over (to fdopendir).
    int release()
    {
        int fd = mFd;
        mFd = -1;
        return fd;
    }

private:
    int mFd;
};

bool IsRegularEntry(int folderFd, const char* name)
{
    struct stat info;
    return fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// The names of the folder's regular files, in listing order. The folder descriptor stays open.
std::vector<std::string> RegularFiles(int folderFd)
{
    std::vector<std::string> names;
    int listFd = dup(folderFd);
    if (listFd < 0)
        return names;
    DIR* listing = fdopendir(listFd);
    if (!listing)
    {
        close(listFd);
        return names;
    }
    while (const dirent* entry = readdir(listing))
    {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsRegularEntry(folderFd, name.c_str()))
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

} // namespace

int OpenFolder(const std::string& folder)
{
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Reads up to the first line feed, at most MaxLineBytes + 1 bytes (one more than is kept, so that
// a line that is exactly MaxLineBytes long is not cut in the middle of a CR LF ending).
ReadResult ReadFirstLine(int folderFd, const std::string& name, std::string& line)
{
    line.clear();
    // O_NONBLOCK: should the file have been swapped for a pipe since it was listed, do not hang.
    Descriptor file(openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return ReadResult::CannotOpen;
    struct stat info;
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return ReadResult::CannotOpen;

    char buffer[512];
    while (line.size() <= MaxLineBytes)
    {
        ssize_t got = read(file.get(), buffer, sizeof(buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            line.clear();
            return ReadResult::ReadError;
        }
        if (got == 0)
            break;
        std::string chunk(buffer, static_cast<size_t>(got));
        size_t end = chunk.find('\n');
        line += chunk.substr(0, end);
        if (end != std::string::npos)
            break;
    }
    return ReadResult::Read;
}

namespace
{

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
size_t Utf8Cut(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t cut = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

bool IsFolder(const std::string& folder)
{
    struct stat info;
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int Create(const std::string& folder)
{
    return mkdir(folder.c_str(), FolderMode) == 0 ? 0 : errno;
}

unsigned LooserRights(const std::string& folder)
{
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    return static_cast<unsigned>(info.st_mode) & 07777 & ~FolderMode;
}

int RemoveRegularFiles(const std::string& folder)
{
    Descriptor folderFd(OpenFolder(folder));
    if (folderFd.get() < 0)
        return 0;
    int removed = 0;
    for (const std::string& name : RegularFiles(folderFd.get()))
        if (unlinkat(folderFd.get(), name.c_str(), 0) == 0)
            ++removed;
    return removed;
}

std::string CleanLine(std::string raw)
{
    if (!raw.empty() && raw.back() == '\r')
        raw.pop_back();
    raw.resize(Utf8Cut(raw, MaxLineBytes));
    return MyUtils::trim(std::move(raw));
}

bool Scan(const std::string& folder,
          const std::function<void(const std::string& path, ReadResult result, const std::string& line)>& found)
{
    Descriptor folderFd(OpenFolder(folder));
    if (folderFd.get() < 0)
        return false;
    for (const std::string& name : RegularFiles(folderFd.get()))
    {
        std::string line;
        ReadResult result = ReadFirstLine(folderFd.get(), name, line);
        if (result == ReadResult::Read)
            line = CleanLine(std::move(line));
        // Every file goes, whether it could be read or not; a link put in its place stays.
        if (IsRegularEntry(folderFd.get(), name.c_str()))
            unlinkat(folderFd.get(), name.c_str(), 0);
        found(folder + "/" + name, result, line);
    }
    return true;
}

} // namespace CommandFolder
