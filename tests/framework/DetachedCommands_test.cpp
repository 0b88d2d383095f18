// Commands run on a detached thread through the machine command seam: a shell line and the window
// manager's settings for a window.
#include "DetachedCommands.h"
#include "MyUtilsSystem.h"
#include "TMachineCommands.h"

#include "CommandRecorder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace MyUtils;

namespace
{

// Writes the text in one go, replacing what the file held before.
void WriteWhole(const std::string& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the caller goes on to use it.
    std::ofstream(path) << text;
}

// Hands every shell command to a promise instead of running it.
class CommandCatcher : public kivra_sdl2::TMachineCommands
{
public:
    // The promise is held by reference, so it has to live as long as commands can reach the
    // catcher.
    explicit CommandCatcher(std::promise<std::string>& seen) : mSeen(seen) {}
    // A promise takes one value, so a second command through either shell call would throw
    // std::future_error.
    void RunShellInBackground(const std::string& command, unsigned) override { mSeen.set_value(command); }
    int RunShell(const std::string& command) override
    {
        mSeen.set_value(command);
        return 0;
    }
    int Reboot() override { return -1; }
    int RunQuietly(const std::vector<std::string>&) override { return -1; }
    bool StartDetached(const std::vector<std::string>&) override { return false; }
    std::string Capture(const std::vector<std::string>&) override { return std::string(); }

private:
    std::promise<std::string>& mSeen;
};

// A stand-in for the window-manager tool, first on the search path: it writes its arguments to a log
// and answers "-l" with a prepared window list.
class FakeWindowManagerTool
{
public:
    explicit FakeWindowManagerTool(const std::string& windowList)
    {
        WriteWhole(mDir / "list", windowList);
        const std::string script = mDir / "wmctrl";
        // The script logs its arguments joined by spaces, one line per call. The final exit makes
        // a call succeed even when it is not "-l" and the test before it is false.
        WriteWhole(script, "#!/bin/sh\necho \"$*\" >> '" + Log() + "'\n"
                           "[ \"$1\" = \"-l\" ] && cat '" + (mDir / "list") + "'\nexit 0\n");
        // Without the execute bit the search along PATH would pass over the script.
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        // An unset PATH gives a null pointer, which must not reach std::string; it is kept as
        // empty text.
        mOldPath = path ? path : "";
        setenv("PATH", (mDir.Path().string() + ":" + mOldPath).c_str(), 1);
    }
    // This body runs before the members are destroyed, so PATH stops naming the directory before
    // mDir goes.
    ~FakeWindowManagerTool() { setenv("PATH", mOldPath.c_str(), 1); }

    std::string Log() const { return mDir / "calls"; }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        // Before the first call there is no log: the first read fails and the list stays empty.
        std::ifstream in(Log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TempDir mDir;
    std::string mOldPath;
};
} // namespace

TEST(Commands, SystemAsyncGoesThroughTheCommandSeamOnAnotherThread)
{
    std::promise<std::string> seen;
    std::future<std::string> command = seen.get_future();
    kivra_sdl2::SetMachineCommands(std::make_unique<CommandCatcher>(seen));
    SystemAsync("echo hello > /dev/null");
    // The limit turns a command that never arrives into a failure; get() alone would block for
    // good.
    ASSERT_EQ(std::future_status::ready, command.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ("echo hello > /dev/null", command.get());
    // From here on no command reaches the catcher, whose reference to the promise ends with this
    // test.
    kivra_sdl2::SetMachineCommands(std::make_unique<kivra_sdl2::TRecordingMachineCommands>("/dev/null"));
}

TEST(WindowManager, RunsEachActionWithArgumentsInOrderThenTheExtraCommand)
{
    CommandRecorder recorder;
    const std::string host = HostName();
    // An empty host name would shift the columns of the prepared window line.
    ASSERT_FALSE(host.empty());
    FakeWindowManagerTool tool("0x01000004  0 " + host + " Rotavista\n");

    ApplyWindowProperties("Rotavista", {"add,above", "remove,below"}, "echo extra");

    // One "-l" call finds the window's id, then each action becomes a call of its own with that
    // id. The extra command is missing here because it takes the command seam, where the recorder
    // sees it.
    EXPECT_EQ((std::vector<std::string>{"-l", "-i -r 0x01000004 -b add,above", "-i -r 0x01000004 -b remove,below"}),
              tool.Calls());
    EXPECT_EQ((std::vector<std::string>{"run echo extra"}), recorder.Lines());
}

TEST(WindowManager, NoWindowNoActionAndTitleNeverReachesAShell)
{
    CommandRecorder recorder;
    TempDir dir;
    // If the title were ever expanded by a shell, the touch inside it would create this file.
    const std::string marker = dir / "touched";
    const std::string title = "$(touch " + marker + ") Rotavista";
    FakeWindowManagerTool tool("0x01000004  0 " + HostName() + " " + title + "\n");

    ApplyWindowProperties("Elsewhere", {"add,above"}, "");
    EXPECT_EQ((std::vector<std::string>{"-l"}), tool.Calls());

    ApplyWindowProperties(title, {"add,above"}, "");
    // The log grows over both calls of ApplyWindowProperties, so the last line is the one that
    // belongs to the matching title.
    EXPECT_EQ("-i -r 0x01000004 -b add,above", tool.Calls().back());
    EXPECT_FALSE(FileExists(marker));
    EXPECT_TRUE(recorder.Lines().empty());
}

