#pragma once
// A trail of events written to a file, one line each, so that a test can read what happened in its
// own process or in a child process (a death test, a signal test) in the order it happened.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

class EventTrail
{
public:
    explicit EventTrail(std::string path) : mPath(std::move(path)) { unlink(mPath.c_str()); }
    EventTrail(const EventTrail&) = delete;
    EventTrail& operator=(const EventTrail&) = delete;

    // One whole line per call, from any thread or process.
    void Add(const std::string& event) const
    {
        std::string line = event + "\n";
        int fd = open(mPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        ssize_t ignored = write(fd, line.data(), line.size());
        (void)ignored;
        close(fd);
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(mPath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The lines that begin with a prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }

    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};
