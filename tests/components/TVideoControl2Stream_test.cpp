#include "TVideoControl2.h"

#include "TestApplication.h"
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

using videotest::LiveStream;
using videotest::PlayerProbe;
using videotest::WaitFor;
using videotest::IsBlueish;
using videotest::IsGreenish;
using videotest::IsReddish;

namespace
{

// Restores the network limits that a test changes.
class NetworkLimits
{
public:
    NetworkLimits(int timeoutMs, int firstPauseMs)
        : mTimeout(TVideoControl2::NetworkTimeoutMs), mPause(TVideoControl2::FirstReconnectPauseMs)
    {
        TVideoControl2::NetworkTimeoutMs = timeoutMs;
        TVideoControl2::FirstReconnectPauseMs = firstPauseMs;
    }
    ~NetworkLimits()
    {
        TVideoControl2::NetworkTimeoutMs = mTimeout;
        TVideoControl2::FirstReconnectPauseMs = mPause;
    }

private:
    int mTimeout;
    int mPause;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class StreamPlayerTest : public videotest::VideoWindowTest
{
protected:
    // Draws frames on the tick clock until the middle of the window shows the colour.
    bool DrawUntil(PlayerProbe& player, bool (*colour)(const SDL_Color&), int timeoutMs = 60000)
    {
        return WaitFor(
            [&] {
                Frame(player, 16);
                return colour(At(160, 120));
            },
            timeoutMs);
    }
};

TEST_F(StreamPlayerTest, ALiveHttpStreamReachesTheWindow)
{
    struct Case
    {
        const char* kind;
        std::string clip;
        std::string format;
    };
    const Case cases[] = {
        {"H.264 in a transport stream", videotest::StreamClip("red"), "mpegts"},
        {"JPEG pictures in 4:2:2", videotest::JpegStreamClip("red"), "mpjpeg"},
    };
    for (const Case& c : cases)
    {
        LiveStream stream(c.clip, ClosedPort(), c.format);
        auto player = MakePlayer();
        const size_t loading = mLog.Containing("[AVI ]Loading video - is stream video from camera.").size();
        ASSERT_EQ(0, player->LoadVideo(stream.Url(), true, 1, false)) << c.kind;
        EXPECT_TRUE(player->IsLoaded());
        EXPECT_FALSE(player->isVisible());
        EXPECT_EQ(25, player->GetFrameRate()) << c.kind;
        const auto lines = mLog.Containing("[AVI ]Loading video - is stream video from camera.");
        ASSERT_EQ(loading + 1, lines.size());
        EXPECT_EQ(1u, lines.back().LogType);
        EXPECT_TRUE(Logged("Stream video load ok -> creating thread."));

        player->Show();
        EXPECT_TRUE(DrawUntil(*player, &IsReddish)) << c.kind;
        ASSERT_NE(nullptr, player->Texture());
        int w = 0;
        int h = 0;
        SDL_QueryTexture(player->Texture(), nullptr, nullptr, &w, &h);
        EXPECT_EQ(320, w);
        EXPECT_EQ(240, h);

        EXPECT_EQ(0, player->FreeVideo(true));
        EXPECT_FALSE(player->IsLoaded());
        EXPECT_EQ(nullptr, player->Texture());
    }
    EXPECT_FALSE(Logged("[AVI] Loading video "));
    EXPECT_FALSE(Logged("[AVI] Error read/decoding stream frame!"));
}

TEST_F(StreamPlayerTest, AStreamThatDoesNotOpenFailsWithOneLogLineAndStillGetsItsListeners)
{
    NetworkLimits limits(500, 50);
    SilentListener silent;
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
    struct Case
    {
        std::string name;
        std::string logged;
    };
    const Case cases[] = {
        {"http://" + closed + "/live", "http://" + closed + "/live"},
        {"http://127.0.0.1:" + std::to_string(silent.Port()) + "/live", "/live"},
        {"http://viewer:secret@" + closed + "/live", "http://viewer:***@" + closed + "/live"},
        {"camera at http://" + closed + "/live", "camera at http://"},
    };
    TestApplication app;
    for (const Case& c : cases)
    {
        auto player = MakePlayer();
        const size_t before = mLog.Containing("[AVI] LoadVideo ERROR: ").size();
        EXPECT_EQ(-1, player->LoadVideo(c.name, true, 1, false)) << c.name;
        EXPECT_FALSE(player->IsLoaded()) << c.name;
        const auto errors = mLog.Containing("[AVI] LoadVideo ERROR: ");
        ASSERT_EQ(before + 1, errors.size()) << c.name;
        EXPECT_EQ(1u, errors.back().LogType);
        EXPECT_NE(std::string::npos, errors.back().Message.find(c.logged)) << errors.back().Message;
        kivra_sdl2::TAction* action = app.GetAction("SlowDownVideo");
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(1u, action->GetHandlersCount(kivra_sdl2::ACTION_NORMAL)) << c.name;
    }
    EXPECT_TRUE(mLog.Containing("secret").empty());
    EXPECT_TRUE(mLog.Containing("[AVI] Loading video ").empty());
}

TEST_F(StreamPlayerTest, AStreamThatEndsIsOpenedAgainWhenItsServerReturns)
{
    NetworkLimits limits(2000, 50);
    const int port = ClosedPort();
    auto player = MakePlayer();
    {
        LiveStream red(videotest::StreamClip("red"), port);
        ASSERT_EQ(0, player->LoadVideo(red.Url(), true, 1, false));
        player->Show();
        ASSERT_TRUE(DrawUntil(*player, &IsReddish));
    }
    ASSERT_TRUE(WaitFor([&] { return Logged("[AVI] Error read/decoding stream frame!"); }));
    // The camera comes back with a smaller picture: it is scaled to the texture made for the first.
    LiveStream blue(videotest::StreamClip("blue", "160x120"), port);
    EXPECT_TRUE(DrawUntil(*player, &IsBlueish));
    EXPECT_TRUE(Logged("[AVI] Stream video opened again: " + blue.Url()));
    EXPECT_EQ(0u, mLog.Containing("[AVI] Error read/decoding stream frame!").front().LogType);
}

TEST_F(StreamPlayerTest, AStalledStreamIsCutByTheReadTimeOut)
{
    NetworkLimits limits(1000, 60000);
    LiveStream stream(videotest::StreamClip("red"), ClosedPort());
    auto player = MakePlayer();
    ASSERT_EQ(0, player->LoadVideo(stream.Url(), true, 1, false));
    player->Show();
    ASSERT_TRUE(DrawUntil(*player, &IsReddish));
    ASSERT_TRUE(stream.Server().Signal(SIGSTOP));
    EXPECT_TRUE(WaitFor([&] { return Logged("[AVI] Error read/decoding stream frame!"); }));
    stream.Server().Signal(SIGKILL);
}

// Neither a read that waits for a silent server nor the pause before the next attempt may hold up
// the draw thread that frees the player: the stop request cuts both short.
TEST_F(StreamPlayerTest, FreeingOrDestroyingThePlayerEndsABlockedOrPausedReader)
{
    enum State
    {
        BLOCKED_IN_READ,
        PAUSED_BEFORE_REOPEN
    };
    for (State state : {BLOCKED_IN_READ, PAUSED_BEFORE_REOPEN})
    {
        for (bool destroy : {false, true})
        {
            NetworkLimits limits(600000, 600000);
            auto stream = std::make_unique<LiveStream>(videotest::StreamClip("red"), ClosedPort());
            auto player = MakePlayer();
            ASSERT_EQ(0, player->LoadVideo(stream->Url(), true, 1, false));
            player->Show();
            ASSERT_TRUE(DrawUntil(*player, &IsReddish));
            const size_t errors = mLog.Containing("[AVI] Error read/decoding stream frame!").size();
            if (state == BLOCKED_IN_READ)
            {
                ASSERT_TRUE(stream->Server().Signal(SIGSTOP));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            else
            {
                stream.reset();
                ASSERT_TRUE(WaitFor(
                    [&] { return mLog.Containing("[AVI] Error read/decoding stream frame!").size() > errors; }));
            }
            const auto start = std::chrono::steady_clock::now();
            if (destroy)
                player.reset();
            else
                EXPECT_EQ(0, player->FreeVideo(true));
            EXPECT_LT(SecondsSince(start), 30.0) << "state " << state << ", destroy " << destroy;
            if (stream)
                stream->Server().Signal(SIGKILL);
        }
    }
}

} // namespace
