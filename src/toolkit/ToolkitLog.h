#pragma once
// Where the toolkit's few warnings go. The toolkit lies below the framework and cannot call its log
// manager; the log manager connects itself here when it starts. Without a connected log (or while
// the program has no log) a warning goes nowhere.

#include <cstdarg>
#include <cstdint>
#include <string>

namespace MyUtils
{

using LogSink = void (*)(uint32_t level, const std::string& text);
void ConnectLog(LogSink sink);

// A printf-style text formatted (cut to 2047 characters) and handed to the connected log.
void WriteLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A printf-style text cut to 2047 characters; empty when the format is not valid.
std::string FormatLogText(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

} // namespace MyUtils
