/*
 * Checks image helpers against small one-colour pictures written to a temporary folder: splitting
 * paths, loading with fallback extensions, the texture and surface caches, and raw pixel access. A
 * load is wrapped in a capture of standard output, so both the returned picture and the printed
 * message are compared. The stop switch, the image folder and the caches outlive a single call, so
 * tests that change them hand them back in their last steps. Texture tests also need a renderer,
 * which has to outlive the cached textures made with it.
 */
#include "MyUtilsImages.h"

#include "SdlTestWindow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace
{
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kBlue{0, 0, 255, 255};

// Hands the surface out through loaded, null on failure, and returns what was printed meanwhile.
// The caller owns the surface and frees it. googletest allows one capture of standard output at a
// time, so this can't be called between another CaptureStdout and its GetCapturedStdout.
std::string LoadSurfaceOutput(const std::string& path, SDL_Surface** loaded)
{
    testing::internal::CaptureStdout();
    *loaded = MyUtils::LoadSurface(path);
    return testing::internal::GetCapturedStdout();
}

// Steps down by pitch, the length of a row in bytes, because rows may be padded beyond width times
// pixel size. With a pitch of 12 and 3 bytes per pixel, pixel (2, 1) starts at byte 12 + 6 = 18.
// The surface must not be null and x and y must lie inside it.
SDL_Color PixelOf(SDL_Surface* surface, int x, int y)
{
    const uint8_t* pixel = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                           x * surface->format->BytesPerPixel;
    SDL_Color c;
    SDL_GetRGBA(MyUtils::GetPixel(pixel, surface->format->BytesPerPixel), surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// A software renderer drawing into a surface: enough to make and read textures without a window.
class SoftwareRenderer
{
public:
    SoftwareRenderer() : mTarget(MakeSolidSurface(8, 8, SDL_Color{0, 0, 0, 0}))
    {
        mRenderer = SDL_CreateSoftwareRenderer(mTarget);
    }
    // SDL_DestroyRenderer also frees the textures made with its renderer, so caches emptied after
    // it would destroy the same textures twice. The surface goes last because the renderer draws
    // into it.
    ~SoftwareRenderer()
    {
        MyUtils::DestroyImages(); // the caches must let go before their renderer does
        SDL_DestroyRenderer(mRenderer);
        SDL_FreeSurface(mTarget);
    }
    SDL_Renderer* get() const { return mRenderer; }

private:
    // Owned here and kept for as long as the renderer, which holds on to it as its drawing target.
    SDL_Surface* mTarget;
    SDL_Renderer* mRenderer;
};
} // namespace

TEST(ImagePaths, TheExtensionIsSplitOnlyInsideTheLastPathComponent)
{
    struct Case
    {
        const char* path;
        const char* filename;
        const char* extension;
    };
    // The last dot splits the name only if no slash follows it: "digits.tar.gz" gives "digits.tar"
    // and ".gz", while the dot in "skins.v2/BILLBOARD/back" belongs to a folder and leaves the
    // extension empty. Joining both results gives the path back.
    const Case cases[] = {
        {"a/b.png", "a/b", ".png"},
        {"a/b", "a/b", ""},
        {"./img/b", "./img/b", ""},
        {"skins.v2/BILLBOARD/back", "skins.v2/BILLBOARD/back", ""},
        {"digits.tar.gz", "digits.tar", ".gz"},
        {"a.b/c.jpg", "a.b/c", ".jpg"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Both start as "x" so that an output the function leaves unwritten shows up, above all
        // where the expected text is empty.
        std::string filename = "x", extension = "x";
        MyUtils::SplitImagePath(c.path, filename, extension);
        EXPECT_EQ(c.filename, filename) << c.path;
        EXPECT_EQ(c.extension, extension) << c.path;
    }
}

TEST(ImageLoading, TheExactPathLoadsWithoutAMessage)
{
    TempDir dir;
    ASSERT_TRUE(WriteSolidPng(dir / "b.png", 4, 3, kRed));
    SDL_Surface* surface = nullptr;
    EXPECT_EQ("", LoadSurfaceOutput(dir / "b.png", &surface));
    // ASSERT ends the test here, since the next lines read through the pointer.
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(4, surface->w);
    EXPECT_EQ(3, surface->h);
    EXPECT_EQ(kRed, PixelOf(surface, 1, 1)) << ToString(PixelOf(surface, 1, 1));
    SDL_FreeSurface(surface);
}

// A start cut short loads nothing more, silently (a missing file is not reported either); the pictures
// made are counted, those refused are not.
TEST(ImageLoading, StoppedLoadingGivesNothingSilentlyUntilResumed)
{
    TempDir dir;
    ASSERT_TRUE(WriteSolidPng(dir / "b.png", 4, 3, kRed));
    SDL_Surface* surface = nullptr;
    // The counter runs for the whole process and earlier tests may have raised it, so only the
    // difference counts.
    const uint64_t before = MyUtils::PicturesLoaded();
    MyUtils::StopLoadingPictures();
    // An exact file, a name that needs a fallback and a missing file: while loading is stopped,
    // none of them may print, not even the failure message.
    for (const char* name : {"b.png", "b", "missing.png"})
    {
        EXPECT_EQ("", LoadSurfaceOutput(dir / name, &surface)) << name;
        EXPECT_EQ(nullptr, surface) << name;
    }
    EXPECT_EQ(before, MyUtils::PicturesLoaded());
    // Comes before the remaining checks because the stop holds for the whole process and would
    // make later loads return null.
    MyUtils::ResumeLoadingPictures();
    EXPECT_EQ("", LoadSurfaceOutput(dir / "b.png", &surface));
    ASSERT_NE(nullptr, surface);
    SDL_FreeSurface(surface);
    EXPECT_EQ(before + 1, MyUtils::PicturesLoaded());
}

TEST(ImageLoading, AnotherExtensionIsTriedInOrderAndReported)
{
    TempDir dir;
    // SDL_image recognises the format by content, so one PNG under several names serves every case.
    ASSERT_TRUE(WriteSolidPng(dir / "b.jpg", 2, 2, kRed));
    ASSERT_TRUE(WriteSolidPng(dir / "c.jpeg", 2, 2, kRed));
    // Blue against the red "c.jpeg", so the pixel check proves which file was opened, apart from
    // what the message claims.
    ASSERT_TRUE(WriteSolidPng(dir / "c.bmp", 2, 2, kBlue));
    struct Case
    {
        std::string path;
        std::string loaded;
    };
    const Case cases[] = {
        {dir / "b.png", dir / "b.jpg"}, // a/b.png missing, a/b.jpg present
        {dir / "c", dir / "c.jpeg"},    // no extension: .png and .jpg fail, .jpeg comes before .bmp
        {dir / "c.gif", dir / "c.jpeg"},
    };
    for (const Case& c : cases)
    {
        SDL_Surface* surface = nullptr;
        const std::string output = LoadSurfaceOutput(c.path, &surface);
        ASSERT_NE(nullptr, surface) << c.path;
        EXPECT_EQ("\n******************* Tried to load image file " + c.path + ", but loaded " + c.loaded + "!!!\n\n",
                  output);
        EXPECT_EQ(kRed, PixelOf(surface, 0, 0));
        SDL_FreeSurface(surface);
    }
}

TEST(ImageLoading, AMissingImageInAFolderWithADotNamesThePath)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "skin.v2");
    // A fallback must never escape into the folder's name: "skin.png" beside the folder stays unused.
    ASSERT_TRUE(WriteSolidPng(dir / "skin.png", 2, 2, kRed));
    SDL_Surface* surface = nullptr;
    // Cut at the last dot of the whole path, this name would shrink to "skin", and adding ".png"
    // would find the picture beside the folder.
    const std::string output = LoadSurfaceOutput(dir / "skin.v2/none", &surface);
    EXPECT_EQ(nullptr, surface);
    EXPECT_EQ("\n******************* Unable to load image file " + (dir / "skin.v2/none") + "!!!\n\n", output);
}

TEST(ImageLoading, TexturesFallBackLikeSurfaces)
{
    TempDir dir;
    ASSERT_TRUE(WriteSolidPng(dir / "t.webp", 5, 6, kBlue));
    SoftwareRenderer renderer;
    testing::internal::CaptureStdout();
    SDL_Texture* texture = MyUtils::LoadTexture(renderer.get(), dir / "t");
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, texture);
    EXPECT_NE(std::string::npos, output.find("but loaded " + (dir / "t.webp")));
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(5, w);
    EXPECT_EQ(6, h);
    SDL_DestroyTexture(texture);

    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, MyUtils::LoadTexture(renderer.get(), dir / "none.png"));
    // The texture message names the path without its extension: "none.png" was asked for and
    // "none" is reported.
    EXPECT_EQ("\n******************* Unable to load image file " + (dir / "none") + "!!!\n\n",
              testing::internal::GetCapturedStdout());
}

TEST(ImageCaches, ANameLoadsOnceUntilTheCachesAreEmptied)
{
    TempDir dir;
    MyUtils::SetImageDir(dir.Path().string() + "/");
    ASSERT_TRUE(WriteSolidPng(dir / "n.png", 3, 3, kRed));
    SoftwareRenderer renderer;

    SDL_Texture* texture = MyUtils::GetTexture(renderer.get(), "n.png");
    // Cached pictures belong to the caches, so this test frees neither pointer itself;
    // DestroyImages does.
    SDL_Surface* surface = MyUtils::GetSurface("n.png");
    ASSERT_NE(nullptr, texture);
    ASSERT_NE(nullptr, surface);
    std::filesystem::remove(dir / "n.png"); // a cached name is not loaded again
    EXPECT_EQ(texture, MyUtils::GetTexture(renderer.get(), "n.png"));
    EXPECT_EQ(surface, MyUtils::GetSurface("n.png"));

    MyUtils::DestroyImages();
    // Keeps the two expected failure messages out of the test log; their text is not compared
    // here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, MyUtils::GetTexture(renderer.get(), "n.png"));
    EXPECT_EQ(nullptr, MyUtils::GetSurface("n.png"));
    testing::internal::GetCapturedStdout();

    // A failed name is asked for again on the next request.
    ASSERT_TRUE(WriteSolidPng(dir / "n.png", 3, 3, kBlue));
    surface = MyUtils::GetSurface("n.png");
    ASSERT_NE(nullptr, surface);
    // Blue proves that the new file was read and not the red picture cached earlier.
    EXPECT_EQ(kBlue, PixelOf(surface, 0, 0));
    MyUtils::SetImageDir("");
}

TEST(Pixels, GetAndSetEveryWidth)
{
    struct Case
    {
        int bytes;
        uint32_t value;
    };
    const Case cases[] = {{1, 0xABu}, {2, 0xBEEFu}, {3, 0x332211u}, {4, 0xDEADBEEFu}};
    for (const Case& c : cases)
    {
        uint8_t buffer[6] = {0, 0, 0, 0, 0, 0x77};
        MyUtils::SetPixel(buffer, c.bytes, &c.value);
        EXPECT_EQ(c.value, MyUtils::GetPixel(buffer, c.bytes)) << c.bytes;
        // Bytes past the width must stay 0: for width 3 these are buffer[3] and buffer[4].
        for (int i = c.bytes; i < 5; ++i)
            EXPECT_EQ(0, buffer[i]) << "byte " << i << " written for width " << c.bytes;
    }

    // Three-byte pixels are stored lowest byte first: 0x11 + (0x22 << 8) + (0x33 << 16) =
    // 0x332211.
    const uint8_t three[3] = {0x11, 0x22, 0x33};
    EXPECT_EQ(0x332211u, MyUtils::GetPixel(three, 3));
    uint8_t back[3] = {0, 0, 0};
    const uint32_t value = 0x332211u;
    MyUtils::SetPixel(back, 3, &value);
    EXPECT_EQ(0x11, back[0]);
    EXPECT_EQ(0x22, back[1]);
    EXPECT_EQ(0x33, back[2]);

    // Widths outside 1 to 4 are ignored: SetPixel leaves the buffer alone and GetPixel returns 0.
    uint8_t untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t any = 0xFFFFFFFFu;
    MyUtils::SetPixel(untouched, 5, &any);
    MyUtils::SetPixel(untouched, 0, &any);
    EXPECT_EQ(0u, MyUtils::GetPixel(untouched, 5));
    EXPECT_EQ(0u, MyUtils::GetPixel(untouched, 0));
    EXPECT_EQ(1, untouched[0]);
    EXPECT_EQ(8, untouched[7]);
}

TEST(Pixels, GreyscaleKeepsAlpha)
{
    struct Case
    {
        SDL_Color in;
        Uint8 grey;
    };
    // The grey value is no plain average: pure red gives 127, green 220 and blue 76. Input that is
    // already grey changes too, 128 becoming 188.
    const Case cases[] = {
        {{255, 255, 255, 255}, 255}, {{0, 0, 0, 128}, 0},   {{255, 0, 0, 255}, 127}, {{0, 255, 0, 10}, 220},
        {{0, 0, 255, 255}, 76},      {{128, 128, 128, 0}, 188}, {{1, 1, 1, 255}, 13},
    };
    const Uint32 formats[] = {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGB24};
    for (Uint32 format : formats)
        for (const Case& c : cases)
        {
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, format);
            ASSERT_NE(nullptr, surface);
            SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, c.in.r, c.in.g, c.in.b, c.in.a));
            MyUtils::SDL_ConvertToGrayscale(surface);
            // RGB24 stores no alpha, and SDL_GetRGBA then reports 255 whatever was filled in.
            const Uint8 alpha = format == SDL_PIXELFORMAT_RGB24 ? 255 : c.in.a;
            const SDL_Color expected{c.grey, c.grey, c.grey, alpha};
            // The last pixel of the second row is read, so a conversion that stops early or
            // mistakes the row length fails.
            EXPECT_EQ(expected, PixelOf(surface, 2, 1))
                << SDL_GetPixelFormatName(format) << " " << ToString(c.in) << " gave " << ToString(PixelOf(surface, 2, 1));
            SDL_FreeSurface(surface);
        }
}
