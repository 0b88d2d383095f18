#pragma once
// A service manager's notify socket for one test: a datagram socket of the test's own in a temporary
// folder, named in NOTIFY_SOCKET while the object lives. It keeps every message it receives with the
// (real) time it came, newest last.

#include "ScopedEnv.h"
#include "TempDir.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class NotifySocket
{
public:
    struct Message
    {
        std::string Text;
        std::chrono::steady_clock::time_point At;
    };

    NotifySocket();
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool Ready() const { return mFd >= 0; }
    const std::string& Path() const { return mPath; }

    // Takes the messages that have arrived, waiting at most timeoutMs for the first.
    void Receive(int timeoutMs);
    // Keeps receiving for that long (each message is stamped when it comes).
    void ReceiveFor(int ms);
    // Receives until a message holds the text (in one of its lines); false after timeoutMs.
    bool WaitFor(const std::string& text, int timeoutMs);
    // Everything received so far.
    const std::vector<Message>& Messages() const { return mMessages; }
    // The received lines that start with the prefix, in order.
    std::vector<std::string> Lines(const std::string& prefix) const;
    // How many lines equal the text.
    int Count(const std::string& text) const;

private:
    TempDir mDir;
    std::string mPath;
    int mFd = -1;
    std::unique_ptr<ScopedEnv> mEnv;
    std::vector<Message> mMessages;
};
