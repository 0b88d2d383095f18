#include "TGuardedRpcClient.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace cvclientdrv
{

namespace
{
const char kHeaderEnd[] = "\r\n\r\n";

// The status code of "HTTP/1.x NNN ...", or 0.
size_t StatusCode(const std::string& header)
{
    if (header.compare(0, 7, "HTTP/1.") != 0 || header.size() < 12 || header[8] != ' ')
        return 0;
    size_t code = 0;
    for (size_t i = 9; i < 12; ++i)
    {
        if (header[i] < '0' || header[i] > '9')
            return 0;
        code = code * 10 + static_cast<size_t>(header[i] - '0');
    }
    return code;
}

// The Content-Length of a complete header: false when it is missing or not a plain number.
bool ContentLength(const std::string& header, size_t headerEnd, size_t& length)
{
    static const char kName[] = "\r\ncontent-length:";
    const size_t nameLength = sizeof(kName) - 1;
    for (size_t at = header.find("\r\n"); at != std::string::npos && at < headerEnd; at = header.find("\r\n", at + 2))
    {
        if (strncasecmp(header.c_str() + at, kName, nameLength) != 0)
            continue;
        size_t i = at + nameLength;
        while (i < headerEnd && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        length = 0;
        size_t digits = 0;
        for (; i < headerEnd && header[i] >= '0' && header[i] <= '9'; ++i, ++digits)
        {
            if (length > MAX_REPLY_BODY_BYTES)
                continue;   // already too large; keep skipping digits
            length = length * 10 + static_cast<size_t>(header[i] - '0');
        }
        return digits > 0 && (i == headerEnd || header[i] == '\r' || header[i] == ' ');
    }
    return false;
}
} // namespace

TGuardedRpcClient::TGuardedRpcClient(const char* host, int port) : TSerialConnectClient(host, port) {}

bool TGuardedRpcClient::Exchange(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
                                 double timeoutSeconds)
{
    const bool answered = execute(method, params, result, timeoutSeconds);
    if (!answered)
        close();
    return answered;
}

TReplyRefusal TGuardedRpcClient::TakeRefusal()
{
    TReplyRefusal taken = mRefusal;
    mRefusal = TReplyRefusal();
    return taken;
}

bool TGuardedRpcClient::ParseBody(const std::string& body, XmlRpc::XmlRpcValue& result, bool& fault,
                                  TReplyRefusal& why)
{
    TGuardedRpcClient parser("127.0.0.1", 1024);
    parser._response = body;
    parser._isFault = false;
    parser._contentLength = static_cast<int>(body.size() > MAX_REPLY_BODY_BYTES ? 0 : body.size());
    const bool parsed = parser.parseResponse(result);
    fault = parser._isFault;
    why = parser.mRefusal;
    return parsed;
}

bool TGuardedRpcClient::Refuse(TReplyRefusal::Kind kind, size_t measure)
{
    mRefusal.What = kind;
    mRefusal.Measure = measure;
    // The call fails and Exchange closes the connection once the library has let go of it.
    return false;
}

// Anything readable on an idle connection (bytes, or the peer having closed it) means that the
// next reply read there might not be the answer to the next call.
bool TGuardedRpcClient::BytesWaiting() const
{
    const int fd = getfd();
    if (fd < 0)
        return false;
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

// Runs at the start of every call.
bool TGuardedRpcClient::setupConnection()
{
    mRefusal = TReplyRefusal();
    if (mLeftOver || (_connectionState == IDLE && BytesWaiting()))
        close();
    mLeftOver = false;
    return TSerialConnectClient::setupConnection();
}

bool TGuardedRpcClient::parseHeader()
{
    const size_t headerEnd = _header.find(kHeaderEnd);
    if (headerEnd == std::string::npos)
    {
        if (_header.size() > MAX_REPLY_HEADER_BYTES)
            return Refuse(TReplyRefusal::HEADER_TOO_LARGE, _header.size());
        return TSerialConnectClient::parseHeader();
    }
    if (headerEnd > MAX_REPLY_HEADER_BYTES)
        return Refuse(TReplyRefusal::HEADER_TOO_LARGE, headerEnd);
    const size_t status = StatusCode(_header);
    if (status != 200)
        return Refuse(TReplyRefusal::BAD_STATUS, status);
    size_t length = 0;
    if (!ContentLength(_header, headerEnd, length) || length == 0)
        return Refuse(TReplyRefusal::BAD_LENGTH, 0);
    if (length > MAX_REPLY_BODY_BYTES)
        return Refuse(TReplyRefusal::BODY_TOO_LARGE, length);
    return TSerialConnectClient::parseHeader();
}

bool TGuardedRpcClient::readResponse()
{
    const bool more = TSerialConnectClient::readResponse();
    // A peer may send far more than it announced; what was read is never kept beyond the limit.
    if (_response.size() > MAX_REPLY_BODY_BYTES + MAX_REPLY_HEADER_BYTES)
        return Refuse(TReplyRefusal::BODY_TOO_LARGE, _response.size());
    return more;
}

bool TGuardedRpcClient::parseResponse(XmlRpc::XmlRpcValue& result)
{
    if (mRefusal)
        return false;
    if (_contentLength > 0 && _response.size() > static_cast<size_t>(_contentLength))
    {
        // Bytes after the reply belong to nothing that was asked: they are never parsed, and the
        // connection is closed before the next call.
        mLeftOver = true;
        _response.resize(static_cast<size_t>(_contentLength));
    }
    mRefusal = CheckReplyBody(_response);
    if (mRefusal)
        return false;
    if (TSerialConnectClient::parseResponse(result))
        return true;
    mRefusal = TReplyRefusal{TReplyRefusal::MALFORMED, 0};
    return false;
}

} // namespace cvclientdrv
