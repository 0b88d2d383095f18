#pragma once
// The kinds of artwork the generator can write. Each maker returns a function that writes one entry
// to the full path it is given (creating nothing else but files beside it that the entry names, such
// as the glyph page of a bitmap font).

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace artwork
{

// Writes the file at the full path; false (with a message on standard error) when it could not.
using Maker = std::function<bool(const std::string& fullPath)>;

// One file of the tree, relative to the output folder.
struct Entry
{
    std::string path;
    Maker make;
};

// Creates the entry's folders under outputFolder and writes it; false when that failed.
bool MakeEntry(const Entry& entry, const std::string& outputFolder);

// The fonts of fonts-dejavu-core.
extern const std::string kSans;
extern const std::string kSansBold;
extern const std::string kSansMono;

// A copy of an existing file.
Maker CopyOf(const std::string& source);

// A picture of w × h in one colour, with an optional centred text. The format follows the file
// name: ".jpg"/".jpeg" are written as JPEG, everything else as PNG (the image loaders tell formats
// by their content, so a ".gif" name holding PNG data loads as well).
Maker Picture(int w, int h, SDL_Color background, const std::string& text = "",
              SDL_Color textColor = SDL_Color{255, 255, 255, 255});

// A picture of w × h in one colour with a transparent window, through which what lies under it shows.
Maker Frame(int w, int h, SDL_Color color, SDL_Rect window);

// A picture composed of layers over a background (which may be transparent), each layer in order: a
// rectangle filled with its colour (alpha 0 cuts a transparent window) and, when it has a text, the
// text centred in the rectangle at the largest size that fits, turned by `angle` degrees clockwise
// about the rectangle's centre.
struct Layer
{
    SDL_Rect rect;
    SDL_Color fill;
    bool filled = true;
    std::string text;
    SDL_Color textColor{255, 255, 255, 255};
    double angle = 0.0;
};
Maker Composed(int w, int h, SDL_Color background, const std::vector<Layer>& layers);

// The layers drawn onto a surface, as Composed draws them.
void DrawLayers(SDL_Surface* surface, const std::vector<Layer>& layers);

// A picture of w × h, transparent until `paint` draws on it (an RGBA surface).
using Painter = std::function<void(SDL_Surface* surface)>;
Maker Painted(int w, int h, const Painter& paint);

// The text in the font at the pixel size, its baseline at `baseline` and its ink centred on
// `centreX` (or starting at `left` when centreX is negative), blended onto the surface.
void DrawTextOnBaseline(SDL_Surface* surface, const std::string& text, const std::string& ttf, int pixelSize,
                        SDL_Color color, int centreX, int baseline, int left = 0);
// The pixel size at which the font's digits are `digitHeight` pixels tall.
int PixelSizeForDigitHeight(const std::string& ttf, int digitHeight);

// A video clip of w × h made by the ffmpeg tool from the inputs' arguments (for example "-f", "lavfi",
// "-i", "color=...") through the filter graph (none when empty), `seconds` long, 25 pictures a
// second, H.264 without B-frames.
Maker FfmpegClip(int w, int h, const std::vector<std::string>& inputs, const std::string& filter, int seconds);

// A picture of w × h, transparent but for a filled circle of the colour and radius at its centre.
Maker Disc(int w, int h, int radius, SDL_Color color);

// A strip of equal frames of frameW × frameH, each a solid block of its colour, side by side from the
// left (or, when vertical, one below the other from the top), followed by `partial` pixels of a
// white part-frame that no reader counts as a frame.
Maker FrameStrip(int frameW, int frameH, const std::vector<SDL_Color>& colors, bool vertical, int partial = 0);

// A vertical strip of eleven cells of cellW × cellH showing the digits 0 to 9 and 0 again, as the
// rolling-digit counter reads it.
Maker DigitStrip(int cellW, int cellH, SDL_Color background, SDL_Color textColor);

// A video clip of w × h in one colour (an ffmpeg colour such as "0xC000C0"), 25 pictures a second,
// written by the ffmpeg tool as H.264 without B-frames.
Maker SolidClip(int w, int h, const std::string& colour, int seconds);

// A sprite atlas: the description at the full path (an ".xml" name) and its image beside it. Each
// frame is a solid block of its colour at its rectangle on a transparent image.
struct AtlasFrame
{
    SDL_Rect rect;
    SDL_Color color;
    std::string attributes; // further attributes of its "sprite" element as written, for example r="y"
};
struct SpriteAtlas
{
    int imageW = 0, imageH = 0;
    std::string imageFile;      // beside the description
    std::string rootAttributes; // further attributes of "TextureAtlas" as written
    std::vector<AtlasFrame> frames;
};
Maker SpriteAtlasOf(const SpriteAtlas& atlas);
// A sprite atlas whose image is drawn by another maker (the frames' colours and texts unused).
Maker SpriteAtlasOver(const SpriteAtlas& atlas, const Maker& image);

// Code points a bitmap font holds.
std::vector<int> CodePoints(const std::string& utf8);
std::vector<int> CodePointRange(int first, int last);
// Printable ASCII.
std::vector<int> AsciiCharacters();
// Printable ASCII, Latin-1, Latin Extended-A and the euro sign: texts of the message tables.
std::vector<int> TextCharacters();
// Digits, signs and separators of amounts.
std::vector<int> AmountCharacters();

// A bitmap font drawn from a TrueType font at a pixel size: the description at the full path (a
// ".fnt" name) and its glyph page beside it (the same name with "_0.png"), glyphs in the colour,
// kerning pairs from the font.
Maker BitmapFontFromTrueType(const std::string& ttf, int pixelSize, const std::vector<int>& characters,
                             SDL_Color color = SDL_Color{255, 255, 255, 255});

// A bitmap font with exact, hand-chosen metrics for tests: every glyph is a solid block of its
// colour on the page.
struct BlockGlyph
{
    int id;
    int width, height;
    int xoffset, yoffset;
    int xadvance;
    SDL_Color color;
};
struct Kerning
{
    int first, second, amount;
};
struct BlockFont
{
    int lineHeight = 0;
    int base = 0;
    std::string padding = "0,0,0,0";
    std::string backgroundColor; // not written when empty
    std::vector<BlockGlyph> glyphs;
    std::vector<Kerning> kernings;
};
// The description at the full path and its page beside it (the same name with "_0.png").
Maker BitmapFontOfBlocks(const BlockFont& font);

} // namespace artwork
