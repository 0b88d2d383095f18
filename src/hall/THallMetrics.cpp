/*
 * Builds the metric families afresh for each scrape. Loop counters come straight from shared
 * atomics, link and game values from one copy of the board's latest readings, and memory and
 * uptime from the process. Small helpers open a family under the common prefix and put a value in
 * it, so the collecting methods mostly decide which series exist at the moment.
 */
#include "THallMetrics.h"

#include "CaughtExceptions.h"
#include "MyUtilsTime.h"
#include "TLoopBeats.h"

#include <unistd.h>

#include <fstream>

namespace hall
{

namespace
{
using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

const char* const PREFIX = "rotavista_";

// Returns a reference into the vector, which the next push_back may invalidate: finish adding
// values to one family before opening another.
MetricFamily& Family(std::vector<MetricFamily>& families, const std::string& name, const std::string& help,
                     MetricType type)
{
    families.push_back(MetricFamily{PREFIX + name, help, type, {}});
    return families.back();
}

void AddValue(MetricFamily& family, double value, std::vector<ClientMetric::Label> labels = {})
{
    ClientMetric metric;
    metric.label = std::move(labels);
    // The value must go into the member that matches the family's type; whatever is not a Counter
    // is written as a gauge.
    if (family.type == MetricType::Counter)
        metric.counter.value = value;
    else
        metric.gauge.value = value;
    family.metric.push_back(std::move(metric));
}

void Gauge(std::vector<MetricFamily>& families, const std::string& name, const std::string& help, double value)
{
    AddValue(Family(families, name, help, MetricType::Gauge), value);
}

void Counter(std::vector<MetricFamily>& families, const std::string& name, const std::string& help, double value)
{
    AddValue(Family(families, name, help, MetricType::Counter), value);
}

double SecondsBetween(uint32_t earlier, uint32_t now)
{
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 704 the
    // difference is 1000, which gives 1.0 second.
    return static_cast<uint32_t>(now - earlier) / 1000.0;
}
} // namespace

// Keeps a reference to the board, so the board must outlive this object. Uptime counts from this
// construction.
THallMetrics::THallMetrics(const THallBoard& board, std::string version)
    : mBoard(board), mVersion(std::move(version)), mStarted(std::chrono::steady_clock::now())
{
}

std::vector<MetricFamily> THallMetrics::Collect() const
{
    std::vector<MetricFamily> families;
    const uint32_t now = MyUtils::GetTicks();
    // The version travels as a label on a constant 1, since a sample's value can only be a number.
    AddValue(Family(families, "build_info", "The billboard's build version.", MetricType::Gauge), 1.0,
             {{"version", mVersion}});
    CollectLoops(families, now);
    CollectReadings(families, now);
    CollectProcess(families);
    return families;
}

void THallMetrics::CollectLoops(std::vector<MetricFamily>& families, uint32_t now) const
{
    const kivra_sdl2::TLoopBeats& beats = kivra_sdl2::TLoopBeats::Instance();
    Counter(families, "frames_drawn_total", "Frames the draw thread finished (shown or found unchanged).",
            static_cast<double>(beats.FramesDrawn.load()));
    // Loaded once, so that the counter and the check for a first frame further down use the same
    // number.
    const uint64_t shown = beats.FramesShown.load(std::memory_order_acquire);
    Counter(families, "frames_shown_total", "Frames shown on the screen.", static_cast<double>(shown));
    Counter(families, "video_pictures_shown_total", "Video pictures handed to the screen.",
            static_cast<double>(beats.VideoPicturesShown.load()));
    Counter(families, "main_loop_passes_total", "Passes of the main loop.",
            static_cast<double>(beats.MainLoopPasses.load()));
    Counter(families, "caught_exceptions_total", "Exceptions caught by a catch-all handler (each is logged).",
            static_cast<double>(MyUtils::CaughtCount()));
    // Before the first frame there is no moment to measure from, so the series is left out.
    if (shown > 0)
        Gauge(families, "seconds_since_last_frame", "Seconds since a frame was last shown.",
              SecondsBetween(beats.LastShownTicks.load(), now));
}

void THallMetrics::CollectReadings(std::vector<MetricFamily>& families, uint32_t now) const
{
    // A copy, so the values below belong to one publication and the board's lock is not held while
    // the families are built. Before the first Publish() this method adds nothing.
    const THallBoard::Snapshot snapshot = mBoard.Take();
    if (!snapshot.Readings)
        return;
    const THallReadings& r = *snapshot.Readings;
    Gauge(families, "wheel_link_up", "1 while the wheel controller answers.", r.WheelLinkUp ? 1.0 : 0.0);
    Counter(families, "wheel_failed_exchanges_total", "Calls on the wheel controller without a good reply.",
            static_cast<double>(r.WheelFailedExchanges));
    Gauge(families, "database_link_up", "1 while the database answers.", r.DatabaseLinkUp ? 1.0 : 0.0);
    if (r.CommandEventsUp)
        Gauge(families, "database_command_events_up",
              "1 while the database's command events arrive (their connection is apart from the link's).",
              *r.CommandEventsUp ? 1.0 : 0.0);
    if (r.DatabaseFailedTasks)
        Counter(families, "database_failed_tasks_total", "Database tasks that failed.",
                static_cast<double>(*r.DatabaseFailedTasks));
    if (r.GamePhase)
        Gauge(families, "game_phase", "The wheel's game phase.", *r.GamePhase);
    if (r.LastWinNumber)
        Gauge(families, "last_win_number", "The last win number drawn.", *r.LastWinNumber);
    if (snapshot.WinNumbersChangedAt)
        Gauge(families, "seconds_since_win_number_changed",
              "Seconds since the win numbers last changed (or were first read).",
              SecondsBetween(*snapshot.WinNumbersChangedAt, now));
    // The family is opened at the first level that has a pot, so a wheel without pots leaves no
    // empty family behind. With pots at levels 0 and 2 the result is one family holding two
    // samples, labelled "0" and "2". The pointer stays valid because no other family is added
    // during the loop.
    MetricFamily* pots = nullptr;
    for (int level = 0; level < THallReadings::JACKPOT_LEVELS; ++level)
    {
        if (!r.JackpotPotCents[level])
            continue;
        if (!pots)
            pots = &Family(families, "jackpot_pot_cents", "The jackpot pot of each level, in cents.", MetricType::Gauge);
        AddValue(*pots, static_cast<double>(*r.JackpotPotCents[level]), {{"level", std::to_string(level)}});
    }
}

void THallMetrics::CollectProcess(std::vector<MetricFamily>& families) const
{
    Gauge(families, "resident_memory_bytes", "Resident memory of the process.", ResidentMemoryBytes());
    const std::chrono::duration<double> up = std::chrono::steady_clock::now() - mStarted;
    Gauge(families, "uptime_seconds", "Seconds since the program started.", up.count());
}

double ResidentMemoryBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0.0, resident = 0.0;
    if (!(statm >> size >> resident))
        return 0.0;
    // statm counts in pages, with the resident count as its second field: 5000 pages of 4096 bytes
    // make 20480000 bytes.
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

} // namespace hall
