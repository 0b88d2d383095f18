#pragma once
// Stretches pixels with smoothing on the processor, sampling as GL does for a texture stretched over a
// place with linear filtering: each destination pixel's centre mapped into the source, the two nearest
// source pixels each way mixed by their distance, the source's edge pixels repeated beyond it.
//
// Mesa's software rasteriser stretches with smoothing in its general, slowest way (some 20 ns a pixel
// on a 2 GHz core); this costs a few. Mixing is done in 256ths and rounded, each channel within one of
// the exact mix; llvmpipe's own differs from ours by one in a channel at most where measured. A pixel's
// value depends only on where it lies, not on the part asked for, so parts stretched one by one give the
// pixels of the whole.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kivra_sdl2
{

// Along one axis, for `count` destination pixels from `from` of a destination `destinationSize` long
// over which a source `sourceSize` long is stretched: the two source pixels each mixes (inside the
// source) and the weight of the second in 256ths.
struct TSmoothSamples
{
    std::vector<int> first, second;
    std::vector<uint32_t> weight;
};
TSmoothSamples SmoothSamples(int sourceSize, int destinationSize, int from, int count);

// The source pixels a part of the destination mixes: along one axis, the first and the number.
void SmoothSpan(const TSmoothSamples& samples, int* first, int* count);

// Fills `out` (rows `outPitch` words apart) with the destination pixels the samples name, across and
// down, from `in`, the part of the source whose top left pixel is (`inX`, `inY`) (rows `inPitch` words
// apart). Pixels are 32-bit words of four 8-bit channels, in any order. `scratch` holds the source rows
// stretched across (kept by the caller, so that its memory serves again).
void SmoothScale(const uint32_t* in, int inPitch, int inX, int inY, const TSmoothSamples& across,
                 const TSmoothSamples& down, uint32_t* out, int outPitch, std::vector<uint32_t>& scratch);

} // namespace kivra_sdl2
