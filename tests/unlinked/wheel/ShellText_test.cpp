// Quoting outside text for the controller's shell and for sed, checked by running the real tools.

#include "ShellText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace cvclientdrv;

namespace
{
// Runs a command with sh and returns its standard output.
std::string RunShell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "<popen failed>";
    char buffer[256];
    size_t n;
    // Each block is appended with its length, so the output needs no terminating zero.
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// Among these are characters special to the shell, to a sed pattern or to a sed replacement, a
// text that looks like an option and one that looks like a printf format.
const char* const kNastyTexts[] = {"plain",         "it's",         "a b  c",       "$(echo pwned)", "`id`",
                                   "semi;colon",    "back\\slash",  "star*.[ch]",   "^anchor$",     "a/b/c",
                                   "amp&ersand",    "quote\"d",     "-n",           "%s %d",        "tab\there"};
} // namespace

TEST(ShellText, QuotedTextReachesTheCommandAsOneLiteralWord)
{
    // printf repeats its format for each argument, so the bar shows where words end: "a b  c"
    // split up would print "a|b|c|".
    for (const char* text : kNastyTexts)
        EXPECT_EQ(RunShell("printf '%s|' " + ShellQuote(text)), std::string(text) + "|") << text;
}

TEST(ShellText, SedLiteralsMatchAndInsertExactlyTheText)
{
    for (const char* text : kNastyTexts)
    {
        const std::string expression = "s/" + SedPatternLiteral(text) + "/[" + SedReplacementLiteral(text) + "]/";
        // With x and y around it, "^anchor$" is found only if ^ and $ have lost their meaning as
        // anchors.
        const std::string input = std::string("x") + text + "y";
        EXPECT_EQ(RunShell("printf '%s\\n' " + ShellQuote(input) + " | sed -e " + ShellQuote(expression)),
                  std::string("x[") + text + "]y\n")
            << text;
    }
}

TEST(ShellText, PatternDoesNotMatchWhatItOnlyResembles)
{
    // An unescaped dot would match "abc" too, and both lines would become X.
    const std::string expression = "s/" + SedPatternLiteral("a.c") + "/X/";
    EXPECT_EQ(RunShell("printf 'abc\\na.c\\n' | sed -e " + ShellQuote(expression)), "abc\nX\n");
}
