// The toolkit lies below the framework: no toolkit file includes a header of the framework; nor does a
// file of the framework's drawing folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The headers of the folder and its subfolders, but for those below `leftOut` (when given).
std::set<std::string> HeaderNames(const fs::path& folder, const fs::path& leftOut = fs::path())
{
    std::set<std::string> names;
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry)
    {
        if (!leftOut.empty() && entry->path() == leftOut)
            entry.disable_recursion_pending();
        else if (entry->path().extension() == ".h")
            names.insert(entry->path().filename().string());
    }
    return names;
}

// "file: header" for every quoted include of a file of the folder that names one of the headers.
std::vector<std::string> IncludesOf(const fs::path& folder, const std::set<std::string>& headers)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, match, include) && headers.count(fs::path(match[1].str()).filename().string()))
                found.push_back(entry.path().filename().string() + ": " + match[1].str());
    }
    return found;
}

TEST(ToolkitLayering, IncludesNoHeaderOfTheFramework)
{
    const fs::path src = fs::path(KIVRA_SOURCE_DIR) / "src";
    const std::set<std::string> framework = HeaderNames(src / "framework");
    ASSERT_TRUE(framework.count("TAppGuiModule.h")) << "the framework's headers were not found";
    EXPECT_EQ(std::vector<std::string>(), IncludesOf(src / "toolkit", framework));
}

// The drawing folder lies below the rest of the framework, which includes it.
TEST(DrawingLayering, IncludesNoHeaderOfTheFrameworkAroundIt)
{
    const fs::path src = fs::path(KIVRA_SOURCE_DIR) / "src";
    const std::set<std::string> framework = HeaderNames(src / "framework", src / "framework" / "drawing");
    ASSERT_TRUE(framework.count("TAppGuiModule.h")) << "the framework's headers were not found";
    ASSERT_FALSE(framework.count("TFrameRecorder.h")) << "the drawing folder's headers were taken for the framework's";
    EXPECT_EQ(std::vector<std::string>(), IncludesOf(src / "framework" / "drawing", framework));
}

} // namespace
