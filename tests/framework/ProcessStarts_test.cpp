// Every child process of the program starts in the process launcher, which only the machine-command
// layer calls: so a test's recorder sees every request. A process started anywhere else in src/ fails
// this test.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const char* const LAUNCHER = "src/framework/TProcessLauncher.cpp";
// The only file besides the launcher that may use it.
const char* const MACHINE_COMMANDS = "src/framework/TMachineCommands.cpp";

const std::regex& ProcessStart()
{
    static const std::regex pattern(
        R"(\b(fork|vfork|clone|execl|execlp|execle|execv|execve|execvp|execvpe|fexecve|posix_spawnp?|popen|system|wordexp)\s*\()");
    return pattern;
}

// The words one of which a line must hold to be matched at all: the patterns are slow (a sanitized
// build takes half a minute for the whole tree), a plain search is not.
const std::vector<std::string> PROCESS_START_WORDS = {"fork", "clone", "exec", "spawn", "popen", "system", "wordexp"};
const std::vector<std::string> LAUNCHER_INCLUDE_WORDS = {"TProcessLauncher"};

bool HoldsAny(const std::string& line, const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (line.find(word) != std::string::npos)
            return true;
    return false;
}

std::string WithoutLineComment(const std::string& line)
{
    const size_t comment = line.find("//");
    return comment == std::string::npos ? line : line.substr(0, comment);
}

const std::regex& LauncherInclude()
{
    static const std::regex pattern(R"(#\s*include\s*["<]TProcessLauncher\.h[">])");
    return pattern;
}

// "file:line: text" of every line of the file that matches.
std::vector<std::string> LinesMatching(const fs::path& file, const std::string& shownName, const std::regex& pattern,
                                       const std::vector<std::string>& words)
{
    std::vector<std::string> found;
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        if (HoldsAny(line, words) && std::regex_search(WithoutLineComment(line), pattern))
            found.push_back(shownName + ":" + std::to_string(number) + ": " + line);
    }
    return found;
}

std::string Listed(const std::vector<std::string>& lines)
{
    std::string listed;
    for (const std::string& line : lines)
        listed += line + "\n";
    return listed;
}

bool IsSource(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".c" || extension == ".hpp";
}

} // namespace

TEST(ProcessStarts, OnlyTheLauncherStartsProcesses)
{
    const fs::path root = KIVRA_SOURCE_DIR;
    std::vector<std::string> outside;
    std::vector<std::string> launcherUsers;
    size_t launcherStarts = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "src"))
    {
        if (!entry.is_regular_file() || !IsSource(entry.path()))
            continue;
        const std::string name = fs::relative(entry.path(), root).string();
        std::vector<std::string> starts = LinesMatching(entry.path(), name, ProcessStart(), PROCESS_START_WORDS);
        if (name == LAUNCHER)
            launcherStarts = starts.size();
        else
            outside.insert(outside.end(), starts.begin(), starts.end());
        if (name != LAUNCHER && name != MACHINE_COMMANDS)
        {
            std::vector<std::string> users = LinesMatching(entry.path(), name, LauncherInclude(), LAUNCHER_INCLUDE_WORDS);
            launcherUsers.insert(launcherUsers.end(), users.begin(), users.end());
        }
    }
    EXPECT_TRUE(outside.empty()) << "processes started outside " << LAUNCHER << ":\n" << Listed(outside);
    EXPECT_TRUE(launcherUsers.empty()) << "the launcher used beside the machine commands:\n" << Listed(launcherUsers);
    EXPECT_GT(launcherStarts, 0u) << "the search no longer finds the launcher's own starts";
}
