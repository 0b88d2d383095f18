#pragma once
// A log manager for one test: writes into a temporary folder, prints nothing, and keeps every entry
// it wrote so the test can look at levels and texts. It becomes the default log while it lives
// (when no other log manager was started first).

#include "TLogManager.h"
#include "TempDir.h"

#include <mutex>
#include <string>
#include <vector>

class CapturedLog
{
public:
    CapturedLog()
    {
        mLog.SetOutputToConsole(false);
        mLog.Init(mDir / "captured.txt", &CapturedLog::Record, this);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Everything written so far, after a poll: level and the finished line.
    std::vector<kivra_sdl2::TLogEntry> Entries()
    {
        mLog.Poll();
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }
    // The entries whose line contains the text.
    std::vector<kivra_sdl2::TLogEntry> Containing(const std::string& text)
    {
        std::vector<kivra_sdl2::TLogEntry> found;
        for (const auto& entry : Entries())
            if (entry.Message.find(text) != std::string::npos)
                found.push_back(entry);
        return found;
    }
    kivra_sdl2::TLogManager& Manager() { return mLog; }

private:
    static void Record(void* self, const kivra_sdl2::TLogEntry* entry, int32_t)
    {
        auto* log = static_cast<CapturedLog*>(self);
        std::lock_guard<std::mutex> lock(log->mMutex);
        log->mEntries.push_back(*entry);
    }

    TempDir mDir;
    kivra_sdl2::TLogManager mLog;
    std::mutex mMutex;
    std::vector<kivra_sdl2::TLogEntry> mEntries;
};
