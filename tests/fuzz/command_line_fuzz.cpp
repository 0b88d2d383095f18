// A command file of any bytes: the folder pass reads its first line, cleans it and removes the
// file; the line gives the same command whether read from the file or cleaned directly, and the
// command parser takes any line.
#include "CommandFolder.h"
#include "FileCommands.h"
#include "FuzzCheck.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

// A folder of this process, removed at its end.
const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/kivra-cmd-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(name) != nullptr);
        static std::string made = name;
        std::atexit([] { rmdir(made.c_str()); });
        return made;
    }();
    return folder;
}

bool HasEdgeBlank(const std::string& line)
{
    return !line.empty() && (line.front() == ' ' || line.back() == ' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string cleaned = CommandFolder::CleanLine(content.substr(0, content.find('\n')));
    FUZZ_CHECK(cleaned.size() <= CommandFolder::MaxLineBytes);
    FUZZ_CHECK(!HasEdgeBlank(cleaned));

    std::ofstream(Folder() + "/cmd", std::ios::binary) << content;
    int files = 0;
    CommandFolder::Scan(Folder(), [&](const std::string&, CommandFolder::ReadResult result, const std::string& line) {
        ++files;
        FUZZ_CHECK(result == CommandFolder::ReadResult::Read);
        FUZZ_CHECK(line == cleaned);
    });
    FUZZ_CHECK(files == 1);
    FUZZ_CHECK(access((Folder() + "/cmd").c_str(), F_OK) != 0);

    FileCommands::Classify(cleaned);
    std::string text;
    if (FileCommands::MessageBoxText(cleaned, text))
        FUZZ_CHECK(FileCommands::MessageBoxWord + text == cleaned);
    return 0;
}
