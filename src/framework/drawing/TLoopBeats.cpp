/*
 * Holds the one shared set of beats, built at first use.
 */
#include "TLoopBeats.h"

namespace kivra_sdl2
{

TLoopBeats& TLoopBeats::Instance()
{
    static TLoopBeats beats;
    return beats;
}

} // namespace kivra_sdl2
