// The fuzz targets log nowhere. The log manager would bring the framework with it (threads, the
// fatal-signal path and the machine-command seam), and an input is judged by what the code does
// with it, not by what it writes. These stand in for the free functions of kivra_sdl2::logman; the
// formatted ones still format, so that a message's arguments are checked like any other code.
#include "TLogManager.h"

#include <cstdarg>
#include <cstdio>

namespace kivra_sdl2::logman
{
namespace
{
int Format(const char* pText, va_list arguments)
{
    char text[1024];
    return std::vsnprintf(text, sizeof(text), pText, arguments) < 0 ? -1 : 0;
}
} // namespace

int WriteLog(std::string) { return 0; }
int WriteLog(TLogType, std::string) { return 0; }
int WriteLog(TLogType, uint64_t, std::string) { return 0; }

int WriteLog(TLogType, uint64_t, const char* pText, ...)
{
    va_list arguments;
    va_start(arguments, pText);
    const int result = Format(pText, arguments);
    va_end(arguments);
    return result;
}

int WriteColoredLog(uint8_t, TLogType, uint64_t, const char* pText, ...)
{
    va_list arguments;
    va_start(arguments, pText);
    const int result = Format(pText, arguments);
    va_end(arguments);
    return result;
}
} // namespace kivra_sdl2::logman
