#include "TestDatabase.h"
#include "RunProgram.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kivra_test {

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string RequireEnv(const char* name)
{
    std::string value = Env(name);
    if (value.empty())
        throw std::runtime_error(std::string("The test database needs ") + name +
                                 " (run the tests through scripts/test)");
    return value;
}

// Quotes a text for an SQL string literal.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

std::string UniqueFileName()
{
    static std::atomic<unsigned> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string(now % 1000000007) + ".fdb";
}

}  // namespace

int RunIsql(const std::string& target, const std::string& input, std::string& output)
{
    std::vector<std::string> args = {"-q", "-bail"};
    if (!target.empty())
        args.push_back(target);
    ProgramResult result = RunProgram(
        "isql-fb", args,
        {"ISC_USER=" + RequireEnv("KIVRA_TEST_FB_USER"),
         "ISC_PASSWORD=" + RequireEnv("KIVRA_TEST_FB_PASSWORD")},
        input);
    output = result.output;
    return result.exitCode;
}

bool TestDatabase::Configured()
{
    return !Env("KIVRA_TEST_FB_HOST").empty() && !Env("KIVRA_TEST_FB_USER").empty() &&
           !Env("KIVRA_TEST_FB_PASSWORD").empty() && !Env("KIVRA_TEST_DB_DIR").empty() &&
           !Env("KIVRA_SCHEMA").empty();
}

namespace {

// Creates a database file from the schema through the server.
void CreateFromSchema(const std::string& connectString)
{
    std::string script = "CREATE DATABASE " + Quoted(connectString) +
                         " DEFAULT CHARACTER SET UTF8;\nINPUT " +
                         Quoted(RequireEnv("KIVRA_SCHEMA")) + ";\nCOMMIT;\n";
    std::string output;
    if (RunIsql("", script, output) != 0)
        throw std::runtime_error("Cannot create the database " + connectString + ":\n" + output);
}

// Building a database from the schema takes the server a second or more; copying a finished,
// closed one takes milliseconds. The first test of a run (per version of the schema) builds a
// template under a file lock; the others copy it and hand the copy to the server's user.
// Returns false when copying is not possible here (then the caller builds from the schema).
bool CopyFromTemplate(const std::string& host, const std::string& target)
{
    namespace fs = std::filesystem;
    const std::string dir = RequireEnv("KIVRA_TEST_DB_DIR");
    struct stat schema {};
    if (stat(RequireEnv("KIVRA_SCHEMA").c_str(), &schema) != 0)
        return false;
    const std::string stamp =
        std::to_string(schema.st_size) + "_" + std::to_string(schema.st_mtim.tv_sec) + "_" +
        std::to_string(schema.st_mtim.tv_nsec);
    const std::string templ = dir + "/template_" + stamp + ".fdb";

    int lock = open((dir + "/template.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (lock < 0)
        return false;
    flock(lock, LOCK_EX);
    bool ok = true;
    try {
        if (!fs::exists(templ))
            CreateFromSchema(host + ":" + templ);
        struct stat owner {};
        ok = stat(templ.c_str(), &owner) == 0;
        std::error_code error;
        ok = ok && fs::copy_file(templ, target, error) && !error &&
             chown(target.c_str(), owner.st_uid, owner.st_gid) == 0 &&
             chmod(target.c_str(), owner.st_mode & 07777) == 0;
        if (!ok)
            fs::remove(target, error);
    } catch (...) {
        flock(lock, LOCK_UN);
        close(lock);
        throw;
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok;
}

}  // namespace

TestDatabase::TestDatabase()
    : mHost(RequireEnv("KIVRA_TEST_FB_HOST")),
      mPath(RequireEnv("KIVRA_TEST_DB_DIR") + "/" + UniqueFileName()),
      mUser(RequireEnv("KIVRA_TEST_FB_USER")), mPassword(RequireEnv("KIVRA_TEST_FB_PASSWORD"))
{
    if (!CopyFromTemplate(mHost, mPath))
        CreateFromSchema(ConnectString());
    mCreated = true;
}

TestDatabase::~TestDatabase()
{
    if (!mCreated)
        return;
    std::string output;
    try {
        RunIsql(ConnectString(), "DROP DATABASE;\n", output);
    } catch (...) {
        // A file left behind is removed with the folder at the next test run.
    }
}

std::string TestDatabase::RunSql(const std::string& script) const
{
    std::string output;
    if (RunIsql(ConnectString(), script, output) != 0)
        throw std::runtime_error("isql failed:\n" + output);
    return output;
}

void TestDatabase::RegisterLoopbackWheel(int port) const
{
    RunSql("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_STATUS, "
           "INSTANCE_MAC_ADDRESS, INSTANCE_PHYSICAL_IP, INSTANCE_LISTEN_PORT, INSTANCE_SSH_PORT, "
           "INSTANCE_SUPPORTED_FEATURES) VALUES ('WHEEL_1', 'WHEEL', 1, 'ONLINE', '02:00:00:00:00:01', '127.0.0.1', " +
           std::to_string(port) + ", -1, 'RNG;');\nCOMMIT;\n");
}

}  // namespace kivra_test
