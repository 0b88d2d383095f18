/*
 * Checks that textures made through the program's SDL calls draw the same as those SDL makes by
 * itself, and that only the former are reported as laid out like the window. Each case is one
 * recipe run twice, through the wrapped call and through the `__real_` one; both textures are
 * drawn unblended into a target, read back and compared. The layout is expected only where the
 * renderer draws with OpenGL. A second test uses a software renderer of its own, whose texture
 * must keep SDL's storage.
 */
#include "TTextureStorage.h"

#include "TFrameRecorderSdl.h"

#include "SdlTestWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using kivra_sdl2::TTextureStorage;

namespace
{

// Textures the program makes, under Xvfb on Mesa's software GL.
class TextureStorage : public ::testing::Test
{
protected:
    static const int kW = 23, kH = 17;

    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        renderer = window.renderer();
        ASSERT_NE(renderer, nullptr);
        gl = DrawsWithOpenGl(renderer);
    }
    void TearDown() override
    {
        // A test that stopped early may have left a texture as the target, so that is undone
        // first. The textures go here, before the fixture's members are destroyed and take the
        // window with them.
        SDL_SetRenderTarget(renderer, nullptr);
        for (SDL_Texture* texture : textures)
            SDL_DestroyTexture(texture);
    }
    SDL_Texture* Keep(SDL_Texture* texture)
    {
        if (texture)
            textures.push_back(texture);
        return texture;
    }
    // Pixels of many colours and alphas.
    static std::vector<Uint32> Pattern()
    {
        std::vector<Uint32> pattern(kW * kH);
        // The factor is odd, so the products differ for each pixel, even in their low 24 bits:
        // colour alone tells pixels apart. The first is 3 * 0x9E3779B1, which wraps to 0xDAA66D13,
        // with alpha 0xDA.
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = (static_cast<Uint32>(i) + 3u) * 2654435761u;
        return pattern;
    }
    // The texture's pixels as an unblended copy draws them (ARGB8888).
    std::vector<Uint32> Drawn(SDL_Texture* texture)
    {
        SDL_Texture* target =
            Keep(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH));
        std::vector<Uint32> pixels(kW * kH, 0u);
        if (!target)
            return pixels;
        // Without blending, alpha is copied as it is instead of mixing with whatever the new
        // target holds, which is not cleared here.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetRenderTarget(renderer, target);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        // The read takes from the current target, so it has to come before the target is put back.
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kW * 4);
        SDL_SetRenderTarget(renderer, nullptr);
        return pixels;
    }

    SdlTestSession session;
    TestWindow window{kW, kH};
    SDL_Renderer* renderer = nullptr;
    bool gl = false;
    std::vector<SDL_Texture*> textures;
};

TEST_F(TextureStorage, TexturesOfBgraWordsTakeTheWindowsLayoutAndKeepTheirPixels)
{
    const std::vector<Uint32> pattern = Pattern();
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    // Each texture made as the program makes it, or as SDL makes it (past the program's wrap).
    auto uploaded = [&](Uint32 format, int access, bool sdls) {
        SDL_Texture* texture = sdls ? __real_SDL_CreateTexture(renderer, format, access, kW, kH)
                                    : SDL_CreateTexture(renderer, format, access, kW, kH);
        // The formats used here all have 4 bytes a pixel, so the same words fit each; only their
        // meaning as colours changes.
        if (texture)
            SDL_UpdateTexture(texture, nullptr, pattern.data(), kW * 4);
        return texture;
    };
    // A surface of the pattern (`w` of its pixels in each row) in `format`, prepared by `prepare`.
    auto fromSurface = [&](Uint32 format, bool sdls, int w = kW,
                           const std::function<void(SDL_Surface*)>& prepare = nullptr) -> SDL_Texture* {
        // The surface borrows the pattern's memory, so the pattern has to outlive it. The pitch
        // stays kW * 4 = 92 bytes whatever `w` is: with w = 18 a row uses 72 bytes and 20 are
        // skipped.
        SurfacePtr argb(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Uint32*>(pattern.data()), w, kH, 32, kW * 4,
                                                           SDL_PIXELFORMAT_ARGB8888),
                        SDL_FreeSurface);
        SurfacePtr converted(
            argb && format != SDL_PIXELFORMAT_ARGB8888 ? SDL_ConvertSurfaceFormat(argb.get(), format, 0) : nullptr,
            SDL_FreeSurface);
        SDL_Surface* pixels = format == SDL_PIXELFORMAT_ARGB8888 ? argb.get() : converted.get();
        if (!pixels)
            return nullptr;
        if (prepare)
            prepare(pixels);
        return sdls ? __real_SDL_CreateTextureFromSurface(renderer, pixels)
                    : SDL_CreateTextureFromSurface(renderer, pixels);
    };
    struct Case
    {
        const char* what;
        std::function<SDL_Texture*(bool sdls)> make;
        bool likeWindow; // (uploaded as RGBA bytes: kept as GL keeps them)
    };
    const Case cases[] = {
        {"a target of ARGB words",
         [&](bool sdls) { return uploaded(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sdls); }, true},
        {"a streaming texture of XRGB words",
         [&](bool sdls) { return uploaded(SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, sdls); }, true},
        {"a stand-in for RGBA words",
         [&](bool sdls) { return uploaded(SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, sdls); }, true},
        {"a texture of RGBA bytes",
         [&](bool sdls) { return uploaded(SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, sdls); }, false},
        {"made from an ARGB surface", [&](bool sdls) { return fromSurface(SDL_PIXELFORMAT_ARGB8888, sdls); }, true},
        {"made from a surface of 24-bit pixels", [&](bool sdls) { return fromSurface(SDL_PIXELFORMAT_RGB24, sdls); },
         true},
        {"made from a surface of XRGB words", [&](bool sdls) { return fromSurface(SDL_PIXELFORMAT_RGB888, sdls); },
         true},
        {"made from a surface whose rows are longer than its pixels",
         [&](bool sdls) { return fromSurface(SDL_PIXELFORMAT_ARGB8888, sdls, kW - 5); }, true},
        {"made from a surface of RGBA bytes (a PNG with alpha)",
         [&](bool sdls) { return fromSurface(SDL_PIXELFORMAT_ABGR8888, sdls); }, true},
        {"made from a surface of RGBA bytes, then part of it uploaded again",
         [&](bool sdls) {
             SDL_Texture* texture = fromSurface(SDL_PIXELFORMAT_ABGR8888, sdls);
             // The new words start at word 40, column 17 of row 1, so they do not line up with
             // those the surface had here; the last one read is 40 + 6 * 23 + 8 = 186 of 391.
             const SDL_Rect part{3, 2, 9, 7};
             if (texture)
                 SDL_UpdateTexture(texture, &part, pattern.data() + 40, kW * 4);
             return texture;
         },
         true},
        {"made from a surface with a colour key",
         [&](bool sdls) {
             // No two pixels share a colour, so the key matches just the pixel at (7, 0).
             return fromSurface(SDL_PIXELFORMAT_ARGB8888, sdls, kW,
                                [&](SDL_Surface* surface) { SDL_SetColorKey(surface, SDL_TRUE, pattern[7]); });
         },
         true},
    };
    for (const Case& c : cases)
    {
        SDL_Texture* texture = Keep(c.make(false));
        SDL_Texture* sdls = Keep(c.make(true));
        ASSERT_TRUE(texture && sdls) << c.what;
        EXPECT_EQ(TTextureStorage::IsLikeWindow(texture), gl && c.likeWindow) << c.what;
        EXPECT_FALSE(TTextureStorage::IsLikeWindow(sdls)) << c.what;
        // Both go through the same copy, so even the texture 18 pixels wide, which is stretched to
        // 23, has to match.
        EXPECT_EQ(Drawn(texture), Drawn(sdls)) << c.what;
    }
}

TEST_F(TextureStorage, ATextureOfAnotherRendererIsLeftAsSdlMadeIt)
{
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(canvas, nullptr);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(canvas);
    ASSERT_NE(software, nullptr);
    SDL_Texture* texture = SDL_CreateTexture(software, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
    ASSERT_NE(texture, nullptr);
    const std::vector<Uint32> pattern = Pattern();
    SDL_UpdateTexture(texture, nullptr, pattern.data(), kW * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(software, texture, nullptr, nullptr);
    // One memcmp is enough because 23 pixels of 4 bytes make rows of 92 bytes with no padding.
    EXPECT_EQ(std::memcmp(canvas->pixels, pattern.data(), pattern.size() * 4), 0);
    EXPECT_FALSE(TTextureStorage::IsLikeWindow(texture));
    // Freed here and not through Keep, as TearDown would come after its renderer is gone. The
    // canvas goes last, since the renderer draws into it.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(canvas);
}

} // namespace
