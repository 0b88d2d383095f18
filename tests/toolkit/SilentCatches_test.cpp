// No catch-all handler of the program swallows what it caught without a word: each one reports it
// (MyUtils::ReportCaught, or the database's ReportCaughtQuery), passes it on (throw;), or says in a comment why it keeps quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The text between the braces that open at `open`, without them; strings, characters and comments
// do not count as braces. Empty when the braces do not close.
std::string BlockAt(const std::string& text, size_t open)
{
    // Becomes 1 at the opening brace itself, so the return to 0 marks its partner and nested
    // blocks are passed over.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i)
    {
        // Each skipping branch stops on the last character of what it skips, and the loop's own
        // ++i then steps past it. Inside a literal a backslash also skips the character after it,
        // so an escaped quote does not end the literal.
        const char c = text[i];
        if (c == '"' || c == '\'')
        {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
        }
        else if (text.compare(i, 2, "//") == 0)
            i = text.find('\n', i) == std::string::npos ? text.size() : text.find('\n', i);
        else if (text.compare(i, 2, "/*") == 0)
            i = text.find("*/", i) == std::string::npos ? text.size() : text.find("*/", i) + 1;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return text.substr(open + 1, i - open - 1);
    }
    // An empty block accounts for nothing, so a handler whose braces do not close is listed as
    // silent.
    return std::string();
}

// A comment in the block of at least three words: a reason, not a marker.
bool HasReasonedComment(const std::string& block)
{
    // Each // line is a match of its own, so a reason spread over several lines needs three words
    // on at least one of them.
    static const std::regex comment(R"re((//[^\n]*|/\*[\s\S]*?\*/))re");
    for (std::sregex_iterator it(block.begin(), block.end(), comment), end; it != end; ++it)
    {
        // The two opening signs are cut off, and only words with two letters in a row count: \"a
        // destructor must not throw\" gives four, \"x\" gives none.
        std::istringstream words(it->str().substr(2));
        int count = 0;
        for (std::string word; words >> word;)
            if (std::regex_search(word, std::regex("[A-Za-z]{2,}")))
                ++count;
        if (count >= 3)
            return true;
    }
    return false;
}

bool Accounted(const std::string& block)
{
    // Only the bare throw; counts, as throwing a different exception would lose the caught one.
    // The bracket after the optional Query keeps longer names such as ReportCaughtLater from
    // passing as a report.
    static const std::regex rethrow(R"re(\bthrow\s*;)re");
    static const std::regex report(R"re(\bReportCaught(Query)?\s*\()re");
    return std::regex_search(block, report) || std::regex_search(block, rethrow) || HasReasonedComment(block);
}

// "name:line" of every catch-all handler of the text that is not accounted for.
std::vector<std::string> SilentCatches(const std::string& text, const std::string& name)
{
    // Static also because the iterator keeps a pointer to the expression, which must outlive the
    // loop.
    static const std::regex catchAll(R"re(catch\s*\(\s*\.\.\.\s*\)\s*\{)re");
    std::vector<std::string> silent;
    for (std::sregex_iterator it(text.begin(), text.end(), catchAll), end; it != end; ++it)
    {
        // The pattern ends with the brace, so the last matched character is where BlockAt has to
        // start.
        const size_t open = static_cast<size_t>(it->position() + it->length() - 1);
        if (!Accounted(BlockAt(text, open)))
        {
            const long line = std::count(text.begin(), text.begin() + it->position(), '\n') + 1;
            silent.push_back(name + ":" + std::to_string(line));
        }
    }
    return silent;
}

TEST(SilentCatches, TheCheckTellsASwallowedExceptionFromAnAccountedOne)
{
    struct Case
    {
        const char* text;
        bool silent;
    };
    // Tries the check on small texts first, since a flaw in it could let the scan below pass
    // unnoticed. The row with a brace in a string also has a long comment behind the handler,
    // which must not excuse it.
    const std::vector<Case> cases = {
        {"try { f(); } catch (...) {}", true},
        {"try { f(); } catch (...)\n{\n}\n", true},
        {"try { f(); } catch (...) { return -1; }", true},
        {"try { f(); } catch (...) { // x\n}", true},
        {"try { f(); } catch (...) { if (a) { b(); } }", true},
        {"try { f(); } catch (...) { s = \"}\"; } // the next run starts afresh", true},
        {"try { f(); } catch (...) { MyUtils::ReportCaught(\"update\"); }", false},
        {"try { f(); } catch (...) { kivra_db::ReportCaughtQuery(\"query\", sql); return false; }", false},
        {"try { f(); } catch (...) { ReportCaughtLater(); }", true},
        {"try { f(); } catch(...){ cleanup(); throw; }", false},
        {"try { f(); } catch (...)\n{\n    // The link is gone; the worker reports it once.\n}", false},
        {"try { f(); } catch (...) { /* a destructor must not throw */ }", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.silent, !SilentCatches(c.text, "case").empty()) << c.text;
}

TEST(SilentCatches, EveryCatchAllOfTheProgramReportsPassesOnOrSaysWhy)
{
    const fs::path src = fs::path(KIVRA_SOURCE_DIR) / "src";
    std::vector<std::string> silent;
    int handlers = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src))
    {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        // Counted apart from the silent ones, and without asking for a brace, so that the test can
        // tell a clean tree from one where nothing was read.
        static const std::regex catchAll(R"re(catch\s*\(\s*\.\.\.\s*\))re");
        handlers += static_cast<int>(
            std::distance(std::sregex_iterator(content.begin(), content.end(), catchAll), std::sregex_iterator()));
        const std::vector<std::string> found = SilentCatches(content, fs::relative(entry.path(), src).string());
        silent.insert(silent.end(), found.begin(), found.end());
    }
    EXPECT_GT(handlers, 10) << "the program's sources were not found";
    // Compared with an empty list instead of testing for emptiness, so that a failure prints the
    // file and line of each handler.
    EXPECT_EQ(std::vector<std::string>(), silent);
}

} // namespace
