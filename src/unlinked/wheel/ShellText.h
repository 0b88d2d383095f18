#pragma once
// Putting outside text into shell commands and sed expressions so that it is taken literally and
// can never change what the command does.

#include <string>

namespace cvclientdrv
{

// The text as one single-quoted word of a POSIX shell.
std::string ShellQuote(const std::string& text);
// The text as a sed basic regular expression (delimited by '/') that matches exactly it.
std::string SedPatternLiteral(const std::string& text);
// The text as a sed replacement (delimited by '/') that inserts exactly it.
std::string SedReplacementLiteral(const std::string& text);

} // namespace cvclientdrv
