#pragma once
// Fingerprints of a picture's pixels, tile by tile: where two pictures of one size differ.
//
// A picture replaced by another of the same size at the same place (the next frame of a full-screen
// animation whose frames differ only in a band) changes the screen only where their pixels differ.
// Each 64x64 tile of a picture made from pixels on the processor gets a 64-bit hash of them; tiles
// whose hashes are equal hold the same pixels (two different tiles share a hash with a chance of one
// in 2^64).

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kivra_sdl2
{

struct TTilePrint
{
    static constexpr int kTile = 64;
    int w = 0, h = 0;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    std::vector<uint64_t> tiles; // row by row, (w + kTile - 1) / kTile across

    // Of `w` x `h` pixels of 32 bits in `format`, rows `pitch` bytes apart.
    static TTilePrint Of(const void* pixels, int pitch, Uint32 format, int w, int h);
    // The tiles (in pixels, inside the picture) where this picture and `other`, of the same size and
    // format, differ; each row's neighbouring tiles joined. Empty when they hold the same pixels; the
    // whole picture when they cannot be compared.
    std::vector<SDL_Rect> Differences(const TTilePrint& other) const;
    bool Comparable(const TTilePrint& other) const
    {
        return w == other.w && h == other.h && format == other.format && tiles.size() == other.tiles.size();
    }
};

} // namespace kivra_sdl2
