#pragma once
// Shows what was drawn into the window.
//
// Swapping the window's buffers leaves the back buffer undefined, so every frame must be drawn into
// the window whole. Where the GL driver can copy a part of the back buffer to the screen instead
// (GLX_MESA_copy_sub_buffer, which Mesa's software GL has), frames are shown by copying: the back
// buffer then still holds the last frame shown, and a frame that changed only in places needs only
// those places drawn into the window again. Copying is used with SDL's OpenGL renderer on X11 and
// without vertical sync (a copy does not wait for the display); elsewhere frames are swapped as SDL
// does.

#include "TDrawBatches.h"

#include <SDL.h>

namespace kivra_sdl2
{

class TWindowPresenter
{
public:
    // Before drawing a frame: true when the window's size changed since frames were last swapped, and
    // the frame must be drawn whole.
    bool BeforeFrame(SDL_Window* window, SDL_Renderer* renderer);
    // After drawing a frame, before its pacing sleep: hands the drawing over, so that a software
    // rasteriser draws it now rather than in the presentation, after the sleep.
    void Submit(SDL_Renderer* renderer) { mBatches.Submit(renderer); }
    // Copies the `area` of `from` to the same place of the window when that only moves pixels
    // (see TDrawBatches::CopyInPlace); false, with nothing done, otherwise.
    bool CopyInPlace(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& area)
    {
        return mBatches.CopyInPlace(renderer, from, area);
    }
    // Whether the renderer draws with llvmpipe (see TDrawBatches::Software).
    bool Software(SDL_Renderer* renderer) { return mBatches.Software(renderer); }
    // Shows the window's picture; `area` (window pixels, null: all of it) is where it changed.
    void Present(SDL_Window* window, SDL_Renderer* renderer, bool vsync, const SDL_Rect* area);
    // True when the window's back buffer holds the last frame shown (so only changed places need drawing).
    bool KeepsLastFrame() const { return mKeepsLastFrame; }
    // The window's buffers no longer hold what was shown (size change, new renderer).
    void Forget() { mKeepsLastFrame = false; }

    // Tests: whether copying may be used at all (default: yes).
    static void AllowCopying(bool allowed);

private:
    bool CanCopy(SDL_Window* window, SDL_Renderer* renderer, bool vsync);

    SDL_Renderer* mRenderer = nullptr;
    bool mCopies = false;
    TDrawBatches mBatches;
    bool mKeepsLastFrame = false;
    // The window's size at the last swap.
    bool mSwapped = false;
    int mSwappedW = 0, mSwappedH = 0;
};

// The window pixels a changed area of the back buffer reaches when the back buffer's `source` part is
// stretched over the window's `destination`, turned half round when `turned`: the area scaled, with
// the reach of the smoothing filter around it.
SDL_Rect WindowAreaOf(const SDL_Rect& area, const SDL_Rect& source, const SDL_Rect& destination, bool turned);

} // namespace kivra_sdl2
