// The hall's artwork as the generator writes it for the editions: every picture, atlas, strip and
// clip at least the size of the place its layout draws it at (the table the generator draws from),
// numbers in the wheel's colours, separators standing on the digits' baseline, a countdown that
// empties, captions readable on their ground, the texts a hall's pictures carry, in the hall's
// currency, and no background drawn behind what the layout places on it.

#include "GeneratedArtwork.h"
#include "LayoutPlaces.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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
        // The hall's own pictures (the set "dressing", which "editions" writes over the copied
        // tree), as the build generated them for a euro hall; and a dollar hall's currency signs.
        sEuro = fs::exists(GeneratedArtwork("HALL/QUORVEL"));
        sDollar = Generate("USD", "signs");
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

    static fs::path Euro(const std::string& path) { return GeneratedArtwork("HALL/" + path); }

    static fs::path sFolder;
    static bool sEuro;
    static bool sDollar;
};

fs::path HallArtwork::sFolder;
bool HallArtwork::sEuro = false;
bool HallArtwork::sDollar = false;

const SDL_Color kClear{0, 0, 0, 0};

// ---- The places of the layouts ----

std::string TextOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A frame of an atlas: its rectangle on the image and the size of the picture it is cut from.
struct AtlasSprite
{
    SDL_Rect rect;
    SDL_Point offset;
    int untrimmedW, untrimmedH;
};

std::vector<AtlasSprite> SpritesOf(const fs::path& description, std::string& imageFile)
{
    const std::string xml = TextOf(description);
    std::smatch root;
    if (std::regex_search(xml, root, std::regex("imagePath=\"([^\"]*)\"")))
        imageFile = root[1];
    std::vector<AtlasSprite> sprites;
    const std::regex sprite("<sprite [^>]*>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), sprite); it != std::sregex_iterator(); ++it)
    {
        const std::string element = it->str();
        const auto attribute = [&element](const std::string& name, int fallback) {
            std::smatch value;
            return std::regex_search(element, value, std::regex(" " + name + "=\"(-?[0-9]+)\""))
                       ? std::stoi(value[1])
                       : fallback;
        };
        AtlasSprite frame{{attribute("x", 0), attribute("y", 0), attribute("w", 0), attribute("h", 0)},
                          {attribute("oX", 0), attribute("oY", 0)}, 0, 0};
        frame.untrimmedW = attribute("oW", frame.rect.w);
        frame.untrimmedH = attribute("oH", frame.rect.h);
        sprites.push_back(frame);
    }
    return sprites;
}

// The width and height of a clip's pictures, as ffprobe reads them.
bool ClipSize(const fs::path& clip, int& w, int& h)
{
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                                clip.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    const int read = std::fscanf(pipe, "%d,%d", &w, &h);
    pclose(pipe);
    return read == 2;
}

// Every place of every layout has its file in each edition folder that shows the layout, at least
// the size the layout draws it at, with the frames it steps through.
TEST_F(HallArtwork, EveryPlaceOfEveryLayoutHasItsArtworkAtLeastTheSizeOfThePlace)
{
    ASSERT_TRUE(sEuro);
    ASSERT_EQ(3u, artwork::Layouts().size());
    for (const std::string& layout : artwork::Layouts())
    {
        const std::vector<std::string> folders = artwork::LayoutFolders(layout);
        ASSERT_FALSE(folders.empty()) << layout;
        ASSERT_FALSE(artwork::PlacesOf(layout).empty()) << layout;
        for (const std::string& folder : folders)
            for (const artwork::Place& place : artwork::PlacesOf(layout))
            {
                const fs::path file = Euro(folder + place.path);
                const std::string where = file.string() + " (" + std::to_string(place.w) + " x " +
                                          std::to_string(place.h) + ")";
                ASSERT_TRUE(fs::exists(file)) << where;
                if (place.kind == artwork::Kind::Clip)
                {
                    int w = 0, h = 0;
                    ASSERT_TRUE(ClipSize(file, w, h)) << where;
                    EXPECT_GE(w, place.w) << where;
                    EXPECT_GE(h, place.h) << where;
                    continue;
                }
                if (place.kind == artwork::Kind::Atlas)
                {
                    std::string imageFile;
                    const std::vector<AtlasSprite> sprites = SpritesOf(file, imageFile);
                    EXPECT_EQ(static_cast<size_t>(place.frames), sprites.size()) << where;
                    Surface image = Load(file.parent_path() / imageFile);
                    ASSERT_NE(nullptr, image) << where << ": " << imageFile;
                    for (const AtlasSprite& sprite : sprites)
                    {
                        EXPECT_GE(sprite.untrimmedW, place.w) << where;
                        EXPECT_GE(sprite.untrimmedH, place.h) << where;
                        EXPECT_LE(sprite.rect.x + sprite.rect.w, image->w) << where;
                        EXPECT_LE(sprite.rect.y + sprite.rect.h, image->h) << where;
                    }
                    continue;
                }
                Surface picture = Load(file);
                ASSERT_NE(nullptr, picture) << where;
                const int cells = place.kind == artwork::Kind::Strip ? place.frames : 1;
                EXPECT_GE(picture->w, place.w) << where;
                EXPECT_GE(picture->h, place.h * cells) << where;
            }
    }
}

bool NearRgb(SDL_Color c, artwork::Rgb expected, int tolerance = 24)
{
    return Near(c, SDL_Color{expected.r, expected.g, expected.b, 255}, tolerance);
}

// Every number is drawn in the wheel's red, black or green: on its tile, on its result picture and
// on the grounds the layouts write numbers on.
TEST_F(HallArtwork, NumbersAreInTheWheelsColours)
{
    ASSERT_TRUE(sEuro);
    EXPECT_TRUE(NearRgb(SDL_Color{200, 30, 30, 255}, artwork::WheelColour(1), 40));
    EXPECT_FALSE(NearRgb(SDL_Color{200, 30, 30, 255}, artwork::WheelColour(2), 40));
    int checked = 0;
    for (const std::string& layout : artwork::Layouts())
        for (const artwork::Place& place : artwork::PlacesOf(layout))
        {
            const bool tile = place.shows == artwork::Shows::Number || place.shows == artwork::Shows::ResultNumber;
            if (!tile && place.shows != artwork::Shows::NumberGround)
                continue;
            Surface picture = Load(Euro(artwork::LayoutFolders(layout).front() + place.path));
            ASSERT_NE(nullptr, picture) << place.path;
            // A tile's corner inside its edge, a ground's middle.
            const int inset = std::max(3, std::min(place.w, place.h) / 30 + 2) + (place.shows == artwork::Shows::ResultNumber ? 6 : 0);
            const SDL_Color seen = tile ? At(picture.get(), inset, inset) : At(picture.get(), place.w / 2, place.h / 2);
            EXPECT_TRUE(NearRgb(seen, artwork::WheelColour(place.number)))
                << place.path << ": " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
            ++checked;
        }
    EXPECT_GT(checked, 300);
}

// The rows of the picture whose alpha shows ink: the first and the last, -1 when none.
void InkRows(SDL_Surface* s, SDL_Rect r, int& first, int& last)
{
    first = last = -1;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (At(s, x, y).a > 128)
            {
                if (first < 0)
                    first = y - r.y;
                last = y - r.y;
                break;
            }
}

// Placed as the counter places them (the digits at the top of a line as tall as a digit cell and a
// third of the comma, the separators at its bottom), the dot sits on the digits' baseline and the
// comma's tail hangs below it; neither is as tall as a digit.
TEST_F(HallArtwork, SeparatorsStandOnTheDigitsBaseline)
{
    ASSERT_TRUE(sEuro);
    int counters = 0;
    for (const std::string& layout : artwork::Layouts())
    {
        const std::string folder = artwork::LayoutFolders(layout).front();
        const std::vector<artwork::Place> places = artwork::PlacesOf(layout);
        for (size_t i = 0; i + 2 < places.size(); ++i)
        {
            if (places[i].kind != artwork::Kind::Strip)
                continue;
            const artwork::Place& strip = places[i];
            ASSERT_EQ(artwork::Shows::Dot, places[i + 1].shows) << strip.path;
            ASSERT_EQ(artwork::Shows::Comma, places[i + 2].shows) << strip.path;
            Surface digits = Load(Euro(folder + strip.path));
            Surface dot = Load(Euro(folder + places[i + 1].path));
            Surface comma = Load(Euro(folder + places[i + 2].path));
            ASSERT_TRUE(digits && dot && comma) << strip.path;
            const int ch = digits->h / strip.frames;
            int digitTop = 0, baseline = 0;
            InkRows(digits.get(), SDL_Rect{0, 0, digits->w, ch}, digitTop, baseline); // the 0
            ASSERT_GE(digitTop, 0) << strip.path;
            const int lineH = ch + comma->h / 3;
            int dotTop = 0, dotBottom = 0, commaTop = 0, commaBottom = 0;
            InkRows(dot.get(), SDL_Rect{0, 0, dot->w, dot->h}, dotTop, dotBottom);
            InkRows(comma.get(), SDL_Rect{0, 0, comma->w, comma->h}, commaTop, commaBottom);
            ASSERT_GE(dotTop, 0) << places[i + 1].path << ": no dot";
            ASSERT_GE(commaTop, 0) << places[i + 2].path << ": no comma";
            const int dotAt = lineH - dot->h, commaAt = lineH - comma->h;
            EXPECT_NEAR(baseline, dotAt + dotBottom, 2) << places[i + 1].path;
            EXPECT_GT(dotAt + dotTop, digitTop + (baseline - digitTop) * 2 / 3) << places[i + 1].path << ": not a dot";
            EXPECT_GT(commaAt + commaBottom, baseline + 1) << places[i + 2].path << ": no tail below the baseline";
            EXPECT_GT(commaAt + commaTop, digitTop + (baseline - digitTop) * 2 / 3) << places[i + 2].path;
            EXPECT_LT(comma->h, ch / 2) << places[i + 2].path << ": as tall as a digit";
            ++counters;
        }
    }
    EXPECT_EQ(7, counters); // DRENT2's three levels, QUORVEL's gold, VULDEK's two gold sizes and silver
}

// VULDEK's countdown is a ring on the disc's rim, clear of what the disc shows, that empties frame
// by frame until nothing is left.
TEST_F(HallArtwork, TheCountdownIsARingThatEmpties)
{
    ASSERT_TRUE(sEuro);
    const fs::path description = Euro("VULDEK/OEM_SKIN1/BILLBOARD/Statistics/Timer.xml");
    std::string imageFile;
    const std::vector<AtlasSprite> sprites = SpritesOf(description, imageFile);
    Surface image = Load(description.parent_path() / imageFile);
    ASSERT_NE(nullptr, image);
    ASSERT_GT(sprites.size(), 10u);
    long previous = -1;
    for (size_t k = 0; k < sprites.size(); ++k)
    {
        const AtlasSprite& frame = sprites[k];
        long ink = 0, offRim = 0;
        const double cx = frame.untrimmedW / 2.0, cy = frame.untrimmedH / 2.0;
        for (int y = 0; y < frame.rect.h; ++y)
            for (int x = 0; x < frame.rect.w; ++x)
                if (At(image.get(), frame.rect.x + x, frame.rect.y + y).a > 128)
                {
                    ++ink;
                    const double r = std::hypot(frame.offset.x + x + 0.5 - cx, frame.offset.y + y + 0.5 - cy);
                    offRim += r < cx - 20;
                }
        EXPECT_EQ(0, offRim) << "frame " << k << " reaches into the disc";
        if (k == 0)
            EXPECT_GT(ink, 20000) << "the full ring";
        else
            EXPECT_LT(ink, previous) << "frame " << k;
        previous = ink;
    }
    EXPECT_EQ(0, previous) << "the last frame is empty";
}

// DRENT2's statistics and bet limits are written in black (and dark red and green): the ground
// under them is light in every folder of the layout shown at one screen size.
TEST_F(HallArtwork, Drent2sBlackCaptionsStandOnALightGround)
{
    ASSERT_TRUE(sEuro);
    int checked = 0;
    for (const std::string& folder : artwork::LayoutFolders("DRENT2"))
    {
        if (artwork::FolderServesTwoScreenSizes("DRENT2", folder))
            continue;
        ++checked;
        Surface background = Load(Euro(folder + "BILLBOARD/billboard_background.jpg"));
        ASSERT_NE(nullptr, background) << folder;
        for (const artwork::Area& area : {artwork::kDrent2StatisticsCaptions, artwork::kDrent2BetLimitCaptions})
        {
            int dark = 0;
            for (int y = area.y; y < area.y + area.h; ++y)
                for (int x = area.x; x < area.x + area.w; ++x)
                {
                    const SDL_Color c = At(background.get(), x, y);
                    dark += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b < 180;
                }
            EXPECT_EQ(0, dark) << folder << " at " << area.x << "," << area.y;
        }
    }
    EXPECT_GT(checked, 0);
}

// TAVRUNE's artwork is also MIRVANO's, whose full-HD screen stretches the background while the layout
// keeps its places: a plate drawn under a place on one screen would stand beside it, framing nothing,
// on the other. The background of such a folder is its plain ground.
TEST_F(HallArtwork, ABackgroundShownAtTwoScreenSizesMarksNoPlaces)
{
    ASSERT_TRUE(sEuro);
    EXPECT_TRUE(artwork::FolderServesTwoScreenSizes("DRENT2", "TAVRUNE/OEM_SKIN1/"));
    EXPECT_FALSE(artwork::FolderServesTwoScreenSizes("DRENT2", "DRENT2/OEM_SKIN2/"));
    Surface background = Load(Euro("TAVRUNE/OEM_SKIN1/BILLBOARD/billboard_background.jpg"));
    ASSERT_NE(nullptr, background);
    const SDL_Color ground = At(background.get(), 5, 5);
    EXPECT_EQ(0, OtherThan(background.get(), SDL_Rect{0, 0, background->w, background->h}, ground));
}

// The banners say what they announce on a band across the disc; above and below it the disc shows.
TEST_F(HallArtwork, BannersCarryTheirTextOnABandAcrossTheDisc)
{
    ASSERT_TRUE(sEuro);
    const struct
    {
        const char* file;
        SDL_Color band;
    } banners[] = {{"BetsOpen.png", {255, 214, 0, 255}}, {"BetsClosed.png", {255, 128, 0, 255}}};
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

// A picture of a clip at the second, written beside the test's other files and loaded; null when
// ffmpeg could not take it.
Surface PictureOfClip(const fs::path& clip, const fs::path& picture)
{
    const std::string command = "ffmpeg -v error -y -ss 1 -i '" + clip.string() + "' -frames:v 1 '" +
                                picture.string() + "' </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return nullptr;
    return Load(picture);
}

// Each level's jackpot-win clip names its level above the caption, and the levels' clips differ
// there; each is the size of the screen it covers.
TEST_F(HallArtwork, EachLevelsWinClipNamesItsLevel)
{
    ASSERT_TRUE(sEuro);
    const SDL_Rect name{395, 35, 490, 130};
    const SDL_Color plate{24, 16, 8, 255};
    std::vector<Surface> pictures;
    for (const artwork::Place& place : artwork::PlacesOf("DRENT2"))
    {
        if (place.shows != artwork::Shows::WinClip)
            continue;
        SCOPED_TRACE(place.path);
        fs::create_directories(sFolder);
        Surface picture = PictureOfClip(Euro("DRENT2/OEM_SKIN2/" + place.path),
                                        sFolder / ("win" + std::to_string(place.level) + ".png"));
        ASSERT_NE(nullptr, picture);
        EXPECT_EQ(place.w, picture->w);
        EXPECT_EQ(place.h, picture->h);
        EXPECT_GT(OtherThan(picture.get(), name, plate), 1500) << "no name on the plate";
        EXPECT_EQ(static_cast<size_t>(place.level), pictures.size()) << "the levels in their order";
        pictures.push_back(std::move(picture));
    }
    ASSERT_EQ(3u, pictures.size());
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
        {
            int differing = 0;
            for (int y = name.y; y < name.y + name.h; ++y)
                for (int x = name.x; x < name.x + name.w; ++x)
                    differing += !Near(At(pictures[a].get(), x, y), At(pictures[b].get(), x, y), 60);
            EXPECT_GT(differing, 1500) << "levels " << a << " and " << b;
        }
}

// VULDEK's jackpot field and the announcements over it draw nothing beyond the screen's right edge,
// which their place crosses; the field's right border stands inside the screen.
TEST_F(HallArtwork, VuldeksJackpotFieldEndsOnTheScreen)
{
    ASSERT_TRUE(sEuro);
    const artwork::Area field = artwork::kVuldekJackpotField;
    ASSERT_GT(field.x + field.w, artwork::kVuldekScreenWidth) << "the place no longer crosses the edge";
    int atlases = 0;
    for (const artwork::Place& place : artwork::PlacesOf("VULDEK"))
    {
        if (place.shows != artwork::Shows::JackpotField && place.shows != artwork::Shows::JackpotGame)
            continue;
        SCOPED_TRACE(place.path);
        ASSERT_EQ(field.w, place.w);
        const fs::path description = Euro("VULDEK/OEM_SKIN1/" + place.path);
        std::string imageFile;
        const std::vector<AtlasSprite> sprites = SpritesOf(description, imageFile);
        Surface image = Load(description.parent_path() / imageFile);
        ASSERT_NE(nullptr, image);
        ASSERT_FALSE(sprites.empty());
        int beyond = 0, rightBorder = 0;
        for (const AtlasSprite& frame : sprites)
            for (int y = 0; y < frame.rect.h; ++y)
                for (int x = 0; x < frame.rect.w; ++x)
                {
                    const int screenX = field.x + frame.offset.x + x;
                    const Uint8 alpha = At(image.get(), frame.rect.x + x, frame.rect.y + y).a;
                    beyond += screenX >= artwork::kVuldekScreenWidth && alpha > 0;
                    rightBorder += screenX >= artwork::kVuldekScreenWidth - 40 && alpha == 255;
                }
        EXPECT_EQ(0, beyond);
        if (place.shows == artwork::Shows::JackpotField)
        {
            EXPECT_GT(rightBorder, 1000) << "no right border";
        }
        ++atlases;
    }
    EXPECT_EQ(4, atlases);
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

// The bitmap fonts made from TrueType faces: a label is measured by its glyphs' advances and its last
// glyph's width, so a glyph whose picture starts right of the pen would be cut off when it ends a
// text ("Please call support!" lost most of its '!'). Each glyph's blank lead is in its picture.
TEST_F(HallArtwork, NoGlyphOfAFontStartsRightOfThePen)
{
    const fs::path fonts = GeneratedArtwork("BILLBOARD/Fonts");
    const std::regex glyph("<char id=\"([0-9]+)\" [^>]*width=\"([0-9]+)\"[^>]* xoffset=\"(-?[0-9]+)\"");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fonts))
    {
        if (entry.path().extension() != ".fnt")
            continue;
        ++files;
        std::ifstream in(entry.path());
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), glyph); it != std::sregex_iterator(); ++it)
        {
            EXPECT_LE(std::stoi((*it)[3]), 0) << entry.path().filename() << " glyph " << (*it)[1];
            if (entry.path().filename() == "HelveticaBoldCN140px_ErrorBig.fnt" && (*it)[1] == "33")
            {
                EXPECT_GE(std::stoi((*it)[2]), 30) << "the '!' with its lead";
            }
        }
    }
    EXPECT_GT(files, 5);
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
