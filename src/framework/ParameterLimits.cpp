/*
 * Parses a limit expression once into a list of limits and checks texts against it. The
 * constructor splits the expression at the bars and hands the blocks to ParseBlock, which throws
 * on a bad one; the constructor catches that and goes on. Check reads the value as a number where
 * it can, folds the limits into one verdict and, on failure, looks for a replacement.
 * ClassifyNumber decides for both sides whether a text counts as a number, so parsing and checking
 * agree.
 */
#include "ParameterLimits.h"

#include "CLocaleNumbers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
// A number read from a text that ClassifyNumber accepted. Digit strings too long for 64 bits are
// read as doubles, so they still compare by size.
struct Number
{
    bool IsInteger = false;
    long long Integer = 0;
    double Real = 0.0;
};

Number ReadNumber(const std::string& text, ParameterLimits::LimitType type)
{
    Number n;
    if (type == ParameterLimits::INTEGER)
    {
        // strtoll reports overflow only through errno, so it is cleared first; on ERANGE the code
        // falls through to the double reading and IsInteger stays false.
        errno = 0;
        long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (errno != ERANGE)
        {
            n.IsInteger = true;
            n.Integer = v;
            n.Real = static_cast<double>(v);
            return n;
        }
    }
    n.Real = clocale::StringToDouble(text);
    return n;
}

bool NumbersEqual(const Number& a, const Number& b)
{
    // Whole numbers are compared exactly: as doubles, 9007199254740993 and 9007199254740992 would
    // come out equal.
    if (a.IsInteger && b.IsInteger)
        return a.Integer == b.Integer;
    return a.Real == b.Real;
}

bool IsNumeric(ParameterLimits::LimitType type)
{
    return type == ParameterLimits::INTEGER || type == ParameterLimits::FLOAT;
}
} // namespace

ParameterLimits::LimitType ParameterLimits::ClassifyNumber(const std::string& text)
{
    if (text.empty())
        return UNDEFINED;
    int separators = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        // A separator is accepted once and not as the first character, so "1.5" and "5." are
        // FLOAT, while ".5", "1.2.3" and a signed "-5" are UNDEFINED.
        if ((c == '.' || c == ',') && i > 0 && ++separators == 1)
            continue;
        return UNDEFINED;
    }
    return separators == 0 ? INTEGER : FLOAT;
}

ParameterLimits::ParameterLimits(const std::string& expression) : mOriginalString(expression)
{
    if (!expression.empty())
    {
        size_t start = 0;
        while (true)
        {
            size_t bar = expression.find('|', start);
            std::string block = expression.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            try
            {
                ParseBlock(block);
            }
            catch (const std::exception& e)
            {
                std::printf("Error parsing limit <%s>! Details: %s\n", expression.c_str(), e.what());
            }
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
    }
    // Stays true when no block was accepted; Check then starts from a false verdict but finds no
    // replacement, and returns the value as it came.
    mOnlyEquals = true;
    for (const Limit& limit : mLimits)
        if (limit.CompareType != EQUAL)
            mOnlyEquals = false;
}

void ParameterLimits::ParseBlock(const std::string& block)
{
    Limit limit;
    size_t argumentStart = 1;
    char first = block.empty() ? '\0' : block[0];
    bool inclusive = block.size() > 1 && block[1] == '=';
    if (first == '=')
        limit.CompareType = EQUAL;
    else if (first == '<')
        limit.CompareType = inclusive ? MAX_INCLUSIVE : MAX;
    else if (first == '>')
        limit.CompareType = inclusive ? MIN_INCLUSIVE : MIN;
    else
        throw std::runtime_error("Unsupported comparator - " + block);
    // For ">=10" the argument starts at index 2, while after "=" it starts at 1, so "==5" leaves
    // "=5", which is refused.
    if (first != '=' && inclusive)
        argumentStart = 2;

    std::string argument = block.substr(argumentStart);
    if (argument.empty())
        throw std::runtime_error("Argument after comparator cannot be empty");
    if (argument[0] == '"')
    {
        if (argument.size() < 2 || argument.back() != '"')
            throw std::runtime_error("Missing closing quotes");
        if (limit.CompareType != EQUAL)
            throw std::runtime_error("Inappropriate comparator for string type - " + argument);
        limit.Type = STRING;
        limit.Value = argument.substr(1, argument.size() - 2);
    }
    else
    {
        limit.Type = ClassifyNumber(argument);
        if (limit.Type == UNDEFINED)
            throw std::runtime_error("Unsupported limit type - " + argument);
        limit.Value = argument;
    }
    mLimits.push_back(limit);
}

std::string ParameterLimits::Check(const std::string& value) const
{
    LimitType valueType = ClassifyNumber(value);
    bool valueIsText = valueType == UNDEFINED;
    Number number;
    if (!valueIsText)
        number = ReadNumber(value, valueType);

    // Equalities are joined with "or" and bounds with "and", from left to right, so the verdict
    // starts as false for equalities alone and as true once there is a bound. With ">=5|=0", the
    // value 0 fails the bound and is then let in by the equality.
    bool result = !mOnlyEquals;
    const std::string* fallback = nullptr;
    bool hasLower = false, hasUpper = false;
    double lower = 0.0, upper = 0.0;

    for (const Limit& limit : mLimits)
    {
        bool satisfied = false;
        // A numeric limit is not met by text: it stays unsatisfied and offers no replacement.
        if (!(IsNumeric(limit.Type) && valueIsText))
        {
            bool allowsEqual = (limit.CompareType & 1) != 0;
            bool equal = false;
            if (allowsEqual)
            {
                // The first limit that allows equality supplies the replacement: for ">=1|<=10"
                // the value "12" fails the upper bound and comes back as "1".
                if (!fallback)
                    fallback = &limit.Value;
                if (limit.Type == STRING)
                    equal = value == limit.Value;
                else
                    equal = NumbersEqual(number, ReadNumber(limit.Value, limit.Type));
            }
            if (limit.CompareType & 2)
            {
                lower = ReadNumber(limit.Value, limit.Type).Real;
                hasLower = true;
                satisfied = (equal && allowsEqual) || number.Real > lower;
            }
            else if (limit.CompareType & 4)
            {
                upper = ReadNumber(limit.Value, limit.Type).Real;
                hasUpper = true;
                satisfied = (equal && allowsEqual) || upper > number.Real;
            }
            else
            {
                satisfied = equal;
            }
        }
        if (limit.CompareType == EQUAL)
            result = result || satisfied;
        else
            result = result && satisfied;
    }

    if (result)
        return value;
    if (fallback)
        return *fallback;
    if (!valueIsText)
    {
        if (hasLower && !(number.Real > lower))
            return clocale::FixedSix(lower);
        if (hasUpper && !(number.Real < upper))
            return clocale::FixedSix(upper);
    }
    return value;
}
