/*
 * Plays a network stream or a local file: a reader thread decodes pictures and the draw thread
 * puts them on one texture. LoadVideo stops and clears whatever ran before, resets the state and
 * starts the new reader; each draw then calls UpdateGraphics to take the next picture, follows the
 * parent's movement and copies the texture to the screen. Queue, stream pictures, hold state and
 * stop request are shared by both threads under mMutex. The FFmpeg handles are freed without that
 * lock, so StopReader has to come before ReleaseMedia.
 */
#include "TVideoControl2.h"

#include "CaughtExceptions.h"
#include "MyUtilsTime.h"
#include "TActionHandler.h"
#include "TApplication.h"
#include "TFrameCadence.h"
#include "TLogManager.h"
#include "UrlSecrets.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace
{
const uint32_t kLogStream = 1;

// How long after the previous update a picture is still taken; later updates only re-measure.
const uint64_t kMaxUpdateDelayMs = 100;

// Anything stat can reach counts, a directory too; whether the content can be played shows only
// when the reader opens it.
bool FileExists(const std::string& name)
{
    struct stat info;
    return stat(name.c_str(), &info) == 0;
}

// The scheme of an address that begins with one followed by "://", in lower case; "" for others.
std::string LeadingScheme(const std::string& name)
{
    const size_t end = name.find("://");
    if (end == std::string::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(name[0])))
        return "";
    std::string scheme;
    for (size_t i = 0; i < end; ++i)
    {
        // The character functions take only values of unsigned char or EOF; a negative char passed
        // as it is would be undefined.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '+' && c != '.' && c != '-')
            return "";
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}
} // namespace

bool TVideoControl2::IsStreamName(const std::string& name)
{
    return name.find("http://") != std::string::npos || name.find("rtsp://") != std::string::npos ||
           !LeadingScheme(name).empty();
}

bool TVideoControl2::IsAllowedStream(const std::string& name)
{
    const std::string scheme = LeadingScheme(name);
    if (scheme.empty())
        return false;
    // The commas around both list and scheme make the match a whole word: "rt" is not found,
    // although "rtsp" begins with it.
    const std::string allowed = std::string(",") + kStreamSchemes + ",";
    return allowed.find("," + scheme + ",") != std::string::npos;
}

// Zero means that no time has been stamped yet; decode_interrupt_cb then starts the count itself.
std::atomic<uint32_t> TVideoControl2::timeout2{0};
std::atomic<int> TVideoControl2::NetworkTimeoutMs{10000};
std::atomic<int> TVideoControl2::FirstReconnectPauseMs{1000};

VideoData::~VideoData()
{
    av_frame_free(&frame);
}

// INT_MIN in mPrevX and mPrevY means that no parent position has been seen; the first draw records
// one instead of moving the rectangle.
TVideoControl2::TVideoControl2(SDL_Renderer* renderer, int x, int y, int w, int h, std::string name)
    : TGuiComponent(renderer, x, y, w, h, std::move(name)), mStartRect{x, y, w, h}, mPrevX(INT_MIN), mPrevY(INT_MIN)
{
    SetExtendedSize(0, 0, getWidth(), getHeight());
}

TVideoControl2::~TVideoControl2()
{
    // The reader works on this object's members, so it has to be joined before they are destroyed.
    FreeVideo(true);
    if (kivra_sdl2::pApp)
    {
        // The registered handlers point to this player and must not outlive it.
        kivra_sdl2::pApp->UnregisterAllActionHandlersByRelatedObject(this, true);
        if (pTaskResizeVideo)
        {
            pTaskResizeVideo->Disable();
            kivra_sdl2::pApp->RemoveTimedTask(pTaskResizeVideo, true);
        }
    }
}

int TVideoControl2::LoadVideo(std::string name, bool limit, int frames, bool fast)
{
    // A loaded player is refused before anything is touched; the caller has to call FreeVideo
    // first.
    if (mVideoLoaded)
        return -1;
    // Whatever an earlier partial load or a FreeVideo(false) left behind goes first.
    StopReader();
    // Only after the join above: the reader uses these handles without a lock.
    ReleaseMedia();
    ClearQueue();

    mFilename = std::move(name);
    // -1 stands for a queue without a cap.
    mBufferSize = limit ? frames : -1;

    _setVisible(false);
    mVideoPlaying = false;
    mLoopVideo = false;
    mStreamingVideo = false;
    mStreamHasPicture = false;
    mStreamOpenFailed = false;
    mReaderFailed = false;
    mLoopAgain = false;
    {
        // The old reader is gone by now, but SlowDown and SpeedUp can still come from the main
        // thread and write the speed counts.
        std::lock_guard<std::mutex> lock(mMutex);
        mPauseSet = false;
        mIsPaused = false;
        mLoadFinished = false;
        mPauseLastTime = 0;
        mPauseInTime = 0xFFFFFFFFu;
        mPauseLength = 0;
        mSlowDownCount = 0;
        mSpeedUpCount = 0;
        mShownSinceLoad = false;
        mStreamFit = TPictureFit();
    }
    mElapsedMs = -1;
    mDurationMs = 0;
    // While the rate is -1, UpdateGraphics makes no texture for a local clip.
    mFrameRate = -1;
    mVideoStreamId = -1;
    mFasterVideo = fast;
    // This level applies to FFmpeg in the whole process, not just to this player.
    av_log_set_level(AV_LOG_QUIET);

    if (IsStreamName(mFilename))
    {
        static std::once_flag networkReady;
        std::call_once(networkReady, [] { avformat_network_init(); });
        kivra_sdl2::logman::WriteLog(kLogStream, 0, "%s", "[AVI ]Loading video - is stream video from camera.");
        mStreamingVideo = true;
    }
    // StopReader leaves the flag set. It has to be cleared before a new reader starts, or that
    // reader's first WaitForReader would tell it to end.
    mQuitThread = false;

    int result = 0;
    if (mStreamingVideo)
        result = LoadStreamVideo();
    else if (!FileExists(mFilename))
        return -1;
    else
    {
        try
        {
            // Creating a thread throws when the system has no resources for it; the load then
            // fails with -1 and mVideoLoaded stays false, so it can be tried again.
            mVideoParseThread = std::thread(&TVideoControl2::readLocalPacketThread, this);
        }
        catch (const std::system_error&)
        {
            return -1;
        }
    }

    // One pair of listeners per player, however often it is loaded again.
    if (kivra_sdl2::pApp && !mListenersAdded)
    {
        using Handler = kivra_sdl2::TahMember<TVideoControl2, void>;
        kivra_sdl2::pApp->AddActionListener(
            "SlowDownVideo",
            new Handler(this, &TVideoControl2::SlowDown, kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);
        kivra_sdl2::pApp->AddActionListener(
            "SpeedUpVideo",
            new Handler(this, &TVideoControl2::SpeedUp, kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);
        mListenersAdded = true;
    }
    // Loaded means that the reader was started, not that the source could be opened; CannotPlay
    // and StreamOpenFailed report that later.
    if (result == 0)
        mVideoLoaded = true;
    return result;
}

int TVideoControl2::FreeVideo(bool clear_all)
{
    _setVisible(false);
    mElapsedMs = 0;
    mDurationMs = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLoadFinished = false;
    }
    // Without clear_all the reader and its handles live on until the next LoadVideo,
    // FreeVideo(true) or the destructor stops them.
    if (clear_all)
    {
        StopReader();
        ReleaseMedia();
    }
    ClearQueue();
    mFilename.clear();
    mEncryptedFile = false;
    mVideoLoaded = false;
    return 0;
}

void TVideoControl2::StopReader()
{
    // No reader was started or it is already joined, so a repeated call does nothing.
    if (!mVideoParseThread.joinable())
        return;
    {
        // The flags change under the mutex so that a reader that has just tested its condition and
        // is about to sleep cannot miss the signal below.
        std::lock_guard<std::mutex> lock(mMutex);
        mLoopAgain = true;
        mQuitThread = true;
    }
    mReaderSignal.notify_all();
    // The mutex must be free here: a reader waking from its wait has to take it again before it
    // can end.
    mVideoParseThread.join();
}

void TVideoControl2::ReleaseMedia()
{
    // sws_freeContext gets only the pointer's value, so the member is cleared by hand; the FFmpeg
    // calls below clear theirs and accept null, which lets this method run twice.
    sws_freeContext(mpSwsCtx);
    mpSwsCtx = nullptr;
    av_frame_free(&mpFrame);
    av_frame_free(&mpNextFrame);
    avcodec_free_context(&mpCodecCtx);
    avformat_close_input(&mpFormatCtx);
    // mTextureHasPicture may stay true here: draw tests the texture first, and making the next one
    // clears the flag.
    if (pTargetTexture)
    {
        SDL_DestroyTexture(pTargetTexture);
        pTargetTexture = nullptr;
    }
}

void TVideoControl2::ClearQueue()
{
    {
        // The queue owns its pictures through raw pointers, so each is deleted before the queue is
        // cleared. The lock ends before WakeReader, so the woken reader does not at once block on
        // it.
        std::lock_guard<std::mutex> lock(mMutex);
        for (VideoData* picture : mPrimaryFramesBuffer)
            delete picture;
        mPrimaryFramesBuffer.clear();
    }
    WakeReader();
}

void TVideoControl2::LoopVideo()
{
    mLoopVideo = true;
}

// The margins are in pixels of the decoded picture, not of the screen. A local clip uses them at
// its next draw; a stream's reader gets them through the next StreamFit.
void TVideoControl2::CropVideo(int top, int bottom, int left, int right)
{
    mCropTop = top;
    mCropBottom = bottom;
    mCropLeft = left;
    mCropRight = right;
}

void TVideoControl2::DisableAudio()
{
    mDisableAudio = true;
}

void TVideoControl2::PauseOn(unsigned int time, unsigned int length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // In fast mode the playback time runs on a different scale, so the requested time is converted
    // once here.
    if (mFasterVideo)
    {
        // Before the frame rate is known the scale is meaningless: such a hold time is never reached.
        const double scaled = time * FastScale();
        // The range is tested before the cast because converting a double that does not fit into
        // uint32_t is undefined. With the rate still -1, a time of 4000 scales to -80 and becomes
        // the value for no hold.
        mPauseInTime = scaled >= 0.0 && scaled < 4294967295.0 ? static_cast<uint32_t>(scaled) : 0xFFFFFFFFu;
    }
    else
        mPauseInTime = time;
    mPauseLength = length;
    mPauseSet = true;
}

void TVideoControl2::PauseOff()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPauseSet = false;
    mPauseInTime = 0xFFFFFFFFu;
    mPauseLength = 0;
    mPauseLastTime = 0;
}

// A clip of 25 pictures a second played at 50 gives 20 / 40 = 0.5, so a hold asked for at 4000 ms
// comes at 2000 ms.
double TVideoControl2::FastScale() const
{
    return (1000.0 / mFastFrameRate) / (1000.0 / mFrameRate);
}

void TVideoControl2::SlowDown()
{
    _SlowDown(100);
}

void TVideoControl2::SpeedUp()
{
    _SpeedUp(100);
}

// At 25 pictures a second, 100 ms is 2.5 pictures, cut to 2, less 1 gives 1; at 50 it is 5 - 1 =
// 4, and at 10 it is 0.
int TVideoControl2::PicturesIn(int ms) const
{
    // In floating point: an unknown rate (-1) gives -1, which changes nothing.
    return static_cast<int>(ms / (1000.0 / mFrameRate)) - 1;
}

void TVideoControl2::_SlowDown(int ms)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The count is replaced, not added to: two actions before playback has used the first still
    // give one 100 ms worth.
    mSlowDownCount = PicturesIn(ms);
}

void TVideoControl2::_SpeedUp(int ms)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSpeedUpCount = PicturesIn(ms);
}

bool TVideoControl2::IsPlaying() const
{
    // With a duration of 5000 ms this turns false at 4880. While the duration is still 0 it is
    // false as well, since the elapsed time would have to be below -120.
    return mVideoPlaying && mElapsedMs < mDurationMs - 120;
}

bool TVideoControl2::HasLivePicture() const
{
    // mStreamHasPicture is tested first because the tick starts at 0, which soon after the start
    // would pass for a recent picture.
    return mStreamingVideo && mStreamHasPicture && MyUtils::GetTicks() - mStreamPictureTick <= kStreamStallMs;
}

bool TVideoControl2::HasLoopEnded() const
{
    return mLoopVideo && mElapsedMs < 20;
}

// From x = 200 to a target of 0 the step is 200 / 20 + 1 = 11. The added 1 keeps a distance under
// 20 from giving a step of 0, which would never arrive. The steps suit a target that encloses the
// component.
void TVideoControl2::SetExtendedSize(int x, int y, int w, int h)
{
    mExtendedRect = SDL_Rect{x, y, w, h};
    mMoveLeft = (getX() - x) / mKoraki + 1;
    mMoveRight = (w - getWidth()) / mKoraki + 1;
    mMoveTop = (getY() - y) / mKoraki + 1;
    mMoveBottom = (h - getHeight()) / mKoraki + 1;
}

void TVideoControl2::resize()
{
    SDL_Rect r = mDestRect;
    if (mIsFullscreen)
    {
        const SDL_Rect& t = mExtendedRect;
        if (r.x > t.x)
            r.x -= mMoveLeft;
        if (r.y > t.y)
            r.y -= mMoveTop;
        if (r.w < t.w)
            r.w += mMoveRight;
        if (r.h < t.h)
            r.h += mMoveBottom;
        // The last step can overshoot, so each value is held at the target: x = 5 with a step of
        // 11 gives -6 and is set back to 0.
        r = SDL_Rect{std::max(r.x, t.x), std::max(r.y, t.y), std::min(r.w, t.w), std::min(r.h, t.h)};
    }
    else
    {
        // The way back uses the same steps with the signs turned, and stops at the start
        // rectangle.
        const SDL_Rect& s = mStartRect;
        if (r.x < s.x)
            r.x += mMoveLeft;
        if (r.y < s.y)
            r.y += mMoveTop;
        if (r.w > s.w)
            r.w -= mMoveRight;
        if (r.h > s.h)
            r.h -= mMoveBottom;
        r = SDL_Rect{std::min(r.x, s.x), std::min(r.y, s.y), std::max(r.w, s.w), std::max(r.h, s.h)};
    }
    mDestRect = r;
}

void TVideoControl2::onShow()
{
    mElapsedMs = 0;
    mVideoPlaying = false;
    mTaskDelay = 0;
    // The delay is measured from the moment of showing. Otherwise the time spent hidden would
    // count, and the first update would exceed kMaxUpdateDelayMs and take no picture.
    mPrevTaskDelay = MyUtils::GetTicks();
    {
        // The reader of a local clip waits for this flag, so it is set under the mutex before the
        // wake-up.
        std::lock_guard<std::mutex> lock(mMutex);
        mShownSinceLoad = true;
    }
    WakeReader();
}

// This only signals; the state the reader waits for has to be changed under mMutex beforehand.
void TVideoControl2::WakeReader()
{
    mReaderSignal.notify_all();
}

void TVideoControl2::onHide() {}

void TVideoControl2::draw()
{
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer || !mVisible)
        return;
    try
    {
        UpdateGraphics();
    }
    catch (...)
    {
        // A failed update leaves the previous picture on the texture.
        MyUtils::ReportCaught("TVideoControl2::draw", mName);
    }
    if (!pTargetTexture)
        return;

    const int parentX = mpParent ? mpParent->getX() : 0;
    const int parentY = mpParent ? mpParent->getY() : 0;
    if (mPrevX == INT_MIN || mPrevY == INT_MIN)
    {
        mPrevX = parentX;
        mPrevY = parentY;
    }
    // A parent that went from 100 to 130 moves the rectangle by 30. mPrevX keeps the last position
    // used, so movement during draws that returned earlier is made up in full here.
    mDestRect.x += parentX - mPrevX;
    mDestRect.y += parentY - mPrevY;
    mPrevX = parentX;
    mPrevY = parentY;

    // A texture that has not had a picture yet holds nothing worth showing; a stream that has
    // stopped sending pictures shows nothing rather than a picture that is no longer live.
    if (!mTextureHasPicture)
        return;
    if (mStreamingVideo)
    {
        DrawStreamPicture(renderer);
        return;
    }
    // The margins come off first, then the rest is cut to the shape of the rectangle, so the clip
    // is never stretched out of proportion.
    const SDL_Rect source = FillSource(CroppedSource(mSrcRect.w, mSrcRect.h), mDestRect.w, mDestRect.h);
    SDL_RenderCopy(renderer, pTargetTexture, &source, &mDestRect);
    // A local clip plays one picture a frame: frames at the target rate while it shows.
    kivra_sdl2::TFrameCadence::Instance().ShowsLocalClip();
}

void TVideoControl2::DrawStreamPicture(SDL_Renderer* renderer)
{
    if (!HasLivePicture())
        return;
    // One to one once the picture was scaled to the rectangle as it is; a picture scaled before the
    // rectangle changed is stretched over it until the next one comes.
    const SDL_Rect shown{0, 0, mTextureFit.w, mTextureFit.h};
    SDL_RenderCopy(renderer, pTargetTexture, &shown, &mDestRect);
    // Frames made faster than the pictures come would only show the rest of the screen's changes
    // apart from them.
    kivra_sdl2::TFrameCadence::Instance().ShowsLivePictures(LivePictureRate());
}

SDL_Rect TVideoControl2::CroppedSource(int w, int h) const
{
    if (!mCropTop && !mCropBottom && !mCropLeft && !mCropRight)
        return SDL_Rect{0, 0, w, h};
    // A 1920 × 1080 picture with 40 off the top and bottom leaves 1920 × 1000 starting at y = 40.
    return SDL_Rect{mCropLeft, mCropTop, w - mCropLeft - mCropRight, h - mCropTop - mCropBottom};
}

TPictureFit TVideoControl2::StreamFit() const
{
    TPictureFit fit;
    fit.w = mDestRect.w;
    fit.h = mDestRect.h;
    fit.scaledW = TPictureFit::ScaledWidth(fit.w);
    // Until the reader knows the codec size, this source has no positive size and FillSource hands
    // it back unchanged.
    fit.source = FillSource(CroppedSource(mCodecWidth, mCodecHeight), fit.scaledW, fit.h);
    SDL_Window* window = GetRenderer() ? SDL_RenderGetWindow(GetRenderer()) : nullptr;
    // Pictures already in the window's format need no conversion when shown; for other windows the
    // fit keeps its default format.
    if (window && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_ARGB8888)
        fit.format = SDL_PIXELFORMAT_ARGB8888;
    return fit;
}

SDL_Rect TVideoControl2::FillSource(const SDL_Rect& source, int placeW, int placeH)
{
    if (source.w <= 0 || source.h <= 0 || placeW <= 0 || placeH <= 0)
        return source;
    SDL_Rect fill = source;
    // Compare the shapes as source.w / source.h against placeW / placeH, in integers.
    const long long sourceWide = static_cast<long long>(source.w) * placeH;
    // The products are made in 64 bits because two int sizes multiplied can exceed an int.
    const long long placeWide = static_cast<long long>(placeW) * source.h;
    if (sourceWide > placeWide)
    {
        // A 1920 × 1080 source for a 400 × 400 place keeps its height and gets w = 1080, moved
        // right by (1920 - 1080) / 2 = 420. Adding half the divisor rounds to the nearest pixel.
        fill.w = static_cast<int>((static_cast<long long>(source.h) * placeW + placeH / 2) / placeH);
        fill.x += (source.w - fill.w) / 2;
    }
    else if (sourceWide < placeWide)
    {
        // A 640 × 480 source for 1600 × 900 keeps its width and gets h = 360, starting at y = 60.
        fill.h = static_cast<int>((static_cast<long long>(source.w) * placeH + placeW / 2) / placeW);
        fill.y += (source.h - fill.h) / 2;
    }
    return fill;
}

void TVideoControl2::UpdateGraphics()
{
    const uint32_t now = MyUtils::GetTicks();
    // The difference is taken in 32 bits so that it survives the tick counter's wrap: from
    // 4294967290 to 10 it gives 16.
    mTaskDelay = static_cast<uint32_t>(now - static_cast<uint32_t>(mPrevTaskDelay));
    mPrevTaskDelay = now;

    // A positive frame rate is taken as the sign that the reader knows the codec size. A stream's
    // texture is made in UploadStreamPicture instead, as its size follows the rectangle.
    if (!pTargetTexture && mFrameRate > 0 && !mStreamingVideo)
    {
        const int w = mCodecWidth;
        const int h = mCodecHeight;
        pTargetTexture = SDL_CreateTexture(GetRenderer(), SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STREAMING, w, h);
        mTextureHasPicture = false;
        if (pTargetTexture)
        {
            // draw and UploadPicture take the texture's size from this rectangle.
            setSrcRect(SDL_Rect{0, 0, w, h});
            SDL_SetTextureBlendMode(pTargetTexture, SDL_BLENDMODE_NONE);
        }
    }
    if (mStreamingVideo)
    {
        // Called even when no picture may be taken, so that the reader still learns the current
        // fit.
        UpdateStreamPicture(mTaskDelay <= kMaxUpdateDelayMs && mVisible);
        return;
    }
    if (mTaskDelay > kMaxUpdateDelayMs || !mVisible || !pTargetTexture)
        return;
    UpdateLocalPicture();
}

void TVideoControl2::UpdateStreamPicture(bool takePicture)
{
    // The draw thread does not wait for the reader: if the lock is taken, the picture stays for
    // the next frame.
    std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // The reader scales the pictures to come to the rectangle as it is now.
    mStreamFit = StreamFit();
    if (!takePicture || !mpFrame || !mpFrame->data[0])
        return;
    // The upload runs under the lock, so the reader cannot replace the picture while its pixels
    // are read.
    UploadStreamPicture(mpFrame, mFrameFit);
    // The picture is dropped even if the upload refused it, for instance because its size no
    // longer matched, so a bad one cannot block those after it.
    av_frame_unref(mpFrame);
    if (mpNextFrame && mpNextFrame->data[0])
    {
        // av_frame_move_ref needs an empty destination, which the unref above provides, and leaves
        // mpNextFrame empty for the reader to fill.
        av_frame_move_ref(mpFrame, mpNextFrame);
        mFrameFit = mNextFrameFit;
    }
}

void TVideoControl2::UploadStreamPicture(AVFrame* picture, const TPictureFit& fit)
{
    // SDL reads as many rows and bytes as the texture has, so a picture whose size differs from
    // its fit is not uploaded.
    if (picture->width != fit.scaledW || picture->height != fit.h)
        return;
    Uint32 textureFormat = 0;
    int textureW = 0, textureH = 0;
    if (pTargetTexture &&
        (SDL_QueryTexture(pTargetTexture, &textureFormat, nullptr, &textureW, &textureH) != 0 ||
         textureFormat != fit.format || textureW != picture->width || textureH != picture->height))
    {
        SDL_DestroyTexture(pTargetTexture);
        pTargetTexture = nullptr;
    }
    if (!pTargetTexture)
    {
        mTextureHasPicture = false;
        pTargetTexture = SDL_CreateTexture(GetRenderer(), fit.format, SDL_TEXTUREACCESS_STREAMING, picture->width,
                                           picture->height);
        if (!pTargetTexture)
            return;
        SDL_SetTextureBlendMode(pTargetTexture, SDL_BLENDMODE_NONE);
        // The picture already has its final size, so smoothing between pixels would only blur it.
        SDL_SetTextureScaleMode(pTargetTexture, SDL_ScaleModeNearest);
    }
    if (SDL_UpdateTexture(pTargetTexture, nullptr, picture->data[0], picture->linesize[0]) != 0)
        return;
    // Recorded only after a successful upload, so the fit matches what is on the texture.
    mTextureFit = fit;
    mTextureHasPicture = true;
}

void TVideoControl2::UploadPicture(AVFrame* picture)
{
    // Pictures have the texture's size by construction; anything else would be read past its end.
    if (picture->width != mSrcRect.w || picture->height != mSrcRect.h)
        return;
    if (SDL_UpdateYUVTexture(pTargetTexture, nullptr, picture->data[0], picture->linesize[0], picture->data[1],
                             picture->linesize[1], picture->data[2], picture->linesize[2]) == 0)
        mTextureHasPicture = true;
}

void TVideoControl2::FlushBuffers()
{
    if (mpCodecCtx)
        avcodec_flush_buffers(mpCodecCtx);
    // The caller already holds mMutex, which cannot be locked twice by one thread, so ClearQueue
    // cannot be used here.
    for (VideoData* picture : mPrimaryFramesBuffer)
        delete picture;
    mPrimaryFramesBuffer.clear();
}

// The decoder must already have its codec, since decoder->codec is read without a test.
void TVideoControl2::PrepareDecoder(AVCodecContext* decoder)
{
    decoder->skip_loop_filter = AVDISCARD_NONE;
    decoder->delay = 0;
    if (decoder->codec->capabilities & AV_CODEC_CAP_TRUNCATED)
        decoder->flags |= 0x10000;
    if (decoder->codec->capabilities & AV_CODEC_CAP_OTHER_THREADS)
        decoder->flags |= AV_CODEC_FLAG_PSNR;
    decoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// The caller owns the returned picture and frees it with av_frame_free.
AVFrame* TVideoControl2::ConvertPicture(AVFrame* decoded)
{
    const int w = mCodecWidth;
    const int h = mCodecHeight;
    if (w <= 0 || h <= 0 || decoded->width <= 0 || decoded->height <= 0)
        return nullptr;
    // The scaler is kept between pictures and made again only when the size or format changes, so
    // a source that changes its size midway still gives pictures of the texture's size.
    mpSwsCtx = sws_getCachedContext(mpSwsCtx, decoded->width, decoded->height,
                                    static_cast<AVPixelFormat>(decoded->format), w, h, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!mpSwsCtx)
        return nullptr;
    AVFrame* picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = w;
    picture->height = h;
    // The buffer is allocated from the format and size set above, so those have to come first.
    // sws_scale returns the rows written; none counts as failure.
    if (av_frame_get_buffer(picture, 0) < 0 ||
        sws_scale(mpSwsCtx, decoded->data, decoded->linesize, 0, decoded->height, picture->data, picture->linesize) <= 0)
    {
        av_frame_free(&picture);
        return nullptr;
    }
    return picture;
}

int TVideoControl2::FrameRateOf(AVFormatContext* input, int streamId, int codecId)
{
    const AVStream* stream = input->streams[streamId];
    // H.264 tries the average rate first, other codecs the container's base rate. The division is
    // whole: 30000/1001 gives 29, and a rate below 1, such as 1/2, gives 0 and moves on to the
    // other estimate.
    const AVRational preferred = codecId == AV_CODEC_ID_H264 ? stream->avg_frame_rate : stream->r_frame_rate;
    const AVRational other = codecId == AV_CODEC_ID_H264 ? stream->r_frame_rate : stream->avg_frame_rate;
    // A rate the container does not know (0/0) falls back to the other estimate, else stays unknown.
    for (const AVRational& rate : {preferred, other})
        if (rate.den > 0 && rate.num / rate.den > 0)
            return rate.num / rate.den;
    return -1;
}

std::string TVideoControl2::BaseName(const std::string& path)
{
    // "/clips/a.mp4" gives "a.mp4"; a name without a slash is returned whole, and one that ends in
    // a slash gives "".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TVideoControl2::LoggableName(const std::string& name)
{
    return MyUtils::MaskUrlSecrets(name);
}

int TVideoControl2::readData(FILE* file, uint8_t* buffer, int n)
{
    if (!file || !buffer)
    {
        std::printf("Buffer or file = 0x0\n");
        return -1;
    }
    if (n <= 0)
        return 0;
    // Near the end of the file the count is smaller than n, and at the end it is 0.
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(n), file));
}

int64_t TVideoControl2::seekData(FILE* file, int64_t offset, int whence)
{
    if (!file || whence != SEEK_SET || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return -1;
    return offset;
}

int TVideoControl2::decode_interrupt_cb(void*)
{
    const uint32_t now = MyUtils::GetTicks();
    uint32_t stamp = timeout2;
    if (stamp == 0)
    {
        timeout2 = now;
        return 0;
    }
    // FFmpeg gives up the blocking call when this returns 1. With a stamp of 10000, tick 11500
    // still returns 0 and 11501 returns 1.
    return now - stamp > 1500 ? 1 : 0;
}
