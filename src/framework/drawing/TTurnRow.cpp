#include "TTurnRow.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivra_sdl2
{
namespace
{

// The four texels around a sample mixed: across by `across` 256ths of the right ones, then down by
// `down` 256ths of the lower pair, each mix rounded (as TSmoothScale mixes). `upper` and `lower` hold two
// texels each, left first.
inline uint32_t MixFour(const uint32_t* upper, const uint32_t* lower, uint32_t across, uint32_t down)
{
#if defined(__SSE2__)
    // 16 bits a lane: 255 * 256 + 128 fits.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const auto weights = [](uint32_t weight) {
        return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - weight)),
                                  _mm_set1_epi16(static_cast<short>(weight)));
    };
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)), zero);
    const __m128i acrossWeights = weights(across);
    const __m128i topProducts = _mm_mullo_epi16(top, acrossWeights);
    const __m128i bottomProducts = _mm_mullo_epi16(bottom, acrossWeights);
    // (The upper pair's mix in the low half, the lower pair's in the high half.)
    const __m128i sums =
        _mm_add_epi16(_mm_unpacklo_epi64(topProducts, bottomProducts), _mm_unpackhi_epi64(topProducts, bottomProducts));
    const __m128i rows = _mm_srli_epi16(_mm_add_epi16(sums, half), 8);
    const __m128i products = _mm_mullo_epi16(rows, weights(down));
    const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), half), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
#else
    const auto mix = [](uint32_t a, uint32_t b, uint32_t weight) { return (a * (256 - weight) + b * weight + 128) >> 8; };
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto channel = [shift](uint32_t texel) { return (texel >> shift) & 0xFFu; };
        const uint32_t top = mix(channel(upper[0]), channel(upper[1]), across);
        const uint32_t bottom = mix(channel(lower[0]), channel(lower[1]), across);
        result |= mix(top, bottom, down) << shift;
    }
    return result;
#endif
}

// The sample at (u, v), in 256ths of texels from the first texel's centre.
// `inside`: every sample of the caller lies between the layer's edge texels.
inline uint32_t Sample(const uint32_t* in, int pitch, int w, int h, int64_t u, int64_t v, bool inside)
{
    const int64_t left = u >> 8, top = v >> 8;
    const uint32_t across = static_cast<uint32_t>(u & 255), down = static_cast<uint32_t>(v & 255);
    if (inside || (left >= 0 && top >= 0 && left + 1 < w && top + 1 < h))
    {
        const uint32_t* upper = in + top * pitch + left;
        const uint32_t* lower = upper + pitch;
        uint64_t upperPair = 0, lowerPair = 0;
        std::memcpy(&upperPair, upper, sizeof upperPair);
        std::memcpy(&lowerPair, lower, sizeof lowerPair);
        // Nothing to mix between transparent texels (the layer's empty places).
        if ((upperPair | lowerPair) == 0)
            return 0;
        return MixFour(upper, lower, across, down);
    }
    // At the layer's edge its edge texels repeat.
    const int64_t x0 = std::clamp<int64_t>(left, 0, w - 1), x1 = std::clamp<int64_t>(left + 1, 0, w - 1);
    const int64_t y0 = std::clamp<int64_t>(top, 0, h - 1), y1 = std::clamp<int64_t>(top + 1, 0, h - 1);
    const uint32_t upper[2] = {in[y0 * pitch + x0], in[y0 * pitch + x1]};
    const uint32_t lower[2] = {in[y1 * pitch + x0], in[y1 * pitch + x1]};
    return MixFour(upper, lower, across, down);
}

} // namespace

uint32_t TurnedPixel(const uint32_t* in, int pitch, int w, int h, int64_t u, int64_t v)
{
    // Half a texel beyond the edge texels' centres, in 2^-32 texels.
    constexpr int64_t half = int64_t(1) << 31, whole = int64_t(1) << 32;
    // A centre outside the turned layer is a pixel the turned copy does not draw.
    if (u < -half || v < -half || u > w * whole - half || v > h * whole - half)
        return 0;
    return Sample(in, pitch, w, h, u >> 24, v >> 24, false);
}

void TurnRowOneByOne(const TTurnRow& row, bool inside)
{
    int64_t u = row.u, v = row.v;
    if (inside)
    {
        for (int x = 0; x < row.count; ++x, u += row.stepU, v += row.stepV)
            row.out[x] = Sample(row.in, row.pitch, row.w, row.h, u >> 24, v >> 24, true);
        return;
    }
    for (int x = 0; x < row.count; ++x, u += row.stepU, v += row.stepV)
        row.out[x] = TurnedPixel(row.in, row.pitch, row.w, row.h, u, v);
}

} // namespace kivra_sdl2
