// The splitter of log messages into database rows on any text: every row fits the log column, and
// a message gives rows exactly when it is not empty.
#include "FuzzCheck.h"
#include "LogMessageRows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// LOG.LOG_MESSAGE is VARCHAR(1000) in characters.
constexpr size_t kColumnCharacters = 1000;

size_t Characters(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> rows = SplitLogMessage(message);
    FUZZ_CHECK(rows.empty() == message.empty());
    for (const std::string& row : rows)
        FUZZ_CHECK(Characters(row) <= kColumnCharacters);
    return 0;
}
