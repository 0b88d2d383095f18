#include "TTurnRowVectors.h"

#include "TEmptyTiles.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KIVRA_TURN_VECTORS 1
#include <immintrin.h>
#endif

namespace kivra_sdl2
{

bool TurnRowsFitVectors(int w, int h, int pitch)
{
    return w <= INT16_MAX && h <= INT16_MAX && pitch <= INT16_MAX;
}

#if defined(KIVRA_TURN_VECTORS)
namespace
{

// Positions within a texel in 2^-32 texels: the part below a 256th.
constexpr int64_t kBelow256th = (int64_t(1) << 24) - 1;

// The offsets of a group's pixels from its first (k steps for the k-th), split into whole 256ths and
// what is left below a 256th: added to the first pixel's position the k-th pixel's in 256ths, exactly
// as (u + k step) >> 24.
template <int N>
struct TLaneOffsets
{
    alignas(32) int32_t whole[N];
    alignas(32) int32_t below[N];

    explicit TLaneOffsets(int64_t step)
    {
        for (int k = 0; k < N; ++k)
        {
            whole[k] = static_cast<int32_t>((k * step) >> 24);
            below[k] = static_cast<int32_t>((k * step) & kBelow256th);
        }
    }
};

// Texel addresses from positions in 256ths: the row's texel (v >> 8) times the pitch plus the column's
// (u >> 8), with both in the 16-bit halves of a 32-bit lane and multiplied pairwise.
inline int32_t PitchAndOne(int pitch)
{
    return static_cast<int32_t>((static_cast<uint32_t>(pitch) << 16) | 1u);
}

// The group's pixels one at a time (some reach beyond the picture's edge).
inline void OneByOne(const TTurnRow& row, int x, int n, int64_t u, int64_t v)
{
    for (int k = 0; k < n; ++k, u += row.stepU, v += row.stepV)
        row.out[x + k] = TurnedPixel(row.in, row.pitch, row.w, row.h, u, v);
}

// Whether every texel the group's n pixels mix is 0, all of them within the picture (each pixel a texel
// at most from the last across and down: the group's texels lie in the n + 1 square from the least).
inline bool GroupEmpty(const TTurnRow& row, int n, int64_t u, int64_t v)
{
    if (!row.empty)
        return false;
    const int64_t lastU = u + (n - 1) * row.stepU, lastV = v + (n - 1) * row.stepV;
    return row.empty->EmptyFrom(static_cast<int>(std::min(u, lastU) >> 32), static_cast<int>(std::min(v, lastV) >> 32));
}

// Whether each of the group's n pixels mixes texels within the picture: its left texel from the first
// to the last but one, and its upper likewise. (Along a row positions move one way: the first and the
// last pixel's say.)
inline bool GroupWithin(const TTurnRow& row, int n, int64_t u, int64_t v)
{
    const auto within = [](int64_t first, int64_t last, int size) {
        return std::min(first, last) >= 0 && (std::max(first, last) >> 32) <= size - 2;
    };
    return within(u, u + (n - 1) * row.stepU, row.w) && within(v, v + (n - 1) * row.stepV, row.h);
}

// The offsets of a group's pixels across and down.
template <int N>
struct TGroupSteps
{
    TLaneOffsets<N> u, v;
    explicit TGroupSteps(const TTurnRow& row) : u(row.stepU), v(row.stepV) {}
};

// A row in groups of N pixels, each mixed by MixGroup (the group's first pixel at (u, v)) where all of
// its texels lie within the picture and not all are transparent; the rest one at a time.
template <int N, void (*MixGroup)(const TTurnRow&, const TGroupSteps<N>&, int64_t u, int64_t v, uint32_t* out)>
__attribute__((always_inline)) inline void TurnRowInGroups(const TTurnRow& row)
{
    const TGroupSteps<N> steps(row);
    int64_t u = row.u, v = row.v;
    int x = 0;
    for (; x + N <= row.count; x += N, u += N * row.stepU, v += N * row.stepV)
    {
        if (!GroupWithin(row, N, u, v))
            OneByOne(row, x, N, u, v);
        else if (GroupEmpty(row, N, u, v))
            std::fill_n(row.out + x, N, 0u);
        else
            MixGroup(row, steps, u, v, row.out + x);
    }
    OneByOne(row, x, row.count - x, u, v);
}

// ---- Four at a time (SSE2) ----

// The group's positions in 256ths from the first pixel's in 2^-32 texels.
inline __m128i Positions4(int64_t first, const TLaneOffsets<4>& offsets)
{
    const __m128i whole = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(first >> 24)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(offsets.whole)));
    const __m128i below = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(first & kBelow256th)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(offsets.below)));
    return _mm_add_epi32(whole, _mm_srli_epi32(below, 24));
}

// 16-bit weights from 32-bit lanes of 256ths: each lane's weight for each of its four channels, the
// first two lanes' in the low result, the last two's in the high.
inline void Weights4(__m128i weights, __m128i* low, __m128i* high)
{
    const __m128i doubled = _mm_or_si128(weights, _mm_slli_epi32(weights, 16));
    *low = _mm_unpacklo_epi32(doubled, doubled);
    *high = _mm_unpackhi_epi32(doubled, doubled);
}

// a * (256 - w) + b * w in 256ths rounded, in 16-bit lanes (255 * 256 + 128 fits).
inline __m128i Mix4(__m128i a, __m128i b, __m128i weight)
{
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), weight);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, rest), _mm_mullo_epi16(b, weight));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Channels of four texels mixed across then down; the texels in 16-bit lanes.
inline __m128i MixChannels4(__m128i upperLeft, __m128i upperRight, __m128i lowerLeft, __m128i lowerRight,
                            __m128i across, __m128i down)
{
    return Mix4(Mix4(upperLeft, upperRight, across), Mix4(lowerLeft, lowerRight, across), down);
}

// Four pixels' texel pairs (left, right) at the given addresses, as left texels and right texels.
inline void LoadPairs4(const uint32_t* in, const int32_t* at, __m128i* left, __m128i* right)
{
    const auto pair = [in](int32_t a) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + a)); };
    const __m128 first = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(at[0]), pair(at[1])));
    const __m128 second = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(at[2]), pair(at[3])));
    *left = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    *right = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Four pixels at positions (u, v) in 256ths, all within the picture.
inline __m128i MixPixels4(const TTurnRow& row, __m128i u, __m128i v)
{
    const __m128i columnAndRow = _mm_or_si128(_mm_srli_epi32(u, 8), _mm_slli_epi32(_mm_srli_epi32(v, 8), 16));
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_madd_epi16(columnAndRow, _mm_set1_epi32(PitchAndOne(row.pitch))));
    __m128i upperLeft, upperRight, lowerLeft, lowerRight;
    LoadPairs4(row.in, at, &upperLeft, &upperRight);
    LoadPairs4(row.in + row.pitch, at, &lowerLeft, &lowerRight);
    const __m128i zero = _mm_setzero_si128();
    const __m128i any = _mm_or_si128(_mm_or_si128(upperLeft, upperRight), _mm_or_si128(lowerLeft, lowerRight));
    // Nothing to mix between transparent texels (the layer's empty places).
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF)
        return zero;
    __m128i acrossLow, acrossHigh, downLow, downHigh;
    Weights4(_mm_and_si128(u, _mm_set1_epi32(255)), &acrossLow, &acrossHigh);
    Weights4(_mm_and_si128(v, _mm_set1_epi32(255)), &downLow, &downHigh);
    const __m128i low = MixChannels4(_mm_unpacklo_epi8(upperLeft, zero), _mm_unpacklo_epi8(upperRight, zero),
                                     _mm_unpacklo_epi8(lowerLeft, zero), _mm_unpacklo_epi8(lowerRight, zero),
                                     acrossLow, downLow);
    const __m128i high = MixChannels4(_mm_unpackhi_epi8(upperLeft, zero), _mm_unpackhi_epi8(upperRight, zero),
                                      _mm_unpackhi_epi8(lowerLeft, zero), _mm_unpackhi_epi8(lowerRight, zero),
                                      acrossHigh, downHigh);
    return _mm_packus_epi16(low, high);
}

void MixGroup4(const TTurnRow& row, const TGroupSteps<4>& steps, int64_t u, int64_t v, uint32_t* out)
{
    const __m128i pixels = MixPixels4(row, Positions4(u, steps.u), Positions4(v, steps.v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
}

// ---- Eight at a time (AVX2) ----

#define KIVRA_AVX2 __attribute__((target("avx2")))

KIVRA_AVX2 inline __m256i Positions8(int64_t first, const TLaneOffsets<8>& offsets)
{
    const __m256i whole = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first >> 24)),
                                           _mm256_load_si256(reinterpret_cast<const __m256i*>(offsets.whole)));
    const __m256i below = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first & kBelow256th)),
                                           _mm256_load_si256(reinterpret_cast<const __m256i*>(offsets.below)));
    return _mm256_add_epi32(whole, _mm256_srli_epi32(below, 24));
}

// As Weights4, in each 128-bit half: lanes 0, 1, 4, 5 in the low result, 2, 3, 6, 7 in the high.
KIVRA_AVX2 inline void Weights8(__m256i weights, __m256i* low, __m256i* high)
{
    const __m256i doubled = _mm256_or_si256(weights, _mm256_slli_epi32(weights, 16));
    *low = _mm256_unpacklo_epi32(doubled, doubled);
    *high = _mm256_unpackhi_epi32(doubled, doubled);
}

KIVRA_AVX2 inline __m256i Mix8(__m256i a, __m256i b, __m256i weight)
{
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(256), weight);
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, rest), _mm256_mullo_epi16(b, weight));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

KIVRA_AVX2 inline __m256i MixChannels8(__m256i upperLeft, __m256i upperRight, __m256i lowerLeft, __m256i lowerRight,
                                       __m256i across, __m256i down)
{
    return Mix8(Mix8(upperLeft, upperRight, across), Mix8(lowerLeft, lowerRight, across), down);
}

// Eight pixels' texel pairs (left, right) at the given addresses, as left texels and right texels.
KIVRA_AVX2 inline void LoadPairs8(const uint32_t* in, const int32_t* at, __m256i* left, __m256i* right)
{
    const auto pairs = [in](int32_t a, int32_t b) {
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + a));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(in + b)));
    };
    // Pixels 0, 1 and 4, 5 in the first, 2, 3 and 6, 7 in the second (as 16-bit channels are unpacked).
    const __m256 first = _mm256_castsi256_ps(_mm256_setr_m128i(pairs(at[0], at[1]), pairs(at[4], at[5])));
    const __m256 second = _mm256_castsi256_ps(_mm256_setr_m128i(pairs(at[2], at[3]), pairs(at[6], at[7])));
    *left = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    *right = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

KIVRA_AVX2 inline __m256i MixPixels8(const TTurnRow& row, __m256i u, __m256i v)
{
    const __m256i columnAndRow =
        _mm256_or_si256(_mm256_srli_epi32(u, 8), _mm256_slli_epi32(_mm256_srli_epi32(v, 8), 16));
    const __m256i at = _mm256_madd_epi16(columnAndRow, _mm256_set1_epi32(PitchAndOne(row.pitch)));
    alignas(32) int32_t addresses[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(addresses), at);
    __m256i upperLeft, upperRight, lowerLeft, lowerRight;
    LoadPairs8(row.in, addresses, &upperLeft, &upperRight);
    LoadPairs8(row.in + row.pitch, addresses, &lowerLeft, &lowerRight);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(upperLeft, upperRight), _mm256_or_si256(lowerLeft, lowerRight));
    const __m256i zero = _mm256_setzero_si256();
    if (_mm256_testz_si256(any, any))
        return zero;
    __m256i acrossLow, acrossHigh, downLow, downHigh;
    Weights8(_mm256_and_si256(u, _mm256_set1_epi32(255)), &acrossLow, &acrossHigh);
    Weights8(_mm256_and_si256(v, _mm256_set1_epi32(255)), &downLow, &downHigh);
    const __m256i low =
        MixChannels8(_mm256_unpacklo_epi8(upperLeft, zero), _mm256_unpacklo_epi8(upperRight, zero),
                     _mm256_unpacklo_epi8(lowerLeft, zero), _mm256_unpacklo_epi8(lowerRight, zero), acrossLow, downLow);
    const __m256i high =
        MixChannels8(_mm256_unpackhi_epi8(upperLeft, zero), _mm256_unpackhi_epi8(upperRight, zero),
                     _mm256_unpackhi_epi8(lowerLeft, zero), _mm256_unpackhi_epi8(lowerRight, zero), acrossHigh, downHigh);
    return _mm256_packus_epi16(low, high);
}

KIVRA_AVX2 void MixGroup8(const TTurnRow& row, const TGroupSteps<8>& steps, int64_t u, int64_t v, uint32_t* out)
{
    const __m256i pixels = MixPixels8(row, Positions8(u, steps.u), Positions8(v, steps.v));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

} // namespace

bool ProcessorTurnsRowsBySse2()
{
    return true;
}

bool ProcessorTurnsRowsByAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

void TurnRowBySse2(const TTurnRow& row)
{
    TurnRowInGroups<4, MixGroup4>(row);
}

KIVRA_AVX2 void TurnRowByAvx2(const TTurnRow& row)
{
    TurnRowInGroups<8, MixGroup8>(row);
}

#else

bool ProcessorTurnsRowsBySse2()
{
    return false;
}

bool ProcessorTurnsRowsByAvx2()
{
    return false;
}

void TurnRowBySse2(const TTurnRow& row)
{
    TurnRowOneByOne(row, false);
}

void TurnRowByAvx2(const TTurnRow& row)
{
    TurnRowOneByOne(row, false);
}

#endif

} // namespace kivra_sdl2
