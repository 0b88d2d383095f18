#pragma once
// Numbers to text, money texts in the program's number format, and small text helpers.

#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

namespace MyUtils
{
// The process-wide number format. Set them before UpdateLocale: the locale reads them through its
// facet, and a locale keeps what it read at its first use.
extern char decimal_separator;    // "," by default; 0 (an empty setting) falls back to ","
extern char thousand_separator;   // "." by default; 0 (an empty setting) means no grouping
extern char thousand_grouping[4]; // group sizes from the right, zero-terminated; 3 by default
extern int currency_decimal_places;
extern std::string baseLocaleName; // the system locale the formatting locale is built on
extern std::locale user_locale;    // the formatting locale of int2str, dtos and currency2string

// Number punctuation that answers the format globals above.
class myseparators : public std::numpunct<char>
{
public:
    myseparators() : std::numpunct<char>(std::size_t(0)) {}

protected:
    char do_decimal_point() const override;
    char do_thousands_sep() const override;
    std::string do_grouping() const override;
};

// Rebuilds user_locale on the named system locale with the program's separators. An unknown name
// is logged and the previous base locale is kept.
void UpdateLocale(const std::string& baseLocale);

// The most decimal places a number or money text has; more (or fewer than 0) are clamped.
constexpr int kMaxDecimalPlaces = 6;
// places held to 0 .. kMaxDecimalPlaces.
int ClampDecimalPlaces(int places);

// Plain decimal text, no grouping, independent of the number format.
std::string itos(long value);
// Decimal text in the formatting locale (separators and grouping).
std::string int2str(int64_t val);
// Fixed-point text with exactly precision decimals (clamped to 0 .. kMaxDecimalPlaces), in the
// formatting locale when useLocale is set.
std::string dtos(double value, int precision, bool useLocale);
// Money text: currency_decimal_places decimals (clamped likewise) in the formatting locale.
std::string currency2string(double value);

// Room for the longest text of itoa: 64 binary digits, a sign and the terminating zero.
constexpr size_t kItoaBufferSize = 66;
// Text of val in base 2 to 16 (lower-case digits, no prefix); another base gives an empty text.
std::string itoa(long val, int base);
// The same into Result, which holds ResultSize characters; a longer text is cut, always terminated.
char* itoa(long val, char* Result, size_t ResultSize, int base);

// n rounded to d decimals, halves upwards.
double round(double n, unsigned d);
float lerp(float start, float end, float amnt);

// The text without leading and trailing blanks (the space character only).
std::string trim(std::string str);
void trimString(std::string& str);
// The pieces between occurrences of delimiter; the remainder after the last one is always kept.
std::vector<std::string> string2vector(const std::string& phrase, const std::string& delimiter,
                                       bool bDeleteEmptyEntries);
// Replaces every from by to, never searching inserted text again. An empty from changes nothing.
void StringReplace(std::string& str, const std::string& from, const std::string& to);

// Copies the leading decimal digits of number into only_number (at most 99, cut to fit its size,
// always terminated); returns the number of digits copied.
int ValidateNumber(const char* number, char* only_number, size_t only_number_size);
// Spells a text of decimal digits as upper-case English words into outputString (cut to fit).
void NumberToText(const char* only_number, char* outputString, size_t outputSize);

// Reads pairs of hexadecimal digits into bytes; *HexLength is the capacity of pResult on entry and
// the number of bytes stored on return. Null when an argument is null.
unsigned char* ASCIIHexToBinHex(const char* pString, unsigned char* pResult, unsigned* HexLength);
// Writes the bytes as upper-case hexadecimal digits and a terminating zero into pDestination, which
// holds DestinationSize characters; *DataLength is the byte count on entry and the number of digits
// written on return. Null when an argument is null or nothing fits.
char* BinHexToASCIIHex(const unsigned char* Data, char* pDestination, size_t DestinationSize,
                       unsigned* DataLength);
} // namespace MyUtils
