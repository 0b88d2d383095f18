/*
 * Reads numbers, picture names, XML and folder paths out of artwork descriptions. The functions
 * share no state and can be called in any order.
 */
#include "AssetFiles.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace AssetFiles
{
int LeadingInt(const char* text)
{
    if (!text)
        return 0;
    const long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, "3000000000" becomes INT_MAX instead of wrapping to a negative
    // number.
    return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool ParseXml(rapidxml::xml_document<>& document, char* text, std::string& why)
{
    try
    {
        // The parsed nodes point into text, so the buffer must outlive the document.
        document.parse<0>(text);
        return true;
    }
    catch (const rapidxml::parse_error& error)
    {
        why = std::string("not well-formed XML: ") + error.what() + " at byte " +
              std::to_string(error.where<char>() - text);
        return false;
    }
}

std::string FolderOf(const std::string& descriptionPath)
{
    const size_t slash = descriptionPath.rfind('/');
    // "fonts/a.fnt" has its slash at 5, so 6 characters remain: "fonts/".
    return slash == std::string::npos ? std::string() : descriptionPath.substr(0, slash + 1);
}
} // namespace AssetFiles
