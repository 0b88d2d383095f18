/*
 * Runs real programs and checks what the launcher reports about them: whether they started, the
 * start error, the exit status and the captured output. RunChild is checked from its result, and a
 * small shell script writes down what the child itself sees, such as the targets of its
 * descriptors. A detached child gives back nothing but its start result, so that test polls for a
 * file the child writes.
 */
#include "TProcessLauncher.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "TempDir.h"

using namespace kivra_sdl2;

namespace
{

// A file that can't be opened gives an empty string, which WaitForFile takes to mean "not written
// yet".
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A detached child runs on its own: wait for the file it writes (not a timing assertion).
std::string WaitForFile(const std::string& path)
{
    // At most 500 waits of 10 ms, about five seconds; after that the empty string goes back and
    // the caller's assertions fail.
    for (int i = 0; i < 500 && ReadFile(path).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadFile(path);
}

std::string OwnTarget(int fd)
{
    char target[512] = {};
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure returns -1 and gives an empty string.
    ssize_t got = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
    return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
}

// The child's own view of where its standard output and error go, written to a file.
std::string ChildOutputTargets(TChildOutput output, const std::string& file)
{
    // $$ stays the outer shell's id inside $(...), whose own standard output is a pipe. The shell
    // expands both links before it applies the redirection to the file, so they show what the
    // launcher set up.
    RunChild({"bash", "-c", "printf '%s\\n' \"$(readlink /proc/$$/fd/1)\" \"$(readlink /proc/$$/fd/2)\" > " + file},
             output);
    return ReadFile(file);
}

} // namespace

TEST(RunChild, SendsTheOutputWhereAsked)
{
    TempDir dir;
    const std::string file = dir / "targets";
    EXPECT_EQ("/dev/null\n/dev/null\n", ChildOutputTargets(TChildOutput::Discarded, file));
    // Compared with this process's own targets, so the test holds whether it runs in a terminal or
    // with its output redirected.
    EXPECT_EQ(OwnTarget(1) + "\n" + OwnTarget(2) + "\n", ChildOutputTargets(TChildOutput::Inherited, file));
    const std::string captured = ChildOutputTargets(TChildOutput::Captured, file);
    EXPECT_EQ(0u, captured.rfind("pipe:", 0)) << captured;
    EXPECT_NE(std::string::npos, captured.find("\n" + OwnTarget(2) + "\n")) << "standard error stays ours";
}

TEST(RunChild, ReportsTheStatusAndTheCapturedOutput)
{
    TChildResult result = RunChild({"bash", "-c", "printf 'out'; printf 'err' >&2; exit 5"}, TChildOutput::Captured);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(0, result.error);
    EXPECT_EQ(5, result.exitStatus);
    EXPECT_EQ("out", result.output);

    // started stays true here, which tells a child killed by a signal from one that never ran,
    // though both have status -1.
    result = RunChild({"bash", "-c", "kill -TERM $$"}, TChildOutput::Discarded);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(-1, result.exitStatus) << "a child ended by a signal did not exit normally";
}

TEST(RunChild, ReportsAProgramThatCannotStart)
{
    TempDir dir;
    const std::string plain = dir / "plain";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
    chmod(plain.c_str(), 0644);
    // The file with mode 0644 exists but has no execute bit, hence EACCES rather than ENOENT. The
    // empty list has no program name at all.
    const struct
    {
        std::vector<std::string> argv;
        int error;
    } cases[] = {
        {{"/nonexistent/kivra-no-such-program"}, ENOENT},
        {{"kivra-no-such-program-on-the-path"}, ENOENT},
        {{plain}, EACCES},
        {{}, EINVAL},
    };
    for (const auto& c : cases)
    {
        for (TChildOutput output : {TChildOutput::Inherited, TChildOutput::Discarded, TChildOutput::Captured})
        {
            TChildResult result = RunChild(c.argv, output);
            EXPECT_FALSE(result.started) << (c.argv.empty() ? "(empty)" : c.argv[0]);
            EXPECT_EQ(c.error, result.error) << (c.argv.empty() ? "(empty)" : c.argv[0]);
            EXPECT_EQ(-1, result.exitStatus);
        }
    }
}

// The program's threads block signals of their own; a child starts with none blocked.
TEST(RunChild, ChildStartsWithNoSignalBlocked)
{
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    // A signal mask is inherited through fork and exec, so without a reset in the launcher the
    // child would show these two signals as blocked.
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    TChildResult result = RunChild({"grep", "^SigBlk", "/proc/self/status"}, TChildOutput::Captured);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ("SigBlk:\t0000000000000000\n", result.output);
}

TEST(StartDetachedChild, RunsInASessionOfItsOwnThatIsNotOurChild)
{
    TempDir dir;
    const std::string file = dir / "detached";
    // Its blocked signals, its parent and its session, as the child sees them (builtins only: a shell
    // blocks signals of its own around a fork).
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    // Fields 4 and 6 of the stat line are the parent and the session. The script writes to a .tmp
    // name and renames it, so the waiting test never reads a half-written line.
    TChildResult result = StartDetachedChild(
        {"bash", "-c",
         "read -r _ _ _ ppid _ sid _ < /proc/$$/stat; while read -r key value; do [ \"$key\" = SigBlk: ] && "
         "mask=$value; done < /proc/$$/status; echo \"$mask $ppid $sid\" > " + file + ".tmp; mv " + file + ".tmp " + file},
        0);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(0, result.error);
    std::istringstream seen(WaitForFile(file));
    std::string mask;
    long parent = 0, session = 0;
    seen >> mask >> parent >> session;
    EXPECT_EQ("0000000000000000", mask);
    EXPECT_NE(getpid(), parent);
    EXPECT_NE(getsid(0), session);
}

TEST(StartDetachedChild, ReportsAProgramThatCannotStart)
{
    TempDir dir;
    const std::string plain = dir / "plain";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
    chmod(plain.c_str(), 0644);
    EXPECT_EQ(ENOENT, StartDetachedChild({"/nonexistent/kivra-no-such-program"}, 0).error);
    EXPECT_EQ(EACCES, StartDetachedChild({plain}, 0).error);
    // A directory can't be executed either, and gives EACCES like the plain file.
    EXPECT_EQ(EACCES, StartDetachedChild({dir.Path().string()}, 0).error);
    EXPECT_FALSE(StartDetachedChild({}, 0).started);
}
