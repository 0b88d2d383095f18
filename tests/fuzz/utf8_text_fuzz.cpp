// The UTF-8 and text helpers on any bytes: decoding character by character, letter case, XML
// entities, trimming, splitting, replacing, digits to words and hexadecimal conversions.
#include "FuzzCheck.h"
#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

void WalkCodePoints(const std::string& text)
{
    const char* at = text.c_str();
    const char* const terminator = at + text.size();
    // Stops at the first zero byte, as the renderer's callers do with C texts.
    while (*at != '\0')
    {
        const char* next = nullptr;
        // Following bytes are not checked for their pattern: any value may come out, but the
        // end never passes the terminating zero.
        MyUtils::GetUTF8CodePoint(at, &next);
        FUZZ_CHECK(next >= at && next <= terminator);
        at = next > at ? next : at + 1;
    }
}

void CheckCase(const std::string& text, bool flag)
{
    try
    {
        MyUtils::ToUppercase(text, flag);
        MyUtils::ToLowercase(text, flag);
    }
    catch (const std::out_of_range&)
    {
        FUZZ_CHECK(flag && text.empty());
    }
}

void CheckSplitAndReplace(const std::string& text, const std::string& delimiter, const std::string& to)
{
    const std::vector<std::string> pieces = MyUtils::string2vector(text, delimiter, false);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i)
        joined += (i ? delimiter : std::string()) + pieces[i];
    FUZZ_CHECK(delimiter.empty() || joined == text);
    MyUtils::string2vector(text, delimiter, true);

    std::string replaced = text;
    MyUtils::StringReplace(replaced, delimiter, delimiter);
    FUZZ_CHECK(replaced == text);
    MyUtils::StringReplace(replaced, delimiter, to);
}

void CheckNumbers(const std::string& text)
{
    char digits[100];
    const int count = MyUtils::ValidateNumber(text.c_str(), digits, sizeof(digits));
    FUZZ_CHECK(count >= 0 && count <= 99);
    char words[2048];
    MyUtils::NumberToText(digits, words, sizeof(words));
    MyUtils::NumberToText(text.c_str(), words, sizeof(words));

    unsigned char bytes[64];
    unsigned capacity = sizeof(bytes);
    FUZZ_CHECK(MyUtils::ASCIIHexToBinHex(text.c_str(), bytes, &capacity) == bytes);
    FUZZ_CHECK(capacity <= sizeof(bytes));
    char hex[2 * sizeof(bytes) + 1];
    unsigned length = capacity;
    FUZZ_CHECK(MyUtils::BinHexToASCIIHex(bytes, hex, sizeof(hex), &length) == hex);
    FUZZ_CHECK(length == 2 * capacity);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool flag = input.ConsumeBool();
    const std::string delimiter = input.ConsumeRandomLengthString(8);
    const std::string to = input.ConsumeRandomLengthString(8);
    const std::string text = input.ConsumeRemainingBytesAsString();

    WalkCodePoints(text);
    CheckCase(text, flag);

    std::string xml = text;
    MyUtils::UnescapeXml(xml);
    FUZZ_CHECK(xml.size() <= text.size());

    const std::string trimmed = MyUtils::trim(text);
    FUZZ_CHECK(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));

    CheckSplitAndReplace(text, delimiter, to);
    CheckNumbers(text);
    return 0;
}
