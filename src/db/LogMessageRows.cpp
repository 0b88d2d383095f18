#include "LogMessageRows.h"

#include "MyUtilsText.h"

#include <cmath>

namespace
{
constexpr size_t kRowCharacters = 130;
constexpr size_t kLongWordPiece = 128;
constexpr double kMaxMergedRow = 2 * kRowCharacters;
const char* const kContinued = "\xCB\x87"; // U+02C7 CARON
const char* const kContinues = "^";

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        if (!IsContinuationByte(c))
            ++count;
    return count;
}

std::string CollapseSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' '))
            out += c;
    return out;
}

// Characters of words joined by single spaces.
double JoinedLength(const std::vector<std::string>& words)
{
    size_t length = words.empty() ? 0 : words.size() - 1;
    for (const std::string& word : words)
        length += CharacterCount(word);
    return static_cast<double>(length);
}

// The word itself, or its pieces of at most 128 characters joined to their neighbours by "-".
std::vector<std::string> CutLongWord(const std::string& word)
{
    if (CharacterCount(word) <= kLongWordPiece)
        return {word};
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < word.size())
    {
        size_t end = start, characters = 0;
        while (end < word.size() && characters < kLongWordPiece)
        {
            ++end;
            while (end < word.size() && IsContinuationByte(word[end]))
                ++end;
            ++characters;
        }
        pieces.push_back((start == 0 ? "" : "-") + word.substr(start, end - start) + "-");
        start = end;
    }
    return pieces;
}
} // namespace

std::vector<std::string> SplitLogMessage(const std::string& message)
{
    if (message.empty())
        return {};
    const std::string text = CollapseSpaces(message);
    const std::vector<std::string> words = MyUtils::string2vector(text, " ", true);
    const double length = static_cast<double>(CharacterCount(text));
    const double rowCount = std::ceil(length / kRowCharacters);
    const double share = (length - static_cast<double>(words.size()) + 1) / rowCount;

    // Each row takes words until the next one would take it over its share.
    std::vector<std::vector<std::string>> rows(1);
    double count = 0;
    for (const std::string& word : words)
    {
        for (const std::string& piece : CutLongWord(word))
        {
            double pieceLength = static_cast<double>(CharacterCount(piece));
            if (!rows.back().empty() && count + pieceLength > share)
            {
                rows.emplace_back();
                count = 0;
            }
            rows.back().push_back(piece);
            count += pieceLength;
        }
    }

    // The message has ceil(length / 130) rows; rows found beyond that join the last one, as long
    // as it stays within twice the row width (a database row has room for no more).
    const size_t wanted = static_cast<size_t>(rowCount);
    while (rows.size() > wanted && wanted > 0)
    {
        std::vector<std::string>& last = rows[wanted - 1];
        const std::vector<std::string>& extra = rows[wanted];
        if (JoinedLength(last) + 1 + JoinedLength(extra) > kMaxMergedRow)
            break;
        last.insert(last.end(), extra.begin(), extra.end());
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(wanted));
    }

    std::vector<std::string> out;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        std::string row = r > 0 ? kContinued : "";
        for (size_t w = 0; w < rows[r].size(); ++w)
            row += (w > 0 ? " " : "") + rows[r][w];
        if (r + 1 < rows.size())
            row += kContinues;
        out.push_back(row);
    }
    return out;
}
