// A picture turned on the processor against a plain one-pixel-at-a-time turn written here from the rule
// (positions in 2^-32 texels stepped from each row's first pixel, four texels mixed across then down in
// rounded 256ths): the same pixels, bit for bit, for every way of mixing this processor runs, over noisy
// pictures with transparent runs and blocks, many turns, smooth and nearest, circles inside the picture
// and over its edges, parts within it and over its edges.

#include "TTurnPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using kivra_sdl2::TTurnMix;

namespace
{

constexpr uint32_t kUntouched = 0xDEADBEEFu;
constexpr double kUnit = 4294967296.0;

struct Picture
{
    int w = 0, h = 0, pitch = 0;
    std::vector<uint32_t> texels;
};

// Noise with transparent runs along the rows and transparent blocks (as a layer's empty places
// between what it shows), rows a few words longer than the picture.
Picture Noise(int w, int h, uint32_t seed)
{
    Picture picture{w, h, w + 3, {}};
    picture.texels.assign(static_cast<size_t>(picture.pitch) * h, 0xA5A5A5A5u);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool run = (x / 11 + y / 3) % 3 == 0;
            const bool block = (x / 17 + y / 13) % 4 == 1;
            picture.texels[static_cast<size_t>(y * picture.pitch + x)] = run || block ? 0u : random();
        }
    return picture;
}

// The plain rule, one pixel at a time.
class PlainTurn
{
public:
    PlainTurn(const Picture& picture, double degrees, double radius, bool smooth)
        : mIn(picture), mRadius(radius), mSmooth(smooth), mC(std::cos(degrees * M_PI / 180.0)),
          mS(std::sin(degrees * M_PI / 180.0))
    {
    }

    // Whether the turn writes pixel (x, y) of the picture.
    bool Writes(int x, int y) const
    {
        const double dx = x + 0.5 - mIn.w / 2.0, dy = y + 0.5 - mIn.h / 2.0;
        return x >= 0 && y >= 0 && x < mIn.w && y < mIn.h && dx * dx + dy * dy < mRadius * mRadius;
    }

    // The first pixel of row y of `part` the turn writes (the part's end when none).
    int FirstWritten(int y, const SDL_Rect& part) const
    {
        int first = std::max(0, part.x);
        while (first < part.x + part.w && !Writes(first, y))
            ++first;
        return first;
    }

    // Pixel (x, y), its row stepped from the row's first written pixel.
    uint32_t Pixel(int x, int y, int first) const
    {
        const double dx = first + 0.5 - mIn.w / 2.0, dy = y + 0.5 - mIn.h / 2.0;
        const int64_t steps = x - first;
        const int64_t u = std::llround((mC * dx + mS * dy + mIn.w / 2.0 - 0.5) * kUnit) + steps * std::llround(mC * kUnit);
        const int64_t v = std::llround((-mS * dx + mC * dy + mIn.h / 2.0 - 0.5) * kUnit) + steps * std::llround(-mS * kUnit);
        return mSmooth ? Smooth(u, v) : Nearest(u, v);
    }

private:
    uint32_t Texel(int64_t x, int64_t y) const
    {
        x = std::clamp<int64_t>(x, 0, mIn.w - 1);
        y = std::clamp<int64_t>(y, 0, mIn.h - 1);
        return mIn.texels[static_cast<size_t>(y * mIn.pitch + x)];
    }
    uint32_t Nearest(int64_t u, int64_t v) const
    {
        const int64_t x = (u + (int64_t(1) << 31)) >> 32, y = (v + (int64_t(1) << 31)) >> 32;
        return x >= 0 && y >= 0 && x < mIn.w && y < mIn.h ? Texel(x, y) : 0u;
    }
    uint32_t Smooth(int64_t u, int64_t v) const
    {
        const int64_t half = int64_t(1) << 31, whole = int64_t(1) << 32;
        if (u < -half || v < -half || u > mIn.w * whole - half || v > mIn.h * whole - half)
            return 0;
        const int64_t x = u >> 32, y = v >> 32;
        const uint32_t across = static_cast<uint32_t>((u >> 24) & 255), down = static_cast<uint32_t>((v >> 24) & 255);
        const auto mix = [](uint32_t a, uint32_t b, uint32_t w) { return (a * (256 - w) + b * w + 128) >> 8; };
        uint32_t pixel = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const auto channel = [&](int64_t tx, int64_t ty) { return (Texel(tx, ty) >> shift) & 255u; };
            const uint32_t upper = mix(channel(x, y), channel(x + 1, y), across);
            const uint32_t lower = mix(channel(x, y + 1), channel(x + 1, y + 1), across);
            pixel |= mix(upper, lower, down) << shift;
        }
        return pixel;
    }

    const Picture& mIn;
    double mRadius;
    bool mSmooth;
    double mC, mS;
};

std::vector<TTurnMix> MixesHere()
{
    std::vector<TTurnMix> mixes;
    for (TTurnMix mix : {TTurnMix::OneByOne, TTurnMix::FourBySse2, TTurnMix::EightByAvx2})
        if (kivra_sdl2::TurnMixRuns(mix))
            mixes.push_back(mix);
    return mixes;
}

std::string MixName(TTurnMix mix)
{
    switch (mix)
    {
    case TTurnMix::EightByAvx2:
        return "eight by AVX2";
    case TTurnMix::FourBySse2:
        return "four by SSE2";
    case TTurnMix::OneByOne:
        break;
    }
    return "one by one";
}

TEST(TurnPicture, EveryWayOfMixingGivesThePlainTurnsPixels)
{
    const Picture pictures[] = {Noise(64, 64, 1), Noise(97, 58, 2), Noise(33, 120, 3)};
    // Upright, quarters, tiny steps either way, a long way round either way, any turn.
    const double turns[] = {0.0, 90.0, -90.0, 180.0, 0.0154, -0.0154, 1e-7, 37.3, 1000.7, -2345.6, 359.99};
    struct Circle
    {
        const char* what;
        double (*radius)(const Picture&);
    };
    // (Radii whose squares lie between those of pixel centres' distances.)
    const Circle circles[] = {
        {"inside", [](const Picture& p) { return std::min(p.w, p.h) / 2.0 - 4.37; }},
        {"over the edges", [](const Picture& p) { return std::min(p.w, p.h) / 2.0 + 3.37; }},
        {"round the corners", [](const Picture& p) { return std::hypot(p.w / 2.0, p.h / 2.0) + 1.37; }},
    };
    struct Part
    {
        const char* what;
        SDL_Rect (*of)(const Picture&);
    };
    const Part parts[] = {
        {"whole", [](const Picture& p) { return SDL_Rect{0, 0, p.w, p.h}; }},
        {"middle", [](const Picture& p) { return SDL_Rect{p.w / 3, p.h / 4, p.w / 2, p.h / 3}; }},
        {"beyond every edge", [](const Picture& p) { return SDL_Rect{-5, -3, p.w + 10, p.h + 6}; }},
        {"corner", [](const Picture& p) { return SDL_Rect{p.w - 9, p.h - 7, 9, 7}; }},
    };
    for (TTurnMix mix : MixesHere())
        for (const Picture& picture : pictures)
            for (double degrees : turns)
                for (bool smooth : {true, false})
                    for (const Circle& circle : circles)
                        for (const Part& part : parts)
                        {
                            const SDL_Rect rect = part.of(picture);
                            const double radius = circle.radius(picture);
                            const int outPitch = rect.w + 5;
                            std::vector<uint32_t> out(static_cast<size_t>(outPitch) * rect.h, kUntouched);
                            kivra_sdl2::TurnPictureBy(mix, picture.texels.data(), picture.pitch, picture.w, picture.h,
                                                      degrees, radius, smooth, out.data(), outPitch, rect);
                            const PlainTurn plain(picture, degrees, radius, smooth);
                            for (int y = 0; y < rect.h; ++y)
                            {
                                const int first = plain.FirstWritten(rect.y + y, rect);
                                for (int x = 0; x < outPitch; ++x)
                                {
                                    const int px = rect.x + x, py = rect.y + y;
                                    const bool written = x < rect.w && plain.Writes(px, py);
                                    const uint32_t expected = written ? plain.Pixel(px, py, first) : kUntouched;
                                    ASSERT_EQ(expected, out[static_cast<size_t>(y * outPitch + x)])
                                        << MixName(mix) << ", " << picture.w << "x" << picture.h << ", " << degrees
                                        << " degrees, " << (smooth ? "smooth" : "nearest") << ", circle " << circle.what
                                        << ", part " << part.what << ": pixel " << px << "," << py;
                                }
                            }
                        }
}

// The ways that run here: one by one always; SSE2 and AVX2 on the processors that have them.
TEST(TurnPicture, TheFastestWayOfMixingRunsHere)
{
    EXPECT_TRUE(kivra_sdl2::TurnMixRuns(TTurnMix::OneByOne));
    EXPECT_TRUE(kivra_sdl2::TurnMixRuns(kivra_sdl2::FastestTurnMix()));
#if defined(__x86_64__)
    EXPECT_TRUE(kivra_sdl2::TurnMixRuns(TTurnMix::FourBySse2));
    EXPECT_EQ(__builtin_cpu_supports("avx2") != 0, kivra_sdl2::TurnMixRuns(TTurnMix::EightByAvx2));
#endif
}

TEST(TurnPicture, QuarterTurnsMoveEachPixelWholeAndPixelsOutsideTheCircleStay)
{
    // A square of an even side turns about a texel corner: a quarter turn takes each pixel whole.
    const int side = 8;
    std::vector<uint32_t> in(side * side);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
    const struct
    {
        double degrees;
        // The pixel of `in` that lands on (x, y).
        int (*from)(int x, int y);
    } turns[] = {
        {0.0, [](int x, int y) { return y * side + x; }},
        {90.0, [](int x, int y) { return (side - 1 - x) * side + y; }},
        {180.0, [](int x, int y) { return (side - 1 - y) * side + (side - 1 - x); }},
        {-90.0, [](int x, int y) { return x * side + (side - 1 - y); }},
    };
    for (const auto& turn : turns)
    {
        std::vector<uint32_t> out(in.size(), kUntouched);
        kivra_sdl2::TurnPicture(in.data(), side, side, side, turn.degrees, 3.0, true, out.data(), side,
                                SDL_Rect{0, 0, side, side});
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const bool inside = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) < 3.0;
                const uint32_t expected = inside ? in[static_cast<size_t>(turn.from(x, y))] : kUntouched;
                ASSERT_EQ(expected, out[static_cast<size_t>(y * side + x)])
                    << turn.degrees << " degrees, " << x << "," << y << (inside ? "" : " (outside: left as it was)");
            }
    }
}

// What the turn leaves as it was is what the clearing sets to 0, and nothing else: together every
// pixel of the part is written.
TEST(TurnPicture, ClearingAroundTheTurnSetsExactlyThePixelsTheTurnLeaves)
{
    const Picture picture = Noise(40, 31, 4);
    const struct
    {
        double radius;
        SDL_Rect part;
    } cases[] = {
        {12.37, {0, 0, 40, 31}}, {15.37, {3, 2, 30, 20}}, {30.37, {-4, -2, 48, 35}}, {0.0, {0, 0, 40, 31}},
        {2.37, {0, 0, 40, 31}},  {12.37, {0, 0, 0, 31}},
    };
    for (const auto& c : cases)
    {
        const PlainTurn plain(picture, 0.0, c.radius, true);
        const int outPitch = std::max(1, c.part.w + 2);
        std::vector<uint32_t> out(static_cast<size_t>(outPitch) * c.part.h, kUntouched);
        kivra_sdl2::ClearAroundTurn(picture.w, picture.h, c.radius, out.data(), outPitch, c.part);
        for (int y = 0; y < c.part.h; ++y)
            for (int x = 0; x < outPitch; ++x)
            {
                const bool turned = plain.Writes(c.part.x + x, c.part.y + y) && c.radius > 0.0;
                const uint32_t expected = x >= c.part.w || turned ? kUntouched : 0u;
                ASSERT_EQ(expected, out[static_cast<size_t>(y * outPitch + x)])
                    << "radius " << c.radius << ", part from " << c.part.x << "," << c.part.y << ": " << x << "," << y;
            }
    }
}

} // namespace
