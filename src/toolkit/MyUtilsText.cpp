/*
 * Formats numbers for display, spells digit strings as English words, converts between bytes and
 * hexadecimal text, and trims, splits and edits strings. The separators, grouping and currency
 * places are plain globals: UpdateLocale combines a base locale with the myseparators facet, which
 * reads them, and stores the result in user_locale. int2str, currency2string and, on request, dtos
 * print through user_locale, so UpdateLocale has to run before the configured separators appear.
 * Functions that fill a caller's text buffer cut what does not fit and still terminate it.
 */
#include "MyUtilsText.h"

#include "ToolkitLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace MyUtils
{
char decimal_separator = ',';
char thousand_separator = '.';
// Group sizes counted from the right, as numpunct expects; the last size repeats, so a lone 3
// gives 1.234.567.
char thousand_grouping[4] = {3, 0, 0, 0};
int currency_decimal_places = 2;
std::string baseLocaleName = "C";
// Until UpdateLocale runs, this is a copy of the global locale and knows nothing of the separators
// above.
std::locale user_locale;

namespace
{
constexpr char kDefaultDecimalSeparator = ',';
constexpr int kWarnLevel = 4;
} // namespace

char myseparators::do_decimal_point() const
{
    // A zero byte would end up inside the text: keep the default instead.
    return decimal_separator != '\0' ? decimal_separator : kDefaultDecimalSeparator;
}

// May return a zero byte; do_grouping then reports no groups, so that byte is not inserted into a
// number.
char myseparators::do_thousands_sep() const
{
    return thousand_separator;
}

std::string myseparators::do_grouping() const
{
    // Without a separator character there is nothing to put between the groups.
    if (thousand_separator == '\0')
        return std::string();
    // The bounded length lets all four bytes be used as group sizes without a terminating zero.
    return std::string(thousand_grouping, strnlen(thousand_grouping, sizeof(thousand_grouping)));
}

// Tries the requested locale, then the last one that worked, then the classic "C" locale, so
// user_locale is rebuilt even when a name is unknown.
void UpdateLocale(const std::string& baseLocale)
{
    if (decimal_separator == '\0')
    {
        WriteLog(kWarnLevel, "Empty decimal separator, keeping \"%c\"", kDefaultDecimalSeparator);
        decimal_separator = kDefaultDecimalSeparator;
    }

    std::locale base;
    try
    {
        base = std::locale(baseLocale.c_str());
        // Set only after the constructor succeeded: if it throws, the old name is still there for
        // the fallback below.
        baseLocaleName = baseLocale;
    }
    catch (const std::runtime_error&)
    {
        WriteLog(kWarnLevel, "Unknown locale \"%s\", keeping \"%s\"", baseLocale.c_str(), baseLocaleName.c_str());
        try
        {
            base = std::locale(baseLocaleName.c_str());
        }
        catch (const std::runtime_error&)
        {
            base = std::locale::classic();
            baseLocaleName = "C";
        }
    }
    // Only the number punctuation is replaced; the other facets still come from base.
    user_locale = std::locale(base, new myseparators());
}

std::string itos(long value)
{
    return std::to_string(value);
}

// Unlike itos, this inserts the thousand separators of user_locale, so the text suits display
// rather than parsing.
std::string int2str(int64_t val)
{
    std::ostringstream out;
    out.imbue(user_locale);
    out << val;
    return out.str();
}

int ClampDecimalPlaces(int places)
{
    return std::max(0, std::min(places, kMaxDecimalPlaces));
}

// With the default separators installed by UpdateLocale, 1234.5 at precision 2 gives "1.234,50".
// Without useLocale the stream keeps the program's global locale.
std::string dtos(double value, int precision, bool useLocale)
{
    std::ostringstream out;
    if (useLocale)
        out.imbue(user_locale);
    out << std::fixed << std::setprecision(ClampDecimalPlaces(precision)) << value;
    return out.str();
}

std::string currency2string(double value)
{
    return dtos(value, currency_decimal_places, true);
}

// An unsupported base yields an empty string, because the buffer version clears its result before
// checking the base.
std::string itoa(long val, int base)
{
    char result[kItoaBufferSize];
    return itoa(val, result, sizeof(result), base);
}

char* itoa(long val, char* Result, size_t ResultSize, int base)
{
    if (!Result || ResultSize == 0)
        return Result;
    // Clearing the whole buffer also supplies the terminator, since at most ResultSize - 1
    // characters are copied later.
    std::memset(Result, 0, ResultSize);
    if (base < 2 || base > 16)
        return Result;

    static const char digits[] = "0123456789abcdef";
    // Filled from its end: the digits of the magnitude, then the sign; the last byte stays zero.
    char work[kItoaBufferSize] = {};
    int pos = static_cast<int>(kItoaBufferSize) - 2;
    if (val == 0)
    {
        work[pos--] = '0';
    }
    else
    {
        // The magnitude in unsigned arithmetic, so the smallest value has one too.
        unsigned long magnitude = val < 0 ? 0UL - static_cast<unsigned long>(val) : static_cast<unsigned long>(val);
        while (magnitude != 0)
        {
            // Remainders come out lowest digit first, hence the backward fill: -255 in base 16
            // stores 'f', 'f', then '-', and reads "-ff".
            work[pos--] = digits[magnitude % static_cast<unsigned long>(base)];
            magnitude /= static_cast<unsigned long>(base);
        }
        if (val < 0)
            work[pos--] = '-';
    }
    const char* text = work + (pos + 1);
    // A short buffer keeps the leading characters and loses the last digits.
    std::memcpy(Result, text, std::min(std::strlen(text), ResultSize - 1));
    return Result;
}

// Halves go towards positive infinity: -2.5 with d = 0 becomes floor(-2.0) = -2, where std::round
// would give -3.
double round(double n, unsigned d)
{
    double scale = std::pow(10.0, static_cast<double>(d));
    return std::floor(scale * n + 0.5) / scale;
}

// amnt is not limited to 0..1; values outside extrapolate, so 10, 20 and 1.5 give 25.
float lerp(float start, float end, float amnt)
{
    return start + (end - start) * amnt;
}

// Only blanks are removed; tabs and line ends stay. A text of blanks alone becomes empty.
std::string trim(std::string str)
{
    size_t first = str.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    size_t last = str.find_last_not_of(' ');
    return str.substr(first, last - first + 1);
}

void trimString(std::string& str)
{
    str = trim(str);
}

std::vector<std::string> string2vector(const std::string& phrase, const std::string& delimiter,
                                       bool bDeleteEmptyEntries)
{
    std::vector<std::string> pieces;
    if (delimiter.empty())
    {
        pieces.push_back(phrase);
        return pieces;
    }
    size_t start = 0;
    for (size_t found = phrase.find(delimiter, start); found != std::string::npos;
         found = phrase.find(delimiter, start))
    {
        std::string piece = phrase.substr(start, found - start);
        if (!(piece.empty() && bDeleteEmptyEntries))
            pieces.push_back(piece);
        start = found + delimiter.size();
    }
    // The rest after the last delimiter is added even when empty, whatever the flag says, so the
    // result has at least one piece.
    pieces.push_back(phrase.substr(start));
    return pieces;
}

void StringReplace(std::string& str, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement containing from, such as "a"
    // by "aa", is not replaced again and the loop ends.
    for (size_t pos = str.find(from); pos != std::string::npos; pos = str.find(from, pos + to.size()))
        str.replace(pos, from.size(), to);
}

// Copies text into a caller buffer of size characters, cut to fit and always terminated.
static void CopyToBuffer(const std::string& text, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Copies the leading digits, stopping at the first other character, and returns how many were
// stored: "12a3" gives "12" and 2. A null number leaves an empty text and returns 0.
int ValidateNumber(const char* number, char* only_number, size_t only_number_size)
{
    constexpr size_t kMaxDigits = 99;
    std::string digits;
    for (const char* p = number; p && *p >= '0' && *p <= '9' && digits.size() < kMaxDigits; ++p)
        digits.push_back(*p);
    if (!only_number || only_number_size == 0)
        return 0;
    CopyToBuffer(digits, only_number, only_number_size);
    return static_cast<int>(std::min(digits.size(), only_number_size - 1));
}

namespace
{
const char* const kOnes[] = {"", "ONE ", "TWO ", "THREE ", "FOUR ", "FIVE ", "SIX ", "SEVEN ", "EIGHT ", "NINE "};
const char* const kTeens[] = {"TEN ",     "ELEVEN ",  "TWELVE ",    "THIRTEEN ", "FOURTEEN ",
                              "FIFTEEN ", "SIXTEEN ", "SEVENTEEN ", "EIGHTEEN ", "NINETEEN "};
const char* const kTens[] = {"", "", "TWENTY ", "THIRTY ", "FOURTY ", "FIFTY ", "SIXTY ", "SEVENTY ", "EIGHTY ", "NINETY "};
const char* const kScales[] = {"THOUNSAND ",      "MILLION ",       "BILLION ",           "TRILLION ",
                               "QUADRILLION ",    "QUINTILLION ",   "SEXTILLION ",        "SEPTILLION ",
                               "OCTILLION ",      "NONILLION ",     "DECILLION ",         "UNDECILLION ",
                               "DUODECILLION ",   "TREDECILLION ",  "QUATTUORDECILLION ", "QUINDECILLION ",
                               "SEXDECILLION ",   "SEPTENDECILLION ", "OCTODECILLION ",   "NOVEMDECILLION ",
                               "VIGINTILLION "};

// A digit character's value; anything else counts as a zero digit.
int DigitAt(const std::string& digits, size_t i)
{
    char c = i < digits.size() ? digits[i] : '0';
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Walks from the left in groups of three aligned to the right end. "12000" takes the teen branch
// for "12", then adds the first scale word; the all-zero last group adds nothing. Only exactly "0"
// gives the zero word, so "00" gives an empty text.
std::string SpellDigits(const std::string& digits)
{
    if (digits == "0")
        return "ZERO ";
    std::string words;
    bool groupHasDigit = false;
    const size_t count = digits.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The remainder by 3 gives the place within the group: 2 hundreds, 1 tens, 0 ones.
        const size_t toTheRight = count - i - 1;
        const int digit = DigitAt(digits, i);
        groupHasDigit = groupHasDigit || digit != 0;
        switch (toTheRight % 3)
        {
        case 2:
            if (digit != 0)
                words += std::string(kOnes[digit]) + "HUNDRED ";
            break;
        case 1:
            if (digit == 1)
            {
                // The teen word takes the ones digit with it.
                ++i;
                groupHasDigit = true;
                words += kTeens[DigitAt(digits, i)];
            }
            else
            {
                words += kTens[digit];
            }
            break;
        default:
            words += kOnes[digit];
            break;
        }
        // Computed again because the teen branch may have moved i on to the ones digit.
        const size_t rightOfGroup = count - i - 1;
        if (rightOfGroup % 3 == 0)
        {
            const size_t scale = rightOfGroup / 3;
            // A group of zeros gets no scale word, so 1000000 names only the millions. Groups
            // beyond the table are spelled without one.
            if (scale > 0 && groupHasDigit && scale <= sizeof(kScales) / sizeof(kScales[0]))
                words += kScales[scale - 1];
            groupHasDigit = false;
        }
    }
    return words;
}
} // namespace

void NumberToText(const char* only_number, char* outputString, size_t outputSize)
{
    CopyToBuffer(only_number ? SpellDigits(only_number) : std::string(), outputString, outputSize);
}

// HexLength is the capacity of pResult in bytes on entry and the number of bytes written on
// return. The buffers must not overlap: pairs are converted from last to first, which would
// overwrite characters still to be read.
unsigned char* ASCIIHexToBinHex(const char* pString, unsigned char* pResult, unsigned* HexLength)
{
    if (!pString || !pResult || !HexLength)
        return nullptr;
    auto nibble = [](char c) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        return static_cast<unsigned char>(c < 'A' ? c - '0' : c - 55);
    };
    // An odd last character is ignored: "ABC" yields the single byte 0xAB.
    const size_t pairs = std::min<size_t>(std::strlen(pString) / 2, *HexLength);
    for (size_t i = pairs; i-- > 0;)
        pResult[i] = static_cast<unsigned char>((nibble(pString[2 * i]) << 4) | (nibble(pString[2 * i + 1]) & 0x0F));
    *HexLength = static_cast<unsigned>(pairs);
    return pResult;
}

// DataLength changes its unit: bytes of Data on entry, characters written without the terminator
// on return.
char* BinHexToASCIIHex(const unsigned char* Data, char* pDestination, size_t DestinationSize, unsigned* DataLength)
{
    if (!Data || !pDestination || !DataLength || DestinationSize == 0)
        return nullptr;
    static const char hex[] = "0123456789ABCDEF";
    // Only whole bytes are written, with one place kept for the terminator: a destination of 6
    // holds two bytes as four characters.
    const size_t bytes = std::min<size_t>(*DataLength, (DestinationSize - 1) / 2);
    for (size_t i = 0; i < bytes; ++i)
    {
        pDestination[2 * i] = hex[Data[i] >> 4];
        pDestination[2 * i + 1] = hex[Data[i] & 0x0F];
    }
    pDestination[2 * bytes] = '\0';
    *DataLength = static_cast<unsigned>(2 * bytes);
    return pDestination;
}
} // namespace MyUtils
