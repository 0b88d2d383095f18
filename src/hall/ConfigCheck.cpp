#include "ConfigCheck.h"

#include "HallSettings.h"
#include "HashKey.h"
#include "RotavistaSettings.h"
#include "TGameDBSrv.h"
#include "ibpp.h"

#include <cstdlib>
#include <filesystem>

namespace hall
{

namespace
{
const char* const REQUIRED[] = {"TERMINAL_PORT", "TERMINAL_SSH_PORT", "WORKING_DIR", "OLD_GAMES_DIR",
                                "DB_SRV",        "DB_UNAME",          "DB_PASS"};
const char* const PORTS[] = {"TERMINAL_PORT", "TERMINAL_SSH_PORT"};
const char* const FOLDERS[] = {"WORKING_DIR", "OLD_GAMES_DIR"};
const char* const CREDENTIALS[] = {"DB_UNAME", "DB_PASS"};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsHex(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The first line of a database error (the client library's texts carry no login).
std::string FirstLine(const std::string& text)
{
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

void CheckEnvironment(std::vector<std::string>& problems)
{
    for (const char* name : REQUIRED)
        if (std::getenv(name) == nullptr)
            problems.push_back(std::string(name) + " is not set");
    for (const char* name : PORTS)
        if (std::getenv(name) && !IsNumber(Env(name)))
            problems.push_back(std::string(name) + " \"" + Env(name) + "\" is not a port number");
    for (const char* name : FOLDERS)
        if (std::getenv(name) && !IsFolder(Env(name)))
            problems.push_back(std::string(name) + " \"" + Env(name) + "\" is not a folder");
    for (const char* name : CREDENTIALS)
        if (std::getenv(name) && !IsHex(Env(name)))
            problems.push_back(std::string(name) + " is not in its stored form (hexadecimal, from the credentials tool)");
    const std::string logFile = Env("LOG_FILENAME");
    if (!logFile.empty())
    {
        const std::filesystem::path folder = std::filesystem::path(logFile).parent_path();
        if (!folder.empty() && !IsFolder(folder.string()))
            problems.push_back("LOG_FILENAME \"" + logFile + "\": its folder does not exist");
    }
    ReadHallSettings(problems);
}

// Logs in as the billboard would and reads the table it registers in.
void CheckDatabase(std::vector<std::string>& problems)
{
    const std::string server = rotavista::WithDefaultPort(Env("DB_SRV"));
    const std::string name = Env("DB_NAME").empty() ? TGameDBSrv::DEFAULT_DB_ALIAS_NAME : Env("DB_NAME");
    try
    {
        IBPP::Database db = IBPP::DatabaseFactory(server, name, HashKey(HashKey(Env("DB_UNAME"), true), false),
                                                  HashKey(HashKey(Env("DB_PASS"), true), false), "", "UTF8", "");
        db->Connect();
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Execute("SELECT COUNT(*) FROM INSTANCES");
        tr->Commit();
        db->Disconnect();
    }
    catch (const std::exception& e)
    {
        problems.push_back("database " + server + ":" + name + ": " + FirstLine(e.what()));
    }
}
} // namespace

std::vector<std::string> CheckConfiguration()
{
    std::vector<std::string> problems;
    CheckEnvironment(problems);
    if (std::getenv("DB_SRV") && IsHex(Env("DB_UNAME")) && IsHex(Env("DB_PASS")))
        CheckDatabase(problems);
    return problems;
}

} // namespace hall
