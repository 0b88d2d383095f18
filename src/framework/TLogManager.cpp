/*
 * Collects log lines from several threads in a locked queue and writes them to one text file per
 * day. Writers only format a line and queue it; Poll later swaps the whole queue out, appends the
 * lines to the file and hands each one to the hooks. File, history and batch belong to whoever
 * holds the poll lock, while the queue and the last text have a lock of their own, so writers
 * never wait for the disk. Init must run before lines are accepted, and Destroy writes what is
 * still queued. The free functions in logman forward to the first manager initialised.
 */
#include "TLogManager.h"

#include "CaughtExceptions.h"
#include "FatalSignalPath.h"
#include "MyUtilsTime.h"
#include "ToolkitLog.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace kivra_sdl2
{

namespace
{

constexpr size_t kHistorySize = 50;
// Pruning runs before the day's file is created, so on a new day up to 40 files remain: these 39
// and the new one.
constexpr size_t kLogFilesKept = 39;
constexpr uint32_t kDateCheckInterval = 10000;
constexpr uint32_t kReopenInterval = 37840;
constexpr uint32_t kFlushInterval = 100;
constexpr TLogType kFirstUserLevel = 0x10000;
// How long a poll waits for another thread's poll to finish before it gives up.
constexpr std::chrono::milliseconds kPollWait(1000);

const char* const kPrefixes[] = {": ",      ": ",         ": debINFO: ", ": INFO: ",     ": WARN: ",
                                 ": ERROR: ", ": debERROR: ", ": CRITICAL: ", ": "};

const char* LevelPrefix(TLogType logType)
{
    // Only the low byte picks the prefix, so a user level such as 0x10005 shares ": ERROR: " with
    // level 5. Low bytes from 9 up get an empty prefix.
    const unsigned lowByte = logType & 0xFFu;
    return lowByte < sizeof kPrefixes / sizeof kPrefixes[0] ? kPrefixes[lowByte] : "";
}

// The 24-character local date in the form asctime gives ("Mon Jul  7 14:02:09 2025"), always with
// English names whatever the process locale is.
std::string FormatLogDate(const std::tm& local)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // The double modulo keeps the index inside the table even for negative fields: -1 % 7 + 7 is
    // 6, which gives "Sat".
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[(local.tm_wday % 7 + 7) % 7],
                  months[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

// Formats a printf-style text (cut to 2047 characters) and hands it to the manager.
int WriteFormatted(TLogManager* manager, uint8_t color, TLogType logType, uint64_t gameId, const char* format,
                   va_list args) __attribute__((format(printf, 5, 0)));
int WriteFormatted(TLogManager* manager, uint8_t color, TLogType logType, uint64_t gameId, const char* format,
                   va_list args)
{
    // The member functions pass a null manager while uninitialised, so the call ends here before
    // any text is formatted.
    if (manager == nullptr || format == nullptr)
        return -1;
    return manager->_WriteLog(color, logType, gameId, MyUtils::FormatLogText(format, args));
}

// The toolkit's warnings go to the default log.
void WriteToolkitLog(uint32_t level, const std::string& text) { logman::WriteLog(level, 0, text); }

bool EndsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The base path of the daily files: the configured name without a ".log" and then a ".txt" ending.
// Only the end of the name is touched, so a folder such as "data.log/" stays where it is.
std::string DailyFileBase(std::string name)
{
    // The order of the endings matters: "app.txt.log" loses both and becomes "app", but
    // "app.log.txt" loses only ".txt" and becomes "app.log".
    for (const char* ending : {".log", ".txt"})
        if (EndsWith(name, ending))
            name.erase(name.size() - 4);
    return name;
}

// True for exactly base + "_" + YYYY-MM-DD + ".log".
bool IsDailyFileOf(const std::string& fileName, const std::string& base)
{
    static const std::string pattern = "_dddd-dd-dd.log";
    // The pattern has 15 characters, so for the base "app" only names of 18 characters go on to
    // the digit check. The equal length also keeps the indexing below in range.
    if (fileName.size() != base.size() + pattern.size() || fileName.compare(0, base.size(), base) != 0)
        return false;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const char c = fileName[base.size() + i];
        // A 'd' stands for one digit; whether the digits form a real date is not tested.
        const bool ok = pattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == pattern[i];
        if (!ok)
            return false;
    }
    return true;
}

void PrintFileProblem(const char* what, const std::string& path, const std::error_code& ec)
{
    std::printf("logman(logfile error): %s %s: %s\n", what, path.c_str(), ec.message().c_str());
}

} // namespace

// Holds the poll lock for a scope. A thread that already holds it (a signal handler that interrupted
// the poll) or that cannot get it in time does not hold it, and the caller skips its work.
class TLogManager::PollGuard
{
public:
    explicit PollGuard(TLogManager& manager) : mManager(manager)
    {
        // Reading the owner without the mutex is enough here: only this thread ever stores its own
        // id, so a match cannot come from another thread's change.
        if (manager.mPollOwner.load() == std::this_thread::get_id())
            return;
        // The mutex guards only the change of owner and is released when the constructor ends. The
        // owner id is what stays taken during the poll, and a default id means free.
        std::unique_lock<std::mutex> lock(manager.mPollMutex);
        const auto free = [&] { return manager.mPollOwner.load() == std::thread::id(); };
        // (Free, as nearly always: no deadline to read the clock for.)
        mHeld = free() || manager.mPollFree.wait_for(lock, kPollWait, free);
        if (mHeld)
            manager.mPollOwner.store(std::this_thread::get_id());
    }
    PollGuard(const PollGuard&) = delete;
    PollGuard& operator=(const PollGuard&) = delete;
    ~PollGuard()
    {
        if (!mHeld)
            return;
        {
            // Cleared under the mutex, so a waiter that has just seen the lock taken cannot miss
            // the notification before it sleeps.
            std::lock_guard<std::mutex> lock(mManager.mPollMutex);
            mManager.mPollOwner.store(std::thread::id());
        }
        mManager.mPollFree.notify_one();
    }
    bool Held() const { return mHeld; }

private:
    TLogManager& mManager;
    bool mHeld = false;
};

namespace logman
{
std::atomic<TLogManager*> pDefInst{nullptr};
}

TLogManager::TLogManager()
    : bAppendPrefix(true), OutputToConsole(false), AutoHandleOldLogs(false), initialized(0), LastTime(0),
      FileOpenTime(0), FileFlushTime(0), pfOnWriteLog(nullptr), pUserData(nullptr), Time(0), LinesToGo(0),
      mPollOwner(std::thread::id())
{
}

TLogManager::~TLogManager()
{
    // The exchange clears the default pointer only if it names this manager. Queued lines are not
    // written here; that is the work of Destroy.
    TLogManager* self = this;
    logman::pDefInst.compare_exchange_strong(self, nullptr);
}

// Returns 0 even when the file cannot be opened; Poll then keeps trying to open it.
int TLogManager::Init(const std::string& logFileFilename, TpfOnWriteLog onWriteLog, void* userData,
                      bool autoHandleOldLogs)
{
    PollGuard guard(*this);
    CurrentDateString.clear();
    FullLogFileFilename.clear();
    LogFileFilename = logFileFilename;
    pfOnWriteLog = onWriteLog;
    pUserData = userData;
    AutoHandleOldLogs = autoHandleOldLogs;
    // Reset before OpenFile, which switches the console on when there is neither a file nor a
    // callback.
    OutputToConsole = false;
    LastTime = FileOpenTime = FileFlushTime = MyUtils::GetTicks();
    OpenFile();
    TLogManager* none = nullptr;
    // Succeeds only while there is no default manager, so a second manager leaves the first in
    // place.
    logman::pDefInst.compare_exchange_strong(none, this);
    MyUtils::ConnectLog(&WriteToolkitLog);
    // Set last: until then _WriteLog refuses lines, so none is queued before the file and the
    // callback are set up.
    initialized = 1;
    return 0;
}

void TLogManager::Destroy()
{
    if (initialized == 0)
        return;
    PollGuard guard(*this);
    std::deque<std::shared_ptr<TLogEntry>> remaining;
    {
        // Under the queue lock, so no writer can queue behind the last batch.
        ScopedLock lock(mLogEntries);
        // Pairs with the second test in _WriteLog, which is made under this same lock: a line is
        // either in the swapped batch or refused with -1.
        initialized = 0;
        mLogEntries->swap(remaining);
    }
    TLogManager* self = this;
    if (logman::pDefInst.compare_exchange_strong(self, nullptr))
        SetFatalLogFile(std::string());
    // Without the poll lock another thread may be in the middle of writing, so the stream is left
    // alone and the remaining lines are not written.
    if (!guard.Held())
        return;
    // The last lines before a restart belong in the file; the hooks' owners are already gone.
    for (const auto& entry : remaining)
        WriteToFile(entry->Message + "\n");
    CloseFile();
}

// The queue is locked only for the swap. Hooks therefore run without that lock and may log
// themselves; their lines wait for the next poll.
int TLogManager::Poll()
{
    if (initialized == 0)
        return -1;
    PollGuard guard(*this);
    if (!guard.Held())
        return -1;
    {
        // Polled at every main-loop pass: the batch's memory is kept between polls.
        ScopedLock lock(mLogEntries);
        // The batch is empty at this point, since the guard below clears it after each run, so the
        // swap hands the writers an empty queue.
        if (!mLogEntries->empty())
            mLogEntries->swap(mPollBatch);
    }
    if (!mPollBatch.empty())
    {
        // Written once, whatever happens on the way.
        struct Emptied
        {
            std::deque<std::shared_ptr<TLogEntry>>& batch;
            ~Emptied() { batch.clear(); }
        } emptied{mPollBatch};
        WriteBatch(mPollBatch);
    }
    // Runs for an empty batch as well, so that earlier lines get flushed and a missing file is
    // retried while nothing is logged.
    RetryOpenOrFlush();
    return 0;
}

void TLogManager::WriteBatch(std::deque<std::shared_ptr<TLogEntry>>& batch)
{
    // The hooks learn how many lines of the batch still follow: for three lines they get 2, 1 and
    // 0.
    LinesToGo = static_cast<int32_t>(batch.size());
    // The history shares the entries with the batch, so they live on after the batch is cleared.
    mLogHistory.insert(mLogHistory.end(), batch.begin(), batch.end());
    while (mLogHistory.size() > kHistorySize)
        mLogHistory.pop_front();

    for (const auto& entry : batch)
    {
        --LinesToGo;
        // Tested before each line and not once per batch, so a long batch can change files in the
        // middle.
        SwitchFileWhenDateChanged();
        WriteToFile(entry->Message + "\n");
        if (pfOnWriteLog)
        {
            try
            {
                pfOnWriteLog(pUserData, entry.get(), LinesToGo);
            }
            catch (...)
            {
                // Said in the log itself: the next batch carries it to the file and the hooks.
                MyUtils::ReportCaught("LogManager:Poll:pfOnWriteLog unhandled exception");
            }
        }
        try
        {
            OnWriteLog(entry.get(), LinesToGo);
        }
        catch (...)
        {
            MyUtils::ReportCaught("LogManager:Poll:OnWriteLog unhandled exception");
        }
    }
}

void TLogManager::SwitchFileWhenDateChanged()
{
    if (!MyUtils::IsTime(LastTime, kDateCheckInterval, true))
        return;
    const std::string today = MyUtils::GetCurrentDateString();
    if (today == CurrentDateString)
        return;
    CurrentDateString = today;
    // Written before the close, so the note ends the old day's file. OpenFile then builds the new
    // name from the current date.
    WriteToFile("Switching to log with date " + today);
    CloseFile();
    OpenFile();
}

void TLogManager::RetryOpenOrFlush()
{
    if (!hLogFile.is_open())
    {
        // Uses the path OpenFile built last. CloseFile leaves that path set, so a file closed
        // through Close is opened again by a later Poll.
        if (MyUtils::IsTime(FileOpenTime, kReopenInterval, true) && !mLogFileLocation.empty())
            hLogFile.open(mLogFileLocation, std::ios::out | std::ios::app);
    }
    else if (MyUtils::IsTime(FileFlushTime, kFlushInterval, true))
    {
        hLogFile.flush();
    }
}

int TLogManager::Open()
{
    // The guard is not re-entrant: a second one on the same thread is not held. Code already under
    // the lock must therefore call OpenFile and CloseFile, not Open and Close.
    PollGuard guard(*this);
    if (!guard.Held())
        return -1;
    return OpenFile();
}

void TLogManager::Close()
{
    PollGuard guard(*this);
    if (guard.Held())
        CloseFile();
}

int TLogManager::OpenFile()
{
    if (hLogFile.is_open())
        hLogFile.close();
    // For "logs/app.log" the base is "logs/app" and the file becomes, for example,
    // "logs/app_2025-07-07.log".
    FullLogFileFilename = DailyFileBase(LogFileFilename);
    const std::string baseName = fs::path(FullLogFileFilename).filename().string();
    fs::path folder = fs::path(LogFileFilename).parent_path();
    // A bare file name has no parent path, and an empty path could not be tested or listed as a
    // folder.
    if (folder.empty())
        folder = ".";

    if (AutoHandleOldLogs && !baseName.empty())
    {
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            PruneOldLogs(folder.string(), baseName);
    }

    CurrentDateString = MyUtils::GetCurrentDateString();
    mLogFileLocation = FullLogFileFilename + "_" + CurrentDateString + ".log";

    std::error_code ec;
    const fs::path location(mLogFileLocation);
    const bool exists = fs::exists(location, ec);
    if (ec)
        PrintFileProblem("cannot test", mLogFileLocation, ec);
    else if (!exists)
    {
        const fs::path parent = location.parent_path();
        if (!parent.empty() && !fs::exists(parent, ec))
            fs::create_directories(parent, ec); // a failure shows when the file does not open
        // This stream ends with its block, so the heading is on disk before the append stream
        // opens the same file. An existing file gets no second heading.
        std::ofstream created(location);
        if (created)
            created << "== APP CREATED THIS FILE ==\n";
    }
    hLogFile.open(location, std::ios::out | std::ios::app);
    if (hLogFile.is_open())
        hLogFile << "\n\n";
    // The first manager initialised is the default one, whose file also takes a fatal signal's trace.
    TLogManager* current = logman::pDefInst.load();
    // During Init the pointer is still null for the first manager, because Init claims it only
    // after this call; hence the test for null as well.
    if (current == this || current == nullptr)
        SetFatalLogFile(hLogFile.is_open() ? mLogFileLocation : std::string());

    // With a callback the lines still reach someone, so a missing file counts as success. Without
    // one the console takes over.
    if (!hLogFile.is_open() && pfOnWriteLog == nullptr)
    {
        OutputToConsole = true;
        return -1;
    }
    return 0;
}

// Keeps the files changed most recently, going by modification time and not by the date in the
// name. With 41 matching files the two oldest are deleted; files with other names are never
// touched.
void TLogManager::PruneOldLogs(const std::string& folder, const std::string& baseName)
{
    struct DailyFile
    {
        fs::path path;
        fs::file_time_type modified;
    };
    std::vector<DailyFile> files;

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
    {
        PrintFileProblem("cannot list", folder, ec);
        return;
    }
    // The error code is shared with the calls in the body, but a successful increment clears it,
    // so trouble with one file does not end the listing.
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
        if (ec)
            break;
        const fs::path& path = it->path();
        if (!IsDailyFileOf(path.filename().string(), baseName) || !it->is_regular_file(ec))
            continue;
        const fs::file_time_type modified = fs::last_write_time(path, ec);
        if (ec)
        {
            PrintFileProblem("cannot read the time of", path.string(), ec);
            continue;
        }
        files.push_back({path, modified});
    }
    if (ec)
        PrintFileProblem("cannot list", folder, ec);

    if (files.size() <= kLogFilesKept)
        return;
    std::sort(files.begin(), files.end(),
              [](const DailyFile& a, const DailyFile& b) { return a.modified > b.modified; });
    for (size_t i = kLogFilesKept; i < files.size(); ++i)
    {
        fs::remove(files[i].path, ec);
        if (ec)
            PrintFileProblem("cannot delete", files[i].path.string(), ec);
    }
}

void TLogManager::CloseFile()
{
    if (!hLogFile.is_open())
        return;
    hLogFile.close();
    std::printf("%s closed.\n", FullLogFileFilename.c_str());
    FullLogFileFilename.clear();
}

int TLogManager::WriteLog(std::string Text) { return WriteLog(0, 0, std::move(Text)); }

int TLogManager::WriteLog(TLogType LogType, std::string Text) { return WriteLog(LogType, 0, std::move(Text)); }

int TLogManager::WriteLog(TLogType LogType, uint64_t GameId, std::string Text)
{
    return _WriteLog(0, LogType, GameId, std::move(Text));
}

int TLogManager::WriteLog(TLogType LogType, uint64_t GameId, const char* pText, ...)
{
    va_list args;
    va_start(args, pText);
    // Passing null while uninitialised spares the formatting and gives -1.
    const int result = WriteFormatted(initialized != 0 ? this : nullptr, 0, LogType, GameId, pText, args);
    va_end(args);
    return result;
}

int TLogManager::WriteColoredLog(uint8_t color, TLogType LogType, uint64_t GameId, const char* pText, ...)
{
    va_list args;
    va_start(args, pText);
    const int result = WriteFormatted(initialized != 0 ? this : nullptr, color, LogType, GameId, pText, args);
    va_end(args);
    return result;
}

// Type 0x10005 is 65541 and gives ": LT_USER_65541: ERROR: ". The bound itself, 0x10000, is not
// above the limit and gives plain ": ". With bAppendPrefix off the level's word is dropped but the
// user number stays.
std::string TLogManager::LinePrefix(TLogType LogType) const
{
    std::string prefix = bAppendPrefix ? LevelPrefix(LogType) : ": ";
    if (LogType > kFirstUserLevel)
        prefix = ": LT_USER_" + std::to_string(LogType) + prefix;
    return prefix;
}

// Builds the whole line on the calling thread and queues it. The file sees it only at the next
// Poll, or at Destroy.
int TLogManager::_WriteLog(uint8_t color, TLogType LogType, uint64_t GameId, std::string Text)
{
    if (initialized == 0)
        return -1;
    const std::time_t now = MyUtils::GetCalendarTime();
    std::tm local{};
    // The re-entrant form fills a local struct, as several threads may be logging at once.
    localtime_r(&now, &local);

    auto entry = std::make_shared<TLogEntry>();
    entry->LogType = LogType;
    entry->GameId = GameId;
    entry->Color = color;
    std::string& line = entry->Message;
    line = FormatLogDate(local) + LinePrefix(LogType) + Text;

    if (OutputToConsole)
    {
        // One output call per line, so lines of concurrent writers stay whole.
        std::string shown = color != 0 ? "\x1b[38;5;" + std::to_string(color) + "m" + line + "\x1b[0m\n" : line + "\n";
        std::fwrite(shown.data(), 1, shown.size(), stdout);
    }

    ScopedLock lock(mLogEntries);
    // Asked again under the queue lock: Destroy may have taken the last batch since the first
    // test, and a line queued now would have no reader.
    if (initialized == 0)
        return -1;
    Time = now;
    // Moved only after the line was built from it. LastLog holds the bare text, without date or
    // prefix.
    LastLog = std::move(Text);
    mLogEntries->push_back(std::move(entry));
    return 0;
}

// Lines that find no open file go to standard output instead.
void TLogManager::WriteToFile(const std::string& message)
{
    if (hLogFile.is_open())
        hLogFile << message;
    else
        std::printf("logman(logfile error): %s\n", message.c_str());
}

void TLogManager::SetOutputToConsole(bool value) { OutputToConsole = value; }

std::string TLogManager::GetLastLog()
{
    ScopedLock lock(mLogEntries);
    return LastLog;
}

std::string TLogManager::PopLogHistory()
{
    if (initialized == 0)
        return std::string();
    // Poll changes the history under the poll lock, so it is needed here too. A hook calling this
    // during a poll is on the owning thread and gets an empty string.
    PollGuard guard(*this);
    if (!guard.Held() || mLogHistory.empty())
        return std::string();
    // Copied before the pop, which may release the last reference to the entry.
    std::string message = mLogHistory.front()->Message;
    mLogHistory.pop_front();
    return message;
}

void TLogManager::OnWriteLog(const TLogEntry*, int32_t) {}

namespace logman
{

int WriteLog(std::string Text) { return WriteLog(0, 0, std::move(Text)); }

int WriteLog(TLogType LogType, std::string Text) { return WriteLog(LogType, 0, std::move(Text)); }

int WriteLog(TLogType LogType, uint64_t GameId, std::string Text)
{
    TLogManager* manager = pDefInst.load();
    return manager ? manager->WriteLog(LogType, GameId, std::move(Text)) : -1;
}

int WriteLog(TLogType LogType, uint64_t GameId, const char* pText, ...)
{
    va_list args;
    va_start(args, pText);
    // Unlike in the member function, an uninitialised manager is noticed only in _WriteLog, after
    // the formatting; the result is -1 all the same.
    const int result = WriteFormatted(pDefInst.load(), 0, LogType, GameId, pText, args);
    va_end(args);
    return result;
}

int WriteColoredLog(uint8_t color, TLogType LogType, uint64_t GameId, const char* pText, ...)
{
    va_list args;
    va_start(args, pText);
    const int result = WriteFormatted(pDefInst.load(), color, LogType, GameId, pText, args);
    va_end(args);
    return result;
}

// Serves the default manager alone; another manager needs its own Poll to get its lines written.
int Poll()
{
    TLogManager* manager = pDefInst.load();
    return manager ? manager->Poll() : -1;
}

std::string GetLastLog()
{
    TLogManager* manager = pDefInst.load();
    return manager ? manager->GetLastLog() : std::string();
}

} // namespace logman

} // namespace kivra_sdl2
