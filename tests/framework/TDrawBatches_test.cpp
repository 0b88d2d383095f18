/*
 * Checks which texture copies count as plain, and that the calls around a copy leave the picture
 * unchanged on a renderer without GL. The fixture draws with SDL's software renderer into a
 * surface in memory, so a test can read the resulting pixels directly.
 */
#include "TDrawBatches.h"

#include <gtest/gtest.h>

#include <SDL.h>

using kivra_sdl2::TDrawBatches;

namespace
{

// A software renderer: textures of any format, no window, no GL.
class DrawBatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA8888);
        ASSERT_NE(mSurface, nullptr);
        mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        ASSERT_NE(mRenderer, nullptr);
    }
    // The order matters: destroying a renderer frees its textures too, and the renderer draws into
    // the surface, so the surface goes last. This also runs after a failed SetUp, hence the check
    // for a null renderer.
    void TearDown() override
    {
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

// Whole turns count as upright, so 360 and -720 degrees pass while 0.01 does not. YV12 keeps its
// pixels in separate planes and is refused even when upright.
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
    // SDL may hold draw commands back; the flush carries them out before the pixels are read.
    SDL_RenderFlush(mRenderer);

    const Uint32* pixels = static_cast<const Uint32*>(mSurface->pixels);
    // The pitch is in bytes and a pixel takes four: 256 / 4 = 64 pixels a row, so the point (5, 6)
    // is at index 6 * 64 + 5 = 389.
    EXPECT_EQ(pixels[6 * (mSurface->pitch / 4) + 5], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[0], 0x000000FFu);
}

} // namespace
