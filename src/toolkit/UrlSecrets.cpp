/*
 * Cuts an address into a head, a query and a fragment, masks the first two by separate rules and
 * joins the pieces again in their old order. The helpers work on copies, so the caller's text is
 * left as it was.
 */
#include "UrlSecrets.h"

#include <algorithm>
#include <cctype>

namespace MyUtils
{

namespace
{

const char* const MASK = "***";
const char* const SECRET_NAME_PARTS[] = {"pass", "pwd", "token", "key", "secret"};

bool IsSecretName(std::string name)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative char values,
    // which UTF-8 bytes may be.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* part : SECRET_NAME_PARTS)
        if (name.find(part) != std::string::npos)
            return true;
    return false;
}

// "user:password@" up to the last "@" before the query: the password becomes the mask.
std::string MaskUserInfo(const std::string& head, size_t hostStart)
{
    const size_t at = head.rfind('@');
    if (at == std::string::npos || at < hostStart)
        return head;
    const size_t colon = head.find(':', hostStart);
    if (colon == std::string::npos || colon > at)
        return head;
    return head.substr(0, colon + 1) + MASK + head.substr(at);
}

// "a=1&password=x&b" : the values of secret parameters become the mask.
std::string MaskQuery(const std::string& query)
{
    std::string masked;
    size_t start = 0;
    for (;;)
    {
        const size_t end = query.find('&', start);
        const std::string item = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The first "=" ends the name, so "token=a=b" becomes "token=***".
        const size_t equals = item.find('=');
        if (equals != std::string::npos && IsSecretName(item.substr(0, equals)))
            masked += item.substr(0, equals + 1) + MASK;
        else
            masked += item;
        if (end == std::string::npos)
            return masked;
        masked += '&';
        start = end + 1;
    }
}

} // namespace

std::string MaskUrlSecrets(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return address;
    const size_t hostStart = scheme + 3;
    const size_t queryStart = address.find_first_of("?#", hostStart);
    const std::string head = address.substr(0, queryStart);
    std::string masked = MaskUserInfo(head, hostStart);
    if (queryStart == std::string::npos)
        return masked;
    // When "#" comes first, a later "?" is part of the fragment and starts no query.
    if (address[queryStart] == '#')
        return masked + address.substr(queryStart);
    const size_t fragment = address.find('#', queryStart);
    const std::string query =
        address.substr(queryStart + 1, fragment == std::string::npos ? std::string::npos : fragment - queryStart - 1);
    masked += "?" + MaskQuery(query);
    if (fragment != std::string::npos)
        masked += address.substr(fragment);
    return masked;
}

} // namespace MyUtils
