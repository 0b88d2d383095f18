#pragma once
// Starts the programs a test runs beside itself (the simulator, servers, the program under test) so
// that they end with the test program, however it ends: a crash, a kill by the test runner at its time
// limit, SIGKILL. A helper left behind keeps its ports and files, and the test runner's output pipe
// open, so the runner waits for it.
//
// The kernel sends the end signal when the thread that started the helper ends: start helpers from the
// test's own thread, or from one that lives as long as they do.

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kivra_test
{

// The descriptors that become the helper's standard streams; -1 leaves the test program's own. They
// are closed in the test program once the helper has them (also when it could not start).
struct THelperStreams
{
    int In = -1;
    int Out = -1;
    int Err = -1;
};

// program is looked up on PATH when it holds no "/"; environment is the helper's whole environment
// ("NAME=value" entries). endSignal goes to the helper when the test program ends. Returns the pid;
// throws std::runtime_error ("Cannot start PROGRAM: reason") when it cannot be started.
pid_t SpawnHelper(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const THelperStreams& streams, int endSignal = SIGKILL);

} // namespace kivra_test
