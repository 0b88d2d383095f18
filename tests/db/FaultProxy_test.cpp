// The fault proxy that the database link tests put between the program and the server: each mode as a
// client sees it, against a small echo server of the test's own.

#include "FaultProxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Echoes whatever each connection sends, until it ends.
class EchoServer
{
public:
    // Port 0 makes the system pick a free port, so tests can run side by side without a fixed
    // number. The thread starts last because Serve() reads mListener as soon as it runs.
    EchoServer()
    {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = LoopbackAddress(0);
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(mListener, 16);
        // getsockname() replaces the requested port 0 with the one really bound; length is both
        // its input and its output.
        socklen_t length = sizeof address;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    // The order matters. On Linux the shutdown wakes the accept() that Serve() blocks in, and the
    // listener is closed only after the join, so its descriptor number cannot be reused under a
    // running accept(). Once mThread has ended, mConnections no longer grows and can be walked. A
    // connection thread ends only when its peer does, so a test declares the server first and has
    // it destroyed last.
    ~EchoServer()
    {
        mStop = true;
        shutdown(mListener, SHUT_RDWR);
        mThread.join();
        close(mListener);
        for (std::thread& connection : mConnections)
            connection.join();
    }
    uint16_t Port() const { return mPort; }

private:
    void Serve()
    {
        while (!mStop)
        {
            int fd = accept(mListener, nullptr, nullptr);
            if (fd < 0)
                return;
            // Each thread gets its own copy of fd and is the one that closes it.
            mConnections.emplace_back([fd] {
                char buffer[256];
                ssize_t got;
                // MSG_NOSIGNAL turns a write to a vanished peer into an error; without it SIGPIPE
                // would end the whole test process.
                while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
                    send(fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL);
                close(fd);
            });
        }
    }

    int mListener = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    std::vector<std::thread> mConnections;
};

class Client
{
public:
    // A failed connect is stored, not asserted, so that a test can expect a refusal.
    explicit Client(uint16_t port)
    {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = LoopbackAddress(port);
        mConnectError = connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    }
    ~Client() { close(mFd); }
    int ConnectError() const { return mConnectError; }

    // What comes back for the text within the time: the echo, "" for no answer, "<closed>" or
    // "<reset>" when the link ended.
    std::string Exchange(const std::string& text, int timeoutMs = 300)
    {
        // A reset that has already arrived can show up as ECONNRESET or EPIPE, so both count as
        // "<reset>". An empty text sends nothing, and the call then only waits for data.
        if (send(mFd, text.data(), text.size(), MSG_NOSIGNAL) < 0)
            return errno == ECONNRESET || errno == EPIPE ? "<reset>" : "<closed>";
        pollfd waiting{mFd, POLLIN, 0};
        // A time-out and a failed poll both give "".
        if (poll(&waiting, 1, timeoutMs) <= 0)
            return "";
        char buffer[256];
        ssize_t got = recv(mFd, buffer, sizeof buffer, 0);
        if (got < 0)
            return errno == ECONNRESET ? "<reset>" : "<closed>";
        if (got == 0)
            return "<closed>";
        return std::string(buffer, static_cast<size_t>(got));
    }

    // Sends the text and collects what comes back until nothing more comes for a moment.
    std::string ExchangeAll(const std::string& text)
    {
        // The first wait is long enough for a slow answer; after that, 200 ms of silence ends the
        // collecting. An answer that arrives in pieces, such as "b" and then "d", is returned as
        // "bd".
        std::string received = Exchange(text, 1000);
        for (std::string more; !(more = Exchange("", 200)).empty();)
            received += more;
        return received;
    }

private:
    int mFd = -1;
    int mConnectError = 0;
};
} // namespace

TEST(FaultProxy, PassForwardsBothWays)
{
    EchoServer server;
    FaultProxy proxy(server.Port());
    Client client(proxy.Port());
    ASSERT_EQ(0, client.ConnectError());
    EXPECT_EQ("hello", client.Exchange("hello"));
    EXPECT_EQ("127.0.0.1/" + std::to_string(proxy.Port()), proxy.FirebirdAddress());
    EXPECT_EQ(1u, proxy.AcceptedConnections());
}

TEST(FaultProxy, DropResetsOpenAndNewConnections)
{
    EchoServer server;
    FaultProxy proxy(server.Port());
    Client before(proxy.Port());
    ASSERT_EQ("a", before.Exchange("a"));
    proxy.SetMode(FaultProxy::Mode::Drop);
    EXPECT_EQ("<reset>", before.Exchange("b"));
    Client during(proxy.Port());
    // The connect itself succeeds; the reset shows only in the exchange that follows.
    EXPECT_EQ(0, during.ConnectError()) << "a dropping proxy still accepts";
    EXPECT_EQ("<reset>", during.Exchange("c"));
    EXPECT_EQ(0u, proxy.OpenConnections());

    proxy.SetMode(FaultProxy::Mode::Pass);
    // Pass serves new connections again; the one that was reset stays dead, so a new client is
    // needed.
    Client after(proxy.Port());
    EXPECT_EQ("d", after.Exchange("d"));
}

TEST(FaultProxy, HoldAnswersNothingAndPassLetsTheHeldDataThrough)
{
    EchoServer server;
    FaultProxy proxy(server.Port());
    Client open(proxy.Port());
    ASSERT_EQ("a", open.Exchange("a"));
    proxy.SetMode(FaultProxy::Mode::Hold);
    // "" means that 300 ms passed without an answer while the link stayed open.
    EXPECT_EQ("", open.Exchange("b"));
    Client held(proxy.Port());
    EXPECT_EQ(0, held.ConnectError());
    EXPECT_EQ("", held.Exchange("c"));

    proxy.SetMode(FaultProxy::Mode::Pass);
    // The held "b" is delivered ahead of the new "d", so nothing is lost or reordered; the
    // connection opened during the hold behaves the same.
    EXPECT_EQ("bd", open.ExchangeAll("d"));
    EXPECT_EQ("ce", held.ExchangeAll("e"));
}

TEST(FaultProxy, RefuseClosesThePortUntilPass)
{
    EchoServer server;
    FaultProxy proxy(server.Port());
    Client open(proxy.Port());
    ASSERT_EQ("a", open.Exchange("a"));
    proxy.SetMode(FaultProxy::Mode::Refuse);
    EXPECT_EQ("<reset>", open.Exchange("b"));
    // Unlike Drop, Refuse fails the connect itself, as nothing listens on the port.
    EXPECT_EQ(ECONNREFUSED, Client(proxy.Port()).ConnectError());

    proxy.SetMode(FaultProxy::Mode::Pass);
    Client after(proxy.Port());
    EXPECT_EQ("c", after.Exchange("c"));
}

TEST(FaultProxy, ModesByName)
{
    FaultProxy::Mode mode = FaultProxy::Mode::Pass;
    EXPECT_TRUE(FaultProxy::ParseMode("hold", mode));
    EXPECT_EQ(FaultProxy::Mode::Hold, mode);
    EXPECT_TRUE(FaultProxy::ParseMode("refuse", mode));
    EXPECT_EQ(FaultProxy::Mode::Refuse, mode);
    // Names are matched by case: "Drop" is refused although a mode of that name exists.
    EXPECT_FALSE(FaultProxy::ParseMode("Drop", mode));
}
