#pragma once
// The billboard's health in the Prometheus text format, built at each scrape from the loops' counters
// (kivra_sdl2::TLoopBeats), the latest readings (THallBoard) and the process itself. A reading that is
// absent leaves its series out. Nothing secret is in it: no login, no address of the database.

#include "THallBoard.h"

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <chrono>
#include <string>
#include <vector>

namespace hall
{

class THallMetrics : public prometheus::Collectable
{
public:
    THallMetrics(const THallBoard& board, std::string version);

    std::vector<prometheus::MetricFamily> Collect() const override;

private:
    void CollectLoops(std::vector<prometheus::MetricFamily>& families, uint32_t now) const;
    void CollectReadings(std::vector<prometheus::MetricFamily>& families, uint32_t now) const;
    void CollectProcess(std::vector<prometheus::MetricFamily>& families) const;

    const THallBoard& mBoard;
    const std::string mVersion;
    const std::chrono::steady_clock::time_point mStarted;
};

// The resident memory of this process in bytes (0 when it cannot be read).
double ResidentMemoryBytes();

} // namespace hall
