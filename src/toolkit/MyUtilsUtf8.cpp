#include "MyUtilsUtf8.h"

#include "MyUtilsText.h"

#include <stdexcept>

namespace MyUtils
{
// Both maps are defined before the table that fills them, so they are constructed first.
std::map<std::string, std::string> ToUpperSpecialCharMap;
std::map<std::string, std::string> ToLowerSpecialCharMap;

TSpecialChars::TSpecialChars(const std::string& lower, const std::string& upper)
{
    ToUpperSpecialCharMap[lower] = upper;
    ToLowerSpecialCharMap[upper] = lower;
}

namespace
{
// A code point below U+0800 as its two UTF-8 bytes.
std::string TwoByteLetter(int codePoint)
{
    std::string s;
    s.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    s.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    return s;
}

// A run of lower-case letters from first to last in steps of step, each upper-cased by subtracting
// delta; a single letter whose partner lies elsewhere gives its partner as upper.
struct LetterRun
{
    int first;
    int last;
    int step;
    int delta;
};

const LetterRun kLetterRuns[] = {
    {0x00E0, 0x00F6, 1, 0x20}, {0x00F8, 0x00FE, 1, 0x20}, {0x00FF, 0x00FF, 1, 0x00FF - 0x0178},
    {0x0101, 0x0137, 2, 1},    {0x013A, 0x0148, 2, 1},    {0x014B, 0x0177, 2, 1},
    {0x017A, 0x017E, 2, 1},    {0x0183, 0x0185, 2, 1},    {0x0188, 0x0188, 1, 1},
    {0x018C, 0x018C, 1, 1},    {0x0192, 0x0192, 1, 1},    {0x0199, 0x0199, 1, 1},
    {0x01A1, 0x01A5, 2, 1},    {0x01A8, 0x01A8, 1, 1},    {0x01AD, 0x01AD, 1, 1},
    {0x01B0, 0x01B0, 1, 1},    {0x01B4, 0x01B6, 2, 1},    {0x01B9, 0x01B9, 1, 1},
    {0x01BD, 0x01BD, 1, 1},    {0x01CE, 0x01DC, 2, 1},    {0x01DF, 0x01EF, 2, 1},
    {0x01F5, 0x01F5, 1, 1},    {0x01F9, 0x021F, 2, 1},    {0x0223, 0x0233, 2, 1},
    {0x023C, 0x023C, 1, 1},    {0x0242, 0x0242, 1, 1},    {0x0249, 0x024F, 2, 1},
    {0x03B1, 0x03C1, 1, 0x20}, {0x03C3, 0x03CB, 1, 0x20}, {0x03D9, 0x03EF, 2, 1},
    {0x03F8, 0x03F8, 1, 1},    {0x03FB, 0x03FB, 1, 1},
};

std::vector<TSpecialChars> BuildLetterTable()
{
    std::vector<TSpecialChars> table;
    for (const LetterRun& run : kLetterRuns)
        for (int lower = run.first; lower <= run.last; lower += run.step)
            table.emplace_back(TwoByteLetter(lower), TwoByteLetter(lower - run.delta));
    return table;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes of the character at pos: its sequence length, one for a byte that begins no sequence, and
// never beyond the end of the text.
size_t CharacterBytes(const std::string& text, size_t pos)
{
    size_t length = static_cast<size_t>(utf8_strlen(text[pos]));
    if (length == 0)
        length = 1;
    return std::min(length, text.size() - pos);
}

// Rewrites the text from pos on: ASCII through ascii, multi-byte letters through the map, every other
// byte or sequence unchanged. limit bounds the position of the first byte of each character.
void ConvertCase(const std::string& input, size_t pos, size_t limit, char (*ascii)(char),
                 const std::map<std::string, std::string>& letters, std::string& result)
{
    while (pos < limit)
    {
        const unsigned char byte = static_cast<unsigned char>(input[pos]);
        if (byte < 0x80)
        {
            result.push_back(ascii(input[pos]));
            ++pos;
            continue;
        }
        const size_t length = CharacterBytes(input, pos);
        const std::string sequence = input.substr(pos, length);
        pos += length;
        auto found = letters.find(sequence);
        result += found != letters.end() ? found->second : sequence;
    }
}
} // namespace

const std::vector<TSpecialChars> SpecialChars = BuildLetterTable();

int utf8_strlen(char chr)
{
    const unsigned char c = static_cast<unsigned char>(chr);
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    if ((c & 0xFC) == 0xF8)
        return 5;
    if ((c & 0xFE) == 0xFC)
        return 6;
    return 0;
}

int GetUTF8CodePoint(const char* u, const char** end)
{
    if (!u)
    {
        if (end)
            *end = u;
        return -1;
    }
    const int length = utf8_strlen(u[0]);
    // The bytes of the sequence that are there: a terminating zero inside it ends the text.
    int present = length > 0 ? 1 : 0;
    while (present < length && u[present] != '\0')
        ++present;
    if (end)
        *end = u + present;
    if (length == 0 || present < length)
        return -1;

    const auto b = [u](int i) { return static_cast<int>(static_cast<unsigned char>(u[i])); };
    const int b0 = b(0);
    if (b0 < 0x80)
        return b0;
    if (b0 <= 0xDF)
        return (b0 - 0xC0) * 64 + (b(1) - 0x80);
    if (b0 == 0xED && (b(1) & 0xA0) == 0xA0)
        return -1;
    if (b0 <= 0xEF)
        return ((b0 - 0xE0) * 64 + (b(1) - 0x80)) * 64 + (b(2) - 0x80);
    if (b0 <= 0xF7)
        return (((b0 - 0xF0) * 64 + (b(1) - 0x80)) * 64 + (b(2) - 0x80)) * 64 + (b(3) - 0x80);
    return -1;
}

std::string ToUppercase(const std::string& Input, bool OnlyFirst)
{
    std::string result;
    if (OnlyFirst)
    {
        Input.at(0); // an empty text has no first character: std::out_of_range
        ConvertCase(Input, 0, 1, AsciiUpper, ToUpperSpecialCharMap, result);
    }
    else
    {
        ConvertCase(Input, 0, Input.size(), AsciiUpper, ToUpperSpecialCharMap, result);
    }
    return result;
}

std::string ToLowercase(const std::string& Input, bool SkipFirst)
{
    std::string result;
    size_t pos = 0;
    if (SkipFirst)
    {
        Input.at(0); // an empty text has no first character: std::out_of_range
        pos = CharacterBytes(Input, 0);
        result = Input.substr(0, pos);
    }
    ConvertCase(Input, pos, Input.size(), AsciiLower, ToLowerSpecialCharMap, result);
    return result;
}

void UnescapeXml(std::string& xml)
{
    StringReplace(xml, "&quot;", "\"");
    StringReplace(xml, "&apos;", "'");
    StringReplace(xml, "&amp;", "&");
    StringReplace(xml, "&lt;", "<");
    StringReplace(xml, "&gt;", ">");
}
} // namespace MyUtils
