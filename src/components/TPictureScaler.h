#pragma once
// A live stream's pictures are scaled to their place on the reader thread: the draw thread then
// uploads a picture of the place's size in the window's own pixel format and copies it one to one,
// instead of uploading the whole decoded picture and converting and scaling it at every frame.

#include <SDL.h>

#include <cstddef>

struct AVBufferPool;
struct AVFrame;
struct SwsContext;

// How a picture fills its place: the part of the decoded picture shown (in its pixels, the crop
// margins and the trimming to the place's shape already applied) and the place's size. The picture
// is scaled to scaledW × h, the place's width rounded up to an even number (the scaler's fast paths
// want one); the place shows its first w columns.
struct TPictureFit
{
    SDL_Rect source{0, 0, 0, 0};
    int w = 0;
    int h = 0;
    int scaledW = 0;
    // SDL_PIXELFORMAT_RGB888 or SDL_PIXELFORMAT_ARGB8888 (opaque): the window's format where it is one of
    // them, so that a copy into a picture of the window's format only moves pixels.
    Uint32 format = SDL_PIXELFORMAT_RGB888;

    bool Valid() const { return source.w > 0 && source.h > 0 && w > 0 && h > 0 && scaledW >= w; }

    static int ScaledWidth(int w) { return w + (w & 1); }
};

class TPictureScaler
{
public:
    TPictureScaler() = default;
    ~TPictureScaler();
    TPictureScaler(const TPictureScaler&) = delete;
    TPictureScaler& operator=(const TPictureScaler&) = delete;

    // A new picture of fit.scaledW × fit.h in the fit's format (blue, green, red and an opaque or unused
    // byte in memory), scaled from the fit's source part of a decoded planar YUV 4:2:0 picture, with the
    // colours the renderer gives a YUV texture (BT.601, video range); null when the fit does not lie in
    // the picture or on failure.
    AVFrame* Scale(const AVFrame* decoded, const TPictureFit& fit);
    // The decoded layouts Scale takes: planar YUV 4:2:0, of either range.
    static bool Takes(int format);

private:
    // The scaler for these sizes, made when they change.
    bool Prepare(int sourceW, int sourceH, int scaledW, int scaledH, int format);
    // Gives the picture (its size set) a buffer from the pool of its size: a stream's pictures reuse
    // the few buffers in flight instead of taking a megabyte from the allocator for each one.
    bool TakeBuffer(AVFrame* picture);

    SwsContext* mContext = nullptr;
    int mSourceW = 0;
    int mSourceH = 0;
    int mScaledW = 0;
    int mScaledH = 0;
    int mFormat = -1;
    AVBufferPool* mBuffers = nullptr;
    size_t mBufferSize = 0;
};
