/*
 * Owns a window, its renderer and a back buffer, and turns the module's components into one
 * picture per draw() call. CreateWindow() builds the three and Load() places the window on the
 * chosen screen. Each draw() then records the components' drawing under the application's draw
 * lock, releases the lock, and copies the back buffer into the window and presents it only when
 * the picture changed. The pacing sleep and the frame rate figures both measure from the end of
 * the previous draw(). ReleaseGraphics() takes everything down, with whatever holds textures going
 * before the renderer.
 */
#include "TAppGuiModule.h"

#include "MyUtilsImages.h"
#include "MyUtilsTime.h"
#include "ScreenBounds.h"
#include "TApplication.h"
#include "TBitmapFont.h"
#include "TComponentRenderer.h"
#include "TDrawProfile.h"
#include "TFrameCadence.h"
#include "TFrameRecorder.h"
#include "TGuiComponent.h"
#include "TLoopBeats.h"

#include <SDL_image.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace kivra_sdl2
{

SDL_PixelFormat TAppGuiModule::mGlobalPixelFormat{};
SDL_Renderer* TAppGuiModule::mpGUIRendererStatic = nullptr;
SDL_Window* TAppGuiModule::mpWindowStatic = nullptr;
std::vector<SDL_Rect> TAppGuiModule::Displays;

namespace
{
// Stands in for a target that is zero or negative, both for the frame duration and for the length
// of the frame rate average.
const int kDefaultTargetFPS = 60;
// An unchanged picture is still shown again this often, so that whatever else covered or damaged
// the window does not stay for longer.
const uint32_t kMaxUnchangedMs = 1000;

// Returns the time that really passed, not the time asked for, because PaceFrame() carries the
// difference into the next frame. The unsigned subtraction stays right when the tick counter
// wraps.
uint32_t RealSleep(uint32_t ms)
{
    const uint32_t before = MyUtils::GetTicks();
    usleep(static_cast<useconds_t>(ms) * 1000u);
    return MyUtils::GetTicks() - before;
}

TAppGuiModule::FrameSleep gFrameSleep = RealSleep;

// The application the module works for: its own once registered, else the program's.
TApplication* AppOf(TApplication* own)
{
    return own ? own : pApp;
}

// Holds the application's draw lock for a scope (nothing without an application).
class DrawLock
{
public:
    // The lock is taken here and given back by Release() or by the destructor, so each early
    // return of draw() unlocks too.
    explicit DrawLock(TApplication* app) : mApp(app)
    {
        if (mApp)
            mApp->lockDrawMutex();
    }
    ~DrawLock() { Release(); }
    DrawLock(const DrawLock&) = delete;
    DrawLock& operator=(const DrawLock&) = delete;
    void Release()
    {
        if (mApp)
            mApp->unlockDrawMutex();
        // Forgetting the application makes a second Release() do nothing, so the destructor does
        // not unlock again after draw() has released early.
        mApp = nullptr;
    }

private:
    TApplication* mApp;
};
} // namespace

// The last draw time starts at construction, so the first frame's elapsed time and rate are
// counted from here.
TAppGuiModule::TAppGuiModule() : mLastDrawTime(MyUtils::GetTicks())
{
    // Filled by the first module that finds the video subsystem running.
    if (Displays.empty())
        Displays = ReadDisplayBounds();
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    SDL_ShowCursor(SDL_DISABLE);
    ConnectToolkit();
}

void TAppGuiModule::SetRendererStatic(SDL_Renderer* renderer)
{
    mpGUIRendererStatic = renderer;
    ConnectToolkit();
}

void TAppGuiModule::ConnectToolkit()
{
    // The toolkit gets three callbacks: one finding the renderer, one creating a layer texture and
    // one handing layer drawing to the frame recorder. None of them captures this module, so they
    // hold no pointer to it once it is gone.
    TComponentRenderer::Connect(
        &ComponentRenderer,
        [](int width, int height, SDL_Color clear) {
            return CreateLayer(nullptr, width, height, true, clear.r, clear.g, clear.b, 32);
        },
        [](SDL_Renderer* renderer, SDL_Texture* texture, std::function<void()> draw) {
            TFrameRecorder::Instance().DrawLater(renderer, texture, std::move(draw));
        });
}

TAppGuiModule::~TAppGuiModule()
{
    ReleaseGraphics();
}

// Returns 0, or -2, -3 or -4 when the window, the renderer or the back buffer could not be made.
// After a failure, what was already made stays in the members until DestroyWindow() frees it.
int32_t TAppGuiModule::CreateWindow(const std::string& WindowTitle, int32_t x, int32_t y, int32_t w, int32_t h,
                                    uint32_t CreateWindowFlags, int32_t DriverIndex4Renderer,
                                    uint32_t CreateRendererFlags, int32_t)
{
    // SDL reads this hint when a texture is created, so it has to be set before the back buffer is
    // made; the resulting scale mode is read back below.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "best");
    mpWindow = SDL_CreateWindow(WindowTitle.c_str(), x, y, w, h, CreateWindowFlags);
    if (!mpWindow)
        return -2;

    // Read before the renderer is created, because vertical sync is requested through the
    // renderer's creation flags.
    if (TApplication* app = AppOf(pApplication))
    {
        mTargetFPS = static_cast<int32_t>(app->GetTargetFPS());
        mVsync = app->GetVSync();
    }

    // Must come before SDL_CreateRenderer, which consults the driver hint only when the driver
    // index is negative.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "false");
    if (mVsync)
        CreateRendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    mpGUIRenderer = SDL_CreateRenderer(mpWindow, DriverIndex4Renderer, CreateRendererFlags);
    if (!mpGUIRenderer)
        return -3;
    SDL_SetRenderDrawBlendMode(mpGUIRenderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(mpGUIRenderer, 0, 0, 0, 0);

    // The centred and undefined positions are marker values, not coordinates, and would give a
    // huge offset if stored. A centred 1920x1080 window is therefore kept as {0, 0, 1920, 1080}.
    const int32_t nativeX = (SDL_WINDOWPOS_ISCENTERED(x) || SDL_WINDOWPOS_ISUNDEFINED(x)) ? 0 : x;
    const int32_t nativeY = (SDL_WINDOWPOS_ISCENTERED(y) || SDL_WINDOWPOS_ISUNDEFINED(y)) ? 0 : y;
    WindowNativeSize = WindowCurrentSize = SDL_Rect{nativeX, nativeY, w, h};

    // The back buffer keeps this size for its whole life. When the window is resized only
    // WindowCurrentSize follows, and the copy into the window does the scaling.
    mpBackBuffer =
        SDL_CreateTexture(mpGUIRenderer, SDL_GetWindowPixelFormat(mpWindow), SDL_TEXTUREACCESS_TARGET, w, h);
    if (!mpBackBuffer)
        return -4;
    // Between frames the back buffer is the render target; code that switches to the window has to
    // switch back, as draw() does after presenting.
    SDL_SetRenderTarget(mpGUIRenderer, mpBackBuffer);
    // Remembered because CopyToWindow() switches the texture to the nearest filter for one-to-one
    // copies and needs this mode again for scaled ones.
    SDL_GetTextureScaleMode(mpBackBuffer, &mBackBufferScaleMode);

    if (SDL_PixelFormat* format = SDL_AllocFormat(SDL_GetWindowPixelFormat(mpWindow)))
    {
        SetGlobalPixelFormat(format);
        SDL_FreeFormat(format);
    }
    SetRendererStatic(mpGUIRenderer);
    SetWindowStatic(mpWindow);
    return 0;
}

// Goes from dependent to owner: the enlarger's state, the texture, the renderer, then the window.
// The pointers are cleared at the end, so a second call, such as the destructor's after Destroy(),
// destroys nothing twice.
void TAppGuiModule::DestroyWindow()
{
    mEnlarger.Forget();
    if (mpBackBuffer)
        SDL_DestroyTexture(mpBackBuffer);
    if (mpGUIRenderer)
        SDL_DestroyRenderer(mpGUIRenderer);
    if (mpWindow)
        SDL_DestroyWindow(mpWindow);
    // The statics may belong to another module by now, so they are cleared only when they match.
    // This has to happen before the members are set to null, or there would be nothing left to
    // compare.
    if (mpGUIRendererStatic == mpGUIRenderer)
        mpGUIRendererStatic = nullptr;
    if (mpWindowStatic == mpWindow)
        mpWindowStatic = nullptr;
    mpBackBuffer = nullptr;
    mpGUIRenderer = nullptr;
    mpWindow = nullptr;
    mPresenter = TWindowPresenter();
}

// Returns 0 when a screen index was found and -1 otherwise, whether or not the window was moved.
int TAppGuiModule::Load(void*)
{
    TApplication* app = AppOf(pApplication);
    if (selected_screen < 0 && app)
    {
        TAppParam* setting = app->GetOrSetParam("SCREEN_INDEX", "1", "Screen index",
                                                "Index of screen on which the app will be shown.",
                                                PARAM_READ_MINE_WRITE_MINE);
        const int64_t number = setting->AsInteger(0);
        const int64_t displays = static_cast<int64_t>(Displays.size());
        // A setting above the number of displays is cut to that number: with two displays, 5
        // becomes 2. Negative settings pass through, and the clamp only keeps the narrowing cast
        // in range.
        selected_screen = static_cast<int32_t>(std::clamp<int64_t>(std::min(number, displays), INT_MIN, INT_MAX));
    }
    int32_t index = -1;
    const SDL_Rect bounds = GetScreenBounds(&index);
    if (bounds.w != 0 && bounds.h != 0 && mpWindow)
    {
        SDL_SetWindowPosition(mpWindow, bounds.x, bounds.y);
        SDL_SetWindowSize(mpWindow, bounds.w, bounds.h);
        RefreshSize();
    }
    return index >= 0 ? 0 : -1;
}

SDL_Rect TAppGuiModule::GetScreenBounds(int32_t* index) const
{
    return ScreenBoundsFor(Displays, selected_screen, index);
}

SDL_Rect TAppGuiModule::GetCombinedScreenBounds() const
{
    return CombinedScreenBounds(Displays);
}

// Only raises a flag. The next draw() asks SDL for the size, so the renderer is not touched from
// the caller's thread.
void TAppGuiModule::RefreshSize()
{
    mbRefreshSize = true;
}

void TAppGuiModule::SetGlobalPixelFormat(const SDL_PixelFormat* format)
{
    if (format)
        mGlobalPixelFormat = *format;
}

// The optional second figure counts each frame only up to the moment before its presentation, so
// it leaves out the time spent waiting in it. Null skips it.
float TAppGuiModule::getFPS(float* noVsync) const
{
    if (noVsync)
        *noVsync = mFPS_noVsync;
    return mFPS;
}

// Prefers the renderer of the program's GUI and falls back on the one last set by
// SetRendererStatic().
SDL_Renderer* TAppGuiModule::ComponentRenderer()
{
    if (pApp && pApp->GUI())
        return pApp->GUI()->GetRenderer();
    return mpGUIRendererStatic;
}

// Returns 0 after a frame, 1 when the application is terminating and 2 when there is no renderer.
// An unchanged frame also returns 0.
int32_t TAppGuiModule::draw()
{
    TApplication* app = AppOf(pApplication);
    DrawLock lock(app);
    if (!mpGUIRenderer)
        return 2;
    const TApplication::ApplicationState state = app ? app->status() : TApplication::APP_RUNNING;
    if (state == TApplication::APP_TERMINATE)
        return 1;
    const bool running = state == TApplication::APP_RUNNING;

    const uint32_t start = MyUtils::GetTicks();
    // The frame's drawing is kept back until it is known whether it differs from the picture on the
    // screen: an unchanged frame is neither drawn nor shown again.
    TFrameRecorder& recorder = TFrameRecorder::Instance();
    // Unsigned subtraction keeps the age right across a tick wrap: shown at 0xFFFFFF00 and
    // starting at 0x2E8 gives 1000, which forces a redraw. Rotation is checked separately because
    // it is applied in the copy to the window, so the recorded drawing would look the same.
    if (static_cast<uint32_t>(start - mLastShownTicks) >= kMaxUnchangedMs || ScreenRotate != mShownRotated)
        recorder.RedrawNext();
    // A new window size is read before the frame (it changes only how the frame is shown).
    if (mbRefreshSize)
    {
        ApplyRefreshedSize();
        recorder.RedrawNext();
    }
    if (mPresenter.BeforeFrame(mpWindow, mpGUIRenderer))
        recorder.RedrawNext();
    // Everything drawn from here until Finish() belongs to the recorded frame, so the redraw
    // requests above have to be made first.
    recorder.Begin(mpGUIRenderer, mpBackBuffer);
    TFrameCadence& cadence = TFrameCadence::Instance();
    cadence.FrameBegins();
    SDL_RenderClear(mpGUIRenderer);
    const bool profiled = TDrawProfile::On();
    const Uint64 componentsStart = profiled ? TDrawProfile::Start(mpGUIRenderer) : 0;

    if (running && app)
    {
        // Deferred methods, draw actions and draw tasks run before the components, so what they
        // change is already in this frame.
        app->ExecuteDeferredDrawMethods(mpGUIRenderer);
        app->ExecuteActions(ACTION_DRAW);
        app->ProcessTasks(TASK_DRAW);
    }

    if (running)
    {
        // All drawLogic() calls finish before the first draw(), so one component's logic can still
        // affect another listed before it. Visibility is tested again in the second pass: a
        // component hidden during the first is not drawn.
        TComponentList::ForEach(GuiComponentList, [](TGuiComponent* component) {
            if (component->isVisible())
                component->drawLogic();
        });
        BeforeDrawComponents();
        TComponentList::ForEach(GuiComponentList, [](TGuiComponent* component) {
            if (component->isVisible())
                component->draw();
        });
        AfterDrawComponents();
    }
    else if (pLoader && pLoader->isVisible())
    {
        // While the application is neither running nor terminating, the loader is drawn in place
        // of the components.
        pLoader->drawLogic();
        pLoader->draw();
    }

    // What the frame shows is settled here, with the way it is turned onto the window.
    const bool rotated = ScreenRotate;
    const int32_t targetFPS = mTargetFPS > 0 ? mTargetFPS : kDefaultTargetFPS;
    const uint32_t frameDuration = cadence.TakeFrameDuration(static_cast<uint32_t>(targetFPS), !PresentationPaces());
    if (app)
    {
        app->SetComponentLogicCalled(false);
        // Covers the work done up to here under the lock; the recorder's drawing, the pacing sleep
        // and the presentation are not included.
        app->SetDrawDurationMs(static_cast<int32_t>(MyUtils::GetTicks() - start));
    }
    lock.Release();
    if (profiled)
        TDrawProfile::End(mpGUIRenderer, "components drawn, with the layers they draw into", 0, componentsStart);

    // The recorded frame is drawn, copied into the window and handed over (a software rasteriser
    // draws it now rather than in the presentation) outside the lock, as the presentation is: the
    // main loop's logic and timed tasks run meanwhile. The drawing uses only what was recorded (the
    // copies with their textures' modulation and modes) and the textures, which only this thread
    // touches (the main thread makes no SDL calls).
    bool changed = false;
    {
        TProfiledStep step(mpGUIRenderer, "frame drawn by the recorder (its copies are steps too)");
        changed = recorder.Finish();
    }
    if (changed)
    {
        {
            TProfiledStep step(mpGUIRenderer, "frame copied into the window");
            CopyToWindow(recorder.ChangedAreas(), rotated);
        }
        mPresenter.Submit(mpGUIRenderer);
    }
    // Unchanged frames are paced too, since without a presentation nothing else here would hold
    // the loop back. For a changed frame the sleep falls between submitting the drawing and
    // showing it, so the picture appears near its due time.
    PaceFrame(frameDuration);
    const uint32_t beforePresent = MyUtils::GetTicks();

    if (changed)
    {
        {
            TProfiledStep step(mpGUIRenderer, "frame presented");
            // Null stands for the whole window. Otherwise the rectangle is the one CopyToWindow()
            // has just gathered for this frame.
            mPresenter.Present(mpWindow, mpGUIRenderer, mVsync, mWholeWindowChanged ? nullptr : &mChangedWindowArea);
        }
        SDL_SetRenderTarget(mpGUIRenderer, mpBackBuffer);
        mLastShownTicks = beforePresent;
        // Stores the value the copy used, not ScreenRotate as it is now. If the setting changed
        // after the lock was released, the next frame sees a difference and redraws.
        mShownRotated = rotated;
        ++mFramesShown;
    }
    PublishBeats(changed, running);

    UpdateFrameRate(MyUtils::GetTicks(), beforePresent);
    return 0;
}

// FramesDrawn counts unchanged frames as well; the other beats move only when a picture was shown.
void TAppGuiModule::PublishBeats(bool shown, bool running) const
{
    TLoopBeats& beats = TLoopBeats::Instance();
    beats.FramesDrawn.fetch_add(1, std::memory_order_relaxed);
    if (!shown)
        return;
    // Stored before the release increment below, so a reader that sees the new FramesShown with
    // acquire order also sees this time or a later one.
    beats.LastShownTicks.store(mLastShownTicks, std::memory_order_relaxed);
    beats.FramesShown.fetch_add(1, std::memory_order_release);
    if (running)
        beats.RunningFrameShown.store(true, std::memory_order_release);
}

// Leaves the window as the render target and records in mWholeWindowChanged and mChangedWindowArea
// what Present() has to show. The cheaper copies are tried first, with SDL_RenderCopyEx as the
// fallback.
void TAppGuiModule::CopyToWindow(const std::vector<SDL_Rect>& changed, bool rotated)
{
    SDL_SetRenderTarget(mpGUIRenderer, nullptr);
    const bool covers = CopyCoversWindow();
    // Copied one to one, each window pixel is one back-buffer pixel whatever the filter: the cheapest
    // filter gives the same picture.
    const bool oneToOne = WindowNativeSize.w == WindowCurrentSize.w && WindowNativeSize.h == WindowCurrentSize.h;
    SDL_SetTextureScaleMode(mpBackBuffer, oneToOne ? SDL_ScaleModeNearest : mBackBufferScaleMode);
    const double angle = rotated ? 180.0 : 0.0;
    // (Only for a window drawn from its top left corner: changed places are found in the window's pixels.)
    mWholeWindowChanged = changed.empty() || !mPresenter.KeepsLastFrame() || WindowCurrentSize.x != 0 ||
                          WindowCurrentSize.y != 0;
    // Upright and one to one over the whole window, the copy only moves pixels: the GL driver may
    // move them as they are rather than draw them.
    const bool moves = covers && oneToOne && !rotated;
    if (mWholeWindowChanged)
    {
        if (moves && mPresenter.CopyInPlace(mpGUIRenderer, mpBackBuffer, WindowCurrentSize))
            return;
        // A copy that does not cover the window, or is not opaque, would let old pixels show, so
        // the window is cleared first.
        if (!covers)
            SDL_RenderClear(mpGUIRenderer);
        else if (!rotated &&
                 mEnlarger.Copy(mpGUIRenderer, mpBackBuffer, WindowNativeSize, WindowCurrentSize, WindowCurrentSize,
                                mPresenter))
            return;
        SDL_RenderCopyEx(mpGUIRenderer, mpBackBuffer, &WindowNativeSize, &WindowCurrentSize, angle, nullptr,
                         SDL_FLIP_NONE);
        return;
    }
    // The window still shows the last frame: the same copy, drawn only where the frame changed,
    // gives the same pixels as a whole one.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(mpGUIRenderer, &w, &h);
    const SDL_Rect window{0, 0, w, h};
    bool first = true;
    for (const SDL_Rect& area : changed)
    {
        SDL_Rect place = WindowAreaOf(area, WindowNativeSize, WindowCurrentSize, rotated);
        // Cuts the place to the window and skips it when nothing remains. In a 1920x1080 output,
        // {1900, 0, 40, 10} becomes {1900, 0, 20, 10}.
        if (!SDL_IntersectRect(&place, &window, &place))
            continue;
        if (!moves || !mPresenter.CopyInPlace(mpGUIRenderer, mpBackBuffer, place))
            CopyToWindowIn(place, covers, angle);
        // The first place replaces the previous frame's area and later ones widen it: {0, 0, 10,
        // 10} and {90, 90, 10, 10} give {0, 0, 100, 100}. Pixels between them still hold the last
        // frame, so including them is harmless.
        if (first)
            mChangedWindowArea = place;
        else
            SDL_UnionRect(&mChangedWindowArea, &place, &mChangedWindowArea);
        first = false;
    }
    // CopyToWindowIn() leaves its clip rectangle set, which would cut the next copy into the
    // window.
    SDL_RenderSetClipRect(mpGUIRenderer, nullptr);
    // No changed area reached the window, so the area is emptied rather than left at an earlier
    // frame's value.
    if (first)
        mChangedWindowArea = SDL_Rect{0, 0, 0, 0};
}

// Limits the full copy with a clip rectangle instead of cropping the source, so scaling samples
// the same positions as a whole copy and no seams appear at the edges.
void TAppGuiModule::CopyToWindowIn(const SDL_Rect& place, bool covers, double angle)
{
    if (covers && angle == 0.0 &&
        mEnlarger.Copy(mpGUIRenderer, mpBackBuffer, WindowNativeSize, WindowCurrentSize, place, mPresenter))
        return;
    SDL_RenderSetClipRect(mpGUIRenderer, &place);
    if (!covers)
    {
        // What a clear does, inside the clip rectangle (a clear ignores it).
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetRenderDrawBlendMode(mpGUIRenderer, &mode);
        // Blending has to be off for the fill: with a transparent draw colour, a blended fill
        // would leave the old pixels in place.
        SDL_SetRenderDrawBlendMode(mpGUIRenderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(mpGUIRenderer, &place);
        SDL_SetRenderDrawBlendMode(mpGUIRenderer, mode);
    }
    SDL_RenderCopyEx(mpGUIRenderer, mpBackBuffer, &WindowNativeSize, &WindowCurrentSize, angle, nullptr,
                     SDL_FLIP_NONE);
}

bool TAppGuiModule::CopyCoversWindow() const
{
    // An opaque copy of the whole back buffer over the whole window leaves nothing of a clear to see.
    int w = 0, h = 0;
    // Starts from the mode that does not count as covering. A failed query also answers false,
    // which costs only an extra clear.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (SDL_GetRendererOutputSize(mpGUIRenderer, &w, &h) != 0 || SDL_GetTextureBlendMode(mpBackBuffer, &mode) != 0)
        return false;
    int bufferW = 0, bufferH = 0;
    SDL_QueryTexture(mpBackBuffer, nullptr, nullptr, &bufferW, &bufferH);
    const SDL_Rect whole{0, 0, w, h};
    const SDL_Rect buffer{0, 0, bufferW, bufferH};
    return mode == SDL_BLENDMODE_NONE && SDL_RectEquals(&WindowCurrentSize, &whole) &&
           SDL_RectEquals(&WindowNativeSize, &buffer);
}

void TAppGuiModule::ApplyRefreshedSize()
{
    // Lowered before the size is read, so a request arriving during the read is served by the next
    // frame instead of being lost.
    mbRefreshSize = false;
    int w = 0, h = 0;
    SDL_GetWindowSize(mpWindow, &w, &h);
    WindowCurrentSize.w = w;
    WindowCurrentSize.h = h;
    // SDL keeps a viewport for each render target, so the window has to be the target while its
    // viewport is set.
    SDL_SetRenderTarget(mpGUIRenderer, nullptr);
    SDL_RenderSetViewport(mpGUIRenderer, &WindowCurrentSize);
    SDL_SetRenderTarget(mpGUIRenderer, mpBackBuffer);
    // After a resize the window can no longer be taken to hold the last frame.
    mPresenter.Forget();
}

// Sleeps for what is left of the frame and corrects for the last sleep's error. With a duration of
// 16 ms and 5 ms elapsed it asks for 11; if that took 13, the extra 2 are kept and the next such
// frame asks for 9. A sleep that was too short lengthens the next one.
void TAppGuiModule::PaceFrame(uint32_t frameDuration)
{
    const int64_t elapsed = static_cast<uint32_t>(MyUtils::GetTicks() - mLastDrawTime);
    if (static_cast<int64_t>(frameDuration) > elapsed + mSleepDiff && !PresentationPaces())
    {
        const int64_t asked = frameDuration - elapsed - mSleepDiff;
        const uint32_t slept = SleepMs(static_cast<uint32_t>(asked));
        mSleepDiff = static_cast<int64_t>(slept) - asked;
    }
    else
    {
        // A late frame, or one paced by the presentation, drops the carried error so that it
        // cannot distort a later sleep.
        mSleepDiff = 0;
    }
}

// Keeps running averages whose weight settles at one part in the target rate. With a target of 60
// and an average of 60, a 20 ms frame counts as 50 and gives (60 * 59 + 50) / 60, about 59.8. On
// the first frame the old value has no weight.
void TAppGuiModule::UpdateFrameRate(uint32_t presentedAt, uint32_t beforePresent)
{
    int32_t withPresent = static_cast<int32_t>(presentedAt - mLastDrawTime);
    int32_t beforePresentation = static_cast<int32_t>(beforePresent - mLastDrawTime);
    // An interval of zero would divide by zero below; it is counted as 1000 ms, that is one frame
    // per second.
    if (withPresent <= 0)
        withPresent = 1000;
    if (beforePresentation <= 0)
        beforePresentation = 1000;
    const uint64_t limit = static_cast<uint64_t>(mTargetFPS > 0 ? mTargetFPS : kDefaultTargetFPS);
    mNumFrames = std::min<uint64_t>(mNumFrames + 1, limit);
    const float frames = static_cast<float>(mNumFrames);
    mFPS = (mFPS * (frames - 1.0f) + 1000.0f / static_cast<float>(withPresent)) / frames;
    mFPS_noVsync = (mFPS_noVsync * (frames - 1.0f) + 1000.0f / static_cast<float>(beforePresentation)) / frames;
    // Comes last because both intervals above are measured from the old value; PaceFrame()
    // measures the next frame from the new one.
    mLastDrawTime = presentedAt;
}

uint32_t TAppGuiModule::SleepMs(uint32_t ms)
{
    return gFrameSleep(ms);
}

// Null brings back the real sleep. A replacement must return the milliseconds it took, since
// PaceFrame() computes its correction from them.
void TAppGuiModule::SetFrameSleep(FrameSleep sleep)
{
    gFrameSleep = sleep ? sleep : RealSleep;
}

// Hidden components get their main logic too, unlike the two drawing passes.
void TAppGuiModule::mainLogic()
{
    TComponentList::ForEach(GuiComponentList, [](TGuiComponent* component) { component->mainLogic(); });
}

void TAppGuiModule::BeforeDrawComponents() {}

void TAppGuiModule::AfterDrawComponents() {}

// OnShow() runs only on the change from hidden to shown, and before Visible is set, so it still
// sees the old state. Hide() mirrors this.
void TAppGuiModule::Show()
{
    if (!Visible)
        OnShow();
    Visible = 1;
}

void TAppGuiModule::Hide()
{
    if (Visible)
        OnHide();
    Visible = 0;
}

void TAppGuiModule::OnShow() {}

void TAppGuiModule::OnHide() {}

// Everything that may hold textures goes before DestroyWindow(), because destroying the renderer
// also frees its textures and a later release would touch freed memory. A repeated call finds no
// loader and an empty list.
void TAppGuiModule::ReleaseGraphics()
{
    delete pLoader;
    pLoader = nullptr;
    MyUtils::DestroyImages();
    TComponentList::List components;
    // The list is emptied before anything is deleted, so a component whose destructor removes it
    // from the module does not alter the list being walked.
    components.swap(GuiComponentList);
    for (TGuiComponent* component : components)
    {
        std::printf("application::Dropping component %s from %s\n", component ? component->getName().c_str() : "",
                    ModuleName.c_str());
        delete component;
    }
    TBitmapFont::DestroyPageTextures(); // the fonts outlive the module, their glyph pages not the renderer
    DestroyWindow();
}

int TAppGuiModule::Destroy()
{
    ReleaseGraphics();
    return TAppModule::Destroy();
}

TGuiComponent* TAppGuiModule::AddComponent(TGuiComponent* component)
{
    return TComponentList::Add(GuiComponentList, component, nullptr, ModuleName);
}

bool TAppGuiModule::RemoveComponent(TGuiComponent* component, bool deleteInstance)
{
    return TComponentList::Remove(GuiComponentList, component, deleteInstance, ModuleName);
}

bool TAppGuiModule::RemoveComponent(std::string name, bool deleteInstance)
{
    // Only resolves the name; a name that is not found is left to the pointer version to handle.
    return RemoveComponent(FindComponentByName(name), deleteInstance);
}

TGuiComponent* TAppGuiModule::FindComponentByName(std::string name)
{
    return TComponentList::FindByName(GuiComponentList, name);
}

bool TAppGuiModule::FindComponent(TGuiComponent* component)
{
    return TComponentList::Contains(GuiComponentList, component);
}

bool TAppGuiModule::BringComponentToFront(TGuiComponent* component)
{
    return TComponentList::BringToFront(GuiComponentList, component);
}

bool TAppGuiModule::SendComponentToBack(TGuiComponent* component)
{
    return TComponentList::SendToBack(GuiComponentList, component);
}

} // namespace kivra_sdl2
