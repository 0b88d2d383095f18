#pragma once
// A row of a smoothly turned picture (TTurnRow) mixed four pixels at a time with SSE2 or eight at a time
// with AVX2, the same integer steps as one at a time: the same pixels. Where a pixel of a group would mix
// texels beyond the picture's edge the group is mixed one at a time.

#include "TTurnRow.h"

namespace kivra_sdl2
{

// Whether this build on this processor has the instructions (AVX2 is looked for when the program runs).
bool ProcessorTurnsRowsBySse2();
bool ProcessorTurnsRowsByAvx2();
// Whether a picture's texels can be addressed by the vectors (rows and columns counted in 16 bits).
bool TurnRowsFitVectors(int w, int h, int pitch);

// The row mixed by vectors; each only where the processor has them.
void TurnRowBySse2(const TTurnRow& row);
void TurnRowByAvx2(const TTurnRow& row);

} // namespace kivra_sdl2
