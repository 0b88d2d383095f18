#pragma once
// Bounds for the artwork description files (bitmap fonts, sprite atlases) and the rule for the
// pictures they name. The files come with the artwork and are trusted no further than this: sizes
// outside the bounds are refused before anything is allocated for them, and a description opens
// pictures only in its own folder.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>

namespace AssetFiles
{
// The largest side of a picture, a glyph page, a glyph, a sprite frame or a rendered text texture.
constexpr int MaxPictureSide = 4096;
// The largest absolute value of a drawing offset, advance, kerning amount, padding or line metric.
constexpr int MaxOffset = 4096;
// The largest coordinate of a frame's rectangle inside its atlas image.
constexpr int MaxAtlasCoordinate = 16384;
// The pixels all frames of one atlas may hold together (64 Mi pixels, 256 MiB at 32 bits).
constexpr int64_t MaxAtlasPixels = int64_t{64} * 1024 * 1024;

// True when value lies in [low, high].
constexpr bool Within(long long value, long long low, long long high)
{
    return value >= low && value <= high;
}

// The leading decimal integer of a text by the rule of atoi (leading blanks, an optional sign, the
// digits up to the first other character; 0 when there are none or text is null), held to the range
// of int: a number beyond it is never wrapped into the bounds.
int LeadingInt(const char* text);

// A plain file name: not empty, no "/", not "." or "..". Only such names are opened.
bool IsPlainName(const std::string& name);

// Parses a zero-terminated description in place; false for text that is not well-formed XML, with
// the parser's message and the byte where it stopped in why.
bool ParseXml(rapidxml::xml_document<>& document, char* text, std::string& why);

// The folder of a description path: everything up to and including its last "/" ("" without one).
std::string FolderOf(const std::string& descriptionPath);
} // namespace AssetFiles
