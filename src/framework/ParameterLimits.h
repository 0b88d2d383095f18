#pragma once
// The limit expression of a configuration value: blocks separated by "|", each a comparator
// ("=", "<", "<=", ">", ">=") and an argument (a decimal number or a quoted text), for example
// ">=1|<=10" or "=\"on\"|=\"off\"".

#include <string>
#include <vector>

class ParameterLimits
{
public:
    enum LimitType
    {
        UNDEFINED = 0,
        STRING = 1,
        INTEGER = 2,
        FLOAT = 3
    };

    // Bit 1: equality allowed; bit 2: lower bound; bit 4: upper bound.
    enum Compare
    {
        EQUAL = 1,
        MIN = 2,
        MIN_INCLUSIVE = 3,
        MAX = 4,
        MAX_INCLUSIVE = 5
    };

    struct Limit
    {
        LimitType Type = UNDEFINED;
        std::string Value; // a text limit without its quotes
        Compare CompareType = EQUAL;
    };

    ParameterLimits() = default;
    // Parses the expression. Never throws: a bad block is printed and left out.
    explicit ParameterLimits(const std::string& expression);

    bool HasAnyLimits() const { return !mLimits.empty(); }
    const std::string& OriginalString() const { return mOriginalString; }
    const std::vector<Limit>& Limits() const { return mLimits; }
    bool OnlyEquals() const { return mOnlyEquals; }

    // The value itself when it satisfies the limits or cannot be corrected, else the corrected value.
    std::string Check(const std::string& value) const;
    bool SatisfiesLimit(const std::string& value) const { return Check(value) == value; }

    // How a limit argument or a checked value reads as a number: INTEGER (digits only), FLOAT (digits
    // with one "." or "," that is not the first character) or UNDEFINED (not a number).
    static LimitType ClassifyNumber(const std::string& text);

private:
    void ParseBlock(const std::string& block);

    std::string mOriginalString;
    std::vector<Limit> mLimits;
    bool mOnlyEquals = false;
};
