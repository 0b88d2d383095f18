/*
 * Formats warnings into a fixed stack buffer and passes them to one sink function held in an
 * atomic pointer.
 */
#include "ToolkitLog.h"

#include <atomic>
#include <cstdio>

namespace MyUtils
{

namespace
{
std::atomic<LogSink> gLogSink{nullptr};
} // namespace

void ConnectLog(LogSink sink) { gLogSink = sink; }

void WriteLog(uint32_t level, const char* format, ...)
{
    // Loaded once, so a sink disconnected meanwhile cannot become null between the test and the
    // call.
    const LogSink sink = gLogSink.load();
    if (sink == nullptr || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatLogText(format, args);
    va_end(args);
    sink(level, text);
}

std::string FormatLogText(const char* format, va_list args)
{
    char buffer[2048];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    return written < 0 ? std::string() : std::string(buffer);
}

} // namespace MyUtils
