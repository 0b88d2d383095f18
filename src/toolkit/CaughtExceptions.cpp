#include "CaughtExceptions.h"

#include "MyUtilsTime.h"
#include "ToolkitLog.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace MyUtils
{

namespace
{
// More kinds than this (places are fixed texts, so it takes a fault) and the quiet ones are dropped.
constexpr size_t kMaxKinds = 512;

struct KindState
{
    Uint32 saidAt = 0;
    uint64_t unsaid = 0;
};

struct CaughtReports
{
    std::mutex mutex;
    std::map<std::string, KindState> kinds;
};

std::atomic<uint64_t> gCaught{0};

CaughtReports& Reports()
{
    // Never destroyed: a thread may still report while the process ends.
    static CaughtReports* reports = new CaughtReports;
    return *reports;
}

std::string Demangled(const char* name)
{
    if (!name)
        return "unknown";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

std::string CurrentTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? Demangled(type->name()) : std::string("unknown");
}

// Whether the kind is to be said now; the number left unsaid since its last line comes back in unsaid.
bool DueToSay(const std::string& kind, uint64_t& unsaid)
{
    CaughtReports& reports = Reports();
    const Uint32 now = GetTicks();
    std::lock_guard<std::mutex> lock(reports.mutex);
    auto found = reports.kinds.find(kind);
    if (found != reports.kinds.end())
    {
        KindState& state = found->second;
        if (static_cast<Uint32>(now - state.saidAt) < kCaughtReportIntervalMs)
        {
            ++state.unsaid;
            return false;
        }
        unsaid = state.unsaid;
        state = KindState{now, 0};
        return true;
    }
    if (reports.kinds.size() >= kMaxKinds)
        for (auto it = reports.kinds.begin(); it != reports.kinds.end();)
            it = static_cast<Uint32>(now - it->second.saidAt) >= kCaughtReportIntervalMs ? reports.kinds.erase(it)
                                                                                           : std::next(it);
    if (reports.kinds.size() < kMaxKinds)
        reports.kinds.emplace(kind, KindState{now, 0});
    unsaid = 0;
    return true;
}
} // namespace

std::string CaughtText()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "no exception";
    const std::string type = CurrentTypeName();
    try
    {
        std::rethrow_exception(current);
    }
    catch (const std::exception& e)
    {
        return std::string(e.what()) + " (" + type + ")";
    }
    catch (const char* text)
    {
        return text ? std::string(text) : std::string("a null string");
    }
    catch (const std::string& text)
    {
        return text;
    }
    catch (...)
    {
        // The type is all there is to say about it.
    }
    return "an exception of type " + type;
}

void ReportCaught(const std::string& place, const std::string& detail)
{
    ++gCaught;
    try
    {
        uint64_t unsaid = 0;
        if (!DueToSay(place + "\n" + CurrentTypeName(), unsaid))
            return;
        std::string line = place + (detail.empty() ? "" : " " + detail) + ": " + CaughtText();
        if (unsaid > 0)
            line += " (" + std::to_string(unsaid) + " more of this kind since its last line)";
        WriteLog(kCaughtReportLevel, "%s", line.c_str());
    }
    catch (...)
    {
        // Reporting must not throw out of the handler that called it (no memory for the line): the
        // exception is counted all the same.
    }
}

void CountCaught() { ++gCaught; }

uint64_t CaughtCount() { return gCaught.load(); }

void ForgetCaughtReports()
{
    CaughtReports& reports = Reports();
    std::lock_guard<std::mutex> lock(reports.mutex);
    reports.kinds.clear();
}

} // namespace MyUtils
