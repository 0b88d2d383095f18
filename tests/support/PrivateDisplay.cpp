#include "PrivateDisplay.h"

#include <chrono>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace
{

// How long the server may take to start on a loaded machine, and to end.
const int START_LIMIT_MS = 20000;
const int END_LIMIT_MS = 5000;

// The display number the server writes as a line of its own once it takes connections (its warnings
// come on the same output); empty when there is none.
std::string DisplayNumber(const std::string& output)
{
    std::istringstream lines(output.substr(0, output.rfind('\n') + 1)); // whole lines only
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return line;
    return std::string();
}

} // namespace

PrivateDisplay::PrivateDisplay(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    try
    {
        // Ended by SIGTERM also when the test program dies first, so that it removes its lock and socket.
        mServer = std::make_unique<ChildProcess>(
            "Xvfb", std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            std::vector<std::string>{}, std::vector<std::string>{}, SIGTERM);
    }
    catch (const std::runtime_error&)
    {
        return;
    }
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_LIMIT_MS);
    while ((number = DisplayNumber(mServer->Output())).empty() && mServer->Running() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!number.empty())
        mName = ":" + number;
}

PrivateDisplay::~PrivateDisplay()
{
    // Ended by a signal it handles, so that it removes its lock and socket files.
    if (mServer && mServer->Signal(SIGTERM))
        mServer->WaitForExit(END_LIMIT_MS);
}
