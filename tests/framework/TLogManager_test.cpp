/*
 * Tests the log manager from the write call to the file on disk: line layout, console echo, hooks,
 * history, flushing, daily file names, the switch at midnight, pruning and concurrent use. A write
 * queues an entry and may echo it to the console; Poll then takes the queued batch, writes it to
 * the daily file and calls the hooks. Tests that read the file therefore call Destroy first or
 * move the fake clock far enough for a flush. Elapsed time and calendar date come from two
 * separate fakes, so a test has to move both to pass midnight.
 */
#include "TLogManager.h"

#include "FakeClock.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using kivra_sdl2::TLogEntry;
using kivra_sdl2::TLogManager;
using kivra_sdl2::TLogType;

namespace
{

// A file that cannot be opened gives an empty text, so a missing log shows up as a failed
// comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Empty lines are kept, but the newline at the end of the text adds no extra one.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The stream is a temporary and is closed at the end of its statement. The time is set after that,
// because a later write would replace it.
void Touch(const fs::path& path, fs::file_time_type modified)
{
    std::ofstream(path) << "old\n";
    fs::last_write_time(path, modified);
}

// What the plain write hook saw.
struct HookRecord
{
    std::vector<TLogEntry> entries;
    std::vector<int32_t> linesToGo;

    // Static, so that it fits the plain function pointer; the record comes back through the user
    // pointer that was given to Init.
    static void Record(void* self, const TLogEntry* entry, int32_t linesToGo)
    {
        auto* record = static_cast<HookRecord*>(self);
        record->entries.push_back(*entry);
        record->linesToGo.push_back(linesToGo);
    }
};

// A manager whose virtual hook throws for chosen texts and counts its calls.
class ThrowingLogManager : public TLogManager
{
public:
    std::vector<std::string> seen;
    void OnWriteLog(const TLogEntry* entry, int32_t) override
    {
        // Recorded before the throw, so entries whose hook fails are counted too.
        seen.push_back(entry->Message);
        if (entry->Message.find("throw") != std::string::npos)
            throw std::runtime_error("hook failed");
    }
};

class LogManagerTest : public ::testing::Test
{
protected:
    // Must agree with the local time set below. The day is padded to two places, hence the two
    // blanks before the 7, and the text is 24 characters long.
    const std::string kLineDate = "Mon Jul  7 14:02:09 2025";
    const std::string kDayFile = "app_2025-07-07.log";

    TempDir dir;
    FakeClock clock{1000};
    FakeLocalTime now{2025, 7, 7, 14, 2, 9};
    HookRecord hook;
    // Declared last and so destroyed first, while the folder, the fake times and the hook record
    // still exist.
    TLogManager log;

    void InitWithHook(const std::string& name = "app.log") { log.Init(dir / name, &HookRecord::Record, &hook); }
    std::string DayFile() const { return ReadFile(dir / kDayFile); }
};

// The low byte picks the level text: 0xA03 ends in 03 and reads INFO like 3, and 0x209 ends in 09
// and adds nothing, like 9. With a bit above the low 16 set, a user name comes first: 0x10003 is
// 65539, giving "LT_USER_65539: INFO". 0x10000, with nothing in its low bits, gets no name.
TEST_F(LogManagerTest, LineTableOfLevels)
{
    struct Case
    {
        TLogType level;
        const char* afterDate;
    };
    const Case cases[] = {
        {0, ": "},          {1, ": "},           {2, ": debINFO: "},
        {3, ": INFO: "},    {4, ": WARN: "},     {5, ": ERROR: "},
        {6, ": debERROR: "}, {7, ": CRITICAL: "}, {8, ": "},
        {9, ""},            {0xFF, ""},          {0x201, ": "},
        {0x209, ""},        {0xA03, ": INFO: "}, {0x10000, ": "},
        {0x10003, ": LT_USER_65539: INFO: "},    {0x10009, ": LT_USER_65545"},
    };
    InitWithHook();
    for (const Case& c : cases)
        ASSERT_EQ(0, log.WriteLog(c.level, 0, "ready"));
    ASSERT_EQ(0, log.Poll());
    log.Destroy();

    const std::vector<std::string> fileLines = Lines(DayFile());
    ASSERT_EQ(std::size(cases), hook.entries.size());
    ASSERT_GE(fileLines.size(), std::size(cases));
    // The file starts with its header and two empty lines, so the cases are counted from the end:
    // 20 lines less 17 cases puts the first at index 3.
    const size_t firstLine = fileLines.size() - std::size(cases);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string expected = kLineDate + cases[i].afterDate + "ready";
        SCOPED_TRACE(expected);
        EXPECT_EQ(expected, hook.entries[i].Message);
        EXPECT_EQ(cases[i].level, hook.entries[i].LogType);
        EXPECT_EQ(expected, fileLines[firstLine + i]);
        EXPECT_EQ(cases[i].afterDate, log.LinePrefix(cases[i].level));
    }
    // The database log cuts the date and the ": " behind it by position.
    EXPECT_EQ("ERROR: ready", hook.entries[5].Message.substr(26));
}

TEST_F(LogManagerTest, EntryCarriesGameIdAndColourAndTheLastRawText)
{
    InitWithHook();
    log.WriteColoredLog(40, 3, 77, "game %d", 12);
    // The last text is available before any Poll and holds the formatted message alone, without
    // date or level.
    EXPECT_EQ("game 12", log.GetLastLog());
    log.Poll();
    ASSERT_EQ(1U, hook.entries.size());
    EXPECT_EQ(77U, hook.entries[0].GameId);
    EXPECT_EQ(40, hook.entries[0].Color);
    EXPECT_EQ(0, hook.entries[0].LogEntryIndex);
}

TEST_F(LogManagerTest, ColourCodesOnTheConsoleOnly)
{
    InitWithHook();
    log.SetOutputToConsole(true);
    ::testing::internal::CaptureStdout();
    // The echo happens during the write itself: the capture ends before Poll is called.
    log.WriteColoredLog(196, 3, 0, "%s", "ready");
    log.WriteLog(3, 0, "%s", "plain");
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("\x1b[38;5;196m" + kLineDate + ": INFO: ready\x1b[0m\n" + kLineDate + ": INFO: plain\n", console);

    log.Poll();
    log.Destroy();
    // The same line reaches the file without its colour codes.
    const std::string file = DayFile();
    EXPECT_NE(std::string::npos, file.find(kLineDate + ": INFO: ready\n"));
    EXPECT_EQ(std::string::npos, file.find('\x1b'));
}

TEST_F(LogManagerTest, FormattedTextsAreCutAt2047CharactersPlainTextsAreNot)
{
    InitWithHook();
    const std::string longText(3000, 'x');
    // The three formatted calls come first and the two std::string calls after them, since the
    // loops below tell them apart by index. The free functions write to the same manager because
    // it is the default one.
    log.WriteLog(0, 0, "%s", longText.c_str());
    kivra_sdl2::logman::WriteLog(0, 0, "%s", longText.c_str());
    kivra_sdl2::logman::WriteColoredLog(5, 0, 0, "%s", longText.c_str());
    log.WriteLog(0, 0, longText);
    kivra_sdl2::logman::WriteLog(0, 0, longText);
    log.Poll();
    ASSERT_EQ(5U, hook.entries.size());
    // The limit applies to the message alone. With 26 characters of date and separator, the cut
    // entries are 26 + 2047 = 2073 long and the plain ones 3026.
    const size_t prefix = kLineDate.size() + 2;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(prefix + 2047, hook.entries[i].Message.size()) << i;
    for (size_t i = 3; i < 5; ++i)
        EXPECT_EQ(prefix + 3000, hook.entries[i].Message.size()) << i;
}

// A refused write returns -1 and queues nothing. The free functions follow the same rule when
// there is no default manager, and their last text is then empty.
TEST_F(LogManagerTest, RefusesWritesBeforeInitAfterDestroyAndForANullFormat)
{
    const char* noFormat = nullptr;
    EXPECT_EQ(-1, log.WriteLog(0, 0, "early"));
    EXPECT_EQ(-1, log.Poll());
    EXPECT_EQ(-1, kivra_sdl2::logman::WriteLog(0, 0, "no default manager"));
    EXPECT_EQ(-1, kivra_sdl2::logman::Poll());
    EXPECT_EQ("", kivra_sdl2::logman::GetLastLog());

    InitWithHook();
    EXPECT_EQ(-1, log.WriteLog(0, 0, noFormat));
    EXPECT_EQ(-1, kivra_sdl2::logman::WriteLog(0, 0, noFormat));
    EXPECT_EQ(0, kivra_sdl2::logman::WriteLog(3, std::string("through the default manager")));
    EXPECT_EQ("through the default manager", kivra_sdl2::logman::GetLastLog());

    log.Destroy();
    EXPECT_EQ(-1, log.WriteLog(0, 0, "late"));
    EXPECT_EQ(-1, log.Poll());
    EXPECT_EQ(nullptr, kivra_sdl2::logman::pDefInst.load());
    EXPECT_EQ(-1, kivra_sdl2::logman::WriteLog(0, 0, "late"));
    // The one accepted entry was still queued at Destroy, which calls no hook.
    EXPECT_TRUE(hook.entries.empty());
}

TEST_F(LogManagerTest, TheFirstInitialisedManagerIsTheDefault)
{
    TLogManager second;
    InitWithHook();
    second.Init(dir / "second.log");
    EXPECT_EQ(&log, kivra_sdl2::logman::pDefInst.load());
    // Destroying a manager that is not the default leaves the default pointer alone; destroying
    // the default clears it.
    second.Destroy();
    EXPECT_EQ(&log, kivra_sdl2::logman::pDefInst.load());
    log.Destroy();
    EXPECT_EQ(nullptr, kivra_sdl2::logman::pDefInst.load());
}

TEST_F(LogManagerTest, DestroyWritesTheQueuedEntriesButCallsNoHook)
{
    InitWithHook();
    for (int i = 0; i < 5; ++i)
        log.WriteLog(0, 0, "queued %d", i);
    // There was no Poll before this, so it is Destroy that has to bring the five entries to the
    // file.
    log.Destroy();
    const std::string file = DayFile();
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(std::string::npos, file.find(": queued " + std::to_string(i) + "\n")) << i;
    EXPECT_TRUE(hook.entries.empty());
    EXPECT_EQ(-1, log.WriteLog(0, 0, "after"));
}

TEST_F(LogManagerTest, HooksSeeTheRestOfTheBatchAndSurviveExceptions)
{
    ThrowingLogManager throwing;
    // The lambda captures nothing, which lets it convert to the plain function pointer that Init
    // takes.
    auto throwingHook = [](void* record, const TLogEntry* entry, int32_t linesToGo) {
        HookRecord::Record(record, entry, linesToGo);
        if (entry->Message.find("throw") != std::string::npos)
            throw 42;
    };
    throwing.Init(dir / "app.log", throwingHook, &hook);
    throwing.WriteLog(0, 0, "one");
    throwing.WriteLog(0, 0, "throw");
    throwing.WriteLog(0, 0, "three");
    EXPECT_EQ(0, throwing.Poll());

    // The number counts the entries that still follow in the batch: three entries give 2, 1 and 0.
    EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), hook.linesToGo);
    // The virtual hook saw all three entries, so a throw in the plain hook skips neither the other
    // hook nor the entries after it.
    EXPECT_EQ(3U, throwing.seen.size());
    throwing.Destroy();
    const std::string file = DayFile();
    EXPECT_NE(std::string::npos, file.find(": three\n"));
    // What the hooks threw is said in the log itself, after the batch.
    EXPECT_NE(std::string::npos, file.find("LogManager:Poll:pfOnWriteLog unhandled exception: an exception of type int\n"))
        << file;
    EXPECT_NE(std::string::npos,
              file.find("LogManager:Poll:OnWriteLog unhandled exception: hook failed (std::runtime_error)\n"))
        << file;
}

TEST_F(LogManagerTest, HistoryKeepsTheLast50Entries)
{
    InitWithHook();
    EXPECT_EQ("", log.PopLogHistory());
    for (int i = 0; i < 120; ++i)
        log.WriteLog(0, 0, "line %d", i);
    log.Poll();
    EXPECT_EQ(120U, hook.entries.size());
    // The history gives back its oldest entry first. Of 120 lines the last 50 remain, so it starts
    // at 120 - 50 = 70, and it returns an empty text once it is used up.
    for (int i = 70; i < 120; ++i)
        EXPECT_EQ(kLineDate + ": line " + std::to_string(i), log.PopLogHistory());
    EXPECT_EQ("", log.PopLogHistory());
}

TEST_F(LogManagerTest, AHookThatLogsAndPollsIsServedNextPoll)
{
    struct Reentry
    {
        TLogManager* log;
        int pollResult = 0;
        int calls = 0;
    } reentry{&log};
    auto hookFn = [](void* data, const TLogEntry*, int32_t) {
        auto* r = static_cast<Reentry*>(data);
        // Logs on the first call alone; otherwise each poll would queue another entry for the next
        // one.
        if (r->calls++ == 0)
        {
            r->log->WriteLog(0, 0, "from the hook");
            r->pollResult = r->log->Poll(); // the poll in progress is not entered again
        }
    };
    log.Init(dir / "app.log", hookFn, &reentry);
    log.WriteLog(0, 0, "first");
    log.Poll();
    // The nested Poll is refused with -1. The entry from the hook stays queued, so the hook has
    // run once so far and gets its second call from the next Poll.
    EXPECT_EQ(-1, reentry.pollResult);
    EXPECT_EQ(1, reentry.calls);
    log.Poll();
    EXPECT_EQ(2, reentry.calls);
    log.Destroy();
    EXPECT_NE(std::string::npos, DayFile().find(": from the hook\n"));
}

TEST_F(LogManagerTest, FlushesAtMostEvery100Ms)
{
    InitWithHook();
    log.WriteLog(0, 0, "pending");
    log.Poll();
    EXPECT_EQ(std::string::npos, DayFile().find("pending")) << "written to the stream, not flushed yet";
    // Exactly 100 ms is not enough; the flush needs more than that. The later polls have no new
    // entries, so Poll flushes even when the queue is empty.
    clock.Advance(100);
    log.Poll();
    EXPECT_EQ(std::string::npos, DayFile().find("pending"));
    clock.Advance(1);
    log.Poll();
    EXPECT_NE(std::string::npos, DayFile().find(": pending\n"));
}

// Daily file names, relative to a working folder.
TEST(LogFileNames, BaseNameDateAndFolder)
{
    struct Case
    {
        const char* configured;
        const char* dailyFile;
    };
    // The endings .txt and .log are taken off the end of the file name, repeatedly: "app.txt.log"
    // becomes "app". Other endings such as .dat stay, and folder names keep theirs. Missing
    // folders are created, as "deep/er" shows.
    const Case cases[] = {
        {"tmpLog.txt", "tmpLog_2026-12-13.log"},
        {"logs/app.log", "logs/app_2026-12-13.log"},
        {"data.log/app.txt", "data.log/app_2026-12-13.log"},
        {"x.txt.dir/app.txt.log", "x.txt.dir/app_2026-12-13.log"},
        {"plain", "plain_2026-12-13.log"},
        {"deep/er/name.dat", "deep/er/name.dat_2026-12-13.log"},
    };
    FakeClock clock;
    FakeLocalTime now(2026, 12, 13);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.configured);
        TempDir dir;
        // The configured names are relative, so the working folder decides where the files go.
        ASSERT_EQ(0, chdir(dir.Path().c_str()));
        {
            TLogManager log;
            log.Init(c.configured);
            log.WriteLog(0, 0, "hello");
            log.Poll();
            log.Destroy();
        }
        std::vector<std::string> created;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (entry.is_regular_file())
                created.push_back(entry.path().lexically_relative(".").string());
        EXPECT_EQ(std::vector<std::string>{c.dailyFile}, created);
        EXPECT_EQ("== APP CREATED THIS FILE ==\n\n\nSun Dec 13 12:00:00 2026: hello\n", ReadFile(c.dailyFile));
        // Leaves the folder before TempDir goes out of scope at the end of the round.
        ASSERT_EQ(0, chdir("/"));
    }
}

TEST_F(LogManagerTest, EveryOpeningOfTheSameFileAddsTwoEmptyLines)
{
    for (int run = 0; run < 2; ++run)
    {
        TLogManager again;
        again.Init(dir / "app.log");
        again.WriteLog(0, 0, "run %d", run);
        again.Destroy();
    }
    // The header is written once, when the file is new. The second opening adds two empty lines,
    // which together with the line end of "run 0" make three newlines.
    EXPECT_EQ("== APP CREATED THIS FILE ==\n\n\n" + kLineDate + ": run 0\n\n\n" + kLineDate + ": run 1\n", DayFile());
}

// Five seconds before midnight, with a fresh log.
class LogFileDate : public ::testing::Test
{
protected:
    TempDir dir;
    FakeClock clock{1000};
    FakeLocalTime now{2026, 12, 13, 23, 59, 55};
    TLogManager log;

    // Opens the log while the date is still 13 December, so each test starts with that day's file.
    void SetUp() override { log.Init(dir / "app.log"); }
};

TEST_F(LogFileDate, SwitchesFileAtTheFirstEntryAfterMidnightAndTheNextDateCheck)
{
    log.WriteLog(0, 0, "before midnight");
    log.Poll();

    // The calendar moves past midnight, but the date is compared again only when more than 10000
    // ms have gone by on the other clock.
    now.SetLocal(2026, 12, 14, 0, 0, 5);
    clock.Advance(10000); // exactly the check interval: not yet due
    log.WriteLog(0, 0, "still the old file");
    log.Poll();
    EXPECT_FALSE(fs::exists(dir / "app_2026-12-14.log"));

    clock.Advance(1);
    log.WriteLog(0, 0, "first of the day");
    log.Poll();
    log.Destroy();

    const std::string oldFile = ReadFile(dir / "app_2026-12-13.log");
    EXPECT_NE(std::string::npos, oldFile.find(": still the old file\n"));
    // The notice is the last text of the old file and has no newline after it, so everything
    // behind the last newline is compared.
    EXPECT_EQ("Switching to log with date 2026-12-14", oldFile.substr(oldFile.rfind('\n') + 1));
    EXPECT_EQ("== APP CREATED THIS FILE ==\n\n\nMon Dec 14 00:00:05 2026: first of the day\n",
              ReadFile(dir / "app_2026-12-14.log"));
}

TEST_F(LogFileDate, NoEntriesMeansNoSwitch)
{
    now.SetLocal(2026, 12, 14, 3, 0, 0);
    for (int i = 0; i < 5; ++i)
    {
        // Five hours pass and each poll is past the check interval, but with nothing queued no
        // file is opened for the new day. The first entry then makes the switch.
        clock.Advance(3600 * 1000);
        log.Poll();
    }
    EXPECT_FALSE(fs::exists(dir / "app_2026-12-14.log"));
    log.WriteLog(0, 0, "late");
    log.Poll();
    EXPECT_TRUE(fs::exists(dir / "app_2026-12-14.log"));
    log.Destroy();
}

class LogPruningTest : public ::testing::Test
{
protected:
    TempDir dir;
    FakeClock clock;
    FakeLocalTime now{2026, 12, 13};
    // Taken from the real file clock, because modification times are real even though the calendar
    // is faked. At 100 days back, these files are older than any log the manager creates during
    // the test.
    const fs::file_time_type kBase = fs::file_time_type::clock::now() - std::chrono::hours(24 * 100);

    // count files named base_2026-MM-DD.log, older as the index grows
    std::vector<std::string> MakeDailyFiles(const std::string& base, int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
        {
            char name[64];
            // 28 days to a month keeps each date valid: index 30 gives month 2, day 3.
            std::snprintf(name, sizeof name, "%s_2026-%02d-%02d.log", base.c_str(), 1 + i / 28, 1 + i % 28);
            // The ages run against the names: the file dated 01-01 is the newest and later dates
            // are older. This shows that pruning goes by modification time and not by the date in
            // the name.
            Touch(dir.Path() / name, kBase - std::chrono::hours(i));
            names.push_back(name);
        }
        return names;
    }

    std::set<std::string> FilesInFolder() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(LogPruningTest, Keeps39NewestOwnDailyFilesAndNothingElseIsTouched)
{
    const std::vector<std::string> daily = MakeDailyFiles("app", 45);
    // Each name misses the pattern of base name, underscore, full date and .log in some way:
    // another base, a one-digit month, a letter in the day, or a further ending.
    const std::vector<std::string> unrelated = {
        "app_notes.log",          "apple_2026-01-01.log", "app_2026-01-01.log.bak", "other.log",
        "app_2026-1-01.log",      "app_2026-01-01.txt",   "app.log",                "app_2026-01-0x.log",
        "myapp_2026-01-01.log",
    };
    // Far older than the daily files, so these would be the first to go if pruning took them for
    // its own.
    for (const std::string& name : unrelated)
        Touch(dir.Path() / name, kBase - std::chrono::hours(1000));
    fs::create_directory(dir.Path() / "app_2025-01-01.log"); // a folder, not a file

    TLogManager log;
    log.Init(dir / "app.txt");
    log.Destroy();

    // The first 39 names are the newest by modification time. With the file opened for today the
    // folder holds 40 daily files.
    std::set<std::string> expected(daily.begin(), daily.begin() + 39);
    expected.insert(unrelated.begin(), unrelated.end());
    expected.insert("app_2025-01-01.log");
    expected.insert("app_2026-12-13.log");
    EXPECT_EQ(expected, FilesInFolder());
}

TEST_F(LogPruningTest, NeverPrunesWithAnEmptyBaseNameOrWhenSwitchedOff)
{
    const std::vector<std::string> noBase = MakeDailyFiles("", 45);
    const std::vector<std::string> own = MakeDailyFiles("app", 45);
    {
        TLogManager log;
        // Only the ending is left of this name, so the base is empty and the daily file is
        // "_2026-12-13.log". The 45 files of that pattern must survive.
        log.Init(dir / ".log");
        log.Destroy();
    }
    {
        TLogManager log;
        // The last argument switches pruning off, so all 45 files of this base stay as well.
        log.Init(dir / "app.log", nullptr, nullptr, false);
        log.Destroy();
    }
    std::set<std::string> expected(noBase.begin(), noBase.end());
    expected.insert(own.begin(), own.end());
    expected.insert("_2026-12-13.log");
    expected.insert("app_2026-12-13.log");
    EXPECT_EQ(expected, FilesInFolder());
}

TEST_F(LogPruningTest, DateSwitchPrunesAgain)
{
    FakeLocalTime late(2026, 12, 13, 23, 59, 59);
    TLogManager log;
    log.Init(dir / "app.log");
    // Made after Init, so the pruning at start-up cannot have removed them; what goes must go at
    // the date switch.
    MakeDailyFiles("app", 45);
    late.SetLocal(2026, 12, 14, 0, 0, 1);
    // One millisecond past the interval of the date check, so the next entry makes the switch.
    clock.Advance(10001);
    log.WriteLog(0, 0, "new day");
    log.Poll();
    log.Destroy();
    size_t own = 0;
    for (const std::string& name : FilesInFolder())
        own += name.rfind("app_", 0) == 0;
    EXPECT_EQ(40U, own) << "39 kept, then the file of the new day";
    EXPECT_TRUE(fs::exists(dir / "app_2026-12-14.log"));
}

TEST_F(LogManagerTest, UnopenableFileFallsBackToTheConsoleAndIsRetriedEvery37840Ms)
{
    const fs::path blocker = dir.Path() / "blocker";
    // A plain file in the place of the folder: nothing can be created beneath it, so the daily
    // file cannot be opened.
    std::ofstream(blocker) << "a file where the log folder should be\n";
    const std::string logName = (blocker / "app.log").string();
    const std::string dailyFile = (blocker / kDayFile).string();

    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(log.Init(logName));
    log.WriteLog(3, 0, "kept on the console");
    EXPECT_EQ(0, log.Poll());
    std::string console = ::testing::internal::GetCapturedStdout();
    const std::string line = kLineDate + ": INFO: kept on the console";
    // The line appears twice: once as the echo that the failed opening switched on, and once with
    // the error prefix when Poll could not write it to the file.
    EXPECT_NE(std::string::npos, console.find(line + "\n")) << "console echo switched on";
    EXPECT_NE(std::string::npos, console.find("logman(logfile error): " + line + "\n\n"));

    fs::remove(blocker);
    fs::create_directory(blocker);
    // The retry needs more than 37840 ms, so this poll is still too early and the next millisecond
    // makes it due. No entry is queued at that point: Poll retries by itself.
    clock.Advance(37840);
    log.Poll();
    EXPECT_FALSE(fs::exists(dailyFile)) << "retried too early";
    clock.Advance(1);
    log.Poll();
    EXPECT_TRUE(fs::exists(dailyFile));

    log.WriteLog(0, 0, "into the file");
    log.Destroy();
    // The entry that went to the console is not written again after the file opens.
    EXPECT_EQ(kLineDate + ": into the file\n", ReadFile(dailyFile)) << "reopened for appending, no header";
}

TEST_F(LogManagerTest, OpenFailureKeepsTheConsoleAsItIsWhenAHookTakesTheLines)
{
    const fs::path blocker = dir.Path() / "blocker";
    std::ofstream(blocker) << "x\n";
    InitWithHook("blocker/app.log");
    // With a hook to take the lines, Open reports success although the file cannot be opened. The
    // manager without a hook below gets -1 and has its console echo switched on.
    EXPECT_EQ(0, log.Open());
    log.Close();

    TLogManager noHook;
    noHook.Init(dir / "blocker/other.log");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, noHook.Open());
    noHook.WriteLog(0, 0, "echoed");
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, console.find(kLineDate + ": echoed\n"));

    log.SetOutputToConsole(false);
    ::testing::internal::CaptureStdout();
    log.WriteLog(0, 0, "silent");
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    noHook.Destroy();
}

// Eight writers and two pollers share one manager. File, console and hook must each receive all 8
// * 400 = 3200 lines, with none lost, doubled or torn. The hook record has no lock, so it relies
// on Poll not running its hooks on two threads at once.
TEST_F(LogManagerTest, EightWritersEachLineOnceAndWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 400;
    InitWithHook();
    log.SetOutputToConsole(true);
    ::testing::internal::CaptureStdout();

    // two pollers, as when a fault on another thread polls beside the main loop
    std::atomic<bool> writing{true};
    auto poll = [&] {
        while (writing)
            log.Poll();
    };
    std::thread poller(poll), secondPoller(poll);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLinesEach; ++i)
                log.WriteLog(3, 0, "writer %d line %d end", t, i);
        });
    for (std::thread& writer : writers)
        writer.join();
    writing = false;
    poller.join();
    secondPoller.join();
    // The pollers may stop before the last entries are taken, so one more Poll after both have
    // ended empties the queue.
    log.Poll();
    const std::string console = ::testing::internal::GetCapturedStdout();
    log.Destroy();

    const std::regex wholeLine(kLineDate + ": INFO: writer ([0-7]) line ([0-9]+) end");
    auto check = [&](const std::string& text, const char* where) {
        std::map<std::pair<int, int>, int> seen;
        for (const std::string& line : Lines(text))
        {
            std::smatch match;
            if (line.empty() || line.find("APP CREATED") != std::string::npos)
                continue;
            // The pattern must cover the whole line, so two lines run together or a line cut in
            // half fails here.
            ASSERT_TRUE(std::regex_match(line, match, wholeLine)) << where << ": " << line;
            ++seen[{std::stoi(match[1]), std::stoi(match[2])}];
        }
        // The map is keyed by writer and line number: 3200 different keys show that nothing is
        // missing, and a count of 1 for each shows that nothing came twice.
        EXPECT_EQ(static_cast<size_t>(kThreads * kLinesEach), seen.size()) << where;
        for (const auto& [key, count] : seen)
            EXPECT_EQ(1, count) << where << " writer " << key.first << " line " << key.second;
    };
    check(DayFile(), "file");
    check(console, "console");
    ASSERT_EQ(static_cast<size_t>(kThreads * kLinesEach), hook.entries.size());

    // each writer's lines keep their order in the file
    std::vector<int> next(kThreads, 0);
    for (const TLogEntry& entry : hook.entries)
    {
        int t = 0, i = 0;
        ASSERT_EQ(2, std::sscanf(entry.Message.c_str() + kLineDate.size(), ": INFO: writer %d line %d", &t, &i));
        // Each writer has its own counter, since lines of different writers may interleave freely
        // while those of one writer must arrive as 0, 1, 2 and so on.
        EXPECT_EQ(next[t]++, i);
    }
}

} // namespace
