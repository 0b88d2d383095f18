#pragma once
// The GUI module: owns the window, the renderer and an off-screen back buffer of the designed size,
// keeps the top-level components, draws one frame per call of draw on the draw thread (stretched
// over the window, turned by 180 degrees on request, paced to the target frame rate, or to a live
// stream's pictures while a frame shows one and they come slower: see TFrameCadence) and runs the
// components' logic on the main thread. A frame whose picture equals the one on the screen is
// neither drawn nor shown again, and of a frame that changes only in places only those places are
// drawn again into the back buffer (see TFrameRecorder).
//
// A program derives its screen module from this class, creates the window in its Load with
// CreateWindow, calls this Load to move the window onto the chosen display, and adds its components.
// Everything that needs the renderer (components, cached images, the window itself) is released on
// the draw thread by Destroy or, when the application deletes the module at the end, by the
// destructor, before SDL is shut down.

#include "TAppModule.h"
#include "TComponentList.h"
#include "TWindowEnlarger.h"
#include "TWindowPresenter.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class TGuiComponent;
struct png_text_struct; // libpng's text entry (png_text)

namespace kivra_sdl2
{

// The rectangles that CreateRect and CreateRect2 fill and hand out; each call overwrites its own.
extern SDL_Rect GlobalRect;
extern SDL_Rect GlobalRect2;

class TAppGuiModule : public TAppModule
{
public:
    TAppGuiModule();
    // Releases whatever Destroy has not released yet: components, cached images, the window.
    ~TAppGuiModule() override;

    // --- Window and display ---
    // 0, or -2 no window, -3 no renderer, -4 no back buffer (what was made before stays).
    int32_t CreateWindow(const std::string& WindowTitle, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t CreateWindowFlags, int32_t DriverIndex4Renderer, uint32_t CreateRendererFlags,
                         int32_t AtIndex = 0);
    // Destroys the back buffer, the renderer and the window, each when present.
    void DestroyWindow();
    // Chooses the display ("SCREEN_INDEX", from 1) and moves the window onto its whole area; -1 when
    // no display is known (the window then stays where it is).
    int Load(void* pLoadData) override;
    // Bounds of the chosen display; the chosen index (from 0) through `index` when given.
    SDL_Rect GetScreenBounds(int32_t* index = nullptr) const;
    // The smallest rectangle holding every display.
    SDL_Rect GetCombinedScreenBounds() const;
    // Reads the window size again before the next frame.
    virtual void RefreshSize();
    SDL_Window* getWindow() const { return mpWindow; }
    SDL_Renderer* GetRenderer() const { return mpGUIRenderer; }
    void SetRenderer(SDL_Renderer* renderer) { mpGUIRenderer = renderer; }
    static void SetGlobalPixelFormat(const SDL_PixelFormat* format);
    // Also connects the components and fonts of the toolkit to the GUI module (see TComponentRenderer).
    static void SetRendererStatic(SDL_Renderer* renderer);
    static void SetWindowStatic(SDL_Window* window) { mpWindowStatic = window; }
    void RotateScreen(bool rotate) { ScreenRotate = rotate; }
    // The mean frame rate; the rate up to just before presentation through `noVsync` when given.
    float getFPS(float* noVsync = nullptr) const;

    // The renderer components draw with: the application's GUI module's, else the last one created.
    static SDL_Renderer* ComponentRenderer();

    // --- Image helpers (draw thread; they use the renderer of the last CreateWindow) ---
    // A transparent render-target layer of width x height, alpha blended: cleared to the colour
    // (tR, tG, tB) at alpha 0 while layers are keyed (SetKeyedLayers), else to black at alpha 0.
    // The format reference, `transparent` and BitDepth are not read.
    static SDL_Texture* CreateLayer(SDL_Texture* formatReference, int width, int height, int transparent, int tR,
                                    int tG, int tB, int BitDepth);
    // Layers take the colour they are asked for: the screen's artwork is keyed on a colour, and its
    // transparent pixels keep that colour where a picture is scaled or blended. Off until set; the
    // screen module sets it from its layout's drawing before the layout is made.
    static void SetKeyedLayers(bool keyed);
    static bool KeyedLayers();
    // A copy of the rectangle (x, y, w, h) of the texture, owned by the caller; null for null.
    static SDL_Texture* SubImage(SDL_Texture* source, int x, int y, int w, int h);
    // One frame of a strip of equal frames (horizontal when the slide is as high as the source,
    // else vertical when it is as wide), owned by the caller; null for a missing source, a slide
    // size that is not positive, or an index outside the strip.
    static SDL_Texture* GetSlideFromImage(SDL_Texture* pSourceImage, int SlideWidth, int SlideHeight, int SlideIndex);
    // Where that frame lies in a source of sourceW x sourceH; false when there is none.
    static bool SlideRect(int sourceW, int sourceH, int SlideWidth, int SlideHeight, int SlideIndex, SDL_Rect* slide);
    // A copy of the image file as a texture, alpha blended, owned by the caller; null for an empty
    // path or a file that does not load (reported on standard output). The other values are not read.
    static SDL_Texture* LoadImage(const std::string& path, int32_t alphablend = 1, int32_t TransparentColor = 0,
                                  int32_t tR = 0, int32_t tG = 0, int32_t tB = 0);
    // The image file as a surface, alpha blended, owned by the caller; null as for LoadImage.
    static SDL_Surface* LoadSurface(const std::string& path, int32_t alphablend = 1, int32_t TransparentColor = 0,
                                    int32_t tR = 0, int32_t tG = 0, int32_t tB = 0);
    // A 32-bit RGB surface (no alpha channel) filled with (tR, tG, tB), that colour as its colour key,
    // alpha blended; owned by the caller. The format reference, `transparent` and BitDepth are not read.
    static SDL_Surface* CreateSurface(SDL_Surface* formatReference, int width, int height, int transparent, int tR,
                                      int tG, int tB, int BitDepth);
    // The rectangle (x, y, w, h) of the surface blitted onto a new surface keyed on magenta, owned by
    // the caller; null for null.
    static SDL_Surface* SubSurface(SDL_Surface* source, int x, int y, int w, int h);
    // Fill GlobalRect (GlobalRect2) and return its address; use it before the next call.
    static SDL_Rect* CreateRect(int x, int y, int w, int h);
    static SDL_Rect* CreateRect2(int x, int y, int w, int h);

    // --- PNG files with text metadata ---
    // Writes the image as an 8-bit RGB PNG (no alpha) with the given text entries, handed to libpng
    // as they are. 0 written; -7 no image, -6 no file name, -2 the image cannot be converted or no
    // memory for the rows, -5 no libpng structures, -3 the file cannot be opened, -4 libpng failed
    // while writing (for example on an invalid key; the file is closed, whatever was written stays).
    static int32_t SavePNG(SDL_Surface* pImage, const std::string& filename, png_text_struct* pPngMetadata,
                           int32_t MetadataCount);
    // Reads the text entries that come before the image data. *pMetadataCount holds the capacity of
    // pPngMetadata on entry; when the file has text entries it is lowered to their number, and the
    // first *pMetadataCount entries get their compression, key, text and text length (without text
    // the count stays as it was). Key and text are copied into the buffers the caller's entry points
    // to, cut to KeyBufferSize and TextBufferSize bytes with their terminating zero; text_length is
    // the length copied. A null key or text buffer is left alone.
    // 0 read; -1 missing arguments or a file that cannot be opened; -2 not a readable PNG file;
    // -5 no libpng structures. The count is changed only on success.
    static int32_t GetPNGInfo(std::string Filename, png_text_struct* pPngMetadata, int32_t* pMetadataCount,
                              size_t KeyBufferSize = 80, size_t TextBufferSize = 1024);

    // --- Frame and logic ---
    // One frame: 0 drawn, 1 the application terminates, 2 no renderer. A frame that would show the
    // same picture as the one on the screen is neither drawn nor shown again (at most for a second).
    // The application's draw lock is held while the components record the frame's drawing; the
    // recorded frame is drawn and shown after it is released. Hence SDL is used on the draw thread
    // only: the main thread's logic, actions and tasks change what components draw next, never a
    // texture or the renderer.
    virtual int32_t draw();
    // Frames actually drawn and shown since the window was made.
    uint64_t FramesShown() const { return mFramesShown; }
    // mainLogic of every top-level component, visible or not.
    virtual void mainLogic();
    virtual void BeforeDrawComponents();
    virtual void AfterDrawComponents();
    // The component drawn before the application runs; the module owns it once set.
    void SetLoader(TGuiComponent* loader) { pLoader = loader; }
    TGuiComponent* Loader() const { return pLoader; }
    virtual void Show();
    virtual void Hide();
    virtual void OnShow();
    virtual void OnHide();
    // Releases the loader, the cached images, the components and the window, then unloads the module,
    // takes it out of the application and deletes it; the result of the module base's Destroy.
    virtual int Destroy();

    // --- Top-level components (the module owns what it accepts) ---
    TGuiComponent* AddComponent(TGuiComponent* component);
    bool RemoveComponent(TGuiComponent* component, bool deleteInstance);
    bool RemoveComponent(std::string name, bool deleteInstance);
    TGuiComponent* FindComponentByName(std::string name);
    bool FindComponent(TGuiComponent* component);
    bool BringComponentToFront(TGuiComponent* component);
    bool SendComponentToBack(TGuiComponent* component);

protected:
    // Makes ComponentRenderer and CreateLayer the toolkit's renderer and layers.
    static void ConnectToolkit();
    // Frees what needs the renderer and the renderer itself; safe to call more than once.
    void ReleaseGraphics();
    // Before a frame: the window's size has changed.
    void ApplyRefreshedSize();
    // Sleeps the rest of the frame unless vertical sync paces it.
    void PaceFrame(uint32_t frameDuration);
    // Vertical sync at 60 frames a second or more: the presentation paces the frames, not a sleep.
    bool PresentationPaces() const { return mVsync && mTargetFPS >= 60; }
    void UpdateFrameRate(uint32_t presentedAt, uint32_t beforePresent);
    // After a frame drawn into the back buffer: the back buffer stretched over the window, only where
    // `changed` (back-buffer areas; empty: everywhere) when the window still holds the last frame;
    // turned by 180 degrees when `rotated`.
    void CopyToWindow(const std::vector<SDL_Rect>& changed, bool rotated);
    // The back buffer's copy, drawn only inside `place` (window pixels): stretched on the processor where
    // the software rasteriser would smooth it slowly (TWindowEnlarger), else through SDL.
    void CopyToWindowIn(const SDL_Rect& place, bool covers, double angle);
    // Counts the frame for the watchdog outside the loops (TLoopBeats).
    void PublishBeats(bool shown, bool running) const;
    bool CopyCoversWindow() const;
    // Milliseconds actually slept; tests replace the sleep through SetFrameSleep.
    static uint32_t SleepMs(uint32_t ms);

    int32_t Visible = 0;
    TComponentList::List GuiComponentList;
    TGuiComponent* pLoader = nullptr;
    bool mbRefreshSize = false;
    SDL_Texture* mpBackBuffer = nullptr;
    SDL_ScaleMode mBackBufferScaleMode = SDL_ScaleModeLinear; // as created, for a stretched copy
    SDL_Rect WindowNativeSize{0, 0, 0, 0};
    SDL_Rect WindowCurrentSize{0, 0, 0, 0};
    int32_t selected_screen = -1;
    bool ScreenRotate = false;
    SDL_Window* mpWindow = nullptr;
    SDL_Renderer* mpGUIRenderer = nullptr;
    float mFPS = 0.0f;
    float mFPS_noVsync = 0.0f;
    uint64_t mNumFrames = 0;
    uint32_t mLastDrawTime;
    int64_t mSleepDiff = 0;
    int32_t mTargetFPS = 60;
    bool mDrawEnabled = true;
    bool mVsync = true;
    TGuiComponent* mLoadingScreen = nullptr;
    uint64_t mFramesShown = 0;
    uint32_t mLastShownTicks = 0;
    bool mShownRotated = false;
    TWindowPresenter mPresenter;
    TWindowEnlarger mEnlarger;
    // Where the window changed in the frame to show (window pixels); whole when not set.
    bool mWholeWindowChanged = true;
    SDL_Rect mChangedWindowArea{0, 0, 0, 0};

    static SDL_PixelFormat mGlobalPixelFormat;
    static SDL_Renderer* mpGUIRendererStatic;
    static SDL_Window* mpWindowStatic;
    static std::vector<SDL_Rect> Displays;

public:
    // The sleep of the frame pacing: takes the milliseconds asked, returns those slept. Null restores
    // the real sleep.
    using FrameSleep = uint32_t (*)(uint32_t ms);
    static void SetFrameSleep(FrameSleep sleep);
};

} // namespace kivra_sdl2
