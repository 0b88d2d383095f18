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

// program is looked up on PATH when it holds no "/". environment entries are "NAME=value" and
// replace variables of the same name; unset lists names to remove.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& input,
                         const std::vector<std::string>& unset = {});

}  // namespace kivra_test
