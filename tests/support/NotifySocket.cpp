/*
 * Binds a datagram socket, points NOTIFY_SOCKET at it and collects what arrives in mMessages.
 * Receive is the one place that reads the socket; ReceiveFor and WaitFor call it with the time
 * left to their deadline, while Lines and Count search only what is already stored. Nothing is
 * read in the background, so a message is stamped when a receiving call takes it.
 */
#include "NotifySocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

NotifySocket::NotifySocket() : mPath(mDir / "notify")
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero, which the strcpy below relies on. Returning
    // here keeps mFd at -1, so Ready() is false.
    if (mPath.size() >= sizeof(address.sun_path))
        return;
    std::strcpy(address.sun_path, mPath.c_str());
    mFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (mFd < 0)
        return;
    if (bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(mFd);
        mFd = -1;
        return;
    }
    // Set only after the bind, so the variable never names a socket that failed to open.
    mEnv = std::make_unique<ScopedEnv>("NOTIFY_SOCKET", mPath.c_str());
}

NotifySocket::~NotifySocket()
{
    // Ends the environment setting while the socket is still open.
    mEnv.reset();
    if (mFd >= 0)
        close(mFd);
}

void NotifySocket::Receive(int timeoutMs)
{
    pollfd waiting{mFd, POLLIN, 0};
    int wait = timeoutMs;
    while (mFd >= 0 && poll(&waiting, 1, wait) > 0)
    {
        char buffer[4096];
        const ssize_t size = recv(mFd, buffer, sizeof(buffer), 0);
        if (size <= 0)
            break;
        mMessages.push_back(Message{std::string(buffer, static_cast<size_t>(size)), std::chrono::steady_clock::now()});
        // Only the first message is waited for; later rounds just drain what is already queued.
        wait = 0;
    }
}

void NotifySocket::ReceiveFor(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        Receive(static_cast<int>(left.count()));
    }
}

bool NotifySocket::WaitFor(const std::string& text, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Kept across rounds so that each message is searched once. It starts at 0, so a message
    // received before this call also counts as a match.
    size_t looked = 0;
    while (true)
    {
        for (; looked < mMessages.size(); ++looked)
        {
            std::istringstream lines(mMessages[looked].Text);
            for (std::string line; std::getline(lines, line);)
                if (line.find(text) != std::string::npos)
                    return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        Receive(static_cast<int>(left.count()));
    }
}

std::vector<std::string> NotifySocket::Lines(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const Message& message : mMessages)
    {
        std::istringstream lines(message.Text);
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
    }
    return found;
}

int NotifySocket::Count(const std::string& text) const
{
    int count = 0;
    // Lines matches prefixes, so equality is checked again: for "A=1", the line "A=10" is found
    // but not counted.
    for (const std::string& line : Lines(text))
        count += line == text ? 1 : 0;
    return count;
}
