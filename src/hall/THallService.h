#pragma once
// The billboard as a hall's service: tells the service manager when the screen is ready, pings its
// watchdog while the loops live (TFrameWatchdog), keeps its one-line status current, says when the
// program ends, and serves the health metrics (THallMetrics, TMetricsEndpoint) on the configured
// address. All of that runs on a thread of its own and on the endpoint's thread; the main loop only
// hands in readings.

#include "HallSettings.h"
#include "THallBoard.h"
#include "TServiceNotifier.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hall
{

class TFrameWatchdog;
class THallMetrics;
class TMetricsEndpoint;

class THallService
{
public:
    // How often the service's thread looks at the loops.
    static constexpr uint32_t LOOK_INTERVAL_MS = 100;

    // Starts the metrics endpoint (a failure to bind is reported on standard output and leaves it
    // off) and, under a service manager, the thread.
    THallService(const THallSettings& settings, const std::string& version);
    ~THallService();
    THallService(const THallService&) = delete;
    THallService& operator=(const THallService&) = delete;

    // The readings of the main loop.
    void Publish(const THallReadings& readings);

    // Ends the thread and tells the manager that the program stops, when the main loop has begun
    // its end; the endpoint goes too. Once is enough; later calls do nothing.
    void Stop();

    // The port the endpoint listens on; 0 when it is off.
    int MetricsPort() const { return mMetricsPort; }

private:
    void Run();
    void Look();

    THallBoard mBoard;
    TServiceNotifier mNotifier;
    std::unique_ptr<TFrameWatchdog> mWatchdog;
    std::string mStatusSent;
    std::shared_ptr<THallMetrics> mMetrics;
    std::unique_ptr<TMetricsEndpoint> mEndpoint;
    int mMetricsPort = 0;

    std::mutex mStopMutex;
    std::condition_variable mStopRequested;
    bool mStopping = false;
    std::atomic<bool> mStopped{false};
    std::thread mThread;
};

} // namespace hall
