#include "THallService.h"

#include "MyUtilsTime.h"
#include "TFrameWatchdog.h"
#include "THallMetrics.h"
#include "TLoopBeats.h"

#include <prometheus/exposer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <future>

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
// A connection to the endpoint that is closed at once: it wakes the endpoint's listening thread.
void Knock(const std::string& address, int port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1 || to.sin_addr.s_addr == htonl(INADDR_ANY))
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Never waits: with the socket's queue full a knock is simply not made.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    (void)connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    close(fd);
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
            mExposer = std::make_unique<prometheus::Exposer>(settings.MetricsEndpoint(), 1);
            mExposer->RegisterCollectable(mMetrics);
            const std::vector<int> ports = mExposer->GetListeningPorts();
            mMetricsPort = ports.empty() ? 0 : ports.front();
            mMetricsAddress = settings.MetricsAddress;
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
    StopEndpoint();
}

// The endpoint's listening thread looks whether it is to end only between waits of 2 s on its socket,
// and stopping the endpoint waits for that thread: knocking on the socket wakes it, so that the end of
// the program does not wait out the rest of such a wait.
void THallService::StopEndpoint()
{
    if (!mExposer)
        return;
    std::future<void> stopped = std::async(std::launch::async, [this] { mExposer.reset(); });
    while (stopped.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        Knock(mMetricsAddress, mMetricsPort);
    stopped.get();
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
