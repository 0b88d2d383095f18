#include "TLargeBuffers.h"

#include <malloc.h>

namespace kivra_sdl2
{

bool TLargeBuffers::GiveBackWhenFreed()
{
    // (Setting either fixes both thresholds: neither moves with the buffers freed any more.)
    const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedFrom)) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptAtTop)) == 1;
    return mapped && trimmed;
}

} // namespace kivra_sdl2
