// "rotavista --check-config" against the test server and what can go wrong between it and the
// program: a port that refuses, a port that accepts and never answers (the fault proxy holding), a
// wrong password, a database file the server does not have; settings out of range, folders that
// cannot be written, an edition the program does not know and one whose artwork is missing. Each
// problem is one line of its own, and the check ends within its limit whatever the server does.

#include "BillboardSite.h"
#include "DatabaseProbe.h"
#include "FaultProxy.h"
#include "HashKey.h"
#include "HttpScrape.h"
#include "RunProgram.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

namespace
{
// The most the whole check may take, the start of the program included.
const double CHECK_LIMIT_S = 15.0;
static_assert(hall::PROBE_LIMIT_MS < 10000, "the probe's limits leave time for the rest of the check");

std::string Stored(const std::string& plain)
{
    std::string stored;
    StoredCredentialFor(plain, stored);
    return stored;
}

std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The environment with the variable set to the value, or left out for none.
std::vector<std::string> With(std::vector<std::string> environment, const std::string& name, const char* value)
{
    const std::string prefix = name + "=";
    const auto named = [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; };
    environment.erase(std::remove_if(environment.begin(), environment.end(), named), environment.end());
    if (value)
        environment.push_back(prefix + value);
    return environment;
}

struct CheckRun
{
    kivra_test::ProgramResult result;
    double seconds = 0;
    std::vector<std::string> lines;
};

class CheckConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kivra_test::TestDatabase::Configured()) << "run the tests through scripts/test";
        database = std::make_unique<kivra_test::TestDatabase>();
        SetEdition("TALV");
        site.LinkArtwork("/TALV/SKIN1/");
    }

    void SetEdition(const std::string& edition)
    {
        database->RunSql("SELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', 'TERMINAL_FLAVOUR', NULL, NULL, 11, "
                         "NULL, '" +
                         edition + "');\nCOMMIT;\n");
    }

    std::vector<std::string> Environment() const
    {
        std::vector<std::string> environment = site.Environment();
        environment.push_back("DB_NAME=" + database->Path());
        return environment;
    }

    // Without a display: the check opens no window.
    CheckRun Check(const std::vector<std::string>& environment, std::vector<std::string> unset = {}) const
    {
        CheckRun run;
        unset.push_back("DISPLAY");
        const auto start = std::chrono::steady_clock::now();
        run.result = kivra_test::RunProgram(BillboardSite::Program(), {"--check-config"}, environment, "", unset);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.lines = Lines(run.result.output);
        return run;
    }

    BillboardSite site;
    std::unique_ptr<kivra_test::TestDatabase> database;
};

// The lines that begin with the text.
size_t Count(const std::vector<std::string>& lines, const std::string& start)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, start.size(), start) == 0;
    }));
}
} // namespace

TEST_F(CheckConfigTest, AGoodConfigurationPassesWithoutAWindow)
{
    const CheckRun run = Check(Environment());
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_EQ(run.lines, std::vector<std::string>{"configuration ok"}) << run.result.output;
}

TEST_F(CheckConfigTest, EachProblemIsALineOfItsOwnAndTheLoginIsNeverPrinted)
{
    std::vector<std::string> environment = With(Environment(), "WORKING_DIR", (site.Folder() / "missing").c_str());
    environment = With(environment, "TERMINAL_SSH_PORT", "ssh");
    environment = With(environment, "METRICS_ADDRESS", "everywhere");
    environment = With(environment, "DB_PASS", Stored("not-the-password").c_str());
    environment = With(environment, "TERMINAL_PORT", nullptr);
    const CheckRun run = Check(environment, {"TERMINAL_PORT"});
    EXPECT_EQ(run.result.exitCode, 1) << run.result.output;
    const std::vector<std::string> lines = {
        "TERMINAL_PORT is not set",
        "TERMINAL_SSH_PORT \"ssh\" is not a port number (1 to 65535)",
        "WORKING_DIR \"" + site.Folder() / "missing" + "\" is not a folder",
        "METRICS_ADDRESS \"everywhere\" is not an IPv4 address",
        "database login refused on " + database->Host() + ": DB_UNAME or DB_PASS is wrong",
    };
    EXPECT_EQ(run.lines, lines) << run.result.output;
    EXPECT_EQ(run.result.output.find("not-the-password"), std::string::npos);
    EXPECT_EQ(run.result.output.find(Stored("not-the-password")), std::string::npos);
}

// It used to print the same exception header for all of these, and waited 180 s on a server that
// accepted and never answered.
TEST_F(CheckConfigTest, EachDatabaseFailureHasALineOfItsOwnWithinTheLimit)
{
    FaultProxy held(3050);
    held.SetMode(FaultProxy::Mode::Hold);
    const std::string refusing = "127.0.0.1/" + std::to_string(kivra_test::FreeLoopbackPort());
    const std::string missingFile = site.Folder() / "no-such-database.fdb";
    struct Case
    {
        const char* what;
        std::string variable;
        std::string value;
        std::string line;
    };
    const Case cases[] = {
        {"a port that refuses", "DB_SRV", refusing,
         "database server " + refusing + " refused the connection: nothing listens on that port"},
        {"a port that holds", "DB_SRV", held.FirebirdAddress(),
         "database server " + held.FirebirdAddress() + " did not answer the login within " +
             std::to_string(hall::LOGIN_LIMIT_S) + " s"},
        {"a wrong password", "DB_PASS", Stored("not-the-password"),
         "database login refused on " + database->Host() + ": DB_UNAME or DB_PASS is wrong"},
        {"an unknown database file", "DB_NAME", missingFile,
         "database \"" + missingFile + "\" not found on " + database->Host() + " (DB_NAME): "},
    };
    for (const Case& c : cases)
    {
        const CheckRun run = Check(With(Environment(), c.variable, c.value.c_str()));
        const std::string& output = run.result.output;
        EXPECT_EQ(run.result.exitCode, 1) << c.what << ":\n" << output;
        EXPECT_EQ(Count(run.lines, c.line), 1u) << c.what << ":\n" << output;
        EXPECT_EQ(Count(run.lines, "database"), 1u) << c.what << ": one line for the database\n" << output;
        EXPECT_LT(run.seconds, CHECK_LIMIT_S) << c.what;
        std::printf("%s: %.1f s\n", c.what, run.seconds);
        EXPECT_EQ(output.find("configuration ok"), std::string::npos) << c.what;
        EXPECT_EQ(output.find("IBPP"), std::string::npos) << c.what << ":\n" << output;
        EXPECT_EQ(output.find(database->Password()), std::string::npos) << c.what;
        EXPECT_EQ(output.find("not-the-password"), std::string::npos) << c.what;
    }
}

TEST_F(CheckConfigTest, SettingsOutOfRangeAndFoldersThatCannotBeWrittenAreNamed)
{
    // Everything runs as root here, and permission bits refuse root nothing: /proc/self is a folder
    // nobody can create a file in.
    std::vector<std::string> environment = With(Environment(), "TERMINAL_PORT", "99999");
    environment = With(environment, "TERMINAL_SSH_PORT", "0");
    environment = With(environment, "WORKING_DIR", "/proc/self");
    environment = With(environment, "LOG_FILENAME", "/proc/self/billboard.log");
    environment = With(environment, "METRICS_PORT", "65536");
    const CheckRun run = Check(environment);
    EXPECT_EQ(run.result.exitCode, 1) << run.result.output;
    const std::string lines[] = {
        "TERMINAL_PORT \"99999\" is not a port number (1 to 65535)",
        "TERMINAL_SSH_PORT \"0\" is not a port number (1 to 65535)",
        "WORKING_DIR \"/proc/self\" is not writable by user ",
        "LOG_FILENAME \"/proc/self/billboard.log\": its folder is not writable by user ",
        "METRICS_PORT \"65536\" is not a port number",
        // The database is fine; the edition's artwork is looked for in the working folder.
        "edition TALV: its artwork \"/proc/self/TALV/SKIN1/BILLBOARD\" is missing",
    };
    for (const std::string& line : lines)
        EXPECT_EQ(Count(run.lines, line), 1u) << line << " in:\n" << run.result.output;
    EXPECT_EQ(run.lines.size(), std::size(lines)) << run.result.output;

    const CheckRun port = Check(With(Environment(), "DB_SRV", "127.0.0.1/70000"));
    EXPECT_EQ(Count(port.lines, "DB_SRV \"127.0.0.1/70000\": the port is not a port number (1 to 65535)"), 1u)
        << port.result.output;
}

// (A known edition with its artwork: AGoodConfigurationPassesWithoutAWindow.)
TEST_F(CheckConfigTest, TheEditionMustBeKnownAndHaveItsArtwork)
{
    struct Case
    {
        const char* edition;
        std::string line;
    };
    const Case cases[] = {
        {"NOPE", "TERMINAL_FLAVOUR \"NOPE\" is not a known edition"},
        {"", "TERMINAL_FLAVOUR (the edition) is not set in the database"},
        {"VULDEK", "edition VULDEK: its artwork \"" + site.WorkingDir() + "/VULDEK/OEM_SKIN1/BILLBOARD\" is missing"},
    };
    for (const Case& c : cases)
    {
        SetEdition(c.edition);
        const CheckRun run = Check(Environment());
        EXPECT_EQ(run.lines, std::vector<std::string>{c.line}) << c.edition;
        EXPECT_EQ(run.result.exitCode, 1) << c.edition;
    }
}
