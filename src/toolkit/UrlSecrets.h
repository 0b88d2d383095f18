#pragma once
// Addresses made fit for a log line: the secrets a stream or service address may carry are replaced
// by "***", everything else stays as it is, so the line still tells which address was meant.

#include <string>

namespace MyUtils
{

// For an address with a scheme ("rtsp://..."): the password of the user part ("user:***@host"; the
// user part ends at the last "@" before the query, so a password may hold "/", ":" or "@") and the
// values of query parameters whose name holds "pass", "pwd", "token", "key" or "secret" (in any
// case). A text without "://" (a local file path) comes back unchanged.
std::string MaskUrlSecrets(const std::string& address);

} // namespace MyUtils
