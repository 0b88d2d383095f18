#pragma once
// The half of a bitmap font that needs no screen: reading its description within the bounds of
// AssetFiles, and laying a text out in lines of glyphs. TBitmapFont loads the page and draws.

#include "TBitmapFont.h"

#include <memory>
#include <string>
#include <vector>

namespace BitmapFontData
{
using TGlyph = TBitmapFont::TGlyph;

// The largest side of a texture a text is rendered into.
constexpr int MaxTextSide = 16384;

struct Description
{
    int lineHeight = 0, base = 0;
    int paddingTop = 0, paddingRight = 0, paddingBottom = 0, paddingLeft = 0;
    bool hasBackgroundColor = false;
    SDL_Color backgroundColor{0, 0, 0, 255};
    std::string pageFile; // a plain name beside the description; "" when the description names none
    bool hasChars = false;
    std::vector<std::unique_ptr<TGlyph>> glyphs; // in file order, kernings attached
};

enum class ReadResult
{
    Complete, // a font to load and register
    NoFont,   // no "font" root: an empty font
    NoChars,  // no "chars": the page is loaded, the font is not registered
    Refused   // damaged or outside the bounds: nothing is loaded; `why` says what
};

// Reads a description held in text (zero-terminated; parsed in place, so it is changed).
ReadResult ReadDescription(char* text, Description& description, std::string& why);

// The first glyph with that code point, or null.
const TGlyph* FindGlyph(const std::vector<TGlyph*>& glyphs, int code);
// The first kerning amount of glyph towards the glyph of the following character; 0 when none.
int KerningTowards(const TGlyph& glyph, const TGlyph* next);

struct Character
{
    int code;           // the decoded value; a newline too
    const TGlyph* glyph; // null for a newline or a character the font lacks
};

struct TextLayout
{
    std::vector<Character> characters;
    std::vector<long long> lineWidths;
    long long width = 0;  // widest line + 5
    long long height = 0; // line height × (lines − 1) + the tallest glyph's reach
    // Both sides at most MaxTextSide.
    bool Fits() const { return width <= MaxTextSide && height <= MaxTextSide; }
};

// Decodes the UTF-8 text (bytes that begin no sequence are stepped over) and measures its lines.
TextLayout LayOutText(const std::string& text, const std::vector<TGlyph*>& glyphs, int lineHeight);
} // namespace BitmapFontData
