/*
 * Turns the XML text of an atlas into a Description. After parsing, ReadDescription takes the
 * atlas's own attributes, then passes each sprite through ReadFrame, WithinBounds and a running
 * pixel budget before keeping it. Only malformed XML or a missing root ends the read early. A
 * refused image name or sprite adds a line to the refusals and the result is still Read, so a
 * caller has to look at the refusals, the image name and the frames as well.
 */
#include "SpriteAtlasData.h"

#include "AssetFiles.h"

#include <cstdint>
#include <cstdlib>

namespace SpriteAtlasData
{
namespace
{
using Node = rapidxml::xml_node<>;
using AssetFiles::Within;

// The pointer belongs to the parsed document or its buffer, so a value that must outlive them has
// to be copied.
const char* AttributeText(const Node* node, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = node->first_attribute(name);
    return attribute ? attribute->value() : nullptr;
}

// The attribute's leading integer; `fallback` when it is missing.
int IntAttribute(const Node* node, const char* name, int fallback = 0)
{
    const char* text = AttributeText(node, name);
    return text ? AssetFiles::LeadingInt(text) : fallback;
}

double DecimalAttribute(const Node* node, const char* name, double fallback)
{
    const char* text = AttributeText(node, name);
    return text ? std::strtod(text, nullptr) : fallback;
}

// "r,g,b,a" into the colour, each the low byte of its number; missing pieces keep their value.
void ReadColour(const std::string& text, SDL_Color& colour)
{
    Uint8* parts[] = {&colour.r, &colour.g, &colour.b, &colour.a};
    size_t start = 0;
    // "10,300" sets red to 10 and green to 44 (300 - 256), then stops for want of a comma, leaving
    // blue and alpha alone.
    for (Uint8* part : parts)
    {
        const size_t end = text.find(',', start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        *part = static_cast<Uint8>(AssetFiles::LeadingInt(piece.c_str()) & 0xFF);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

SpriteFrame ReadFrame(const Node* node, int id)
{
    SpriteFrame frame;
    frame.id = id;
    frame.x = IntAttribute(node, "x");
    frame.y = IntAttribute(node, "y");
    frame.width = IntAttribute(node, "w");
    frame.height = IntAttribute(node, "h");
    // The attribute's presence alone counts; its value is not read.
    frame.rotate = node->first_attribute("r") != nullptr;
    frame.xoffset = IntAttribute(node, "oX");
    frame.yoffset = IntAttribute(node, "oY");
    frame.xpivot = DecimalAttribute(node, "pX", 0.5);
    frame.ypivot = DecimalAttribute(node, "pY", 0.5);
    // The untrimmed size falls back on the trimmed one, so width and height must be read before
    // this.
    frame.original_width = IntAttribute(node, "oW", frame.width);
    frame.original_height = IntAttribute(node, "oH", frame.height);
    return frame;
}

// Each number is held to its own limit, since the image's real size is not known here.
bool WithinBounds(const SpriteFrame& f)
{
    const int side = AssetFiles::MaxPictureSide;
    const int offset = AssetFiles::MaxOffset;
    const int coordinate = AssetFiles::MaxAtlasCoordinate;
    return Within(f.width, 0, side) && Within(f.height, 0, side) && Within(f.original_width, 0, side) &&
           Within(f.original_height, 0, side) && Within(f.x, 0, coordinate) && Within(f.y, 0, coordinate) &&
           Within(f.xoffset, -offset, offset) && Within(f.yoffset, -offset, offset);
}

std::string Describe(const SpriteFrame& f)
{
    return "sprite " + std::to_string(f.id) + " (" + std::to_string(f.width) + "x" + std::to_string(f.height) +
           " at " + std::to_string(f.x) + "," + std::to_string(f.y) + ", untrimmed " +
           std::to_string(f.original_width) + "x" + std::to_string(f.original_height) + ", offset " +
           std::to_string(f.xoffset) + "," + std::to_string(f.yoffset) + ")";
}
} // namespace

// The description is added to, not cleared, so it should come in fresh: frames and refusals are
// appended, and attributes that are missing leave its defaults standing.
ReadResult ReadDescription(char* text, Description& description, std::string& why)
{
    rapidxml::xml_document<> document;
    if (!AssetFiles::ParseXml(document, text, why))
        return ReadResult::Malformed;
    const Node* atlas = document.first_node("TextureAtlas");
    if (!atlas)
        return ReadResult::NoAtlas;

    // A colour of three numbers keeps the alpha already there, 255 in a fresh description.
    if (const char* colour = AttributeText(atlas, "backgroundColor"))
    {
        description.hasBackgroundColor = true;
        ReadColour(colour, description.backgroundColor);
    }
    const char* image = AttributeText(atlas, "imagePath");
    // Either refusal leaves imageFile untouched, and the sprites are still read.
    if (!image)
        description.refusals.push_back("it names no image");
    else if (!AssetFiles::IsPlainName(image))
        description.refusals.push_back(std::string("the image \"") + image +
                                       "\" is not a plain file name in the atlas's folder");
    else
        description.imageFile = image;
    if (const char* blend = AttributeText(atlas, "blendMode"))
        description.blendWord = blend;

    int64_t pixels = 0;
    int id = 0;
    for (const Node* node = atlas->first_node("sprite"); node; node = node->next_sibling("sprite"))
    {
        // The id advances for refused sprites too, so it is not an index into frames: with the
        // second of three refused, the kept ids are 0 and 2.
        const SpriteFrame frame = ReadFrame(node, id++);
        if (!WithinBounds(frame))
        {
            description.refusals.push_back(Describe(frame) + " is larger than " +
                                           std::to_string(AssetFiles::MaxPictureSide) + " a side or lies outside the atlas");
            continue;
        }
        // Widened before multiplying, so that the product is computed in 64 bits.
        const int64_t framePixels = int64_t{frame.width} * frame.height;
        // A refused frame uses none of the budget, so a smaller one after it may still fit. Were
        // the budget 100 with 80 used, a frame of 30 would be refused and a following one of 20
        // kept, as reaching the limit exactly is allowed.
        if (pixels + framePixels > AssetFiles::MaxAtlasPixels)
        {
            description.refusals.push_back(Describe(frame) + " goes past the atlas's budget of " +
                                           std::to_string(AssetFiles::MaxAtlasPixels) + " pixels");
            continue;
        }
        pixels += framePixels;
        description.frames.push_back(frame);
    }
    return ReadResult::Read;
}
} // namespace SpriteAtlasData
