// The hall's artwork as the generator writes it for the editions: every picture at the size of its
// place, with the texts a hall's pictures carry, in the hall's currency, and no background drawn
// behind what the layout places on it.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

struct SurfaceDeleter
{
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The picture converted to RGBA, or null.
Surface Load(const fs::path& path)
{
    Surface loaded(IMG_Load(path.string().c_str()));
    if (!loaded)
        return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

SDL_Color At(SDL_Surface* surface, int x, int y)
{
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
    return SDL_Color{p[0], p[1], p[2], p[3]};
}

bool Near(SDL_Color a, SDL_Color b, int tolerance = 8)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// How many pixels of the rectangle are not near the colour.
int OtherThan(SDL_Surface* surface, SDL_Rect r, SDL_Color colour)
{
    int count = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (!Near(At(surface, x, y), colour, 40))
                ++count;
    return count;
}

class HallArtwork : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sFolder = fs::temp_directory_path() / ("kivra-hall-artwork-" + std::to_string(::getpid()));
        fs::remove_all(sFolder);
        // The hall's own pictures only (the set "editions" writes them over the copied tree).
        sEuro = Generate("EUR", "dressing");
        sDollar = Generate("USD", "dressing");
    }
    static void TearDownTestSuite() { fs::remove_all(sFolder); }

    static bool Generate(const std::string& currency, const std::string& set)
    {
        const fs::path target = sFolder / currency;
        fs::create_directories(target);
        const std::string command = std::string(KIVRA_BINARY_DIR) + "/tools/artwork/kivra_artwork --currency " +
                                    currency + " '" + target.string() + "' " + set + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }

    static fs::path Euro(const std::string& path) { return sFolder / "EUR" / path; }

    static fs::path sFolder;
    static bool sEuro;
    static bool sDollar;
};

fs::path HallArtwork::sFolder;
bool HallArtwork::sEuro = false;
bool HallArtwork::sDollar = false;

const SDL_Color kClear{0, 0, 0, 0};

TEST_F(HallArtwork, PicturesAreTheSizeOfTheirPlaces)
{
    ASSERT_TRUE(sEuro);
    const struct
    {
        const char* path;
        int w, h;
    } places[] = {
        {"QUORVEL/OEM_SKIN1/BILLBOARD/Billboard.jpg", 1280, 720},
        {"VULDEK/OEM_SKIN1/BILLBOARD/TextImages/11/Statistics/BetsOpen.png", 931, 930},
        {"VULDEK/OEM_SKIN1/BILLBOARD/TextImages/11/Statistics/BetsClosed.png", 931, 930},
        {"VULDEK/OEM_SKIN1/BILLBOARD/TextImages/11/Statistics/StatisticsOuter.png", 931, 930},
        {"VULDEK/OEM_SKIN1/BILLBOARD/TextImages/11/HotCold/HotColdBG.png", 906, 465},
        {"DRENT2/OEM_SKIN2/BILLBOARD/billboard_background.jpg", 1280, 720},
        {"TAVRUNE/OEM_SKIN1/BILLBOARD/billboard_background.jpg", 1280, 720},
    };
    for (const auto& place : places)
    {
        Surface picture = Load(Euro(place.path));
        ASSERT_NE(nullptr, picture) << place.path;
        EXPECT_EQ(place.w, picture->w) << place.path;
        EXPECT_EQ(place.h, picture->h) << place.path;
    }
}

// The banners say what they announce on a band across the disc; above and below it the disc shows.
TEST_F(HallArtwork, BannersCarryTheirTextOnABandAcrossTheDisc)
{
    ASSERT_TRUE(sEuro);
    const struct
    {
        const char* file;
        SDL_Color band;
    } banners[] = {{"BetsOpen.png", {255, 255, 0, 255}}, {"BetsClosed.png", {255, 128, 0, 255}}};
    for (const auto& banner : banners)
    {
        Surface picture = Load(Euro(std::string("VULDEK/OEM_SKIN1/BILLBOARD/TextImages/11/Statistics/") + banner.file));
        ASSERT_NE(nullptr, picture) << banner.file;
        EXPECT_TRUE(Near(kClear, At(picture.get(), 465, 100))) << banner.file;
        EXPECT_TRUE(Near(kClear, At(picture.get(), 465, 800))) << banner.file;
        EXPECT_TRUE(Near(banner.band, At(picture.get(), 20, 465))) << banner.file;
        EXPECT_GT(OtherThan(picture.get(), SDL_Rect{150, 400, 631, 130}, banner.band), 2000)
            << banner.file << ": no text on the band";
    }
}

// The ring carries a caption outside each percentage (here the zero's, at the disc's left edge),
// and the frame of the hot and cold numbers its two captions and the camera's window.
TEST_F(HallArtwork, CaptionsOfTheDiscAndOfTheHotAndColdFrame)
{
    ASSERT_TRUE(sEuro);
    Surface ring = Load(Euro("VULDEK/OEM_SKIN1/BILLBOARD/TextImages/11/Statistics/StatisticsOuter.png"));
    ASSERT_NE(nullptr, ring);
    const SDL_Color ground{40, 40, 90, 255};
    EXPECT_GT(OtherThan(ring.get(), SDL_Rect{5, 400, 40, 130}, ground), 50) << "the zero's caption";
    EXPECT_EQ(0, OtherThan(ring.get(), SDL_Rect{430, 430, 70, 70}, ground)) << "nothing in the middle";

    Surface frame = Load(Euro("VULDEK/OEM_SKIN1/BILLBOARD/TextImages/11/HotCold/HotColdBG.png"));
    ASSERT_NE(nullptr, frame);
    const SDL_Color blue{0, 0, 90, 255};
    EXPECT_TRUE(Near(kClear, At(frame.get(), 159 + 293, 9 + 222))) << "the camera's window";
    EXPECT_GT(OtherThan(frame.get(), SDL_Rect{2, 384, 150, 70}, blue), 200) << "HOT";
    EXPECT_GT(OtherThan(frame.get(), SDL_Rect{748, 8, 155, 74}, blue), 200) << "COLD";
}

// The jackpot win's caption is printed on a plate that stays opaque under its letters, over a panel
// through which the screen beneath shows.
TEST_F(HallArtwork, TheJackpotWinsCaptionIsPrintedOnAnOpaquePlate)
{
    ASSERT_TRUE(sEuro);
    Surface loop = Load(Euro("VULDEK/OEM_SKIN1/BILLBOARD/Jackpot/WinAnimation/Loop4.png"));
    ASSERT_NE(nullptr, loop);
    ASSERT_EQ(3200, loop->w);
    const SDL_Color plate{60, 20, 90, 255};
    for (int panel = 0; panel < 2; ++panel)
    {
        const SDL_Rect caption{1600 * panel + 40, 60, 1520, 250};
        int seeThrough = 0;
        for (int y = caption.y; y < caption.y + caption.h; ++y)
            for (int x = caption.x; x < caption.x + caption.w; ++x)
                seeThrough += At(loop.get(), x, y).a != 255;
        EXPECT_EQ(0, seeThrough) << "panel " << panel;
        EXPECT_GT(OtherThan(loop.get(), caption, plate), 2000) << "panel " << panel << ": no caption";
        EXPECT_EQ(240, At(loop.get(), 1600 * panel + 20, 20).a) << "panel " << panel;
    }
}

// QUORVEL's background has the hall's name in the band the layout leaves free, above the jackpot;
// everywhere the layout places something it is plain.
TEST_F(HallArtwork, QuorvelsBackgroundHidesNothing)
{
    ASSERT_TRUE(sEuro);
    Surface background = Load(Euro("QUORVEL/OEM_SKIN1/BILLBOARD/Billboard.jpg"));
    ASSERT_NE(nullptr, background);
    const SDL_Color ground{16, 24, 48, 255};
    EXPECT_GT(OtherThan(background.get(), SDL_Rect{340, 20, 600, 130}, SDL_Color{10, 14, 32, 255}), 2000);
    EXPECT_EQ(0, OtherThan(background.get(), SDL_Rect{0, 184, 1280, 536}, ground));
}

// DRENT2 and TAVRUNE share the layout, not the look.
TEST_F(HallArtwork, EditionsOfOneLayoutAreToldApart)
{
    ASSERT_TRUE(sEuro);
    Surface drent2 = Load(Euro("DRENT2/OEM_SKIN2/BILLBOARD/billboard_background.jpg"));
    Surface tavrune = Load(Euro("TAVRUNE/OEM_SKIN1/BILLBOARD/billboard_background.jpg"));
    ASSERT_TRUE(drent2 && tavrune);
    EXPECT_FALSE(Near(At(drent2.get(), 640, 100), At(tavrune.get(), 640, 100)));
}

// The counters' currency picture shows the hall's currency: a euro hall's is not a dollar hall's.
TEST_F(HallArtwork, TheCurrencySignIsTheHalls)
{
    ASSERT_TRUE(sEuro);
    ASSERT_TRUE(sDollar);
    Surface euro = Load(Euro("DRENT2/OEM_SKIN2/BILLBOARD/cyphers/$.png"));
    Surface dollar = Load(sFolder / "USD" / "DRENT2/OEM_SKIN2/BILLBOARD/cyphers/$.png");
    ASSERT_TRUE(euro && dollar);
    ASSERT_EQ(euro->w, dollar->w);
    ASSERT_EQ(euro->h, dollar->h);
    int differing = 0;
    for (int y = 0; y < euro->h; ++y)
        for (int x = 0; x < euro->w; ++x)
            if (!Near(At(euro.get(), x, y), At(dollar.get(), x, y), 60))
                ++differing;
    EXPECT_GT(differing, 100);
    EXPECT_GT(OtherThan(euro.get(), SDL_Rect{0, 0, euro->w, euro->h}, kClear), 100) << "the sign has ink";
}

} // namespace
