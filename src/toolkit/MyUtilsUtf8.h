#pragma once
// UTF-8 primitives, letter case by the program's own table of accented Latin and Greek letters,
// and the five predefined XML entities.

#include <map>
#include <string>
#include <vector>

namespace MyUtils
{
// Lower-case letter (its UTF-8 bytes) to upper-case letter, and the reverse. Filled before main
// runs and never changed afterwards.
extern std::map<std::string, std::string> ToUpperSpecialCharMap;
extern std::map<std::string, std::string> ToLowerSpecialCharMap;

// One pair of the letter table; constructing it enters the pair in both maps.
struct TSpecialChars
{
    TSpecialChars(const std::string& lower, const std::string& upper);
};

// The letter table: 202 pairs of two-byte letters.
extern const std::vector<TSpecialChars> SpecialChars;

// Length of the sequence that a byte begins: 1 to 6, or 0 for a byte that begins none.
int utf8_strlen(char chr);

// The code point of the character at u, or -1 (a byte that begins no sequence, an encoded
// surrogate, a five- or six-byte form, or a sequence cut short by the terminating zero). When end is
// given it is set past the sequence, never past the terminating zero.
int GetUTF8CodePoint(const char* u, const char** end = nullptr);

// Upper-cases ASCII letters and the letters of the table. With OnlyFirst the result is the first
// character alone (an empty Input throws std::out_of_range).
std::string ToUppercase(const std::string& Input, bool OnlyFirst);
// Lower-cases ASCII letters and the letters of the table. With SkipFirst the first character keeps
// its case (an empty Input throws std::out_of_range).
std::string ToLowercase(const std::string& Input, bool SkipFirst);

// Replaces &quot; &apos; &amp; &lt; &gt; in that order, each in one pass.
void UnescapeXml(std::string& xml);
} // namespace MyUtils
