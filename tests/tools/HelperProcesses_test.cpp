// The programs a test starts beside itself end with the test program, also when it is killed: a
// helper left running would hold its ports and the test runner's output pipe.

#include "ChildProcess.h"
#include "PrivateDisplay.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "WheelSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Set for the copy of this program that starts the helpers; names the file the foreground program
// writes its pid to.
const char* const HELPERS_STARTER_ENV = "KIVRA_HELPERS_PID_FILE";
const char* const STARTER_TEST = "HelperProcesses.StartedByTheProgramTheNextTestKills";
const int START_LIMIT_MS = 60000;
const int END_LIMIT_MS = 10000;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the kernel tells of a process: its state letter and its start time (fields 3 and 22 of
// /proc/PID/stat); state 0 when there is no such process.
struct TProcessSeen
{
    char State = 0;
    unsigned long long StartTime = 0;
};

TProcessSeen Look(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    TProcessSeen seen;
    const size_t nameEnd = stat.rfind(')'); // the name may hold spaces and parentheses
    if (nameEnd == std::string::npos)
        return seen;
    std::istringstream fields(stat.substr(nameEnd + 2));
    fields >> seen.State;
    std::string skipped;
    for (int field = 4; field < 22; ++field)
        fields >> skipped;
    fields >> seen.StartTime;
    return seen;
}

// Gone, a zombie nobody has reaped yet, or its number taken by another process.
bool Ended(pid_t pid, const TProcessSeen& whenRunning)
{
    const TProcessSeen now = Look(pid);
    return now.State == 0 || now.State == 'Z' || now.State == 'X' || now.StartTime != whenRunning.StartTime;
}

bool EndsWithin(pid_t pid, const TProcessSeen& whenRunning, int limitMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!Ended(pid, whenRunning))
    {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct THelper
{
    std::string Kind;
    pid_t Pid = 0;
    TProcessSeen Seen;
};

// The "helper KIND PID" lines of the starter's output.
std::vector<THelper> HelpersListed(const std::string& output)
{
    static const std::regex line("helper ([a-z-]+) ([0-9]+)\n");
    std::vector<THelper> helpers;
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        helpers.push_back({(*it)[1], static_cast<pid_t>(std::stol((*it)[2])), {}});
    return helpers;
}

} // namespace

// Run only by the next test, in a copy of this program: starts one helper of each kind the tests
// use and waits to be killed.
TEST(HelperProcesses, StartedByTheProgramTheNextTestKills)
{
    const char* pidFile = std::getenv(HELPERS_STARTER_ENV);
    if (pidFile == nullptr)
        GTEST_SKIP() << "run by HelperProcesses.EndWithTheTestProgramEvenWhenItIsKilled";
    TWheelSim wheel;
    ASSERT_TRUE(wheel.Running());
    ChildProcess server("sleep", {"300"}, {});
    PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty());
    // A program the test waits for (as the database tools are run), started from a thread that waits
    // with it.
    const std::string file = pidFile;
    std::thread([file] {
        kivra_test::RunProgram("sh", {"-c", "echo $$ > " + file + ".tmp && mv " + file + ".tmp " + file + " && exec sleep 300"},
                               {}, "");
    }).detach();
    const auto until = Clock::now() + std::chrono::milliseconds(START_LIMIT_MS);
    while (ReadFile(file).empty() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("helper wheelsim %d\nhelper server %d\nhelper display %d\nhelper waited-for %s", wheel.Pid(), server.Pid(),
                display.ServerPid(), ReadFile(file).c_str());
    std::printf("helpers started\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(START_LIMIT_MS));
    ADD_FAILURE() << "not killed";
}

TEST(HelperProcesses, EndWithTheTestProgramEvenWhenItIsKilled)
{
    TempDir folder;
    ChildProcess starter(std::filesystem::read_symlink("/proc/self/exe").string(),
                         {std::string("--gtest_filter=") + STARTER_TEST},
                         {std::string(HELPERS_STARTER_ENV) + "=" + (folder / "waited-for.pid")});
    ASSERT_TRUE(starter.WaitForOutput("helpers started\n", START_LIMIT_MS)) << starter.Output();
    std::vector<THelper> helpers = HelpersListed(starter.Output());
    ASSERT_EQ(helpers.size(), 4u) << starter.Output();
    for (THelper& helper : helpers)
    {
        helper.Seen = Look(helper.Pid);
        ASSERT_NE(helper.Seen.State, 0) << helper.Kind << " is not running";
    }

    ASSERT_TRUE(starter.Signal(SIGKILL));
    ASSERT_TRUE(starter.WaitForExit(END_LIMIT_MS));
    for (const THelper& helper : helpers)
    {
        EXPECT_TRUE(EndsWithin(helper.Pid, helper.Seen, END_LIMIT_MS)) << helper.Kind << " still runs";
        // Ended here when it failed, so that the starter's output pipe closes.
        if (!Ended(helper.Pid, helper.Seen))
            kill(helper.Pid, SIGKILL);
    }
}
