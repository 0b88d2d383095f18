#pragma once
// Real SDL windows for tests. Under xvfb-run SDL gets the OpenGL renderer; without a display the
// offscreen video driver is used instead.
//
// Every test that opens a window goes through SdlTestSession: it keeps SDL from installing its own
// SIGINT/SIGTERM handlers and pins Mesa's GL driver in memory, so that LeakSanitizer can still
// resolve (and the suppressions in tests/lsan.supp match) the driver's allocations after SDL has
// unloaded it.

#include <SDL.h>

#include <string>

// Pins the GL driver libraries (idempotent).
void PinGlDriver();

// SDL video and SDL_image for the life of the object.
class SdlTestSession
{
public:
    SdlTestSession();
    ~SdlTestSession();
    SdlTestSession(const SdlTestSession&) = delete;
    SdlTestSession& operator=(const SdlTestSession&) = delete;

    bool ok() const { return mOk; }

private:
    bool mOk = false;
};

// A borderless window with the OpenGL renderer (software fallback when none is available).
class TestWindow
{
public:
    TestWindow(int w, int h, Uint32 extraFlags = 0);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    SDL_Window* window() const { return mWindow; }
    SDL_Renderer* renderer() const { return mRenderer; }

private:
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
};

// Whether the renderer is SDL's OpenGL one (under Xvfb, on Mesa's software GL).
bool DrawsWithOpenGl(SDL_Renderer* renderer);
// The pixel at (x, y) of the renderer's current target.
SDL_Color ReadPixel(SDL_Renderer* renderer, int x, int y);
// The pixel at (x, y) of a render-target texture; the renderer's target is left as it was.
SDL_Color TexturePixel(SDL_Renderer* renderer, SDL_Texture* texture, int x, int y);
// The pixel at (x, y) of a surface as stored (a colour-keyed pixel keeps its colour and alpha).
SDL_Color SurfacePixel(SDL_Surface* surface, int x, int y);

// A static texture of one colour, alpha blending on.
SDL_Texture* MakeSolidTexture(SDL_Renderer* renderer, int w, int h, SDL_Color color);
// An RGBA surface of one colour.
SDL_Surface* MakeSolidSurface(int w, int h, SDL_Color color);
// Writes a PNG file of one colour; false when it cannot be written.
bool WriteSolidPng(const std::string& path, int w, int h, SDL_Color color);

inline bool operator==(const SDL_Color& a, const SDL_Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
std::string ToString(const SDL_Color& c);
