#pragma once
// Loopback sockets for tests of time-outs and refused connections: a listener that never answers
// and a port that nothing listens on.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// A socket on 127.0.0.1 that listens and never answers (connections wait in its backlog).
class SilentListener
{
public:
    SilentListener()
    {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mFd, 16) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t length = sizeof address;
        getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~SilentListener() { Stop(); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // Closing the socket resets the connections still waiting in the backlog.
    void Stop()
    {
        if (mFd >= 0)
            close(mFd);
        mFd = -1;
    }
    int Port() const { return mPort; }

private:
    int mFd = -1;
    int mPort = 0;
};

// A loopback port that nothing listens on.
inline int ClosedPort()
{
    SilentListener listener;
    return listener.Port();
}

// Whether the kernel lists a TCP socket whose own port (or, with peer set, whose peer's port) is the
// given one, in the state written as /proc/net/tcp writes it: "0A" listening, "01" connected. Nothing
// connects to the port, so a server that takes one client is not used up.
inline bool TcpSocketListed(int port, const std::string& state, bool peer = false)
{
    char wanted[16];
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, listed;
        fields >> slot >> local >> remote >> listed;
        const std::string& address = peer ? remote : local;
        if (listed == state && address.size() > 5 && address.substr(address.size() - 5) == wanted)
            return true;
    }
    return false;
}
