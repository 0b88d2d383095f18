#pragma once
// The half of a sprite atlas that needs no screen: reading its "TextureAtlas" description within the
// bounds of AssetFiles. TSpriteAnimation cuts the frames out of the image and draws them.

#include <SDL.h>

#include <string>
#include <vector>

// One frame's place in the atlas image and in its untrimmed frame.
struct SpriteFrame
{
    int id = 0; // position of the sprite element in the description
    // The rectangle in the atlas image.
    int x = 0, y = 0, width = 0, height = 0;
    // Where the trimmed rectangle lies inside the untrimmed frame.
    int xoffset = 0, yoffset = 0;
    double xpivot = 0.5, ypivot = 0.5;
    int original_width = 0, original_height = 0;
    // Drawn turned by 90 degrees (GetFrame only).
    bool rotate = false;
};

namespace SpriteAtlasData
{
struct Description
{
    std::string imageFile; // a plain name beside the description; "" when none is usable
    bool hasBackgroundColor = false;
    SDL_Color backgroundColor{0, 0, 0, 255};
    std::string blendWord = "BLEND";
    std::vector<SpriteFrame> frames; // the frames kept, in playing order
    // One line for each sprite that gives no frame (outside the bounds, or past the atlas's pixel
    // budget) and for an image name that is not plain.
    std::vector<std::string> refusals;
};

enum class ReadResult
{
    Read,      // the description (frames may have been refused, see refusals)
    NoAtlas,   // no "TextureAtlas" root
    Malformed  // not well-formed XML; `why` says where
};

// Reads a description held in text (zero-terminated; parsed in place, so it is changed).
ReadResult ReadDescription(char* text, Description& description, std::string& why);
} // namespace SpriteAtlasData
