#pragma once
// The one way out of the process to the machine: the reboot request and every child process the
// program starts (shell commands that restart or shut the machine down, the hall's start script, the
// mount tools, the queries of the window manager). Tests and demos install a recorder here, so nothing
// they run can reach the real commands.
//
// The recorder is chosen at the first use when the environment variable KIVRA_MACHINE_COMMAND_LOG
// names a file: every request that acts on the machine is then appended to that file as one line and
// nothing runs:
//   "background <delay seconds> <command>", "run <command>", "reboot",
//   "program <argument> ...", "detached <argument> ...".
// Captures only read the answer of a program (the window manager's list) and run for real.

#include <memory>
#include <string>
#include <vector>

namespace kivra_sdl2
{

class TMachineCommands
{
public:
    virtual ~TMachineCommands() = default;

    // Starts "bash -c <command>" in a process of its own that outlives this one, after a delay.
    virtual void RunShellInBackground(const std::string& command, unsigned delaySeconds) = 0;
    // Runs "bash -c <command>" and waits for it; its exit status, -1 when it could not be run.
    virtual int RunShell(const std::string& command) = 0;
    // Asks the kernel to restart the machine at once; returns only when that did not happen.
    virtual int Reboot() = 0;
    // Runs a program with its arguments (no shell), its output discarded, and waits for it; its exit
    // status, -1 when it could not be run or did not exit normally.
    virtual int RunQuietly(const std::vector<std::string>& argv) = 0;
    // Starts a program with its arguments (no shell) in a session of its own that outlives this
    // process; false when it could not be started (its exec failed included).
    virtual bool StartDetached(const std::vector<std::string>& argv) = 0;
    // Runs a program with its arguments (no shell) and returns what it wrote on standard output; its
    // standard error is left alone. Throws std::runtime_error when the program cannot be started.
    virtual std::string Capture(const std::vector<std::string>& argv) = 0;
};

// Runs the commands for real, through the process launcher: an argument vector, never a quoted shell
// line.
class TSystemMachineCommands : public TMachineCommands
{
public:
    void RunShellInBackground(const std::string& command, unsigned delaySeconds) override;
    int RunShell(const std::string& command) override;
    int Reboot() override;
    int RunQuietly(const std::vector<std::string>& argv) override;
    bool StartDetached(const std::vector<std::string>& argv) override;
    std::string Capture(const std::vector<std::string>& argv) override;
};

// Appends each request that acts on the machine to a file and runs nothing: a recorded command looks
// like one that succeeded, a recorded reboot like one that did not happen. Captures run for real. Its
// Reboot is safe inside a signal handler: it only opens the file, writes a literal line with write(2)
// and closes it.
class TRecordingMachineCommands : public TMachineCommands
{
public:
    explicit TRecordingMachineCommands(std::string markerFile);

    void RunShellInBackground(const std::string& command, unsigned delaySeconds) override;
    int RunShell(const std::string& command) override;
    int Reboot() override;
    int RunQuietly(const std::vector<std::string>& argv) override;
    bool StartDetached(const std::vector<std::string>& argv) override;
    std::string Capture(const std::vector<std::string>& argv) override;

    const std::string& MarkerFile() const { return mMarkerFile; }

private:
    void Append(const std::string& line) const;

    std::string mMarkerFile;
};

// The environment variable that selects the recorder for a whole process and its children.
extern const char* const MACHINE_COMMAND_LOG_ENV;

// The commands in use: the recorder when KIVRA_MACHINE_COMMAND_LOG is set at the first call, else the
// real ones.
TMachineCommands& MachineCommands();
// The reboot for the fatal-signal path: asks the commands in use, without a lock or an allocation.
// -1 without asking anything when no commands were settled yet (MachineCommands was never called).
int RebootFromSignalHandler();
// Writes the whole buffer to `fd` with write(2) only (again after EINTR), so a signal handler may use it.
void WriteAll(int fd, const char* data, size_t size);
// Replaces the commands in use (a test puts its recorder here); null goes back to the choice by the
// environment.
void SetMachineCommands(std::unique_ptr<TMachineCommands> commands);

} // namespace kivra_sdl2
