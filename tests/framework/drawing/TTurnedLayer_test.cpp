// A layer turned on the processor and copied upright against the same layer drawn turned by the renderer
// (a real window under Xvfb, pixels read back), over a patterned ground, at a table of turns, drawn
// whole or by the frame recorder in the places that changed: the same pixels upright, and turned the
// same within the rounding of the renderer's own sampling.

#include "TTurnedLayer.h"

#include "TFrameRecorder.h"
#include "TFrameRecorderSdl.h"

#include "SdlTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using kivra_sdl2::TFrameRecorder;
using kivra_sdl2::TTurnedLayer;

namespace
{

// A pixel's four channels, each the largest difference between two pictures.
int ChannelDifference(Uint32 a, Uint32 b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)));
    return most;
}

class TurnedLayerTest : public testing::Test
{
protected:
    static constexpr int kW = 260, kH = 240;
    // The layer is of an odd width and an even height, as the statistics disc's (931 x 930).
    static constexpr int kLayerW = 201, kLayerH = 200;
    static constexpr SDL_Rect kLayerAt{27, 19, kLayerW, kLayerH};

    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        renderer = window.renderer();
        ASSERT_NE(nullptr, renderer);
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        ground = MakeGround();
        layer = MakeLayer();
        ASSERT_NE(nullptr, target);
        ASSERT_NE(nullptr, layer);
        SDL_SetRenderTarget(renderer, layer);
        ASSERT_TRUE(turned.Take(renderer));
        SDL_SetRenderTarget(renderer, target);
    }
    void TearDown() override
    {
        SDL_SetRenderTarget(renderer, nullptr);
        turned.Release();
        SDL_DestroyTexture(layer);
        SDL_DestroyTexture(ground);
        SDL_DestroyTexture(target);
    }

    // A ground of many colours over the whole target.
    SDL_Texture* MakeGround()
    {
        std::vector<Uint32> pixels(kW * kH);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | (static_cast<Uint32>(i) * 2246822519u >> 8);
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kW * 4);
        return texture;
    }
    // A layer as the disc's: a render target of RGBA words holding an opaque disc of many colours, a
    // ring of pillars of varying alpha around it with transparent gaps, transparent corners.
    // (x, y)'s texel of the layer, in RGBA8888.
    static Uint32 LayerTexel(int x, int y)
    {
        const double dx = x + 0.5 - kLayerW / 2.0, dy = y + 0.5 - kLayerH / 2.0;
        const double r = std::hypot(dx, dy);
        const double around = std::atan2(dy, dx) * 180.0 / M_PI + 180.0;
        const bool pillar = std::fmod(around, 10.0) < 6.0 && r < 60.0 + std::fmod(around * 7.0, 35.0);
        Uint32 alpha = 0;
        if (r < 55.0)
            alpha = 255;
        else if (pillar)
            alpha = 120 + static_cast<Uint32>(r) % 136;
        const Uint32 colour = static_cast<Uint32>(x * 7 + y * 13) * 2654435761u >> 8;
        return alpha == 0 ? 0u : (colour << 8) | alpha;
    }
    SDL_Texture* MakeLayer()
    {
        std::vector<Uint32> pixels(kLayerW * kLayerH);
        for (int y = 0; y < kLayerH; ++y)
            for (int x = 0; x < kLayerW; ++x)
                pixels[static_cast<size_t>(y * kLayerW + x)] = LayerTexel(x, y);
        SDL_Texture* texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, kLayerW, kLayerH);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kLayerW * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        return texture;
    }

    std::vector<Uint32> Pixels()
    {
        std::vector<Uint32> pixels(kW * kH);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), kW * 4);
        return pixels;
    }
    // The ground with the layer turned over it, as the renderer draws a turned copy.
    std::vector<Uint32> DrawnByTheRenderer(double degrees)
    {
        SDL_Texture* other = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        SDL_SetRenderTarget(renderer, other);
        SDL_RenderCopy(renderer, ground, nullptr, nullptr);
        SDL_RenderCopyEx(renderer, layer, nullptr, &kLayerAt, degrees, nullptr, SDL_FLIP_NONE);
        const std::vector<Uint32> pixels = Pixels();
        SDL_SetRenderTarget(renderer, target);
        SDL_DestroyTexture(other);
        return pixels;
    }
    void Scene(double degrees)
    {
        SDL_RenderCopy(renderer, ground, nullptr, nullptr);
        EXPECT_TRUE(turned.Draw(renderer, kLayerAt, degrees));
    }

public:
    struct Difference
    {
        int most = 0;
        int pixels = 0;
        int beyondOne = 0;
        int compared = 0; // pixels of the layer's circle compared
        std::string where;
    };
    // Where two pictures differ within rows [top, bottom).
    static Difference Compare(const std::vector<Uint32>& a, const std::vector<Uint32>& b, int top, int bottom)
    {
        Difference found;
        for (int y = std::max(0, top); y < std::min(kH, bottom); ++y)
            for (int x = 0; x < kW; ++x)
            {
                const size_t at = static_cast<size_t>(y * kW + x);
                const int d = ChannelDifference(a[at], b[at]);
                const double r = std::hypot(x + 0.5 - (kLayerAt.x + kLayerW / 2.0), y + 0.5 - (kLayerAt.y + kLayerH / 2.0));
                found.compared += r < 100.0 ? 1 : 0;
                found.pixels += d > 0 ? 1 : 0;
                found.beyondOne += d > 1 ? 1 : 0;
                if (d > found.most)
                {
                    found.most = d;
                    found.where = std::to_string(x) + "," + std::to_string(y);
                }
            }
        return found;
    }

protected:
    SdlTestSession session;
    TestWindow window{kW, kH};
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    SDL_Texture* ground = nullptr;
    SDL_Texture* layer = nullptr;
    TTurnedLayer turned;
};

// The turns a disc takes: upright, a step of its rim, the diagonals and quarters, almost half a turn.
const double kTurns[] = {0.0, 0.0154, 0.0308, 1.0, 45.0, 90.0, 137.25, 179.99, 270.0, 359.99};

// Rows of the layer's circle: all of it, and the bands at its top and bottom edge (where the
// pillars' rim meets the ground).
struct Rows
{
    const char* what;
    int top, bottom;
};

// The two pictures alike: upright, the same pixels; turned, each channel within kMost of the
// renderer's, and within one in all but a few pixels. (Where the renderer's own rounding of a point
// puts it on the other side of a 256th of a texel, a mix weighs its texels by a 256th more or less:
// between neighbouring texels as far apart as this layer's, a channel of each mix can move by one.)
constexpr int kMost = 4;
constexpr double kShareBeyondOne = 0.12;
void ExpectAlike(const TurnedLayerTest::Difference& d, double degrees, const Rows& rows)
{
    const std::string where = std::to_string(degrees) + " degrees, " + rows.what + ": " + std::to_string(d.pixels) +
                              " pixels differ, " + std::to_string(d.beyondOne) + " by more than one, most (" +
                              std::to_string(d.most) + ") at " + d.where;
    if (degrees == 0.0)
    {
        EXPECT_EQ(0, d.pixels) << where;
        return;
    }
    EXPECT_LE(d.most, kMost) << where;
    EXPECT_LE(d.beyondOne, kShareBeyondOne * d.compared) << where;
}
const Rows kRows[] = {
    {"whole", 0, 1 << 20},
    {"band at the circle's top edge", 19 + 100 - 98, 19 + 100 - 80},
    {"band at the circle's bottom edge", 19 + 100 + 80, 19 + 100 + 98},
};

TEST_F(TurnedLayerTest, TurnedOnTheProcessorGivesTheRenderersPixels)
{
    if (!DrawsWithOpenGl(renderer))
        GTEST_SKIP() << "the renderer's pixels are GL's";
    for (double degrees : kTurns)
    {
        const std::vector<Uint32> expected = DrawnByTheRenderer(degrees);
        SDL_SetRenderTarget(renderer, target);
        Scene(degrees);
        const std::vector<Uint32> seen = Pixels();
        for (const Rows& rows : kRows)
        {
            ExpectAlike(Compare(expected, seen, rows.top, rows.bottom), degrees, rows);
        }
    }
}

// Drawn as frames of the screen's recorder, which draws a frame again only where it changed: a turn
// changes every pixel the turned layer can reach, and none outside it.
TEST_F(TurnedLayerTest, FramesOfATurningLayerAreDrawnAgainWhereverItsPixelsChanged)
{
    if (!DrawsWithOpenGl(renderer))
        GTEST_SKIP() << "the renderer's pixels are GL's";
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    auto frame = [&](double degrees) {
        SDL_SetRenderTarget(renderer, target);
        recorder.Begin(renderer, target);
        Scene(degrees);
        return recorder.Finish();
    };
    recorder.RedrawNext();
    EXPECT_TRUE(frame(0.0));
    EXPECT_FALSE(frame(0.0)) << "the same turn: nothing changed";
    for (double degrees : kTurns)
    {
        if (degrees == 0.0)
            continue;
        const std::vector<Uint32> expected = DrawnByTheRenderer(degrees);
        EXPECT_TRUE(frame(degrees)) << degrees;
        ASSERT_FALSE(recorder.ChangedAreas().empty()) << degrees << ": drawn in the places that changed";
        const std::vector<Uint32> seen = Pixels();
        for (const Rows& rows : kRows)
        {
            ExpectAlike(Compare(expected, seen, rows.top, rows.bottom), degrees, rows);
        }
    }
}

} // namespace
