#include "THallService.h"

#include "MyUtilsTime.h"
#include "TFrameWatchdog.h"
#include "THallMetrics.h"
#include "TLoopBeats.h"

#include <prometheus/exposer.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace hall
{

namespace
{
TBeatsSnapshot TakeBeats()
{
    const kivra_sdl2::TLoopBeats& beats = kivra_sdl2::TLoopBeats::Instance();
    TBeatsSnapshot snapshot;
    snapshot.RunningFrameShown = beats.RunningFrameShown.load(std::memory_order_acquire);
    snapshot.FramesShown = beats.FramesShown.load(std::memory_order_acquire);
    snapshot.MainLoopPasses = beats.MainLoopPasses.load(std::memory_order_acquire);
    snapshot.Ending = beats.Ending.load();
    return snapshot;
}
// Pings go out twice per watchdog time.
uint32_t PingPeriodMs(uint32_t watchdogMs)
{
    return watchdogMs == 0 ? 0 : std::max<uint32_t>(watchdogMs / 2, 1);
}
} // namespace

THallService::THallService(const THallSettings& settings, const std::string& version)
    : mWatchdog(std::make_unique<TFrameWatchdog>(PingPeriodMs(mNotifier.WatchdogMs()))),
      mMetrics(std::make_shared<THallMetrics>(mBoard, version))
{
    if (settings.MetricsEnabled())
    {
        try
        {
            mExposer = std::make_unique<prometheus::Exposer>(settings.MetricsEndpoint(), 1);
            mExposer->RegisterCollectable(mMetrics);
            const std::vector<int> ports = mExposer->GetListeningPorts();
            mMetricsPort = ports.empty() ? 0 : ports.front();
            std::printf("Metrics served on %s\n", settings.MetricsEndpoint().c_str());
        }
        catch (const std::exception& e)
        {
            mExposer.reset();
            std::printf("Metrics endpoint %s could not start: %s\n", settings.MetricsEndpoint().c_str(), e.what());
        }
        std::fflush(stdout);
    }
    if (mNotifier.Enabled())
        mThread = std::thread(&THallService::Run, this);
}

THallService::~THallService()
{
    Stop();
}

void THallService::Publish(const THallReadings& readings)
{
    mBoard.Publish(readings, MyUtils::GetTicks());
}

void THallService::Stop()
{
    if (mStopped.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(mStopMutex);
        mStopping = true;
    }
    mStopRequested.notify_all();
    if (mThread.joinable())
        mThread.join();
    if (mNotifier.Enabled())
        Look();
    mExposer.reset();
}

void THallService::Run()
{
    std::unique_lock<std::mutex> lock(mStopMutex);
    while (!mStopRequested.wait_for(lock, std::chrono::milliseconds(LOOK_INTERVAL_MS), [this] { return mStopping; }))
    {
        lock.unlock();
        Look();
        lock.lock();
    }
}

void THallService::Look()
{
    for (const std::string& message : mWatchdog->Step(TakeBeats(), MyUtils::GetTicks()))
        mNotifier.Send(message);
    if (!mWatchdog->Ready() || mWatchdog->Stopping())
        return;
    const THallBoard::Snapshot snapshot = mBoard.Take();
    if (!snapshot.Readings)
        return;
    const std::string status = snapshot.Readings->StatusLine();
    if (status != mStatusSent && mNotifier.Send("STATUS=" + status))
        mStatusSent = status;
}

} // namespace hall
