/*
 * Converts text to numbers and back in one shared "C" locale object, which is passed to the
 * parsing calls and set for the calling thread alone while formatting.
 */
#include "CLocaleNumbers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace
{
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

template <typename T, typename Convert>
T Read(const std::string& text, size_t* end, bool* outOfRange, Convert convert)
{
    const char* begin = text.c_str();
    char* stop = nullptr;
    // A successful conversion does not reset errno, so an old ERANGE would be reported as this
    // call's.
    errno = 0;
    T value = convert(begin, &stop, CLocale());
    if (end)
        *end = static_cast<size_t>(stop - begin);
    if (outOfRange)
        *outOfRange = errno == ERANGE;
    return value;
}
} // namespace

namespace clocale
{
double StringToDouble(const std::string& text, size_t* end, bool* outOfRange)
{
    return Read<double>(text, end, outOfRange, strtod_l);
}

float StringToFloat(const std::string& text, size_t* end, bool* outOfRange)
{
    return Read<float>(text, end, outOfRange, strtof_l);
}

std::string FixedSix(double value)
{
    locale_t previous = uselocale(CLocale());
    // The longest finite double needs 317 characters, sign and six decimals included, plus the
    // terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    uselocale(previous);
    return buffer;
}
} // namespace clocale
