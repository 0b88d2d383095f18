// The local-file source of the video player: the reader thread that fills the picture queue, and the
// draw thread's side that plays the queue out on the tick clock (late pictures dropped, one picture
// per update, holds, the end of the clip and the loop handshake).

#include "TVideoControl2.h"

#include "CaughtExceptions.h"
#include "MyUtilsTime.h"
#include "TLogManager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include <pthread.h>

#include <climits>
#include <cstdio>
#include <string>

namespace
{
const uint32_t kLogPlain = 0;
const uint32_t kLogWarning = 4;

// Pictures this far behind the clock are dropped while a later one is queued.
const int kLateMs = 39;
// A first picture this far ahead of a starting clip is dropped.
const int kEarlyMs = -1000;
// A hold starts when the clock lands this close after its time.
const uint32_t kHoldWindowMs = 100;

// Whole milliseconds of the picture's time; absurd times of a damaged file stay inside an int.
int PictureMs(const VideoData* picture)
{
    const double ms = picture->pts * 1000;
    if (!(ms > INT_MIN))
        return INT_MIN;
    return ms < INT_MAX ? static_cast<int>(ms) : INT_MAX;
}
} // namespace

int TVideoControl2::readLocalPacketThread(TVideoControl2* player)
{
    return player->RunLocalReader();
}

int TVideoControl2::RunLocalReader()
{
    pthread_setname_np(pthread_self(), "video:local");
    int result = -1;
    try
    {
        if (OpenLocalInput())
        {
            bool readNothing = false;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mVideoClock = 0.0;
                if (mBufferSize == 0)
                {
                    mLoadFinished = true;
                    readNothing = true;
                }
            }
            if (!readNothing)
                ReadLocalPackets();
            result = 0;
        }
    }
    catch (...)
    {
        // Out of memory while queueing: the reader ends like one that could not open its file.
        MyUtils::ReportCaught("video:local reader", LoggableName(mFilename));
    }
    CloseLocalInput();
    mReaderFailed = result != 0;
    return result;
}

bool TVideoControl2::OpenLocalInput()
{
    AVFormatContext* input = avformat_alloc_context();
    kivra_sdl2::logman::WriteLog(kLogPlain, 0, "[AVI] Loading video %s", mFilename.c_str());
    if (!input)
        return false;
    const int opened = avformat_open_input(&input, mFilename.c_str(), nullptr, nullptr);
    if (opened < 0)
    {
        char text[500] = {0};
        av_strerror(opened, text, sizeof(text));
        kivra_sdl2::logman::WriteLog(kLogWarning, 0, "[AVI] LoadVideo ERROR: %s: %s", text, mFilename.c_str());
        return false;
    }
    mpFormatCtx = input;
    if (avformat_find_stream_info(input, nullptr) < 0)
        return false;
    timeout2 = MyUtils::GetTicks();
    input->interrupt_callback.callback = &TVideoControl2::decode_interrupt_cb;
    input->interrupt_callback.opaque = nullptr;

    int streamId = -1;
    for (unsigned int i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            streamId = static_cast<int>(i);
            break;
        }
    if (streamId < 0)
        return false;
    mVideoStreamId = streamId;

    const AVStream* stream = input->streams[streamId];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
    {
        std::fprintf(stderr, "[AVI] Unsupported video codec!\n");
        return false;
    }
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (!decoder || avcodec_parameters_to_context(decoder, stream->codecpar) < 0)
    {
        avcodec_free_context(&decoder);
        return false;
    }
    decoder->pkt_timebase = stream->time_base;
    PrepareDecoder(decoder);
    if (avcodec_open2(decoder, codec, nullptr) < 0)
    {
        avcodec_free_context(&decoder);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mpCodecCtx = decoder;
    }
    mpFrame = av_frame_alloc();
    if (!mpFrame)
        return false;

    mCodecWidth = decoder->width;
    mCodecHeight = decoder->height;
    mVideoFrames = static_cast<int>(stream->nb_frames);
    if (mFrameRate < 0)
        mFrameRate = FrameRateOf(input, streamId, decoder->codec_id);
    const int rate = mFrameRate;
    mDurationMs = rate > 0 ? static_cast<int>(static_cast<double>(mVideoFrames) / rate * 1000.0) : 0;
    return true;
}

void TVideoControl2::ReadLocalPackets()
{
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return;
    std::unique_lock<std::mutex> lock(mMutex);
    // A hidden clip (a jackpot-win clip waiting for its win) costs nothing until it is shown.
    bool reading = WaitForReader(lock, [this] { return mShownSinceLoad; });
    while (reading)
    {
        // A full queue waits until the draw side has taken a picture.
        if (!WaitForReader(lock, [this] {
                return mBufferSize <= 0 || mPrimaryFramesBuffer.size() <= static_cast<size_t>(mBufferSize);
            }))
            break;

        timeout2 = MyUtils::GetTicks();
        if (av_read_frame(mpFormatCtx, packet) >= 0)
        {
            if (mSpeedUpCount > 0)
                --mSpeedUpCount;
            else if (packet->stream_index == mVideoStreamId)
                DecodeLocalPacket(packet, true);
            av_packet_unref(packet);
            // Between two packets the draw side may take the lock.
            lock.unlock();
            lock.lock();
            continue;
        }

        // End of the file, a read error or an interrupt: play out what the decoder still holds.
        DrainLocalDecoder();
        mLoadFinished = true;
        if (!mLoopVideo || !WaitForReader(lock, [this] { return mLoopAgain.load(); }))
            break;
        timeout2 = MyUtils::GetTicks();
        if (av_seek_frame(mpFormatCtx, -1, 0, AVSEEK_FLAG_FRAME) < 0)
            std::fprintf(stderr, "[AVI] %s: error while seeking\n", mpFormatCtx->url);
        avcodec_flush_buffers(mpCodecCtx);
        // The next pass is timed from its own start.
        mVideoClock = 0.0;
        mLoadFinished = false;
        mVideoPlaying = false;
        mLoopAgain = false;
    }
    lock.unlock();
    av_packet_free(&packet);
}

void TVideoControl2::DecodeLocalPacket(AVPacket* packet, bool withCopies)
{
    auto receive = [this, withCopies] {
        while (avcodec_receive_frame(mpCodecCtx, mpFrame) == 0)
        {
            const int64_t stamp = mpFrame->best_effort_timestamp;
            const double seconds =
                (stamp == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stamp)) *
                av_q2d(mpFormatCtx->streams[mVideoStreamId]->time_base);
            const double pts = synchronize_video(mpFrame, seconds);
            QueuePicture(mpFrame, pts);
            if (withCopies)
            {
                for (int copy = 0; copy < mSlowDownCount; ++copy)
                    QueuePicture(mpFrame, pts);
                mSlowDownCount = 0;
            }
            av_frame_unref(mpFrame);
        }
    };
    int sent = avcodec_send_packet(mpCodecCtx, packet);
    receive();
    if (sent == AVERROR(EAGAIN))
    {
        avcodec_send_packet(mpCodecCtx, packet);
        receive();
    }
    av_frame_unref(mpFrame);
}

void TVideoControl2::DrainLocalDecoder()
{
    // An empty packet puts the decoder into draining: it hands out every picture it still holds.
    DecodeLocalPacket(nullptr, false);
}

void TVideoControl2::QueuePicture(AVFrame* decoded, double pts)
{
    AVFrame* picture = ConvertPicture(decoded);
    if (!picture)
        return;
    auto* data = new VideoData(picture, pts);
    try
    {
        mPrimaryFramesBuffer.push_back(data);
    }
    catch (...)
    {
        delete data;
        throw;
    }
}

double TVideoControl2::synchronize_video(AVFrame* picture, double pts)
{
    if (mFasterVideo)
        pts *= FastScale();
    if (pts != 0.0)
        mVideoClock = pts;
    else
        pts = mVideoClock;
    const double tick = av_q2d(mpFormatCtx->streams[mVideoStreamId]->time_base);
    mVideoClock += tick * (1.0 + 0.5 * picture->repeat_pict);
    return pts;
}

void TVideoControl2::CloseLocalInput()
{
    std::lock_guard<std::mutex> lock(mMutex);
    av_frame_free(&mpFrame);
    avcodec_free_context(&mpCodecCtx);
    avformat_close_input(&mpFormatCtx);
}

void TVideoControl2::UpdateLocalPicture()
{
    PlayLocalPicture();
    // A picture taken makes room in the queue.
    WakeReader();
}

void TVideoControl2::PlayLocalPicture()
{
    std::lock_guard<std::mutex> lock(mMutex);

    const uint32_t now = MyUtils::GetTicks();
    const uint32_t clock = static_cast<uint32_t>(mElapsedMs);
    if (mPauseSet && mPauseLastTime == 0 && clock >= mPauseInTime && clock - mPauseInTime < kHoldWindowMs)
        mPauseLastTime = now;
    if (mPauseLastTime != 0 && now - mPauseLastTime <= mPauseLength)
    {
        mIsPaused = true;
        return;
    }
    mIsPaused = false;
    mLoopAgain = false;

    if (!mPrimaryFramesBuffer.empty())
    {
        if (!mVideoPlaying)
        {
            mElapsedMs = 0;
            mVideoPlaying = true;
            mPauseLastTime = 0;
            kivra_sdl2::logman::WriteLog(kLogPlain, 0, "[AVI] Start playing video %s", BaseName(mFilename).c_str());
        }
        else
            mElapsedMs += static_cast<int>(mTaskDelay);

        int diff = mElapsedMs - PictureMs(mPrimaryFramesBuffer.front());
        if (diff < kEarlyMs && mElapsedMs == 0)
        {
            delete mPrimaryFramesBuffer.front();
            mPrimaryFramesBuffer.pop_front();
            if (mPrimaryFramesBuffer.empty())
                return;
            diff = mElapsedMs - PictureMs(mPrimaryFramesBuffer.front());
        }
        while (diff > kLateMs && mPrimaryFramesBuffer.size() > 1)
        {
            delete mPrimaryFramesBuffer.front();
            mPrimaryFramesBuffer.pop_front();
            diff = mElapsedMs - PictureMs(mPrimaryFramesBuffer.front());
        }
        VideoData* shown = mPrimaryFramesBuffer.front();
        mPrimaryFramesBuffer.pop_front();
        mElapsedMs = PictureMs(shown);
        UploadPicture(shown->frame);
        delete shown;
    }

    if (mLoadFinished && mPrimaryFramesBuffer.empty())
    {
        if (mLoopVideo)
        {
            FlushBuffers();
            mLoopAgain = true;
            WakeReader();
        }
        else if (mAutoHide)
            Hide();
        mVideoPlaying = false;
    }
}
