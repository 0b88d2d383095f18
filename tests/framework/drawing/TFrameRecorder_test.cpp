#include "TFrameRecorder.h"

#include "SdlTestWindow.h"
#include "TFrameRecorderHooks.h"
#include "TFrameRecorderSdl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using kivra_sdl2::TFrameRecorder;
using kivra_sdl2::TFrameRecorderHooks;

namespace
{
const int kW = 64, kH = 48;

class FrameRecorder : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        ASSERT_NE(nullptr, window.renderer());
        renderer = window.renderer();
        UseTarget(kW, kH, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(nullptr, target);
    }
    // Draws into a new target of that size and format from now on.
    void UseTarget(int w, int h, Uint32 format)
    {
        SDL_SetRenderTarget(renderer, nullptr);
        if (target)
            SDL_DestroyTexture(target);
        targetW = w, targetH = h, targetFormat = format;
        target = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
        SDL_SetRenderTarget(renderer, target);
    }
    void TearDown() override
    {
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(target);
    }

    // Every pixel of the target.
    std::vector<Uint32> Pixels()
    {
        std::vector<Uint32> pixels(static_cast<size_t>(targetW * targetH));
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), targetW * 4);
        return pixels;
    }
    // Every pixel of the scene drawn straight into a texture of the target's size.
    std::vector<Uint32> DrawnStraight(const std::function<void()>& scene)
    {
        SDL_Texture* other = SDL_CreateTexture(renderer, targetFormat, SDL_TEXTUREACCESS_TARGET, targetW, targetH);
        SDL_SetRenderTarget(renderer, other);
        scene();
        const std::vector<Uint32> pixels = Pixels();
        SDL_SetRenderTarget(renderer, target);
        SDL_DestroyTexture(other);
        return pixels;
    }
    // A 16 x 12 opaque picture of many colours, smoothed when stretched.
    SDL_Texture* MakePatternTexture()
    {
        std::vector<Uint32> pattern(16 * 12);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = 0xFF000000u | (static_cast<Uint32>(i) * 2654435761u >> 8);
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 16, 12);
        SDL_UpdateTexture(texture, nullptr, pattern.data(), 16 * 4);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        return texture;
    }
    // An opaque plate of 40 x 32, to be drawn over the middle of the target (at kPlateAt).
    SDL_Texture* MakePlate() { return MakeSolidTexture(renderer, 40, 32, SDL_Color{60, 20, 90, 255}); }
    static constexpr SDL_Rect kPlateAt{8, 8, 40, 32};
    // A green dot the recorder does not know of.
    void Mark(const SDL_Point& marker)
    {
        SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
        const SDL_Rect dot{marker.x, marker.y, 1, 1};
        __real_SDL_RenderFillRect(renderer, &dot);
    }
    // The target holds the expected pixels everywhere but at the marker, which stays: the frame was
    // not drawn again there.
    void ExpectDrawnAroundMarker(const std::vector<Uint32>& expected, const SDL_Point& marker)
    {
        std::vector<Uint32> seen = Pixels();
        const size_t markerAt = static_cast<size_t>(marker.y * targetW + marker.x);
        EXPECT_EQ(0xFF00FF00u, seen[markerAt]) << "what lies between the changes is not drawn again";
        seen[markerAt] = expected[markerAt];
        EXPECT_EQ(expected, seen);
    }
    // Draws the scene into the target as a recorded frame; whether the recorder drew it.
    bool RecordedFrame(const std::function<void()>& scene)
    {
        TFrameRecorder::Instance().Begin(renderer, target);
        scene();
        return TFrameRecorder::Instance().Finish();
    }

    SdlTestSession session;
    TestWindow window{kW, kH};
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    int targetW = kW, targetH = kH;
    Uint32 targetFormat = SDL_PIXELFORMAT_RGB888;
};
} // namespace

TEST_F(FrameRecorder, ADrawnFrameHasTheSamePixelsAsDrawingStraightAway)
{
    SDL_Texture* red = MakeSolidTexture(renderer, 8, 8, SDL_Color{255, 0, 0, 255});
    SDL_Texture* seeThrough = MakeSolidTexture(renderer, 8, 8, SDL_Color{0, 200, 100, 120});
    // Modulation and modes change between the copies of one texture, as components do each frame.
    auto scene = [&] {
        SDL_SetRenderDrawColor(renderer, 10, 20, 30, 255);
        SDL_RenderClear(renderer);
        SDL_SetTextureAlphaMod(red, 255);
        const SDL_Rect whole{4, 4, 30, 20};
        SDL_RenderCopy(renderer, red, nullptr, &whole);
        SDL_SetTextureAlphaMod(red, 100);
        SDL_SetTextureColorMod(red, 255, 128, 255);
        const SDL_Rect turned{20, 10, 30, 30};
        SDL_RenderCopyEx(renderer, red, nullptr, &turned, 30.0, nullptr, SDL_FLIP_HORIZONTAL);
        SDL_SetTextureColorMod(red, 255, 255, 255);
        SDL_SetTextureBlendMode(seeThrough, SDL_BLENDMODE_ADD);
        const SDL_Rect part{2, 2, 4, 4};
        const SDL_Rect stretched{0, 30, 64, 18};
        SDL_RenderCopy(renderer, seeThrough, &part, &stretched);
        SDL_SetTextureBlendMode(seeThrough, SDL_BLENDMODE_BLEND);
        const SDL_Point corner{0, 0};
        SDL_RenderCopyEx(renderer, seeThrough, nullptr, &stretched, 10.0, &corner, SDL_FLIP_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    };
    scene();
    const std::vector<Uint32> straight = Pixels();

    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderClear(renderer);
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));
    EXPECT_EQ(straight, Pixels());

    // The same frame again is not drawn, and the target still holds it.
    EXPECT_FALSE(RecordedFrame(scene));
    EXPECT_EQ(straight, Pixels());
    // The modulation it ended with is the one it set last.
    Uint8 alpha = 0;
    SDL_GetTextureAlphaMod(red, &alpha);
    EXPECT_EQ(100, alpha);
    SDL_DestroyTexture(red);
    SDL_DestroyTexture(seeThrough);
}

TEST_F(FrameRecorder, ACallThatSeesOrChangesKeptDrawingComesAfterIt)
{
    // Pixels as RGBA32 words on a little-endian machine: A B G R from the top byte down.
    const std::vector<Uint32> red(16, 0xFF0000FF), blue(16, 0xFFFF0000);
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 4, 4);
    SDL_Texture* other = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 4, 4);
    auto frame = [&](const std::function<void()>& after) {
        return RecordedFrame([&] {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, picture, nullptr, nullptr);
            after();
        });
    };
    struct Case
    {
        const char* what;
        std::function<void()> after;
        Uint32 expected; // the frame's pixel at the end
    };
    const std::vector<Case> cases = {
        // The copy shows the picture as it was when the copy was made.
        {"an upload of the copied texture", [&] { SDL_UpdateTexture(picture, nullptr, blue.data(), 16); },
         0xFF0000FF},
        {"drawing into the copied texture",
         [&] {
             SDL_SetRenderTarget(renderer, picture);
             SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
             SDL_RenderClear(renderer);
             SDL_SetRenderTarget(renderer, target);
         },
         0xFF0000FF},
        // A draw call the recorder does not keep lands on top of the kept ones.
        {"a filled rectangle",
         [&] {
             SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
             SDL_RenderFillRect(renderer, nullptr);
         },
         0xFF00FF00},
        {"a texture drawn into elsewhere", [&] {
             SDL_SetRenderTarget(renderer, other);
             SDL_RenderClear(renderer);
             SDL_SetRenderTarget(renderer, target);
         },
         0xFF0000FF},
    };
    for (const Case& c : cases)
    {
        SDL_UpdateTexture(picture, nullptr, red.data(), 16);
        EXPECT_TRUE(frame(c.after)) << c.what;
        EXPECT_EQ(c.expected, Pixels()[kW * 10 + 10]) << c.what;
    }

    // Reading back in the middle of a frame sees the kept drawing.
    Uint32 seen = 0;
    frame([&] {
        const SDL_Rect one{10, 10, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &seen, 4);
    });
    EXPECT_EQ(0xFF0000FFu, seen);

    // Destroying a copied texture in the middle of a frame draws the copy first.
    SDL_Texture* passing = MakeSolidTexture(renderer, 4, 4, SDL_Color{0, 0, 255, 255});
    EXPECT_TRUE(RecordedFrame([&] {
        SDL_RenderCopy(renderer, passing, nullptr, nullptr);
        SDL_DestroyTexture(passing);
    }));
    EXPECT_EQ(0xFFFF0000u, Pixels()[kW * 10 + 10]);
    SDL_DestroyTexture(other);
    SDL_DestroyTexture(picture);
}

TEST_F(FrameRecorder, OnlyTheRecordedTargetAndThreadAreKept)
{
    SDL_Texture* picture = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 255});
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    const TFrameRecorderHooks hooks;
    recorder.Begin(renderer, target);
    EXPECT_TRUE(hooks.Keeps(renderer));
    SDL_SetRenderTarget(renderer, nullptr);
    EXPECT_FALSE(hooks.Keeps(renderer)); // the window is not the recorded target
    SDL_SetRenderTarget(renderer, target);
    bool keptElsewhere = true;
    std::thread other([&] { keptElsewhere = hooks.Keeps(renderer); });
    other.join();
    EXPECT_FALSE(keptElsewhere);
    recorder.Finish();
    EXPECT_FALSE(hooks.Keeps(renderer)); // no recording after Finish
    SDL_DestroyTexture(picture);
}

TEST_F(FrameRecorder, AFrameThatChangesInPlacesIsDrawnAgainOnlyThere)
{
    SDL_Texture* background = MakeSolidTexture(renderer, 8, 8, SDL_Color{0, 0, 255, 255});
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 255});
    SDL_Rect spotAt{8, 8, 10, 10};
    double angle = 0.0;
    auto scene = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_RenderCopyEx(renderer, spot, nullptr, &spotAt, angle, nullptr, SDL_FLIP_NONE);
    };
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));

    // A marker the recorder does not know of, away from the spot: a frame drawn only where the spot
    // was and is leaves it; a frame drawn whole covers it.
    const SDL_Point marker{56, 40};
    const Uint32 green = 0xFF00FF00;
    auto mark = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
        const SDL_Rect dot{marker.x, marker.y, 1, 1};
        __real_SDL_RenderFillRect(renderer, &dot);
    };
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool markerStays;
    };
    const std::vector<Case> cases = {
        {"the spot moved", [&] { spotAt = SDL_Rect{28, 18, 10, 10}; }, true},
        {"the spot turned", [&] { angle = 45.0; }, true},
        {"the spot's pixels changed",
         [&] {
             const std::vector<Uint32> white(16, 0xFFFFFFFF);
             SDL_UpdateTexture(spot, nullptr, white.data(), 16);
         },
         true},
        {"the background's pixels changed",
         [&] {
             const std::vector<Uint32> grey(64, 0xFF808080);
             SDL_UpdateTexture(background, nullptr, grey.data(), 32);
         },
         false},
        {"the spot moved off the target", [&] { spotAt = SDL_Rect{-40, -40, 10, 10}; }, true},
    };
    for (const Case& c : cases)
    {
        mark();
        c.change();
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene)) << c.what;
        std::vector<Uint32> seen = Pixels();
        const size_t markerAt = static_cast<size_t>(marker.y * kW + marker.x);
        EXPECT_EQ(c.markerStays ? green : expected[markerAt], seen[markerAt]) << c.what;
        seen[markerAt] = expected[markerAt];
        EXPECT_EQ(expected, seen) << c.what << ": everywhere else the frame's own picture";
    }

    // A change that cannot be seen draws nothing.
    spotAt = SDL_Rect{-60, -60, 10, 10};
    EXPECT_FALSE(RecordedFrame(scene));
    SDL_DestroyTexture(background);
    SDL_DestroyTexture(spot);
}

TEST_F(FrameRecorder, OneToOneCopiesDrawnInPlacesGiveThePixelsOfDrawingThemWhole)
{
    // A 16 x 12 picture of many colours and alphas, and a see-through spot that moves over its copy.
    std::vector<Uint32> pixels(16 * 12);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (static_cast<Uint32>(i) + 3) * 2654435761u;
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 16, 12);
    SDL_UpdateTexture(picture, nullptr, pixels.data(), 16 * 4);
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 120});
    SDL_SetTextureBlendMode(spot, SDL_BLENDMODE_BLEND);
    struct Case
    {
        const char* what;
        SDL_BlendMode blend;
        SDL_ScaleMode scale;
        SDL_Rect source, destination;
        bool wholeTexture = false; // copied without a source rectangle
    };
    const Case cases[] = {
        {"blended", SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear, {2, 1, 12, 10}, {20, 8, 12, 10}},
        {"opaque", SDL_BLENDMODE_NONE, SDL_ScaleModeNearest, {0, 0, 16, 12}, {30, 20, 16, 12}},
        {"the whole texture, blended", SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear, {}, {30, 20, 16, 12}, true},
        // (SDL stretches what lies inside the texture over the whole destination.)
        {"a source over the texture's edge", SDL_BLENDMODE_NONE, SDL_ScaleModeNearest, {0, 0, 24, 18},
         {10, 10, 24, 18}},
        {"a source over the edge, blended", SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear, {0, 0, 20, 14},
         {10, 10, 20, 14}},
    };
    for (const Case& c : cases)
    {
        SDL_SetTextureBlendMode(picture, c.blend);
        SDL_SetTextureScaleMode(picture, c.scale);
        SDL_Rect spotAt{0, 0, 6, 6};
        auto scene = [&] {
            SDL_SetRenderDrawColor(renderer, 40, 80, 120, 255);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, picture, c.wholeTexture ? nullptr : &c.source, &c.destination);
            SDL_RenderCopy(renderer, spot, nullptr, &spotAt);
        };
        TFrameRecorder::Instance().RedrawNext();
        EXPECT_TRUE(RecordedFrame(scene)) << c.what;
        spotAt = SDL_Rect{c.destination.x + 3, c.destination.y + 2, 6, 6};
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene)) << c.what;
        EXPECT_FALSE(TFrameRecorder::Instance().ChangedAreas().empty()) << c.what << ": drawn in places";
        EXPECT_EQ(expected, Pixels()) << c.what;
    }
    SDL_DestroyTexture(picture);
    SDL_DestroyTexture(spot);
}

// A full-screen picture over the rest (a win presentation) copied one to one, after a copy that only
// SDL can draw (turned): the picture is drawn over all of its place, whichever way each copy is drawn,
// whole, when the picture changes and when something under it does.
TEST_F(FrameRecorder, APictureCopiedOneToOneAfterATurnedCopyCoversAllOfItsPlace)
{
    SDL_Texture* disc = MakePatternTexture();
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 255});
    // Two frames of the picture, nearly opaque (alpha 240), each a texture of its own.
    auto frameOfPicture = [&](Uint32 seed) {
        std::vector<Uint32> pixels(56 * 40);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xF0000000u | ((static_cast<Uint32>(i) + seed) * 2654435761u >> 8);
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 56, 40);
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 56 * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    };
    SDL_Texture* pictures[] = {frameOfPicture(1), frameOfPicture(7)};
    SDL_Texture* picture = pictures[0];
    SDL_Rect spotAt{40, 30, 4, 4};
    auto scene = [&] {
        SDL_SetRenderDrawColor(renderer, 40, 80, 120, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect turned{2, 2, 16, 12};
        SDL_RenderCopyEx(renderer, disc, nullptr, &turned, 20.0, nullptr, SDL_FLIP_NONE);
        SDL_RenderCopy(renderer, spot, nullptr, &spotAt);
        const SDL_Rect place{4, 4, 56, 40};
        SDL_RenderCopy(renderer, picture, nullptr, &place);
    };
    const struct Step
    {
        const char* what;
        int picture;
        SDL_Rect spot;
    } steps[] = {
        {"drawn whole", 0, {40, 30, 4, 4}},
        {"the picture's next frame", 1, {40, 30, 4, 4}},
        {"something under it moved", 1, {30, 20, 4, 4}},
        {"both", 0, {44, 36, 4, 4}},
    };
    TFrameRecorder::Instance().RedrawNext();
    for (const Step& step : steps)
    {
        picture = pictures[step.picture];
        spotAt = step.spot;
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene)) << step.what;
        EXPECT_EQ(expected, Pixels()) << step.what;
    }
    for (SDL_Texture* texture : {disc, spot, pictures[0], pictures[1]})
        SDL_DestroyTexture(texture);
}

// A large picture replaced at its place by another of its size (the next frame of a full-screen
// animation) is drawn again only where the two differ, whatever else the copies share; a picture of
// another size, or one drawn stretched, is drawn again wherever it lies.
TEST_F(FrameRecorder, APictureReplacedByOneOfItsSizeIsDrawnAgainOnlyWhereTheyDiffer)
{
    const int w = 300, h = 200, pw = 256, ph = 160;
    SDL_Texture* big = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    ASSERT_NE(big, nullptr);
    // A nearly opaque picture of many colours, made from a surface as pictures are loaded; `band`
    // (when given) of it in other colours.
    auto picture = [&](Uint32 seed, const SDL_Rect* band, int width, int height) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const SDL_Point at{x, y};
                const bool inBand = band && SDL_PointInRect(&at, band);
                const Uint32 colour = (static_cast<Uint32>(y * width + x) + (inBand ? seed : 1u)) * 2654435761u >> 8;
                static_cast<Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x] = 0xF0000000u | colour;
            }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    };
    const SDL_Rect band{20, 70, 200, 30};
    SDL_Texture* first = picture(1, nullptr, pw, ph);
    SDL_Texture* sameAgain = picture(1, nullptr, pw, ph);
    SDL_Texture* banded = picture(5, &band, pw, ph);
    SDL_Texture* smaller = picture(5, &band, pw - 16, ph);
    SDL_Texture* under = MakePatternTexture();
    ASSERT_TRUE(first && sameAgain && banded && smaller && under);
    const SDL_Rect place{30, 20, pw, ph};
    SDL_Texture* shown = first;
    SDL_Rect shownAt = place;
    auto scene = [&] {
        SDL_SetRenderDrawColor(renderer, 40, 80, 120, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect below{10, 10, 120, 90};
        SDL_RenderCopy(renderer, under, nullptr, &below);
        SDL_RenderCopy(renderer, shown, nullptr, &shownAt);
    };
    auto pixels = [&] {
        std::vector<Uint32> all(static_cast<size_t>(w) * h);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, all.data(), w * 4);
        return all;
    };
    const SDL_Rect bandOnScreen{place.x + band.x, place.y + band.y, band.w, band.h};
    const struct Step
    {
        const char* what;
        SDL_Texture* picture;
        SDL_Rect at;
        bool drawn;
        const SDL_Rect* within; // the changed places lie inside (null: wherever the picture lies)
    } steps[] = {
        {"a picture of the same pixels", sameAgain, place, false, nullptr},
        {"the same picture but a band", banded, place, true, &bandOnScreen},
        {"back", first, place, true, &bandOnScreen},
        {"a picture of another size", smaller, SDL_Rect{place.x, place.y, pw - 16, ph}, true, nullptr},
        {"stretched", banded, SDL_Rect{place.x, place.y, pw, ph + 2}, true, nullptr},
    };
    SDL_SetRenderTarget(renderer, big);
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    recorder.RedrawNext();
    recorder.Begin(renderer, big);
    scene();
    EXPECT_TRUE(recorder.Finish());
    for (const Step& step : steps)
    {
        SDL_Texture* other = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
        shown = step.picture;
        shownAt = step.at;
        SDL_SetRenderTarget(renderer, other);
        scene();
        const std::vector<Uint32> expected = pixels();
        SDL_SetRenderTarget(renderer, big);
        SDL_DestroyTexture(other);
        recorder.Begin(renderer, big);
        scene();
        EXPECT_EQ(recorder.Finish(), step.drawn) << step.what;
        EXPECT_EQ(expected, pixels()) << step.what;
        if (!step.drawn)
            continue;
        const std::vector<SDL_Rect>& areas = recorder.ChangedAreas();
        ASSERT_FALSE(areas.empty()) << step.what << ": drawn in places";
        SDL_Rect all = areas.front();
        for (const SDL_Rect& area : areas)
            SDL_UnionRect(&all, &area, &all);
        const std::string changed = std::string(step.what) + ": changed " + std::to_string(all.x) + "," +
                                    std::to_string(all.y) + " " + std::to_string(all.w) + "x" + std::to_string(all.h);
        if (step.within)
        {
            // The tiles of 64 pixels the band lies in, a pixel more each way.
            const SDL_Rect tiles{place.x - 1, place.y + 64 - 1, pw + 2, 64 + 2};
            SDL_Rect inside;
            EXPECT_TRUE(SDL_IntersectRect(&all, &tiles, &inside) && SDL_RectEquals(&inside, &all)) << changed;
            EXPECT_TRUE(SDL_IntersectRect(&all, step.within, &inside) && SDL_RectEquals(&inside, step.within))
                << changed;
        }
        else
        {
            SDL_Rect inside;
            EXPECT_TRUE(SDL_IntersectRect(&all, &step.at, &inside) && SDL_RectEquals(&inside, &step.at)) << changed;
        }
    }
    SDL_SetRenderTarget(renderer, target);
    for (SDL_Texture* texture : {first, sameAgain, banded, smaller, under, big})
        SDL_DestroyTexture(texture);
}

TEST_F(FrameRecorder, ChangesFarApartAreDrawnApart)
{
    SDL_Texture* background = MakeSolidTexture(renderer, 8, 8, SDL_Color{0, 0, 255, 255});
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 255});
    SDL_Rect left{2, 2, 6, 6}, right{54, 38, 6, 6};
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_RenderCopy(renderer, spot, nullptr, &left);
        SDL_RenderCopy(renderer, spot, nullptr, &right);
    };
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));

    // Between the two spots, a marker the recorder does not know of.
    const SDL_Point marker{32, 24};
    Mark(marker);
    left.x += 1;
    right.y -= 1;
    const std::vector<Uint32> expected = DrawnStraight(scene);
    EXPECT_TRUE(RecordedFrame(scene));
    ExpectDrawnAroundMarker(expected, marker);
    const std::vector<SDL_Rect>& areas = TFrameRecorder::Instance().ChangedAreas();
    ASSERT_EQ(2u, areas.size());
    for (const SDL_Rect& area : areas)
        EXPECT_FALSE(SDL_PointInRect(&marker, &area));

    // Overlapping places are one area.
    left.x += 1;
    EXPECT_TRUE(RecordedFrame(scene));
    ASSERT_EQ(1u, TFrameRecorder::Instance().ChangedAreas().size());
    const SDL_Rect joined{3, 2, 7, 6}; // the spot's place before and now
    EXPECT_TRUE(SDL_RectEquals(&joined, &TFrameRecorder::Instance().ChangedAreas()[0]));
    SDL_DestroyTexture(background);
    SDL_DestroyTexture(spot);
}

TEST_F(FrameRecorder, ALargeChangeAndASmallOneBesideItStayApart)
{
    // A video picture and a small animation at its corner change in the same frame: the rectangle
    // around both is hardly larger than the two in proportion, but holds many pixels that did not
    // change, and every copy there would be drawn again.
    UseTarget(500, 320, SDL_PIXELFORMAT_RGB888);
    SDL_Texture* background = MakeSolidTexture(renderer, 8, 8, SDL_Color{0, 0, 255, 255});
    SDL_Texture* picture = MakePatternTexture();
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 255});
    SDL_Rect large{4, 4, 400, 300}, small{410, 4, 80, 40};
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_RenderCopy(renderer, picture, nullptr, &large);
        SDL_RenderCopy(renderer, spot, nullptr, &small);
    };
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));

    // Below the small change, beside the large one: a marker the recorder does not know of.
    const SDL_Point marker{450, 200};
    Mark(marker);
    large.x += 1;
    small.x += 1;
    const std::vector<Uint32> expected = DrawnStraight(scene);
    EXPECT_TRUE(RecordedFrame(scene));
    ExpectDrawnAroundMarker(expected, marker);
    const std::vector<SDL_Rect>& areas = TFrameRecorder::Instance().ChangedAreas();
    ASSERT_EQ(2u, areas.size());
    SDL_Rect joint;
    SDL_UnionRect(&areas[0], &areas[1], &joint);
    const int64_t apart = int64_t{areas[0].w} * areas[0].h + int64_t{areas[1].w} * areas[1].h;
    const int64_t jointArea = int64_t{joint.w} * joint.h;
    EXPECT_LE(jointArea * 4, apart * 5) << "a quarter more at most: apart for their excess alone";
    EXPECT_GT(jointArea - apart, TFrameRecorder::kMostJoinedExcess);
    SDL_DestroyTexture(background);
    SDL_DestroyTexture(picture);
    SDL_DestroyTexture(spot);
}

TEST_F(FrameRecorder, ManyChangesFarApartStayApartBeyondTheMostAreas)
{
    // Ten spots along the top and bottom edges move at once (the tiles of an animation's frame, a
    // counter's digit, a video picture): more places than a frame is drawn in. Neighbours are joined;
    // what lies between the rows is not drawn again.
    SDL_Texture* background = MakeSolidTexture(renderer, 8, 8, SDL_Color{0, 0, 255, 255});
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 255});
    std::vector<SDL_Rect> spots;
    for (int y : {2, 40})
        for (int x = 2; x < kW - 8; x += 12)
            spots.push_back(SDL_Rect{x, y, 6, 6});
    ASSERT_GT(spots.size(), TFrameRecorder::kMostAreas);
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        for (const SDL_Rect& at : spots)
            SDL_RenderCopy(renderer, spot, nullptr, &at);
    };
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));

    // Between the rows, a marker the recorder does not know of.
    const SDL_Point marker{32, 24};
    Mark(marker);
    for (SDL_Rect& at : spots)
        at.x += 1;
    const std::vector<Uint32> expected = DrawnStraight(scene);
    EXPECT_TRUE(RecordedFrame(scene));
    ExpectDrawnAroundMarker(expected, marker);
    const std::vector<SDL_Rect>& areas = TFrameRecorder::Instance().ChangedAreas();
    EXPECT_LE(areas.size(), TFrameRecorder::kMostAreas);
    for (const SDL_Rect& area : areas)
    {
        EXPECT_FALSE(SDL_PointInRect(&marker, &area));
        // Each area lies in one row of spots.
        EXPECT_LE(area.h, 6);
    }
    // Every spot's place before and now lies in an area.
    for (const SDL_Rect& at : spots)
    {
        const SDL_Point corners[2] = {{at.x - 1, at.y}, {at.x + at.w - 1, at.y + at.h - 1}};
        for (const SDL_Point& corner : corners)
            EXPECT_TRUE(std::any_of(areas.begin(), areas.end(),
                                    [&](const SDL_Rect& area) { return SDL_PointInRect(&corner, &area); }));
    }
    SDL_DestroyTexture(background);
    SDL_DestroyTexture(spot);
}

TEST_F(FrameRecorder, DrawingIntoAnotherTextureInTheMiddleOfAFrameLeavesTheFrameWhole)
{
    // A panel that builds its layer while the frame is drawn, as a turning disc does: the layer
    // changes every frame, the rest of the picture not.
    SDL_Texture* background = MakeSolidTexture(renderer, 8, 8, SDL_Color{0, 0, 255, 255});
    SDL_Texture* other = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 255, 0, 255});
    SDL_Texture* layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 8, 8);
    Uint8 shade = 0;
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_Texture* drawingInto = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, layer);
        SDL_SetRenderDrawColor(renderer, shade, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderTarget(renderer, drawingInto);
        const SDL_Rect layerAt{4, 4, 8, 8}, otherAt{40, 30, 10, 10};
        SDL_RenderCopy(renderer, layer, nullptr, &layerAt);
        SDL_RenderCopy(renderer, other, nullptr, &otherAt);
    };
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));
    for (shade = 50; shade <= 150; shade += 50)
    {
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene));
        EXPECT_EQ(expected, Pixels()) << "shade " << int(shade);
        EXPECT_EQ(1u, TFrameRecorder::Instance().ChangedAreas().size()) << "only the layer's place is drawn again";
    }
    SDL_DestroyTexture(layer);
    SDL_DestroyTexture(other);
    SDL_DestroyTexture(background);
}

TEST_F(FrameRecorder, FirstCallsThatStayTheSameAreDrawnOnceAndCopiedWhereTheFrameChanges)
{
    // Under the moving spot: a clear, a stretched, smoothed background and a see-through veil, the
    // kinds of drawing whose pixels a copy must give back exactly.
    SDL_Texture* background = MakePatternTexture();
    SDL_Texture* veil = MakeSolidTexture(renderer, 4, 4, SDL_Color{0, 200, 100, 90});
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 200});
    SDL_Rect spotAt{4, 4, 9, 7};
    auto scene = [&] {
        SDL_SetRenderDrawColor(renderer, 10, 20, 30, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        const SDL_Rect veilAt{8, 6, 40, 30};
        SDL_RenderCopy(renderer, veil, nullptr, &veilAt);
        SDL_RenderCopyEx(renderer, spot, nullptr, &spotAt, 15.0, nullptr, SDL_FLIP_NONE);
    };
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    recorder.RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));
    struct Step
    {
        const char* what;
        std::function<void()> change;
        size_t underlaid;
    };
    const std::vector<Step> steps = {
        {"the spot moved: its first calls are drawn into the underlay", [&] { spotAt.x += 7; }, 0},
        {"the spot moved again: they are copied from it", [&] { spotAt.y += 5; }, 3},
        {"and again", [&] { spotAt.x += 11; }, 3},
        {"the veil's colour changed: drawn again, into an underlay of the two calls before it",
         [&] { SDL_SetTextureAlphaMod(veil, 200); }, 0},
        {"the spot moved: the shorter underlay still serves", [&] { spotAt.x -= 20; }, 2},
    };
    std::vector<Step> all = steps;
    // Frames that keep the veil the same: the shorter underlay serves until enough of them came in a
    // row, then it grows to take the veil in.
    for (size_t frame = 1; frame < TFrameRecorder::kLongerUnderlayFrames; ++frame)
        all.push_back(
            {"the veil stays: the shorter underlay serves", [&, frame] { spotAt.y += frame % 2 ? 3 : -3; }, 2});
    all.push_back({"the longer one", [&] { spotAt.x += 2; }, 3});
    // The veil changes every third frame from now on: the underlay is made again without it, and
    // never takes it in between its changes (each time to be drawn again whole).
    for (int frame = 0; frame < 12; ++frame)
        all.push_back({frame == 0 ? "the veil changes every third frame: made again without it"
                                  : "the veil changes every third frame: the shorter underlay serves",
                       [&, frame] {
                           spotAt.x += frame % 2 ? 1 : -1;
                           if (frame % 3 == 0)
                               SDL_SetTextureAlphaMod(veil, static_cast<Uint8>(100 + frame));
                       },
                       frame == 0 ? 0u : 2u});
    for (const Step& step : all)
    {
        step.change();
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene)) << step.what;
        EXPECT_FALSE(recorder.ChangedAreas().empty()) << step.what;
        EXPECT_EQ(step.underlaid, recorder.UnderlaidCalls()) << step.what;
        EXPECT_EQ(expected, Pixels()) << step.what;
    }
    SDL_DestroyTexture(spot);
    SDL_DestroyTexture(veil);
    SDL_DestroyTexture(background);
}

namespace
{
// A picture made from a surface, as the program loads its artwork: each pixel from `pixelAt`.
SDL_Texture* MakeSurfaceTexture(SDL_Renderer* renderer, int w, int h,
                                const std::function<Uint32(const SDL_PixelFormat*, int, int)>& pixelAt)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] = pixelAt(surface->format, x, y);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// See-through but for a disc of `radius` about its centre.
SDL_Texture* MakeDiscTexture(SDL_Renderer* renderer, int side, double radius, SDL_Color color)
{
    return MakeSurfaceTexture(renderer, side, side, [&](const SDL_PixelFormat* format, int x, int y) {
        const double d = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0);
        return SDL_MapRGBA(format, color.r, color.g, color.b, d <= radius ? color.a : 0);
    });
}
} // namespace

TEST_F(FrameRecorder, ATurningLayerIsDrawnAgainOnlyAroundItsVisiblePixels)
{
    // A statistics disc in small: a layer, rebuilt now and then from a disc and a pillar turned
    // about the middle, turning over a patterned background; a see-through veil modulating what
    // lies under it; a picture with nothing visible in it.
    SDL_Texture* background = MakePatternTexture();
    SDL_Texture* disc = MakeDiscTexture(renderer, 8, 2.5, SDL_Color{0, 0, 200, 255});
    SDL_Texture* pillar = MakeSolidTexture(renderer, 2, 6, SDL_Color{250, 200, 0, 230});
    SDL_Texture* veil = MakeDiscTexture(renderer, 8, 3.0, SDL_Color{128, 255, 128, 255});
    SDL_Texture* invisible = MakeDiscTexture(renderer, 8, 0.0, SDL_Color{255, 255, 255, 255});
    SDL_Texture* layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 30, 30);
    SDL_SetTextureScaleMode(layer, SDL_ScaleModeLinear);
    const SDL_Rect layerAt{4, 4, 30, 30};
    double turn = 0.0, pillarAngle = 0.0;
    SDL_Rect veilAt{44, 4, 16, 16}, invisibleAt{40, 30, 20, 10};
    auto buildLayer = [&] {
        SDL_Texture* drawingInto = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, layer);
        SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        const SDL_Rect pillarAt{14, 9, 2, 6};
        const SDL_Point foot{1, 6};
        SDL_RenderCopyEx(renderer, pillar, nullptr, &pillarAt, pillarAngle, &foot, SDL_FLIP_NONE);
        const SDL_Rect discAt{5, 5, 20, 20};
        SDL_RenderCopy(renderer, disc, nullptr, &discAt);
        SDL_SetRenderTarget(renderer, drawingInto);
        SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    };
    buildLayer();
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_RenderCopyEx(renderer, layer, nullptr, &layerAt, turn, nullptr, SDL_FLIP_NONE);
        SDL_SetTextureBlendMode(veil, SDL_BLENDMODE_MOD);
        SDL_RenderCopy(renderer, veil, nullptr, &veilAt);
        SDL_RenderCopy(renderer, invisible, nullptr, &invisibleAt);
    };
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    recorder.RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));

    // A marker in a corner of the layer's place, outside the square around the disc the layer's
    // pixels stay in as it turns: a frame drawn only around them leaves it.
    const SDL_Point marker{3, 34};
    const size_t markerAt = static_cast<size_t>(marker.y * kW + marker.x);
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool markerStays;
    };
    const std::vector<Step> steps = {
        {"the layer turned", [&] { turn += 7.0; }, true},
        {"and turned again, much", [&] { turn += 40.0; }, true},
        {"the layer was built again with its pillar turned", [&] {
             pillarAngle += 30.0;
             buildLayer();
         }, true},
        {"both", [&] {
             pillarAngle += 100.0;
             buildLayer();
             turn += 1.0;
         }, true},
        {"the modulating veil moved: all of its square is drawn again", [&] { veilAt.x -= 3; }, true},
        {"the layer turned and the invisible picture moved", [&] {
             turn += 3.0;
             invisibleAt.x -= 37;
         }, true},
    };
    for (const Step& step : steps)
    {
        SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
        const SDL_Rect dot{marker.x, marker.y, 1, 1};
        __real_SDL_RenderFillRect(renderer, &dot);
        step.change();
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene)) << step.what;
        EXPECT_FALSE(recorder.ChangedAreas().empty()) << step.what;
        std::vector<Uint32> seen = Pixels();
        EXPECT_EQ(step.markerStays ? 0xFF00FF00u : expected[markerAt], seen[markerAt]) << step.what;
        seen[markerAt] = expected[markerAt];
        EXPECT_EQ(expected, seen) << step.what << ": everywhere else the frame's own picture";
    }

    // A picture with nothing visible in it changes nothing where it goes.
    invisibleAt.y -= 20;
    EXPECT_FALSE(RecordedFrame(scene));
    SDL_DestroyTexture(layer);
    SDL_DestroyTexture(invisible);
    SDL_DestroyTexture(veil);
    SDL_DestroyTexture(pillar);
    SDL_DestroyTexture(disc);
    SDL_DestroyTexture(background);
}

// A large turning disc of many colours is drawn again only in bands around its circle: a mark in a
// corner of the square around it stays, and every other pixel is the one drawing the frame whole gives.
TEST_F(FrameRecorder, ALargeTurningDiscIsDrawnAgainOnlyInBandsAroundItsCircle)
{
    const int side = 200;
    SDL_Texture* big = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, side, side);
    SDL_Texture* background = MakePatternTexture();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 160, 160, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const bool inside = std::hypot(x + 0.5 - 80.0, y + 0.5 - 80.0) <= 70.0;
            static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] = SDL_MapRGBA(
                surface->format, Uint8(x * 7), Uint8(y * 5), Uint8((x ^ y) * 3), inside ? 255 : 0);
        }
    SDL_Texture* disc = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(disc, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(disc, SDL_ScaleModeLinear);
    // (Upright, the disc is a picture like any other: its reach is the square.)
    double turn = 1.0;
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        const SDL_Rect discAt{20, 20, 160, 160};
        SDL_RenderCopyEx(renderer, disc, nullptr, &discAt, turn, nullptr, SDL_FLIP_NONE);
    };
    auto pixels = [&] {
        std::vector<Uint32> all(side * side);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, all.data(), side * 4);
        return all;
    };
    auto frame = [&] {
        SDL_SetRenderTarget(renderer, big);
        TFrameRecorder::Instance().Begin(renderer, big);
        scene();
        return TFrameRecorder::Instance().Finish();
    };
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    recorder.RedrawNext();
    EXPECT_TRUE(frame());

    // In the square around the circle, a corner pixel none of the disc's pixels can reach.
    const SDL_Point marker{27, 27};
    const size_t markerAt = static_cast<size_t>(marker.y * side + marker.x);
    for (double step : {0.05, 0.3, 7.0, 45.0})
    {
        SDL_SetRenderTarget(renderer, big);
        SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
        const SDL_Rect dot{marker.x, marker.y, 1, 1};
        __real_SDL_RenderFillRect(renderer, &dot);
        turn += step;
        SDL_Texture* straight =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, side, side);
        SDL_SetRenderTarget(renderer, straight);
        scene();
        const std::vector<Uint32> expected = pixels();
        SDL_DestroyTexture(straight);

        EXPECT_TRUE(frame()) << step;
        ASSERT_EQ(1u, recorder.ChangedAreas().size()) << step;
        const SDL_Rect changed = recorder.ChangedAreas()[0];
        EXPECT_TRUE(SDL_PointInRect(&marker, &changed)) << step << ": the corner lies in the changed square";
        std::vector<Uint32> seen = pixels();
        EXPECT_EQ(0xFF00FF00u, seen[markerAt]) << step << ": and is not drawn again";
        seen[markerAt] = expected[markerAt];
        EXPECT_EQ(expected, seen) << step << ": everywhere else the frame's own picture";
    }
    SDL_SetRenderTarget(renderer, target);
    SDL_DestroyTexture(disc);
    SDL_DestroyTexture(background);
    SDL_DestroyTexture(big);
}

TEST_F(FrameRecorder, AFrameOverAChangingPictureLeavesItsWindowAlone)
{
    // A video picture under a frame whose window shows it, as the camera's picture sits in its panel:
    // a small picture stretched over its place, or one of the place's size in the target's format
    // copied one to one (which the recorder may hand to GL as a move of its pixels).
    struct Case
    {
        const char* what;
        Uint32 format;
        SDL_TextureAccess access;
        int w, h;
        SDL_ScaleMode scale;
        bool oneToOne;
    };
    const Case cases[] = {
        {"stretched", SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 8, 6, SDL_ScaleModeLinear, false},
        {"one to one", SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 42, 30, SDL_ScaleModeNearest, true},
    };
    SDL_Texture* background = MakePatternTexture();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 12, 10, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool border = x < 2 || x >= 10 || y < 2 || y >= 8;
            static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] =
                SDL_MapRGBA(surface->format, Uint8(20 * x), 90, Uint8(25 * y), border ? 230 : 0);
        }
    SDL_Texture* frame = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(frame, SDL_ScaleModeLinear);
    SDL_SetTextureAlphaMod(frame, 200);
    for (const Case& c : cases)
    {
        SDL_Texture* video = SDL_CreateTexture(renderer, c.format, c.access, c.w, c.h);
        SDL_SetTextureScaleMode(video, c.scale);
        SDL_SetTextureBlendMode(video, c.oneToOne ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        auto scene = [&] {
            SDL_RenderCopy(renderer, background, nullptr, nullptr);
            // (The one-to-one picture is a column wider than its place, as the player makes it.)
            const SDL_Rect videoAt{10, 8, 40, 30}, shown{0, 0, 40, 30}, frameAt{5, 3, 50, 40};
            SDL_RenderCopy(renderer, video, c.oneToOne ? &shown : nullptr, &videoAt);
            SDL_RenderCopy(renderer, frame, nullptr, &frameAt);
        };
        auto showPicture = [&](Uint32 seed) {
            std::vector<Uint32> picture(c.w * c.h);
            for (size_t i = 0; i < picture.size(); ++i)
                picture[i] = 0xFF000000u | ((static_cast<Uint32>(i) + seed) * 2246822519u >> 8);
            SDL_UpdateTexture(video, nullptr, picture.data(), c.w * 4);
        };
        showPicture(0);
        TFrameRecorder::Instance().RedrawNext();
        EXPECT_TRUE(RecordedFrame(scene)) << c.what;
        for (Uint32 seed = 1; seed <= 3; ++seed)
        {
            showPicture(seed);
            const std::vector<Uint32> expected = DrawnStraight(scene);
            EXPECT_TRUE(RecordedFrame(scene)) << c.what << ", picture " << seed;
            EXPECT_EQ(1u, TFrameRecorder::Instance().ChangedAreas().size()) << c.what << ", picture " << seed;
            EXPECT_EQ(expected, Pixels()) << c.what << ", picture " << seed;
        }
        SDL_DestroyTexture(video);
    }
    SDL_DestroyTexture(frame);
    SDL_DestroyTexture(background);
}

TEST_F(FrameRecorder, DrawingIntoALayerGivesThePixelsOfDrawingItWhole)
{
    // A layer built from a disc stretched over all of it and a turned pillar, drawn through the
    // recorder (which clips each copy to where it can change pixels) and straight into SDL.
    SDL_Texture* disc = MakeDiscTexture(renderer, 8, 2.5, SDL_Color{0, 0, 200, 255});
    SDL_Texture* pillar = MakeSolidTexture(renderer, 2, 6, SDL_Color{250, 200, 0, 230});
    auto build = [&](bool straight, const SDL_Rect* clip) {
        SDL_Texture* layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 30, 30);
        SDL_SetRenderTarget(renderer, layer);
        SDL_SetRenderDrawColor(renderer, 40, 0, 0, 0);
        SDL_RenderClear(renderer);
        __real_SDL_RenderSetClipRect(renderer, clip);
        const SDL_Rect discAt{0, 0, 30, 30}, pillarAt{14, 3, 2, 12};
        const SDL_Point foot{1, 12};
        if (straight)
        {
            __real_SDL_RenderCopy(renderer, disc, nullptr, &discAt);
            __real_SDL_RenderCopyEx(renderer, pillar, nullptr, &pillarAt, 33.0, &foot, SDL_FLIP_NONE);
        }
        else
        {
            SDL_RenderCopy(renderer, disc, nullptr, &discAt);
            SDL_RenderCopyEx(renderer, pillar, nullptr, &pillarAt, 33.0, &foot, SDL_FLIP_NONE);
        }
        SDL_Rect after{0, 0, 0, 0};
        SDL_RenderGetClipRect(renderer, &after);
        EXPECT_EQ(clip != nullptr, SDL_RenderIsClipEnabled(renderer) == SDL_TRUE) << "the clip is given back";
        if (clip)
        {
            EXPECT_TRUE(SDL_RectEquals(clip, &after));
        }
        std::vector<Uint32> pixels(30 * 30);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), 30 * 4);
        __real_SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderTarget(renderer, target);
        SDL_DestroyTexture(layer);
        return pixels;
    };
    EXPECT_EQ(build(true, nullptr), build(false, nullptr));
    const SDL_Rect clip{3, 12, 20, 9};
    EXPECT_EQ(build(true, &clip), build(false, &clip));
    SDL_DestroyTexture(pillar);
    SDL_DestroyTexture(disc);
}

TEST_F(FrameRecorder, ALayerBuiltAroundAnotherLayerIsFollowedWhole)
{
    // A bar's layer of a format the renderer cannot draw into (SDL draws into a stand-in), whose
    // cells are drawn one by one, each number built in a layer of its own on the way: the target
    // is saved, the number's layer drawn, the saved target set again.
    SDL_Texture* cell = MakeSolidTexture(renderer, 4, 4, SDL_Color{200, 0, 0, 255});
    SDL_Texture* digit = MakeSolidTexture(renderer, 2, 2, SDL_Color{0, 220, 90, 255});
    SDL_Texture* bar = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 60, 20);
    SDL_SetTextureBlendMode(bar, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Texture*> numbers;
    SDL_SetRenderTarget(renderer, bar);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    for (int i = 0; i < 5; ++i)
    {
        const SDL_Rect cellAt{12 * i, 2, 10, 16}, numberAt{12 * i + 2, 6, 6, 8};
        SDL_RenderCopy(renderer, cell, nullptr, &cellAt);
        SDL_Texture* saved = SDL_GetRenderTarget(renderer);
        EXPECT_EQ(bar, saved) << "the target as it was set";
        numbers.push_back(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 6, 8));
        SDL_SetTextureBlendMode(numbers.back(), SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer, numbers.back());
        SDL_RenderClear(renderer);
        const SDL_Rect digitAt{1, 1, 4, 6};
        SDL_RenderCopy(renderer, digit, nullptr, &digitAt);
        SDL_SetRenderTarget(renderer, saved);
        SDL_RenderCopy(renderer, numbers.back(), nullptr, &numberAt);
    }
    SDL_SetRenderTarget(renderer, target);

    auto scene = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 40, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect barAt{2, 14, 60, 20};
        SDL_RenderCopy(renderer, bar, nullptr, &barAt);
    };
    const std::vector<Uint32> expected = DrawnStraight(scene);
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));
    EXPECT_EQ(expected, Pixels()) << "every cell and number of the layer";
    for (SDL_Texture* number : numbers)
        SDL_DestroyTexture(number);
    SDL_DestroyTexture(bar);
    SDL_DestroyTexture(digit);
    SDL_DestroyTexture(cell);
}

TEST_F(FrameRecorder, WhatALaterOpaqueCopyCoversIsNotDrawnAgain)
{
    // A picture that changes at every frame (a rolling counter) under a plate (a presentation's
    // caption band): what the plate covers shows the same whatever changes beneath it.
    SDL_Texture* background = MakePatternTexture();
    SDL_Texture* plate = MakePlate();
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 8, 8);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
    const SDL_Rect plateAt = kPlateAt;
    auto paint = [&](Uint32 seed) {
        std::vector<Uint32> pixels(64);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | ((static_cast<Uint32>(i) + seed) * 2246822519u >> 8);
        SDL_UpdateTexture(picture, nullptr, pixels.data(), 8 * 4);
    };
    struct Case
    {
        const char* what;
        SDL_Rect pictureAt;
        Uint8 plateAlpha;
        SDL_BlendMode plateBlend;
        bool drawn; // whether a changed picture changes the frame
    };
    const Case cases[] = {
        {"wholly under the plate", {16, 16, 8, 8}, 255, SDL_BLENDMODE_BLEND, false},
        {"under a plate one level short of opaque", {16, 16, 8, 8}, 254, SDL_BLENDMODE_BLEND, true},
        {"under a plate added", {16, 16, 8, 8}, 255, SDL_BLENDMODE_ADD, true},
        {"half out from under the plate", {44, 16, 8, 8}, 255, SDL_BLENDMODE_BLEND, true},
    };
    for (const Case& c : cases)
    {
        SDL_SetTextureAlphaMod(plate, c.plateAlpha);
        SDL_SetTextureBlendMode(plate, c.plateBlend);
        auto scene = [&] {
            SDL_RenderCopy(renderer, background, nullptr, nullptr);
            SDL_RenderCopy(renderer, picture, nullptr, &c.pictureAt);
            SDL_RenderCopy(renderer, plate, nullptr, &plateAt);
        };
        paint(0);
        TFrameRecorder::Instance().RedrawNext();
        EXPECT_TRUE(RecordedFrame(scene)) << c.what;
        for (Uint32 seed = 1; seed <= 2; ++seed)
        {
            paint(seed);
            const std::vector<Uint32> expected = DrawnStraight(scene);
            EXPECT_EQ(c.drawn, RecordedFrame(scene)) << c.what << ", picture " << seed;
            EXPECT_EQ(expected, Pixels()) << c.what << ", picture " << seed;
            if (c.plateAlpha != 255 || c.plateBlend != SDL_BLENDMODE_BLEND)
                continue;
            for (const SDL_Rect& area : TFrameRecorder::Instance().ChangedAreas())
                EXPECT_FALSE(SDL_HasIntersection(&area, &plateAt)) << c.what << ": drawn again under the plate";
        }
        // The plate turns see-through in the frame the picture changes: the picture shows again.
        paint(3);
        SDL_SetTextureAlphaMod(plate, 200);
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene)) << c.what;
        EXPECT_EQ(expected, Pixels()) << c.what << ", the plate see-through";
    }
    SDL_DestroyTexture(picture);
    SDL_DestroyTexture(plate);
    SDL_DestroyTexture(background);
}

TEST_F(FrameRecorder, DrawingIntoATextureWaitsUntilItsPixelsAreUsed)
{
    // A picture composed for each frame (a rolling counter's number) under a plate that covers it
    // (a jackpot win's presentation): composed only when the frame shows it.
    SDL_Texture* background = MakePatternTexture();
    SDL_Texture* plate = MakePlate();
    SDL_Texture* layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 16, 12);
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    int composed = 0;
    auto composeLater = [&](SDL_Texture* into, Uint8 shade) {
        TFrameRecorder::Instance().DrawLater(renderer, into, [this, &composed, into, shade] {
            ++composed;
            SDL_Texture* was = SDL_GetRenderTarget(renderer);
            SDL_SetRenderTarget(renderer, into);
            SDL_SetRenderDrawColor(renderer, shade, 255 - shade, 40, 200);
            SDL_RenderClear(renderer);
            SDL_SetRenderTarget(renderer, was);
        });
    };
    Uint8 shade = 0;
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        composeLater(layer, shade);
        const SDL_Rect layerAt{14, 12, 16, 12};
        SDL_RenderCopy(renderer, layer, nullptr, &layerAt);
        SDL_RenderCopy(renderer, plate, nullptr, &kPlateAt);
    };
    TFrameRecorder::Instance().RedrawNext();
    EXPECT_TRUE(RecordedFrame(scene));
    EXPECT_EQ(1, composed) << "a frame drawn whole draws it";
    for (shade = 50; shade <= 100; shade += 50)
    {
        const std::vector<Uint32> expected = DrawnStraight(scene);
        composed = 0;
        EXPECT_FALSE(RecordedFrame(scene)) << "shade " << int(shade);
        EXPECT_EQ(0, composed) << "covered, shade " << int(shade);
        EXPECT_EQ(expected, Pixels()) << "shade " << int(shade);
    }
    // The plate turns see-through: the picture is composed before its copy is drawn.
    SDL_SetTextureAlphaMod(plate, 200);
    shade = 150;
    const std::vector<Uint32> expected = DrawnStraight(scene);
    composed = 0;
    EXPECT_TRUE(RecordedFrame(scene));
    EXPECT_EQ(1, composed);
    EXPECT_EQ(expected, Pixels());

    // Reading the texture draws what waits; destroying it drops it.
    composed = 0;
    composeLater(layer, 10);
    SDL_SetRenderTarget(renderer, layer);
    Uint32 pixel = 0;
    const SDL_Rect corner{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer, &corner, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    SDL_SetRenderTarget(renderer, target);
    EXPECT_EQ(1, composed);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
    SDL_GetRGBA(pixel, format, &r, &g, &b, &a);
    SDL_FreeFormat(format);
    EXPECT_EQ(10, r);
    EXPECT_EQ(245, g);
    composeLater(layer, 20);
    SDL_DestroyTexture(layer);
    EXPECT_EQ(1, composed);
    SDL_DestroyTexture(plate);
    SDL_DestroyTexture(background);
}

namespace
{
// A presentation's panel in small: a see-through veil of w x h with an opaque plate of many colours
// at `plate` (in its texels).
SDL_Texture* MakePanelTexture(SDL_Renderer* renderer, int w, int h, const SDL_Rect& plate)
{
    return MakeSurfaceTexture(renderer, w, h, [&](const SDL_PixelFormat* format, int x, int y) {
        const SDL_Point at{x, y};
        const Uint32 mixed = static_cast<Uint32>(y * w + x) * 2654435761u >> 8;
        return SDL_PointInRect(&at, &plate)
                   ? SDL_MapRGBA(format, mixed & 0xFF, (mixed >> 8) & 0xFF, (mixed >> 16) & 0xFF, 255)
                   : SDL_MapRGBA(format, 30, 10, 50, 240);
    });
}
} // namespace

TEST_F(FrameRecorder, APanelWithAnOpaquePlateOverChangingPicturesGivesThePixelsOfDrawingItWhole)
{
    // Large enough for the plate to be drawn apart from the veil around it, and for what lies under
    // the plate to be left out of a changed area that holds it. (Copies one to one and untinted:
    // llvmpipe gives their pixels exactly however they are cut.)
    UseTarget(400, 260, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(nullptr, target);
    SDL_Texture* background = MakeSolidTexture(renderer, 400, 260, SDL_Color{20, 40, 120, 255});
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 200, 120);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
    const auto paint = [&](Uint32 seed) {
        std::vector<Uint32> noise(200 * 120);
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = (i % 3 ? 0xFF000000u : 0x80000000u) | ((static_cast<Uint32>(i) + seed * 7919u) * 2246822519u >> 8);
        SDL_UpdateTexture(picture, nullptr, noise.data(), 200 * 4);
    };
    SDL_Texture* panel = MakePanelTexture(renderer, 320, 200, SDL_Rect{40, 50, 240, 100});
    SDL_Rect pictureAt{100, 60, 200, 120}, panelAt{40, 30, 320, 200};
    auto scene = [&] {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_RenderCopy(renderer, picture, nullptr, &pictureAt);
        SDL_RenderCopy(renderer, panel, nullptr, &panelAt);
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    Uint32 seed = 0;
    const Step steps[] = {
        {"drawn whole", [&] { TFrameRecorder::Instance().RedrawNext(); }},
        {"a new picture under the plate", [&] { paint(++seed); }},
        {"the picture moved out from under it", [&] { pictureAt.y += 90; }},
        {"the panel moved: the plate in the middle of the changed area", [&] { panelAt.x += 3; }},
        {"the panel and the picture moved", [&] { panelAt.y -= 2, pictureAt = SDL_Rect{60, 50, 200, 120}; }},
        {"a new picture", [&] { paint(++seed); }},
    };
    paint(0);
    for (const Step& step : steps)
    {
        step.change();
        const std::vector<Uint32> expected = DrawnStraight(scene);
        EXPECT_TRUE(RecordedFrame(scene)) << step.what;
        EXPECT_EQ(expected, Pixels()) << step.what;
    }
    SDL_DestroyTexture(panel);
    SDL_DestroyTexture(picture);
    SDL_DestroyTexture(background);
}
