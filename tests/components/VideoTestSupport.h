#pragma once
// Helpers of the video player tests: clips made by the ffmpeg tool (once per build tree, shared by the
// test processes), a live HTTP stream on loopback served by ffmpeg, a probe that reads the player's
// state, and waiting for the player's reader thread (a real peer: real time, generous limits).

#include "TVideoControl2.h"

#include "CapturedLog.h"
#include "ChildProcess.h"
#include "FakeClock.h"
#include "RunProgram.h"
#include "SdlWindowTest.h"
#include "SilentListener.h"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace videotest
{

// A clip described by the ffmpeg arguments that make it; the file is made on first use and kept in
// the build folder, written under a temporary name and renamed so parallel tests never see half a file.
inline std::string Clip(const std::string& fileName, const std::vector<std::string>& ffmpegArgs)
{
    const std::filesystem::path folder = std::filesystem::path(KIVRA_BINARY_DIR) / "test-clips";
    const std::filesystem::path path = folder / fileName;
    if (std::filesystem::exists(path))
        return path.string();
    std::filesystem::create_directories(folder);
    const std::string temporary = (folder / ("tmp-" + std::to_string(getpid()) + "-" + fileName)).string();
    std::vector<std::string> args = {"-v", "error", "-y"};
    args.insert(args.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    args.push_back(temporary);
    const kivra_test::ProgramResult made = kivra_test::RunProgram("ffmpeg", args, {}, "");
    if (made.exitCode != 0)
        throw std::runtime_error("ffmpeg could not make " + fileName + ": " + made.output);
    std::filesystem::rename(temporary, path);
    return path.string();
}

// 25 pictures per second, one second, 64 x 48, every picture its own grey, H.264 without B-frames.
inline std::string Clip25()
{
    return Clip("paced25.mp4", {"-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=1,geq=lum='16+N*5':cb=128:cr=128",
                                "-c:v", "libx264", "-qp", "0", "-bf", "0", "-pix_fmt", "yuv420p"});
}

// Ten pictures at 25 per second (400 ms), for loops.
inline std::string ShortClip()
{
    return Clip("short25.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=25:d=0.4", "-c:v", "libx264", "-bf",
                                "0", "-pix_fmt", "yuv420p"});
}

// Motion JPEG in AVI (every picture a key picture), 25 per second, one second.
inline std::string IntraClip()
{
    return Clip("intra25.avi", {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=25:d=1", "-c:v", "mjpeg", "-q:v",
                                "3", "-pix_fmt", "yuvj420p"});
}

// A clip whose first picture has the time 2000 ms.
inline std::string LateClip()
{
    return Clip("late25.mkv", {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=25:d=0.4", "-output_ts_offset", "2",
                               "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p"});
}

// 320 x 240: the top 60 rows blue, the rest green; two seconds.
inline std::string BandedClip()
{
    return Clip("banded.mp4", {"-f", "lavfi", "-i",
                               "color=c=green:s=320x240:r=25:d=2,drawbox=x=0:y=0:w=320:h=60:color=blue:t=fill",
                               "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p"});
}

// 320 x 180 (16:9): green, with a blue band over its left 40 columns and a red one over its right 40;
// two seconds.
inline std::string WideBandedClip()
{
    return Clip("wide-banded.mp4",
                {"-f", "lavfi", "-i",
                 "color=c=green:s=320x180:r=25:d=2,drawbox=x=0:y=0:w=40:h=180:color=blue:t=fill,"
                 "drawbox=x=280:y=0:w=40:h=180:color=red:t=fill",
                 "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p"});
}

// An H.264 MPEG transport stream of one colour, a key picture every 5 pictures, for live serving.
inline std::string StreamClip(const std::string& colour, const std::string& size = "320x240")
{
    return Clip("live-" + colour + "-" + size + ".ts",
                {"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size + ":r=25:d=2", "-c:v", "libx264", "-tune",
                 "zerolatency", "-g", "5", "-pix_fmt", "yuv420p", "-f", "mpegts"});
}

// Motion JPEG pictures in 4:2:2, as many network cameras send them, for serving as "mpjpeg".
inline std::string JpegStreamClip(const std::string& colour)
{
    return Clip("live-" + colour + ".avi", {"-f", "lavfi", "-i", "color=c=" + colour + ":s=320x240:r=25:d=2",
                                           "-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p"});
}

// Whether something listens on the loopback port.
inline bool Listening(int port)
{
    return TcpSocketListed(port, "0A");
}

inline bool IsReddish(const SDL_Color& c)
{
    return c.r > 150 && c.g < 100 && c.b < 100;
}

inline bool IsBlueish(const SDL_Color& c)
{
    return c.b > 150 && c.r < 100 && c.g < 100;
}

inline bool IsGreenish(const SDL_Color& c)
{
    return c.g > 80 && c.r < 60 && c.b < 60;
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// ffmpeg serving a clip in a loop, in real time, as a live HTTP stream to one client, in the container
// format given ("mpegts", or "mpjpeg" for a multipart JPEG stream).
class LiveStream
{
public:
    LiveStream(const std::string& clip, int port, const std::string& format = "mpegts") : mPort(port)
    {
        mServer = std::make_unique<ChildProcess>(
            "ffmpeg",
            std::vector<std::string>{"-v", "error", "-nostdin", "-re", "-stream_loop", "-1", "-i", clip, "-c", "copy",
                                     "-f", format, "-listen", "1", Url()},
            std::vector<std::string>{});
        // A player that keeps trying the port may be served at once, and a one-client server then
        // stops listening: a connection on the port counts as well.
        if (!WaitFor([this] { return Listening(mPort) || TcpSocketListed(mPort, "01"); }))
            throw std::runtime_error("the stream server does not listen: " + mServer->Output());
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/live"; }
    ChildProcess& Server() { return *mServer; }

private:
    int mPort;
    std::unique_ptr<ChildProcess> mServer;
};

// Reads what the player keeps to itself.
class PlayerProbe : public TVideoControl2
{
public:
    using TVideoControl2::TVideoControl2;
    using TVideoControl2::LoggableName;

    // Most tests look at the queue before they show the player: unless told to wait for the show,
    // the probe lets a local clip's reader start at once, as the first show would.
    int LoadVideo(std::string name, bool limit, int frames, bool fast)
    {
        const int result = TVideoControl2::LoadVideo(std::move(name), limit, frames, fast);
        if (!readOnlyOnceShown)
        {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mShownSinceLoad = true;
            }
            WakeReader();
        }
        return result;
    }
    bool readOnlyOnceShown = false;
    using TVideoControl2::_SlowDown;
    using TVideoControl2::_SpeedUp;

    size_t Queued()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPrimaryFramesBuffer.size();
    }
    // The times (ms) of the queued pictures, in order.
    std::vector<int> QueuedTimes()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<int> times;
        for (const VideoData* picture : mPrimaryFramesBuffer)
            times.push_back(static_cast<int>(picture->pts * 1000));
        return times;
    }
    bool Finished()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLoadFinished;
    }
    int SlowDownCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSlowDownCount;
    }
    int SpeedUpCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSpeedUpCount;
    }
    uint32_t PauseInTime()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPauseInTime;
    }
    int Clock() const { return mElapsedMs; }
    int Duration() const { return mDurationMs; }
    SDL_Texture* Texture() const { return pTargetTexture; }
    SDL_Rect Dest() const { return mDestRect; }
    void SetFrameRate(int rate) { mFrameRate = rate; }
    // Stands in for a stream's reader: a stream of w x h pictures at 25 a second, whose pictures the
    // test hands over itself (Publish) as the reader would.
    bool PretendStream(int w, int h)
    {
        mStreamingVideo = true;
        mCodecWidth = w;
        mCodecHeight = h;
        mFrameRate = 25;
        return AllocateStreamPictures();
    }
    void Publish(AVFrame* decoded) { PublishStreamPicture(decoded); }
    void SetFullscreen(bool on) { mIsFullscreen = on; }
};

// A real window for the players, the tick clock and the log. Players cover the window's top-left
// 320 x 240 unless told otherwise.
class VideoWindowTest : public SdlWindowTest
{
protected:
    std::unique_ptr<PlayerProbe> MakePlayer(SDL_Rect r = SDL_Rect{0, 0, 320, 240})
    {
        return std::make_unique<PlayerProbe>(Renderer(), r.x, r.y, r.w, r.h, "pVideo");
    }

    // Moves the tick clock and draws the player on black.
    void Frame(PlayerProbe& player, Uint32 stepMs)
    {
        mClock.Advance(stepMs);
        DrawOnBlack(player);
    }

    bool Logged(const std::string& text) { return !mLog.Containing(text).empty(); }

    CapturedLog mLog;
    FakeClock mClock{1000};
};

} // namespace videotest
