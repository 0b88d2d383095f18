/*
 * A background thread runs one poll loop that accepts clients, opens a matching connection to the
 * target port and copies bytes both ways, or resets, holds or refuses as the mode demands. Other
 * threads leave the sockets alone while it runs: they set the mode or a stop flag under the mutex,
 * write a byte to a pipe to wake poll, and, except when stopping, wait until the loop reports
 * their request done. A closed descriptor is set to -1, which is how the loop finds dead
 * connections.
 */
#include "FaultProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

namespace
{

// Closes with a reset instead of an orderly end, as a broken link looks to the peer.
void Reset(int& fd)
{
    if (fd < 0)
        return;
    // Lingering for zero seconds makes close discard unsent data and send a reset, so the peer
    // gets an error rather than an end of stream.
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
    fd = -1;
}

void Close(int& fd)
{
    if (fd < 0)
        return;
    close(fd);
    fd = -1;
}

// Returns -1 on failure, because Close sets fd to -1. With port 0 the kernel picks a free port,
// which BoundPort reads back.
int Listen(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    // Refuse closes the listener and a later mode binds the same port again; this option lets that
    // succeed while old connections on it are in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = LoopbackAddress(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0)
        Close(fd);
    return fd;
}

uint16_t BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

int ConnectTo(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = LoopbackAddress(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Close(fd);
    return fd;
}

// Writes all of it; false when the peer is gone.
bool WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0)
    {
        // send may take only part: if it accepts 40000 of 65536 bytes, the next turn sends the
        // other 25536. MSG_NOSIGNAL turns a vanished peer into an error result instead of a
        // SIGPIPE.
        ssize_t written = send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Moves what is waiting on one side to the other; false when either side has ended.
bool Forward(int from, int to)
{
    char buffer[65536];
    ssize_t got = recv(from, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    // Zero bytes means the sender closed its side, which ends the whole connection, not just one
    // direction.
    return got > 0 && WriteAll(to, buffer, got);
}
} // namespace

struct FaultProxy::Loop
{
    struct Connection
    {
        int Client = -1;
        int Server = -1; // -1 until the connection is first in a passing mode
    };

    uint16_t TargetPort = 0;
    int Listener = -1;
    int Wake[2] = {-1, -1};
    std::vector<Connection> Connections;

    std::mutex Mutex;
    std::condition_variable Applied;
    uint64_t Requested = 0;      // guarded by Mutex
    uint64_t AppliedRequest = 0; // guarded by Mutex
    uint32_t WaitingBytes = 0;   // guarded by Mutex; counted with each request
    bool Stop = false;           // guarded by Mutex
};

FaultProxy::FaultProxy(uint16_t targetPort, uint16_t listenPort) : mLoop(new Loop)
{
    mLoop->TargetPort = targetPort;
    mLoop->Listener = Listen(listenPort);
    if (mLoop->Listener < 0 || pipe2(mLoop->Wake, O_CLOEXEC) != 0)
    {
        Close(mLoop->Listener);
        throw std::runtime_error("fault proxy: cannot open a loopback port: " + std::string(strerror(errno)));
    }
    // Read before the thread starts, since Run binds this same number again after Refuse, even
    // when the kernel chose it.
    mPort = BoundPort(mLoop->Listener);
    mThread = std::thread(&FaultProxy::Run, this);
}

FaultProxy::~FaultProxy()
{
    {
        std::lock_guard<std::mutex> lock(mLoop->Mutex);
        mLoop->Stop = true;
    }
    // poll waits without a timeout, so the byte is needed to make the loop look at Stop. The
    // sockets are closed only after the join, when the loop no longer uses them.
    char wake = 0;
    (void)!write(mLoop->Wake[1], &wake, 1);
    mThread.join();
    for (Loop::Connection& connection : mLoop->Connections)
    {
        Close(connection.Client);
        Close(connection.Server);
    }
    Close(mLoop->Listener);
    Close(mLoop->Wake[0]);
    Close(mLoop->Wake[1]);
}

std::string FaultProxy::FirebirdAddress() const
{
    return "127.0.0.1/" + std::to_string(mPort);
}

bool FaultProxy::ParseMode(const std::string& text, Mode& mode)
{
    static const struct
    {
        const char* Name;
        Mode Value;
    } modes[] = {{"pass", Mode::Pass}, {"drop", Mode::Drop}, {"hold", Mode::Hold}, {"refuse", Mode::Refuse}};
    for (const auto& known : modes)
    {
        if (text == known.Name)
        {
            mode = known.Value;
            return true;
        }
    }
    return false;
}

void FaultProxy::SetMode(Mode mode)
{
    std::unique_lock<std::mutex> lock(mLoop->Mutex);
    mMode = mode;
    AskLoop(lock);
}

uint32_t FaultProxy::WaitingClientBytes()
{
    std::unique_lock<std::mutex> lock(mLoop->Mutex);
    AskLoop(lock);
    return mLoop->WaitingBytes;
}

bool FaultProxy::WaitForWaitingRequest(int limitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Each check is a full round trip through the loop, so the count is fresh, and one is taken
    // even with a limit of 0.
    while (WaitingClientBytes() == 0)
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void FaultProxy::AskLoop(std::unique_lock<std::mutex>& lock)
{
    const uint64_t request = ++mLoop->Requested;
    char wake = 0;
    (void)!write(mLoop->Wake[1], &wake, 1);
    // The wait releases the mutex, which the loop needs to do the work. If callers with requests 4
    // and 5 are both waiting when it wakes, it applies once, sets AppliedRequest to 5 and frees
    // both.
    mLoop->Applied.wait(lock, [&] { return mLoop->AppliedRequest >= request; });
}

// Connections needs no lock, because this thread alone uses it until the destructor has joined. A
// turn handles the wake byte first, then a new client, then traffic; the first two end the turn,
// so the poll set is rebuilt before data moves.
void FaultProxy::Run()
{
    Loop& loop = *mLoop;
    auto closeConnection = [&](Loop::Connection& connection, bool reset) {
        // Counted first: a peer that sees the end may look at the count at once.
        --mOpen;
        if (reset)
        {
            Reset(connection.Client);
            Reset(connection.Server);
        }
        else
        {
            Close(connection.Client);
            Close(connection.Server);
        }
    };
    auto pruneClosed = [&] {
        std::vector<Loop::Connection> open;
        for (const Loop::Connection& connection : loop.Connections)
            if (connection.Client >= 0)
                open.push_back(connection);
        loop.Connections.swap(open);
    };
    auto connectUpstream = [&](Loop::Connection& connection) {
        if (connection.Server < 0)
            connection.Server = ConnectTo(loop.TargetPort);
        return connection.Server >= 0;
    };
    // Brings the sockets in line with the mode: called after each switch.
    auto apply = [&](Mode mode) {
        if (mode == Mode::Drop || mode == Mode::Refuse)
        {
            for (Loop::Connection& connection : loop.Connections)
                closeConnection(connection, true);
            loop.Connections.clear();
        }
        if (mode == Mode::Refuse)
            Close(loop.Listener);
        else if (loop.Listener < 0)
            loop.Listener = Listen(mPort);
        if (mode == Mode::Pass)
        {
            // Connections accepted during Hold have no server side yet and get one here; those
            // already linked keep theirs.
            for (Loop::Connection& connection : loop.Connections)
                if (!connectUpstream(connection))
                    closeConnection(connection, true);
            pruneClosed();
        }
    };

    for (;;)
    {
        const Mode mode = mMode;
        std::vector<pollfd> polled{{loop.Wake[0], POLLIN, 0}};
        if (loop.Listener >= 0)
            polled.push_back({loop.Listener, POLLIN, 0});
        // Slot 0 is the pipe and slot 1 the listener if open, so connections start at 2, or at 1
        // without it. From 2, connection 1 has its client at 2 + 2 * 1 = 4 and its server at 5.
        const size_t firstConnection = polled.size();
        // In Hold the connections stay out of the set: their unread data would make poll return at
        // once, over and over.
        if (mode == Mode::Pass)
        {
            for (const Loop::Connection& connection : loop.Connections)
            {
                polled.push_back({connection.Client, POLLIN, 0});
                polled.push_back({connection.Server, POLLIN, 0});
            }
        }
        if (poll(polled.data(), polled.size(), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }

        if (polled[0].revents)
        {
            char drained[64];
            (void)!read(loop.Wake[0], drained, sizeof drained);
            std::lock_guard<std::mutex> lock(loop.Mutex);
            if (loop.Stop)
                return;
            const uint64_t request = loop.Requested;
            apply(mMode);
            loop.WaitingBytes = 0;
            for (const Loop::Connection& connection : loop.Connections)
            {
                int waiting = 0;
                // FIONREAD reports the unread bytes without taking them, so they are still there
                // to forward when the mode is Pass again.
                if (ioctl(connection.Client, FIONREAD, &waiting) == 0 && waiting > 0)
                    loop.WaitingBytes += static_cast<uint32_t>(waiting);
            }
            loop.AppliedRequest = request;
            loop.Applied.notify_all();
            continue;
        }

        if (loop.Listener >= 0 && polled[1].revents)
        {
            Loop::Connection connection;
            connection.Client = accept4(loop.Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection.Client >= 0)
            {
                ++mAccepted;
                ++mOpen;
                // In Hold the client is kept with Server at -1 and no connection to the target is
                // tried.
                if (mode == Mode::Drop || (mode == Mode::Pass && !connectUpstream(connection)))
                    closeConnection(connection, true);
                else
                    loop.Connections.push_back(connection);
            }
            continue;
        }

        // The bound skips connections that were not polled. Closed ones stay in the vector until
        // the loop is over, so that i keeps matching the polled slots.
        for (size_t i = 0; i < loop.Connections.size() && firstConnection + 2 * i + 1 < polled.size(); ++i)
        {
            Loop::Connection& connection = loop.Connections[i];
            const pollfd& client = polled[firstConnection + 2 * i];
            const pollfd& server = polled[firstConnection + 2 * i + 1];
            bool alive = true;
            if (client.revents)
                alive = Forward(connection.Client, connection.Server);
            if (alive && server.revents)
                alive = Forward(connection.Server, connection.Client);
            if (!alive)
                closeConnection(connection, false);
        }
        pruneClosed();
    }
}
