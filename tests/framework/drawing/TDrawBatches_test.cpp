/*
 * Checks the shortcuts TDrawBatches takes around SDL_RenderCopy: where one is taken the pixels
 * must equal SDL's own, and where it cannot be taken the call must return false. One fixture draws
 * with a software renderer into a memory surface. The others use a window's renderer and
 * render-target textures: a Scene method paints a background, copies by the shortcut or through
 * SDL, and draws on with SDL, so that GL state left wrong shows in the later drawing. Tests run a
 * scene both ways and compare the pixels read back. Without OpenGL the shortcuts are expected to
 * decline.
 */
#include "TDrawBatches.h"

#include "SdlTestWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using kivra_sdl2::TDrawBatches;

namespace
{

// A software renderer: textures of any format, no window, no GL.
class DrawBatches : public ::testing::Test
{
protected:
    // A failed assertion here only leaves SetUp; TearDown still runs and so has to cope with a
    // null renderer.
    void SetUp() override
    {
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA8888);
        ASSERT_NE(mSurface, nullptr);
        mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        ASSERT_NE(mRenderer, nullptr);
    }
    void TearDown() override
    {
        // Textures go first because SDL_DestroyRenderer frees the ones that belong to it; the
        // surface goes last because the renderer draws into it.
        for (SDL_Texture* texture : mTextures)
            SDL_DestroyTexture(texture);
        if (mRenderer)
            SDL_DestroyRenderer(mRenderer);
        SDL_FreeSurface(mSurface);
    }
    SDL_Texture* Texture(Uint32 format)
    {
        SDL_Texture* texture = SDL_CreateTexture(mRenderer, format, SDL_TEXTUREACCESS_STREAMING, 16, 16);
        if (texture)
            mTextures.push_back(texture);
        return texture;
    }

    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    std::vector<SDL_Texture*> mTextures;
};

TEST_F(DrawBatches, OnlyUprightCopiesOfPackedPixelsArePlain)
{
    SDL_Texture* packed = Texture(SDL_PIXELFORMAT_RGBA8888);
    SDL_Texture* video = Texture(SDL_PIXELFORMAT_YV12);
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(video, nullptr);
    struct Case
    {
        const char* what;
        SDL_Texture* texture;
        double angle;
        SDL_RendererFlip flip;
        bool plain;
    };
    // An angle of -720 is two whole turns and counts as upright, while 0.01 does not, so the check
    // may not round to whole degrees. The row without a texture must give false rather than be
    // dereferenced.
    const Case cases[] = {
        {"upright", packed, 0.0, SDL_FLIP_NONE, true},
        {"a whole turn", packed, 360.0, SDL_FLIP_NONE, true},
        {"a whole turn back", packed, -720.0, SDL_FLIP_NONE, true},
        {"a quarter turn", packed, 90.0, SDL_FLIP_NONE, false},
        {"a hundredth of a degree", packed, 0.01, SDL_FLIP_NONE, false},
        {"mirrored", packed, 0.0, SDL_FLIP_HORIZONTAL, false},
        {"upside down", packed, 0.0, SDL_FLIP_VERTICAL, false},
        {"a video picture", video, 0.0, SDL_FLIP_NONE, false},
        {"no texture", nullptr, 0.0, SDL_FLIP_NONE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDrawBatches::IsPlainCopy(c.texture, c.angle, c.flip), c.plain) << c.what;
}

TEST_F(DrawBatches, ARendererWithoutGlDrawsAsItWould)
{
    SDL_Texture* packed = Texture(SDL_PIXELFORMAT_RGBA8888);
    ASSERT_NE(packed, nullptr);
    Uint32 white = 0xFFFFFFFFu;
    SDL_Rect one{0, 0, 1, 1};
    ASSERT_EQ(SDL_UpdateTexture(packed, &one, &white, 4), 0);
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);

    TDrawBatches batches;
    batches.BeforeCopy(mRenderer, true);
    SDL_Rect place{5, 6, 1, 1};
    SDL_RenderCopy(mRenderer, packed, &one, &place);
    batches.BeforeCopy(mRenderer, false);
    batches.Submit(mRenderer);
    // SDL may still hold the drawing in its queue; without the flush the surface could be read
    // before the copy has reached it.
    SDL_RenderFlush(mRenderer);

    const Uint32* pixels = static_cast<const Uint32*>(mSurface->pixels);
    // The pitch is in bytes, so it is divided by the four bytes of a pixel: with a pitch of 256
    // the index is 6 * 64 + 5 = 389, row 6 and column 5.
    EXPECT_EQ(pixels[6 * (mSurface->pitch / 4) + 5], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[0], 0x000000FFu);
}

// Copies in place, under Xvfb on Mesa's software GL.
class CopyInPlace : public ::testing::Test
{
protected:
    static const int kW = 40, kH = 30;

    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        renderer = window.renderer();
        ASSERT_NE(renderer, nullptr);
        // Decides what the tests expect: the shortcuts are to succeed only on an OpenGL renderer,
        // and elsewhere the same scenes check that SDL takes over.
        gl = DrawsWithOpenGl(renderer);
        from = Target(SDL_PIXELFORMAT_ARGB8888, 7);
        under = Target(SDL_PIXELFORMAT_ARGB8888, 11);
        into = Target(SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_TRUE(from && under && into);
        SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(from, SDL_ScaleModeNearest);
    }
    void TearDown() override
    {
        // The current target may be one of the textures about to be destroyed, so the window
        // becomes the target first.
        SDL_SetRenderTarget(renderer, nullptr);
        for (SDL_Texture* texture : textures)
            SDL_DestroyTexture(texture);
    }
    // A render-target texture of many colours and alphas (seed 0: left empty).
    SDL_Texture* Target(Uint32 format, Uint32 seed)
    {
        SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, kW, kH);
        if (!texture)
            return nullptr;
        textures.push_back(texture);
        std::vector<Uint32> pattern(kW * kH, 0u);
        // The product wraps modulo 2^32, and as the factor is odd, different inputs give different
        // words: none of the 1200 texels repeats, so a copy that is off by one pixel is noticed.
        // Texel 0 with seed 7 becomes 0x538453D7, whose alpha in ARGB8888 is 0x53.
        for (size_t i = 0; seed && i < pattern.size(); ++i)
            pattern[i] = (static_cast<Uint32>(i) + seed) * 2654435761u;
        SDL_UpdateTexture(texture, nullptr, pattern.data(), kW * 4);
        return texture;
    }
    std::vector<Uint32> Pixels(SDL_Texture* texture)
    {
        SDL_Texture* current = SDL_GetRenderTarget(renderer);
        // SDL_RenderReadPixels reads from the current render target, so the texture has to become
        // it for a moment; the caller's target is put back afterwards.
        SDL_SetRenderTarget(renderer, texture);
        std::vector<Uint32> pixels(kW * kH);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kW * 4);
        SDL_SetRenderTarget(renderer, current);
        return pixels;
    }
    // Into a fresh copy of `under`: SDL drawing, the copy of `area` of `from`, more SDL drawing,
    // each clipped; the copy in place or through SDL. Whether it was copied in place.
    bool Scene(const SDL_Rect& area, bool inPlace, SDL_Texture* result)
    {
        return Scene(area, area, inPlace, result);
    }
    // The same with the copy of `source` to `destination`, moved or through SDL.
    bool Scene(const SDL_Rect& source, const SDL_Rect& destination, bool moved, SDL_Texture* result)
    {
        const SDL_Rect& area = destination;
        SDL_SetRenderTarget(renderer, result);
        // Needed each time, since the scene below leaves under blending. Copied opaquely, it
        // replaces whatever an earlier case left in result.
        SDL_SetTextureBlendMode(under, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, under, nullptr, nullptr);
        const SDL_Rect before{2, 3, 20, 9}, after{6, 1, 30, 25};
        SDL_RenderSetClipRect(renderer, &before);
        SDL_SetRenderDrawColor(renderer, 200, 10, 30, 255);
        SDL_RenderFillRect(renderer, nullptr);
        SDL_RenderSetClipRect(renderer, &area);
        bool copied = false;
        // Equal rectangles go to CopyInPlace, different ones to Move. A false answer from either
        // means that the copy is still to be made, and SDL makes it next.
        if (moved)
            copied = SDL_RectEquals(&source, &destination) ? batches.CopyInPlace(renderer, from, area)
                                                           : batches.Move(renderer, from, source, destination);
        if (!copied)
            SDL_RenderCopy(renderer, from, &source, &destination);
        // SDL's state is as it left it: its clip rectangle, its texture bindings and the framebuffer
        // it reads from.
        SDL_RenderSetClipRect(renderer, &after);
        // Blending lets the pixels beneath show through, so a wrong copy is not simply painted
        // over.
        SDL_SetTextureBlendMode(under, SDL_BLENDMODE_BLEND);
        const SDL_Rect part{0, 0, 12, 12}, place{3, 4, 24, 24};
        SDL_RenderCopy(renderer, under, &part, &place);
        SDL_RenderCopy(renderer, from, &part, &part);
        SDL_RenderSetClipRect(renderer, nullptr);
        return copied;
    }

    // Declared before window, so the session starts before the window is made and ends after it is
    // destroyed.
    SdlTestSession session;
    TestWindow window{kW, kH};
    SDL_Renderer* renderer = nullptr;
    bool gl = false;
    SDL_Texture* from = nullptr;
    SDL_Texture* under = nullptr;
    SDL_Texture* into = nullptr;
    std::vector<SDL_Texture*> textures;
    TDrawBatches batches;
};

TEST_F(CopyInPlace, GivesTheSamePixelsAsSdlsCopy)
{
    SDL_Texture* reference = Target(SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(reference, nullptr);
    struct Case
    {
        SDL_Rect area;
        bool inPlace; // (over an edge SDL stretches what is left of the source: SDL copies it)
    };
    // The third area ends at column 55 and row 45 of a 40 x 30 texture, and the fourth starts at
    // -5, -3; both must be declined.
    const Case cases[] = {
        {{5, 4, 17, 13}, true},     // inside
        {{0, 0, kW, kH}, true},     // all of it
        {{30, 20, 25, 25}, false},  // over the right and bottom edges
        {{-5, -3, 9, 8}, false},    // over the left and top edges
    };
    for (const Case& c : cases)
    {
        const SDL_Rect& area = c.area;
        const std::string what = std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                                 std::to_string(area.w) + "x" + std::to_string(area.h);
        const bool copied = Scene(area, true, into);
        // The reference scene goes through SDL, so its answer is not needed. The pixels must agree
        // even where the shortcut was declined.
        Scene(area, false, reference);
        // Under Xvfb, SDL's GL renderer runs on Mesa's software GL, which copies in place; the
        // software renderer (no display) leaves it to SDL.
        EXPECT_EQ(copied, gl && c.inPlace) << what;
        EXPECT_EQ(Pixels(into), Pixels(reference)) << what;
    }
}

TEST_F(CopyInPlace, AMoveToAnotherPlaceGivesTheSamePixelsAsSdlsCopy)
{
    SDL_Texture* reference = Target(SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(reference, nullptr);
    struct Case
    {
        const char* what;
        SDL_Rect source, destination;
        bool moved; // (SDL stretches a copy of another size, and what is left of a rectangle over an edge)
    };
    // In the third case the rectangles overlap and the destination ends exactly at the edge, 1 +
    // 39 = 40, which is still allowed. The last two reach column 45 of 40 and are declined.
    const Case cases[] = {
        {"right and down", {2, 3, 15, 11}, {20, 15, 15, 11}, true},
        {"left and up", {22, 14, 17, 13}, {1, 0, 17, 13}, true},
        {"a column off", {0, 0, 39, 30}, {1, 0, 39, 30}, true},
        {"another size", {2, 3, 15, 11}, {20, 15, 16, 11}, false},
        {"a source over the edge", {30, 3, 15, 11}, {2, 3, 15, 11}, false},
        {"a destination over the edge", {2, 3, 15, 11}, {30, 25, 15, 11}, false},
    };
    for (const Case& c : cases)
    {
        const bool copied = Scene(c.source, c.destination, true, into);
        Scene(c.source, c.destination, false, reference);
        EXPECT_EQ(copied, gl && c.moved) << c.what;
        EXPECT_EQ(Pixels(into), Pixels(reference)) << c.what;
    }
}

TEST_F(CopyInPlace, IntoTheWindowGivesTheSamePixelsAsSdlsCopy)
{
    // A texture of the window's format: the window's rows lie the other way up in GL.
    SDL_Texture* picture = Target(SDL_GetWindowPixelFormat(SDL_RenderGetWindow(renderer)), 13);
    ASSERT_NE(picture, nullptr);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    // Fills the window with one colour, copies area by the shortcut or through SDL and reads the
    // window back. Nothing is presented, so the pixels come from the frame just drawn.
    auto windowPixels = [&](const SDL_Rect& area, bool inPlace) {
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 20, 90, 160, 255);
        SDL_RenderClear(renderer);
        const bool copied = inPlace && batches.CopyInPlace(renderer, picture, area);
        EXPECT_EQ(copied, inPlace && gl);
        if (!copied)
            SDL_RenderCopy(renderer, picture, &area, &area);
        std::vector<Uint32> pixels(kW * kH);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kW * 4);
        return pixels;
    };
    // With rows counted from the bottom, the first area starts at 30 - 4 - 13 = 13 instead of 4,
    // and the last at 30 - 20 - 10 = 0 instead of 20, so a missing flip shows.
    for (const SDL_Rect& area : {SDL_Rect{5, 4, 17, 13}, SDL_Rect{0, 0, kW, kH}, SDL_Rect{0, 20, kW, 10}})
    {
        const std::string what = std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                                 std::to_string(area.w) + "x" + std::to_string(area.h);
        EXPECT_EQ(windowPixels(area, true), windowPixels(area, false)) << what;
    }
}

// Into a fresh copy of `under`: SDL drawing, the copy of `source` of `picture` to `destination` (drawn
// untinted or through SDL), and SDL drawing again with the state SDL believes GL to be in: the modes
// and texture it drew with last, a clip rectangle, a fill. Whether it was drawn untinted.
class UntintedCopy : public CopyInPlace
{
protected:
    // This declaration hides both Scene overloads of the base class, so tests of this fixture call
    // it with a picture of their own.
    bool Scene(SDL_Texture* picture, const SDL_Rect& source, const SDL_Rect& destination, bool untinted,
               SDL_Texture* result)
    {
        SDL_SetRenderTarget(renderer, result);
        SDL_SetTextureBlendMode(under, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, under, nullptr, nullptr);
        const SDL_Rect clip{4, 2, 30, 26}, part{0, 0, 12, 12}, place{3, 4, 24, 24};
        // Stays set across the copy, so the shortcut has to keep to columns 4 to 33 and rows 2 to
        // 27 as SDL does.
        SDL_RenderSetClipRect(renderer, &clip);
        SDL_RenderCopy(renderer, under, &part, &place);
        const bool drawn = untinted && batches.DrawUntinted(renderer, picture, source, destination);
        if (!drawn)
            SDL_RenderCopy(renderer, picture, &source, &destination);
        // The same texture as just before the copy: SDL may take it as still bound, so another one
        // left bound by the shortcut would be drawn instead.
        SDL_RenderCopy(renderer, under, &place, &part);
        SDL_SetRenderDrawColor(renderer, 10, 200, 30, 120);
        // At alpha 120 of 255 a little less than half of the fill is mixed in, so the result
        // depends both on the blend state and on the pixels beneath.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const SDL_Rect band{0, 10, kW, 5};
        SDL_RenderFillRect(renderer, &band);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderSetClipRect(renderer, nullptr);
        return drawn;
    }
};

TEST_F(UntintedCopy, GivesTheSamePixelsAsSdlsCopy)
{
    SDL_Texture* reference = Target(SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Texture* argb = Target(SDL_PIXELFORMAT_ARGB8888, 17);
    SDL_Texture* abgr = Target(SDL_PIXELFORMAT_ABGR8888, 19);
    // (SDL's GL renderer keeps RGBA8888 words in a stand-in of one of its own formats, and draws that.)
    SDL_Texture* rgba = Target(SDL_PIXELFORMAT_RGBA8888, 31);
    ASSERT_TRUE(reference && argb && abgr && rgba);
    struct Case
    {
        const char* what;
        SDL_Texture* picture;
        SDL_BlendMode blend;
        SDL_ScaleMode scale;
        SDL_Rect source, destination;
    };
    // Source and destination have the same size and lie inside both textures in every row, so all
    // of them are expected to be drawn on OpenGL. Smoothing then changes nothing, since with
    // whole-pixel shifts each sample falls on a texel centre.
    const Case cases[] = {
        {"blended", argb, SDL_BLENDMODE_BLEND, SDL_ScaleModeNearest, {0, 0, kW, kH}, {0, 0, kW, kH}},
        {"blended, a part moved", argb, SDL_BLENDMODE_BLEND, SDL_ScaleModeNearest, {3, 5, 17, 11}, {20, 13, 17, 11}},
        {"blended and smoothed", argb, SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear, {3, 5, 17, 11}, {1, 2, 17, 11}},
        {"opaque and smoothed", argb, SDL_BLENDMODE_NONE, SDL_ScaleModeLinear, {7, 1, 20, 20}, {6, 9, 20, 20}},
        {"blended, the other byte order", abgr, SDL_BLENDMODE_BLEND, SDL_ScaleModeNearest, {2, 2, 30, 20},
         {5, 6, 30, 20}},
        {"blended, kept in a stand-in", rgba, SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear, {1, 3, 25, 21},
         {9, 2, 25, 21}},
    };
    for (const Case& c : cases)
    {
        SDL_SetTextureBlendMode(c.picture, c.blend);
        SDL_SetTextureScaleMode(c.picture, c.scale);
        const bool drawn = Scene(c.picture, c.source, c.destination, true, into);
        Scene(c.picture, c.source, c.destination, false, reference);
        EXPECT_EQ(drawn, gl) << c.what;
        EXPECT_EQ(Pixels(into), Pixels(reference)) << c.what;
    }
}

TEST_F(UntintedCopy, LeavesToSdlWhatItCannotDrawAsItIs)
{
    SDL_Texture* picture = Target(SDL_PIXELFORMAT_ARGB8888, 23);
    SDL_Texture* opaque = Target(SDL_PIXELFORMAT_RGB888, 29);
    ASSERT_TRUE(picture && opaque);
    struct Case
    {
        const char* what;
        std::function<void()> set;
        SDL_Texture* source;
        SDL_Texture* target;
        SDL_Rect from, to;
    };
    const SDL_Rect all{0, 0, kW, kH}, quarter{0, 0, kW / 2, kH / 2};
    // The colour 255, 255, 254 and the alpha 254 are the smallest steps away from untinted, so a
    // check that tolerates nearly white fails. The destination over the edge begins at column 35
    // and would end at 55.
    const Case cases[] = {
        {"tinted", [&] { SDL_SetTextureColorMod(picture, 255, 255, 254); }, picture, into, all, all},
        {"faded", [&] { SDL_SetTextureAlphaMod(picture, 254); }, picture, into, all, all},
        {"added", [&] { SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_ADD); }, picture, into, all, all},
        {"words without alpha", [] {}, opaque, into, all, all},
        {"into itself", [] {}, into, into, all, all},
        {"into the window", [] {}, picture, nullptr, all, all},
        {"stretched", [] {}, picture, into, quarter, all},
        {"over the edge", [] {}, picture, into, quarter, SDL_Rect{kW - 5, 0, kW / 2, kH / 2}},
        {"a viewport", [&] { SDL_RenderSetViewport(renderer, &quarter); }, picture, into, quarter, quarter},
        {"a scale", [&] { SDL_RenderSetScale(renderer, 2.0f, 2.0f); }, picture, into, quarter, quarter},
    };
    for (const Case& c : cases)
    {
        // The target has to be chosen before set runs, because viewport and scale go with the
        // target and a switch afterwards would replace them.
        SDL_SetRenderTarget(renderer, c.target);
        SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
        c.set();
        EXPECT_FALSE(batches.DrawUntinted(renderer, c.source, c.from, c.to)) << c.what;
        SDL_SetTextureColorMod(picture, 255, 255, 255);
        SDL_SetTextureAlphaMod(picture, 255);
        // Done while the case's target is still current, so that its viewport and scale are the
        // ones reset.
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_RenderSetScale(renderer, 1.0f, 1.0f);
    }
    SDL_SetRenderTarget(renderer, into);
    // The texture was created with seed 0 and is all zero, so a stray coloured pixel from a
    // declined call would be found. The case with the window as its target is outside this check.
    EXPECT_EQ(Pixels(into), std::vector<Uint32>(kW * kH, 0u)) << "nothing was drawn";
}

TEST_F(CopyInPlace, LeavesToSdlWhatIsNotAPlainCopy)
{
    SDL_Texture* other = Target(SDL_PIXELFORMAT_ABGR8888, 5);
    ASSERT_NE(other, nullptr);
    SDL_SetTextureBlendMode(other, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(other, SDL_ScaleModeNearest);
    struct Case
    {
        const char* what;
        std::function<void()> set;
        SDL_Texture* source;
        SDL_Texture* target;
    };
    const SDL_Rect quarter{0, 0, kW / 2, kH / 2};
    // Blending and smoothing are refused here although DrawUntinted accepts both, as the cases of
    // UntintedCopy show.
    const Case cases[] = {
        {"blended", [&] { SDL_SetTextureBlendMode(from, SDL_BLENDMODE_BLEND); }, from, into},
        {"tinted", [&] { SDL_SetTextureColorMod(from, 255, 254, 255); }, from, into},
        {"faded", [&] { SDL_SetTextureAlphaMod(from, 128); }, from, into},
        {"smoothed", [&] { SDL_SetTextureScaleMode(from, SDL_ScaleModeLinear); }, from, into},
        {"another format", [] {}, other, into},
        {"into itself", [] {}, into, into},
        {"into a window of another format", [] {}, from, nullptr},
        {"a viewport", [&] { SDL_RenderSetViewport(renderer, &quarter); }, from, into},
        {"a scale", [&] { SDL_RenderSetScale(renderer, 2.0f, 2.0f); }, from, into},
    };
    const SDL_Rect area{0, 0, kW, kH};
    for (const Case& c : cases)
    {
        SDL_SetRenderTarget(renderer, c.target);
        c.set();
        EXPECT_FALSE(batches.CopyInPlace(renderer, c.source, area)) << c.what;
        // Back to the state SetUp gave from, so that one case's setting cannot be the reason for
        // refusing the next.
        SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(from, 255, 255, 255);
        SDL_SetTextureAlphaMod(from, 255);
        SDL_SetTextureScaleMode(from, SDL_ScaleModeNearest);
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_RenderSetScale(renderer, 1.0f, 1.0f);
    }
    SDL_SetRenderTarget(renderer, into);
    EXPECT_EQ(Pixels(into), std::vector<Uint32>(kW * kH, 0u)) << "nothing was copied";
}

} // namespace
