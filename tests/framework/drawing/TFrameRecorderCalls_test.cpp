/*
 * Checks that changing a texture's scale mode leaves later and queued copies drawing the right
 * texture, and that the mode set is the one SDL reports. The fixture makes a red and a blue
 * texture as large as the target, so one copy fills it and one pixel tells which texture was
 * drawn. The tests change the smoothing of blue while red is the texture being copied.
 */
#include "TFrameRecorderSdl.h"

#include "SdlTestWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

namespace
{

// Two single-colour textures and a target, under Xvfb on Mesa's software GL.
class ScaleModeCall : public ::testing::Test
{
protected:
    static const int kSide = 4;

    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        renderer = window.renderer();
        ASSERT_NE(renderer, nullptr);
        red = Filled(0xFFFF0000u);
        blue = Filled(0xFF0000FFu);
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kSide, kSide);
        ASSERT_TRUE(red && blue && target);
        SDL_SetRenderTarget(renderer, target);
    }
    void TearDown() override
    {
        SDL_SetRenderTarget(renderer, nullptr);
        // TearDown also runs when an ASSERT in SetUp failed, so some of these may still be null.
        for (SDL_Texture* texture : {red, blue, target})
            if (texture)
                SDL_DestroyTexture(texture);
    }
    SDL_Texture* Filled(Uint32 colour)
    {
        SDL_Texture* texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        const std::vector<Uint32> pixels(kSide * kSide, colour);
        if (texture)
            SDL_UpdateTexture(texture, nullptr, pixels.data(), kSide * 4);
        return texture;
    }
    // Reading back makes SDL run the copies still queued, so the pixel shows their result.
    Uint32 TargetPixel()
    {
        std::vector<Uint32> pixels(kSide * kSide);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kSide * 4);
        return pixels[0];
    }

    // Members are built in this order and destroyed in reverse, so the window goes before the
    // session. The renderer comes from the window and is not destroyed by the fixture.
    SdlTestSession session;
    TestWindow window{kSide, kSide};
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* red = nullptr;
    SDL_Texture* blue = nullptr;
    SDL_Texture* target = nullptr;
};

// SDL's GL renderer binds a texture to set its smoothing, past its record of what it bound last.
TEST_F(ScaleModeCall, TheNextCopyDrawsTheTextureItNames)
{
    struct Case
    {
        const char* what;
        bool queued; // the copy of red queued before the other texture's smoothing changes
    };
    for (const Case& c : {Case{"a copy made after the change", false}, Case{"a copy queued before it", true}})
    {
        SDL_RenderCopy(renderer, blue, nullptr, nullptr);
        SDL_RenderCopy(renderer, red, nullptr, nullptr);
        SDL_RenderFlush(renderer); // SDL's record: red bound
        if (c.queued)
            SDL_RenderCopy(renderer, red, nullptr, nullptr);
        // This may leave blue bound in GL while SDL's record still says red. A copy of red that
        // trusts the record would skip the bind and draw blue, 0xFF0000FF, in place of 0xFFFF0000.
        ASSERT_EQ(SDL_SetTextureScaleMode(blue, SDL_ScaleModeLinear), 0) << c.what;
        if (!c.queued)
            SDL_RenderCopy(renderer, red, nullptr, nullptr);
        EXPECT_EQ(TargetPixel(), 0xFFFF0000u) << c.what;
        // Back to nearest, so that linear is a change again in the next case.
        SDL_SetTextureScaleMode(blue, SDL_ScaleModeNearest);
    }
}

TEST_F(ScaleModeCall, SetsTheModeOnlyWhenItChanges)
{
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    // Linear comes twice in a row: setting the mode a texture already has must also return 0 and
    // leave it as it is.
    for (SDL_ScaleMode wanted : {SDL_ScaleModeLinear, SDL_ScaleModeLinear, SDL_ScaleModeNearest, SDL_ScaleModeBest})
    {
        EXPECT_EQ(SDL_SetTextureScaleMode(blue, wanted), 0);
        ASSERT_EQ(SDL_GetTextureScaleMode(blue, &mode), 0);
        EXPECT_EQ(mode, wanted);
    }
    EXPECT_NE(SDL_SetTextureScaleMode(nullptr, SDL_ScaleModeLinear), 0) << "SDL's answer to no texture";
}

} // namespace
