/*
 * Scales decoded YUV pictures with TPictureScaler and compares the result pixel by pixel with the
 * colours SDL's own YUV conversion gives. BandedPicture builds a source whose colours are known by
 * column, FitOf describes which part of it to take and at what size, and Scale returns a new
 * frame, or null when it cannot serve the request. PixelAt, Near and Hex then read, compare and
 * print single pixels. Each test frees both the decoded and the scaled frames itself, and sends
 * several pictures through one scaler, so a result must not depend on the call before it.
 */
#include "TPictureScaler.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One colour as the bytes stored in the planes: 128 in u and v is neutral, so {126, 128, 128} is a
// grey.
struct Yuv
{
    Uint8 y, u, v;
};

// A decoded picture of w x h whose columns take the colours of `bands` in equal bands, left to right.
AVFrame* BandedPicture(int w, int h, const std::vector<Yuv>& bands, int format = AV_PIX_FMT_YUV420P)
{
    // Format and size must be set before av_frame_get_buffer, which works out the planes and their
    // line sizes from them. The caller owns the frame returned.
    AVFrame* picture = av_frame_alloc();
    picture->format = format;
    picture->width = w;
    picture->height = h;
    if (av_frame_get_buffer(picture, 0) < 0)
    {
        av_frame_free(&picture);
        return nullptr;
    }
    // The width should divide evenly by the number of bands, or x / bandW could run past the last
    // one. 64 columns and 4 bands give 16 each, so column 35 falls in band 2.
    const int bandW = w / static_cast<int>(bands.size());
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            picture->data[0][row * picture->linesize[0] + x] = bands[x / bandW].y;
    // The two chroma planes have half the width and height, so chroma column x stands for picture
    // columns 2x and 2x + 1. An even band width keeps both in one band.
    for (int row = 0; row < h / 2; ++row)
        for (int x = 0; x < w / 2; ++x)
        {
            picture->data[1][row * picture->linesize[1] + x] = bands[2 * x / bandW].u;
            picture->data[2][row * picture->linesize[2] + x] = bands[2 * x / bandW].v;
        }
    return picture;
}

// The colour SDL's own conversion gives a YUV colour (the renderer draws a YUV texture the same way).
Uint32 SdlColourOf(const Yuv& colour)
{
    // A 2 x 2 picture in planar YUV 4:2:0 (Y, then V, then U: YV12).
    const Uint8 planes[6] = {colour.y, colour.y, colour.y, colour.y, colour.v, colour.u};
    Uint32 rgb[4] = {0, 0, 0, 0};
    // The pitch of 2 is that of the Y plane, and 8 is two ARGB pixels of 4 bytes. A failed
    // conversion gives 0, which compares as black.
    if (SDL_ConvertPixels(2, 2, SDL_PIXELFORMAT_YV12, planes, 2, SDL_PIXELFORMAT_ARGB8888, rgb, 8) != 0)
        return 0;
    return rgb[0];
}

Uint32 PixelAt(const AVFrame* picture, int x, int y)
{
    Uint32 pixel = 0;
    // Rows are linesize bytes apart, which can be more than 4 x width, so the offset must not be
    // worked out from the width.
    std::memcpy(&pixel, picture->data[0] + y * picture->linesize[0] + 4 * x, 4);
    return pixel;
}

// Within `tolerance` in each of red, green and blue.
bool Near(Uint32 a, Uint32 b, int tolerance)
{
    // Shifts 0, 8 and 16 cover blue, green and red. The top byte is skipped because RGB888 leaves
    // it unused; tests that need the alpha check it apart.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string Hex(Uint32 pixel)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", pixel);
    return text;
}

TPictureFit FitOf(SDL_Rect source, int w, int h, Uint32 format = SDL_PIXELFORMAT_RGB888)
{
    TPictureFit fit;
    fit.source = source;
    fit.w = w;
    fit.h = h;
    // The scaled row can be wider than the w asked for, since its width has to be even; only the
    // first w columns belong to the fit.
    fit.scaledW = TPictureFit::ScaledWidth(w);
    fit.format = format;
    return fit;
}
} // namespace

TEST(PictureScaler, ColoursAreThoseTheRendererGivesAYuvPicture)
{
    const Yuv colours[] = {
        {16, 128, 128}, {235, 128, 128}, {60, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {170, 166, 16},
    };
    TPictureScaler scaler;
    for (const Yuv& colour : colours)
    {
        AVFrame* decoded = BandedPicture(32, 24, {colour});
        ASSERT_NE(decoded, nullptr);
        AVFrame* scaled = scaler.Scale(decoded, FitOf(SDL_Rect{0, 0, 32, 24}, 20, 14));
        ASSERT_NE(scaled, nullptr);
        const std::string what = "Y " + std::to_string(colour.y) + " U " + std::to_string(colour.u) + " V " +
                                 std::to_string(colour.v);
        // The centre of the 20 x 14 result is compared, away from its edges. The tolerance of 3
        // leaves room for rounding differences between the two conversions.
        EXPECT_TRUE(Near(PixelAt(scaled, 10, 7), SdlColourOf(colour), 3))
            << what << ": " << Hex(PixelAt(scaled, 10, 7)) << " against " << Hex(SdlColourOf(colour));
        av_frame_free(&scaled);
        av_frame_free(&decoded);
    }
}

TEST(PictureScaler, ThePictureIsTheFitsPartAtThePlacesSizeInItsFormat)
{
    // Four bands 16 columns wide: grey, red, green, blue.
    const std::vector<Yuv> bands = {{126, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
    AVFrame* decoded = BandedPicture(64, 48, bands);
    ASSERT_NE(decoded, nullptr);
    struct Case
    {
        const char* what;
        TPictureFit fit;
        size_t band;    // the band every pixel away from the picture's edges shows
        int alpha;      // the fourth byte, -1 when unused
    };
    // Each source rectangle lies within one band, so a single colour is expected throughout. The
    // odd start takes columns 35 to 45, inside the green band's 32 to 47, though column 35 shares
    // its chroma sample with column 34.
    const Case cases[] = {
        {"the second band", FitOf(SDL_Rect{16, 0, 16, 48}, 10, 30), 1, -1},
        {"the last band, part of its rows", FitOf(SDL_Rect{48, 10, 16, 20}, 7, 9), 3, -1},
        {"a part starting on an odd pixel", FitOf(SDL_Rect{35, 5, 11, 11}, 11, 11), 2, -1},
        {"opaque in the window's format", FitOf(SDL_Rect{0, 0, 16, 48}, 9, 27, SDL_PIXELFORMAT_ARGB8888), 0, 255},
    };
    TPictureScaler scaler;
    for (const Case& c : cases)
    {
        AVFrame* scaled = scaler.Scale(decoded, c.fit);
        ASSERT_NE(scaled, nullptr) << c.what;
        EXPECT_EQ(scaled->width, c.fit.scaledW) << c.what;
        EXPECT_EQ(scaled->width % 2, 0) << c.what;
        EXPECT_EQ(scaled->height, c.fit.h) << c.what;
        const Uint32 expected = SdlColourOf(bands[c.band]);
        // The outermost pixels of the fit are left out, and the loop ends at w rather than
        // scaledW, so a padding column is not compared.
        for (int y = 1; y < c.fit.h - 1; ++y)
            for (int x = 1; x < c.fit.w - 1; ++x)
            {
                const Uint32 pixel = PixelAt(scaled, x, y);
                ASSERT_TRUE(Near(pixel, expected, 4)) << c.what << " at " << x << "," << y << ": " << Hex(pixel);
                if (c.alpha >= 0)
                {
                    ASSERT_EQ(static_cast<int>(pixel >> 24), c.alpha) << c.what;
                }
            }
        av_frame_free(&scaled);
    }
    av_frame_free(&decoded);
}

TEST(PictureScaler, NothingForAPartOutsideThePictureOrAnotherLayout)
{
    AVFrame* decoded = BandedPicture(64, 48, {{126, 128, 128}});
    // RGB24 keeps its three colours in one plane. Its pixels stay unset, as the picture is to be
    // refused for its layout.
    AVFrame* packed = av_frame_alloc();
    packed->format = AV_PIX_FMT_RGB24;
    packed->width = 64;
    packed->height = 48;
    ASSERT_TRUE(decoded && av_frame_get_buffer(packed, 0) == 0);
    struct Case
    {
        const char* what;
        const AVFrame* picture;
        TPictureFit fit;
    };
    TPictureFit otherFormat = FitOf(SDL_Rect{0, 0, 64, 48}, 32, 24);
    otherFormat.format = SDL_PIXELFORMAT_ABGR8888;
    // The first two rectangles start inside the 64 x 48 picture but end beyond it: 40 + 32 = 72
    // columns, 30 + 20 = 50 rows.
    const Case cases[] = {
        {"past the right edge", decoded, FitOf(SDL_Rect{40, 0, 32, 48}, 32, 48)},
        {"past the bottom edge", decoded, FitOf(SDL_Rect{0, 30, 64, 20}, 32, 10)},
        {"before the left edge", decoded, FitOf(SDL_Rect{-2, 0, 32, 48}, 32, 48)},
        {"an empty place", decoded, FitOf(SDL_Rect{0, 0, 64, 48}, 0, 24)},
        {"a packed picture", packed, FitOf(SDL_Rect{0, 0, 64, 48}, 32, 24)},
        {"a format the scaler does not make", decoded, otherFormat},
    };
    TPictureScaler scaler;
    for (const Case& c : cases)
    {
        AVFrame* scaled = scaler.Scale(c.picture, c.fit);
        EXPECT_EQ(scaled, nullptr) << c.what;
        // av_frame_free accepts a pointer to null, so this line serves the expected result and
        // also releases a frame returned against expectation.
        av_frame_free(&scaled);
    }
    av_frame_free(&packed);
    av_frame_free(&decoded);
}
