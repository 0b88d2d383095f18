#include "PrivateDisplay.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// How long the server may take to start on a loaded machine.
const int START_LIMIT_MS = 20000;

// The display number that the server writes on the pipe once it takes connections; empty when it
// ended or said nothing within the limit.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, START_LIMIT_MS) > 0)
    {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    return number;
}

} // namespace

PrivateDisplay::PrivateDisplay(int width, int height)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    mPid = fork();
    if (mPid == 0)
    {
        // The write end stays open across exec; the server reports its display number on it.
        fcntl(pipeFds[1], F_SETFD, 0);
        const std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    const std::string number = mPid > 0 ? ReadDisplayNumber(pipeFds[0]) : std::string();
    close(pipeFds[0]);
    if (!number.empty())
        mName = ":" + number;
}

PrivateDisplay::~PrivateDisplay()
{
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
    {
    }
}
