/*
 * Checks how the billboard turns environment variables and stored parameters into settings, and
 * how it launches its start script. Tests prepare an in-memory parameter manager, call one
 * rotavista function on it and read the outcome back from the manager's cache, its stored values,
 * the captured log or the process-wide values in MyUtils. Settings created by the code under test
 * are queued, so Poll has to run before they can be seen as stored. The script tests start real
 * processes and learn of their progress only through files those processes write.
 */
#include "RotavistaSettings.h"

#include "CapturedLog.h"
#include "HashKey.h"
#include "InMemoryParamMan.h"
#include "MyUtils.h"
#include "ProgramRunner.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>

using namespace kivra_sdl2;

namespace
{

// Each test runs in a process of its own, so the environment can be set without restoring it.
const std::map<std::string, std::string> FULL_ENVIRONMENT = {
    {"TERMINAL_PORT", "6001"},         {"TERMINAL_SSH_PORT", "22"}, {"WORKING_DIR", "/opt/app/run"},
    {"OLD_GAMES_DIR", "/opt/app/old"}, {"DB_SRV", "127.0.0.1"},      {"DB_UNAME", "0A1B2C"},
    {"DB_PASS", "DEADBEEF"},
};

// Sets each listed variable, except that the one named by "without" is removed, even if it was
// inherited or set by an earlier call. Variables outside the map, such as NETWORK_NAME, stay as
// they are, so tests handle those themselves.
void SetEnvironment(const std::map<std::string, std::string>& values, const std::string& without = "")
{
    for (const auto& entry : values)
        if (entry.first == without)
            unsetenv(entry.first.c_str());
        else
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
}

// A parameter manager of the billboard's own client. Only one lives at a time: the newest one is
// the manager the parameters report to.
class BillboardParams : public InMemoryParamMan
{
public:
    BillboardParams()
    {
        ChangeClientID("BILLBOARD_1");
        SaveBatches = true;
    }

    // What was stored once the queued settings have been written.
    std::string StoredAfterPoll(const std::string& address, const std::string& name)
    {
        // Newly created settings wait in a queue; without this poll the lookup below would miss
        // them.
        Poll();
        return Stored(address, name);
    }

    // Mask 1 looks in the cache alone, while the tests use 15 where a stored value may answer too.
    std::string Cached(const std::string& name) { return GetParam(name, 1)->AsString(); }
    // Compares the returned objects, not their text: a name that is not cached yields the same
    // object as the empty name. A setting cached with a blank value therefore still differs from
    // one that was never cached.
    bool IsCached(const std::string& name) { return GetParam(name, 1) != GetParam("", 1); }
};

class RotavistaSettingsTest : public ::testing::Test
{
protected:
    std::string Cached(const std::string& name) { return manager.Cached(name); }
    bool IsCached(const std::string& name) { return manager.IsCached(name); }

    // Declared before the manager, so it is built first and destroyed last and is there for the
    // manager's whole life.
    CapturedLog log;
    BillboardParams manager;
};

TEST_F(RotavistaSettingsTest, EnvironmentGoesIntoTheCache)
{
    SetEnvironment(FULL_ENVIRONMENT);
    // NETWORK_NAME is optional and not part of FULL_ENVIRONMENT, so it is set here; "lo" makes the
    // expected addresses below the same on any machine.
    setenv("NETWORK_NAME", "lo", 1);
    ASSERT_EQ(rotavista::LoadEnvironmentVariables(manager), 0);

    EXPECT_EQ(Cached("ClientPort"), "6001");
    EXPECT_EQ(Cached("ClientSSHPort"), "22");
    EXPECT_EQ(Cached("WorkingDir"), "/opt/app/run");
    EXPECT_EQ(Cached("OldGamesDir"), "/opt/app/old");
    EXPECT_EQ(Cached("DBServer"), "127.0.0.1");
    EXPECT_EQ(Cached("NetworkName"), "lo");
    // The credentials are scrambled once here; the database layer does the second step.
    EXPECT_EQ(Cached("DBUser"), HashKey("0A1B2C", true));
    EXPECT_EQ(Cached("DBPass"), HashKey("DEADBEEF", true));
    // The two comparisons above would also pass if HashKey handed its input back unchanged; this
    // one rules that out.
    EXPECT_NE(Cached("DBPass"), "DEADBEEF");
    // The loopback interface is always there.
    EXPECT_EQ(Cached("MACAddress"), "00:00:00:00:00:00");
    EXPECT_EQ(Cached("realClientIP"), "127.0.0.1");
    // Nothing that goes to the database is ever stored from here.
    EXPECT_TRUE(manager.Saves().empty());
}

TEST_F(RotavistaSettingsTest, ValuesAreTrimmedAndBlankOnesPass)
{
    SetEnvironment(FULL_ENVIRONMENT);
    setenv("WORKING_DIR", "  /opt/app/run  ", 1);
    // Set but blank is not the same as unset: the load still returns 0 and caches an empty text,
    // whereas an unset required variable makes it return -1.
    setenv("TERMINAL_SSH_PORT", "   ", 1);
    // Removes a value that may have been inherited. The load must then still succeed and find a
    // hardware address and an IP address by itself.
    unsetenv("NETWORK_NAME");
    ASSERT_EQ(rotavista::LoadEnvironmentVariables(manager), 0);
    EXPECT_EQ(Cached("WorkingDir"), "/opt/app/run");
    EXPECT_EQ(Cached("ClientSSHPort"), "");
    EXPECT_FALSE(IsCached("NetworkName"));
    EXPECT_FALSE(Cached("MACAddress").empty());
    EXPECT_FALSE(Cached("realClientIP").empty());
}

TEST(RotavistaEnvironment, MissingRequiredVariableStopsAtOnce)
{
    // The order in which the loader reads the variables. The list of parameter names below runs
    // parallel to it: entry i of one is cached under entry i of the other, so both must change
    // together.
    const std::vector<std::string> order = {"TERMINAL_PORT", "TERMINAL_SSH_PORT", "WORKING_DIR", "OLD_GAMES_DIR",
                                            "DB_SRV",        "DB_UNAME",          "DB_PASS"};
    const std::vector<std::string> parameters = {"ClientPort", "ClientSSHPort", "WorkingDir", "OldGamesDir",
                                                 "DBServer",   "DBUser",        "DBPass"};
    for (size_t missing = 0; missing < order.size(); ++missing)
    {
        SCOPED_TRACE(order[missing]);
        // A new manager for each round, since values cached in an earlier round would look as if
        // this one had loaded them. The test has no fixture, so this is the only manager alive.
        BillboardParams fresh;
        SetEnvironment(FULL_ENVIRONMENT, order[missing]);
        setenv("NETWORK_NAME", "lo", 1);
        EXPECT_EQ(rotavista::LoadEnvironmentVariables(fresh), -1);
        // Everything read before the gap is cached and nothing from it onwards. With WORKING_DIR
        // missing (index 2), ClientPort and ClientSSHPort are cached, while WorkingDir and the
        // four after it are not.
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(fresh.IsCached(parameters[i]), i < missing) << parameters[i];
        // NETWORK_NAME is set in every round, so its absence from the cache shows that the load
        // stopped before reaching it.
        EXPECT_FALSE(fresh.IsCached("NetworkName"));
        EXPECT_FALSE(fresh.IsCached("MACAddress"));
    }
}

TEST(RotavistaDatabaseAddress, PortIsAddedOnlyWithoutSlash)
{
    // Any slash, even a leading or trailing one, leaves the text as it is: "/var/db" and "host/"
    // get no port. An empty address has no slash and becomes "/3050".
    const std::pair<std::string, std::string> cases[] = {
        {"127.0.0.1", "127.0.0.1/3050"},
        {"127.0.0.1/3051", "127.0.0.1/3051"},
        {"localhost", "localhost/3050"},
        {"/var/db", "/var/db"},
        {"host/", "host/"},
        {"", "/3050"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rotavista::WithDefaultPort(c.first), c.second) << c.first;
}

// One edition: the flavour and the two stored settings go in, the remaining fields are what
// SetMainParams must produce from them.
struct MainParamsCase
{
    TFlavour flavour;
    const char* storedSuffix; // null: not stored
    const char* storedDoubleZero;
    std::string workingDir;
    std::string imageDir;
    std::string suffix;
    long width, height;
    std::string doubleZero; // "" when the cache holds none
};

TEST(RotavistaEdition, SettingsGoIntoCacheAndImageFolder)
{
    // The rows cover who decides. QUORVEL keeps the stored /OEM_SKIN3/, but DRENT replaces the
    // same value with /OEM_SKIN2/. DRENT2 caches double zero "1" over a stored "0", PELUX and OXU
    // cache "0" over a stored "1". TALV falls back to /SKIN1/ for an empty suffix and for one that
    // climbs out of its folder. MIRVANO shares the TAVRUNE folder but has a larger screen.
    const MainParamsCase cases[] = {
        {QUORVEL_FLAVOUR, "/OEM_SKIN3/", nullptr, "/w/QUORVEL", "/w/QUORVEL/OEM_SKIN3/", "/OEM_SKIN3/", 1280, 720, ""},
        {DRENT_FLAVOUR, "/OEM_SKIN3/", "1", "/w/DRENT", "/w/DRENT/OEM_SKIN2/", "/OEM_SKIN2/", 1920, 1080, ""},
        {DRENT2_FLAVOUR, nullptr, "0", "/w/DRENT2", "/w/DRENT2/OEM_SKIN2/", "/OEM_SKIN2/", 1280, 720, "1"},
        {PELUX_FLAVOUR, nullptr, "1", "/w/PELUX", "/w/PELUX/OEM_SKIN2/", "/OEM_SKIN2/", 1920, 1080, "0"},
        {OXU_FLAVOUR, nullptr, "1", "/w/OXU", "/w/OXU/OEM_SKIN2/", "/OEM_SKIN2/", 1920, 1080, "0"},
        {TALV_FLAVOUR, "", nullptr, "/w/TALV", "/w/TALV/SKIN1/", "/SKIN1/", 1920, 1080, ""},
        {TALV_FLAVOUR, "/../../etc/", nullptr, "/w/TALV", "/w/TALV/SKIN1/", "/SKIN1/", 1920, 1080, ""},
        {TAVRUNE_FLAVOUR, nullptr, nullptr, "/w/TAVRUNE", "/w/TAVRUNE/OEM_SKIN1/", "/OEM_SKIN1/", 1280, 720, ""},
        {MIRVANO_FLAVOUR, nullptr, nullptr, "/w/TAVRUNE", "/w/TAVRUNE/OEM_SKIN1/", "/OEM_SKIN1/", 1920, 1080, ""},
        {VULDEK_FLAVOUR, nullptr, nullptr, "/w/VULDEK", "/w/VULDEK/OEM_SKIN1/", "/OEM_SKIN1/", 1920, 1080, ""},
    };
    for (const MainParamsCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.flavour) + " " + c.workingDir);
        BillboardParams fresh;
        if (c.storedSuffix)
            fresh.Store("GLOBAL", "IMAGE_DIR_SUFFIX", c.storedSuffix);
        if (c.storedDoubleZero)
            fresh.Store("GLOBAL", "IS_DOUBLE_ZERO", c.storedDoubleZero);
        // SetMainParams extends this folder with the edition's own, so it has to be in the cache
        // before the call: "/w" becomes "/w/DRENT".
        fresh.SetParam("WorkingDir", "/w", PARAM_CACHE);

        rotavista::SetMainParams(fresh, c.flavour);

        EXPECT_EQ(fresh.GetParam("WorkingDir", 15)->AsString(), c.workingDir);
        EXPECT_EQ(MyUtils::ImageDir(), c.imageDir);
        EXPECT_EQ(fresh.GetParam("IMAGE_DIR_SUFFIX", 1)->AsString(), c.suffix);
        EXPECT_EQ(fresh.GetParam("ScreenW", 1)->AsInteger(-1), c.width);
        EXPECT_EQ(fresh.GetParam("ScreenH", 1)->AsInteger(-1), c.height);
        EXPECT_EQ(fresh.GetParam("IS_DOUBLE_ZERO", 1)->AsString(), c.doubleZero);
        // The edition that fixes the wheel kind wins over the stored setting; the others read it.
        if (c.doubleZero.empty() && c.storedDoubleZero)
        {
            // Nothing is cached for this edition, so the wider mask falls through to the stored
            // value.
            EXPECT_EQ(fresh.GetParam("IS_DOUBLE_ZERO", 15)->AsString(), c.storedDoubleZero);
        }
        EXPECT_EQ(fresh.GetParam("SHELL_CMD_RESTART", 1)->AsString(), "./ultra_fast_reboot.sh");
        EXPECT_EQ(fresh.GetParam("SHELL_CMD_SHUTDOWN", 1)->AsString(), "/sbin/init 0");
        // None of it is written to the database.
        fresh.Poll();
        // The poll above has written out whatever was queued, so an entry found here is a setting
        // that should have stayed in the cache.
        for (const auto& save : fresh.Saves())
            ADD_FAILURE() << "stored " << save.first;
    }
}

TEST_F(RotavistaSettingsTest, ImageFolderAndRefusedSkinAreLogged)
{
    manager.Store("GLOBAL", "IMAGE_DIR_SUFFIX", "/../x/");
    manager.SetParam("WorkingDir", "/w", PARAM_CACHE);
    rotavista::SetMainParams(manager, TALV_FLAVOUR);
    EXPECT_EQ(log.Containing("Loading images from /w/TALV/SKIN1/").size(), 1u);
    EXPECT_EQ(log.Containing("Screen size 1920x1080").size(), 1u);
    // The refused suffix is quoted in the message as it was stored, and each of the three messages
    // appears exactly once.
    EXPECT_EQ(log.Containing("IMAGE_DIR_SUFFIX \"/../x/\" is not of the form /NAME/").size(), 1u);
}

TEST(RotavistaScreenRotate, AnyNonZeroNumberTurnsTheScreen)
{
    // The text is read as a number: "-1" counts as on, while "on" and the empty text read as zero
    // and leave the screen unturned.
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"1", true}, {"2", true}, {"-1", true},
                                                  {"", false},  {"on", false}};
    for (const auto& c : cases)
    {
        BillboardParams fresh;
        fresh.Store("BILLBOARD", "SCREEN_ROTATE", c.first);
        EXPECT_EQ(rotavista::ReadScreenRotate(fresh), c.second) << c.first;
    }
}

TEST_F(RotavistaSettingsTest, MissingScreenRotateIsCreatedOff)
{
    EXPECT_FALSE(rotavista::ReadScreenRotate(manager));
    // Reading the missing setting also created it, under BILLBOARD rather than GLOBAL.
    EXPECT_EQ(manager.StoredAfterPoll("BILLBOARD", "SCREEN_ROTATE"), "0");
}

TEST_F(RotavistaSettingsTest, NumberFormatsReachTheFormatting)
{
    manager.Store("GLOBAL", "SYSTEM_DECIMAL_SEPARATOR", ".");
    // Two characters are stored, but only the first becomes the separator.
    manager.Store("GLOBAL", "SYSTEM_THOUSAND_SEPARATOR", "'x");
    manager.Store("GLOBAL", "SYSTEM_THOUSAND_GROUP_BY", "2");
    manager.Store("GLOBAL", "SYSTEM_CURRENCY_DECIMAL_PLACES", "3");
    rotavista::ApplyNumberFormats(manager);
    EXPECT_EQ(MyUtils::decimal_separator, '.');
    EXPECT_EQ(MyUtils::thousand_separator, '\'');
    // The group size is kept as a byte of value 2, not as the digit '2'.
    EXPECT_EQ(std::string(MyUtils::thousand_grouping), "\x02");
    EXPECT_EQ(MyUtils::currency_decimal_places, 3);
    // Groups of two are counted from the right: 67, 45, 23 and the remaining 1.
    EXPECT_EQ(MyUtils::int2str(1234567), "1'23'45'67");
    EXPECT_EQ(MyUtils::currency2string(1234.5), "12'34.500");
}

TEST_F(RotavistaSettingsTest, NumberFormatDefaultsAreCreated)
{
    rotavista::ApplyNumberFormats(manager);
    EXPECT_EQ(manager.StoredAfterPoll("BILLBOARD", "SYSTEM_DECIMAL_SEPARATOR"), ",");
    EXPECT_EQ(manager.StoredAfterPoll("BILLBOARD", "SYSTEM_THOUSAND_SEPARATOR"), ".");
    EXPECT_EQ(manager.StoredAfterPoll("BILLBOARD", "SYSTEM_THOUSAND_GROUP_BY"), "3");
    // The decimal places are created under GLOBAL, unlike the other four settings, which go under
    // BILLBOARD.
    EXPECT_EQ(manager.StoredAfterPoll("GLOBAL", "SYSTEM_CURRENCY_DECIMAL_PLACES"), "2");
    EXPECT_EQ(manager.StoredAfterPoll("BILLBOARD", "SYSTEM_LOCALE"), "C");
    EXPECT_EQ(MyUtils::int2str(1234567), "1.234.567");
    EXPECT_EQ(MyUtils::currency2string(1234.5), "1.234,50");
}

// Text that is no number reads as zero, and a first grouping byte of zero turns separators off.
// This differs from an out-of-bounds number, which brings the default of 3 back.
TEST(RotavistaNumberFormats, GroupSizeThatIsNoNumberMeansNoGroups)
{
    for (const char* value : {"0", "abc", ""})
    {
        BillboardParams fresh;
        fresh.Store("GLOBAL", "SYSTEM_THOUSAND_GROUP_BY", value);
        rotavista::ApplyNumberFormats(fresh);
        EXPECT_EQ(MyUtils::thousand_grouping[0], '\0') << value;
        EXPECT_EQ(MyUtils::int2str(1234567), "1234567") << value;
    }
}

// Settings that size every money text: a stored value out of bounds (or too large for any number) is
// logged and the default kept, so the formatting still works.
TEST(RotavistaNumberFormats, OutOfBoundsValuesKeepTheDefaults)
{
    // A stored value and the outcome expected from it. The rows for decimal places mark both
    // edges: 0 and 6 are accepted, -1 and 7 are refused. The value with 23 digits fits no integer
    // type and must be refused rather than wrap into range.
    struct Case
    {
        const char* setting;
        const char* value;
        int groupSize;
        int decimalPlaces;
        bool logged;
    } cases[] = {
        {"SYSTEM_CURRENCY_DECIMAL_PLACES", "100000000", 3, 2, true},
        {"SYSTEM_CURRENCY_DECIMAL_PLACES", "99999999999999999999999", 3, 2, true},
        {"SYSTEM_CURRENCY_DECIMAL_PLACES", "-1", 3, 2, true},
        {"SYSTEM_CURRENCY_DECIMAL_PLACES", "7", 3, 2, true},
        {"SYSTEM_CURRENCY_DECIMAL_PLACES", "6", 3, 6, false},
        {"SYSTEM_CURRENCY_DECIMAL_PLACES", "0", 3, 0, false},
        {"SYSTEM_THOUSAND_GROUP_BY", "9", 9, 2, false},
        {"SYSTEM_THOUSAND_GROUP_BY", "100000000", 3, 2, true},
        {"SYSTEM_THOUSAND_GROUP_BY", "-2", 3, 2, true},
    };
    for (const Case& c : cases)
    {
        const std::string label = std::string(c.setting) + " = " + c.value;
        // A new log for each case, so the count below cannot include a message from an earlier
        // one.
        CapturedLog log;
        BillboardParams fresh;
        fresh.Store("GLOBAL", c.setting, c.value);
        rotavista::ApplyNumberFormats(fresh);
        EXPECT_EQ(MyUtils::thousand_grouping[0], c.groupSize) << label;
        EXPECT_EQ(MyUtils::currency_decimal_places, c.decimalPlaces) << label;
        EXPECT_EQ(log.Containing("Setting " + std::string(c.setting) + " = \"" + c.value + "\" is outside").size(),
                  c.logged ? 1u : 0u)
            << label;
    }
    // The formats are process-wide and outlive the managers of the loop. The last case was
    // refused, so groups of 3 and 2 decimals remain.
    EXPECT_EQ(MyUtils::currency2string(1234.5), "1.234,50") << "the last case leaves the defaults";
}

TEST_F(RotavistaSettingsTest, UnknownLocaleThrows)
{
    manager.Store("GLOBAL", "SYSTEM_LOCALE", "xx_NOWHERE.utf8");
    EXPECT_THROW(rotavista::ApplyNumberFormats(manager), std::runtime_error);
}

// A folder tree like an installation's: <root>/install/run is the working folder of the environment.
class StartScriptTest : public RotavistaSettingsTest
{
protected:
    // Writes a shell script and returns its path. The temporary stream is closed at the end of its
    // statement, so the file is complete before it is run, and chmod sets the exact mode whatever
    // the umask.
    std::string WriteScript(const std::string& folder, const std::string& body, mode_t mode = 0755)
    {
        std::filesystem::create_directories(folder);
        std::string path = folder + "/billboard_rc.sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), mode);
        return path;
    }

    // Polls for a file another process writes; the script runs on its own clock, not the tick seam.
    static bool AppearsWithin(const std::string& path, int seconds)
    {
        // Fifty tries of 20 ms make one second, so 10 seconds allow 500 tries.
        for (int i = 0; i < seconds * 50; ++i)
        {
            if (std::filesystem::exists(path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    TempDir root;
    ProgramRunner programsRun;
};

TEST_F(StartScriptTest, ScriptAboveTheWorkingFolderRuns)
{
    manager.SetParam("WorkingDir", root / "install/run", PARAM_CACHE);
    rotavista::SetMainParams(manager, DRENT_FLAVOUR);
    const std::string path = rotavista::StartScriptPath(manager);
    // SetMainParams has added DRENT to the working folder, so the two steps up lead from
    // install/run/DRENT to install, where the script is written below.
    EXPECT_EQ(path, root / "install/run/DRENT/../../billboard_rc.sh");

    const std::string marker = root / "ran";
    // The script records its argument count and the path it was started under, which the last
    // check compares.
    WriteScript(root / "install", "echo \"$#:$0\" > '" + marker + "'");
    // The system walks through DRENT before going up again, so the path cannot be opened unless
    // that folder exists.
    std::filesystem::create_directories(root / "install/run/DRENT");
    EXPECT_TRUE(rotavista::StartDetached(path));
    ASSERT_TRUE(AppearsWithin(marker, 10));
    std::string line;
    // The shell creates the file before echo fills it, so the first read may find it empty;
    // reading is repeated for about two seconds.
    for (int i = 0; i < 100 && line.empty(); ++i)
    {
        std::getline(std::ifstream(marker), line);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Started with no arguments, under its own path.
    EXPECT_EQ(line, "0:" + path);
}

TEST_F(StartScriptTest, PathIsNeverReadByAShell)
{
    // A folder name that a shell would split into a second command.
    const std::string folder = root / "in;touch pwned;x";
    const std::string marker = root / "ran";
    WriteScript(folder, "touch '" + marker + "'");
    ASSERT_TRUE(rotavista::StartDetached(folder + "/billboard_rc.sh"));
    ASSERT_TRUE(AppearsWithin(marker, 10));
    // A shell splitting the path at the semicolons would run "touch pwned". The script's own
    // marker has appeared by now, and both the current folder and the root are searched for the
    // stray file.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(root / "pwned"));
}

TEST_F(StartScriptTest, MissingOrUnrunnableScriptIsIgnored)
{
    EXPECT_FALSE(rotavista::StartDetached(root / "nothing/billboard_rc.sh"));
    const std::string notExecutable = WriteScript(root / "plain", "exit 0", 0644);
    EXPECT_FALSE(rotavista::StartDetached(notExecutable));
    // A folder normally carries execute permission too, so a check of that permission alone would
    // accept it; it must be refused for not being a file.
    std::filesystem::create_directories(root / "folder/billboard_rc.sh");
    EXPECT_FALSE(rotavista::StartDetached(root / "folder/billboard_rc.sh"));
}

} // namespace
