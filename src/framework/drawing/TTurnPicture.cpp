#include "TTurnPicture.h"

#include "TEmptyTiles.h"
#include "TTurnRow.h"
#include "TTurnRowVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace kivra_sdl2
{
namespace
{

// Positions in the layer in 2^-32 texels.
constexpr double kUnit = 4294967296.0;

// The pixels [first, end) of row y of the part whose centres lie within `radius` of the picture's
// middle; false when there are none.
bool ChordOfRow(int y, int w, int h, double radius, const SDL_Rect& part, int* first, int* end)
{
    if (y < 0 || y >= h)
        return false;
    const double middleX = w / 2.0, dy = y + 0.5 - h / 2.0;
    if (std::abs(dy) >= radius)
        return false;
    const double halfChord = std::sqrt(radius * radius - dy * dy);
    *first = std::max({0, part.x, static_cast<int>(std::ceil(middleX - halfChord - 0.5))});
    *end = std::min({w, part.x + part.w, static_cast<int>(std::floor(middleX + halfChord - 0.5)) + 1});
    return *first < *end;
}

// Each pixel takes the texel its centre lies in.
void TurnRowNearest(const TTurnRow& row)
{
    const int64_t half = int64_t(1) << 31;
    int64_t u = row.u, v = row.v;
    for (int x = 0; x < row.count; ++x, u += row.stepU, v += row.stepV)
    {
        const int64_t left = (u + half) >> 32, top = (v + half) >> 32;
        const bool within = left >= 0 && top >= 0 && left < row.w && top < row.h;
        row.out[x] = within ? row.in[top * row.pitch + left] : 0u;
    }
}

void TurnRowSmooth(TTurnMix mix, const TTurnRow& row, bool inside)
{
    switch (mix)
    {
    case TTurnMix::EightByAvx2:
        TurnRowByAvx2(row);
        return;
    case TTurnMix::FourBySse2:
        TurnRowBySse2(row);
        return;
    case TTurnMix::OneByOne:
        break;
    }
    TurnRowOneByOne(row, inside);
}

} // namespace

bool TurnMixRuns(TTurnMix mix)
{
    switch (mix)
    {
    case TTurnMix::EightByAvx2:
        return ProcessorTurnsRowsByAvx2();
    case TTurnMix::FourBySse2:
        return ProcessorTurnsRowsBySse2();
    case TTurnMix::OneByOne:
        break;
    }
    return true;
}

TTurnMix FastestTurnMix()
{
    static const TTurnMix fastest = TurnMixRuns(TTurnMix::EightByAvx2)  ? TTurnMix::EightByAvx2
                                    : TurnMixRuns(TTurnMix::FourBySse2) ? TTurnMix::FourBySse2
                                                                        : TTurnMix::OneByOne;
    return fastest;
}

void TurnPicture(const uint32_t* in, int inPitch, int w, int h, double degrees, double radius, bool smooth,
                 uint32_t* out, int outPitch, const SDL_Rect& part, const TEmptyTiles* empty)
{
    TurnPictureBy(FastestTurnMix(), in, inPitch, w, h, degrees, radius, smooth, out, outPitch, part, empty);
}

void TurnPictureBy(TTurnMix mix, const uint32_t* in, int inPitch, int w, int h, double degrees, double radius,
                   bool smooth, uint32_t* out, int outPitch, const SDL_Rect& part, const TEmptyTiles* empty)
{
    if (w <= 0 || h <= 0 || radius <= 0.0)
        return;
    // The vectors address texels in 16-bit halves.
    if (!TurnRowsFitVectors(w, h, inPitch))
        mix = TTurnMix::OneByOne;
    const double radians = degrees * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double middleX = w / 2.0, middleY = h / 2.0;
    // A destination pixel's centre, turned back about the middle, is the point of the layer it shows:
    // (dx, dy) from the middle shows (c dx + s dy, -s dx + c dy) from the middle.
    TTurnRow row;
    row.in = in;
    row.pitch = inPitch;
    row.w = w;
    row.h = h;
    row.stepU = std::llround(c * kUnit);
    row.stepV = std::llround(-s * kUnit);
    // A circle that keeps a texel off the layer's edges: each of its pixels mixes four texels of the layer.
    const bool inside = radius + 2.0 < std::min(middleX, middleY);
    // Groups of pixels mixing only transparent texels are 0 at once.
    std::optional<TEmptyTiles> found;
    if (smooth && mix != TTurnMix::OneByOne)
        row.empty = empty ? empty : &found.emplace(in, inPitch, w, h);
    for (int y = std::max(0, part.y); y < std::min(h, part.y + part.h); ++y)
    {
        int first = 0, end = 0;
        if (!ChordOfRow(y, w, h, radius, part, &first, &end))
            continue;
        const double dx = first + 0.5 - middleX, dy = y + 0.5 - middleY;
        // From the first texel's centre (-0.5), in 2^-32 texels.
        row.u = std::llround((c * dx + s * dy + middleX - 0.5) * kUnit);
        row.v = std::llround((-s * dx + c * dy + middleY - 0.5) * kUnit);
        row.out = out + static_cast<ptrdiff_t>(y - part.y) * outPitch + (first - part.x);
        row.count = end - first;
        if (smooth)
            TurnRowSmooth(mix, row, inside);
        else
            TurnRowNearest(row);
    }
}

void ClearAroundTurn(int w, int h, double radius, uint32_t* out, int outPitch, const SDL_Rect& part)
{
    if (part.w <= 0)
        return;
    for (int y = part.y; y < part.y + part.h; ++y)
    {
        uint32_t* row = out + static_cast<ptrdiff_t>(y - part.y) * outPitch;
        int first = part.x + part.w, end = first;
        if (radius <= 0.0 || w <= 0 || !ChordOfRow(y, w, h, radius, part, &first, &end))
            first = end = part.x + part.w;
        std::memset(row, 0, static_cast<size_t>(first - part.x) * 4);
        std::memset(row + (end - part.x), 0, static_cast<size_t>(part.x + part.w - end) * 4);
    }
}

} // namespace kivra_sdl2
