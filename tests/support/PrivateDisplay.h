#pragma once
// An X display of one test's own: a virtual screen (Xvfb) started for the test and ended with it.
// Windows of programs that tests run side by side on one shared display cover each other, and the
// pixels read back from a covered part of a window are those of the window above it.

#include "ChildProcess.h"

#include <memory>
#include <string>

class PrivateDisplay
{
public:
    // Starts the server with one screen of that size and waits until it takes connections.
    explicit PrivateDisplay(int width = 1920, int height = 1080);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", empty when the server could not be started.
    const std::string& Name() const { return mName; }
    pid_t ServerPid() const { return mServer ? mServer->Pid() : -1; }

private:
    std::unique_ptr<ChildProcess> mServer;
    std::string mName;
};
