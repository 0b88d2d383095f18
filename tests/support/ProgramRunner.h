#pragma once
// For a test of code that runs a harmless program of the test's own (a stand-in tool first on the
// PATH, a script in a temporary folder): while it lives, the machine commands run the programs
// (RunQuietly, StartDetached) for real; shell commands and the reboot stay recorded, never run, in the
// file the environment names. At its end the recorder of that file is back in place.

#include <string>

class ProgramRunner
{
public:
    ProgramRunner();
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;
};
