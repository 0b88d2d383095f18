#include "DatabaseProbe.h"

#include "TDBLinkWatchdog.h"
#include "ibpp.h"

#include <ibase.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace hall
{

namespace
{
const char* const FIND_INSTANCE =
    "SELECT FIRST 1 INSTANCE_ID FROM INSTANCES WHERE INSTANCE_TYPE = ? AND INSTANCE_MAC_ADDRESS = ?";
const char* const READ_PARAM = "SELECT RES_STR_VALUE, RESULT FROM GET_PARAM(?, ?, 0)";

// The line of an access-layer error that says what happened: the engine's first message line (the
// client library's texts carry no login), or the message of any other error.
std::string ErrorLine(const std::exception& e)
{
    const std::string text = e.what();
    for (const char* mark : {"Engine Message:\n", "Message: "})
    {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
        {
            const size_t start = at + std::strlen(mark);
            return text.substr(start, text.find('\n', start) - start);
        }
    }
    return text.substr(0, text.find('\n'));
}

struct TAddresses
{
    addrinfo* List = nullptr;
    ~TAddresses()
    {
        if (List)
            freeaddrinfo(List);
    }
};

// Connects to one address without waiting longer than the limit: 0, or the error (ETIMEDOUT).
int ConnectWithin(const addrinfo& address, uint32_t limitMs)
{
    const int fd = socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    int error = 0;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0)
    {
        error = errno;
        if (error == EINPROGRESS)
        {
            pollfd waiting{fd, POLLOUT, 0};
            socklen_t length = sizeof(error);
            if (poll(&waiting, 1, static_cast<int>(limitMs)) <= 0)
                error = ETIMEDOUT;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    close(fd);
    return error;
}

// Every address of the host is tried (a name can stand for an IPv6 and an IPv4 address, and the
// server may listen on one of them only) within REACH_LIMIT_MS in all: 0 when one accepts, or the
// error of the last.
int ConnectToAny(const addrinfo* addresses)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REACH_LIMIT_MS);
    int error = ETIMEDOUT;
    for (const addrinfo* address = addresses; address; address = address->ai_next)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        error = ConnectWithin(*address, static_cast<uint32_t>(left));
        if (error == 0)
            return 0;
    }
    return error;
}

// A line when the server's port cannot be reached; empty when it accepts connections.
std::string ReachServer(const std::string& server)
{
    const size_t slash = server.find('/');
    const std::string host = server.substr(0, slash);
    const std::string port = slash == std::string::npos ? "3050" : server.substr(slash + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    TAddresses addresses;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses.List) != 0 || !addresses.List)
        return "database server " + server + " unreachable: host or port \"" + host + "/" + port + "\" not known";
    const int error = ConnectToAny(addresses.List);
    if (error == 0)
        return "";
    if (error == ECONNREFUSED)
        return "database server " + server + " refused the connection: nothing listens on that port";
    if (error == ETIMEDOUT)
        return "database server " + server + " unreachable: no answer within " +
               std::to_string(REACH_LIMIT_MS / 1000) + " s";
    return "database server " + server + " unreachable: " + std::strerror(error);
}

// The line for a failed login, by the engine's code.
std::string LoginFailure(const TDatabaseTarget& target, const IBPP::SQLException& e)
{
    switch (e.EngineCode())
    {
    case isc_login:
        return "database login refused on " + target.Server + ": DB_UNAME or DB_PASS is wrong";
    case isc_io_error:
    case isc_bad_db_format:
        return "database \"" + target.Name + "\" not found on " + target.Server + " (DB_NAME): " + ErrorLine(e);
    case isc_connect_reject:
        return "database server " + target.Server + " did not answer the login within " +
               std::to_string(LOGIN_LIMIT_S) + " s";
    default:
        return "database " + target.Server + ":" + target.Name + ": " + ErrorLine(e);
    }
}

// GET_PARAM's value for the client; empty when no domain has it.
std::string ReadParam(IBPP::Statement& st, const std::string& client, const std::string& name)
{
    st->Prepare(READ_PARAM);
    st->Set(1, client);
    st->Set(2, name);
    st->Execute();
    std::string value;
    int32_t result = -1;
    if (!st->Fetch() || st->Get(2, result) || result < 0 || st->Get(1, value))
        return "";
    return value;
}

void ReadBillboardSettings(IBPP::Database& db, const TDatabaseTarget& target, const std::string& instanceType,
                           TDatabaseFindings& findings)
{
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute("SELECT COUNT(*) FROM INSTANCES");
    // A machine not registered yet reads its group's or everybody's settings.
    std::string client;
    st->Prepare(FIND_INSTANCE);
    st->Set(1, instanceType);
    st->Set(2, target.MacAddress);
    st->Execute();
    if (st->Fetch())
        st->Get(1, client);
    findings.Edition = ReadParam(st, client, "TERMINAL_FLAVOUR");
    findings.SkinSuffix = ReadParam(st, client, "IMAGE_DIR_SUFFIX");
    tr->Commit();
}
} // namespace

TDatabaseFindings ProbeDatabase(const TDatabaseTarget& target, const std::string& instanceType)
{
    TDatabaseFindings findings;
    const std::string unreachable = ReachServer(target.Server);
    if (!unreachable.empty())
    {
        findings.Problems.push_back(unreachable);
        return findings;
    }
    IBPP::Database db =
        IBPP::DatabaseFactory(target.Server, target.Name, target.User, target.Password, "", "UTF8", "");
    db->SetConnectTimeout(LOGIN_LIMIT_S);
    try
    {
        db->Connect();
    }
    catch (const IBPP::SQLException& e)
    {
        findings.Problems.push_back(LoginFailure(target, e));
        return findings;
    }
    catch (const std::exception& e)
    {
        findings.Problems.push_back("database " + target.Server + ":" + target.Name + ": " + ErrorLine(e));
        return findings;
    }
    TDBLinkWatchdog watchdog;
    watchdog.Arm(db, READ_LIMIT_MS);
    std::string failure;
    try
    {
        ReadBillboardSettings(db, target, instanceType, findings);
    }
    catch (const std::exception& e)
    {
        failure = "database " + target.Server + ":" + target.Name + ": " + ErrorLine(e);
    }
    if (watchdog.Disarm())
        failure = "database server " + target.Server + " stopped answering after the login: no answer within " +
                  std::to_string(READ_LIMIT_MS / 1000) + " s";
    if (!failure.empty())
        findings.Problems.push_back(failure);
    try
    {
        db->Disconnect();
    }
    catch (const std::exception&)
    {
        // The link is gone; the server ends the attachment on its side.
    }
    return findings;
}

} // namespace hall
