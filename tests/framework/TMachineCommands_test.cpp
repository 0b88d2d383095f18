/*
 * Checks both forms of the command runner: the recorder, which notes requests as text lines
 * without running them, and TSystemMachineCommands, which starts real processes. Recorder tests go
 * through MachineCommands(), the runner the program shares; the real runner is a local object in
 * each test, so the shared one stays in place. Files under /tmp are the evidence: a witness file
 * must be absent after a recorded command, and an output file must hold the expected text after a
 * real one.
 */
#include "TMachineCommands.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ChildProcess.h"
#include "CommandRecorder.h"

using namespace kivra_sdl2;

namespace
{

// The process id keeps two copies of the program running at once from touching each other's files.
std::string TempPath(const std::string& name)
{
    return "/tmp/kivra-cmdtest-" + std::to_string(getpid()) + "-" + name;
}

// A file that cannot be opened reads as an empty string; the polling loops below rely on this
// while the file does not exist yet.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

// The test main puts the recorder in place before the first test; this case is also run on its own
// by the next one, in a copy of this program started without the recorder's environment variable.
TEST(TestProgram, UsesTheRecorderFromTheStart)
{
    // The pointer form of dynamic_cast gives null for a runner of another type.
    EXPECT_NE(nullptr, dynamic_cast<TRecordingMachineCommands*>(&MachineCommands()));
    const char* marker = std::getenv(MACHINE_COMMAND_LOG_ENV);
    ASSERT_NE(nullptr, marker) << "programs the test starts inherit the recorder";
    EXPECT_STRNE("", marker);
}

TEST(TestProgram, RunByHandWithoutTheEnvironmentStillUsesTheRecorder)
{
    // The filter limits the child to one case; without it the child would reach this test too and
    // start further copies of itself.
    ChildProcess self(std::filesystem::read_symlink("/proc/self/exe").string(), {"--gtest_filter=TestProgram.UsesTheRecorderFromTheStart"}, {},
                      {MACHINE_COMMAND_LOG_ENV});
    ASSERT_TRUE(self.WaitForExit(60000));
    EXPECT_EQ(0, self.ExitCode()) << self.Output();
    // A filter that matches no test can also exit with 0, so the output must show that one test
    // ran.
    EXPECT_NE(std::string::npos, self.Output().find("[  PASSED  ] 1 test")) << self.Output();
}

TEST(MachineCommandRecorder, RecordsEveryRequestInOrderAndRunsNothing)
{
    CommandRecorder recorder;
    std::string witness = TempPath("witness");
    // A file left over from an earlier run would make the absence check at the end fail.
    unlink(witness.c_str());

    MachineCommands().RunShellInBackground("touch " + witness, 2);
    EXPECT_EQ(0, MachineCommands().RunShell("touch " + witness));
    EXPECT_NE(0, MachineCommands().Reboot()) << "a recorded reboot must look like one that did not happen";

    std::vector<std::string> expected = {"background 2 touch " + witness, "run touch " + witness, "reboot"};
    EXPECT_EQ(expected, recorder.Lines());
    EXPECT_FALSE(Exists(witness));
}

TEST(MachineCommandRecorder, IsChosenByTheEnvironment)
{
    std::string marker = TempPath("marker");
    std::string witness = TempPath("witness-env");
    unlink(marker.c_str());
    unlink(witness.c_str());
    // The variable is set before the runner is reset, so that the runner chosen next sees the
    // marker path.
    setenv(MACHINE_COMMAND_LOG_ENV, marker.c_str(), 1);
    SetMachineCommands(nullptr);

    MachineCommands().RunShell("touch " + witness);

    EXPECT_EQ("run touch " + witness + "\n", ReadFile(marker));
    EXPECT_FALSE(Exists(witness));
    unlink(marker.c_str());
}

// The real runner is exercised with harmless commands only.
TEST(SystemMachineCommands, RunShellPassesTheTextAsOneArgumentAndReturnsItsStatus)
{
    TSystemMachineCommands real;
    std::string out = TempPath("quoted");
    // Quotes in the text reach bash unchanged: nothing is spliced into a quoted shell line.
    EXPECT_EQ(0, real.RunShell("printf '%s' \"it's a 'test'\" > " + out));
    EXPECT_EQ("it's a 'test'", ReadFile(out));
    unlink(out.c_str());

    // The result is the decoded exit code; a raw wait status would be 3 * 256 = 768.
    EXPECT_EQ(3, real.RunShell("exit 3"));
}

TEST(SystemMachineCommands, BackgroundCommandRunsDetachedAfterItsDelay)
{
    TSystemMachineCommands real;
    std::string out = TempPath("background");
    // The loop below stops at the first content it reads, so a stale file would pass for the new
    // command's output.
    unlink(out.c_str());

    real.RunShellInBackground("echo $$ > " + out, 0);

    // The command runs on its own; wait for its file (not a timing assertion).
    for (int i = 0; i < 500 && ReadFile(out).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string pid = ReadFile(out);
    ASSERT_FALSE(pid.empty());
    // `$$` is the id of the shell that ran the text; echo adds the newline, hence the one in the
    // comparison.
    EXPECT_NE(std::to_string(getpid()) + "\n", pid);
    unlink(out.c_str());
}

TEST(SystemMachineCommands, ProgramsGetTheirArgumentsAsTheyStand)
{
    TSystemMachineCommands real;
    std::string out = TempPath("program");
    unlink(out.c_str());
    // Quiet: its output goes nowhere, its status comes back.
    EXPECT_EQ(0, real.RunQuietly({"bash", "-c", "echo noise; echo more >&2; printf '%s' \"$1\" > " + out, "-", "a b;c"}));
    // The argument arrives as `$1` with its space and semicolon intact, since no shell splits it;
    // the "-" before it only fills `$0`.
    EXPECT_EQ("a b;c", ReadFile(out));
    EXPECT_EQ(4, real.RunQuietly({"bash", "-c", "exit 4"}));
    // -1 lies outside the exit codes 0 to 255, so a failed start cannot be mistaken for a
    // program's own status.
    EXPECT_EQ(-1, real.RunQuietly({"/nonexistent/kivra-no-such-program"}));
    unlink(out.c_str());

    // True only says that the program started, so its file still has to be waited for, up to 500 *
    // 10 ms = 5 s.
    EXPECT_TRUE(real.StartDetached({"bash", "-c", "echo started > " + out}));
    for (int i = 0; i < 500 && ReadFile(out).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ("started\n", ReadFile(out));
    EXPECT_FALSE(real.StartDetached({"/nonexistent/kivra-no-such-program"}));
    unlink(out.c_str());
}

TEST(SystemMachineCommands, CaptureCollectsStandardOutput)
{
    TSystemMachineCommands real;
    EXPECT_EQ("hi there\n", real.Capture({"echo", "hi", "there"}));
    EXPECT_EQ("a\nb\n", real.Capture({"bash", "-c", "echo a; echo b"}));
    // 100000 bytes exceed the usual 64 KiB pipe buffer on Linux, so the output must be read while
    // the program still runs; waiting for its exit first would block both sides.
    EXPECT_EQ(std::string(100000, 'x'), real.Capture({"bash", "-c", "head -c 100000 /dev/zero | tr '\\0' x"}));
}

TEST(SystemMachineCommands, CaptureOfAProgramThatCannotStartThrows)
{
    TSystemMachineCommands real;
    EXPECT_THROW(real.Capture({"/nonexistent/kivra-no-such-program"}), std::runtime_error);
    EXPECT_THROW(real.Capture({}), std::runtime_error);
}

// Mount-like programs and detached starts are recorded and never run; a capture only reads an answer
// and runs.
TEST(MachineCommandRecorder, RecordsProgramsAndRunsOnlyCaptures)
{
    CommandRecorder recorder;
    std::string witness = TempPath("witness-programs");
    unlink(witness.c_str());

    EXPECT_EQ(0, MachineCommands().RunQuietly({"mount", "-n", "/dev/sdb", witness}));
    EXPECT_TRUE(MachineCommands().StartDetached({"touch", witness}));
    // The capture leaves no line in the record, which is why two lines are expected after three
    // calls.
    EXPECT_EQ("answer\n", MachineCommands().Capture({"echo", "answer"}));

    std::vector<std::string> expected = {"program mount -n /dev/sdb " + witness, "detached touch " + witness};
    EXPECT_EQ(expected, recorder.Lines());
    EXPECT_FALSE(Exists(witness));
}
