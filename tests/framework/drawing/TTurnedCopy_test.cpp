// A texture drawn turned from its upright picture against the same texture drawn turned by the
// renderer (a real window under Xvfb, pixels read back), over a patterned ground: every pixel the same,
// at the turns of the statistics disc's labels and others, at sizes odd and even, at places inside and
// across the target's edge, opaque and faded; drawn straight away and as frames of the frame recorder.
// The picture is turned once, and again only when what it shows changes.

#include "TTurnedCopy.h"

#include "TFrameRecorder.h"

#include "SdlTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kivra_sdl2::TFrameRecorder;
using kivra_sdl2::TTurnedCopy;

namespace
{

// A hash of a pixel's place, for grounds and glyphs of many colours.
Uint32 Scatter(int x, int y, Uint32 seed)
{
    return (static_cast<Uint32>(x) * 73856093u ^ static_cast<Uint32>(y) * 19349663u ^ seed) * 2654435761u;
}

class TurnedCopyTest : public testing::Test
{
protected:
    // A screen's target: the turned copy's pixels depend on the target's size and the place.
    static constexpr int kW = 1000, kH = 800;

    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        renderer = window.renderer();
        ASSERT_NE(nullptr, renderer);
        // The screen is drawn into a texture of the window's layout (the frame's back buffer).
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        ASSERT_NE(nullptr, target);
        ground = MakeGround();
        ASSERT_NE(nullptr, ground);
        SDL_SetRenderTarget(renderer, target);
    }
    void TearDown() override
    {
        SDL_SetRenderTarget(renderer, nullptr);
        copy.Release();
        for (SDL_Texture* texture : made)
            SDL_DestroyTexture(texture);
        SDL_DestroyTexture(ground);
        SDL_DestroyTexture(target);
    }

    SDL_Texture* MakeGround()
    {
        std::vector<Uint32> pixels(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels[static_cast<size_t>(y * kW + x)] = 0xFF000000u | (Scatter(x, y, 7u) >> 8);
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kW * 4);
        return texture;
    }
    // A text's layer as a bitmap font renders it: a render target of RGBA words, transparent but for
    // "glyphs" of many colours and alphas (opaque cores, soft rims), some reaching the layer's edges.
    SDL_Texture* MakeText(int w, int h, Uint32 seed = 11u)
    {
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
        Paint(texture, w, h, seed);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        made.push_back(texture);
        return texture;
    }
    static void Paint(SDL_Texture* texture, int w, int h, Uint32 seed)
    {
        std::vector<Uint32> pixels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Uint32 hash = Scatter(x, y, seed);
                const bool glyph = (x / 5 + y / 7) % 3 != 0;
                const bool core = glyph && (x % 5 != 0 && y % 7 != 0);
                const Uint32 alpha = !glyph ? 0u : core ? 255u : hash & 0xFFu;
                pixels[static_cast<size_t>(y * w + x)] = alpha == 0 ? 0u : (hash & 0xFFFFFF00u) | alpha;
            }
        SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    }

    // The pixels of the target around `at` (wider than any turn of it reaches).
    std::vector<Uint32> Around(const SDL_Rect& at)
    {
        const int reach = (at.w + at.h) / 2 + 8;
        const SDL_Rect all{0, 0, kW, kH};
        const SDL_Rect wide{at.x + at.w / 2 - reach, at.y + at.h / 2 - reach, 2 * reach, 2 * reach};
        SDL_Rect area;
        SDL_IntersectRect(&wide, &all, &area);
        std::vector<Uint32> pixels(static_cast<size_t>(area.w) * area.h);
        SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGBA32, pixels.data(), area.w * 4);
        return pixels;
    }
    // The ground with the texture turned over it, as the renderer draws a turned copy.
    std::vector<Uint32> DrawnTurned(SDL_Texture* text, const SDL_Rect& at, double degrees)
    {
        SDL_RenderCopy(renderer, ground, nullptr, nullptr);
        SDL_RenderCopyEx(renderer, text, nullptr, &at, degrees, nullptr, SDL_FLIP_NONE);
        return Around(at);
    }
    // The same from the upright picture.
    std::vector<Uint32> DrawnUpright(SDL_Texture* text, const SDL_Rect& at, double degrees)
    {
        SDL_RenderCopy(renderer, ground, nullptr, nullptr);
        EXPECT_TRUE(copy.Draw(renderer, text, at, degrees));
        return Around(at);
    }

    // How many pixels differ, and the first of them.
    static std::string Differences(const std::vector<Uint32>& expected, const std::vector<Uint32>& seen)
    {
        int count = 0;
        std::string first;
        for (size_t i = 0; i < expected.size(); ++i)
            if (expected[i] != seen[i] && count++ == 0)
            {
                char what[64];
                std::snprintf(what, sizeof what, " (the first: %08x instead of %08x)", seen[i], expected[i]);
                first = what;
            }
        return count == 0 ? std::string() : std::to_string(count) + " pixels differ" + first;
    }

    SdlTestSession session;
    TestWindow window{64, 64};
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    SDL_Texture* ground = nullptr;
    std::vector<SDL_Texture*> made;
    TTurnedCopy copy;
};

// The turns of the statistics disc's ten labels, then small, quarter and almost whole ones.
const double kTurns[] = {269, 300, 340, 24, 72, 115, 159, 194, 220, 244, 0.5, 90, 180, 270, 359.99};
// The labels' text size, and sizes of the other parities.
const SDL_Point kSizes[] = {{147, 40}, {148, 41}, {30, 12}, {31, 13}};
// Far into the target, and across its top left corner.
const SDL_Point kPlaces[] = {{814, 667}, {-9, 3}};

TEST_F(TurnedCopyTest, UprightPictureDrawsTheTurnedCopysPixels)
{
    if (!DrawsWithOpenGl(renderer))
        GTEST_SKIP() << "the pixels compared are GL's";
    for (const SDL_Point size : kSizes)
    {
        SDL_Texture* text = MakeText(size.x, size.y);
        ASSERT_NE(nullptr, text);
        for (const double degrees : kTurns)
            for (const SDL_Point place : kPlaces)
                for (const Uint8 alpha : {255, 77})
                {
                    SDL_SetTextureAlphaMod(text, alpha);
                    const SDL_Rect at{place.x, place.y, size.x, size.y};
                    const std::vector<Uint32> expected = DrawnTurned(text, at, degrees);
                    EXPECT_EQ("", Differences(expected, DrawnUpright(text, at, degrees)))
                        << size.x << "x" << size.y << " at " << place.x << "," << place.y << ", " << degrees
                        << " degrees, alpha " << static_cast<int>(alpha);
                }
    }
}

TEST_F(TurnedCopyTest, PictureIsTurnedAgainOnlyWhenWhatItShowsChanges)
{
    if (!DrawsWithOpenGl(renderer))
        GTEST_SKIP() << "the pixels compared are GL's";
    SDL_Texture* text = MakeText(147, 40);
    const SDL_Rect at{300, 200, 147, 40};
    const std::vector<Uint32> first = DrawnUpright(text, at, 24.0);
    // New pixels the picture is not told of: it still shows the old ones.
    Paint(text, 147, 40, 99u);
    EXPECT_EQ("", Differences(first, DrawnUpright(text, at, 24.0))) << "drawn from the picture already made";
    const struct
    {
        const char* what;
        SDL_Rect at;
        double degrees;
        bool forget;
    } changes[] = {
        {"told of the new pixels", at, 24.0, true},
        {"another turn", at, 72.0, false},
        {"another place", SDL_Rect{301, 199, 147, 40}, 72.0, false},
        {"another size", SDL_Rect{301, 199, 140, 40}, 72.0, false},
    };
    for (const auto& change : changes)
    {
        Paint(text, 147, 40, static_cast<Uint32>(change.at.x * 7 + change.at.w + static_cast<int>(change.degrees)));
        if (change.forget)
            copy.Forget();
        const std::vector<Uint32> expected = DrawnTurned(text, change.at, change.degrees);
        EXPECT_EQ("", Differences(expected, DrawnUpright(text, change.at, change.degrees))) << change.what;
    }
}

TEST_F(TurnedCopyTest, CopiesItCannotDrawAsTheRendererWouldAreLeftToTheCaller)
{
    SDL_Texture* text = MakeText(30, 12);
    const SDL_Rect at{10, 10, 30, 12};
    SDL_SetTextureBlendMode(text, SDL_BLENDMODE_NONE);
    EXPECT_FALSE(copy.Draw(renderer, text, at, 24.0)) << "a copy that does not blend sets its whole rectangle";
    SDL_SetTextureBlendMode(text, SDL_BLENDMODE_BLEND);
    SDL_RenderSetViewport(renderer, &at);
    EXPECT_FALSE(copy.Draw(renderer, text, at, 24.0)) << "drawn through a viewport";
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    EXPECT_FALSE(copy.Draw(renderer, text, at, 24.0)) << "drawn into the window";
    SDL_SetRenderTarget(renderer, target);
    EXPECT_TRUE(copy.Draw(renderer, text, at, 24.0));
    EXPECT_TRUE(copy.Draw(renderer, text, SDL_Rect{-200, 10, 30, 12}, 24.0)) << "off the target: nothing to draw";
}

// Drawn as frames of the screen's recorder: a frame that shows the same is not drawn, a new text is
// drawn again where it is, with the turned copy's pixels.
TEST_F(TurnedCopyTest, FramesOfTurnedCopiesAreDrawnAgainOnlyWhenTheyChange)
{
    if (!DrawsWithOpenGl(renderer))
        GTEST_SKIP() << "the pixels compared are GL's";
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    SDL_Texture* texts[] = {MakeText(147, 40, 1u), MakeText(147, 40, 2u)};
    const SDL_Rect at{500, 300, 147, 40};
    auto frame = [&](SDL_Texture* text) {
        recorder.Begin(renderer, target);
        SDL_RenderCopy(renderer, ground, nullptr, nullptr);
        EXPECT_TRUE(copy.Draw(renderer, text, at, 115.0));
        return recorder.Finish();
    };
    recorder.RedrawNext();
    EXPECT_TRUE(frame(texts[0]));
    EXPECT_FALSE(frame(texts[0])) << "the same frame";
    const std::vector<Uint32> expected = DrawnTurned(texts[1], at, 115.0);
    recorder.RedrawNext();
    EXPECT_TRUE(frame(texts[0]));
    EXPECT_TRUE(frame(texts[1])) << "a new text";
    EXPECT_FALSE(recorder.ChangedAreas().empty()) << "drawn again in the place that changed";
    EXPECT_EQ("", Differences(expected, Around(at)));
}

} // namespace
