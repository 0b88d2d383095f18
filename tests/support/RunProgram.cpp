/*
 * Runs a program to its end, feeding it text and gathering its standard output and standard error
 * in one string. RunProgram opens two pipes, gives the child's ends to SpawnHelper, writes the
 * input, reads to end of file and then collects the exit status. PointerList serves SpawnHelper,
 * which needs null-terminated arrays for exec.
 */
#include "RunProgram.h"

#include "HelperSpawn.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kivra_test {

namespace {

// An entry without "=" is returned whole.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

bool Listed(const std::vector<std::string>& names, const std::string& name)
{
    for (const auto& n : names)
        if (n == name)
            return true;
    return false;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment,
                                          const std::vector<std::string>& unset)
{
    // Inherited entries that get a new value are dropped, so A=1 here and A=2 in environment leave
    // only A=2. A name in both lists is still set, because environment is appended unfiltered.
    std::vector<std::string> replaced = unset;
    for (const auto& e : environment)
        replaced.push_back(NameOf(e));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!Listed(replaced, NameOf(*e)))
            env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    return env;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged.
std::vector<char*> PointerList(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& input,
                         const std::vector<std::string>& unset)
{
    int in[2], out[2];
    // Close-on-exec keeps this process's pipe ends out of the helper; with its own copy of in[1]
    // it would never see its input end.
    if (pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = -1;
    try {
        pid = SpawnHelper(program, args, ChildEnvironment(environment, unset), {in[0], out[1], out[1]});
    } catch (const std::runtime_error&) {
        // SpawnHelper has already closed in[0] and out[1], even on failure, so only these two ends
        // remain.
        close(in[1]);
        close(out[0]);
        throw;
    }
    // The programs run here read all of their (small) input before they write much.
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // Gives the program the end of its input.
    close(in[1]);
    ProgramResult result;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit code and yields -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace kivra_test
