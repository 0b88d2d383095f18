/*
 * Serves the metrics page over HTTP from one thread that polls a wake descriptor, the listening
 * socket and the open connections together. A connection is read up to the blank line, answered,
 * shut for writing and then drained until the client closes or its deadline passes. The sockets
 * are nonblocking, so a slow client does not hold up the others. The constructor binds and starts
 * the thread; the destructor wakes and joins it before it closes anything.
 */
#include "TMetricsEndpoint.h"

#include <prometheus/collectable.h>
#include <prometheus/text_serializer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace hall
{

namespace
{
const char* const METRICS_PATH = "/metrics";
const char* const TEXT_FORMAT = "text/plain; version=0.0.4; charset=utf-8";
// The longest wait of the thread when no connection has a nearer time limit.
const int IDLE_POLL_MS = 1000;
const size_t ACCEPTS_PER_PASS = 16;

std::runtime_error SocketError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

int ListenOn(const std::string& address, int port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        throw std::runtime_error("\"" + address + "\" is not an IPv4 address");
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw SocketError("socket");
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0 || listen(fd, SOMAXCONN) != 0)
    {
        // Built before close(), which may overwrite the errno that the message is made from.
        const std::runtime_error error = SocketError("binding " + address + ":" + std::to_string(port));
        close(fd);
        throw error;
    }
    return fd;
}

int BoundPort(int fd)
{
    sockaddr_in where{};
    socklen_t length = sizeof(where);
    return getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) == 0 ? ntohs(where.sin_port) : 0;
}

// The end of the request's line and headers, or npos while it is not complete.
size_t HeadEnd(const std::string& request)
{
    const size_t crlf = request.find("\r\n\r\n");
    return crlf != std::string::npos ? crlf : request.find("\n\n");
}

std::string Response(const char* status, const std::string& contentType, const std::string& body, bool withBody)
{
    // Content-Length gives the body's size even when the body is left out, so a HEAD reply carries
    // the length that a GET would have.
    std::string head = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + contentType +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return withBody ? head + body : head;
}
} // namespace

TMetricsEndpoint::TMetricsEndpoint(const std::string& address, int port,
                                   std::shared_ptr<prometheus::Collectable> source, uint32_t requestTimeLimitMs)
    : mSource(std::move(source)), mTimeLimit(requestTimeLimitMs)
{
    mListenFd = ListenOn(address, port);
    // Asked of the socket, because port 0 lets the kernel choose one; the result is 0 if the query
    // fails.
    mPort = BoundPort(mListenFd);
    mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mWakeFd < 0)
    {
        const std::runtime_error error = SocketError("eventfd");
        // The destructor does not run when the constructor throws, so the listening socket is
        // closed by hand.
        close(mListenFd);
        throw error;
    }
    mThread = std::thread(&TMetricsEndpoint::Run, this);
}

TMetricsEndpoint::~TMetricsEndpoint()
{
    // Makes poll() return at once. The descriptors may be closed only after the join, since the
    // thread uses them until it ends.
    const uint64_t one = 1;
    (void)!write(mWakeFd, &one, sizeof(one));
    mThread.join();
    for (Connection& connection : mConnections)
        Close(connection);
    close(mWakeFd);
    close(mListenFd);
}

void TMetricsEndpoint::Run()
{
    std::vector<pollfd> waiting;
    for (;;)
    {
        // The places are fixed: 0 is the wake descriptor, 1 the listening socket, and the
        // connections follow from 2 in the order of mConnections.
        waiting.assign({{mWakeFd, POLLIN, 0}, {mListenFd, POLLIN, 0}});
        Clock::time_point nearest = Clock::now() + std::chrono::milliseconds(IDLE_POLL_MS);
        for (const Connection& connection : mConnections)
        {
            const bool sending = !connection.Answer.empty() && !connection.Answered;
            waiting.push_back({connection.Fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0});
            nearest = std::min(nearest, connection.Deadline);
        }
        // The cast drops the fraction, so 1 ms is added below: with 0.6 ms left poll() gets 1
        // rather than 0, and the loop does not spin until the deadline.
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now()).count();
        if (poll(waiting.data(), waiting.size(), static_cast<int>(std::max<long long>(waitMs, 0) + 1)) < 0 &&
            errno != EINTR)
            return;
        if (waiting[0].revents != 0)
            return;
        // The connections polled are the first ones of the list: those accepted now come after them.
        const Clock::time_point now = Clock::now();
        size_t index = 2;
        // index advances at every step but the iterator only when nothing is erased, which keeps
        // the two aligned: with connections at 2, 3 and 4, erasing the one at 3 leaves the
        // iterator on the one at 4.
        for (auto it = mConnections.begin(); it != mConnections.end() && index < waiting.size(); ++index)
        {
            if (now >= it->Deadline || (waiting[index].revents != 0 && !Serve(*it, waiting[index].revents)))
            {
                Close(*it);
                it = mConnections.erase(it);
            }
            else
                ++it;
        }
        if (waiting[1].revents != 0)
            AcceptWaiting();
    }
}

// A few connections at a time: those accepted before are served first, so that a flood of
// connections waiting to be accepted does not push out a request that has already come.
void TMetricsEndpoint::AcceptWaiting()
{
    for (size_t accepted = 0; accepted < ACCEPTS_PER_PASS; ++accepted)
    {
        const int fd = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (mConnections.size() >= MAX_CONNECTIONS)
            CloseOldest();
        Connection connection;
        connection.Fd = fd;
        // Set once and not extended later, so it bounds reading, sending and draining together.
        connection.Deadline = Clock::now() + mTimeLimit;
        mConnections.push_back(std::move(connection));
    }
}

// The oldest that has not sent a whole request, or the oldest of all when every one has.
void TMetricsEndpoint::CloseOldest()
{
    auto oldest = std::find_if(mConnections.begin(), mConnections.end(),
                               [](const Connection& connection) { return connection.Answer.empty(); });
    if (oldest == mConnections.end())
        oldest = mConnections.begin();
    Close(*oldest);
    mConnections.erase(oldest);
}

// Returns false when the caller must close the connection. Answer and Answered hold its state: it
// reads while Answer is empty, sends until Answered is set, then drains.
bool TMetricsEndpoint::Serve(Connection& connection, short events)
{
    if (connection.Answered)
    {
        // Whatever the client still sends is read and dropped until it closes.
        char ignored[512];
        const ssize_t size = recv(connection.Fd, ignored, sizeof(ignored), 0);
        return size > 0 || (size < 0 && (errno == EAGAIN || errno == EINTR));
    }
    if ((events & (POLLERR | POLLNVAL)) != 0)
        return false;
    if (connection.Answer.empty())
        return ReadRequest(connection);
    return SendAnswer(connection);
}

bool TMetricsEndpoint::ReadRequest(Connection& connection)
{
    char buffer[2048];
    const ssize_t size = recv(connection.Fd, buffer, sizeof(buffer), 0);
    if (size == 0)
        return false;
    if (size < 0)
        return errno == EAGAIN || errno == EINTR;
    connection.Request.append(buffer, static_cast<size_t>(size));
    const size_t end = HeadEnd(connection.Request);
    // A request may arrive in pieces, so an incomplete one waits for more until it passes the
    // limit. The last piece can bring the blank line and cross the limit at once, which is why end
    // is tested as well.
    if (end == std::string::npos && connection.Request.size() <= MAX_REQUEST_BYTES)
        return true;
    connection.Answer = end == std::string::npos || end > MAX_REQUEST_BYTES
                            ? Response("431 Request Header Fields Too Large", "text/plain", "", true)
                            : Answer(connection.Request.substr(0, end));
    return SendAnswer(connection);
}

bool TMetricsEndpoint::SendAnswer(Connection& connection)
{
    while (connection.Sent < connection.Answer.size())
    {
        const ssize_t size = send(connection.Fd, connection.Answer.data() + connection.Sent,
                                  connection.Answer.size() - connection.Sent, MSG_NOSIGNAL);
        // A full send buffer is no failure: Sent keeps the position and Run() polls for POLLOUT
        // before the next try.
        if (size < 0)
            return errno == EAGAIN || errno == EINTR;
        connection.Sent += static_cast<size_t>(size);
    }
    // Closing at once could reset the connection before the client has read the answer.
    shutdown(connection.Fd, SHUT_WR);
    connection.Answered = true;
    return true;
}

std::string TMetricsEndpoint::Answer(const std::string& request) const
{
    const std::string line = request.substr(0, request.find_first_of("\r\n"));
    const size_t methodEnd = line.find(' ');
    const std::string method = line.substr(0, methodEnd);
    const size_t targetEnd = methodEnd == std::string::npos ? std::string::npos : line.find(' ', methodEnd + 1);
    // For "GET /metrics?x=1 HTTP/1.1" the spaces are at 3 and 16, so the target is the 12
    // characters from 4, and the query is cut off before the comparison below. Without a second
    // space the length becomes huge and substr() takes the rest of the line.
    const std::string target =
        methodEnd == std::string::npos ? "" : line.substr(methodEnd + 1, targetEnd - methodEnd - 1);
    if (method != "GET" && method != "HEAD")
        return Response("405 Method Not Allowed", "text/plain", "", true);
    if (target.substr(0, target.find('?')) != METRICS_PATH)
        return Response("404 Not Found", "text/plain", "", true);
    try
    {
        // Collect() runs on the endpoint's thread. An exception that left the thread's function
        // would end the whole program, so a standard one becomes a 500 reply.
        const std::string body = prometheus::TextSerializer().Serialize(mSource->Collect());
        return Response("200 OK", TEXT_FORMAT, body, method == "GET");
    }
    catch (const std::exception&)
    {
        return Response("500 Internal Server Error", "text/plain", "", true);
    }
}

void TMetricsEndpoint::Close(Connection& connection)
{
    if (connection.Fd >= 0)
        close(connection.Fd);
    connection.Fd = -1;
}

} // namespace hall
