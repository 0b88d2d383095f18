// Runs a program with extra environment variables and a text on its standard input, and
// collects what it writes to standard output and standard error (no shell involved).
#pragma once

#include <string>
#include <vector>

namespace kivra_test {

struct ProgramResult {
    int exitCode = -1;   // -1 when it did not exit normally
    std::string output;  // standard output and standard error together
};

// The environment of a child: this process's variables without those named in unset or set again
// in environment, followed by environment ("NAME=value" entries).
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment,
                                          const std::vector<std::string>& unset);
// The zero-terminated pointer list of argv or envp; valid while strings lives unchanged.
std::vector<char*> PointerList(std::vector<std::string>& strings);

// program is looked up on PATH when it holds no "/". environment entries are "NAME=value" and
// replace variables of the same name; unset lists names to remove.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& input,
                         const std::vector<std::string>& unset = {});

}  // namespace kivra_test
