#include "TRenderTargetGuard.h"

#include "SoftwareRenderer.h"

#include <gtest/gtest.h>

using kivra_sdl2::TRenderTargetGuard;

namespace
{
SDL_Texture* TargetTexture(SDL_Renderer* renderer)
{
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 4, 4);
}
} // namespace

TEST(RenderTargetGuard, SetsTheTargetForItsScopeAndRestoresTheOneBeforeAtItsEndOrAtRestore)
{
    SoftwareRenderer software;
    SDL_Renderer* renderer = software.get();
    ASSERT_NE(nullptr, renderer) << SDL_GetError();
    SDL_Texture* outer = TargetTexture(renderer);
    SDL_Texture* inner = TargetTexture(renderer);
    ASSERT_TRUE(outer && inner) << SDL_GetError();
    {
        TRenderTargetGuard onOuter(renderer, outer);
        EXPECT_TRUE(onOuter.IsSet());
        EXPECT_EQ(outer, SDL_GetRenderTarget(renderer));
        {
            TRenderTargetGuard onInner(renderer, inner);
            EXPECT_EQ(inner, SDL_GetRenderTarget(renderer));
        }
        EXPECT_EQ(outer, SDL_GetRenderTarget(renderer)) << "the inner scope gives the outer target back";
        onOuter.Restore();
        EXPECT_EQ(nullptr, SDL_GetRenderTarget(renderer));
        SDL_SetRenderTarget(renderer, inner);
    }
    EXPECT_EQ(inner, SDL_GetRenderTarget(renderer)) << "a restored guard leaves a later target alone";
    SDL_SetRenderTarget(renderer, nullptr);

    SDL_Texture* stream = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, 4, 4);
    {
        TRenderTargetGuard onStream(renderer, stream);
        EXPECT_FALSE(onStream.IsSet()) << "a texture that is no render target is refused";
    }
    EXPECT_EQ(nullptr, SDL_GetRenderTarget(renderer));
    SDL_DestroyTexture(stream);
    SDL_DestroyTexture(inner);
    SDL_DestroyTexture(outer);
}
