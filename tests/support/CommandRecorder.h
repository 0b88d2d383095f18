#pragma once
// Puts the machine-command recorder in place for a test: in this process and, through the
// environment, in every process the test starts. The recorder stays in place after the test.

#include <string>
#include <vector>

class CommandRecorder
{
public:
    CommandRecorder();
    ~CommandRecorder();
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    // The marker file the recorder appends to.
    const std::string& Path() const { return mPath; }
    // The recorded requests, one per line, in order.
    std::vector<std::string> Lines() const;

private:
    std::string mPath;
};
