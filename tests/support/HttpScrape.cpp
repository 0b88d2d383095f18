#include "HttpScrape.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace kivra_test
{

namespace
{
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
} // namespace

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Binding to port 0 makes the kernel choose a free port, which getsockname then reads back.
    // Closing the socket gives the port up, so the caller should use it soon.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

std::string HttpExchange(int port, const std::string& request, int timeoutMs)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    sockaddr_in address = Loopback(port);
    std::string response;
    // A request sent only in part leaves the response empty. MSG_NOSIGNAL turns a closed
    // connection into an error return instead of a SIGPIPE.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
    {
        pollfd waiting{fd, POLLIN, 0};
        char buffer[4096];
        // The timeout starts anew for each wait, so it limits the silence between pieces, not the
        // whole exchange.
        while (poll(&waiting, 1, timeoutMs) > 0)
        {
            const ssize_t size = recv(fd, buffer, sizeof(buffer), 0);
            if (size <= 0)
                break;
            response.append(buffer, static_cast<size_t>(size));
        }
    }
    close(fd);
    return response;
}

std::string HttpGet(int port, const std::string& path, int timeoutMs)
{
    const std::string response = HttpExchange(port, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", timeoutMs);
    const size_t body = response.find("\r\n\r\n");
    // Both literals are 12 characters long, so a shorter or empty reply never matches.
    if (response.compare(0, 12, "HTTP/1.1 200") != 0 && response.compare(0, 12, "HTTP/1.0 200") != 0)
        return "";
    return body == std::string::npos ? "" : response.substr(body + 4);
}

std::optional<double> MetricValue(const std::string& page, const std::string& series)
{
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);)
    {
        // The space must follow the series directly: for "x_total", the line "x_total 5" gives 5
        // while "x_total_sum 7" is passed over.
        if (line.size() > series.size() && line.compare(0, series.size(), series) == 0 && line[series.size()] == ' ')
            return std::strtod(line.c_str() + series.size() + 1, nullptr);
    }
    return std::nullopt;
}

} // namespace kivra_test
