#pragma once
// The program's one logging facility: any thread hands it a line, which is dated, prefixed by level,
// echoed on the console when wanted and queued; the main thread's Poll writes the queue into a daily
// log file and hands every entry to the log hooks.

#include "ThreadSafeProperty.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kivra_sdl2
{

// Log level: the low byte chooses the line prefix, the second byte is free for a caller's category,
// and a level above 0x10000 is a user level written as ": LT_USER_<level>" right after the date.
typedef uint32_t TLogType;

// One log entry as the hooks see it.
struct TLogEntry
{
    TLogType LogType = 0;
    uint64_t GameId = 0;
    int16_t LogEntryIndex = 0;
    std::string Message; // the finished line (date, prefix, text) without its line end
    uint8_t Color = 0;   // 256-colour terminal palette index; 0 = no colour
};

// Plain write hook: user data, the entry (valid during the call only), entries of the batch still to come.
typedef void (*TpfOnWriteLog)(void* pUserData, const TLogEntry* pLogEntry, int32_t LinesToGo);

class TLogManager
{
public:
    TLogManager();
    TLogManager(const TLogManager&) = delete;
    TLogManager& operator=(const TLogManager&) = delete;
    virtual ~TLogManager();

    // Starts the manager and opens the file of the day; always 0.
    int Init(const std::string& LogFileFilename, TpfOnWriteLog pfOnWriteLog = nullptr, void* pUserData = nullptr,
             bool AutoHandleOldLogs = true);
    // Ends the manager: later writes fail; the entries still queued are written to the file, which is closed.
    void Destroy();
    // Writes the queued entries to the file and hands them to the hooks; -1 when not initialised.
    int Poll();
    // Opens the file of the current date (pruning old files first when asked to); 0, or -1 when no file
    // could be opened and there is no write hook (the console echo is then switched on).
    int Open();
    void Close();

    int WriteLog(std::string Text);
    int WriteLog(TLogType LogType, std::string Text);
    int WriteLog(TLogType LogType, uint64_t GameId, std::string Text);
    // printf-style; the text is cut to 2047 characters.
    int WriteLog(TLogType LogType, uint64_t GameId, const char* pText, ...) __attribute__((format(printf, 4, 5)));
    int WriteColoredLog(uint8_t color, TLogType LogType, uint64_t GameId, const char* pText, ...)
        __attribute__((format(printf, 5, 6)));
    // Formats, echoes and queues one entry; -1 when not initialised.
    virtual int _WriteLog(uint8_t color, TLogType LogType, uint64_t GameId, std::string Text);

    // Writes the text unchanged to the file in use, or to the console when no file is open.
    void WriteToFile(const std::string& message);
    void SetOutputToConsole(bool value);
    std::string GetLastLog();
    // The oldest line of the in-memory history of the last 50 entries, removed from it; empty when none.
    std::string PopLogHistory();

    // Called from Poll for every entry after its line was written; the base does nothing.
    virtual void OnWriteLog(const TLogEntry* pLogEntry, int32_t LinesToGo);

    // Every line begins with the date in this many characters, followed by LinePrefix of its level
    // and then the text.
    static constexpr size_t LineDateLength = 24;
    // What this manager writes between the date and the text for the level.
    std::string LinePrefix(TLogType LogType) const;

protected:
    bool bAppendPrefix;
    std::string LogFileFilename;
    std::string FullLogFileFilename;
    std::string CurrentDateString;
    std::string mLogFileLocation;
    std::atomic<bool> OutputToConsole;
    bool AutoHandleOldLogs;
    std::atomic<int32_t> initialized;
    uint32_t LastTime;
    uint32_t FileOpenTime;
    uint32_t FileFlushTime;
    std::ofstream hLogFile;
    ThreadSafeProperty<std::deque<std::shared_ptr<TLogEntry>>> mLogEntries;
    // The lines Poll takes out of the queue and writes (only the poll's owner touches it).
    std::deque<std::shared_ptr<TLogEntry>> mPollBatch;
    std::deque<std::shared_ptr<TLogEntry>> mLogHistory;
    TpfOnWriteLog pfOnWriteLog;
    void* pUserData;
    std::time_t Time;
    int32_t LinesToGo;
    std::string LastLog;

private:
    class PollGuard;

    int OpenFile();
    void CloseFile();
    void PruneOldLogs(const std::string& folder, const std::string& baseName);
    void WriteBatch(std::deque<std::shared_ptr<TLogEntry>>& batch);
    void SwitchFileWhenDateChanged();
    void RetryOpenOrFlush();

    // Poll, Open, Close, PopLogHistory and Destroy run one at a time: the main thread polls, and the
    // fatal-signal path may poll from whichever thread faulted.
    std::mutex mPollMutex;
    std::condition_variable mPollFree;
    std::atomic<std::thread::id> mPollOwner; // the thread inside, or none
};

namespace logman
{

// The default manager: the first one initialised; cleared when it is destroyed.
extern std::atomic<TLogManager*> pDefInst;

int WriteLog(std::string Text);
int WriteLog(TLogType LogType, std::string Text);
int WriteLog(TLogType LogType, uint64_t GameId, std::string Text);
int WriteLog(TLogType LogType, uint64_t GameId, const char* pText, ...) __attribute__((format(printf, 3, 4)));
int WriteColoredLog(uint8_t color, TLogType LogType, uint64_t GameId, const char* pText, ...)
    __attribute__((format(printf, 4, 5)));
int Poll();
std::string GetLastLog();

} // namespace logman

} // namespace kivra_sdl2
