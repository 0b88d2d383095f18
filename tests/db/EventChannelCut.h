#pragma once
// Cuts this process's connections of database event notifications, as a firewall that drops an idle
// connection would, while the attachments themselves stay: the notifications come from the server's
// auxiliary port, every other connection of the tests goes to the server's main port (or a proxy of
// the test's own). Uses `ss` (as root): `-K` closes one TCP connection.

#include "DatabaseServerPort.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace kivra_test
{

struct TcpLink
{
    int localPort = 0;
    int peerPort = 0;
};

inline int PortOf(const std::string& address)
{
    const size_t colon = address.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(address.c_str() + colon + 1);
}

inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// This process's established loopback connections whose peer is none of the ports given and whose own
// port is none of them either (the accepted side of a proxy).
inline std::vector<TcpLink> EventChannels(const std::set<int>& otherPorts)
{
    const std::string mark = "pid=" + std::to_string(getpid()) + ",";
    std::vector<TcpLink> links;
    const std::string table = CommandOutput("ss -tnpH state established 2>/dev/null");
    size_t start = 0;
    while (start < table.size())
    {
        size_t end = table.find('\n', start);
        if (end == std::string::npos)
            end = table.size();
        const std::string line = table.substr(start, end - start);
        start = end + 1;
        if (line.find(mark) == std::string::npos)
            continue;
        char local[128] = {}, peer[128] = {};
        // Recv-Q Send-Q Local Peer Process
        if (std::sscanf(line.c_str(), "%*s %*s %127s %127s", local, peer) != 2)
            continue;
        const TcpLink link{PortOf(local), PortOf(peer)};
        if (otherPorts.count(link.peerPort) == 0 && otherPorts.count(link.localPort) == 0)
            links.push_back(link);
    }
    return links;
}

// The connections of `now` that were not there `before`.
inline std::vector<TcpLink> NewLinks(const std::vector<TcpLink>& before, const std::vector<TcpLink>& now)
{
    std::vector<TcpLink> added;
    for (const TcpLink& link : now)
    {
        bool known = false;
        for (const TcpLink& old : before)
            known = known || (old.localPort == link.localPort && old.peerPort == link.peerPort);
        if (!known)
            added.push_back(link);
    }
    return added;
}

inline void CutLink(const TcpLink& link)
{
    CommandOutput("ss -K state established '( sport = :" + std::to_string(link.localPort) +
                  " and dport = :" + std::to_string(link.peerPort) + " )' >/dev/null 2>&1");
}

} // namespace kivra_test
