/*
 * Checks the static image helpers of the module against real textures, without creating a module
 * object. The fixture opens a small window and lends its renderer to the helpers through static
 * state, which it clears again after each test. Strips of five differently coloured frames are
 * painted into target textures, cut up by the helpers and read back pixel by pixel. The frame
 * arithmetic is tested apart from this, as it needs no renderer.
 */
#include "TAppGuiModule.h"

#include "SdlTestWindow.h"
#include "TApplication.h"

#include <gtest/gtest.h>

#include <vector>

using kivra_sdl2::TAppGuiModule;

namespace
{
// The position in this array is the frame's index in a strip, and no two colours are equal, so a
// cut from the wrong frame shows up as the wrong colour.
const SDL_Color kStripColours[] = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}};

class ImageHelpers : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without a renderer.
        ASSERT_TRUE(session.ok());
        ASSERT_NE(nullptr, window.renderer());
        TAppGuiModule::SetRendererStatic(window.renderer());
    }
    void TearDown() override
    {
        // The renderer pointer and the keyed flag are static and outlive the fixture. The window
        // is destroyed after this, so a pointer left behind would dangle in the next test.
        TAppGuiModule::SetRendererStatic(nullptr);
        TAppGuiModule::SetKeyedLayers(false);
    }

    // A strip of five frames of `frame` x `frame` pixels, one colour each.
    SDL_Texture* Strip(bool vertical, int frame)
    {
        SDL_Renderer* r = window.renderer();
        SDL_Texture* strip = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET,
                                               vertical ? frame : 5 * frame, vertical ? 5 * frame : frame);
        SDL_SetRenderTarget(r, strip);
        for (int i = 0; i < 5; ++i)
        {
            const SDL_Color& c = kStripColours[i];
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            // Frame i starts i * frame pixels along the strip: with frames of 8 pixels, frame 4 of
            // a horizontal strip starts at x = 32.
            const SDL_Rect part = vertical ? SDL_Rect{0, i * frame, frame, frame} : SDL_Rect{i * frame, 0, frame, frame};
            SDL_RenderFillRect(r, &part);
        }
        SDL_SetRenderTarget(r, nullptr);
        return strip;
    }
    // The pixel (x, y) of a texture.
    SDL_Color PixelOf(SDL_Texture* texture, int x, int y)
    {
        // The current target is put back afterwards, so that a test can still check which target a
        // helper left behind.
        SDL_Texture* before = SDL_GetRenderTarget(window.renderer());
        SDL_SetRenderTarget(window.renderer(), texture);
        const SDL_Color c = ReadPixel(window.renderer(), x, y);
        SDL_SetRenderTarget(window.renderer(), before);
        return c;
    }

    // Declared before the window, so the session is constructed first and destroyed last.
    SdlTestSession session;
    TestWindow window{64, 64};
};

bool Same(const SDL_Rect& a, const SDL_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
} // namespace

TEST(ImageStrips, WhereEachFrameLies)
{
    struct Case
    {
        int sourceW, sourceH, slideW, slideH, index;
        bool exists;
        SDL_Rect slide;
    };
    const Case cases[] = {
        {100, 500, 100, 100, 4, true, {0, 400, 100, 100}}, // vertical strip
        {100, 500, 100, 100, 5, false, {}},
        {500, 100, 100, 100, 2, true, {200, 0, 100, 100}}, // horizontal strip
        {100, 100, 100, 100, 0, true, {0, 0, 100, 100}},   // both hold: horizontal, one frame
        {100, 100, 100, 100, 1, false, {}},
        {100, 250, 100, 100, 1, true, {0, 100, 100, 100}}, // a partial frame at the end does not count
        {100, 250, 100, 100, 2, false, {}},
        {100, 500, 100, 100, -1, false, {}},
        {100, 500, 50, 100, 0, false, {}}, // neither as wide nor as high as the source
        {500, 100, 0, 100, 0, false, {}},  // a slide size of 0 is no strip
        {100, 500, 100, 0, 0, false, {}},
        {0, 0, 0, 0, 0, false, {}},
        {500, 100, -100, 100, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        // No expected rectangle holds -1, so a helper that returns true without filling in the
        // result fails the comparison.
        SDL_Rect slide{-1, -1, -1, -1};
        EXPECT_EQ(c.exists, TAppGuiModule::SlideRect(c.sourceW, c.sourceH, c.slideW, c.slideH, c.index, &slide))
            << c.sourceW << "x" << c.sourceH << " by " << c.slideW << "x" << c.slideH << " #" << c.index;
        if (c.exists)
        {
            EXPECT_TRUE(Same(c.slide, slide)) << c.sourceW << "x" << c.sourceH << " #" << c.index;
        }
    }
}

TEST_F(ImageHelpers, SlidesAreCutFromRealStrips)
{
    for (bool vertical : {true, false})
    {
        SDL_Texture* strip = Strip(vertical, 8);
        for (int index = 0; index < 5; ++index)
        {
            SDL_Texture* slide = TAppGuiModule::GetSlideFromImage(strip, 8, 8, index);
            ASSERT_NE(nullptr, slide) << index;
            int w = 0, h = 0;
            SDL_QueryTexture(slide, nullptr, nullptr, &w, &h);
            EXPECT_EQ(8, w);
            EXPECT_EQ(8, h);
            EXPECT_EQ(kStripColours[index], PixelOf(slide, 4, 4)) << (vertical ? "vertical #" : "horizontal #") << index
                                                                  << " " << ToString(PixelOf(slide, 4, 4));
            SDL_DestroyTexture(slide);
        }
        EXPECT_EQ(nullptr, TAppGuiModule::GetSlideFromImage(strip, 8, 8, 5));
        // The side that matches the strip stays 8 and the side along it is 0, so only the zero can
        // be the reason for the refusal.
        EXPECT_EQ(nullptr, TAppGuiModule::GetSlideFromImage(strip, vertical ? 8 : 0, vertical ? 0 : 8, 0));
        SDL_DestroyTexture(strip);
    }
    EXPECT_EQ(nullptr, TAppGuiModule::GetSlideFromImage(nullptr, 8, 8, 0));
}

TEST_F(ImageHelpers, LayersAreTransparentInTheirColourWhileKeyed)
{
    struct Case
    {
        bool keyed;
        SDL_Color pixel;
    };
    // The third case repeats the first to show that keying can be switched off again.
    const Case cases[] = {{false, {0, 0, 0, 0}}, {true, {255, 0, 0, 0}}, {false, {0, 0, 0, 0}}};
    // An unusual draw colour, set before the layers are made, so that a helper which leaves its
    // own colour behind is noticed at the end.
    SDL_SetRenderDrawColor(window.renderer(), 1, 2, 3, 4);
    for (const Case& c : cases)
    {
        TAppGuiModule::SetKeyedLayers(c.keyed);
        SDL_Texture* layer = TAppGuiModule::CreateLayer(nullptr, 6, 4, 1, 255, 0, 0, 32);
        ASSERT_NE(nullptr, layer);
        EXPECT_EQ(c.pixel, PixelOf(layer, 3, 2)) << c.keyed << " " << ToString(PixelOf(layer, 3, 2));
        SDL_BlendMode mode;
        SDL_GetTextureBlendMode(layer, &mode);
        EXPECT_EQ(SDL_BLENDMODE_BLEND, mode);
        SDL_DestroyTexture(layer);
    }
    // The renderer is left as it was found.
    EXPECT_EQ(nullptr, SDL_GetRenderTarget(window.renderer()));
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(window.renderer(), &r, &g, &b, &a);
    EXPECT_EQ(1, r);
    EXPECT_EQ(4, a);
}

TEST_F(ImageHelpers, SubImageCopiesPixelsUnchangedAndKeepsTheSourceBlending)
{
    SDL_Texture* strip = Strip(false, 4);
    // A mode other than plain copying: the pixels must arrive unblended, and the strip must have
    // this mode again afterwards.
    SDL_SetTextureBlendMode(strip, SDL_BLENDMODE_ADD);
    // In the renderer's own format: SDL reports a converted target as its internal texture.
    SDL_Texture* target = SDL_CreateTexture(window.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 2, 2);
    // Set after the strip is painted, because painting it ends with the window as the target.
    SDL_SetRenderTarget(window.renderer(), target);

    SDL_Texture* part = TAppGuiModule::SubImage(strip, 6, 0, 8, 4); // half of frame 1, all of frame 2
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(target, SDL_GetRenderTarget(window.renderer()));
    // Column 1 of the part is column 7 of the strip, the last of frame 1; column 5 is column 11,
    // the last of frame 2.
    EXPECT_EQ(kStripColours[1], PixelOf(part, 1, 1));
    EXPECT_EQ(kStripColours[2], PixelOf(part, 5, 1));
    SDL_BlendMode mode;
    SDL_GetTextureBlendMode(strip, &mode);
    EXPECT_EQ(SDL_BLENDMODE_ADD, mode);
    EXPECT_EQ(nullptr, TAppGuiModule::SubImage(nullptr, 0, 0, 1, 1));
    SDL_DestroyTexture(part);
    SDL_DestroyTexture(target);
    SDL_DestroyTexture(strip);
}
