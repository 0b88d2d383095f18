/*
 * Checks the text helpers: number and currency formats, rounding, conversion between numbers and
 * text, trimming, splitting, replacing and hex digits. The format functions depend on global
 * settings and on a locale that UpdateLocale builds from them, so the fixture puts these back
 * before each of its tests. Separators and grouping take effect through UpdateLocale, while the
 * number of decimals is read at each call. Several tests give a function a buffer that is too
 * small, to pin down where it cuts and that it still writes the terminator.
 */
#include "MyUtils.h"
#include "TLogManager.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace MyUtils;

namespace
{
// Every test starts from the program's default number format and the classic locale, as before
// start-up has called UpdateLocale.
class NumberFormat : public ::testing::Test
{
protected:
    // The settings are globals that the tests overwrite, so all of them are set again here,
    // user_locale included; otherwise a test would see the locale built by the one before it.
    void SetUp() override
    {
        decimal_separator = ',';
        thousand_separator = '.';
        // The first byte is the group size, three digits, and the zeros end the list. It is a
        // number, not the character "3".
        std::memcpy(thousand_grouping, "\3\0\0\0", 4);
        currency_decimal_places = 2;
        baseLocaleName = "C";
        user_locale = std::locale::classic();
        mLog.Init(mFolder / "format.log");
    }

    void TearDown() override { mLog.Destroy(); }

    // Declared before mLog and so destroyed after it, which keeps the folder there for as long as
    // the log manager exists.
    TempDir mFolder;
    kivra_sdl2::TLogManager mLog;
};

// A separator of value 0 could end up inside a std::string, where it is hard to see in printed
// output.
bool HasZeroByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}
} // namespace

TEST_F(NumberFormat, DefaultFormatTable)
{
    // Has to come before the table, whose entries are formatted while it is being built.
    UpdateLocale("C");
    struct Case
    {
        std::string got;
        std::string expected;
    };
    // dtos leaves exact halves on the even digit: 2.5 gives "2" and 0.125 gives "0.12", unlike
    // MyUtils::round. 999.999 carries into a new group. INT64_MIN is listed because its positive
    // value doesn't fit the type.
    const std::vector<Case> cases = {
        {currency2string(1234567.891), "1.234.567,89"},
        {currency2string(-1234.5), "-1.234,50"},
        {currency2string(12), "12,00"},
        {currency2string(999.999), "1.000,00"},
        {currency2string(0), "0,00"},
        {dtos(1234567.891, 2, false), "1234567.89"},
        {dtos(2.5, 0, true), "2"},
        {dtos(0.125, 2, false), "0.12"},
        {int2str(1234567), "1.234.567"},
        {int2str(-1000), "-1.000"},
        {int2str(999), "999"},
        {int2str(INT64_MIN), "-9.223.372.036.854.775.808"},
        {itos(-1234567), "-1234567"},
        {itos(LONG_MAX), "9223372036854775807"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.got);
}

TEST_F(NumberFormat, ClassicRulesUntilTheLocaleIsBuilt)
{
    // The fixture has set "," and ".", but without UpdateLocale they have no effect: the classic
    // locale writes a point and no groups.
    EXPECT_EQ("1234.50", currency2string(1234.5));
    EXPECT_EQ("1234567", int2str(1234567));
}

TEST_F(NumberFormat, OtherSeparatorsGroupingAndDecimals)
{
    struct Case
    {
        char decimal;
        char thousand;
        const char* grouping;
        int decimals;
        std::string money;  // currency2string(1234567.891)
        std::string number; // int2str(1234567)
    };
    // Groups are counted from the right, so size 4 turns 1234567 into "123.4567". With 0 decimals
    // the amount is rounded up to 1.234.568, while int2str gets the whole number and ends in 567.
    const std::vector<Case> cases = {
        {'.', ',', "\3", 2, "1,234,567.89", "1,234,567"},
        {',', ' ', "\3", 3, "1 234 567,891", "1 234 567"},
        {',', '.', "\4", 2, "123.4567,89", "123.4567"},
        {',', '.', "", 2, "1234567,89", "1234567"},     // group size 0: no grouping
        {',', '\0', "\3", 2, "1234567,89", "1234567"},  // empty thousands separator: no grouping
        {',', '.', "\3", 0, "1.234.568", "1.234.567"},
    };
    for (const Case& c : cases)
    {
        decimal_separator = c.decimal;
        thousand_separator = c.thousand;
        // Clearing first and copying at most size minus one leaves a zero at the end, so nothing
        // of the previous case remains in the grouping.
        std::memset(thousand_grouping, 0, sizeof(thousand_grouping));
        std::strncpy(thousand_grouping, c.grouping, sizeof(thousand_grouping) - 1);
        currency_decimal_places = c.decimals;
        UpdateLocale("C");
        std::string money = currency2string(1234567.891);
        std::string number = int2str(1234567);
        EXPECT_EQ(c.money, money) << c.money;
        EXPECT_EQ(c.number, number) << c.number;
        EXPECT_FALSE(HasZeroByte(money));
        EXPECT_FALSE(HasZeroByte(number));
    }
}

TEST_F(NumberFormat, DecimalPlacesAreClampedToTheirRange)
{
    UpdateLocale("C");
    struct Case
    {
        int places;
        std::string money; // currency2string(1234.5)
        std::string plain; // dtos(0.5, places, false)
    };
    // Values above 6 act as 6 and negative ones as 0, so an absurd setting can't ask for millions
    // of digits. With 0 places, 1234.5 and 0.5 are halves and go to the even 1234 and 0.
    const std::vector<Case> cases = {
        {6, "1.234,500000", "0.500000"},
        {7, "1.234,500000", "0.500000"},
        {100000000, "1.234,500000", "0.500000"},
        {INT_MAX, "1.234,500000", "0.500000"},
        {-1, "1.234", "0"},
        {INT_MIN, "1.234", "0"},
    };
    for (const Case& c : cases)
    {
        // Takes effect without another UpdateLocale, unlike the separators.
        currency_decimal_places = c.places;
        EXPECT_EQ(c.money, currency2string(1234.5)) << c.places;
        EXPECT_EQ(c.plain, dtos(0.5, c.places, false)) << c.places;
    }
    EXPECT_EQ(kMaxDecimalPlaces, ClampDecimalPlaces(INT_MAX));
    EXPECT_EQ(0, ClampDecimalPlaces(-3));
}

TEST_F(NumberFormat, EmptyDecimalSeparatorKeepsTheDefault)
{
    decimal_separator = '\0';
    UpdateLocale("C");
    // The global itself is put back, not just the locale built from it.
    EXPECT_EQ(',', decimal_separator);
    EXPECT_EQ("Empty decimal separator, keeping \",\"", kivra_sdl2::logman::GetLastLog());
    std::string money = currency2string(1234.5);
    EXPECT_EQ("1.234,50", money);
    EXPECT_FALSE(HasZeroByte(money));
}

TEST_F(NumberFormat, UnknownLocaleKeepsThePreviousOneAndDoesNotThrow)
{
    // Needs a system that knows this locale; otherwise the name would be refused like the one
    // below and "C" would stay.
    UpdateLocale("C.utf8");
    EXPECT_EQ("C.utf8", baseLocaleName);
    decimal_separator = '.';
    thousand_separator = ',';
    // The name is outside text: it must reach the log as it stands, never as a format.
    EXPECT_NO_THROW(UpdateLocale("xx_%s%n.utf8"));
    EXPECT_EQ("C.utf8", baseLocaleName);
    EXPECT_EQ("Unknown locale \"xx_%s%n.utf8\", keeping \"C.utf8\"", kivra_sdl2::logman::GetLastLog());
    // The separators given with the failed call still apply.
    EXPECT_EQ("1,234.50", currency2string(1234.5));
}

TEST_F(NumberFormat, LocaleKeepsWhatItReadAtFirstUse)
{
    UpdateLocale("C");
    // Uses the locale once before the separator changes; the next result shows that changing the
    // global alone does nothing until UpdateLocale runs again.
    EXPECT_EQ("1.234", int2str(1234));
    thousand_separator = '\'';
    EXPECT_EQ("1.234", int2str(1234));
    UpdateLocale("C");
    EXPECT_EQ("1'234", int2str(1234));
}

TEST(Rounding, HalvesGoUpwards)
{
    struct Case
    {
        double n;
        unsigned d;
        double expected;
    };
    // Halves go towards the larger number, not away from zero: 2.5 gives 3 but -2.5 gives -2. The
    // call is qualified because the C library has a round of its own.
    for (const Case& c : std::vector<Case>{{0.125, 2, 0.13}, {-2.5, 0, -2.0}, {2.5, 0, 3.0}, {1.2345, 3, 1.235},
                                           {-1.005, 1, -1.0}, {7.0, 0, 7.0}})
        EXPECT_DOUBLE_EQ(c.expected, MyUtils::round(c.n, c.d)) << c.n << " to " << c.d;
    EXPECT_FLOAT_EQ(15.0f, lerp(10.0f, 20.0f, 0.5f));
    EXPECT_FLOAT_EQ(10.0f, lerp(10.0f, 20.0f, 0.0f));
    // The factor isn't limited to the range 0 to 1: 10 + (20 - 10) * 1.5 = 25.
    EXPECT_FLOAT_EQ(25.0f, lerp(10.0f, 20.0f, 1.5f));
}

TEST(Itoa, TextInEveryBase)
{
    struct Case
    {
        long val;
        int base;
        std::string expected;
    };
    // The expected texts assume a long of 64 bits. LONG_MIN is tried in several bases because its
    // positive value doesn't fit a long. 2^40 is 4^20, hence a 1 and 20 zeros in base 4.
    const std::vector<Case> cases = {
        {-255, 16, "-ff"},
        {0, 2, "0"},
        {10, 10, "10"},
        {255, 2, "11111111"},
        {LONG_MAX, 16, "7fffffffffffffff"},
        {LONG_MIN, 10, "-9223372036854775808"},
        {35, 16, "23"},
        // Bases 2-4 need more than 30 digits from 2^30 (base 2) upwards: none is dropped.
        {1L << 30, 2, "1" + std::string(30, '0')},
        {-(1L << 40), 4, "-1" + std::string(20, '0')},
        {LONG_MAX, 2, std::string(63, '1')},
        {LONG_MIN, 2, "-1" + std::string(63, '0')},
        {LONG_MIN, 3, "-2021110011022210012102010021220101220222"},
        {5, 1, ""},  // outside 2-16
        {5, 17, ""}, // outside 2-16
        {5, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, itoa(c.val, c.base)) << c.val << " base " << c.base;
}

TEST(Itoa, BufferIsCutToItsSizeAndTerminated)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    // The size includes the terminator: 5 leaves room for the sign and the first three digits, and
    // buffer[5] is the first byte that must stay untouched.
    EXPECT_EQ(buffer, itoa(-1234567890L, buffer, 5, 10));
    EXPECT_STREQ("-123", buffer);
    EXPECT_EQ('x', buffer[5]);

    char wide[40];
    std::memset(wide, 'x', sizeof(wide));
    itoa(42, wide, sizeof(wide), 10);
    EXPECT_STREQ("42", wide);
    // The rest of the buffer is filled with zeros, not just the one byte behind the number.
    for (char c : std::string(wide + 2, sizeof(wide) - 2))
        EXPECT_EQ('\0', c);

    char untouched = 'x';
    // With size 0 there isn't even room for a terminator, so nothing may be written.
    itoa(42, &untouched, 0, 10);
    EXPECT_EQ('x', untouched);
}

TEST(TextHelpers, TrimOnlyBlanks)
{
    struct Case
    {
        std::string in;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"\ta\t", "\ta\t"},
                                           {" x", "x"}, {"x ", "x"}, {"x", "x"}})
    {
        EXPECT_EQ(c.expected, trim(c.in)) << '[' << c.in << ']';
        // The copying and the in-place version must agree on every case; tabs are kept by both.
        std::string inPlace = c.in;
        trimString(inPlace);
        EXPECT_EQ(c.expected, inPlace);
    }
}

TEST(TextHelpers, SplitKeepsTheRemainder)
{
    using V = std::vector<std::string>;
    struct Case
    {
        std::string phrase;
        std::string delimiter;
        bool deleteEmpty;
        V expected;
    };
    // deleteEmpty drops empty parts that a delimiter ends, but the text behind the last delimiter
    // is added even when empty: "a,," gives "a" and "". Code that counts parts has to allow for
    // that last one.
    const std::vector<Case> cases = {
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,b", ",", true, {"a", "b"}},
        {"a,b,", ",", false, {"a", "b", ""}},
        {"a,b,", ",", true, {"a", "b", ""}},
        {"", ",", true, {""}},
        {"abc", ",", true, {"abc"}},
        {",a", ",", true, {"a"}},
        {"a,,", ",", true, {"a", ""}},
        {"REMOTE_CONTROL;", ";", true, {"REMOTE_CONTROL", ""}},
        {"a::b:c", "::", false, {"a", "b:c"}},
        {"a b", "", false, {"a b"}}, // an empty delimiter splits nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, string2vector(c.phrase, c.delimiter, c.deleteEmpty)) << c.phrase;
}

TEST(TextHelpers, ReplaceNeverRevisitsInsertedText)
{
    struct Case
    {
        std::string str, from, to, expected;
    };
    // In the first case the search goes on behind the inserted "aa"; if it looked there again, it
    // would find "a" without end.
    const std::vector<Case> cases = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"abab", "ab", "ab", "abab"},
        {"x.log.txt", ".log", "", "x.txt"},
        {"abc", "", "z", "abc"}, // an empty search text changes nothing
        {"abc", "d", "z", "abc"},
        {"a-b-c", "-", "", "abc"},
    };
    // Copied, not taken by reference, because StringReplace changes str in place and the table is
    // const.
    for (Case c : cases)
    {
        StringReplace(c.str, c.from, c.to);
        EXPECT_EQ(c.expected, c.str);
    }
}

TEST(DigitTexts, ValidateNumberCopiesLeadingDigits)
{
    char out[100];
    EXPECT_EQ(3, ValidateNumber("123abc456", out, sizeof(out)));
    EXPECT_STREQ("123", out);
    EXPECT_EQ(0, ValidateNumber("x1", out, sizeof(out)));
    EXPECT_STREQ("", out);

    const std::string many(150, '7');
    char big[200];
    // The buffer has room for all 150 digits, yet 99 are copied: the function has a limit of its
    // own besides the buffer size.
    EXPECT_EQ(99, ValidateNumber(many.c_str(), big, sizeof(big)));
    EXPECT_EQ(std::string(99, '7'), big);

    char small[4];
    EXPECT_EQ(3, ValidateNumber("123456", small, sizeof(small)));
    EXPECT_STREQ("123", small);
}

TEST(DigitTexts, NumberToTextWords)
{
    struct Case
    {
        std::string digits;
        std::string expected;
    };
    // Digits are read in groups of three from the right, and a group of zeros adds nothing:
    // "5010015" is 5, 010 and 015. A lone "0" gives a word, but "000" gives none. Every word is
    // followed by a blank, the last one too.
    const std::vector<Case> cases = {
        {"0", "ZERO "},
        {"000", ""},
        {"7", "SEVEN "},
        {"19", "NINETEEN "},
        {"20", "TWENTY "},
        {"40", "FOURTY "},
        {"110", "ONE HUNDRED TEN "},
        {"305", "THREE HUNDRED FIVE "},
        {"12000", "TWELVE THOUNSAND "},
        {"1000001", "ONE MILLION ONE "},
        {"1000000000", "ONE BILLION "},
        {"5010015", "FIVE MILLION TEN THOUNSAND FIFTEEN "},
        {"0042", "FOURTY TWO "},
        {"1" + std::string(15, '0'), "ONE QUADRILLION "},
        {"1" + std::string(63, '0'), "ONE VIGINTILLION "},
        {"999" + std::string(63, '0'), "NINE HUNDRED NINETY NINE VIGINTILLION "},
    };
    char out[512];
    for (const Case& c : cases)
    {
        NumberToText(c.digits.c_str(), out, sizeof(out));
        EXPECT_EQ(c.expected, out) << c.digits;
    }

    // Five letters and the terminator fill it exactly, so the blank after the word is cut off.
    char small[6];
    NumberToText("305", small, sizeof(small));
    EXPECT_STREQ("THREE", small);
}

TEST(HexTexts, BytesAndHexDigits)
{
    unsigned char bytes[4] = {};
    // Goes in as the room in bytes and comes back as the number of bytes written, so it must be
    // set again before each call.
    unsigned length = sizeof(bytes);
    EXPECT_EQ(bytes, ASCIIHexToBinHex("0aFF7c", bytes, &length));
    EXPECT_EQ(3u, length);
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0xFF, bytes[1]);
    EXPECT_EQ(0x7C, bytes[2]);
    EXPECT_EQ(0, bytes[3]);

    unsigned char one[1] = {};
    unsigned capacity = 1;
    ASCIIHexToBinHex("1234", one, &capacity);
    EXPECT_EQ(1u, capacity);
    EXPECT_EQ(0x12, one[0]);

    const unsigned char data[] = {0x0A, 0xFF};
    char hex[8];
    // Here the count goes in as bytes to convert and comes back as hex digits written, without the
    // terminator.
    unsigned count = 2;
    EXPECT_EQ(hex, BinHexToASCIIHex(data, hex, sizeof(hex), &count));
    EXPECT_STREQ("0AFF", hex);
    EXPECT_EQ(4u, count);

    // Two bytes would need four digits and a terminator, five in all. Only whole bytes are
    // written, so the result is "0A" with one place left over, not "0AF".
    char tight[4];
    count = 2;
    BinHexToASCIIHex(data, tight, sizeof(tight), &count);
    EXPECT_STREQ("0A", tight);
    EXPECT_EQ(2u, count);

    // Must still be 1 at the end: a call refused for a null pointer or a size of 0 doesn't touch
    // the count.
    unsigned none = 1;
    EXPECT_EQ(nullptr, ASCIIHexToBinHex(nullptr, bytes, &none));
    EXPECT_EQ(nullptr, ASCIIHexToBinHex("00", nullptr, &none));
    EXPECT_EQ(nullptr, ASCIIHexToBinHex("00", bytes, nullptr));
    EXPECT_EQ(nullptr, BinHexToASCIIHex(nullptr, hex, sizeof(hex), &none));
    EXPECT_EQ(nullptr, BinHexToASCIIHex(data, nullptr, sizeof(hex), &none));
    EXPECT_EQ(nullptr, BinHexToASCIIHex(data, hex, 0, &none));
    EXPECT_EQ(nullptr, BinHexToASCIIHex(data, hex, sizeof(hex), nullptr));
    EXPECT_EQ(1u, none);
}
