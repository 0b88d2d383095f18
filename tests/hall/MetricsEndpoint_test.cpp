// The metrics endpoint over loopback, with a source of one series: what each kind of request gets, a
// connection that sends nothing (or half a request) closed when its time limit runs out, and the cap
// on open connections.

#include "HttpScrape.h"
#include "TMetricsEndpoint.h"

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

using hall::TMetricsEndpoint;
using kivra_test::HttpExchange;

namespace
{
// Talks to a TMetricsEndpoint directly, with no hall service around it. Each endpoint under test
// serves a collectable with one fixed value; most are opened on port 0, and Port() tells which
// port the system gave. HttpExchange sends a request and returns the whole answer, while Connect
// and ClosedByPeer work on raw sockets that stay unfinished, to see which ones the endpoint drops
// and when.
const char* const SCRAPE = "GET /metrics HTTP/1.1\r\n\r\n";
// The line breaks on both sides make this match a whole line of the page, so neither the help text
// nor a value such as 420 can pass for it.
const char* const SERIES = "\nanswer 42\n";

// Keeps no state and builds its answer anew on each call, so it needs no lock whichever thread
// collects it.
class OneSeries : public prometheus::Collectable
{
public:
    std::vector<prometheus::MetricFamily> Collect() const override
    {
        prometheus::MetricFamily family;
        family.name = "answer";
        family.help = "The answer.";
        // The type decides which member of the metric is written out, so it has to agree with the
        // gauge filled in below.
        family.type = prometheus::MetricType::Gauge;
        // One metric without labels, which is why the page shows a bare name and no braces.
        family.metric.resize(1);
        family.metric[0].gauge.value = 42;
        return {family};
    }
};

// Returns -1 on failure, with nothing left open; otherwise the caller has to close the descriptor.
int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// The connection was closed by the other side: at its end, or reset.
bool ClosedByPeer(int fd, int limitMs)
{
    pollfd waiting{fd, POLLIN, 0};
    // Nothing to read within the limit means that the connection is still open. With a limit of 0
    // this only looks at the present state.
    if (poll(&waiting, 1, limitMs) <= 0)
        return false;
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

class MetricsEndpointTest : public ::testing::Test
{
protected:
    std::shared_ptr<OneSeries> source = std::make_shared<OneSeries>();
};
} // namespace

TEST_F(MetricsEndpointTest, EachKindOfRequestGetsItsAnswerAndTheConnectionIsClosed)
{
    TMetricsEndpoint endpoint("127.0.0.1", 0, source);
    ASSERT_NE(endpoint.Port(), 0);
    struct Case
    {
        std::string request;
        std::string status;
        bool series;
    };
    // A query string and bare line feeds are accepted, and HEAD gets the status without the
    // series. The path must match as written, with no ".." resolved, and an unknown first word is
    // answered like a wrong method. In the last row the X header alone has as many bytes as the
    // limit, so the whole request is over it.
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK", true},
        {"GET /metrics HTTP/1.0\n\n", "HTTP/1.1 200 OK", true},
        {"GET /metrics?name=answer HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", true},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", false},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", false},
        {"GET /metrics/../etc HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", false},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
        {"nonsense\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
        {"GET /metrics HTTP/1.1\r\nX: " + std::string(TMetricsEndpoint::MAX_REQUEST_BYTES, 'x') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", false},
    };
    for (const Case& c : cases)
    {
        const std::string answer = HttpExchange(endpoint.Port(), c.request);
        // Cuts the label short, since the oversized request would flood the failure message.
        const std::string what = c.request.substr(0, 40);
        EXPECT_EQ(answer.substr(0, c.status.size()), c.status) << what << "\n" << answer;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << what;
        // Compares two booleans, so a series in an answer that should have none fails as well.
        EXPECT_EQ(answer.find(SERIES) != std::string::npos, c.series) << what << "\n" << answer;
    }
}

TEST_F(MetricsEndpointTest, AConnectionThatDoesNotCompleteItsRequestIsClosedAtItsTimeLimit)
{
    const uint32_t limitMs = 300;
    TMetricsEndpoint endpoint("127.0.0.1", 0, source, limitMs);
    const int silent = Connect(endpoint.Port());
    const int halfway = Connect(endpoint.Port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfway, 0);
    ASSERT_EQ(send(halfway, "GET /metr", 9, MSG_NOSIGNAL), 9);
    // Taken after both connections were opened, so their time limits may already be running; the
    // 50 ms of slack below allows for that, and anything from 250 ms on passes.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ClosedByPeer(silent, 10000));
    EXPECT_TRUE(ClosedByPeer(halfway, 10000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(limitMs - 50));
    close(silent);
    close(halfway);
    // Dropping the two connections must leave the endpoint able to serve.
    EXPECT_NE(HttpExchange(endpoint.Port(), SCRAPE).find(SERIES), std::string::npos);
}

TEST_F(MetricsEndpointTest, OneConnectionMoreThanTheCapClosesTheOldestThatSentNothing)
{
    // A limit of a minute, so that a connection closed during the test was closed because of the
    // cap and not because its time ran out.
    TMetricsEndpoint endpoint("127.0.0.1", 0, source, 60000);
    std::vector<int> idle;
    for (size_t i = 0; i < TMetricsEndpoint::MAX_CONNECTIONS; ++i)
        idle.push_back(Connect(endpoint.Port()));
    // A scrape after them is answered, and takes the place of the oldest.
    EXPECT_NE(HttpExchange(endpoint.Port(), SCRAPE).find(SERIES), std::string::npos);
    // Waits for the oldest to be dropped before the others are looked at without waiting.
    EXPECT_TRUE(ClosedByPeer(idle.front(), 10000));
    for (size_t i = 1; i < idle.size(); ++i)
        EXPECT_FALSE(ClosedByPeer(idle[i], 0)) << i;
    for (const int fd : idle)
        close(fd);
}

TEST(MetricsEndpoint, APortThatCannotBeOpenedIsReportedWithItsReason)
{
    // Stays alive to the end of the test, so its port is still held when the second endpoint asks
    // for it.
    TMetricsEndpoint first("127.0.0.1", 0, std::make_shared<OneSeries>());
    try
    {
        TMetricsEndpoint second("127.0.0.1", first.Port(), std::make_shared<OneSeries>());
        // Reached only when the constructor did not throw.
        ADD_FAILURE() << "a second endpoint on the same port";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
}
