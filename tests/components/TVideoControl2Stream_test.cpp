#include "TVideoControl2.h"

#include "TFrameCadence.h"
#include "TestApplication.h"
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <chrono>
#include <cstring>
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

// A decoded 64 x 48 picture of one grey (its Y level), as the stream's decoder gives it.
AVFrame* GreyPicture(int level)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = 64;
    picture->height = 48;
    if (av_frame_get_buffer(picture, 0) < 0)
    {
        av_frame_free(&picture);
        return nullptr;
    }
    for (int plane = 0; plane < 3; ++plane)
    {
        const int rows = plane == 0 ? 48 : 24;
        for (int row = 0; row < rows; ++row)
            std::memset(picture->data[plane] + row * picture->linesize[plane], plane == 0 ? level : 128,
                        plane == 0 ? 64 : 32);
    }
    return picture;
}

TEST_F(StreamPlayerTest, PicturesThatComeBetweenTwoFramesAreShownOneAFrame)
{
    auto player = MakePlayer();
    ASSERT_TRUE(player->PretendStream(64, 48));
    player->Show();
    Frame(*player, 16); // the first update after showing only starts the player's update clock
    // The grey each Y level shows as (video range), and what the window shows now.
    auto grey = [](int level) { return static_cast<int>((level - 16) * 255.0 / 219.0 + 0.5); };
    auto shown = [this] { return static_cast<int>(At(160, 120).g); };
    auto publish = [&](int level) {
        AVFrame* picture = GreyPicture(level);
        ASSERT_NE(picture, nullptr);
        player->Publish(picture);
        av_frame_free(&picture);
    };
    struct Step
    {
        const char* what;
        std::vector<int> arriving; // Y levels handed over before the frame
        int shown;                 // the Y level the frame shows
    };
    const Step steps[] = {
        {"one picture", {60}, 60},
        {"two before a frame: the first", {100, 140}, 100},
        {"... and the second at the next frame", {}, 140},
        {"nothing new: the last one stays", {}, 140},
        {"three before a frame: the oldest gives way", {40, 80, 180}, 80},
        {"... and the newest follows", {}, 180},
    };
    for (const Step& step : steps)
    {
        for (int level : step.arriving)
            publish(level);
        Frame(*player, 16);
        EXPECT_NEAR(shown(), grey(step.shown), 3) << step.what;
    }
}

TEST_F(StreamPlayerTest, WhileItsPicturesAreLiveThePlayerAsksForFramesAtTheirRate)
{
    auto player = MakePlayer();
    ASSERT_TRUE(player->PretendStream(64, 48)); // its header names 25 pictures a second
    player->Show();
    kivra_sdl2::TFrameCadence& cadence = kivra_sdl2::TFrameCadence::Instance();
    // Frames of `stepMs`, each after `perFrame` pictures came; the frame duration the last one asked.
    auto frames = [&](int count, int perFrame, uint32_t stepMs) {
        uint32_t asked = 0;
        for (int i = 0; i < count; ++i)
        {
            for (int k = 0; k < perFrame; ++k)
            {
                AVFrame* picture = GreyPicture(100);
                EXPECT_NE(picture, nullptr);
                player->Publish(picture);
                av_frame_free(&picture);
            }
            cadence.FrameBegins();
            Frame(*player, stepMs);
            asked = cadence.FrameDurationMs(60);
        }
        return asked;
    };
    struct Step
    {
        const char* what;
        int frames, perFrame;
        uint32_t stepMs;
        int frameRate; // what the header names
        uint32_t asked;
    };
    const Step steps[] = {
        {"no picture yet: the target rate", 3, 0, 40, 25, 16},
        {"25 a second, as the header says: 26 frames a second", 30, 1, 40, 25, 38},
        {"50 a second come: frames for 51, whatever the header says", 60, 2, 40, 25, 19},
        {"the pictures stopped: no longer live, the target rate", 1, 0, 2100, 25, 16},
        {"a header that names no rate asks nothing", 30, 1, 40, -1, 16},
    };
    for (const Step& step : steps)
    {
        player->SetFrameRate(step.frameRate);
        EXPECT_EQ(step.asked, frames(step.frames, step.perFrame, step.stepMs)) << step.what;
    }
}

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
        const auto lines = mLog.Containing("[AVI ]Loading video - is stream video from camera.");
        ASSERT_EQ(loading + 1, lines.size());
        EXPECT_EQ(1u, lines.back().LogType);
        // The reader opens the stream and learns its rate.
        EXPECT_TRUE(WaitFor([&] { return player->GetFrameRate() == 25; })) << c.kind;
        EXPECT_TRUE(WaitFor([&] { return Logged("Stream video load ok -> creating thread."); }));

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
    EXPECT_FALSE(Logged("[AVI] Camera stream ")) << "freeing the player is no loss of the camera";
}

// Only addresses of network protocols are opened: anything else fails at once with one log line
// (the password masked), as a stream that cannot be opened, and still gets the listeners.
TEST_F(StreamPlayerTest, AnAddressOutsideTheNetworkProtocolsIsRefusedWithOneLogLine)
{
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
    struct Case
    {
        std::string name;
        std::string logged;
    };
    const Case cases[] = {
        {"camera at http://" + closed + "/live", "camera at http://"},
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"concat:/etc/passwd|http://" + closed + "/live", "concat:/etc/passwd|"},
        {"ftp://viewer:secret@" + closed + "/live", "ftp://viewer:***@" + closed + "/live"},
        {"gopher://" + closed + "/live", "gopher://"},
    };
    TestApplication app;
    for (const Case& c : cases)
    {
        auto player = MakePlayer();
        const size_t before = mLog.Containing("[AVI] LoadVideo ERROR: ").size();
        EXPECT_EQ(-1, player->LoadVideo(c.name, true, 1, false)) << c.name;
        EXPECT_FALSE(player->IsLoaded()) << c.name;
        const auto errors = mLog.Containing("[AVI] LoadVideo ERROR: address refused: ");
        ASSERT_EQ(before + 1, errors.size()) << c.name;
        EXPECT_EQ(1u, errors.back().LogType);
        EXPECT_NE(std::string::npos, errors.back().Message.find(c.logged)) << errors.back().Message;
        kivra_sdl2::TAction* action = app.GetAction("SlowDownVideo");
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(1u, action->GetHandlersCount(kivra_sdl2::ACTION_NORMAL)) << c.name;
    }
    EXPECT_TRUE(mLog.Containing("secret").empty());
    EXPECT_TRUE(mLog.Containing("[AVI] Loading video ").empty());

    struct Accepted
    {
        const char* name;
        bool stream;
    };
    const Accepted accepted[] = {
        {"rtsp://127.0.0.1/live", true}, {"RTSP://127.0.0.1/live", true}, {"rtp://127.0.0.1:5004", true},
        {"udp://127.0.0.1:5004", true},  {"tcp://127.0.0.1:5004", true},  {"https://127.0.0.1/live", true},
        {"http://127.0.0.1/live", true}, {"/art/BILLBOARD/JackpotWin.mp4", false},
    };
    for (const Accepted& a : accepted)
    {
        EXPECT_EQ(a.stream, TVideoControl2::IsStreamName(a.name)) << a.name;
        EXPECT_EQ(a.stream, TVideoControl2::IsAllowedStream(a.name)) << a.name;
    }
}

// The stream is opened on the reader's thread: the load returns at once and the player draws
// frames meanwhile (showing nothing) whether the camera is refused, never answers, or keeps the
// open waiting; a failed open is tried again, and the log says once that it cannot be opened.
TEST_F(StreamPlayerTest, TheOpenRunsOnTheReaderWhileFramesGoOn)
{
    NetworkLimits limits(600000, 50);
    SilentListener silent;
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
    struct Case
    {
        std::string name;
        std::string logged;  // "" when the open is still pending
    };
    const Case cases[] = {
        {"http://" + closed + "/live", "http://" + closed + "/live"},
        {"http://viewer:secret@" + closed + "/live", "http://viewer:***@" + closed + "/live"},
        {"http://127.0.0.1:" + std::to_string(silent.Port()) + "/live", ""},
    };
    for (const Case& c : cases)
    {
        auto player = MakePlayer();
        const size_t before = mLog.Containing("[AVI] Camera stream ").size();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(0, player->LoadVideo(c.name, true, 1, false)) << c.name;
        player->Show();
        for (int frame = 0; frame < 10; ++frame)
            Frame(*player, 16);
        EXPECT_LT(SecondsSince(start), 5.0) << c.name;
        EXPECT_TRUE(player->IsLoaded());
        EXPECT_FALSE(player->HasLivePicture());
        EXPECT_EQ(nullptr, player->Texture());
        if (!c.logged.empty())
        {
            EXPECT_TRUE(WaitFor([&] { return player->StreamOpenFailed(); })) << c.name;
            // Tried again after the first pause, on the tick clock.
            ASSERT_TRUE(WaitFor([&] {
                mClock.Advance(10);
                return player->FailedStreamOpens() >= 2;
            }));
            const auto lines = mLog.Containing("[AVI] Camera stream ");
            ASSERT_EQ(before + 1, lines.size()) << "one line for the outage, not one a try";
            EXPECT_EQ(4u, lines.back().LogType);
            EXPECT_NE(std::string::npos,
                      lines.back().Message.find(c.logged + " cannot be opened (Connection refused); trying again"))
                << lines.back().Message;
        }
        else
            EXPECT_FALSE(player->StreamOpenFailed());
        // Freeing cuts a pending open or the pause short.
        const auto freeing = std::chrono::steady_clock::now();
        EXPECT_EQ(0, player->FreeVideo(true));
        EXPECT_LT(SecondsSince(freeing), 5.0) << c.name;
    }
    EXPECT_TRUE(mLog.Containing("secret").empty());
}

// A camera that stops leaves no frozen picture: once no picture has come for the stall limit the
// player draws nothing, until the camera returns and its pictures flow again.
TEST_F(StreamPlayerTest, AStreamThatEndsShowsNothingAfterTheStallLimitAndIsOpenedAgainWhenItsServerReturns)
{
    NetworkLimits limits(2000, 50);
    const int port = ClosedPort();
    auto player = MakePlayer();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/live";
    {
        LiveStream red(videotest::StreamClip("red"), port);
        ASSERT_EQ(0, player->LoadVideo(red.Url(), true, 1, false));
        player->Show();
        ASSERT_TRUE(DrawUntil(*player, &IsReddish));
        EXPECT_TRUE(player->HasLivePicture());
    }
    ASSERT_TRUE(WaitFor([&] { return Logged("[AVI] Camera stream " + url + " lost (no picture read: "); }));
    // The last picture is still shown up to the limit, and not after it.
    Frame(*player, 1000);
    EXPECT_TRUE(player->HasLivePicture());
    EXPECT_TRUE(IsReddish(At(160, 120)));
    Frame(*player, TVideoControl2::kStreamStallMs);
    EXPECT_FALSE(player->HasLivePicture());
    const SDL_Color shown = At(160, 120);
    EXPECT_TRUE(shown.r < 20 && shown.g < 20 && shown.b < 20) << "the window's black, not the last picture";
    EXPECT_FALSE(player->StreamOpenFailed()) << "it opened once";

    // The camera comes back with a smaller picture: it is scaled to the texture made for the first.
    LiveStream blue(videotest::StreamClip("blue", "160x120"), port);
    EXPECT_TRUE(DrawUntil(*player, &IsBlueish));
    EXPECT_TRUE(player->HasLivePicture());
    const auto back = mLog.Containing("[AVI] Camera stream " + url + " back after ");
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ(4u, back.front().LogType);
    EXPECT_EQ(1u, mLog.Containing(" lost (").size());
}

// A camera away for a long time is tried again at least every four seconds on the tick clock, so
// that its picture is back within five seconds of its return; once the stream opens, the pauses
// start small again.
TEST_F(StreamPlayerTest, AReturningCameraIsOpenedAgainWithinFourSecondsOfTickTime)
{
    NetworkLimits limits(2000, 1000);
    const int port = ClosedPort();
    auto player = MakePlayer();
    ASSERT_EQ(0, player->LoadVideo("http://127.0.0.1:" + std::to_string(port) + "/live", true, 1, false));
    player->Show();
    // Each pause is waited out on the tick clock: the test moves it on by the pause under way.
    auto failedOpens = [&] { return player->FailedStreamOpens(); };
    auto nextPause = [&] {
        int pause = -1;
        EXPECT_TRUE(WaitFor([&] { return (pause = player->ReconnectPauseMs()) > 0; }));
        return pause;
    };
    std::vector<int> pauses;
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        pauses.push_back(nextPause());
        const size_t opens = failedOpens();
        // One tick short of the pause nothing is tried.
        mClock.Advance(static_cast<Uint32>(pauses.back()) - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(opens, failedOpens());
        mClock.Advance(1);
        ASSERT_TRUE(WaitFor([&] { return failedOpens() > opens && player->ReconnectPauseMs() > 0; }));
    }
    EXPECT_EQ((std::vector<int>{1000, 2000, 4000, 4000, 4000, 4000}), pauses);

    // The camera returns: the pause under way is at most four seconds.
    const int pause = nextPause();
    LiveStream red(videotest::StreamClip("red"), port);
    mClock.Advance(static_cast<Uint32>(pause));
    ASSERT_TRUE(DrawUntil(*player, &IsReddish));
    EXPECT_LE(pause, 4000);

    // Lost again after it opened: the first pause is the short one.
    red.Server().Signal(SIGKILL);
    EXPECT_EQ(1000, nextPause());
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
    EXPECT_TRUE(WaitFor([&] { return Logged(" lost (no picture read: "); }));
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
            const size_t errors = mLog.Containing(" lost (no picture read: ").size();
            if (state == BLOCKED_IN_READ)
            {
                ASSERT_TRUE(stream->Server().Signal(SIGSTOP));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            else
            {
                stream.reset();
                ASSERT_TRUE(WaitFor(
                    [&] { return mLog.Containing(" lost (no picture read: ").size() > errors; }));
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
