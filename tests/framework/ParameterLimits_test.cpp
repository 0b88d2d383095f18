/*
 * Checks how a limit expression is parsed, how a value is accepted or corrected against it, and
 * how number text is classified. An expression is a row of blocks separated by "|", each a
 * comparator followed by a number or a quoted text. The parser does its work in the constructor
 * and reports bad blocks on standard output, so the tests capture that output around the
 * construction. Two tables drive most of the work: one compares what was kept and printed, the
 * other what Check returns for a value.
 */
#include "ParameterLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct ParseCase
{
    std::string expression;
    // Number of blocks that survive parsing; a bad block is dropped without taking its neighbours
    // along.
    size_t kept;
    // Also true when no block was kept, as with "" or "!5".
    bool onlyEquals;
    std::string printed; // what the parser reports on standard output
};

class LimitParsing : public testing::TestWithParam<ParseCase>
{
};

TEST_P(LimitParsing, KeepsGoodBlocksAndReportsBadOnes)
{
    const ParseCase& c = GetParam();
    // The capture has to start before the constructor, since the reports are printed there.
    testing::internal::CaptureStdout();
    ParameterLimits limits(c.expression);
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(limits.Limits().size(), c.kept);
    EXPECT_EQ(limits.HasAnyLimits(), c.kept > 0);
    EXPECT_EQ(limits.OnlyEquals(), c.onlyEquals);
    // The original text stays whole, dropped blocks included.
    EXPECT_EQ(limits.OriginalString(), c.expression);
    EXPECT_EQ(output, c.printed);
}

// The report quotes the whole expression first, while the detail names the part that failed: the
// block for a bad comparator, the argument after it for a bad type.
std::string Report(const std::string& expression, const std::string& detail)
{
    return "Error parsing limit <" + expression + ">! Details: " + detail + "\n";
}

// In "==5|<3" the first "=" is the comparator and "=5" is left as its argument, which is no
// number, so that block is dropped and "<3" remains: one block kept, not only equalities. A
// trailing "|" as in ">1|" yields an empty block and a report, whereas a wholly empty expression
// yields neither.
INSTANTIATE_TEST_SUITE_P(
    Expressions, LimitParsing,
    testing::Values(
        ParseCase{"", 0, true, ""}, ParseCase{">=1|<=10", 2, false, ""}, ParseCase{"=\"on\"|=\"off\"", 2, true, ""},
        ParseCase{"=5.|=0,5", 2, true, ""}, ParseCase{"=\"\"", 1, true, ""},
        ParseCase{"=|>5", 1, false, Report("=|>5", "Argument after comparator cannot be empty")},
        ParseCase{"!5", 0, true, Report("!5", "Unsupported comparator - !5")},
        ParseCase{"<\"a\"", 0, true, Report("<\"a\"", "Inappropriate comparator for string type - \"a\"")},
        ParseCase{">-5", 0, true, Report(">-5", "Unsupported limit type - -5")},
        ParseCase{"=.5", 0, true, Report("=.5", "Unsupported limit type - .5")},
        ParseCase{"=\"", 0, true, Report("=\"", "Missing closing quotes")},
        ParseCase{"=\"ab", 0, true, Report("=\"ab", "Missing closing quotes")},
        ParseCase{">1|", 1, false, Report(">1|", "Unsupported comparator - ")},
        ParseCase{"==5|<3", 1, false, Report("==5|<3", "Unsupported limit type - =5")}));

// Just the outer pair of quotes is removed; quotes inside the text belong to the value.
TEST(LimitParsing, TextLimitsLoseTheirQuotes)
{
    ParameterLimits limits("=\"say \"hi\"\"|>=2.5");
    ASSERT_EQ(limits.Limits().size(), 2u);
    EXPECT_EQ(limits.Limits()[0].Type, ParameterLimits::STRING);
    EXPECT_EQ(limits.Limits()[0].Value, "say \"hi\"");
    EXPECT_EQ(limits.Limits()[1].Type, ParameterLimits::FLOAT);
    EXPECT_EQ(limits.Limits()[1].CompareType, ParameterLimits::MIN_INCLUSIVE);
}

struct CheckCase
{
    std::string expression;
    std::string value;
    // Equal to the value if it is accepted, otherwise the text offered in its place.
    std::string result;
};

class LimitCheck : public testing::TestWithParam<CheckCase>
{
};

TEST_P(LimitCheck, AcceptsOrCorrects)
{
    const CheckCase& c = GetParam();
    testing::internal::CaptureStdout(); // the parser's reports are not the point here
    ParameterLimits limits(c.expression);
    // The text is thrown away, but the capture must be ended before the next case can start one.
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(limits.Check(c.value), c.result) << c.expression << " with " << c.value;
    // The two calls must agree: a value satisfies the limits exactly when Check hands it back
    // unchanged.
    EXPECT_EQ(limits.SatisfiesLimit(c.value), c.result == c.value);
}

// With "=20|<=10" the value 20 fails the range, but the first inclusive limit supplies the
// fallback "20", so it comes back unchanged. With "=3" the text "2,5" is read as 2, which differs
// from 3 and is corrected to "3"; with "=2" it passes and keeps its own text.
INSTANTIATE_TEST_SUITE_P(
    Values, LimitCheck,
    testing::Values(
        // A range: out-of-range numbers fall back to the first inclusive limit's text.
        CheckCase{">=1|<=10", "5", "5"}, CheckCase{">=1|<=10", "1", "1"}, CheckCase{">=1|<=10", "10", "10"},
        CheckCase{">=1|<=10", "0", "1"}, CheckCase{">=1|<=10", "11", "1"},
        // Text against numeric limits cannot be corrected, so it passes.
        CheckCase{">=1|<=10", "abc", "abc"}, CheckCase{">=1|<=10", "-5", "-5"}, CheckCase{">=1|<=10", "", ""},
        // Exclusive bounds have no fallback: the bound in six-decimal form.
        CheckCase{">5", "6", "6"}, CheckCase{">5", "5", "5.000000"}, CheckCase{">5", "4.5", "5.000000"},
        CheckCase{"<5", "7", "5.000000"}, CheckCase{"<5", "4,9", "4,9"}, CheckCase{">5|<10", "12", "10.000000"},
        // An equality after a range admits an exception; before it, it only serves as the fallback.
        CheckCase{"<=10|=20", "20", "20"}, CheckCase{"<=10|=20", "15", "10"}, CheckCase{"=20|<=10", "20", "20"},
        CheckCase{"=20|<=10", "5", "5"},
        // Text equalities.
        CheckCase{"=\"on\"|=\"off\"", "on", "on"}, CheckCase{"=\"on\"|=\"off\"", "off", "off"},
        CheckCase{"=\"on\"|=\"off\"", "yes", "on"}, CheckCase{"=\"on\"|=\"off\"", "ON", "on"},
        // A dropped block leaves the rest working.
        CheckCase{"=|>5", "6", "6"}, CheckCase{"=|>5", "3", "5.000000"},
        // Numbers compare by value, not by text; the comma ends the number.
        CheckCase{"=5", "05", "05"}, CheckCase{"=5.0", "5", "5"}, CheckCase{"=2", "2,5", "2,5"},
        CheckCase{"=3", "2,5", "3"},
        // Digit strings longer than 64 bits still compare by size.
        CheckCase{"<=10", "99999999999999999999", "10"},
        CheckCase{">=99999999999999999999", "5", "99999999999999999999"},
        // No limits: anything goes.
        CheckCase{"", "whatever", "whatever"}));

// Digits alone are an integer, and digits with one point or comma after them a float, even if
// nothing follows as in "5.". A sign, a leading space or separator, an exponent or a second point
// leaves the text undefined. That is why "-5" passes a numeric range as uncorrectable text.
TEST(NumberClassification, Table)
{
    struct
    {
        const char* text;
        ParameterLimits::LimitType type;
    } cases[] = {{"", ParameterLimits::UNDEFINED},     {"0", ParameterLimits::INTEGER},
                 {"123", ParameterLimits::INTEGER},    {"5.", ParameterLimits::FLOAT},
                 {"2,5", ParameterLimits::FLOAT},      {".5", ParameterLimits::UNDEFINED},
                 {"1.2.3", ParameterLimits::UNDEFINED}, {"-5", ParameterLimits::UNDEFINED},
                 {"+5", ParameterLimits::UNDEFINED},   {" 5", ParameterLimits::UNDEFINED},
                 {"1e3", ParameterLimits::UNDEFINED}};
    for (const auto& c : cases)
        EXPECT_EQ(ParameterLimits::ClassifyNumber(c.text), c.type) << "\"" << c.text << "\"";
}

} // namespace
