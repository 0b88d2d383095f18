#pragma once
// The video player component: shows either a camera's live network stream (an address with
// "http://" or "rtsp://" in it) or a local video file. A reader thread of its own demultiplexes and
// decodes the source with FFmpeg. A stream's reader also scales each picture to the component's
// rectangle (cropped and fitted as the draw thread last asked) in the window's pixel format, and the
// draw thread uploads it to one streaming texture and copies it one to one; a local clip's pictures
// are uploaded as planar YUV 4:2:0 and copied, optionally cropped, to the rectangle. No sound.
//
// A stream is opened, read and opened again on its reader thread, never on the draw thread; only
// addresses of the network protocols in kStreamSchemes are opened. The player shows each decoded
// picture once, one a frame (a picture that comes before the draw thread took the last one waits for
// the next frame; when a third comes, the oldest waiting one gives way), while pictures keep coming:
// when none has arrived for kStreamStallMs (tick clock), or none yet, it draws nothing, so the
// layout's own pictures under it show. While its pictures are live it asks for frames at their rate,
// and a local clip for frames at the target rate (TFrameCadence). Every network open and
// read is bounded by NetworkTimeoutMs, and a stream that fails is opened again after a pause on the
// tick clock that grows up to kMaxReconnectPauseMs and starts small again once the stream opens or
// a packet comes, so a camera that returns is shown again within seconds. The log hears of a camera
// that stays off as of an outage (TOutageLog), not at every try. A local file is decoded into a queue of pictures (capped when asked) that the
// draw thread plays out on the tick clock, with an end that hides, loops, a one-time hold at a given
// playback time and the actions "SlowDownVideo" / "SpeedUpVideo". A local clip is opened at once but
// not read until the player is first shown; its reader never polls: it sleeps until the draw side
// makes room in the queue, signals the loop or the player is freed.
//
// Every call comes from the draw thread except the action handlers (main thread). Freeing or
// destroying the player stops and joins its reader from whatever it is doing.

#include "TGuiComponent.h"
#include "TOutageLog.h"
#include "TPictureScaler.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// One decoded local picture, converted to planar YUV 4:2:0 with its own buffers.
struct VideoData
{
    VideoData(AVFrame* picture, double presentationTime) : frame(picture), pts(presentationTime) {}
    ~VideoData();
    VideoData(const VideoData&) = delete;
    VideoData& operator=(const VideoData&) = delete;

    AVFrame* frame;
    // Seconds.
    double pts;
};

class TVideoControl2 : public TGuiComponent
{
public:
    TVideoControl2(SDL_Renderer* renderer, int x, int y, int w, int h, std::string name);
    // Frees the video, removes the player's action listeners and its resize task.
    ~TVideoControl2() override;

    // Starts the reader of a stream or of a local file and returns at once. frames caps the queued
    // local pictures when limit is set; fast plays a local clip at mFastFrameRate. 0 success, -1
    // failure (already loaded, missing file, refused stream address). Leaves the player hidden.
    int LoadVideo(std::string name, bool limit, int frames, bool fast);
    // Hides the player and empties its queue; with clear_all also stops the reader and releases the
    // decoder, the input and the texture. Always 0.
    int FreeVideo(bool clear_all);
    // Restart the local clip at its end (LoadVideo clears it).
    void LoopVideo();
    // Leaves the margins out of the picture; what remains is cut further to the place's shape (below).
    void CropVideo(int top, int bottom, int left, int right);
    // Holds the local picture once for length ms when the playback clock reaches time (ms).
    void PauseOn(unsigned int time, unsigned int length);
    void PauseOff();
    void DisableAudio();
    // Handlers of "SlowDownVideo" and "SpeedUpVideo": 100 ms worth of duplicated or skipped pictures.
    void SlowDown();
    void SpeedUp();

    bool IsLoaded() const { return mVideoLoaded; }
    // Local pictures are being shown and the clip is not in its last 120 ms.
    bool IsPlaying() const;
    // Looping and at the start of a pass (also before the first picture).
    bool HasLoopEnded() const;
    bool IsPaused() const { return mIsPaused; }
    // A stream whose newest picture is at most kStreamStallMs old.
    bool HasLivePicture() const;
    // The pause the stream's reader is waiting out before its next open, in milliseconds; -1 when
    // it is not pausing.
    int ReconnectPauseMs() const { return mReconnectPauseMs; }
    // A local clip whose reader ended without being able to use the file: nothing will be shown.
    bool CannotPlay() const { return mReaderFailed; }
    // The stream's reader has tried to open it and could not, and it has never opened (the reader
    // keeps trying).
    bool StreamOpenFailed() const { return mStreamOpenFailed; }
    // Opens of the stream that failed since it was loaded.
    unsigned FailedStreamOpens() const { return mFailedStreamOpens; }
    int GetFrameRate() const { return mFrameRate; }

    // Zoom target; the step sizes are a mKoraki-th of each distance, plus 1.
    void SetExtendedSize(int x, int y, int w, int h);
    // One zoom step toward the target (while mIsFullscreen) or back toward the start rectangle.
    void resize();

    void draw() override;
    // Restarts the playback clock.
    void onShow() override;
    void onHide() override;

    // Plain file callbacks for a custom input: up to n bytes, or -1 (and a line on standard output)
    // for a missing buffer or file; only whence 0 (from the start) is served, else -1.
    static int readData(FILE* file, uint8_t* buffer, int n);
    static int64_t seekData(FILE* file, int64_t offset, int whence);

    // Interrupt check of local inputs: 1 when the shared time stamp is set and more than 1500 ms old.
    static int decode_interrupt_cb(void* ctx);
    // The tick (ms) at which a reader last started a packet read; shared by every player.
    static std::atomic<uint32_t> timeout2;

    // Bound of every network open, read and stream-information probe, in milliseconds.
    static std::atomic<int> NetworkTimeoutMs;
    // The first pause before a failed stream is opened again; it doubles up to the maximum, which
    // leaves a returning camera a second for its open within five seconds of its return.
    static std::atomic<int> FirstReconnectPauseMs;
    static constexpr int kMaxReconnectPauseMs = 4000;
    // A stream without a new picture for this long is no longer shown as live.
    static constexpr uint32_t kStreamStallMs = 2000;
    // The network protocols a stream address may name (comma-separated, as FFmpeg's whitelist).
    static constexpr const char* kStreamSchemes = "rtsp,rtp,udp,tcp,http,https";
    // Whether a name is a network address (a scheme followed by "://", or "rtsp://" / "http://"
    // anywhere) and, if it is, whether its scheme is one of kStreamSchemes.
    static bool IsStreamName(const std::string& name);
    static bool IsAllowedStream(const std::string& name);
    // The part of the picture `source` (the crop margins already left out) that fills a place of
    // placeW × placeH without stretching it: cut evenly on both sides of the longer dimension so
    // that its shape is the place's. A degenerate size keeps the source.
    static SDL_Rect FillSource(const SDL_Rect& source, int placeW, int placeH);

protected:
    // The per-frame part of draw: delay measurement, texture creation and the picture upload.
    void UpdateGraphics();
    // Tells the reader the rectangle's fit, and with takePicture uploads the next stream picture.
    void UpdateStreamPicture(bool takePicture);
    void UpdateLocalPicture();
    // The local update under the lock: hold, late pictures dropped, one picture shown, the clip's end.
    void PlayLocalPicture();
    // Under mMutex: the decoder's buffered data is dropped and every queued picture freed.
    void FlushBuffers();
    void ClearQueue();
    void UploadPicture(AVFrame* picture);
    // A stream's scaled picture onto the texture, which is made again when the picture's size changes.
    void UploadStreamPicture(AVFrame* picture, const TPictureFit& fit);
    // The decoded picture's part the crop margins leave, for a picture of w × h.
    SDL_Rect CroppedSource(int w, int h) const;
    // How the stream's pictures fill the rectangle now.
    TPictureFit StreamFit() const;
    void DrawStreamPicture(SDL_Renderer* renderer);
    // The rate at which the live stream's pictures come, for the frame cadence: the stream's own rate,
    // or the rate measured over the last second when more came; 0 when the stream names none.
    int LivePictureRate();

    void _SlowDown(int ms);
    void _SpeedUp(int ms);
    // Whole part of ms / (1000 / frame rate), minus 1.
    int PicturesIn(int ms) const;

    // Stream side (TVideoControl2Stream.cpp).
    int LoadStreamVideo();
    // Opens mFilename into the handles; false, with the reason in mStreamError, on failure.
    bool OpenStreamInput(AVFormatContext*& input, AVCodecContext*& decoder, int& streamId);
    int RunStreamReader();
    // Reads packets until a read fails (its error code) or the stop request comes; a packet read
    // resets pauseMs to the first reconnect pause.
    int ReadStreamPackets(AVPacket* packet, AVFrame* work, int& pauseMs);
    void DecodeStreamPacket(AVPacket* packet, AVFrame* work);
    // Scales a decoded picture to the fit the draw thread asked for and queues it (reader thread).
    void PublishStreamPicture(AVFrame* decoded);
    void QueueStreamPicture(AVFrame* picture, const TPictureFit& fit);
    // The current and the next stream picture; false when there is no memory for them.
    bool AllocateStreamPictures();
    // Opens the stream into the player's handles (the first time its size and rate too); false
    // when it cannot.
    bool OpenStream(bool again);
    void CloseStream();
    // Waits up to ms on the tick clock for the stop request; true when it came.
    bool WaitForQuit(int ms);
    void ArmNetworkDeadline(int ms);
    void DisarmNetworkDeadline();
    static int stream_interrupt_cb(void* ctx);

    // Local side (TVideoControl2Local.cpp).
    static int readLocalPacketThread(TVideoControl2* player);
    int RunLocalReader();
    bool OpenLocalInput();
    void ReadLocalPackets();
    void DecodeLocalPacket(AVPacket* packet, bool withCopies);
    void DrainLocalDecoder();
    // Waits, with the lock held by lock, until the condition holds or the stop request comes; true
    // when the reader may go on.
    template <typename Condition> bool WaitForReader(std::unique_lock<std::mutex>& lock, Condition condition)
    {
        mReaderSignal.wait(lock, [&] { return mQuitThread || condition(); });
        return !mQuitThread;
    }
    void WakeReader();
    void QueuePicture(AVFrame* decoded, double pts);
    void CloseLocalInput();
    double synchronize_video(AVFrame* picture, double pts);
    // The time scale of fast mode: (1000 / mFastFrameRate) / (1000 / mFrameRate).
    double FastScale() const;

    // Both sources.
    static void PrepareDecoder(AVCodecContext* decoder);
    // A new YUV 4:2:0 picture of the codec size converted from the decoded one, or null.
    AVFrame* ConvertPicture(AVFrame* decoded);
    void StopReader();
    void ReleaseMedia();
    static int FrameRateOf(AVFormatContext* input, int streamId, int codecId);
    static std::string BaseName(const std::string& path);
    // The address with the password of its user information replaced by "***".
    static std::string LoggableName(const std::string& name);

    SDL_Texture* pTargetTexture = nullptr;
    // A picture has been uploaded to the texture since it was made (draw thread).
    bool mTextureHasPicture = false;
    std::string mFilename;
    std::atomic<bool> mVideoLoaded{false};
    std::atomic<bool> mVideoPlaying{false};
    bool mStreamingVideo = false;
    bool mDisableAudio = false;
    bool mEncryptedFile = false;
    bool mAutoHide = true;
    std::atomic<bool> mLoopVideo{false};
    std::atomic<bool> mLoopAgain{false};
    std::atomic<int> mFrameRate{-1};
    std::atomic<int> mVideoFrames{0};
    int mElapsedMs = -1;
    std::atomic<int> mDurationMs{0};
    int mBufferSize = -1;
    bool mLoadFinished = false;
    bool mFasterVideo = false;
    int mFastFrameRate = 50;
    std::atomic<int> mCodecWidth{0};
    std::atomic<int> mCodecHeight{0};
    uint64_t mTaskDelay = 0;
    uint64_t mPrevTaskDelay = 0;
    std::deque<VideoData*> mPrimaryFramesBuffer;
    int mCropTop = 0;
    int mCropBottom = 0;
    int mCropLeft = 0;
    int mCropRight = 0;

    AVFormatContext* mpFormatCtx = nullptr;
    AVCodecContext* mpCodecCtx = nullptr;
    SwsContext* mpSwsCtx = nullptr;
    AVFrame* mpFrame = nullptr;
    // A stream's picture after mpFrame, when two came before the draw thread took one (under mMutex).
    AVFrame* mpNextFrame = nullptr;
    // The fits the two stream pictures were scaled to, and the fit the reader scales the next one to
    // (all under mMutex).
    TPictureFit mFrameFit;
    TPictureFit mNextFrameFit;
    TPictureFit mStreamFit;
    // The fit of the stream picture on the texture (draw thread).
    TPictureFit mTextureFit;
    // The stream reader's scaler (reader thread).
    TPictureScaler mStreamScaler;
    int mVideoStreamId = -1;
    kivra_sdl2::TTimedTaskRef pTaskResizeVideo;

    // Guards the queue, the current stream picture, the stop request, the speed counts,
    // mLoadFinished and the hold state; shared by the reader and the draw thread.
    std::mutex mMutex;
    // Wakes the reader (with mMutex): the stop request, room in the queue, the loop signal, the
    // first show.
    std::condition_variable mReaderSignal;
    std::atomic<int> mReconnectPauseMs{-1};
    std::thread mVideoParseThread;
    std::atomic<bool> mQuitThread{false};
    // Real-time bound (av_gettime_relative, µs) of the network operation under way; 0 none.
    std::atomic<int64_t> mNetworkDeadline{0};
    // Tick at which the reader last published a stream picture, and whether it ever did.
    std::atomic<uint32_t> mStreamPictureTick{0};
    std::atomic<bool> mStreamHasPicture{false};
    // Pictures the reader has published (it counts them); the draw thread measures their rate over
    // whole seconds from the count and tick where its last measurement began.
    std::atomic<uint32_t> mStreamPicturesCome{0};
    uint32_t mRateCountStart = 0;
    uint32_t mRateTickStart = 0;
    bool mRateMeasuring = false;
    int mMeasuredRate = 0;
    std::atomic<bool> mStreamOpenFailed{false};
    std::atomic<unsigned> mFailedStreamOpens{0};
    // The stream's losses and returns in the log, and why the last open failed (reader thread).
    TOutageLog mStreamOutage;
    std::string mStreamError;
    std::atomic<bool> mReaderFailed{false};
    // A local clip is read only once the player has been shown (under mMutex).
    bool mShownSinceLoad = false;

    SDL_Rect mStartRect;
    SDL_Rect mExtendedRect{0, 0, 0, 0};
    int mMoveLeft = 0;
    int mMoveRight = 0;
    int mMoveTop = 0;
    int mMoveBottom = 0;
    bool mIsFullscreen = false;
    int mKoraki = 20;
    int mPrevX;
    int mPrevY;

    bool mPauseSet = false;
    uint32_t mPauseInTime = 0xFFFFFFFFu;
    uint32_t mPauseLastTime = 0;
    uint32_t mPauseLength = 0;
    std::atomic<bool> mIsPaused{false};

    int mSlowDownCount = 0;
    int mSpeedUpCount = 0;
    double mVideoClock = 0.0;

    bool mListenersAdded = false;
};
