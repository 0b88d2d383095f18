#pragma once
// Every picture, atlas, digit strip and clip the three screen layouts load, with the size of the
// place each layout draws it at and the frames it has: the hall's artwork is made from this table,
// and its test checks the written files against it.

#include <string>
#include <vector>

namespace artwork
{

// What a place shows, which decides how its picture is drawn.
enum class Shows
{
    Background,      // the screen's background
    Logo,            // the hall's name
    ErrorScreen,     // the screen under an error message
    Number,          // a number of the wheel in its colour (Place::number)
    ResultNumber,    // the number just drawn, large, with its colour's word (Place::number)
    NumberGround,    // the wheel's red, black or green ground the layout writes a number on (Place::number)
    BetsOpen,        // "PLACE YOUR BETS"
    BetsClosed,      // "NO MORE BETS"
    DigitStrip,      // a counter's digits 0 to 9 and 0, one cell each (Place::level)
    Dot,             // a counter's dot (Place::level)
    Comma,           // a counter's comma (Place::level)
    CurrencySign,    // the currency beside a counter (Place::level)
    LevelSelector,   // the arrow at the jackpot level being played
    LuckyFrame,      // the frame around the lucky number
    WinClip,         // the clip under the jackpot win's caption and amount
    RollClip,        // the wheel spinning, when there is no camera
    CountdownRing,   // the betting time left, a ring that empties
    HotFlames,       // flames at the hot numbers
    ColdFrost,       // frost at the cold numbers
    JackpotField,    // the jackpot's background
    JackpotGame,     // the announcement of a jackpot game (Place::level; -1 the only level)
    WinIntro,        // the jackpot win's presentation, coming in
    WinLoop,         // the jackpot win's presentation, held
    StatisticsRing,  // the statistics disc's ring with a caption at each percentage
    HotColdFrame,    // the frame of the hot and cold columns, a window for the camera
    LuckyHint,       // the kind of the lucky number (Place::number: the hint 0 to 8)
};

enum class Kind
{
    Picture, // one picture, drawn at the place's size
    Atlas,   // a sprite atlas: `frames` frames of the place's size (untrimmed)
    Strip,   // a digit strip: `frames` cells of the place's size, one below the other
    Clip,    // a video clip of the place's size
};

struct Place
{
    std::string layout; // "QUORVEL", "VULDEK" or "DRENT2"
    std::string path;   // relative to the edition's image folder
    Kind kind;
    Shows shows;
    int w, h;            // the place's size (a strip's: one cell)
    int frames = 1;      // an atlas's frames, a strip's cells
    int number = -1;     // the number (37: the double zero) or hint shown
    int level = 0;       // the jackpot level: 0 gold, 1 silver, 2 bronze
    int overlap = 0;     // a strip's: how far the layout draws neighbouring cells over each other
};

// Every place of every layout.
const std::vector<Place>& LayoutPlaces();

// The places of one layout.
std::vector<Place> PlacesOf(const std::string& layout);

// The image folders (relative to the working folder) of the editions that show the layout.
std::vector<std::string> LayoutFolders(const std::string& layout);

// Whether the folder's pictures are shown on screens of two sizes (editions of one layout sharing
// their artwork at different screen sizes): the layout keeps its places on both, while a background
// is stretched to the screen.
bool FolderServesTwoScreenSizes(const std::string& layout, const std::string& folder);

// The layouts, in the order of the table.
std::vector<std::string> Layouts();

// A counter's separators are as tall as their mark, comma tail included: the counter puts their
// bottom a third of the comma's height below its digits' bottom, so the mark stands on the digits'
// baseline when the digits' baseline is the cells' bottom less DigitBaselineMargin.
int SeparatorHeight(int cellH);
int DigitBaselineMargin(int cellH);

// The wheel's colours: the red and black of its numbers and the green of its zeros.
struct Rgb
{
    unsigned char r, g, b;
};
extern const Rgb kWheelRed;
extern const Rgb kWheelBlack;
extern const Rgb kWheelGreen;
// The colour of number n on the wheel (37: the double zero).
Rgb WheelColour(int n);

// DRENT2's statistics captions and values are black on the background: where they stand.
struct Area
{
    int x, y, w, h;
};
extern const Area kDrent2StatisticsCaptions;
extern const Area kDrent2BetLimitCaptions;

// VULDEK's jackpot field and its announcements stand there on a screen kVuldekScreenWidth wide: the
// field's right edge lies beyond the screen's, and its pictures keep that strip clear.
extern const Area kVuldekJackpotField;
extern const int kVuldekScreenWidth;
// The width of the field's pictures that the screen shows.
int VuldekJackpotFieldShownWidth();

} // namespace artwork
