/*
 * Builds the table of artwork places and answers questions about it. One function per layout
 * appends that layout's rows, helped by shared code for number folders and counters; the table is
 * joined on first use and then filtered by layout name. A second path turns a layout name into its
 * editions, whose settings give the image folders and screen widths. Layout names are plain
 * strings repeated in the rows, in Layouts and in EditionsOf, so a new or renamed layout has to be
 * spelled alike in all three.
 */
#include "LayoutPlaces.h"

#include "TFlavourSettings.h"

#include <algorithm>
#include <set>

namespace artwork
{

// The extern declarations in the header give these constants external linkage; a const defined
// here without one would be visible in this file only.
const Rgb kWheelRed{196, 22, 28};
const Rgb kWheelBlack{22, 22, 24};
const Rgb kWheelGreen{0, 122, 58};

// The caption and value labels of the statistics rows and of the bet limits (src/layouts).
const Area kDrent2StatisticsCaptions{1058, 396, 197, 214};
// Shares its left edge, x 1058, with the statistics captions and ends at y 330, above their top at
// 396.
const Area kDrent2BetLimitCaptions{1058, 245, 205, 85};

// The jackpot area of the layout (src/layouts) and the screen of the edition.
const Area kVuldekJackpotField{935, 28, 1000, 480};
const int kVuldekScreenWidth = 1920;

// The field starts at x 935, so 1920 - 935 = 985 of its 1000 pixels are shown and the last 15 fall
// off the screen. The min keeps the result right if the field is ever made to fit.
int VuldekJackpotFieldShownWidth()
{
    return std::min(kVuldekJackpotField.w, kVuldekScreenWidth - kVuldekJackpotField.x);
}

Rgb WheelColour(int n)
{
    static const std::set<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
    // Both zeros are settled first, because whatever is missing from the red set falls through to
    // black. That includes numbers off the wheel, such as the -1 of a place without a number, so
    // callers should pass 0 to 37.
    if (n == 0 || n == 37)
        return kWheelGreen;
    return red.count(n) ? kWheelRed : kWheelBlack;
}

int SeparatorHeight(int cellH)
{
    // Multiplies before dividing, since 36 / 100 alone would be 0 in integers. A cell 76 high
    // gives 2736 / 100 = 27.
    return cellH * 36 / 100;
}

int DigitBaselineMargin(int cellH)
{
    // Rounds down: 4 pixels for a cell 76 high, 7 for one 120 high.
    return cellH / 16;
}

namespace
{

// The 38 pictures of a number folder: "<n><ext>" for 0 to 36 and the double zero as named.
void AddNumbers(std::vector<Place>& places, const std::string& layout, const std::string& folder,
                const std::string& ext, Shows shows, int w, int h, const std::string& doubleZero)
{
    // Runs to 37 inclusive. The last round takes its file name from `doubleZero` but still stores
    // 37 as the number, so "0_0.jpg" and "37.gif" both get the double zero's green from
    // WheelColour.
    for (int n = 0; n <= 37; ++n)
    {
        const std::string name = n < 37 ? std::to_string(n) : doubleZero;
        places.push_back({layout, folder + name + ext, Kind::Picture, shows, w, h, 1, n, 0});
    }
}

// A counter's digit strip and separators for cells of w x h, which the layout draws `overlap`
// pixels over each other.
void AddCounter(std::vector<Place>& places, const std::string& layout, const std::string& strip,
                const std::string& dot, const std::string& comma, int w, int h, int level, int overlap = 0)
{
    // Eleven cells: the digits 0 to 9 and a second 0 after the 9. Only the strip carries the
    // overlap; the separators keep the default of 0.
    places.push_back({layout, strip, Kind::Strip, Shows::DigitStrip, w, h, 11, -1, level, overlap});
    // Separators are two fifths of a cell wide, rounded down, and at least 8 pixels: a cell 56
    // wide gives 22. The minimum takes effect only for cells narrower than 20.
    const int separatorW = std::max(8, w * 2 / 5), separatorH = SeparatorHeight(h);
    places.push_back({layout, dot, Kind::Picture, Shows::Dot, separatorW, separatorH, 1, -1, level});
    places.push_back({layout, comma, Kind::Picture, Shows::Comma, separatorW, separatorH, 1, -1, level});
}

// TBillboardPanelDRENT2: a 1280 x 720 screen (stretched to full HD by MIRVANO).
void AddDrent2(std::vector<Place>& places)
{
    const std::string L = "DRENT2", B = "BILLBOARD/";
    // Fields left off the end of a row keep the defaults of Place: one frame, number -1, level 0,
    // no overlap. They are positional, so a row that sets the level must also write out the frames
    // and the number before it.
    places.push_back({L, B + "billboard_background.jpg", Kind::Picture, Shows::Background, 1280, 720});
    places.push_back({L, B + "logo.png", Kind::Picture, Shows::Logo, 210, 95});
    places.push_back({L, B + "JackpotSelector_big.png", Kind::Picture, Shows::LevelSelector, 80, 56});
    // A jackpot win's clip for each level, which names the level.
    const char* const words[3] = {"", "Silver", "Bronze"};
    for (int level = 0; level < 3; ++level)
        places.push_back({L, B + "JackpotWin" + words[level] + ".mp4", Kind::Clip, Shows::WinClip, 1280, 720, 1, -1,
                          level});
    places.push_back({L, B + "status/place-bets.jpg", Kind::Picture, Shows::BetsOpen, 793, 251});
    places.push_back({L, B + "status/no-bets.jpg", Kind::Picture, Shows::BetsClosed, 793, 251});
    places.push_back({L, B + "status/StatusError.png", Kind::Picture, Shows::ErrorScreen, 1280, 720});
    AddNumbers(places, L, B + "history/", ".jpg", Shows::Number, 200, 88, "0_0");
    AddNumbers(places, L, B + "history/square/", ".gif", Shows::Number, 47, 45, "0_0");
    AddNumbers(places, L, B + "hotcold/", ".png", Shows::Number, 87, 87, "0_0");
    AddNumbers(places, L, B + "lucky_number/", ".jpg", Shows::Number, 155, 153, "0_0");
    // The result pictures have the same 793 x 251 size as the two betting banners.
    AddNumbers(places, L, B + "status/", ".jpg", Shows::ResultNumber, 793, 251, "0_0");
    for (int level = 0; level < 3; ++level)
    {
        // The index into `words` is also the jackpot level stored in the rows, so reordering the
        // words would give files the look of another level.
        const std::string word = words[level];
        AddCounter(places, L, B + "cyphers/CyphersNumbers" + word + ".png", B + "cyphers/dot" + word + ".gif",
                   B + "cyphers/comma" + word + ".gif", 56, 76, level);
        places.push_back(
            {L, B + "cyphers/$" + word + ".png", Kind::Picture, Shows::CurrencySign, 48, 76, 1, -1, level});
    }
}

// TBillboardPanelQUORVEL: a 1280 x 720 screen, the double zero "37" in its number folders.
void AddQuorvel(std::vector<Place>& places)
{
    const std::string L = "QUORVEL", B = "BILLBOARD/";
    places.push_back({L, B + "Billboard.jpg", Kind::Picture, Shows::Background, 1280, 720});
    places.push_back({L, B + "status/StatusError.png", Kind::Picture, Shows::ErrorScreen, 1280, 720});
    places.push_back({L, B + "JackpotWin.mp4", Kind::Clip, Shows::WinClip, 1280, 720});
    places.push_back({L, B + "lucky_number/luckyNumber_frameT.png", Kind::Picture, Shows::LuckyFrame, 101, 101});
    places.push_back({L, B + "cyphers/Euro.png", Kind::Picture, Shows::CurrencySign, 137, 183});
    AddCounter(places, L, B + "cyphers/trak_quorvel_720_crop.png", B + "cyphers/dot.gif", B + "cyphers/comma.gif", 80,
               120, 0);
    // The roll clip is as large as the result pictures of the same folder, 800 x 205.
    places.push_back({L, B + "status/0/roll.avi", Kind::Clip, Shows::RollClip, 800, 205});
    AddNumbers(places, L, B + "hot/", ".gif", Shows::Number, 55, 55, "37");
    AddNumbers(places, L, B + "cold/", ".gif", Shows::Number, 55, 55, "37");
    AddNumbers(places, L, B + "history/", ".gif", Shows::Number, 41, 41, "37");
    AddNumbers(places, L, B + "lucky_number/", ".gif", Shows::Number, 101, 101, "37");
    AddNumbers(places, L, B + "status/0/", ".jpg", Shows::ResultNumber, 800, 205, "37");
}

// TBillboardPanelVULDEK: a 1920 x 1080 screen, English text pictures.
void AddVuldek(std::vector<Place>& places)
{
    const std::string L = "VULDEK", B = "BILLBOARD/";
    const std::string texts = B + "TextImages/11/";
    places.push_back({L, B + "Billboard.png", Kind::Picture, Shows::Background, 1920, 1080});
    places.push_back({L, B + "ErrorBG.png", Kind::Picture, Shows::ErrorScreen, 1920, 1080});
    // The statistics disc at (33, 46), 931 x 930: the banners and the countdown over it.
    places.push_back({L, texts + "Statistics/BetsOpen.png", Kind::Picture, Shows::BetsOpen, 931, 930});
    places.push_back({L, texts + "Statistics/BetsClosed.png", Kind::Picture, Shows::BetsClosed, 931, 930});
    places.push_back({L, texts + "Statistics/StatisticsOuter.png", Kind::Picture, Shows::StatisticsRing, 931, 930});
    // The variant for a wheel with a double zero: number 37 sets it apart from the plain ring
    // above, whose number stays -1.
    places.push_back({L, texts + "Statistics/00_StatisticsOuter.png", Kind::Picture, Shows::StatisticsRing, 931, 930,
                      1, 37});
    places.push_back({L, B + "Statistics/Timer.xml", Kind::Atlas, Shows::CountdownRing, 931, 930, 21});
    // The hot and cold frame at (984, 478), 906 x 465, with its animations.
    places.push_back({L, texts + "HotCold/HotColdBG.png", Kind::Picture, Shows::HotColdFrame, 906, 465});
    places.push_back({L, B + "HotCold/Hot.xml", Kind::Atlas, Shows::HotFlames, 906, 465, 8});
    places.push_back({L, B + "HotCold/Cold.xml", Kind::Atlas, Shows::ColdFrost, 906, 465, 8});
    // The number grounds: the win number (155), the hot and cold columns (71), the lucky number
    // (77 x 78) and the history bar (48).
    const char* const colours[3] = {"Green", "Red", "Black"};
    // One sample number for each colour, in the order of `colours`: WheelColour gives green for 0,
    // red for 1 and black for 2. The grounds thus need no colour field of their own.
    const int numberOfColour[3] = {0, 1, 2};
    for (int c = 0; c < 3; ++c)
    {
        const std::string colour = colours[c];
        places.push_back({L, B + "WinNumber/Win" + colour + ".png", Kind::Picture, Shows::NumberGround, 155, 155, 1,
                          numberOfColour[c]});
        places.push_back({L, B + "LastNumbers/LastNumber" + colour + "Big.png", Kind::Picture, Shows::NumberGround, 77,
                          78, 1, numberOfColour[c]});
        places.push_back({L, B + "LastNumbers/LastNumber" + colour + "Small.png", Kind::Picture, Shows::NumberGround,
                          48, 48, 1, numberOfColour[c]});
    }
    // The jackpot field and the announcements over it.
    const int fieldW = kVuldekJackpotField.w, fieldH = kVuldekJackpotField.h;
    // The pictures take the field's full 1000 pixels, not the 985 shown, because a place records
    // the size the layout draws at.
    places.push_back({L, B + "Jackpot/BG.xml", Kind::Atlas, Shows::JackpotField, fieldW, fieldH, 4});
    places.push_back({L, B + "Jackpot/JackpotGame.xml", Kind::Atlas, Shows::JackpotGame, fieldW, fieldH, 8, -1, -1});
    places.push_back({L, B + "Jackpot/JackpotGameGold.xml", Kind::Atlas, Shows::JackpotGame, fieldW, fieldH, 8, -1, 0});
    places.push_back(
        {L, B + "Jackpot/JackpotGameSilver.xml", Kind::Atlas, Shows::JackpotGame, fieldW, fieldH, 8, -1, 1});
    // The counters' digits stand 40 pixels closer than their cells (the layout's gaps of -40).
    AddCounter(places, L, B + "Cyphers/95px_JackpotGoldBIG.png", B + "Cyphers/DotGoldBig.png",
               B + "Cyphers/CommaGoldBig.png", 92, 95, 0, 40);
    // A second, smaller gold counter, so it has level 0 like the one before. With the overlap its
    // digits advance 84 - 40 = 44 pixels, against 52 for the big gold and 32 for the silver.
    AddCounter(places, L, B + "Cyphers/85px_JackpotGoldSMALL.png", B + "Cyphers/DotGoldSmall.png",
               B + "Cyphers/CommaGoldSmall.png", 84, 85, 0, 40);
    AddCounter(places, L, B + "Cyphers/70px_JackpotSilver.png", B + "Cyphers/DotSilverSmall.png",
               B + "Cyphers/CommaSilverSmall.png", 72, 70, 1, 40);
    const char* const hints[9] = {"1-12", "13-24", "25-36", "1-18", "19-36", "even", "odd", "black", "red"};
    // The position in `hints` becomes the place's number, from 0 for "1-12" to 8 for "red", so the
    // order of the list matters.
    for (int k = 0; k < 9; ++k)
        places.push_back(
            {L, B + "LuckyHint/" + hints[k] + ".png", Kind::Picture, Shows::LuckyHint, 131, 155, 1, k});
    // The jackpot win over the whole screen.
    places.push_back({L, B + "Jackpot/WinAnimation/Intro4.xml", Kind::Atlas, Shows::WinIntro, 1920, 1080, 40});
    places.push_back({L, B + "Jackpot/WinAnimation/Loop4.xml", Kind::Atlas, Shows::WinLoop, 1920, 1080, 4});
}

} // namespace

const std::vector<Place>& LayoutPlaces()
{
    // Built on the first call and kept until the program ends, so references to the table and its
    // places stay valid.
    static const std::vector<Place> places = [] {
        std::vector<Place> all;
        AddQuorvel(all);
        AddVuldek(all);
        AddDrent2(all);
        return all;
    }();
    return places;
}

// Returns copies in table order; an unknown layout gives an empty list.
std::vector<Place> PlacesOf(const std::string& layout)
{
    std::vector<Place> places;
    for (const Place& place : LayoutPlaces())
        if (place.layout == layout)
            places.push_back(place);
    return places;
}

std::vector<std::string> Layouts()
{
    return {"QUORVEL", "VULDEK", "DRENT2"};
}

namespace
{

// The settings of every edition that shows the layout.
std::vector<TFlavourSettings> EditionsOf(const std::string& layout)
{
    using kivra_sdl2::TFlavour;
    // Stays empty for an unknown layout, which then has no folders either. An edition added to a
    // layout must be listed here to get its artwork.
    std::vector<TFlavour> editions;
    if (layout == "QUORVEL")
        editions = {kivra_sdl2::QUORVEL_FLAVOUR};
    else if (layout == "VULDEK")
        editions = {kivra_sdl2::VULDEK_FLAVOUR};
    else if (layout == "DRENT2")
        editions = {kivra_sdl2::DRENT2_FLAVOUR, kivra_sdl2::TAVRUNE_FLAVOUR, kivra_sdl2::MIRVANO_FLAVOUR};
    std::vector<TFlavourSettings> found;
    for (TFlavour edition : editions)
    {
        // Fresh settings for each edition, so nothing carries over from the one before; an edition
        // whose lookup fails is left out.
        TFlavourSettings settings;
        if (FlavourSettingsFor(edition, "", settings))
            found.push_back(settings);
    }
    return found;
}

std::string FolderOf(const TFlavourSettings& settings)
{
    // Drops the first character to make the path relative to the working folder. The joined string
    // must not be empty, or substr throws.
    return (settings.Folder + settings.SkinSuffix).substr(1);
}

} // namespace

std::vector<std::string> LayoutFolders(const std::string& layout)
{
    std::vector<std::string> folders;
    for (const TFlavourSettings& settings : EditionsOf(layout))
    {
        const std::string folder = FolderOf(settings);
        // Editions may share a folder, which is then listed once, at its first appearance, so its
        // artwork is not made twice.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

// `folder` must be written as LayoutFolders returns it, since the two are compared as text.
bool FolderServesTwoScreenSizes(const std::string& layout, const std::string& folder)
{
    int width = 0;
    for (const TFlavourSettings& settings : EditionsOf(layout))
        if (FolderOf(settings) == folder)
        {
            // Width 0 means no edition has matched yet. Widths 1280 and then 1920 in one folder
            // give true; a single edition, or several of equal width, gives false. Heights are not
            // compared.
            if (width != 0 && width != settings.ScreenW)
                return true;
            width = settings.ScreenW;
        }
    return false;
}

} // namespace artwork
