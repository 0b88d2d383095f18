// The network-stream source of the video player: the reader thread that opens the stream, keeps the
// newest decoded picture and opens the stream again when it fails.

#include "TVideoControl2.h"

#include "MyUtilsTime.h"
#include "TLogManager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/time.h>
}

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

namespace
{
const uint32_t kLogStream = 1;
const size_t kErrorTextSize = 500;
// What FFmpeg may use under the allowed schemes (secure HTTP runs over "tls").
const char* const kStreamProtocols = "rtsp,rtp,udp,tcp,http,https,tls";

std::string ErrorText(int code)
{
    char text[kErrorTextSize] = {0};
    av_strerror(code, text, sizeof(text));
    return text;
}
} // namespace

int TVideoControl2::LoadStreamVideo()
{
    // Only network protocols: an address from the settings or the database must not make FFmpeg read
    // local files or run other protocols.
    if (!IsAllowedStream(mFilename))
    {
        kivra_sdl2::logman::WriteLog(kLogStream, 0, "[AVI] LoadVideo ERROR: address refused: %s",
                                     LoggableName(mFilename).c_str());
        return -1;
    }
    mStreamOutage = TOutageLog("[AVI] Camera stream " + LoggableName(mFilename));
    mFailedStreamOpens = 0;
    timeout2 = 0;
    if (!AllocateStreamPictures())
        return -1;
    try
    {
        mVideoParseThread = std::thread([this] { RunStreamReader(); });
    }
    catch (const std::system_error&)
    {
        return -1;
    }
    return 0;
}

bool TVideoControl2::OpenStreamInput(AVFormatContext*& input, AVCodecContext*& decoder, int& streamId)
{
    // The reason is told by the stream's outage log, not at every try.
    auto fail = [this](const char* text) {
        mStreamError = text;
        DisarmNetworkDeadline();
        return false;
    };

    const int timeoutMs = NetworkTimeoutMs;
    const std::string timeoutUs = std::to_string(static_cast<int64_t>(timeoutMs) * 1000);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set(&options, "protocol_whitelist", kStreamProtocols, 0);
    av_dict_set(&options, mFilename.find("rtsp://") != std::string::npos ? "timeout" : "rw_timeout",
                timeoutUs.c_str(), 0);

    input = avformat_alloc_context();
    if (!input)
    {
        av_dict_free(&options);
        return fail("out of memory");
    }
    input->interrupt_callback.callback = &TVideoControl2::stream_interrupt_cb;
    input->interrupt_callback.opaque = this;

    ArmNetworkDeadline(timeoutMs);
    const int opened = avformat_open_input(&input, mFilename.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return fail(ErrorText(opened).c_str());

    // The probe reads pictures until it knows the stream: give it the analysis time as well.
    ArmNetworkDeadline(2 * timeoutMs);
    if (avformat_find_stream_info(input, nullptr) < 0)
        return fail("no stream information");

    streamId = -1;
    for (unsigned int i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            streamId = static_cast<int>(i);
            break;
        }
    if (streamId < 0)
        return fail("no video stream");

    const AVStream* stream = input->streams[streamId];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return fail("unsupported video codec");
    decoder = avcodec_alloc_context3(codec);
    if (!decoder || avcodec_parameters_to_context(decoder, stream->codecpar) < 0)
        return fail("the decoder cannot be opened");
    decoder->pkt_timebase = stream->time_base;
    PrepareDecoder(decoder);
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        return fail("the decoder cannot be opened");
    DisarmNetworkDeadline();
    return true;
}

int TVideoControl2::RunStreamReader()
{
    pthread_setname_np(pthread_self(), "video:stream");
    AVPacket* packet = av_packet_alloc();
    AVFrame* work = av_frame_alloc();
    int pauseMs = FirstReconnectPauseMs;
    bool everOpened = false;
    while (packet && work && !mQuitThread)
    {
        if (OpenStream(everOpened))
        {
            everOpened = true;
            mStreamOutage.Up();
            pauseMs = FirstReconnectPauseMs;
            const int ended = ReadStreamPackets(packet, work, pauseMs);
            CloseStream();
            if (mQuitThread)
                break;
            mStreamOutage.Failed("no picture read: " + ErrorText(ended));
        }
        else if (mQuitThread)
            break;
        else
        {
            ++mFailedStreamOpens;
            if (!everOpened)
                mStreamOpenFailed = true;
            mStreamOutage.Failed(mStreamError);
        }
        // A stream that ended, stalled or never opened does not come back by itself: open it again
        // after a pause.
        if (WaitForQuit(pauseMs))
            break;
        pauseMs = std::min(pauseMs * 2, kMaxReconnectPauseMs);
    }
    av_packet_free(&packet);
    av_frame_free(&work);
    return 0;
}

int TVideoControl2::ReadStreamPackets(AVPacket* packet, AVFrame* work, int& pauseMs)
{
    while (!mQuitThread)
    {
        timeout2 = MyUtils::GetTicks();
        ArmNetworkDeadline(NetworkTimeoutMs);
        const int result = av_read_frame(mpFormatCtx, packet);
        DisarmNetworkDeadline();
        if (result < 0)
            return result;
        if (packet->stream_index == mVideoStreamId)
            DecodeStreamPacket(packet, work);
        av_packet_unref(packet);
        pauseMs = FirstReconnectPauseMs;
    }
    return AVERROR_EXIT;
}

void TVideoControl2::DecodeStreamPacket(AVPacket* packet, AVFrame* work)
{
    int sent = avcodec_send_packet(mpCodecCtx, packet);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        while (avcodec_receive_frame(mpCodecCtx, work) == 0)
        {
            PublishStreamPicture(work);
            av_frame_unref(work);
        }
        if (sent != AVERROR(EAGAIN))
            break;
        sent = avcodec_send_packet(mpCodecCtx, packet);
    }
}

void TVideoControl2::PublishStreamPicture(AVFrame* decoded)
{
    // Pictures of another layout or size are first made YUV 4:2:0 of the first size.
    const bool usable =
        TPictureScaler::Takes(decoded->format) && decoded->width == mCodecWidth && decoded->height == mCodecHeight;
    AVFrame* converted = usable ? nullptr : ConvertPicture(decoded);
    if (!usable && !converted)
        return;
    TPictureFit fit;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        fit = mStreamFit;
    }
    // Until the draw thread has said where the pictures go (it has not drawn the player yet) they are
    // only counted as live.
    AVFrame* scaled = fit.Valid() ? mStreamScaler.Scale(usable ? decoded : converted, fit) : nullptr;
    av_frame_free(&converted);
    if (scaled)
        QueueStreamPicture(scaled, fit);
    mStreamPictureTick = MyUtils::GetTicks();
    mStreamHasPicture = true;
    mStreamPicturesCome.fetch_add(1, std::memory_order_relaxed);
    av_frame_free(&scaled);
}

void TVideoControl2::QueueStreamPicture(AVFrame* picture, const TPictureFit& fit)
{
    // A picture that comes before the draw thread took the last one waits for the next frame; a
    // third one makes the oldest waiting give way.
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mpFrame || !mpNextFrame)
        return;
    if (!mpFrame->data[0])
    {
        av_frame_move_ref(mpFrame, picture);
        mFrameFit = fit;
        return;
    }
    if (mpNextFrame->data[0])
    {
        av_frame_unref(mpFrame);
        av_frame_move_ref(mpFrame, mpNextFrame);
        mFrameFit = mNextFrameFit;
    }
    av_frame_move_ref(mpNextFrame, picture);
    mNextFrameFit = fit;
}

int TVideoControl2::LivePictureRate()
{
    const uint32_t now = MyUtils::GetTicks();
    const uint32_t come = mStreamPicturesCome.load(std::memory_order_relaxed);
    const uint32_t elapsed = now - mRateTickStart;
    if (!mRateMeasuring || elapsed >= 1000)
    {
        // Rounded up: a rate that falls between two whole numbers asks for the faster frames.
        if (mRateMeasuring)
            mMeasuredRate = static_cast<int>(((come - mRateCountStart) * 1000u + elapsed - 1) / elapsed);
        mRateMeasuring = true;
        mRateTickStart = now;
        mRateCountStart = come;
    }
    const int declared = mFrameRate;
    return declared > 0 ? std::max(declared, mMeasuredRate) : 0;
}

bool TVideoControl2::AllocateStreamPictures()
{
    mpFrame = av_frame_alloc();
    mpNextFrame = av_frame_alloc();
    return mpFrame && mpNextFrame;
}

bool TVideoControl2::OpenStream(bool again)
{
    AVFormatContext* input = nullptr;
    AVCodecContext* decoder = nullptr;
    int streamId = -1;
    if (!OpenStreamInput(input, decoder, streamId))
    {
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
        return false;
    }
    mpFormatCtx = input;
    mpCodecCtx = decoder;
    mVideoStreamId = streamId;
    if (again)
        return true;
    // The texture is made for the first size; later pictures are scaled to it. The rate goes last:
    // the draw thread makes the texture once it is known.
    mCodecWidth = decoder->width;
    mCodecHeight = decoder->height;
    mDurationMs = static_cast<int>(static_cast<int32_t>(input->duration) / 1000.0);
    mFrameRate = FrameRateOf(input, streamId, decoder->codec_id);
    mStreamOpenFailed = false;
    kivra_sdl2::logman::WriteLog(kLogStream, 0, "%s", "Stream video load ok -> creating thread.");
    return true;
}

void TVideoControl2::CloseStream()
{
    avcodec_free_context(&mpCodecCtx);
    avformat_close_input(&mpFormatCtx);
}

bool TVideoControl2::WaitForQuit(int ms)
{
    // On the tick clock, which the rest of the program keeps time by: looked at in short slices.
    const Uint32 kSliceMs = 20;
    const Uint32 start = MyUtils::GetTicks();
    const Uint32 length = static_cast<Uint32>(std::max(ms, 0));
    mReconnectPauseMs = ms;
    std::unique_lock<std::mutex> lock(mMutex);
    for (Uint32 waited = 0; waited < length && !mQuitThread; waited = MyUtils::GetTicks() - start)
        mReaderSignal.wait_for(lock, std::chrono::milliseconds(std::min(length - waited, kSliceMs)),
                               [this] { return mQuitThread.load(); });
    mReconnectPauseMs = -1;
    return mQuitThread;
}

void TVideoControl2::ArmNetworkDeadline(int ms)
{
    mNetworkDeadline = av_gettime_relative() + static_cast<int64_t>(ms) * 1000;
}

void TVideoControl2::DisarmNetworkDeadline()
{
    mNetworkDeadline = 0;
}

int TVideoControl2::stream_interrupt_cb(void* ctx)
{
    auto* player = static_cast<TVideoControl2*>(ctx);
    if (player->mQuitThread)
        return 1;
    const int64_t deadline = player->mNetworkDeadline;
    return deadline != 0 && av_gettime_relative() > deadline ? 1 : 0;
}
