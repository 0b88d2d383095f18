/*
 * Checks the UTF-8 decoder, the table-driven change of letter case and the XML unescaping of
 * MyUtils, with stress on malformed input. The decoder reports a bad sequence as -1 and sets an
 * end pointer that tells the caller how far to skip. The case functions must copy such bytes
 * unchanged and still reach the end of the text. Letters beyond ASCII change only through the pair
 * table, whose two maps must mirror each other.
 */
#include "MyUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace MyUtils;

namespace
{
// A text in a heap block of exactly its bytes plus the terminating zero, so that AddressSanitizer
// reports any read beyond it.
std::unique_ptr<char[]> ExactText(const std::string& bytes)
{
    std::unique_ptr<char[]> block(new char[bytes.size() + 1]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    return block;
}
} // namespace

TEST(Utf8, SequenceLengthFromTheFirstByte)
{
    struct Case
    {
        unsigned char byte;
        int length;
    };
    const std::vector<Case> cases = {{0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2},
                                     {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5},
                                     {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
    // Where char is signed, bytes from 0x80 up arrive as negative numbers, so the length must not
    // depend on the sign.
    for (const Case& c : cases)
        EXPECT_EQ(c.length, utf8_strlen(static_cast<char>(c.byte))) << std::hex << int(c.byte);
}

TEST(Utf8, CodePointAndEnd)
{
    struct Case
    {
        std::string bytes;
        int codePoint;
        size_t advance;
    };
    // A failure gives -1, and the advance says how much was recognised: the whole form for
    // surrogates and five or six bytes, only the bytes present when the text is cut short (E2 82
    // gives 2), and 0 for a byte that cannot begin a sequence.
    const std::vector<Case> cases = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3},          // just below the surrogates
        {"\xED\xA0\x80", -1, 3},              // an encoded surrogate
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", -1, 5},      // five-byte form: skipped whole
        {"\xFC\x84\x80\x80\x80\x80", -1, 6},  // six-byte form
        {"\x80", -1, 0},                      // lone continuation byte
        {"\xFE", -1, 0},
        {"\xE2\x82", -1, 2},                  // cut short by the end of the text
        {"\xF0\x9F", -1, 2},
        {"\xC3", -1, 1},
        {"\xF8\x88", -1, 2},
    };
    for (const Case& c : cases)
    {
        auto text = ExactText(c.bytes);
        const char* end = nullptr;
        EXPECT_EQ(c.codePoint, GetUTF8CodePoint(text.get(), &end)) << c.bytes;
        EXPECT_EQ(text.get() + c.advance, end) << c.bytes;
        // The end pointer is optional; leaving it out must not change the code point.
        EXPECT_EQ(c.codePoint, GetUTF8CodePoint(text.get()));
    }
}

TEST(Utf8, WalkingATextEndsAtItsEnd)
{
    auto text = ExactText("a\xC3\xA9\x80\xE2\x82\xAC\xE2\x82");
    std::vector<int> codePoints;
    const char* p = text.get();
    while (*p)
    {
        const char* next = nullptr;
        codePoints.push_back(GetUTF8CodePoint(p, &next));
        // A lone continuation byte leaves next at p. Without the forced step of one byte the loop
        // would stay on the 0x80 for ever.
        p = next > p ? next : p + 1;
    }
    EXPECT_EQ((std::vector<int>{'a', 0xE9, -1, 0x20AC, -1}), codePoints);
}

TEST(LetterCase, TableHoldsTheTwoHundredAndTwoPairs)
{
    // Equal sizes of list and maps show that no letter occurs twice on either side, as a duplicate
    // key would make a map smaller.
    EXPECT_EQ(202u, SpecialChars.size());
    EXPECT_EQ(202u, ToUpperSpecialCharMap.size());
    EXPECT_EQ(202u, ToLowerSpecialCharMap.size());
    for (const auto& pair : ToUpperSpecialCharMap)
    {
        // Both letters of a pair take two bytes, so exchanging them never changes the length of a
        // text.
        EXPECT_EQ(2u, pair.first.size());
        EXPECT_EQ(2u, pair.second.size());
        auto back = ToLowerSpecialCharMap.find(pair.second);
        // ASSERT leaves the test here, because the next line must not dereference the end
        // iterator.
        ASSERT_NE(ToLowerSpecialCharMap.end(), back);
        EXPECT_EQ(pair.first, back->second);
    }
}

TEST(LetterCase, EveryRunOfTheTable)
{
    // The first and last letter of every run, and neighbours that are not in it.
    struct Case
    {
        const char* lower;
        const char* upper;
    };
    // The distance between the cases varies by run: 0x20 for U+00E0 and U+00C0, one for U+0101 and
    // U+0100, while U+00FF has its capital far away at U+0178. U+0131 is paired with U+0130 and
    // not with the ASCII I.
    const std::vector<Case> pairs = {
        {"\u00E0", "\u00C0"}, {"\u00F6", "\u00D6"}, {"\u00F8", "\u00D8"}, {"\u00FE", "\u00DE"},
        {"\u00FF", "\u0178"}, {"\u0101", "\u0100"}, {"\u0131", "\u0130"}, {"\u0137", "\u0136"},
        {"\u013A", "\u0139"}, {"\u0148", "\u0147"}, {"\u014B", "\u014A"}, {"\u0177", "\u0176"},
        {"\u017A", "\u0179"}, {"\u017E", "\u017D"}, {"\u0183", "\u0182"}, {"\u0185", "\u0184"},
        {"\u0188", "\u0187"}, {"\u018C", "\u018B"}, {"\u0192", "\u0191"}, {"\u0199", "\u0198"},
        {"\u01A1", "\u01A0"}, {"\u01A5", "\u01A4"}, {"\u01A8", "\u01A7"}, {"\u01AD", "\u01AC"},
        {"\u01B0", "\u01AF"}, {"\u01B4", "\u01B3"}, {"\u01B6", "\u01B5"}, {"\u01B9", "\u01B8"},
        {"\u01BD", "\u01BC"}, {"\u01CE", "\u01CD"}, {"\u01DC", "\u01DB"}, {"\u01DF", "\u01DE"},
        {"\u01EF", "\u01EE"}, {"\u01F5", "\u01F4"}, {"\u01F9", "\u01F8"}, {"\u021F", "\u021E"},
        {"\u0223", "\u0222"}, {"\u0233", "\u0232"}, {"\u023C", "\u023B"}, {"\u0242", "\u0241"},
        {"\u0249", "\u0248"}, {"\u024F", "\u024E"}, {"\u03B1", "\u0391"}, {"\u03C1", "\u03A1"},
        {"\u03C3", "\u03A3"}, {"\u03CB", "\u03AB"}, {"\u03D9", "\u03D8"}, {"\u03EF", "\u03EE"},
        {"\u03F8", "\u03F7"}, {"\u03FB", "\u03FA"},
    };
    for (const Case& c : pairs)
    {
        EXPECT_EQ(c.upper, ToUppercase(c.lower, false)) << c.lower;
        EXPECT_EQ(c.lower, ToLowercase(c.upper, false)) << c.upper;
    }

    // Letters outside the table are never changed, in either direction.
    const std::vector<const char*> unchanged = {
        "\u00DF", "\u00F7", "\u00D7", "\u0138", "\u0149", "\u03C2", "\u03AC",
        "\u03CE", "\u0436", "\u0416", "\u1E9E", "\u20AC", "\u00AA", "\u00BA",
    };
    // U+00F7 and U+00D7, the division and multiplication signs, lie 0x20 apart in the middle of
    // the Latin letters, so a plain range rule would turn one into the other.
    for (const char* letter : unchanged)
    {
        EXPECT_EQ(letter, ToLowercase(letter, false)) << letter;
        EXPECT_EQ(letter, ToUppercase(letter, false)) << letter;
    }
}

TEST(LetterCase, WholeTexts)
{
    struct Case
    {
        std::string input;
        bool upper;
        // Means something different in each direction: ToUppercase returns the first character
        // alone, raised (\"ab\" gives \"A\"), while ToLowercase keeps the first character as it is
        // and lowers the rest.
        bool flag;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"stra\u00DFe", true, false, "STRA\u00DFE"},
        {"\u010D\u0161\u017E", true, false, "\u010C\u0160\u017D"},
        {"\u03C2\u03C3", true, false, "\u03C2\u03A3"},
        {"\u00C0\u00C9\u00CE", false, false, "\u00E0\u00E9\u00EE"},
        {"\u0131", true, false, "\u0130"},
        {"\u0130", false, false, "\u0131"},
        {"Hello, World 42!", true, false, "HELLO, WORLD 42!"},
        {"Hello, World 42!", false, false, "hello, world 42!"},
        {"", true, false, ""},
        {"", false, false, ""},
        {"\u00E9a", true, true, "\u00C9"},
        {"ab", true, true, "A"},
        {"\u00C9COLE", false, true, "\u00C9cole"},
        {"\u0416\u0416", false, true, "\u0416\u0416"},
    };
    for (const Case& c : cases)
    {
        std::string got = c.upper ? ToUppercase(c.input, c.flag) : ToLowercase(c.input, c.flag);
        EXPECT_EQ(c.expected, got) << c.input;
    }
}

TEST(LetterCase, InvalidBytesAreCopiedAndTheTextEnds)
{
    struct Case
    {
        std::string input;
        std::string upper;
        std::string lower;
    };
    // The literals are split after \\x80 because a following b would be read as another hex digit.
    // The text with a zero inside needs its explicit length of 3, or it would end after the a.
    const std::vector<Case> cases = {
        {"a\x80" "b", "A\x80" "B", "a\x80" "b"},             // lone continuation byte
        {"\xFF\xFEz", "\xFF\xFEZ", "\xFF\xFEz"},               // bytes that begin nothing
        {"ab\xC3", "AB\xC3", "ab\xC3"},                        // cut short at the end
        {"x\xE2\x82", "X\xE2\x82", "x\xE2\x82"},
        {"\xF8\x88\x80", "\xF8\x88\x80", "\xF8\x88\x80"},
        {std::string("a\0b", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.upper, ToUppercase(c.input, false));
        EXPECT_EQ(c.lower, ToLowercase(c.input, false));
    }
    // An invalid first byte counts as a first character of its own: it is kept when lowering the
    // rest, and is the whole result when only the first character is raised.
    EXPECT_EQ("\x80" "ab", ToLowercase("\x80" "AB", true));
    EXPECT_EQ("\xC3", ToLowercase("\xC3", true));
    EXPECT_EQ("\x80", ToUppercase("\x80" "a", true));
}

TEST(LetterCase, FirstCharacterFlagsOnAnEmptyTextThrow)
{
    // Without the flag an empty text gives an empty result; with it there is no first character to
    // take, so callers must rule out empty texts.
    EXPECT_THROW(ToUppercase("", true), std::out_of_range);
    EXPECT_THROW(ToLowercase("", true), std::out_of_range);
}

TEST(LetterCase, NotTheCLibrarysCase)
{
    // Whatever the process locale says, only the program's own table applies.
    const char* previous = setlocale(LC_ALL, nullptr);
    // Copied, because the next setlocale call may overwrite the text behind the returned pointer.
    std::string saved = previous ? previous : "C";
    if (setlocale(LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ("\u0436", ToLowercase("\u0436", false));
    EXPECT_EQ("\u0436", ToUppercase("\u0436", false));
    EXPECT_EQ("I", ToUppercase("i", false));
    // The locale belongs to the whole process, so later tests would otherwise run under the
    // changed one.
    setlocale(LC_ALL, saved.c_str());
}

TEST(Xml, PredefinedEntities)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // The result of &amp; is read again for the other entities, so &amp;lt; ends as <, but not for
    // &amp; itself: &amp;amp; loses only one level. Unknown names and a bare ampersand stay.
    const std::vector<Case> cases = {
        {"&quot;a&quot; &apos;b&apos; &lt;c&gt; d&amp;e", "\"a\" 'b' <c> d&e"},
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&amp;"},
        {"&unknown; &", "&unknown; &"},
        {"", ""},
    };
    // Taken by value, since UnescapeXml rewrites its argument in place and the table is const.
    for (Case c : cases)
    {
        UnescapeXml(c.in);
        EXPECT_EQ(c.out, c.in);
    }
}
