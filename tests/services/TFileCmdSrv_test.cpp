// The command-file module: the command folder, the thread that reads it, and the commands.
#include "CapturedLog.h"
#include "CommandFolder.h"
#include "CommandRecorder.h"
#include "ProgramRunner.h"
#include "TDBManager.h"
#include "TFileCmdSrv.h"
#include "TGUIMessageData.h"
#include "TempDir.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using kivra_sdl2::TApplication;

namespace {

// Opens the module's protected parts to the tests.
class CommandModule : public TFileCmdSrv {
public:
    using TFileCmdSrv::pGUIMessage;
    using TFileCmdSrv::mScanIntervalMs;
    // One pass of the thread, run on the calling thread.
    void Pass() { CheckCommandFolder(CommandDir()); }
};

// Binary mode keeps the bytes as given, so "\r\n" in a test reaches the module unchanged. An
// existing file is replaced, and the stream closes on return, so a pass that follows finds the
// whole content. A failed open is not reported.
void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the address is used: Load hands it to Init as the third argument, where the database
// manager gets nullptr.
int LoadMarker = 1;

// An application with the database manager registered (not connected), "OldGamesDir" pointing to a
// temporary folder, and the module on top. The module's own thread waits an hour between passes
// unless a test asks for less, so the tests run the passes themselves.
class Harness {
public:
    // Sets up all that the module's Init looks for: the manager, the setting and the folder. With
    // false no manager is registered, which makes Load return -1.
    explicit Harness(bool withDatabaseManager = true)
    {
        app.reset(new TestApplication());
        if (withDatabaseManager) {
            auto* manager = new TDBManager();
            EXPECT_EQ(manager->Init(app.get(), "DBManager1", nullptr, 100), 0);
        }
        SetOldGamesDir(old.Path().string());
        // The rights follow the process's umask here, so the test about rights sets its own with
        // chmod before Load.
        fs::create_directory(Folder());
    }
    // The application goes while the recorder, the log and the temporary folder still exist.
    // Members are destroyed in reverse order, so moving app above them would break this without
    // the explicit reset.
    ~Harness() { app.reset(); }

    // A later call replaces the value; to start the module with another folder, call it again
    // before Load.
    void SetOldGamesDir(const std::string& folder)
    {
        app->SetParam("OldGamesDir", folder, PARAM_CACHE);
    }

    // Returns Init's result. The module pointer is set even when Init fails, so tests can still
    // ask it for CommandDir afterwards.
    int Load(int intervalMs = 3600 * 1000)
    {
        module = new CommandModule();
        // Must come before Init, which starts the thread that waits this long between passes.
        module->mScanIntervalMs = intervalMs;
        return module->Init(app.get(), "FileCommandService1", &LoadMarker, -1);
    }

    std::string Folder() const { return old / "CMD"; }
    // The name may hold a subfolder, as "sub/inner" does, but that folder must exist already.
    // Files for a pass are dropped after Load, because loading discards the waiting ones.
    std::string Drop(const std::string& name, const std::string& content)
    {
        std::string path = Folder() + "/" + name;
        WriteFile(path, content);
        return path;
    }

    // What the main loop does with raised actions.
    void Deliver()
    {
        // A pass only raises actions; their effects, such as a restart or a disabled module, can
        // be checked only after this call.
        app->ProcessActions();
        app->ExecuteActions(kivra_sdl2::ACTION_NORMAL);
    }

    bool EndedWithRestart() const
    {
        return app->status() == TApplication::APP_TERMINATE && app->GetTerminationType() == kivra_sdl2::RESTART;
    }

    // Counts log entries that contain the text, so a fragment matches every command's entry while
    // a closing quote in the text pins down one exact command.
    size_t LogCount(const std::string& text) { return log.Containing(text).size(); }

    CommandRecorder recorder;
    CapturedLog log;
    TempDir old;
    std::unique_ptr<TestApplication> app;
    CommandModule* module = nullptr; // owned by the application
};

TEST(FileCommandLoad, NeedsTheDatabaseManager)
{
    Harness h(false);
    std::string kept = h.Drop("cmd", "RESTART\n");
    EXPECT_EQ(h.Load(), -1);
    // Init gives up before it clears the folder, so the waiting file survives a failed start.
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(h.module->CommandDir(), "");
    EXPECT_EQ(h.LogCount("Starting FileCommandService FileCheck thread."), 0u);
}

// A blank setting would name "/CMD", a relative one a folder below whatever the working folder is.
TEST(FileCommandLoad, RefusesAFolderThatIsNotAbsolute)
{
    TempDir cwd;
    fs::create_directories(cwd / "old/CMD");
    // Both "old" and "./old" would lead here from the working folder. Loading discards waiting
    // files, so this one's survival at the end shows that the relative settings were not followed.
    WriteFile(cwd / "old/CMD/waiting", "RESTART\n");
    const fs::path before = fs::current_path();
    fs::current_path(cwd.Path());

    for (const std::string& setting : {std::string(""), std::string("old"), std::string("./old")}) {
        SCOPED_TRACE("OldGamesDir '" + setting + "'");
        Harness h;
        h.SetOldGamesDir(setting);
        EXPECT_EQ(h.Load(), -1);
        EXPECT_EQ(h.module->CommandDir(), "");
        EXPECT_EQ(h.LogCount("is not an absolute path"), 1u);
        EXPECT_EQ(h.LogCount("Starting FileCommandService FileCheck thread."), 0u);
    }
    // The working folder is put back before cwd is removed at the end of the test.
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(cwd / "old/CMD/waiting"));
}

TEST(FileCommandLoad, DiscardsWaitingFilesButNotFoldersOrLinks)
{
    Harness h;
    TempDir outside;
    WriteFile(outside / "target", "keep me");
    fs::create_directory(h.Folder() + "/sub");
    h.Drop("old1", "RESTART\n");
    h.Drop("old2", "FORGET\n");
    h.Drop("sub/inner", "RESTART\n");
    fs::create_symlink(outside / "target", h.Folder() + "/link");

    ASSERT_EQ(h.Load(), 0);
    EXPECT_EQ(h.module->CommandDir(), h.Folder());
    EXPECT_FALSE(fs::exists(h.Folder() + "/old1"));
    EXPECT_FALSE(fs::exists(h.Folder() + "/old2"));
    EXPECT_TRUE(fs::exists(h.Folder() + "/sub/inner"));
    EXPECT_TRUE(fs::is_symlink(h.Folder() + "/link"));
    EXPECT_EQ(ReadFile(outside / "target"), "keep me");
    EXPECT_EQ(h.LogCount("Starting FileCommandService FileCheck thread."), 1u);

    // Nothing of what was waiting runs.
    h.Deliver();
    // Run was not called, so the status changes here only if a discarded command had taken effect
    // after all.
    EXPECT_EQ(h.app->status(), TApplication::APP_INITIALIZING);
    EXPECT_EQ(h.LogCount("recived from File"), 0u);
}

// One file's first line and what it does.
struct CommandCase {
    // The whole content of the file, of which only the first line counts.
    const char* content;
    bool restarts;
    std::vector<std::string> logged;    // each appears exactly this often (once per entry)
    std::vector<std::string> notLogged;
};

TEST(FileCommandLines, EachLineDoesWhatItSays)
{
    // Blanks around the line and a trailing "\r" go, letter case does not matter for RESTART, and
    // the log keeps the letters as written. The whole line must match: "RESTART NOW" is unknown.
    // TELLON and TELLOFF leave no "recived" entry. A bare SHOW_MESSAGEBOX is followed by
    // command_error, which takes the same path and ends as unknown. The percent signs must come
    // out as plain text, not as a format.
    const std::vector<CommandCase> cases = {
        {"  restart  \n", true, {"Command 'restart' recived from File", "Restarting playstation..."}, {"Unknown"}},
        {"ReStArT", true, {"Command 'ReStArT' recived from File"}, {}},
        {"RESTART\r\nsecond line\r\n", true, {"Command 'RESTART' recived from File"}, {}},
        {"TELLON\nRESTART\n", false, {}, {"recived", "Restarting"}},
        {"tellOFF\n", false, {}, {"recived"}},
        {"touch_calib\n", false, {"Command 'touch_calib' recived from File", "Starting touch calibration..."},
         {"Unknown"}},
        {"RESTART NOW\n", false, {"Unknown command 'RESTART NOW'."}, {"Restarting"}},
        {"show_messagebox hello\n", false,
         {"Command 'show_messagebox hello' recived from File", "Unknown command 'show_messagebox hello'."}, {}},
        {"SHOW_MESSAGEBOX\n", false,
         {"Command 'SHOW_MESSAGEBOX' recived from File", "Command 'command_error' recived from File",
          "Unknown command 'command_error'."},
         {}},
        {"%s%n%s %d\n", false, {"Command '%s%n%s %d' recived from File", "Unknown command '%s%n%s %d'."}, {}},
        {"   \n", false, {}, {"recived"}},
        {"", false, {}, {"recived"}},
        {"\nRESTART\n", false, {}, {"recived"}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::string("file holds '") + c.content + "'");
        // Each case needs a new application and log: a restart ends the application for good, and
        // the counts would add up over the cases.
        Harness h;
        ASSERT_EQ(h.Load(), 0);
        std::string path = h.Drop("command", c.content);
        h.module->Pass();
        // Checked before Deliver: the pass itself removes the file, so a later pass cannot run the
        // command again.
        EXPECT_FALSE(fs::exists(path));
        h.Deliver();
        EXPECT_EQ(h.EndedWithRestart(), c.restarts);
        for (const std::string& text : c.logged)
            EXPECT_EQ(h.LogCount(text), 1u) << text;
        for (const std::string& text : c.notLogged)
            EXPECT_EQ(h.LogCount(text), 0u) << text;
    }
}

TEST(FileCommandLines, MessageBoxFillsTheMessageRecord)
{
    Harness h;
    ASSERT_EQ(h.Load(), 0);
    // Without a GUI module the module keeps no record; the screen's record is put in by hand.
    ASSERT_EQ(h.module->GUIMessage(), nullptr);
    h.module->pGUIMessage = new TGUIMessageData(false);

    h.Drop("message", "SHOW_MESSAGEBOX Hello\n");
    h.module->Pass();
    h.Deliver();
    // The text is what follows the 15 letters of SHOW_MESSAGEBOX, including the blank.
    EXPECT_EQ(h.module->GUIMessage()->getText(), " Hello");
    EXPECT_EQ(h.module->GUIMessage()->getShowForMs(), 10000);
    EXPECT_EQ(h.LogCount("Command 'SHOW_MESSAGEBOX Hello' recived from File"), 1u);
    // The closing quote keeps the entry of the full line out of this count: the line is logged
    // first as read, then again as the bare command word without its text.
    EXPECT_EQ(h.LogCount("Command 'SHOW_MESSAGEBOX' recived from File"), 1u);
    EXPECT_EQ(h.LogCount("Unknown command 'SHOW_MESSAGEBOX'."), 1u);
    EXPECT_FALSE(h.EndedWithRestart());
}

TEST(FileCommandLines, SeveralFilesOfOnePassAllRun)
{
    Harness h;
    ASSERT_EQ(h.Load(), 0);
    h.Drop("a", "first\n");
    h.Drop("b", "second\n");
    h.Drop("c", "third\n");
    h.module->Pass();
    EXPECT_TRUE(fs::is_empty(h.Folder()));
    h.Deliver();
    // The order in which a folder lists its files is not fixed, so the test counts the commands
    // and does not check their sequence.
    EXPECT_EQ(h.LogCount("recived from File"), 3u);
    for (const char* word : {"first", "second", "third"})
        EXPECT_EQ(h.LogCount(std::string("Unknown command '") + word + "'."), 1u) << word;
}

TEST(FileCommandLines, ThreeFilesWithARestartAmongThemEndTheProgram)
{
    Harness h;
    ASSERT_EQ(h.Load(), 0);
    h.Drop("a", "TOUCH_CALIB\n");
    h.Drop("b", "restart\n");
    h.Drop("c", "TELLON\n");
    h.module->Pass();
    h.Deliver();
    EXPECT_TRUE(h.EndedWithRestart());
    // The restart does not stop the pass from removing the other files, whichever of the three is
    // read first.
    EXPECT_TRUE(fs::is_empty(h.Folder()));
}

TEST(FileCommandFolder, OnlyTheFolderOwnRegularFilesAreReadAndRemoved)
{
    Harness h;
    TempDir outside;
    ASSERT_EQ(h.Load(), 0);
    fs::create_directory(h.Folder() + "/sub");
    h.Drop("sub/inner", "RESTART\n");
    WriteFile(outside / "target", "RESTART\n");
    fs::create_symlink(outside / "target", h.Folder() + "/link");
    // Opening a pipe for reading waits for a writer, and none comes here. A pass that tried it
    // would hang the test, so the module has to look at the file type before it opens anything.
    ASSERT_EQ(mkfifo((h.Folder() + "/pipe").c_str(), 0600), 0);

    h.module->Pass();
    h.Deliver();
    EXPECT_FALSE(h.EndedWithRestart());
    EXPECT_TRUE(fs::exists(h.Folder() + "/sub/inner"));
    EXPECT_TRUE(fs::is_symlink(h.Folder() + "/link"));
    EXPECT_EQ(ReadFile(outside / "target"), "RESTART\n");
    EXPECT_TRUE(fs::exists(h.Folder() + "/pipe"));
}

TEST(FileCommandFolder, AMissingFolderIsCreatedAndScannedNextTime)
{
    Harness h;
    ASSERT_EQ(h.Load(), 0);
    fs::remove_all(h.Folder());
    // This pass finds no folder, creates it and has nothing to read; the module stays enabled and
    // the next pass reads as usual.
    h.module->Pass();
    EXPECT_TRUE(fs::is_directory(h.Folder()));
    EXPECT_EQ(h.LogCount("Can not open directory '" + h.Folder() + "' -> creating it!"), 1u);

    h.Drop("again", "restart\n");
    h.module->Pass();
    h.Deliver();
    EXPECT_TRUE(h.EndedWithRestart());
    EXPECT_TRUE(h.module->IsEnabled());
}

// Whoever may write into the folder can restart the machine: it is created for its owner only, and a
// folder that already gives others rights is reported when the module starts (and left as it is).
TEST(FileCommandFolder, IsCreatedForItsOwnerOnlyAndLooserRightsAreLogged)
{
    {
        Harness h;
        ASSERT_EQ(h.Load(), 0);
        fs::remove_all(h.Folder());
        h.module->Pass();
        struct stat info;
        ASSERT_EQ(stat(h.Folder().c_str(), &info), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits, so 0700
        // means full rights for the owner and nothing else.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // The second value tells whether a report is due, which depends on the bits in 0077: 0701
    // leaves 01 and is reported, while 0500 leaves 0 and is not, although the owner cannot write.
    const std::pair<mode_t, bool> cases[] = {{0777, true}, {0750, true}, {0701, true}, {0700, false}, {0500, false}};
    for (const auto& c : cases) {
        // The trace prints the mode in decimal: 0750 shows as 488.
        SCOPED_TRACE(c.first);
        Harness h;
        ASSERT_EQ(chmod(h.Folder().c_str(), c.first), 0);
        ASSERT_EQ(h.Load(), 0);
        EXPECT_EQ(h.LogCount("command folder '" + h.Folder() + "' also gives rights"), c.second ? 1u : 0u);
        struct stat info;
        ASSERT_EQ(stat(h.Folder().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.first) << "reported, not changed";
        // The 0500 case has no write right, so the owner's full rights return before the harness
        // and its folder go.
        chmod(h.Folder().c_str(), 0700);
    }
}

// Loading succeeds in both cases; the obstacle counts only when a pass tries to create the folder.
// A link to a real folder is refused like a plain file, and what lies behind it is neither read
// nor removed.
TEST(FileCommandFolder, AFolderThatCannotBeCreatedDisablesTheModule)
{
    for (const bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "the folder is a link to another folder" : "a file holds the folder's name");
        Harness h;
        TempDir elsewhere;
        WriteFile(elsewhere / "keep", "RESTART\n");
        fs::remove(h.Folder());
        if (asLink)
            fs::create_directory_symlink(elsewhere.Path(), h.Folder());
        else
            WriteFile(h.Folder(), "not a folder");
        ASSERT_EQ(h.Load(), 0);
        EXPECT_TRUE(fs::exists(elsewhere / "keep"));

        h.module->Pass();
        EXPECT_EQ(h.LogCount("Can not create directory '" + h.Folder() + "' -> disabling module"), 1u);
        // The pass does not disable the module itself. It raises an empty line, and handling that
        // line in Deliver does so.
        EXPECT_TRUE(h.module->IsEnabled());
        h.Deliver();
        EXPECT_FALSE(h.module->IsEnabled());
        EXPECT_EQ(h.LogCount("handleLineRead got empty line - disabling module"), 1u);
        EXPECT_FALSE(h.EndedWithRestart());
        EXPECT_TRUE(fs::exists(elsewhere / "keep"));
    }
}

// The thread itself: it finds the file, the main loop runs the command, and the program ends with a
// restart; the module's unload then ends the thread.
TEST(FileCommandThread, ARestartFileEndsTheRunningProgram)
{
    Harness h;
    ASSERT_EQ(h.Load(20), 0);
    // Dropped after Load for the thread to find. If a pass comes before Run, the raised action
    // waits for the main loop.
    std::string path = h.Drop("cmd", "  restart  \n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The hook's result turns from 0 to 1 after 20 seconds, to bound a run in which no restart
    // arrives.
    h.app->onRunOnce = [&] { return std::chrono::steady_clock::now() > deadline ? 1 : 0; };
    ASSERT_EQ(h.app->Init(), 0);
    h.app->Run();
    EXPECT_EQ(h.app->GetTerminationType(), kivra_sdl2::RESTART);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(h.LogCount("FileCommandService FileCheck thread will use commandDir '" + h.Folder() + "'."), 1u);
    // The application still exists here, so the thread was ended within Run and not by the
    // harness's destructor.
    EXPECT_EQ(h.LogCount("FileCommandService: terminating FileCheck thread!"), 1u);
}

TEST(FileCommandThread, UnloadEndsTheThreadWithoutWaitingForItsPass)
{
    Harness h;
    ASSERT_EQ(h.Load(), 0);
    // The thread is in its one-hour pause, so Unload has to wake it; waiting for the next pass
    // would hold the test that long.
    EXPECT_EQ(h.module->Unload(), 0);
    EXPECT_FALSE(h.module->IsEnabled());
    EXPECT_EQ(h.LogCount("FileCommandService: terminating FileCheck thread!"), 1u);
    // Unloading twice is allowed, and the second call reports success as well.
    EXPECT_EQ(h.module->Unload(), 0);
}

struct LineCase {
    // One line as read from a file, without its "\n" but possibly with the "\r" before it.
    std::string raw;
    std::string clean;
};

TEST(CommandFolderLines, CleaningKeepsTheCommandOnly)
{
    // One character of two bytes in UTF-8, used to place the cut inside a character.
    const std::string eAcute = "\xC3\xA9";
    std::string twoByteRun;
    for (int i = 0; i < 3000; ++i)
        twoByteRun += eAcute;
    // The limit is 4096 bytes. The run of 6000 bytes is cut after 2048 whole characters, exactly
    // at the limit. With "x" in front, 1 + 2 * 2047 = 4095 bytes fit and the next character would
    // be split, so it is dropped whole. In "  FORGET \r" the "\r" must go before the blanks, or
    // the blank ahead of it would stay.
    const std::vector<LineCase> cases = {
        {"  restart  ", "restart"},
        {"RESTART\r", "RESTART"},
        {"  FORGET \r", "FORGET"},
        {"\tRESTART", "\tRESTART"},  // only blanks are trimmed
        {std::string(5000, 'A'), std::string(4096, 'A')},
        {twoByteRun, twoByteRun.substr(0, 4096)},
        {"x" + twoByteRun, "x" + twoByteRun.substr(0, 4094)},  // never half a character
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.raw.substr(0, 20));
        EXPECT_EQ(CommandFolder::CleanLine(c.raw), c.clean);
    }
}

TEST(CommandFolderLines, AVeryLongFirstLineIsCutBeforeItIsLogged)
{
    Harness h;
    ASSERT_EQ(h.Load(), 0);
    // The first line is 1,048,576 bytes long; the RESTART behind it must not run, however much of
    // the first line is cut off.
    h.Drop("long", std::string(1 << 20, 'B') + "\nRESTART\n");
    h.module->Pass();
    h.Deliver();
    // The log cuts its lines further; what matters is that only the first line, cut, got there.
    auto received = h.log.Containing("Command 'BBBB");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_LT(received[0].Message.size(), 4096u);
    EXPECT_EQ(h.LogCount("Unknown command 'BBBB"), 1u);
    EXPECT_FALSE(h.EndedWithRestart());
}

// The USB-stick operation runs the system's mount tools; here stand-ins on the PATH record their
// arguments. The device name reaches them as one argument, whatever it holds.
TEST(FileCommandStick, MountsRunsTheStickCommandAndUnmounts)
{
    Harness h;
    ASSERT_EQ(h.Load(), 0);
    ProgramRunner standInsRun;
    TempDir tools, stick;
    const std::string calls = tools / "calls";
    // mount fails for the bare device and works for its first partition.
    WriteFile(tools / "mount", "#!/bin/sh\nprintf '%s|' mount \"$@\" >> '" + calls +
                                   "'\necho >> '" + calls + "'\ncase \"$2\" in *1) exit 0;; esac\nexit 1\n");
    WriteFile(tools / "umount", "#!/bin/sh\nprintf '%s|' umount \"$@\" >> '" + calls + "'\necho >> '" + calls +
                                    "'\nexit 0\n");
    fs::permissions(tools / "mount", fs::perms::owner_all);
    fs::permissions(tools / "umount", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tools.Path().string() + ":" + oldPath).c_str(), 1);

    // The temporary folder plays the mounted stick, so the command file is already in place when
    // mount reports success. Its line is cleaned like one from the command folder.
    WriteFile(stick / ".roulette.cmd", "  Restart \r\n");
    h.module->mount_dev = std::string("sdb; touch pwned");
    h.module->mount_point = stick.Path().string();
    h.module->PollUSBStick();
    setenv("PATH", oldPath.c_str(), 1);

    // Each argument ends with "|", which makes its borders visible. The bare device fails, the
    // same name with "1" appended succeeds, and the unmount names the mount point, not the device.
    EXPECT_EQ(ReadFile(calls), "mount|-n|/dev/sdb; touch pwned|" + stick.Path().string() +
                                   "|\nmount|-n|/dev/sdb; touch pwned1|" + stick.Path().string() + "|\numount|" +
                                   stick.Path().string() + "|\n");
    // Had a shell read the device name, the part after the semicolon would have created this file
    // in the working folder.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_TRUE(h.module->StickParsed.getCopy());
    // There is no Deliver here: PollUSBStick carries out the stick's command before it returns.
    EXPECT_TRUE(h.EndedWithRestart());
}

}  // namespace
