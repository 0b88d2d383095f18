#pragma once
// Starts child processes from an argument vector, never through a shell line of ours. A program
// named without a '/' is looked up on the PATH. Every child starts with no signal blocked, whatever
// the starting thread blocks. Only the machine-command layer (TMachineCommands) calls these: the
// program's other code asks that layer, so that a test's recorder sees every request.

#include <string>
#include <vector>

namespace kivra_sdl2
{

// Where a waited child's standard output and error go.
enum class TChildOutput
{
    Inherited, // both stay this process's
    Discarded, // both go to /dev/null
    Captured,  // standard output is collected into TChildResult::output; standard error is inherited
};

struct TChildResult
{
    // Whether the program was started (its exec succeeded).
    bool started = false;
    // The errno of the start that failed; 0 when it started.
    int error = 0;
    // A waited child's exit status; -1 when it did not start or did not exit normally.
    int exitStatus = -1;
    // A waited child's standard output, when captured.
    std::string output;
};

// Runs the program and waits for its end.
TChildResult RunChild(const std::vector<std::string>& argv, TChildOutput output);

// Starts the program in a session of its own, after delaySeconds, and returns without waiting for it:
// nobody waits for it, it outlives this process and never becomes a zombie of ours. Without a delay
// `started` tells whether its exec succeeded; with one the exec happens later, and only a failure to
// fork is reported.
TChildResult StartDetachedChild(const std::vector<std::string>& argv, unsigned delaySeconds);

} // namespace kivra_sdl2
