#pragma once
// The record thrown for failures of the GUI library: the function, the message, and the source
// file and line of the raising statement.

#include <string>

namespace gcn
{

class Exception
{
public:
    // Function "?", empty message, file "?", line 0.
    Exception();
    // Function "?", file "?", line 0.
    explicit Exception(const std::string& message);
    Exception(const std::string& message, const std::string& function, const std::string& filename, int line);

    const std::string& getFunction() const { return mFunction; }
    const std::string& getMessage() const { return mMessage; }
    const std::string& getFilename() const { return mFilename; }
    int getLine() const { return mLine; }

private:
    std::string mFunction;
    std::string mMessage;
    std::string mFilename;
    int mLine;
};

} // namespace gcn
