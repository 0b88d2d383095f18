#pragma once
// Keeps the textures SDL's GL renderer makes in the pixel layout of the window's buffer, where Mesa's
// software rasteriser (llvmpipe) draws.
//
// For a texture of 32-bit pixels SDL asks GL for RGBA8, which Mesa keeps as bytes in R, G, B, A order, while
// the window's buffer holds B, G, R, X. Copying between the two converts every pixel with a shader
// (1,920x1,080 pixels: about 8 ms, one rasteriser thread); between buffers of one layout llvmpipe copies
// memory (0.3 ms). Asked for with GL's unsized RGBA and the BGRA words SDL uploads, Mesa keeps a texture in
// B, G, R, A order: every copy of whole pixels between such textures and into the window is then a memory
// copy, and SDL's uploads go in without conversion. How the texture is drawn, sampled and read back does not
// change.
//
// A picture made from a surface of R, G, B, A bytes (what a PNG with alpha loads as) is kept in the window's
// layout too: its pixels are known when it is made and hardly ever uploaded again (the driver converts
// an upload into it), and llvmpipe draws a copy of B, G, R, A pixels several times faster (a blended
// 1,600x900 picture, one rasteriser thread: about 20 ns a pixel from R, G, B, A, 7 from B, G, R, A). Its
// bytes are put in that order on the processor, a band of rows at a time: no copy of the whole picture
// is made, and the texture is not read back.
//
// With any other renderer or GL driver nothing is done.

#include <SDL.h>

namespace kivra_sdl2
{

class TTextureStorage
{
public:
    // Right after SDL made `texture` for `renderer`: its storage asked for again in the window's layout,
    // holding the pixels SDL put there when it was made `from` a surface (else none yet, as SDL makes it).
    // A texture of R, G, B, A bytes only when it was made from a surface.
    static void LikeWindow(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Surface* from);
    // Whether the texture is kept in the window's layout (tests).
    static bool IsLikeWindow(SDL_Texture* texture);
};

} // namespace kivra_sdl2
