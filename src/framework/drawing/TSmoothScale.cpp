#include "TSmoothScale.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivra_sdl2
{
namespace
{

int64_t FloorDivide(int64_t numerator, int64_t denominator)
{
    const int64_t quotient = numerator / denominator;
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// a and b mixed, b by `weight` 256ths, each channel rounded: two channels at a time, each in 16 bits of
// its own (255 * 256 + 128 fits).
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight)
{
    const uint32_t keep = 256 - weight;
    const uint32_t even = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t odd = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) &
                         0xFF00FF00u;
    return even | odd;
}

// The source row stretched across: each destination pixel the mix of its two source pixels. `row` holds
// one more pixel after the last the samples name, read and given no weight. `factors`: per destination
// pixel, its first source pixel's weight four times, then its second's, in 16 bits each.
void StretchRow(const uint32_t* row, const std::vector<size_t>& lefts, const std::vector<uint32_t>& weights,
                const std::vector<uint16_t>& factors, uint32_t* out)
{
    const size_t width = lefts.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    for (; i + 2 <= width; i += 2)
    {
        // Two destination pixels: each pair of source pixels widened, multiplied, added and rounded.
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + lefts[i]));
        const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + lefts[i + 1]));
        const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(first, zero),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&factors[8 * i])));
        const __m128i b = _mm_mullo_epi16(_mm_unpacklo_epi8(second, zero),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&factors[8 * i + 8])));
        // (The first pixel's products in the low halves of the two, the second's in the high.)
        const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
        const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(sums, half), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(mixed, mixed));
    }
#else
    (void)factors;
#endif
    for (; i < width; ++i)
        out[i] = Mix(row[lefts[i]], row[lefts[i] + 1], weights[i]);
}

// Two stretched rows mixed, the lower by `weight` 256ths.
void MixRows(const uint32_t* upper, const uint32_t* lower, uint32_t weight, size_t width, uint32_t* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    const auto mix = [&](__m128i a, __m128i b) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    for (; i + 4 <= width; i += 4)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
        const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < width; ++i)
        out[i] = Mix(upper[i], lower[i], weight);
}

} // namespace

TSmoothSamples SmoothSamples(int sourceSize, int destinationSize, int from, int count)
{
    TSmoothSamples samples;
    if (sourceSize <= 0 || destinationSize <= 0 || count <= 0)
        return samples;
    samples.first.resize(static_cast<size_t>(count));
    samples.second.resize(static_cast<size_t>(count));
    samples.weight.resize(static_cast<size_t>(count));
    const int last = sourceSize - 1;
    for (int i = 0; i < count; ++i)
    {
        // The centre of destination pixel d lies at (d + 1/2) * source / destination in the source,
        // whose pixel centres lie at s + 1/2; in 256ths, exactly.
        const int64_t d = from + i;
        const int64_t at = FloorDivide((2 * d + 1) * sourceSize * 128, destinationSize) - 128;
        const int64_t left = FloorDivide(at, 256);
        const size_t k = static_cast<size_t>(i);
        samples.first[k] = static_cast<int>(std::clamp<int64_t>(left, 0, last));
        samples.second[k] = static_cast<int>(std::clamp<int64_t>(left + 1, 0, last));
        samples.weight[k] = static_cast<uint32_t>(at - left * 256);
    }
    return samples;
}

void SmoothSpan(const TSmoothSamples& samples, int* first, int* count)
{
    if (samples.first.empty())
    {
        *first = 0;
        *count = 0;
        return;
    }
    const auto [low, high] = std::minmax_element(samples.first.begin(), samples.first.end());
    const int highest = std::max(*high, *std::max_element(samples.second.begin(), samples.second.end()));
    *first = *low;
    *count = highest - *low + 1;
}

void SmoothScale(const uint32_t* in, int inPitch, int inX, int inY, const TSmoothSamples& across,
                 const TSmoothSamples& down, uint32_t* out, int outPitch, std::vector<uint32_t>& scratch)
{
    const size_t width = across.first.size();
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    SmoothSpan(down, &firstRow, &rows);
    SmoothSpan(across, &firstColumn, &columns);
    if (width == 0 || rows == 0)
        return;
    // Each source row is stretched across once, from a copy one pixel longer (see StretchRow); a
    // pixel whose two source pixels are one (at an edge) takes the first alone.
    std::vector<size_t> lefts(width);
    std::vector<uint32_t> weights(width);
    std::vector<uint16_t> factors(8 * width);
    for (size_t i = 0; i < width; ++i)
    {
        lefts[i] = static_cast<size_t>(across.first[i] - firstColumn);
        weights[i] = across.second[i] == across.first[i] ? 0 : across.weight[i];
        std::fill_n(factors.begin() + static_cast<ptrdiff_t>(8 * i), 4, static_cast<uint16_t>(256 - weights[i]));
        std::fill_n(factors.begin() + static_cast<ptrdiff_t>(8 * i + 4), 4, static_cast<uint16_t>(weights[i]));
    }
    scratch.resize(static_cast<size_t>(rows) * width + static_cast<size_t>(columns) + 1);
    uint32_t* const padded = scratch.data() + static_cast<size_t>(rows) * width;
    for (int row = 0; row < rows; ++row)
    {
        const uint32_t* from = in + static_cast<ptrdiff_t>(firstRow + row - inY) * inPitch + (firstColumn - inX);
        std::copy(from, from + columns, padded);
        padded[columns] = 0;
        StretchRow(padded, lefts, weights, factors, scratch.data() + static_cast<size_t>(row) * width);
    }
    for (size_t row = 0; row < down.first.size(); ++row)
    {
        const uint32_t* upper = scratch.data() + static_cast<size_t>(down.first[row] - firstRow) * width;
        const uint32_t* lower = scratch.data() + static_cast<size_t>(down.second[row] - firstRow) * width;
        MixRows(upper, lower, down.weight[row], width, out + static_cast<ptrdiff_t>(row) * outPitch);
    }
}

} // namespace kivra_sdl2
