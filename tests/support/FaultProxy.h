#pragma once
// A loopback TCP proxy that stands between a client and a server (for the tests: between the program and
// the Firebird server) and breaks the link on command, while the test runs:
//   Pass   forwards both ways;
//   Drop   resets every open connection, and resets each new one as soon as it is accepted;
//   Hold   accepts new connections and keeps the open ones, but forwards nothing and answers nothing
//          (what was sent waits in the sockets and goes on when the mode is Pass again);
//   Refuse closes its port (connections are refused) and resets the open connections.
// It listens on 127.0.0.1 only, on a free port of its own unless one is given.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The address of a port on 127.0.0.1.
sockaddr_in LoopbackAddress(uint16_t port);

class FaultProxy
{
public:
    enum class Mode
    {
        Pass,
        Drop,
        Hold,
        Refuse
    };

    // Forwards to 127.0.0.1:targetPort. listenPort 0: a free port. Throws std::runtime_error when the
    // port cannot be opened.
    explicit FaultProxy(uint16_t targetPort, uint16_t listenPort = 0);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    uint16_t Port() const { return mPort; }
    // "127.0.0.1/PORT", the form a Firebird connection string takes.
    std::string FirebirdAddress() const;

    // Takes effect at once: the switch is done when the call returns.
    void SetMode(Mode mode);
    Mode GetMode() const { return mMode; }

    // Connections accepted since the start, and those open now (accepted and not yet closed).
    uint32_t AcceptedConnections() const { return mAccepted; }
    uint32_t OpenConnections() const { return mOpen; }
    // Bytes the clients have sent that wait unread in the proxy's sockets: while holding, a request
    // that waits for its answer shows here.
    uint32_t WaitingClientBytes();
    // Waits (real time, a generous limit) until a client's request waits in the proxy; false if none
    // came.
    bool WaitForWaitingRequest(int limitMs = 10000);

    // "pass", "drop", "hold", "refuse"; false for any other text.
    static bool ParseMode(const std::string& text, Mode& mode);

private:
    struct Loop;

    void Run();
    // Wakes the loop and waits until it has applied the mode and counted the waiting bytes.
    void AskLoop(std::unique_lock<std::mutex>& lock);

    uint16_t mPort = 0;
    std::atomic<Mode> mMode{Mode::Pass};
    std::atomic<uint32_t> mAccepted{0};
    std::atomic<uint32_t> mOpen{0};
    std::unique_ptr<Loop> mLoop;
    std::thread mThread;
};
