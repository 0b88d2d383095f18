/*
 * Escapes text character by character, for the shell by quoting and for sed by backslashes.
 */
#include "ShellText.h"

#include <cstring>

namespace cvclientdrv
{

namespace
{
std::string EscapeEach(const std::string& text, const char* special)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text)
    {
        // A raw line break would end the sed command.
        if (c == '\n')
            out += "\\n";
        else
        {
            // strchr also finds the terminating zero, so a zero character is excluded first.
            if (c != '\0' && std::strchr(special, c))
                out += '\\';
            out += c;
        }
    }
    return out;
}
} // namespace

std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
    {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string SedPatternLiteral(const std::string& text)
{
    // Opening no bracket expression, a ']' stays literal without an escape.
    return EscapeEach(text, "\\.*[^$/");
}

std::string SedReplacementLiteral(const std::string& text)
{
    return EscapeEach(text, "\\&/");
}

} // namespace cvclientdrv
