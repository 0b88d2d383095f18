/*
 * Loads pictures and builds surfaces and rectangles through the static functions of TAppGuiModule
 * and compares the pixels and formats that come out. The image tests need a renderer, which their
 * fixture hands to the class before each test and takes back afterwards. The surface and rectangle
 * tests run without a window. Textures and surfaces belong to the caller, so the tests free them,
 * whereas the rectangles are shared globals that the next call overwrites.
 */
#include "TAppGuiModule.h"

#include "SdlTestWindow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using kivra_sdl2::TAppGuiModule;

namespace
{
const SDL_Color kOrange{250, 120, 10, 255};
const SDL_Color kBlue{0, 0, 255, 255};

// Output printed on standard output while `call` runs.
template <typename Call>
std::string Printed(Call call)
{
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

class ImageFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        ASSERT_NE(nullptr, window.renderer());
        TAppGuiModule::SetRendererStatic(window.renderer());
        ASSERT_TRUE(WriteSolidPng(dir / "orange.png", 5, 3, kOrange));
    }
    // The class would otherwise keep a pointer to a renderer that goes away with the window. This
    // runs before the window member is destroyed.
    void TearDown() override { TAppGuiModule::SetRendererStatic(nullptr); }

    // The leading :: is needed because this member hides the free function of the same name.
    SDL_Color TexturePixel(SDL_Texture* texture, int x, int y) { return ::TexturePixel(window.renderer(), texture, x, y); }

    // Members are destroyed in reverse order, so the window goes before the session it depends on.
    SdlTestSession session;
    TestWindow window{32, 32};
    TempDir dir;
};
} // namespace

TEST_F(ImageFiles, LoadImageGivesABlendedCopyOfTheFile)
{
    SDL_Texture* image = TAppGuiModule::LoadImage(dir / "orange.png");
    ASSERT_NE(nullptr, image);
    int w = 0, h = 0;
    SDL_QueryTexture(image, nullptr, nullptr, &w, &h);
    EXPECT_EQ(5, w);
    EXPECT_EQ(3, h);
    // The last pixel of the 5 x 3 image, so a copy that stopped short would show.
    EXPECT_EQ(kOrange, TexturePixel(image, 4, 2)) << ToString(TexturePixel(image, 4, 2));
    SDL_BlendMode mode;
    SDL_GetTextureBlendMode(image, &mode);
    EXPECT_EQ(SDL_BLENDMODE_BLEND, mode);
    // The copy is a render target of its own: components may draw on it.
    Uint32 format = 0;
    int access = 0;
    SDL_QueryTexture(image, &format, &access, nullptr, nullptr);
    EXPECT_EQ(SDL_TEXTUREACCESS_TARGET, access);
    SDL_DestroyTexture(image);
}

TEST_F(ImageFiles, LoadSurfaceGivesABlendedSurface)
{
    SDL_Surface* image = TAppGuiModule::LoadSurface(dir / "orange.png");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(5, image->w);
    EXPECT_EQ(3, image->h);
    EXPECT_EQ(kOrange, SurfacePixel(image, 2, 1));
    SDL_BlendMode mode;
    SDL_GetSurfaceBlendMode(image, &mode);
    EXPECT_EQ(SDL_BLENDMODE_BLEND, mode);
    SDL_FreeSurface(image);
}

TEST_F(ImageFiles, LoadersGiveNullForNoPathOrAMissingFile)
{
    const std::string missing = dir / "missing.bmp";
    // A non-null start value, never dereferenced, so that a null afterwards must have come from
    // the loader.
    SDL_Texture* texture = reinterpret_cast<SDL_Texture*>(1);
    SDL_Surface* surface = reinterpret_cast<SDL_Surface*>(1);

    // An empty path gives null without printing anything, while a missing file is reported with
    // its path.
    EXPECT_EQ("", Printed([&] { texture = TAppGuiModule::LoadImage(""); }));
    EXPECT_EQ(nullptr, texture);
    EXPECT_EQ("", Printed([&] { surface = TAppGuiModule::LoadSurface(""); }));
    EXPECT_EQ(nullptr, surface);

    std::string printed = Printed([&] { texture = TAppGuiModule::LoadImage(missing); });
    EXPECT_EQ(nullptr, texture);
    EXPECT_NE(std::string::npos,
              printed.find("\n*******************TAppGuiModule::LoadImage: Unable to load image file: " + missing + "\n\n"))
        << printed;
    printed = Printed([&] { surface = TAppGuiModule::LoadSurface(missing); });
    EXPECT_EQ(nullptr, surface);
    EXPECT_NE(std::string::npos, printed.find("Error loading: " + missing + "\n")) << printed;
}

TEST(Surfaces, CreateSurfaceIsKeyedOnItsColour)
{
    SDL_Surface* surface = TAppGuiModule::CreateSurface(nullptr, 4, 2, 0, 12, 34, 56, 16);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(4, surface->w);
    EXPECT_EQ(2, surface->h);
    EXPECT_EQ(32, surface->format->BitsPerPixel);
    // Red lies in the lowest byte and blue in the third. There is no alpha mask, which is why the
    // pixel below reads as fully opaque.
    EXPECT_EQ(0x000000ffu, surface->format->Rmask);
    EXPECT_EQ(0x00ff0000u, surface->format->Bmask);
    EXPECT_EQ(0u, surface->format->Amask);
    Uint32 key = 0;
    ASSERT_EQ(0, SDL_GetColorKey(surface, &key));
    // The surface is filled with the colour that is also its key, so a fresh one is wholly
    // transparent when blitted.
    EXPECT_EQ(SDL_MapRGB(surface->format, 12, 34, 56), key);
    EXPECT_EQ((SDL_Color{12, 34, 56, 255}), SurfacePixel(surface, 3, 1));
    SDL_BlendMode mode;
    SDL_GetSurfaceBlendMode(surface, &mode);
    EXPECT_EQ(SDL_BLENDMODE_BLEND, mode);
    SDL_FreeSurface(surface);
}

TEST(Surfaces, SubSurfaceCopiesTheRectangleOverMagenta)
{
    SDL_Surface* source = MakeSolidSurface(6, 4, kOrange);
    // Columns 0 to 2 stay orange and columns 3 to 5 become blue.
    SDL_Rect right{3, 0, 3, 4};
    SDL_FillRect(source, &right, SDL_MapRGBA(source->format, kBlue.r, kBlue.g, kBlue.b, kBlue.a));

    SDL_Surface* part = TAppGuiModule::SubSurface(source, 2, 1, 6, 2); // reaches 2 pixels past the source
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(6, part->w);
    EXPECT_EQ(2, part->h);
    const SDL_Color magenta{255, 0, 255, 255};
    // The part starts at source column 2, so it shows one orange column, the three blue ones, and
    // then two beyond the source's edge that keep the magenta filling.
    const SDL_Color expected[] = {kOrange, kBlue, kBlue, kBlue, magenta, magenta};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(expected[x], SurfacePixel(part, x, 1)) << x << " " << ToString(SurfacePixel(part, x, 1));

    // Blitted somewhere else, the uncovered part stays transparent.
    SDL_Surface* canvas = MakeSolidSurface(6, 2, {0, 0, 0, 255});
    // Blending is turned off so that the colour key alone decides what is copied. The black canvas
    // must show through at column 5, where the part is magenta.
    SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(part, nullptr, canvas, nullptr);
    EXPECT_EQ((SDL_Color{0, 0, 0, 255}), SurfacePixel(canvas, 5, 0));
    EXPECT_EQ(kBlue, SurfacePixel(canvas, 1, 0));

    EXPECT_EQ(nullptr, TAppGuiModule::SubSurface(nullptr, 0, 0, 1, 1));
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(part);
    SDL_FreeSurface(source);
}

TEST(Rectangles, EachCallOverwritesItsOwnRectangle)
{
    SDL_Rect* first = TAppGuiModule::CreateRect(1, 2, 3, 4);
    SDL_Rect* other = TAppGuiModule::CreateRect2(5, 6, 7, 8);
    SDL_Rect* second = TAppGuiModule::CreateRect(9, 10, 11, 12);
    // Both calls return the address of the same global, so first now reads the values of the
    // second call. A caller who needs a rectangle for longer has to copy it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(&kivra_sdl2::GlobalRect, first);
    EXPECT_EQ(&kivra_sdl2::GlobalRect2, other);
    EXPECT_EQ(9, first->x);
    EXPECT_EQ(12, first->h);
    EXPECT_EQ(5, other->x); // CreateRect leaves the second rectangle alone
    EXPECT_EQ(8, other->h);
}
