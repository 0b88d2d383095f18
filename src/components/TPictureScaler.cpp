#include "TPictureScaler.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

bool TPictureScaler::Takes(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

TPictureScaler::~TPictureScaler()
{
    sws_freeContext(mContext);
    // Buffers still held by pictures free themselves when those pictures let them go.
    av_buffer_pool_uninit(&mBuffers);
}

bool TPictureScaler::TakeBuffer(AVFrame* picture)
{
    // Rows of whole 64-byte blocks, as FFmpeg's own buffers have them.
    const int pitch = (picture->width * 4 + 63) & ~63;
    const size_t size = static_cast<size_t>(pitch) * static_cast<size_t>(picture->height);
    if (!mBuffers || size != mBufferSize)
    {
        av_buffer_pool_uninit(&mBuffers);
        mBuffers = av_buffer_pool_init(size, nullptr);
        mBufferSize = size;
    }
    if (!mBuffers)
        return false;
    picture->buf[0] = av_buffer_pool_get(mBuffers);
    if (!picture->buf[0])
        return false;
    picture->data[0] = picture->buf[0]->data;
    picture->extended_data = picture->data;
    picture->linesize[0] = pitch;
    return true;
}

bool TPictureScaler::Prepare(int sourceW, int sourceH, int scaledW, int scaledH, int format)
{
    if (mContext && sourceW == mSourceW && sourceH == mSourceH && scaledW == mScaledW && scaledH == mScaledH &&
        format == mFormat)
        return true;
    sws_freeContext(mContext);
    mContext = sws_getContext(sourceW, sourceH, AV_PIX_FMT_YUV420P, scaledW, scaledH,
                              static_cast<AVPixelFormat>(format), SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!mContext)
        return false;
    // Video-range YUV as the renderer reads a YUV texture, whatever range the stream declares.
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(mContext, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
    mSourceW = sourceW;
    mSourceH = sourceH;
    mScaledW = scaledW;
    mScaledH = scaledH;
    mFormat = format;
    return true;
}

AVFrame* TPictureScaler::Scale(const AVFrame* decoded, const TPictureFit& fit)
{
    if (!decoded || !Takes(decoded->format) || !fit.Valid() ||
        (fit.format != SDL_PIXELFORMAT_ARGB8888 && fit.format != SDL_PIXELFORMAT_RGB888))
        return nullptr;
    // The chroma planes have a sample per two pixels each way: the part starts on an even pixel.
    const int x = fit.source.x & ~1;
    const int y = fit.source.y & ~1;
    const int w = fit.source.w + (fit.source.x - x);
    const int h = fit.source.h + (fit.source.y - y);
    if (x < 0 || y < 0 || x + w > decoded->width || y + h > decoded->height)
        return nullptr;

    // SDL names packed formats by their 32-bit value, FFmpeg by their bytes in memory.
    const AVPixelFormat format = fit.format == SDL_PIXELFORMAT_ARGB8888 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    if (!Prepare(w, h, fit.scaledW, fit.h, format))
        return nullptr;

    AVFrame* picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->format = format;
    picture->width = fit.scaledW;
    picture->height = fit.h;
    const uint8_t* planes[3] = {decoded->data[0] + y * decoded->linesize[0] + x,
                                decoded->data[1] + (y / 2) * decoded->linesize[1] + x / 2,
                                decoded->data[2] + (y / 2) * decoded->linesize[2] + x / 2};
    if (!TakeBuffer(picture) ||
        sws_scale(mContext, planes, decoded->linesize, 0, h, picture->data, picture->linesize) <= 0)
    {
        av_frame_free(&picture);
        return nullptr;
    }
    return picture;
}
