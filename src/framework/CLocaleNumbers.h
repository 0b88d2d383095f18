#pragma once
// Number conversions that always use the point as the decimal separator, whatever locale the
// process has switched to. Configuration values are stored and compared in this form.

#include <string>

namespace clocale
{
// strtod in the "C" locale; end receives the number of characters read (0 when none).
double StringToDouble(const std::string& text, size_t* end = nullptr, bool* outOfRange = nullptr);
// strtof in the "C" locale, with the same reporting.
float StringToFloat(const std::string& text, size_t* end = nullptr, bool* outOfRange = nullptr);
// Fixed notation with six decimal places ("5.000000").
std::string FixedSix(double value);
} // namespace clocale
