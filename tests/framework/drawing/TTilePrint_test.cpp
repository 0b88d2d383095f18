#include "TTilePrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivra_sdl2::TTilePrint;

namespace
{
std::string Text(const std::vector<SDL_Rect>& rects)
{
    std::string text;
    for (const SDL_Rect& r : rects)
        text += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
                std::to_string(r.h) + "; ";
    return text;
}
} // namespace

// A picture of 150 x 100 (tiles of 64: three across, the last 22 wide; two down, the last 36 high),
// its rows 4 pixels longer than its width; one pixel changed at a time.
TEST(TilePrint, DifferencesAreTheTilesWhosePixelsChanged)
{
    const int w = 150, h = 100, pitchWords = w + 4;
    std::vector<uint32_t> pixels(static_cast<size_t>(pitchWords) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i) * 2654435761u;
    const TTilePrint print = TTilePrint::Of(pixels.data(), pitchWords * 4, SDL_PIXELFORMAT_ARGB8888, w, h);
    EXPECT_EQ("", Text(print.Differences(print)));
    struct Case
    {
        const char* what;
        int x, y;
        const char* differences;
    };
    const Case cases[] = {
        {"the first pixel", 0, 0, "0,0 64x64; "},
        {"the last pixel of the first tile", 63, 63, "0,0 64x64; "},
        {"the narrow last tile across", 149, 10, "128,0 22x64; "},
        {"the short last row of tiles", 70, 99, "64,64 64x36; "},
        {"an odd last pixel of a row", 149, 99, "128,64 22x36; "},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> changed = pixels;
        changed[static_cast<size_t>(c.y) * pitchWords + c.x] ^= 1u;
        const TTilePrint other = TTilePrint::Of(changed.data(), pitchWords * 4, SDL_PIXELFORMAT_ARGB8888, w, h);
        EXPECT_EQ(c.differences, Text(print.Differences(other))) << c.what;
    }
    // Beyond the width (the rows' padding) nothing counts.
    std::vector<uint32_t> padded = pixels;
    padded[static_cast<size_t>(pitchWords) * 5 + w + 1] ^= 1u;
    EXPECT_EQ("", Text(print.Differences(TTilePrint::Of(padded.data(), pitchWords * 4, SDL_PIXELFORMAT_ARGB8888, w, h))));
    // Neighbouring tiles of a row are one place; tiles apart are apart.
    std::vector<uint32_t> row = pixels;
    row[10] ^= 1u;
    row[70] ^= 1u;
    EXPECT_EQ("0,0 128x64; ",
              Text(print.Differences(TTilePrint::Of(row.data(), pitchWords * 4, SDL_PIXELFORMAT_ARGB8888, w, h))));
    row[70] ^= 1u;
    row[140] ^= 1u;
    EXPECT_EQ("0,0 64x64; 128,0 22x64; ",
              Text(print.Differences(TTilePrint::Of(row.data(), pitchWords * 4, SDL_PIXELFORMAT_ARGB8888, w, h))));
    // Pictures of another size or format cannot be compared: all of it.
    EXPECT_EQ("0,0 150x100; ",
              Text(print.Differences(TTilePrint::Of(pixels.data(), pitchWords * 4, SDL_PIXELFORMAT_ABGR8888, w, h))));
    EXPECT_EQ("0,0 150x100; ", Text(print.Differences(
                                   TTilePrint::Of(pixels.data(), pitchWords * 4, SDL_PIXELFORMAT_ARGB8888, w, h - 1))));
}
