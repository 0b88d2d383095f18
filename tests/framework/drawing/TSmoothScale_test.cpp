/*
 * Tests stretching 32-bit pixels by mixing neighbouring source pixels. SmoothSamples picks, for
 * one axis, the pair of source pixels and the weight behind each destination pixel; SmoothSpan
 * tells which run of source pixels those pairs touch; SmoothScale mixes the pixels by the samples
 * of both axes. Stretched runs that sequence on an Image, handing over the touched pixels alone.
 * The tests check the samples against worked numbers, the mix against the same formula in floating
 * point, and parts of a destination against the whole.
 */
#include "TSmoothScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using kivra_sdl2::SmoothSamples;
using kivra_sdl2::SmoothScale;
using kivra_sdl2::SmoothSpan;
using kivra_sdl2::TSmoothSamples;

namespace
{

struct Image
{
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
};

// Multiplying by an odd number modulo 2^32 gives different results for different indices, so no
// two pixels of an image are equal and a sample taken one pixel off shows.
Image Noise(int w, int h, uint32_t seed)
{
    Image image{w, h, std::vector<uint32_t>(static_cast<size_t>(w * h))};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (static_cast<uint32_t>(i) + seed) * 2654435761u ^ (seed << 7);
    return image;
}

// The part of the destination (w x h, the source stretched over it), stretched from the source pixels
// the part needs alone.
Image Stretched(const Image& source, int w, int h, const SDL_Rect& part)
{
    const TSmoothSamples across = SmoothSamples(source.w, w, part.x, part.w);
    const TSmoothSamples down = SmoothSamples(source.h, h, part.y, part.h);
    // The samples hold coordinates of the full source, though only the span's pixels are handed
    // over, so SmoothScale is told where the span starts. For destination pixel (59, 35) of 40 x
    // 24 stretched to 60 x 36, both samples of each axis fall on source pixel (39, 23), and needed
    // holds that one pixel.
    SDL_Rect span{0, 0, 0, 0};
    SmoothSpan(across, &span.x, &span.w);
    SmoothSpan(down, &span.y, &span.h);
    std::vector<uint32_t> needed;
    for (int y = span.y; y < span.y + span.h; ++y)
        for (int x = span.x; x < span.x + span.w; ++x)
            needed.push_back(source.At(x, y));
    Image out{part.w, part.h, std::vector<uint32_t>(static_cast<size_t>(part.w * part.h))};
    std::vector<uint32_t> scratch;
    SmoothScale(needed.data(), span.w, span.x, span.y, across, down, out.pixels.data(), part.w, scratch);
    return out;
}

int Channel(uint32_t pixel, int k)
{
    return static_cast<int>(pixel >> (8 * k) & 0xFF);
}

} // namespace

TEST(SmoothScale, SamplesAreTheTwoSourcePixelsAroundEachCentreWithTheDistanceIn256ths)
{
    // Four source pixels over six: centres at 1/3 of a source pixel apart from 1/6 before the first.
    const TSmoothSamples samples = SmoothSamples(4, 6, 0, 6);
    struct Expected
    {
        int first, second;
        // The share of second, rounded down; first takes the rest of 256. Destination pixel 2 has
        // its centre at 2.5 * 4 / 6 - 0.5 = 1.167, so it mixes source pixels 1 and 2 with 0.167 *
        // 256 = 42.7, kept as 42.
        uint32_t weight;
    };
    // Before the first centre and after the last the edge pixel is repeated.
    const std::vector<Expected> expected = {{0, 0, 213}, {0, 1, 128}, {1, 2, 42},
                                            {1, 2, 213}, {2, 3, 128}, {3, 3, 42}};
    ASSERT_EQ(expected.size(), samples.first.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, samples.first[i]) << i;
        EXPECT_EQ(expected[i].second, samples.second[i]) << i;
        EXPECT_EQ(expected[i].weight, samples.weight[i]) << i;
    }
    // A part of the destination: the same samples at the same places.
    const TSmoothSamples part = SmoothSamples(4, 6, 2, 3);
    // Entries 2 to 4 of the whole have firsts 1, 1, 2 and seconds 2, 2, 3, so the span starts at
    // source pixel 1 and counts 3.
    EXPECT_EQ(std::vector<int>(samples.first.begin() + 2, samples.first.begin() + 5), part.first);
    int first = 0, count = 0;
    SmoothSpan(part, &first, &count);
    EXPECT_EQ(1, first);
    EXPECT_EQ(3, count);
    EXPECT_TRUE(SmoothSamples(0, 6, 0, 6).first.empty());
}

TEST(SmoothScale, EachChannelIsTheSourceMixedByTheSamplesWithinOneForRounding)
{
    struct Case
    {
        const char* what;
        int sourceW, sourceH, w, h;
    };
    const std::vector<Case> cases = {
        {"one and a half", 40, 24, 60, 36}, {"a little larger", 75, 20, 80, 21}, {"twice", 16, 9, 32, 18},
        {"smaller", 48, 27, 36, 20},        {"odd sizes", 7, 5, 10, 13},         {"one pixel", 1, 1, 5, 4},
    };
    for (const Case& c : cases)
    {
        const Image source = Noise(c.sourceW, c.sourceH, 7);
        const Image out = Stretched(source, c.w, c.h, SDL_Rect{0, 0, c.w, c.h});
        const TSmoothSamples across = SmoothSamples(c.sourceW, c.w, 0, c.w);
        const TSmoothSamples down = SmoothSamples(c.sourceH, c.h, 0, c.h);
        int worst = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int k = 0; k < 4; ++k)
                {
                    // The exact mix of the four pixels by the same weights.
                    const size_t i = static_cast<size_t>(x), j = static_cast<size_t>(y);
                    const double a = across.weight[i] / 256.0, b = down.weight[j] / 256.0;
                    const auto at = [&](int sx, int sy) { return Channel(source.At(sx, sy), k); };
                    const double upper = at(across.first[i], down.first[j]) * (1 - a) +
                                         at(across.second[i], down.first[j]) * a;
                    const double lower = at(across.first[i], down.second[j]) * (1 - a) +
                                         at(across.second[i], down.second[j]) * a;
                    const double exact = upper * (1 - b) + lower * b;
                    const int got = Channel(out.At(x, y), k);
                    EXPECT_LE(std::abs(got - exact), 1.0) << c.what << " at " << x << "," << y << " channel " << k;
                    worst = std::max(worst, std::abs(got - static_cast<int>(exact + 0.5)));
                }
        EXPECT_LE(worst, 1) << c.what;
    }
    // One colour stays that colour, however it is stretched.
    Image flat{3, 2, std::vector<uint32_t>(6, 0x80FF4001u)};
    // No tolerance here: the weights of a mix add up to the whole, so equal pixels must come back
    // unchanged. The bytes 0x01 and 0xFF sit at the ends, where a loss or an overflow would show.
    for (uint32_t pixel : Stretched(flat, 7, 5, SDL_Rect{0, 0, 7, 5}).pixels)
        EXPECT_EQ(0x80FF4001u, pixel);
}

TEST(SmoothScale, APartStretchedAloneHasThePixelsOfTheWholeAtItsPlace)
{
    const Image source = Noise(40, 24, 3);
    const Image whole = Stretched(source, 60, 36, SDL_Rect{0, 0, 60, 36});
    // An inner part, the left column, the last pixel and the bottom rows: at the edges the samples
    // repeat a pixel.
    const std::vector<SDL_Rect> parts = {{13, 7, 20, 9}, {0, 0, 1, 36}, {59, 35, 1, 1}, {0, 30, 60, 6}};
    for (const SDL_Rect& part : parts)
    {
        const Image alone = Stretched(source, 60, 36, part);
        size_t differing = 0;
        for (int y = 0; y < part.h; ++y)
            for (int x = 0; x < part.w; ++x)
                differing += alone.At(x, y) != whole.At(part.x + x, part.y + y);
        EXPECT_EQ(0u, differing) << part.x << "," << part.y << " " << part.w << "x" << part.h;
    }
}
