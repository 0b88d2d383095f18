// Splitting one log message into the rows of the database log.
#include "LogMessageRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kMark = "\xCB\x87";  // U+02C7, the continuation mark

// n characters of short words ("abcd abcd ..."), cut to exactly n.
std::string ShortWords(size_t n)
{
    std::string text;
    while (text.size() < n)
        text += "abcd ";
    text.resize(n);
    if (text.back() == ' ')
        text.back() = 'x';
    return text;
}

std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

size_t Characters(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The rows without their marks, joined again by single spaces.
std::string Rejoined(const std::vector<std::string>& rows)
{
    std::string text;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string row = rows[r];
        if (r > 0) {
            EXPECT_EQ(row.compare(0, kMark.size(), kMark), 0) << "row " << r << " lacks the mark";
            row.erase(0, kMark.size());
        }
        if (r + 1 < rows.size()) {
            EXPECT_EQ(row.back(), '^') << "row " << r << " lacks the ^";
            row.pop_back();
        }
        text += (r > 0 ? " " : "") + row;
    }
    return text;
}

TEST(LogMessageRows, EmptyMessageGivesNoRow)
{
    EXPECT_TRUE(SplitLogMessage("").empty());
}

// Messages of plain words: the rows give back the message (runs of spaces made single), carry
// their marks, stay valid UTF-8 and near the row width.
TEST(LogMessageRows, RowsOfPlainWords)
{
    const struct {
        const char* name;
        std::string message;
        std::string expected;  // the message with single spaces
        size_t rows;
    } cases[] = {
        {"one character", "x", "x", 1},
        {"130 characters", ShortWords(130), ShortWords(130), 1},
        {"131 characters", ShortWords(131), ShortWords(131), 2},
        {"260 characters", ShortWords(260), ShortWords(260), 2},
        {"261 characters", ShortWords(261), ShortWords(261), 3},
        {"double spaces", "a  b   c    d", "a b c d", 1},
        {"quotes stay", "it's \"quoted\" 'text'", "it's \"quoted\" 'text'", 1},
        {"multi-byte words", Repeat("héllo wörld ", 20) + "ĉ", Repeat("héllo wörld ", 20) + "ĉ", 2},
        {"130 multi-byte characters", Repeat("éé ", 43) + "é", Repeat("éé ", 43) + "é", 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows = SplitLogMessage(c.message);
        EXPECT_EQ(rows.size(), c.rows) << c.name;
        EXPECT_EQ(Rejoined(rows), c.expected) << c.name;
        for (const std::string& row : rows) {
            EXPECT_TRUE(ValidUtf8(row)) << c.name;
            EXPECT_LE(Characters(row), 2u * 130u) << c.name;
        }
    }
}

TEST(LogMessageRows, OneRowHasNoMarks)
{
    std::string message = ShortWords(130);
    EXPECT_EQ(SplitLogMessage(message), std::vector<std::string>{message});
}

TEST(LogMessageRows, SecondRowOf131CharactersCarriesTheMark)
{
    std::vector<std::string> rows = SplitLogMessage(ShortWords(131));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].back(), '^');
    EXPECT_EQ(rows[1].compare(0, 2, kMark), 0);
    EXPECT_NE(rows[1].back(), '^');
}

// A word of more than 128 characters is cut into pieces of 128, each followed by "-" and each
// but the first also preceded by "-"; multi-byte characters are never split.
TEST(LogMessageRows, LongWordsAreCutBetweenCharacters)
{
    const struct {
        const char* name;
        std::string word;
        std::vector<size_t> pieceCharacters;  // characters of each piece without its dashes
    } cases[] = {
        {"128 characters stay whole", std::string(128, 'a'), {128}},
        {"129 characters", std::string(129, 'b'), {128, 1}},
        {"300 characters", std::string(300, 'c'), {128, 128, 44}},
        {"300 two-byte characters", Repeat("é", 300), {128, 128, 44}},
        {"three-byte characters", Repeat("€", 200), {128, 72}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows = SplitLogMessage("start " + c.word + " end");
        std::string joined = Rejoined(rows);
        if (c.pieceCharacters.size() == 1) {
            EXPECT_EQ(joined, "start " + c.word + " end") << c.name;
            continue;
        }
        std::string expected = "start";
        size_t offset = 0;
        for (size_t p = 0; p < c.pieceCharacters.size(); ++p) {
            size_t begin = offset;
            for (size_t n = 0; n < c.pieceCharacters[p]; ++n) {
                ++offset;
                while (offset < c.word.size() && (static_cast<unsigned char>(c.word[offset]) & 0xC0) == 0x80)
                    ++offset;
            }
            expected += std::string(" ") + (p > 0 ? "-" : "") + c.word.substr(begin, offset - begin) + "-";
        }
        expected += " end";
        EXPECT_EQ(joined, expected) << c.name;
        for (const std::string& row : rows)
            EXPECT_TRUE(ValidUtf8(row)) << c.name;
    }
}

TEST(LogMessageRows, VeryLongMessageKeepsRowsBounded)
{
    std::string message = Repeat(std::string(500, 'w') + " tiny ", 20);
    std::vector<std::string> rows = SplitLogMessage(message);
    EXPECT_GT(rows.size(), 40u);
    for (const std::string& row : rows)
        EXPECT_LE(Characters(row), 2u * 130u);
}

TEST(LogMessageRows, OnlySpaces)
{
    // One space stays one (empty) word.
    EXPECT_EQ(SplitLogMessage("    "), std::vector<std::string>{""});
}

}  // namespace
