// The rotavista program as a subprocess: what its environment and its first settings make of the
// start, with the exit codes and the texts it prints. Every run uses the test server's database on
// loopback and the machine-command recorder.

#include "BillboardSite.h"
#include "ChildProcess.h"
#include "GameDBAlias.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

// Exit codes of main as the shell sees them.
const int EXIT_INIT_FAILED = 254;        // -2
const int EXIT_INIT_EXCEPTION = 252;     // -4
// A failing start ends soon after the database has answered; a hanging one fails here.
const int START_TIMEOUT_MS = 60000;

struct RunResult
{
    int exitCode = -1;
    std::string output;
};

RunResult RunToEnd(const std::vector<std::string>& environment, const std::vector<std::string>& unset = {})
{
    ChildProcess program(BillboardSite::Program(), {}, environment, unset);
    RunResult result;
    if (!program.WaitForExit(START_TIMEOUT_MS))
        ADD_FAILURE() << "the program did not end:\n" << program.Output();
    result.exitCode = program.ExitCode();
    result.output = program.Output();
    return result;
}

bool Contains(const std::string& output, const std::string& text)
{
    return output.find(text) != std::string::npos;
}

std::vector<std::string> With(std::vector<std::string> environment, const std::string& entry)
{
    const std::string name = entry.substr(0, entry.find('='));
    for (std::string& e : environment)
        if (e.compare(0, name.size() + 1, name + "=") == 0)
        {
            e = entry;
            return environment;
        }
    environment.push_back(entry);
    return environment;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The environment needs no database: a missing variable ends the start before it is reached.
TEST(RotavistaEnvironment, MissingRequiredVariableEndsTheStart)
{
    BillboardSite site;
    const std::vector<std::string> required = {"TERMINAL_PORT", "TERMINAL_SSH_PORT", "WORKING_DIR", "OLD_GAMES_DIR",
                                               "DB_SRV",        "DB_UNAME",          "DB_PASS"};
    for (size_t i = 0; i < required.size(); ++i)
    {
        SCOPED_TRACE(required[i]);
        // Everything after the missing one is missing too: only the first is reported.
        std::vector<std::string> unset(required.begin() + static_cast<long>(i), required.end());
        std::vector<std::string> environment;
        for (const std::string& entry : site.Environment())
            if (std::find(unset.begin(), unset.end(), entry.substr(0, entry.find('='))) == unset.end())
                environment.push_back(entry);
        RunResult run = RunToEnd(environment, unset);
        EXPECT_EQ(run.exitCode, EXIT_INIT_FAILED);
        EXPECT_TRUE(Contains(run.output, "**********BILLBOARD_INIT**************"));
        EXPECT_TRUE(Contains(run.output, "PARAMS ERROR: Please set '" + required[i] + "' environment variable"));
        for (size_t later = i + 1; later < required.size(); ++later)
            EXPECT_FALSE(Contains(run.output, "'" + required[later] + "'")) << run.output;
        EXPECT_TRUE(Contains(run.output, "Can not read basic configuration parameters from shell environment!"));
        EXPECT_TRUE(Contains(run.output, "Application cannot continue"));
        EXPECT_FALSE(Contains(run.output, "Environment variables read"));
        EXPECT_TRUE(site.MachineCommands().empty());
    }
}

// A billboard installation with its own database, reached through the server's alias.
class RotavistaStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kivra_test::TestDatabase::Configured()) << "run the tests through scripts/test";
        database = std::make_unique<kivra_test::TestDatabase>();
        alias = std::make_unique<GameDBAlias>(database->Path());
    }

    void Setting(const std::string& name, const std::string& value)
    {
        database->RunSql("SELECT RESULT FROM SET_PARAM('GLOBAL', 'NOCHANGELOG', " + Quoted(name) +
                         ", NULL, NULL, 11, NULL, " + Quoted(value) + ");\nCOMMIT;\n");
    }

    RunResult Run(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> environment = site.Environment();
        for (const std::string& entry : extra)
            environment = With(environment, entry);
        return RunToEnd(environment);
    }

    std::string ImageFolder(const std::string& relative) { return site.WorkingDir() + relative; }

    // The database goes last: the alias points at it until the alias guard is gone.
    std::unique_ptr<kivra_test::TestDatabase> database;
    std::unique_ptr<GameDBAlias> alias;
    BillboardSite site;
};

TEST_F(RotavistaStartupTest, FlavourMustBeKnownWithItsCase)
{
    const std::pair<const char*, bool> flavours[] = {
        {"", false}, {"drent2", false}, {"Drent2", false}, {"DRENT3", false}, {" DRENT2", false}, {"DRENT2", true}};
    for (const auto& flavour : flavours)
    {
        SCOPED_TRACE(std::string("\"") + flavour.first + "\"");
        Setting("TERMINAL_FLAVOUR", flavour.first);
        RunResult run = Run();
        EXPECT_EQ(run.exitCode, EXIT_INIT_FAILED) << run.output;
        EXPECT_EQ(Contains(run.output, "Cannot start Rotavista without terminal flavour!!!"), !flavour.second)
            << run.output;
        // A known flavour goes on to the artwork, which this installation lacks.
        EXPECT_EQ(Contains(run.output, "Cannot start Rotavista without graphics folder!!!"), flavour.second)
            << run.output;
    }
    EXPECT_TRUE(site.MachineCommands().empty());
}

TEST_F(RotavistaStartupTest, GraphicsFolderMustBeAFolder)
{
    Setting("TERMINAL_FLAVOUR", "TALV");
    const std::string imageFolder = ImageFolder("/TALV/SKIN1/");
    std::filesystem::create_directories(imageFolder);
    std::ofstream(imageFolder + "BILLBOARD") << "not a folder";
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, EXIT_INIT_FAILED);
    EXPECT_TRUE(Contains(run.output, "Loading images from " + imageFolder));
    EXPECT_TRUE(Contains(run.output, "Cannot start Rotavista without graphics folder!!!")) << run.output;
}

TEST_F(RotavistaStartupTest, EditionChoosesFolderSizeAndWheelKind)
{
    struct Case
    {
        const char* flavour;
        const char* storedSuffix;
        const char* storedDoubleZero;
        std::string imageFolder;
        std::string size;
        std::string doubleZero; // "" when the edition leaves the setting alone
    };
    const Case cases[] = {
        {"MIRVANO", "/OEM_SKIN3/", "1", "/TAVRUNE/OEM_SKIN1/", "1920x1080", ""},
        {"TAVRUNE", "", "1", "/TAVRUNE/OEM_SKIN1/", "1280x720", ""},
        {"PELUX", "", "1", "/PELUX/OEM_SKIN2/", "1920x1080", "0"},
        {"OXU", "", "1", "/OXU/OEM_SKIN2/", "1920x1080", "0"},
        {"DRENT2", "", "0", "/DRENT2/OEM_SKIN2/", "1280x720", "1"},
        {"TALV", "/OEM_SKIN3/", "0", "/TALV/OEM_SKIN3/", "1920x1080", ""},
        // A skin from the database that would leave the edition's folder is not taken.
        {"TALV", "/../../x/", "0", "/TALV/SKIN1/", "1920x1080", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.flavour) + " " + c.storedSuffix);
        Setting("TERMINAL_FLAVOUR", c.flavour);
        Setting("IMAGE_DIR_SUFFIX", c.storedSuffix);
        Setting("IS_DOUBLE_ZERO", c.storedDoubleZero);
        // No artwork: the start ends right after the edition's settings.
        RunResult run = Run();
        EXPECT_EQ(run.exitCode, EXIT_INIT_FAILED);
        EXPECT_TRUE(Contains(run.output, "Loading images from " + ImageFolder(c.imageFolder) + "\n")) << run.output;
        EXPECT_TRUE(Contains(run.output, "Screen size " + c.size)) << run.output;
        EXPECT_EQ(Contains(run.output, "IS_DOUBLE_ZERO fixed to " + c.doubleZero), !c.doubleZero.empty())
            << run.output;
        EXPECT_EQ(Contains(run.output, "IS_DOUBLE_ZERO fixed"), !c.doubleZero.empty()) << run.output;
    }
}

TEST_F(RotavistaStartupTest, DatabasePortIsAddedOnlyWhenMissing)
{
    Setting("TERMINAL_FLAVOUR", "NONE");
    // Without a port the server's own port is taken: the start reaches the flavour.
    RunResult plain = Run({"DB_SRV=127.0.0.1"});
    EXPECT_EQ(plain.exitCode, EXIT_INIT_FAILED);
    EXPECT_TRUE(Contains(plain.output, "Cannot start Rotavista without terminal flavour!!!")) << plain.output;
    // A given port is kept, even one where no server listens: the start waits for the database there.
    ChildProcess wrongPort(BillboardSite::Program(), {}, With(site.Environment(), "DB_SRV=127.0.0.1/1"));
    EXPECT_TRUE(wrongPort.WaitForOutput("The database at 127.0.0.1/1 does not answer", START_TIMEOUT_MS))
        << wrongPort.Output();
    ASSERT_TRUE(wrongPort.Signal(SIGTERM));
    ASSERT_TRUE(wrongPort.WaitForExit(START_TIMEOUT_MS)) << wrongPort.Output();
    EXPECT_EQ(wrongPort.ExitCode(), SIGTERM);
    EXPECT_FALSE(Contains(wrongPort.Output(), "terminal flavour")) << wrongPort.Output();
    EXPECT_FALSE(Contains(wrongPort.Output(), "POWER_ON")) << wrongPort.Output();
}

TEST_F(RotavistaStartupTest, UnknownLocaleIsAnExceptionOfTheStart)
{
    Setting("TERMINAL_FLAVOUR", "TALV");
    Setting("SYSTEM_LOCALE", "xx_NOWHERE.utf8");
    site.LinkArtwork("/TALV/SKIN1/");
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, EXIT_INIT_EXCEPTION) << run.output;
    EXPECT_TRUE(Contains(run.output, "Unhadled exception occoured while loading application")) << run.output;
    EXPECT_FALSE(Contains(run.output, "POWER_ON")) << run.output;
    EXPECT_TRUE(site.MachineCommands().empty());
}

} // namespace
