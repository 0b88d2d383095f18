/*
 * Drives an application's module list with TestModule objects: registration through Init, lookup
 * by name, dropping, and unloading in order. The modules write each event to a trail kept in a
 * temporary directory, and the tests compare that trail, together with the return codes, with what
 * they expect. Register allocates a module and hands it to the application, so a test deletes one
 * itself only after it has left the list undeleted. The last test needs no application and checks
 * what the base class answers when just Load is overridden.
 */
#include "TAppModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "EventTrail.h"
#include "TempDir.h"
#include "TestApplication.h"

using kivra_sdl2::TAppModule;

namespace
{

class ModuleRegistry : public ::testing::Test
{
protected:
    // Destruction runs upwards from the last member: app goes first, while the trail and the
    // directory that its remaining modules may still write to exist.
    TempDir dir;
    EventTrail trail{dir / "trail"};
    TestApplication app;

    // A module registered with the application, which owns it from then on.
    TestModule* Register(const std::string& name, int priority, void* loadData = nullptr)
    {
        auto* module = new TestModule(&trail);
        EXPECT_EQ(0, module->Init(&app, name, loadData, priority)) << name;
        return module;
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(ModuleRegistry, DescendingPriorityThenRegistrationOrderAndUnloadedInReverse)
{
    // Sorted, the list is DBManager1 (100), second (10), first and third (5 each, by age), last
    // (-1). The expected trail is that list read backwards, with each module deleted right after
    // its own unload.
    Register("first", 5);
    Register("second", 10);
    Register("third", 5);
    Register("DBManager1", 100);
    Register("last", -1);

    EXPECT_EQ(0, app.DestroyModules());

    std::vector<std::string> expected = {"Unload last",  "deleted last",  "Unload third",      "deleted third",
                                         "Unload first", "deleted first", "Unload second",     "deleted second",
                                         "Unload DBManager1", "deleted DBManager1"};
    EXPECT_EQ(expected, trail.Lines());
    EXPECT_EQ(nullptr, app.GetModuleByName("first"));
}

TEST_F(ModuleRegistry, LookupTakesTheExactNameFirstThenTheFirstPrefixInListOrder)
{
    TestModule* db = Register("DBManager1", 100);
    TestModule* ab = Register("Ab", -1);
    TestModule* abc = Register("Abc", 7);
    TestModule* abd = Register("Abd", 7);

    // The list order is DBManager1, Abc, Abd, Ab. "Ab" still finds ab, because the exact match is
    // tried before prefixes; "A" has no exact match and takes abc, the first prefix hit. The key
    // must be the beginning of the name, not the reverse, so "DBManager12" finds nothing.
    struct Case
    {
        const char* key;
        TAppModule* found;
    } cases[] = {
        {"DBManager1", db}, {"DB", db},         {"D", db},   {"Ab", ab},      {"Abc", abc},
        {"A", abc},         {"Abd", abd},       {"", nullptr}, {"x", nullptr}, {"DBManager12", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, app.GetModuleByName(c.key)) << "key \"" << c.key << "\"";
}

TEST_F(ModuleRegistry, RefusedNameIsNeitherRegisteredNorLoaded)
{
    TestModule* db = Register("DBManager1", 100);

    // A name that is the beginning of a registered one is refused too.
    for (const char* name : {"DBManager1", "DB"})
    {
        // It can live on the stack because a refused Init does not pass ownership to the
        // application. Load data is given on purpose: the absence of a "Load" event then shows
        // that the name is checked first.
        TestModule refused(&trail);
        int loadData = 1;
        EXPECT_EQ(-2, refused.Init(&app, name, &loadData, -1)) << name;
        EXPECT_EQ(-2, app.DropModule(&refused)) << "not in the list";
    }
    EXPECT_TRUE(trail.Starting("Load").empty());
    EXPECT_EQ(db, app.GetModuleByName("DB"));

    // One more character makes a different name.
    Register("DBManager12", -1);
    EXPECT_NE(nullptr, app.GetModuleByName("DBManager12"));
}

TEST_F(ModuleRegistry, InitRefusesAMissingApplicationOrNameAndLoadsOnlyWithLoadData)
{
    TestModule noName(&trail);
    EXPECT_EQ(-1, noName.Init(&app, "", nullptr, 0));
    TestModule noApp(&trail);
    EXPECT_EQ(-1, noApp.Init(nullptr, "orphan", nullptr, 0));
    EXPECT_EQ(nullptr, app.GetModuleByName("orphan"));

    Register("lazy", 0);
    EXPECT_TRUE(trail.Starting("Load").empty());

    int loadData = 1;
    // This -1 is the module's own Load result passed on by Init, unlike the -1 above for a missing
    // name or application. Ownership has passed as well, so the test must not delete it.
    auto* failing = new TestModule(&trail);
    failing->loadResult = -1;
    EXPECT_EQ(-1, failing->Init(&app, "failing", &loadData, 0));
    EXPECT_EQ(std::vector<std::string>{"Load failing"}, trail.Starting("Load"));
    EXPECT_EQ(failing, app.GetModuleByName("failing")) << "a module that failed to load stays registered";
}

TEST_F(ModuleRegistry, DropModuleRemovesWithoutUnloading)
{
    TestModule* kept = Register("kept", 0);
    EXPECT_EQ(-1, app.DropModule(static_cast<TAppModule*>(nullptr)));
    EXPECT_EQ(-1, app.DropModule(std::string()));
    // Dropping needs the whole name, whereas a lookup of "kep" would find the module by prefix. -1
    // stands for a missing argument, -2 for a module that is not in the list.
    EXPECT_EQ(-2, app.DropModule(std::string("kep")));

    EXPECT_EQ(0, app.DropModule(std::string("kept")));
    EXPECT_EQ(nullptr, app.GetModuleByName("kept"));
    EXPECT_TRUE(trail.Lines().empty());
    // The pointer is still valid here, since dropping gave the module back to the test, which has
    // to delete it.
    EXPECT_EQ(-2, app.DropModule(kept));
    delete kept;
}

TEST_F(ModuleRegistry, OwnDestroyUnloadsLeavesTheListAndDeletes)
{
    TestModule* self = Register("self", 0);
    EXPECT_EQ(0, self->Destroy());
    EXPECT_EQ((std::vector<std::string>{"Unload self", "deleted self"}), trail.Lines());
    EXPECT_EQ(nullptr, app.GetModuleByName("self"));

    TestModule unregistered(&trail);
    EXPECT_EQ(-1, unregistered.Destroy());
}

TEST_F(ModuleRegistry, DestroyModulesCountsThrowingUnloadsAndLogsEveryModule)
{
    std::string logBase = dir / "app.log";
    // The qualified name selects the log manager's Init instead of the application's own.
    app.TLogManager::Init(logBase);
    Register("good", 3);
    TestModule* bad = Register("bad", 2);
    bad->throwOnUnload = true;
    TestModule* grumpy = Register("grumpy", 1);
    grumpy->unloadResult = 4;

    // The result counts just the unload that threw. The exit code 4 of "grumpy" ends up as a
    // warning in the log.
    EXPECT_EQ(1, app.DestroyModules());
    app.TLogManager::Destroy(); // writes what is queued and closes the file

    // The throwing module is left undeleted and out of the list; the others go on.
    EXPECT_EQ((std::vector<std::string>{"deleted grumpy", "deleted good"}), trail.Starting("deleted"));
    EXPECT_EQ(nullptr, app.GetModuleByName("bad"));
    delete bad;

    std::string log;
    // The log file's name begins with "app_" rather than being exactly "app.log", so it is
    // searched for by prefix.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("app_", 0) == 0)
            log = ReadFile(entry.path().string());
    EXPECT_NE(std::string::npos, log.find(": WARN: Module grumpy closed with non-0 exit code 4!"));
    EXPECT_NE(std::string::npos, log.find("Module good shut down successfully!"));
}

TEST_F(ModuleRegistry, EnableAndDisableCallTheirHooksOnlyOnAChange)
{
    TestModule* module = Register("switch", 0);
    EXPECT_TRUE(module->IsEnabled()) << "Init enables";
    EXPECT_EQ(0, module->enableHooks) << "without the hook";

    module->Enable();
    EXPECT_EQ(0, module->enableHooks);
    module->Disable();
    // The second Disable changes nothing, so the hook count stays at 1.
    module->Disable();
    EXPECT_FALSE(module->IsEnabled());
    EXPECT_EQ(1, module->disableHooks);
    module->Enable();
    EXPECT_EQ(1, module->enableHooks);
}

TEST(ModuleDefaults, BaseOperationsAnswerAsDocumented)
{
    struct Plain : TAppModule
    {
        int Load(void*) override { return 0; }
    } plain;
    unsigned char buffer[4] = {};
    EXPECT_FALSE(plain.IsEnabled());
    EXPECT_TRUE(plain.ReadyToExit());
    EXPECT_EQ(0, plain.Unload());
    EXPECT_EQ(-1, plain.Poll());
    EXPECT_EQ(-1, plain.Open());
    EXPECT_EQ(-1, plain.Close());
    EXPECT_EQ(-1, plain.Write(buffer, 4));
    EXPECT_EQ(-1, plain.Read(buffer, 4));
    EXPECT_EQ(-1, plain.Ioctl(1, 0));
    EXPECT_EQ("0", plain.GetVersion());
}
