/*
 * Serves XML-RPC calls over HTTP from one thread with non-blocking sockets. Run polls the listener
 * and the connections: ReadFrom collects bytes in In, ProcessInput cuts requests out of them,
 * ParseCall reads the call and the handler decides the answer. Answer puts the reply straight into
 * Out or holds it in Pending, from where ReleaseDue moves it to Out when it is due, and WriteTo
 * sends what Out holds. Other threads take part through the stop and refuse flags and the atomic
 * count of held answers; the connection list belongs to the thread in Run.
 */
#include "TRpcHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

using XmlRpc::XmlRpcValue;

namespace
{
// A header that passes its limit without ending gets a 400, and so does an announced body above
// its limit. ReadFrom drops a connection whose unread input passes the sum of both.
const size_t kMaxHeader = 64 * 1024;
const size_t kMaxBody = 8 * 1024 * 1024;
// The longest wait in poll, and so about the time Run needs to notice a change of the stop or
// refuse flag while nothing else happens.
const int kIdlePollMs = 50;

bool IsLoopback(const std::string& address, in_addr& out)
{
    // inet_pton takes dotted IPv4 only, so a host name such as "localhost" is refused.
    if (inet_pton(AF_INET, address.c_str(), &out) != 1)
        return false;
    return (ntohl(out.s_addr) >> 24) == 127;
}

void SetNonBlocking(int fd)
{
    // The flags already set are read first and kept. Accept and ReadFrom loop until the socket has
    // nothing more, which on a blocking socket would stop the whole server.
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

size_t SkipBlanks(const std::string& xml, size_t i)
{
    while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n'))
        ++i;
    return i;
}

bool StartsAt(const std::string& xml, size_t i, const char* text)
{
    // compare cuts the range at the end of the text, so a remainder that is too short is simply
    // unequal. The position must not lie beyond the end, or compare throws.
    return xml.compare(i, std::strlen(text), text) == 0;
}

// Position after the "<value>...</value>" element that starts at i (nested values counted).
size_t SkipValue(const std::string& xml, size_t i)
{
    // Depth counts the open value elements. For a value holding an array of one value it goes 1,
    // 2, 1, 0, and the position after the last closing tag is returned.
    int depth = 0;
    while (i < xml.size())
    {
        size_t open = xml.find("<value", i);
        size_t close = xml.find("</value>", i);
        // Unclosed elements count as reaching to the end of the text, so loops that go on from the
        // result come to an end.
        if (close == std::string::npos)
            return xml.size();
        if (open != std::string::npos && open < close)
        {
            size_t end = xml.find('>', open);
            if (end == std::string::npos)
                return xml.size();
            // A self-closing value has no closing tag to wait for and must not raise the depth; at
            // depth 0 it is the whole element.
            if (xml[end - 1] == '/')
            {
                if (depth == 0)
                    return end + 1;
            }
            else
                ++depth;
            i = end + 1;
            continue;
        }
        --depth;
        // 8 is the length of "</value>".
        i = close + 8;
        if (depth <= 0)
            return i;
    }
    return xml.size();
}

// Value of a header field (case-insensitive name), or "".
std::string HeaderField(const std::string& header, const char* name)
{
    size_t pos = 0;
    const size_t len = std::strlen(name);
    while ((pos = header.find("\r\n", pos)) != std::string::npos)
    {
        // The search starts after the first line break, so the request line is never taken for a
        // field. The colon test below keeps a longer field name with the same beginning from
        // matching.
        pos += 2;
        if (header.size() >= pos + len + 1 && strncasecmp(header.c_str() + pos, name, len) == 0 &&
            header[pos + len] == ':')
        {
            size_t end = header.find("\r\n", pos);
            std::string value = header.substr(pos + len + 1, end == std::string::npos ? std::string::npos : end - pos - len - 1);
            size_t first = value.find_first_not_of(' ');
            return first == std::string::npos ? "" : value.substr(first);
        }
    }
    return "";
}
} // namespace

std::string TRpcHttpServer::HttpAnswer(const std::string& status, const std::string& body, long lengthSkew)
{
    // The skew changes the announced length and not the body: 100 bytes with a skew of 10 announce
    // 110, and the client waits for 10 bytes that do not come.
    return "HTTP/1.1 " + status + "\r\nServer: wheelsim\r\nContent-Type: text/xml\r\nContent-length: " +
           std::to_string(static_cast<long>(body.size()) + lengthSkew) + "\r\n\r\n" + body;
}

TRpcAnswer TRpcAnswer::Reply(const XmlRpcValue& value, int delayMs)
{
    TRpcAnswer a;
    a.kind = REPLY;
    a.Value = value;
    a.DelayMs = delayMs;
    return a;
}

TRpcAnswer TRpcAnswer::Fault(const std::string& text, int code, int delayMs)
{
    TRpcAnswer a;
    a.kind = FAULT;
    a.FaultText = text;
    a.FaultCode = code;
    a.DelayMs = delayMs;
    return a;
}

TRpcAnswer TRpcAnswer::Silence()
{
    TRpcAnswer a;
    a.kind = NONE;
    return a;
}

TRpcHttpServer::TRpcHttpServer(std::string address, Handler handler)
    : mAddress(std::move(address)), mHandler(std::move(handler))
{
}

TRpcHttpServer::~TRpcHttpServer()
{
    CloseAll();
}

bool TRpcHttpServer::Listen(int port)
{
    // Kept as a member because Run calls OpenListener again after a refusal and must come back on
    // the same port.
    mPort = port;
    return OpenListener();
}

bool TRpcHttpServer::OpenListener()
{
    in_addr address{};
    if (!IsLoopback(mAddress, address))
        return false;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    int one = 1;
    // Lets the port be bound again while closed connections on it are still in TIME_WAIT, which is
    // the usual state when refusing ends.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    sa.sin_port = htons(static_cast<uint16_t>(mPort));
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd, 64) != 0)
    {
        close(fd);
        return false;
    }
    // With port 0 the system picks one. Reading it back gives Port() the real number and makes a
    // later reopening use that port instead of a new one.
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    mPort = ntohs(sa.sin_port);
    SetNonBlocking(fd);
    mListenFd = fd;
    return true;
}

void TRpcHttpServer::CloseAll()
{
    // Held answers and unsent output go with their connections. A second call finds an empty list
    // and a listener of -1, so it closes nothing twice.
    for (auto& c : mConnections)
        close(c.Fd);
    mConnections.clear();
    mHeldAnswers = 0;
    if (mListenFd >= 0)
        close(mListenFd);
    mListenFd = -1;
}

void TRpcHttpServer::Run(const std::atomic<bool>& stop, const std::atomic<bool>& refuse)
{
    while (!stop)
    {
        if (refuse && mListenFd >= 0)
            CloseAll();
        else if (!refuse && mListenFd < 0 && !OpenListener())
        {
            // A poll without descriptors is a plain sleep. When the port cannot be opened yet, the
            // attempt is repeated after each sleep until it succeeds or a flag changes.
            poll(nullptr, 0, kIdlePollMs);
            continue;
        }
        if (mListenFd < 0)
        {
            poll(nullptr, 0, kIdlePollMs);
            continue;
        }

        std::vector<pollfd> fds;
        // Entry 0 is the listener; the connections follow in list order, which the loop below
        // relies on. POLLOUT is asked for only with output waiting, since a writable socket would
        // otherwise end each poll at once.
        fds.push_back({mListenFd, POLLIN, 0});
        for (auto& c : mConnections)
            fds.push_back({c.Fd, static_cast<short>(POLLIN | (c.Out.empty() ? 0 : POLLOUT)), 0});
        if (poll(fds.data(), fds.size(), NextTimeoutMs()) < 0 && errno != EINTR)
            break;

        if (fds[0].revents & POLLIN)
            Accept();
        // Accept may just have appended connections that have no entry in fds. They get no events
        // in this pass and are polled in the next one.
        size_t index = 1;
        // Taken after poll, so that an answer whose due time ended the wait counts as due in this
        // pass.
        const auto now = std::chrono::steady_clock::now();
        for (auto it = mConnections.begin(); it != mConnections.end(); ++index)
        {
            Connection& c = *it;
            const short revents = index < fds.size() && fds[index].fd == c.Fd ? fds[index].revents : 0;
            bool alive = true;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                alive = ReadFrom(c);
            // The order lets one pass do as much as possible: a finished held answer frees the
            // connection for the next request already in In, and what either step puts into Out is
            // written right after.
            if (alive && c.Waiting && !c.Never && now >= c.ReplyAt)
                ReleaseDue(c, now);
            if (alive && !c.Waiting)
                ProcessInput(c);
            if (alive && !c.Out.empty())
                alive = WriteTo(c);
            if (alive && c.Out.empty() && c.CloseAfterWrite)
                alive = false;
            if (!alive)
            {
                close(c.Fd);
                it = mConnections.erase(it);
            }
            else
                ++it;
        }
        CountHeldAnswers();
    }
    CloseAll();
}

void TRpcHttpServer::CountHeldAnswers()
{
    int held = 0;
    // Answers that never come are left out, since a test waiting for the count to reach 0 would
    // wait forever.
    for (const auto& c : mConnections)
        held += c.Waiting && !c.Never ? 1 : 0;
    mHeldAnswers = held;
}

int TRpcHttpServer::NextTimeoutMs() const
{
    int timeout = kIdlePollMs;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& c : mConnections)
    {
        if (!c.Waiting || c.Never)
            continue;
        // An answer due in 12 ms shortens the wait to 12. An overdue one gives a negative number,
        // which is raised to 0 because poll takes a negative timeout as endless.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.ReplyAt - now).count();
        timeout = std::min<int>(timeout, static_cast<int>(std::max<long long>(0, ms)));
    }
    return timeout;
}

void TRpcHttpServer::Accept()
{
    // Takes all callers that are waiting; the non-blocking listener ends the loop by failing once
    // there are none.
    for (;;)
    {
        int fd = accept(mListenFd, nullptr, nullptr);
        if (fd < 0)
            return;
        SetNonBlocking(fd);
        Connection c;
        c.Fd = fd;
        mConnections.push_back(std::move(c));
    }
}

bool TRpcHttpServer::ReadFrom(Connection& c)
{
    char buffer[16384];
    for (;;)
    {
        // Run reads even while an answer is held, so that a caller who hangs up is noticed.
        // Requests that arrive meanwhile stay in In until ProcessInput may go on.
        ssize_t n = recv(c.Fd, buffer, sizeof(buffer), 0);
        if (n > 0)
        {
            c.In.append(buffer, static_cast<size_t>(n));
            if (c.In.size() > kMaxHeader + kMaxBody)
                return false;
            continue;
        }
        if (n == 0)
            return false;     // the caller went away: an answer still due is dropped
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

bool TRpcHttpServer::WriteTo(Connection& c)
{
    while (!c.Out.empty())
    {
        // The socket takes what fits and the rest stays in Out for the next POLLOUT. Without
        // MSG_NOSIGNAL, writing to a caller who has gone would raise SIGPIPE and by default end
        // the process.
        ssize_t n = send(c.Fd, c.Out.data(), c.Out.size(), MSG_NOSIGNAL);
        if (n > 0)
        {
            c.Out.erase(0, static_cast<size_t>(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

void TRpcHttpServer::ProcessInput(Connection& c)
{
    // Handles several requests that arrived together one after the other, and stops at a held
    // answer so that replies keep the order of the calls.
    while (!c.Waiting && !c.CloseAfterWrite)
    {
        size_t headerEnd = c.In.find("\r\n\r\n");
        if (headerEnd == std::string::npos)
        {
            if (c.In.size() > kMaxHeader)
            {
                c.Out += HttpAnswer("400 Bad Request", "");
                c.CloseAfterWrite = true;
            }
            return;
        }
        const std::string header = c.In.substr(0, headerEnd);
        // A missing or unreadable length becomes 0 and means an empty body. A number too large for
        // long is cut to its limit and then fails the size test.
        const long length = std::strtol(HeaderField(header, "Content-length").c_str(), nullptr, 10);
        if (length < 0 || static_cast<size_t>(length) > kMaxBody)
        {
            c.Out += HttpAnswer("400 Bad Request", "");
            c.CloseAfterWrite = true;
            return;
        }
        // The body is not complete yet, so nothing is removed and the request is looked at again
        // later. With the header ending at 120 and a length of 300, 424 bytes are needed, 4 of
        // them for the blank line.
        if (c.In.size() < headerEnd + 4 + static_cast<size_t>(length))
            return;
        const std::string body = c.In.substr(headerEnd + 4, static_cast<size_t>(length));
        c.In.erase(0, headerEnd + 4 + static_cast<size_t>(length));
        if (strcasecmp(HeaderField(header, "Connection").c_str(), "close") == 0)
            c.CloseAfterWrite = true;

        // Compares the first 10 characters, so a longer path that begins with /RPC2 passes too.
        // Another path or HTTP method gets a 404, and a body that is no call a 400.
        const bool isPost = header.compare(0, 10, "POST /RPC2") == 0;
        TRpcRequest request;
        if (!isPost || !ParseCall(body, request))
        {
            c.Out += HttpAnswer(isPost ? "400 Bad Request" : "404 Not Found", "");
            c.CloseAfterWrite = true;
            return;
        }
        // The handler runs on the thread of Run, so the time it takes holds up the other
        // connections as well.
        Answer(c, mHandler(request));
    }
}

void TRpcHttpServer::Answer(Connection& c, const TRpcAnswer& answer)
{
    if (answer.kind == TRpcAnswer::NONE)
    {
        // Waiting keeps ProcessInput away from the connection and Never keeps the timers away, so
        // it stays open until the caller leaves or CloseAll runs.
        c.Waiting = true;
        c.Never = true;
        return;
    }
    if (answer.kind == TRpcAnswer::CLOSE)
    {
        c.CloseAfterWrite = true;
        return;
    }
    // The common way for a large prepared answer: it goes straight into Out without the extra copy
    // in reply. Status and LengthSkew have no effect on a raw answer.
    if (answer.DelayMs <= 0 && answer.DripMs <= 0 && answer.RawHttp)
    {
        c.Out += *answer.RawHttp;
        c.Out += answer.Trailer;
        return;
    }
    std::string reply = answer.RawHttp ? *answer.RawHttp
                                       : HttpAnswer(answer.Status, ResponseBody(answer), answer.LengthSkew);
    reply += answer.Trailer;
    if (answer.DelayMs <= 0 && answer.DripMs <= 0)
    {
        c.Out += reply;
        return;
    }
    // A drip without a delay comes here too and is due at once; its first byte leaves in the same
    // or the next pass.
    c.Waiting = true;
    c.Pending = std::move(reply);
    c.DripMs = answer.DripMs;
    c.ReplyAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.DelayMs);
}

// Sends what is due of a held answer: all of it, or one more byte of a drip.
void TRpcHttpServer::ReleaseDue(Connection& c, std::chrono::steady_clock::time_point now)
{
    const size_t n = c.DripMs > 0 ? 1 : c.Pending.size();
    c.Out += c.Pending.substr(0, n);
    c.Pending.erase(0, n);
    // Counted from now and not from the last due time, so a late pass does not lead to a burst of
    // bytes to catch up.
    c.ReplyAt = now + std::chrono::milliseconds(c.DripMs);
    c.Waiting = !c.Pending.empty();
}

bool TRpcHttpServer::ParseCall(const std::string& xml, TRpcRequest& out)
{
    size_t nameStart = xml.find("<methodName>");
    size_t nameEnd = xml.find("</methodName>");
    if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd < nameStart)
        return false;
    // 12 is the length of "<methodName>".
    nameStart += 12;
    out.Method = XmlRpc::XmlRpcUtil::xmlDecode(xml.substr(nameStart, nameEnd - nameStart));
    out.Params = XmlRpcValue();
    // Makes Params an array even for a call without parameters, so its size can be asked for.
    out.Params.setSize(0);
    out.Types.clear();

    size_t end = xml.find("</params>", nameEnd);
    size_t i = xml.find("<params>", nameEnd);
    if (i == std::string::npos || end == std::string::npos)
        return true;     // a call without parameters
    int index = 0;
    // "<param>" with its closing bracket does not match "<params>". Going on after the whole value
    // keeps text inside it from being taken for a parameter.
    while ((i = xml.find("<param>", i)) != std::string::npos && i < end)
    {
        size_t value = xml.find("<value", i);
        if (value == std::string::npos || value > end)
            return false;
        out.Types.push_back(TypeOf(xml, value));
        XmlRpcValue parsed;
        int offset = static_cast<int>(value);
        // A value that the library cannot parse stays in place as an invalid one, so Params and
        // Types keep the same length and order.
        if (!parsed.fromXml(xml, &offset))
            parsed = XmlRpcValue();
        out.Params[index++] = parsed;
        i = SkipValue(xml, value);
    }
    return true;
}

std::string TRpcHttpServer::TypeOf(const std::string& xml, size_t offset)
{
    size_t i = xml.find('>', offset);
    if (i == std::string::npos)
        return "invalid";
    if (xml[i - 1] == '/')
        return "string";     // <value/>
    i = SkipBlanks(xml, i + 1);
    // Text without a type tag is a string in XML-RPC: "<value>5</value>" gives "string", while
    // "<value><i4>5</i4></value>" gives "i4".
    if (i >= xml.size() || xml[i] != '<' || StartsAt(xml, i, "</value>"))
        return "string";
    size_t nameEnd = xml.find_first_of(" />", i + 1);
    if (nameEnd == std::string::npos)
        return "invalid";
    std::string tag = xml.substr(i + 1, nameEnd - i - 1);
    if (tag != "array")
        return tag;

    std::string type = "array(";
    size_t data = xml.find("<data", i);
    if (data == std::string::npos)
        return "array()";
    size_t j = xml.find('>', data);
    if (j == std::string::npos || xml[j - 1] == '/')
        return "array()";
    j = SkipBlanks(xml, j + 1);
    bool first = true;
    // Calls itself for each element, so nested arrays show their structure: an array holding an
    // array of one i4 and a string gives "array(array(i4),string)".
    while (j < xml.size() && StartsAt(xml, j, "<value"))
    {
        type += (first ? "" : ",") + TypeOf(xml, j);
        first = false;
        j = SkipBlanks(xml, SkipValue(xml, j));
    }
    return type + ")";
}

std::string TRpcHttpServer::ResponseBody(const TRpcAnswer& answer)
{
    std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse>";
    if (answer.kind == TRpcAnswer::FAULT)
    {
        XmlRpcValue fault;
        fault["faultCode"] = XmlRpcValue(answer.FaultCode);
        fault["faultString"] = XmlRpcValue(answer.FaultText);
        body += "<fault>\r\n\t" + fault.toXml() + "\r\n</fault>";
    }
    else
        body += "<params><param>\r\n\t" + (answer.RawValueXml.empty() ? answer.Value.toXml() : answer.RawValueXml) +
                "\r\n</param></params>";
    return body + "</methodResponse>\r\n";
}
