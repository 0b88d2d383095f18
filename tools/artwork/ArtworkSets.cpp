#include "ArtworkSets.h"

#include "HallArtwork.h"

#include "TFlavourSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

namespace artwork
{

namespace
{

std::string& HallCurrency()
{
    static std::string code = "EUR";
    return code;
}

const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kGold{255, 204, 51, 255};
const SDL_Color kSilver{205, 208, 215, 255};
// The window of VULDEK's hot and cold frame (90 × 46, shown 906 × 465 at (984, 478)) over the camera
// picture at (1143, 487), 587 × 444; the number columns stay on the frame.
const SDL_Rect kCameraWindow{16, 1, 57, 44};
// The error screens: dark, so that the layouts' red and white error texts read well on them.
const SDL_Color kErrorBackground{24, 24, 32, 255};
// QUORVEL's roll clip runs at 25 pictures a second; its number stops reach picture 370.
const int kRollSeconds = 15;

// The lucky-number hints of VULDEK, in the order the layout loads them.
const char* const kHintNames[9] = {"1-12", "13-24", "25-36", "1-18", "19-36", "even", "odd", "black", "red"};

// Bitmap fonts are named by their description; the page is written beside it.
Entry TrueTypeBitmapFont(const std::string& path, const std::string& ttf, int pixelSize,
                         const std::vector<int>& characters, SDL_Color color = kWhite)
{
    return Entry{path, BitmapFontFromTrueType(ttf, pixelSize, characters, color)};
}

// The colour of a number picture tells the number: blue 40 + 5 n (n 0 to 36, 37 for the double
// zero), red 200 for the red numbers, green 160 for the zeros; the black numbers have neither.
SDL_Color NumberColour(int n)
{
    static const std::set<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
    const bool zero = n == 0 || n == 37;
    return SDL_Color{static_cast<Uint8>(red.count(n) ? 200 : 0), static_cast<Uint8>(zero ? 160 : 0),
                     static_cast<Uint8>(40 + 5 * n), 255};
}

// Pictures of the 38 numbers in one folder: "<n><ext>" for 0 to 36 and "<doubleZero><ext>" for the
// double zero.
void AddNumberPictures(std::vector<Entry>& entries, const std::string& folder, const std::string& ext, int w, int h,
                       const std::string& doubleZero = "0_0")
{
    for (int n = 0; n <= 37; ++n)
    {
        const std::string name = n < 37 ? std::to_string(n) : doubleZero;
        entries.push_back({folder + name + ext, Picture(w, h, NumberColour(n), n < 37 ? name : "00")});
    }
}

// The colour word and colour of each jackpot level's pictures in the DRENT2 layout.
struct JackpotLevelLook
{
    const char* word;
    SDL_Color colour;
};
const JackpotLevelLook kJackpotLevelLooks[] = {{"", kGold}, {"Silver", kSilver}, {"Bronze", {205, 127, 50, 255}}};

// The counters' currency signs of the DRENT2 layout in a folder: the files keep their names
// whatever the hall's currency.
void AddCurrencySigns(std::vector<Entry>& entries, const std::string& folder)
{
    for (const JackpotLevelLook& level : kJackpotLevelLooks)
        entries.push_back({folder + "BILLBOARD/cyphers/$" + level.word + ".png",
                           Picture(40, 64, SDL_Color{0, 0, 0, 0}, HallCurrencySign(), level.colour)});
}

// QUORVEL's currency picture beside its jackpot amount.
Maker QuorvelCurrencyPicture()
{
    return Picture(137, 183, SDL_Color{0, 0, 0, 0}, HallCurrencySign(), kGold);
}

// The pictures, digit strips and the clip of the 1280 × 720 layout of DRENT2, TAVRUNE and MIRVANO.
std::vector<Entry> Drent2Layout()
{
    std::vector<Entry> entries = {
        {"BILLBOARD/billboard_background.jpg", Picture(1280, 720, SDL_Color{20, 60, 20, 255})},
        {"BILLBOARD/logo.png", Picture(210, 95, SDL_Color{200, 200, 255, 255}, "ROTAVISTA", SDL_Color{0, 0, 80, 255})},
        {"BILLBOARD/JackpotSelector_big.png", Picture(80, 56, SDL_Color{255, 255, 0, 255}, ">", SDL_Color{0, 0, 0, 255})},
        {"BILLBOARD/JackpotWin.mp4", SolidClip(320, 180, "0xC000C0", 2)},
        // Bronze's win has a clip of its own, silver's plays the gold one.
        {"BILLBOARD/JackpotWinBronze.mp4", SolidClip(320, 180, "0x00C0C0", 2)},
        {"BILLBOARD/status/place-bets.jpg", Picture(793, 251, SDL_Color{255, 255, 0, 255}, "PLACE BETS",
                                                    SDL_Color{0, 0, 0, 255})},
        {"BILLBOARD/status/no-bets.jpg", Picture(793, 251, SDL_Color{255, 128, 0, 255}, "NO MORE BETS",
                                                 SDL_Color{0, 0, 0, 255})},
        {"BILLBOARD/status/StatusError.png", Picture(1280, 720, kErrorBackground)},
    };
    AddNumberPictures(entries, "BILLBOARD/history/", ".jpg", 200, 88);
    AddNumberPictures(entries, "BILLBOARD/history/square/", ".gif", 47, 45);
    AddNumberPictures(entries, "BILLBOARD/hotcold/", ".png", 87, 87);
    AddNumberPictures(entries, "BILLBOARD/lucky_number/", ".jpg", 155, 153);
    AddNumberPictures(entries, "BILLBOARD/status/", ".jpg", 793, 251);
    // The jackpot levels' digits, separators and currency signs: gold, silver and bronze.
    const SDL_Color clear{0, 0, 0, 0};
    for (const JackpotLevelLook& level : kJackpotLevelLooks)
    {
        const std::string word = level.word;
        entries.push_back({"BILLBOARD/cyphers/CyphersNumbers" + word + ".png", DigitStrip(48, 64, clear, level.colour)});
        entries.push_back({"BILLBOARD/cyphers/dot" + word + ".gif", Picture(14, 64, clear, ".", level.colour)});
        entries.push_back({"BILLBOARD/cyphers/comma" + word + ".gif", Picture(14, 64, clear, ",", level.colour)});
    }
    AddCurrencySigns(entries, "");
    return entries;
}

// An atlas of `frames` frames of an untrimmed size w × h, each a solid block of size × size at (x, y),
// coloured by its index k: (red, 20 k, blue).
SpriteAtlas CornerBlockAtlas(const std::string& imageFile, int frames, int w, int h, int x, int y, int size,
                             Uint8 red, Uint8 blue)
{
    SpriteAtlas atlas;
    atlas.imageW = size * frames;
    atlas.imageH = size;
    atlas.imageFile = imageFile;
    for (int k = 0; k < frames; ++k)
        atlas.frames.push_back({SDL_Rect{size * k, 0, size, size}, SDL_Color{red, static_cast<Uint8>(20 * k), blue, 255},
                                "oX=\"" + std::to_string(x) + "\" oY=\"" + std::to_string(y) + "\" oW=\"" +
                                    std::to_string(w) + "\" oH=\"" + std::to_string(h) + "\""});
    return atlas;
}

// The pictures, atlases and digit strips of the 1920 × 1080 layout of VULDEK (English text pictures).
// Animations draw small blocks in a corner of their area, so that they hide nothing a test reads.
std::vector<Entry> VuldekLayout()
{
    const SDL_Color clear{0, 0, 0, 0};
    const SDL_Color black{10, 10, 10, 255};
    std::vector<Entry> entries = {
        {"BILLBOARD/Billboard.png", Picture(192, 108, SDL_Color{30, 30, 60, 255})},
        {"BILLBOARD/ErrorBG.png", Picture(192, 108, kErrorBackground)},
        {"BILLBOARD/TextImages/11/Statistics/BetsOpen.png", Picture(93, 93, SDL_Color{255, 255, 0, 255})},
        {"BILLBOARD/TextImages/11/Statistics/BetsClosed.png", Picture(93, 93, SDL_Color{255, 128, 0, 255})},
        {"BILLBOARD/TextImages/11/HotCold/HotColdBG.png", Frame(90, 46, SDL_Color{0, 0, 90, 255}, kCameraWindow)},
        // The text pictures of a second language (12), told apart from the English ones by colour.
        {"BILLBOARD/TextImages/12/Statistics/BetsOpen.png", Picture(93, 93, SDL_Color{200, 255, 200, 255})},
        {"BILLBOARD/TextImages/12/Statistics/BetsClosed.png", Picture(93, 93, SDL_Color{200, 128, 200, 255})},
        {"BILLBOARD/TextImages/12/HotCold/HotColdBG.png", Frame(90, 46, SDL_Color{0, 90, 0, 255}, kCameraWindow)},
        {"BILLBOARD/WinNumber/WinBlack.png", Picture(155, 155, black)},
        {"BILLBOARD/WinNumber/WinRed.png", Picture(155, 155, SDL_Color{200, 0, 0, 255})},
        {"BILLBOARD/WinNumber/WinGreen.png", Picture(155, 155, SDL_Color{0, 160, 0, 255})},
        {"BILLBOARD/LastNumbers/LastNumberBlackBig.png", Picture(71, 71, SDL_Color{20, 20, 20, 255})},
        {"BILLBOARD/LastNumbers/LastNumberRedBig.png", Picture(71, 71, SDL_Color{210, 0, 0, 255})},
        {"BILLBOARD/LastNumbers/LastNumberGreenBig.png", Picture(71, 71, SDL_Color{0, 170, 0, 255})},
        {"BILLBOARD/LastNumbers/LastNumberBlackSmall.png", Picture(48, 48, SDL_Color{40, 40, 40, 255})},
        {"BILLBOARD/LastNumbers/LastNumberRedSmall.png", Picture(48, 48, SDL_Color{230, 0, 0, 255})},
        {"BILLBOARD/LastNumbers/LastNumberGreenSmall.png", Picture(48, 48, SDL_Color{0, 190, 0, 255})},
        {"BILLBOARD/Statistics/Timer.xml", SpriteAtlasOf(CornerBlockAtlas("Timer.png", 10, 931, 930, 0, 0, 20, 0, 250))},
        {"BILLBOARD/HotCold/Hot.xml", SpriteAtlasOf(CornerBlockAtlas("Hot.png", 2, 906, 465, 0, 0, 8, 250, 0))},
        {"BILLBOARD/HotCold/Cold.xml", SpriteAtlasOf(CornerBlockAtlas("Cold.png", 2, 906, 465, 898, 0, 8, 0, 250))},
        {"BILLBOARD/Jackpot/BG.xml", SpriteAtlasOf(CornerBlockAtlas("BG.png", 2, 1000, 480, 0, 0, 8, 90, 90))},
        {"BILLBOARD/Jackpot/JackpotGame.xml",
         SpriteAtlasOf(CornerBlockAtlas("JackpotGame.png", 2, 1000, 480, 992, 0, 8, 250, 10))},
        {"BILLBOARD/Jackpot/JackpotGameGold.xml",
         SpriteAtlasOf(CornerBlockAtlas("JackpotGameGold.png", 2, 1000, 480, 992, 0, 8, 250, 20))},
        {"BILLBOARD/Jackpot/JackpotGameSilver.xml",
         SpriteAtlasOf(CornerBlockAtlas("JackpotGameSilver.png", 2, 1000, 480, 992, 0, 8, 200, 200))},
    };
    const struct
    {
        const char* strip;
        const char* separators;
        int cellW, cellH;
        SDL_Color colour;
    } counters[] = {{"95px_JackpotGoldBIG", "GoldBig", 60, 95, kGold},
                    {"85px_JackpotGoldSMALL", "GoldSmall", 54, 85, kGold},
                    {"70px_JackpotSilver", "SilverSmall", 44, 70, kSilver}};
    for (const auto& counter : counters)
    {
        const std::string folder = "BILLBOARD/Cyphers/";
        entries.push_back({folder + counter.strip + ".png", DigitStrip(counter.cellW, counter.cellH, clear, counter.colour)});
        entries.push_back({folder + "Dot" + counter.separators + ".png",
                           Picture(counter.cellW / 3, counter.cellH, clear, ".", counter.colour)});
        entries.push_back({folder + "Comma" + counter.separators + ".png",
                           Picture(counter.cellW / 3, counter.cellH, clear, ",", counter.colour)});
    }
    // The lucky-number hints, hint k coloured (100 + 15 k, 50, 150).
    for (int k = 0; k < 9; ++k)
        entries.push_back({std::string("BILLBOARD/LuckyHint/") + kHintNames[k] + ".png",
                           Picture(131, 155, SDL_Color{static_cast<Uint8>(100 + 15 * k), 50, 150, 255})});
    return entries;
}

// The pictures, digit strip and roll clip of the 1280 × 720 layout of QUORVEL; the double zero is
// "37" in its number folders. The roll clip is tiny: the player keeps its pictures at their own size.
std::vector<Entry> QuorvelLayout()
{
    const SDL_Color clear{0, 0, 0, 0};
    std::vector<Entry> entries = {
        {"BILLBOARD/lucky_number/luckyNumber_frameT.png", Picture(101, 101, SDL_Color{255, 255, 255, 255})},
        {"BILLBOARD/cyphers/Euro.png", QuorvelCurrencyPicture()},
        {"BILLBOARD/cyphers/trak_quorvel_720_crop.png", DigitStrip(80, 120, clear, kGold)},
        {"BILLBOARD/status/0/roll.avi", SolidClip(160, 41, "0x3060A0", kRollSeconds)},
    };
    AddNumberPictures(entries, "BILLBOARD/hot/", ".gif", 55, 55, "37");
    AddNumberPictures(entries, "BILLBOARD/cold/", ".gif", 55, 55, "37");
    AddNumberPictures(entries, "BILLBOARD/history/", ".gif", 41, 41, "37");
    AddNumberPictures(entries, "BILLBOARD/lucky_number/", ".gif", 101, 101, "37");
    AddNumberPictures(entries, "BILLBOARD/status/0/", ".jpg", 800, 205, "37");
    return entries;
}

// The jackpot-win presentation: an intro of 40 frames and a loop of 4, each frame a 160 × 90 block
// at (880, 100) of a full-screen frame, coloured by its number: intro frame k (6 k, 0, 200), loop
// frame k (0, 100 + 40 k, 0).
SpriteAtlas JackpotWinAtlas(const std::string& imageFile, int frames, bool intro)
{
    SpriteAtlas atlas;
    atlas.imageW = 160 * std::min(frames, 8);
    atlas.imageH = 90 * ((frames + 7) / 8);
    atlas.imageFile = imageFile;
    for (int k = 0; k < frames; ++k)
    {
        const SDL_Color colour = intro ? SDL_Color{static_cast<Uint8>(6 * k), 0, 200, 255}
                                       : SDL_Color{0, static_cast<Uint8>(100 + 40 * k), 0, 255};
        atlas.frames.push_back({SDL_Rect{160 * (k % 8), 90 * (k / 8), 160, 90}, colour,
                                "oX=\"880\" oY=\"100\" oW=\"1920\" oH=\"1080\""});
    }
    return atlas;
}

// The pillars of the statistics disc (931 × 930): frame k (level 0 to 100) is a bar 12 wide and
// 170 + 2 k high whose bottom centre lies at the disc's centre (465, 465), coloured (50 + 2 k, 255, 0)
// for the single-zero wheel and (50 + 2 k, 128, 255) for the double-zero wheel.
SpriteAtlas PillarAtlas(const std::string& imageFile, bool doubleZero)
{
    SpriteAtlas atlas;
    atlas.imageW = 12 * 101;
    atlas.imageH = 370;
    atlas.imageFile = imageFile;
    for (int k = 0; k <= 100; ++k)
    {
        const int height = 170 + 2 * k;
        const SDL_Color colour{static_cast<Uint8>(50 + 2 * k), static_cast<Uint8>(doubleZero ? 128 : 255),
                               static_cast<Uint8>(doubleZero ? 255 : 0), 255};
        atlas.frames.push_back({SDL_Rect{12 * k, 0, 12, height}, colour,
                                "oX=\"459\" oY=\"" + std::to_string(465 - height) + "\" oW=\"931\" oH=\"930\""});
    }
    return atlas;
}

// The statistics disc's pictures, stretched over the disc: the outer ring (opaque), the inner disc
// (radius 30 of 186, 150 pixels on the disc) and the centre (radius 10 of 186); English texts only.
void AddStatisticsDisc(std::vector<Entry>& entries)
{
    const std::string folder = "BILLBOARD/TextImages/11/Statistics/";
    entries.push_back({folder + "StatisticsOuter.png", Picture(93, 93, SDL_Color{40, 40, 90, 255})});
    entries.push_back({folder + "00_StatisticsOuter.png", Picture(93, 93, SDL_Color{90, 40, 40, 255})});
    entries.push_back({folder + "StatisticsInner.png", Disc(186, 186, 30, SDL_Color{0, 0, 160, 255})});
    entries.push_back({folder + "00_StatisticsInner.png", Disc(186, 186, 30, SDL_Color{160, 0, 160, 255})});
    entries.push_back({folder + "StatisticsCenter.png", Disc(186, 186, 10, kWhite)});
    entries.push_back({"BILLBOARD/Statistics/Pillar.xml", SpriteAtlasOf(PillarAtlas("Pillar.png", false))});
    entries.push_back({"BILLBOARD/Statistics/00_Pillar.xml", SpriteAtlasOf(PillarAtlas("00_Pillar.png", true))});
}

std::vector<Entry> Billboard()
{
    std::vector<Entry> entries = {
        // TrueType fonts opened with SDL_ttf (the ".otf" name holds the same TrueType data).
        {"BILLBOARD/AppFontBold.ttf", CopyOf(kSansBold)},
        {"BILLBOARD/AppFontBold.otf", CopyOf(kSansBold)},

        // Bitmap fonts of the labels, number bars and counters.
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaLight22px_InfoBillboard.fnt", kSans, 22, TextCharacters()),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBoldCN30px_HotColdX.fnt", kSansBold, 30, TextCharacters()),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBold34px_StatisticsOuter.fnt", kSansBold, 34, TextCharacters()),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBlackCN34px_JackpotMinBet.fnt", kSansBold, 34,
                           TextCharacters()),
        // Two digits fit the 48-pixel cells of the history bar ("28", not "2824").
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBoldCN40px_HistorySmall.fnt", kSansBold, 30, TextCharacters()),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBoldCN100px_WinNumber.fnt", kSansBold, 100,
                           AmountCharacters()),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBoldCN140px_ErrorBig.fnt", kSansBold, 140, TextCharacters()),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBlack70px_JackpotSilver.fnt", kSansBold, 70,
                           AmountCharacters(), kSilver),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBlack85px_JackpotGold.fnt", kSansBold, 85, AmountCharacters(),
                           kGold),
        TrueTypeBitmapFont("BILLBOARD/Fonts/HelveticaBlack95px_Jackpot.fnt", kSansBold, 95, AmountCharacters(),
                           kGold),
        // The jackpot-win amount takes its font from "Fonts" right under the image folder.
        TrueTypeBitmapFont("Fonts/HelveticaBlack200px_JackpotGold.fnt", kSansBold, 200, AmountCharacters(), kGold),

        // Pictures.
        {"BILLBOARD/Billboard.jpg", Picture(1920, 1080, SDL_Color{16, 24, 48, 255}, "ROTAVISTA")},
        // Time bar: the empty and the full picture, one flat colour each.
        {"BILLBOARD/timebar/time-barE.png", Picture(400, 20, SDL_Color{40, 40, 40, 255})},
        {"BILLBOARD/timebar/time-barF.png", Picture(400, 20, SDL_Color{0, 200, 0, 255})},
        {"BILLBOARD/_JackpotHistoryS.jpg", Picture(1280, 720, SDL_Color{60, 0, 90, 255})},
        // Loader screen: logo and status font right under the image folder.
        {"Loading.png", Picture(200, 100, SDL_Color{0, 0, 255, 255})},
        {"AppFont.ttf", CopyOf(kSans)},
    };
    for (Entry& entry : Drent2Layout())
        entries.push_back(std::move(entry));
    for (Entry& entry : VuldekLayout())
        entries.push_back(std::move(entry));
    for (Entry& entry : QuorvelLayout())
        entries.push_back(std::move(entry));
    entries.push_back(
        {"BILLBOARD/Jackpot/WinAnimation/Intro4.xml", SpriteAtlasOf(JackpotWinAtlas("Intro4.png", 40, true))});
    entries.push_back(
        {"BILLBOARD/Jackpot/WinAnimation/Loop4.xml", SpriteAtlasOf(JackpotWinAtlas("Loop4.png", 4, false))});
    AddStatisticsDisc(entries);
    return entries;
}

// The image folder of every edition, relative to the working folder, as the billboard derives it
// (no skin configured), each once.
std::vector<std::string> EditionImageFolders()
{
    std::vector<std::string> folders;
    for (uint32_t number = kivra_sdl2::QUORVEL_FLAVOUR; number <= kivra_sdl2::MIRVANO_FLAVOUR; ++number)
    {
        TFlavourSettings settings;
        if (!FlavourSettingsFor(static_cast<kivra_sdl2::TFlavour>(number), "", settings))
            continue;
        std::string folder = (settings.Folder + settings.SkinSuffix).substr(1);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

// A copy of a folder written earlier in the same run; both paths relative to the output folder.
Maker CopyOfFolder(const std::string& source, const std::string& target)
{
    return [source, target](const std::string& fullPath) {
        namespace fs = std::filesystem;
        const std::string output = fullPath.substr(0, fullPath.size() - target.size());
        std::error_code error;
        fs::copy(output + source, fullPath, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 error);
        if (error)
            std::fprintf(stderr, "kivra_artwork: cannot copy %s to %s: %s\n", (output + source).c_str(),
                         fullPath.c_str(), error.message().c_str());
        return !error;
    };
}

// The billboard set under each edition's image folder: drawn once for the first edition, copied
// for the others.
std::vector<Entry> Editions()
{
    const std::vector<std::string> folders = EditionImageFolders();
    std::vector<Entry> entries;
    std::set<std::string> topFolders;
    for (Entry entry : Billboard())
    {
        topFolders.insert(entry.path.substr(0, entry.path.find('/')));
        entry.path = folders.front() + entry.path;
        entries.push_back(std::move(entry));
    }
    for (size_t i = 1; i < folders.size(); ++i)
        for (const std::string& top : topFolders)
            entries.push_back({folders[i] + top, CopyOfFolder(folders.front() + top, folders[i] + top)});
    for (Entry& entry : HallArtwork())
        entries.push_back(std::move(entry));
    return entries;
}

std::vector<Entry> Dressing()
{
    return HallArtwork();
}

// Glyphs as solid blocks with round numbers, so that tests can predict every pixel.
std::vector<BlockGlyph> Blocks()
{
    return {
        {'1', 20, 30, 0, 0, 22, SDL_Color{255, 0, 0, 255}},
        {'2', 18, 30, 0, 0, 21, SDL_Color{0, 255, 0, 255}},
        {'A', 10, 40, 0, 5, 12, SDL_Color{0, 0, 255, 255}},
        {'B', 6, 10, 3, 2, 12, SDL_Color{255, 255, 255, 255}},
        {' ', 0, 0, 0, 0, 10, SDL_Color{0, 0, 0, 0}},
        {0xE9, 8, 12, 1, 1, 10, SDL_Color{255, 255, 0, 255}}, // é: a two-byte character
    };
}

BlockFont BlockFontWith(const std::vector<Kerning>& kernings, const std::string& padding = "0,0,0,0",
                        const std::string& backgroundColor = "")
{
    BlockFont font;
    font.lineHeight = 42;
    font.base = 34;
    font.padding = padding;
    font.backgroundColor = backgroundColor;
    font.glyphs = Blocks();
    font.kernings = kernings;
    return font;
}

// Ten colours, each clearly apart from the others and from black and white.
std::vector<SDL_Color> FrameColours(size_t count)
{
    const std::vector<SDL_Color> all = {
        {230, 25, 75, 255},  {60, 180, 75, 255},  {255, 225, 25, 255}, {0, 130, 200, 255}, {245, 130, 48, 255},
        {145, 30, 180, 255}, {70, 240, 240, 255}, {240, 50, 230, 255}, {128, 128, 0, 255}, {0, 0, 128, 255},
    };
    return std::vector<SDL_Color>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())));
}

// Ten 20 x 20 frames in two rows of five, with a background colour; and two trimmed frames of a
// 20 x 12 picture, the second turned, added together.
SpriteAtlas TenFrameAtlas()
{
    SpriteAtlas atlas;
    atlas.imageW = 100;
    atlas.imageH = 40;
    atlas.imageFile = "Ten.png";
    atlas.rootAttributes = "backgroundColor=\"10,20,30,255\"";
    const std::vector<SDL_Color> colours = FrameColours(10);
    for (int i = 0; i < 10; ++i)
        atlas.frames.push_back({SDL_Rect{(i % 5) * 20, (i / 5) * 20, 20, 20}, colours[static_cast<size_t>(i)], ""});
    return atlas;
}

SpriteAtlas TrimmedAtlas()
{
    SpriteAtlas atlas;
    atlas.imageW = 20;
    atlas.imageH = 6;
    atlas.imageFile = "Trimmed.png";
    atlas.rootAttributes = "blendMode=\"ADD\"";
    atlas.frames = {
        {SDL_Rect{0, 0, 10, 6}, SDL_Color{255, 0, 0, 255}, "oX=\"4\" oY=\"2\" oW=\"20\" oH=\"12\" pX=\"0.25\""},
        {SDL_Rect{10, 0, 10, 6}, SDL_Color{0, 255, 0, 255}, "r=\"y\" oX=\"5\" oY=\"3\" oW=\"20\" oH=\"12\""},
    };
    return atlas;
}

// A digit strip whose cells are solid colours that tell the digit: red 20 + 20 × digit, blue 255;
// 20 × 30 cells, 0 to 9 and 0 again.
std::vector<SDL_Color> DigitCells()
{
    std::vector<SDL_Color> cells;
    for (int cell = 0; cell < 11; ++cell)
        cells.push_back(SDL_Color{static_cast<Uint8>(20 + 20 * (cell % 10)), 0, 255, 255});
    return cells;
}

// Digits as 8 x 12 blocks 10 pixels apart, each of its own colour (red 40 + 20 x digit, green 200,
// blue 255), and "x" as a yellow 6 x 8 block standing on the baseline.
BlockFont DigitBlocks()
{
    BlockFont font;
    font.lineHeight = 12;
    font.base = 12;
    for (int digit = 0; digit < 10; ++digit)
        font.glyphs.push_back(
            {'0' + digit, 8, 12, 0, 0, 10, SDL_Color{static_cast<Uint8>(40 + 20 * digit), 200, 255, 255}});
    font.glyphs.push_back({'x', 6, 8, 0, 4, 8, SDL_Color{255, 255, 0, 255}});
    return font;
}

std::vector<Entry> Tests()
{
    return {
        {"TESTS/Fonts/Blocks.fnt", BitmapFontOfBlocks(BlockFontWith({}))},
        // 1 followed by 2 moves 3 pixels closer; the pair of a character the font lacks is ignored.
        {"TESTS/Fonts/BlocksKerned.fnt", BitmapFontOfBlocks(BlockFontWith({{'1', '2', -3}, {'Z', '1', 50}}))},
        {"TESTS/Fonts/DigitBlocks.fnt", BitmapFontOfBlocks(DigitBlocks())},
        {"TESTS/Fonts/BlocksPadded.fnt", BitmapFontOfBlocks(BlockFontWith({}, "6,9,8,7", "10,20,30,40"))},
        TrueTypeBitmapFont("TESTS/Fonts/Sans40.fnt", kSansBold, 40, TextCharacters()),
        {"TESTS/Images/Red64x32.png", Picture(64, 32, SDL_Color{255, 0, 0, 255})},
        // Sprite strips of 20 x 20 frames: seven in a row, seven in a column, two and a half.
        {"TESTS/Sprites/Row7.png", FrameStrip(20, 20, FrameColours(7), false)},
        {"TESTS/Sprites/Column7.png", FrameStrip(20, 20, FrameColours(7), true)},
        {"TESTS/Sprites/Row2Half.png", FrameStrip(20, 20, FrameColours(2), false, 10)},
        {"TESTS/Sprites/Ten.xml", SpriteAtlasOf(TenFrameAtlas())},
        {"TESTS/Sprites/Trimmed.xml", SpriteAtlasOf(TrimmedAtlas())},
        // Counter fixtures: the digit strip, a yellow dot of 10 × 6 and a green comma of 10 × 15.
        {"TESTS/Cyphers/Digits.png", FrameStrip(20, 30, DigitCells(), true)},
        {"TESTS/Cyphers/Dot.png", Picture(10, 6, SDL_Color{255, 255, 0, 255})},
        {"TESTS/Cyphers/Comma.png", Picture(10, 15, SDL_Color{0, 255, 0, 255})},
        // The number-animation clips of a single-zero wheel, which tests place under "status/0/videos/":
        // the roll and the clips of the numbers 0 and 7, each in its own colour.
        {"TESTS/QuorvelVideos/roll.mp4", SolidClip(160, 64, "0x00A0A0", 2)},
        {"TESTS/QuorvelVideos/0.mp4", SolidClip(160, 64, "0x00C000", 1)},
        {"TESTS/QuorvelVideos/07.mp4", SolidClip(160, 64, "0xC00000", 1)},
    };
}

} // namespace

bool SetHallCurrency(const std::string& code)
{
    if (code.empty() || code.size() > 4 ||
        !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalpha(c); }))
        return false;
    HallCurrency() = code;
    return true;
}

std::string HallCurrencySign()
{
    const std::string& code = HallCurrency();
    if (code == "EUR")
        return "\u20AC";
    if (code == "USD")
        return "$";
    if (code == "GBP")
        return "\u00A3";
    return code;
}

const std::vector<ArtworkSet>& ArtworkSets()
{
    static const std::vector<ArtworkSet> sets = {
        {"billboard", "the tree under the image folder that the billboard loads", &Billboard},
        {"tests", "fixtures with exact metrics for the tests", &Tests},
        {"editions", "the billboard tree under every edition's image folder (OUTPUT_FOLDER: the working folder)",
         &Editions},
        {"dressing", "only the hall's own pictures of \"editions\" (OUTPUT_FOLDER: the working folder)", &Dressing},
        {"signs", "only the currency signs of \"dressing\" (OUTPUT_FOLDER: the working folder)", &HallCurrencySigns},
    };
    return sets;
}

} // namespace artwork
