#pragma once
// How the program's large buffers (pictures' pixels: an atlas image being cut, a frame, a read-back)
// go back to the system once freed.
//
// glibc's allocator maps a buffer above its threshold on its own and unmaps it when it is freed; but
// the first such buffer freed raises the threshold to its size (up to 32 MB), and from then on buffers
// of a picture's size come from the allocator's heaps, which keep them when freed (one heap per
// thread that allocated: a loader thread's pictures freed on the draw thread stay in the loader's
// heap). A billboard that loaded and freed a few full-screen pictures then held hundreds of MB it no
// longer used. With the threshold fixed, every buffer of kMappedFrom bytes or more is mapped on its own
// and given back the moment it is freed; the price, a fresh mapping (its pages zeroed by the system)
// for each such buffer, is paid where pictures are loaded or made, not per frame: the buffers that
// live through the frames (video pictures, the back buffer, the enlarger's rows) are made once.

#include <cstddef>

namespace kivra_sdl2
{

class TLargeBuffers
{
public:
    static constexpr size_t kMappedFrom = size_t{1} << 20;
    // Free memory at the top of a heap kept for the next allocations, not given back at each free.
    static constexpr size_t kKeptAtTop = size_t{8} << 20;
    // Sets the allocator so (before the threads that draw start); true when it took the settings.
    static bool GiveBackWhenFreed();
};

} // namespace kivra_sdl2
