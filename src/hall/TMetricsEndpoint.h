#pragma once
// The health metrics served over HTTP on one address and port: "GET /metrics" (or "HEAD") answers the
// source's series in the Prometheus text format. One thread waits on the listening socket and on every
// connection at once, so that a client that connects and sends nothing, sends its request slowly or
// reads its answer slowly holds only its own connection, never the next scrape:
//   - each connection has a time limit from its accept to its answer sent (a few seconds); when it
//     runs out the connection is closed;
//   - at most MAX_CONNECTIONS are open: accepting one more closes the oldest that has not sent its
//     request;
//   - one request per connection: the answer says "Connection: close".
// Collecting the series runs on that thread; it must not wait on the network or the database.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

namespace prometheus
{
class Collectable;
}

namespace hall
{

class TMetricsEndpoint
{
public:
    static constexpr uint32_t REQUEST_TIME_LIMIT_MS = 3000;
    static constexpr size_t MAX_CONNECTIONS = 64;
    // A longer request (its line and headers) is refused.
    static constexpr size_t MAX_REQUEST_BYTES = 8192;

    // Listens on address (numeric IPv4) and port (0: a free one) and starts serving. Throws
    // std::runtime_error, with the reason, when the port cannot be opened.
    TMetricsEndpoint(const std::string& address, int port, std::shared_ptr<prometheus::Collectable> source,
                     uint32_t requestTimeLimitMs = REQUEST_TIME_LIMIT_MS);
    // Wakes the thread and ends it, and closes every connection and the port.
    ~TMetricsEndpoint();
    TMetricsEndpoint(const TMetricsEndpoint&) = delete;
    TMetricsEndpoint& operator=(const TMetricsEndpoint&) = delete;

    int Port() const { return mPort; }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection
    {
        int Fd = -1;
        Clock::time_point Deadline;
        std::string Request;
        std::string Answer;
        size_t Sent = 0;
        // The answer is sent and the sending side shut: waiting for the client to close.
        bool Answered = false;
    };

    void Run();
    void AcceptWaiting();
    void CloseOldest();
    // False when the connection is to be closed.
    bool Serve(Connection& connection, short events);
    bool ReadRequest(Connection& connection);
    bool SendAnswer(Connection& connection);
    std::string Answer(const std::string& request) const;
    void Close(Connection& connection);

    std::shared_ptr<prometheus::Collectable> mSource;
    std::chrono::milliseconds mTimeLimit;
    int mListenFd = -1;
    int mWakeFd = -1;
    int mPort = 0;
    std::deque<Connection> mConnections;
    std::thread mThread;
};

} // namespace hall
