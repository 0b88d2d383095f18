// The number and money formatters with any separators, grouping and decimal places, and itoa in
// any base: texts stay short, carry no zero byte, and itoa reads back to its value.
#include "FuzzCheck.h"
#include "MyUtilsText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The longest a fixed-point text of a double can be: 309 whole digits, their separators, a sign,
// the separator and the decimals.
constexpr size_t kLongestNumber = 2 * 309 + 2 + MyUtils::kMaxDecimalPlaces;

void CheckText(const std::string& text)
{
    FUZZ_CHECK(text.size() <= kLongestNumber);
    FUZZ_CHECK(text.find('\0') == std::string::npos || MyUtils::thousand_separator == '\0');
}

void CheckItoa(long value, int base)
{
    const std::string text = MyUtils::itoa(value, base);
    if (base < 2 || base > 16)
    {
        FUZZ_CHECK(text.empty());
        return;
    }
    errno = 0;
    char* end = nullptr;
    const long back = std::strtol(text.c_str(), &end, base);
    FUZZ_CHECK(errno == 0 && *end == '\0' && back == value);

    char small[8];
    MyUtils::itoa(value, small, sizeof(small), base);
    FUZZ_CHECK(std::strlen(small) < sizeof(small));
    FUZZ_CHECK(text.compare(0, std::strlen(small), small) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    MyUtils::decimal_separator = input.ConsumeIntegral<char>();
    MyUtils::thousand_separator = input.ConsumeIntegral<char>();
    for (char& group : MyUtils::thousand_grouping)
        group = input.ConsumeIntegral<char>();
    MyUtils::currency_decimal_places = input.ConsumeIntegral<int>();
    const int precision = input.ConsumeIntegral<int>();
    const int base = input.ConsumeIntegralInRange<int>(0, 17);
    const int64_t whole = input.ConsumeIntegral<int64_t>();
    const double value = input.ConsumeFloatingPoint<double>();
    MyUtils::UpdateLocale("C");

    CheckText(MyUtils::currency2string(value));
    CheckText(MyUtils::dtos(value, precision, true));
    CheckText(MyUtils::dtos(value, precision, false));
    CheckText(MyUtils::int2str(whole));
    FUZZ_CHECK(MyUtils::itos(static_cast<long>(whole)) == std::to_string(whole));
    CheckItoa(static_cast<long>(whole), base);
    return 0;
}
