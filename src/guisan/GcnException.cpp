/*
 * Each constructor sets all four fields, so the getters have defined values to return even when
 * the raising statement named no origin.
 */
#include "GcnException.h"

namespace gcn
{

Exception::Exception() : mFunction("?"), mMessage(""), mFilename("?"), mLine(0) {}

Exception::Exception(const std::string& message) : mFunction("?"), mMessage(message), mFilename("?"), mLine(0) {}

Exception::Exception(const std::string& message, const std::string& function, const std::string& filename,
                     int line)
    : mFunction(function), mMessage(message), mFilename(filename), mLine(line)
{
}

} // namespace gcn
