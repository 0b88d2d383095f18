// The hall service beside a running application with a real window: READY once the running screen's
// first frame is shown, pings while frames come, none once somebody holds the draw lock (the draw
// thread then waits for it while the main loop goes on), pings again when it is released, STOPPING
// on a graceful end. The manager's watchdog time is short here (0.6 s, a ping period of 0.3 s), and
// the picture changes with every frame so that every frame is shown.

#include "CommandRecorder.h"
#include "HallSettings.h"
#include "NotifySocket.h"
#include "ScopedEnv.h"
#include "SdlTestWindow.h"
#include "TAppGuiModule.h"
#include "TGuiComponent.h"
#include "THallService.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace
{
const int PERIOD_MS = 300;
const int START_TIMEOUT_MS = 30000;

// A square whose colour changes with every frame.
class ChangingSquare : public TGuiComponent
{
public:
    ChangingSquare() : TGuiComponent(nullptr, 0, 0, 16, 16, "square") {}
    void draw() override
    {
        SDL_Renderer* renderer = kivra_sdl2::TAppGuiModule::ComponentRenderer();
        mShade = static_cast<Uint8>(mShade + 17);
        SDL_SetRenderDrawColor(renderer, mShade, 0, 0, 255);
        const SDL_Rect square{0, 0, 16, 16};
        SDL_RenderFillRect(renderer, &square);
    }

private:
    Uint8 mShade = 0;
};

class ScreenModule : public kivra_sdl2::TAppGuiModule
{
public:
    int Load(void* data) override
    {
        if (CreateWindow("hall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 48,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS, -1, SDL_RENDERER_TARGETTEXTURE) != 0)
            return -1;
        const int result = TAppGuiModule::Load(data);
        AddComponent(new ChangingSquare());
        return result;
    }
};

int PingsBetween(const NotifySocket& socket, steady_clock::time_point from, steady_clock::time_point to)
{
    int pings = 0;
    for (const NotifySocket::Message& message : socket.Messages())
        if (message.Text == "WATCHDOG=1" && message.At > from && message.At <= to)
            ++pings;
    return pings;
}
} // namespace

TEST(HallServiceInApplication, PingsFollowTheDrawnFramesAndStopWhileTheDrawLockIsHeld)
{
    CommandRecorder recorder;
    ScopedEnv noReboot("DISABLE_REBOOT_ON_EXIT", "1");
    NotifySocket socket;
    ASSERT_TRUE(socket.Ready());
    ScopedEnv watchdogTime("WATCHDOG_USEC", std::to_string(2 * PERIOD_MS * 1000).c_str());
    ScopedEnv metricsOff("METRICS_PORT", "0");
    SdlTestSession session;
    ASSERT_TRUE(session.ok());

    std::vector<std::string> problems;
    hall::THallService service(hall::ReadHallSettings(problems), "test");
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(service.MetricsPort(), 0);

    TestApplication app;
    std::atomic<bool> endNow{false};
    app.onInit = [&] {
        app.SetGUI<ScreenModule>(nullptr);
        return app.LoadGUI(nullptr);
    };
    app.onDrawOnce = [&] { return app.GUI()->draw(); };
    app.onRunOnce = [&] {
        if (endNow)
            app.terminate(kivra_sdl2::DEFAULT, true);
        return 0;
    };
    ASSERT_EQ(0, app.Init());

    bool ready = false;
    int pingsWhileDrawing = 0, pingsWhileHeld = 0, pingsAfterRelease = 0;
    std::thread manager([&] {
        ready = socket.WaitFor("READY=1", START_TIMEOUT_MS);
        if (ready)
        {
            const steady_clock::time_point drawing = steady_clock::now();
            socket.ReceiveFor(4 * PERIOD_MS);
            pingsWhileDrawing = PingsBetween(socket, drawing, steady_clock::now());

            app.lockDrawMutex();
            const steady_clock::time_point held = steady_clock::now();
            socket.ReceiveFor(4 * PERIOD_MS);
            // A ping may still come for the frames drawn before the lock was taken, in the first period.
            pingsWhileHeld = PingsBetween(socket, held + milliseconds(PERIOD_MS + 150), steady_clock::now());
            app.unlockDrawMutex();

            const steady_clock::time_point released = steady_clock::now();
            socket.ReceiveFor(4 * PERIOD_MS);
            pingsAfterRelease = PingsBetween(socket, released, steady_clock::now());
        }
        endNow = true;
    });
    app.Run();
    manager.join();
    service.Stop();
    socket.Receive(200);

    ASSERT_TRUE(ready) << "no READY=1 within " << START_TIMEOUT_MS << " ms";
    EXPECT_GE(pingsWhileDrawing, 2);
    EXPECT_EQ(pingsWhileHeld, 0);
    EXPECT_GE(pingsAfterRelease, 2);
    EXPECT_EQ(socket.Count("READY=1"), 1);
    EXPECT_EQ(socket.Count("STOPPING=1"), 1);
    EXPECT_EQ(socket.Lines("").front(), "READY=1");
    EXPECT_EQ(socket.Lines("").back(), "STOPPING=1");
    EXPECT_TRUE(recorder.Lines().empty());
}
