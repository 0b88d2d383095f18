/*
 * Runs a thread that wakes every 100 ms, copies the loop counters, hands them to the watchdog and
 * sends the messages that come back, then the status line if it has changed. Publish() only stores
 * readings in the board, from which both this thread and the metrics take copies. The thread
 * exists only when the notifier is enabled, while the endpoint depends on the settings alone.
 */
#include "THallService.h"

#include "MyUtilsTime.h"
#include "TFrameWatchdog.h"
#include "THallMetrics.h"
#include "TLoopBeats.h"
#include "TMetricsEndpoint.h"

#include <chrono>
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
    // Acquire loads are not overtaken by the loads after them, so the counts are read no earlier
    // than this flag.
    snapshot.RunningFrameShown = beats.RunningFrameShown.load(std::memory_order_acquire);
    snapshot.FramesShown = beats.FramesShown.load(std::memory_order_acquire);
    snapshot.MainLoopPasses = beats.MainLoopPasses.load(std::memory_order_acquire);
    snapshot.PicturesLoaded = beats.PicturesLoaded.load(std::memory_order_acquire);
    snapshot.ScreenLoading = beats.ScreenLoading.load(std::memory_order_acquire);
    snapshot.Ending = beats.Ending.load();
    return snapshot;
}
} // namespace

THallService::THallService(const THallSettings& settings, const std::string& version)
    : mWatchdog(std::make_unique<TFrameWatchdog>(mNotifier.WatchdogMs())),
      mMetrics(std::make_shared<THallMetrics>(mBoard, version))
{
    if (settings.MetricsEnabled())
    {
        try
        {
            mEndpoint = std::make_unique<TMetricsEndpoint>(settings.MetricsAddress, settings.MetricsPort, mMetrics);
            mMetricsPort = mEndpoint->Port();
            std::printf("Metrics served on %s\n", settings.MetricsEndpoint().c_str());
        }
        catch (const std::exception& e)
        {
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
    // The thread has been joined, so this last look has the watchdog and mStatusSent to itself. It
    // sends "STOPPING=1" if the Ending flag is set and the thread had not sent it yet.
    if (mNotifier.Enabled())
        Look();
    mEndpoint.reset();
}

void THallService::Run()
{
    std::unique_lock<std::mutex> lock(mStopMutex);
    // The predicate is tested before waiting as well, so a stop requested during Look() is not
    // missed.
    while (!mStopRequested.wait_for(lock, std::chrono::milliseconds(LOOK_INTERVAL_MS), [this] { return mStopping; }))
    {
        // Look() runs without the lock, so Stop() can set its flag while a message is being sent.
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
    // The text is remembered only when Send() reports success, so a failed one is tried again at
    // the next look.
    if (status != mStatusSent && mNotifier.Send("STATUS=" + status))
        mStatusSent = status;
}

} // namespace hall
