#pragma once
// Holds back the drawing of a frame until it is known whether the frame differs from the one before.
//
// While a recording runs, the draw calls that go to the recorded target (the GUI module's back
// buffer) on the recording thread are kept instead of executed; every other call runs at once. A kept
// call carries everything its pixels depend on: its rectangles and angle, the texture's colour and
// alpha modulation, blend and scale mode, the renderer's draw colour, and the texture's content
// version. Uploads, locks, destruction and drawing into a texture move its version on, so a texture
// whose pixels changed never compares equal to what it was.
//
// Finish compares the frame's calls with the previous frame's: when they differ it runs the kept
// calls (the frame is drawn and must be shown), otherwise it drops them, and the back buffer still
// holds exactly the picture these calls would draw. When only some copies differ (a new video
// picture, a moved or changed element), all kept calls run clipped to the areas where those copies
// were and are (apart areas stay apart, so two small changes far from each other do not redraw what
// lies between them): the pixels outside are the ones the same calls drew before. A large picture
// replaced at its place by another of its size, both made from pixels on the processor and copied one
// to one (the next frame of a full-screen animation), counts as changed only in the tiles where their
// pixels differ (TTilePrint).
//
// A copy that blends or adds changes the target only near its texture's visible pixels (see
// TTextureExtent): that is where it counts as changed, and where it runs. A turned one of a disc or a
// ring changes nothing outside its circle: an area whose changes all lie in such a circle is drawn
// again in bands of rows holding the circle, and the corners of the square around it stay. The recorder follows what
// the program's textures hold: pixels uploaded, pictures made from surfaces, and the copies, clears
// and other drawing into them.
//
// Where a later copy of the frame sets the pixels whatever lies beneath (its cover: opaque texels
// blended unmodulated, or pixels replaced, see CoverOf), a change beneath it changes nothing: it is
// not counted, and a frame drawn in places does not draw what lies under such a copy (a copy it covers
// in the middle is drawn around the cover). An untinted one-to-one copy that blends is drawn without
// blending where its own opaque texels land: the same pixels, without reading those beneath. Drawing
// into a texture may wait until the texture's pixels are used (DrawLater), so that a picture composed
// for every frame under such a copy is not composed at all.
//
// A call that would see or change what kept calls draw (reading the target's pixels, changing the
// viewport, clip rectangle or scale the target is drawn with, another draw call into the target the
// recorder does not keep, a change of a texture a kept call uses, or a switch of the render target to
// one) first runs the kept calls in order: the frame is then drawn whole whatever Finish finds.
// Drawing into another texture (one no kept call uses yet) leaves the kept calls kept.
//
// The recorder sees the program's SDL calls through the linker's --wrap of those functions (see
// src/CMakeLists.txt); calls from other libraries go straight to SDL.

#include "TTextureExtent.h"
#include "TTilePrint.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kivra_sdl2
{

class TDrawBatches;

class TFrameRecorder
{
public:
    static TFrameRecorder& Instance();

    // Starts keeping the draw calls of this thread that go to `target` (null: the window) on `renderer`.
    void Begin(SDL_Renderer* renderer, SDL_Texture* target);
    // Ends the recording; runs the kept calls and returns true when the frame differs from the
    // previous one (or was drawn already, or a redraw was asked for), else drops them and returns false.
    bool Finish();
    // Where the last frame Finish drew changed the target: empty when it was drawn whole.
    const std::vector<SDL_Rect>& ChangedAreas() const { return mChangedAreas; }
    // A changed area: a rectangle, and when every change in it lies within a circle (a turned disc), that
    // circle: the area is drawn again only in bands holding the circle (see WithinCircle).
    struct Area
    {
        SDL_Rect box{0, 0, 0, 0};
        TReachCircle circle;
    };
    // A frame drawn in places is drawn in at most this many areas (each one more run of its calls).
    static constexpr size_t kMostAreas = 8;
    // Two areas are joined only when the rectangle around them holds at most this many pixels beyond
    // the two (a large picture and a small change beside it stay apart: joined, every copy between them
    // would be drawn again over many more pixels than one more run of the calls costs).
    static constexpr int64_t kMostJoinedExcess = 128 * 128;
    // How many of its first calls the last frame Finish drew took from the underlay (below).
    size_t UnderlaidCalls() const { return mUnderlaid; }
    // The underlay grows to more of the first calls once this many frames in a row kept them the same.
    static constexpr size_t kLongerUnderlayFrames = 30;
    // Pictures made from surfaces of at least this many pixels get their tiles' prints (TTilePrint).
    static constexpr int kPrintedPixels = 128 * 128;
    // Whether drawing into the renderer's target, of that size, lands where its coordinates say: no
    // viewport offset, no scale.
    static bool DrawsOneToOne(SDL_Renderer* renderer, int w, int h);
    // The next Finish draws its frame whatever it holds (the picture around the frame changed).
    void RedrawNext();
    // The program's drawing into `texture` with the renderer, run not now but before anything uses the
    // texture's pixels (a copy of it drawn, drawing into it, an upload, a read), on the thread that
    // asks; or never, when nothing does (a kept copy of it that later copies cover is not drawn). The
    // texture counts as changed from now on. `draw` sets its target, draws the texture's pixels (all
    // of them, or those that differ from what the last drawing that ran left: one still waiting when
    // a later call for the texture takes its place never runs) and puts the target it found back. It
    // may clip its own drawing.
    void DrawLater(SDL_Renderer* renderer, SDL_Texture* texture, std::function<void()> draw);
    // After the program changed the texture's pixels by uploads: it holds a picture whose visible
    // pixels and tiles' prints are known (a picture kept on the processor, TTiledTexture), in its
    // top-left corner; the rest of a texture larger than the picture may hold any pixels.
    void Holds(SDL_Texture* texture, const TTextureExtent& extent, std::shared_ptr<const TTilePrint> print);

    // --- What the wrapped SDL calls tell the recorder (TFrameRecorderHooks) ---
    struct DrawCall;
    // What a call the recorder does not keep does.
    enum class Effect
    {
        READS,         // reads pixels back
        CHANGES_STATE, // changes how later calls draw (viewport, clip rectangle, scale)
        DRAWS,         // draws into the render target
    };
    struct DrawCall
    {
        enum Kind : uint8_t
        {
            CLEAR,
            COPY,
            COPY_EX,
        };
        Kind kind = CLEAR;
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        bool hasSource = false, hasDestination = false, hasCenter = false;
        SDL_Rect source{0, 0, 0, 0};
        SDL_Rect destination{0, 0, 0, 0};
        double angle = 0.0;
        SDL_Point center{0, 0};
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        // The texture's modulation and modes (copies) or the renderer's draw colour (clears).
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        SDL_ScaleMode scale = SDL_ScaleModeNearest;
        // What the texture held (it goes with the version), and its tiles' prints where known.
        TTextureExtent extent;
        std::shared_ptr<const TTilePrint> print;
        // Kept copies: the pixels of the target the copy can change (none: it changes nothing).
        SDL_Rect reach{0, 0, 0, 0};
        bool reachesNothing = false;
        // ... except inside this rectangle (the window of an upright frame) and outside this circle
        // (a turned disc or ring).
        SDL_Rect reachHole{0, 0, 0, 0};
        TReachCircle reachCircle;
        // Pixels of the target the copy sets whatever lies beneath them (see CoverOf).
        SDL_Rect covers[TTextureExtent::kMostSolids]{};
        int coverCount = 0;

        bool operator==(const DrawCall& other) const;
        bool operator!=(const DrawCall& other) const { return !(*this == other); }
    };

private:
    // The wrapped SDL calls alone reach the hooks below.
    friend class TFrameRecorderHooks;

    TFrameRecorder() = default;

    // --- Hooks of the wrapped SDL calls ---
    // True when the call is kept: a recording runs on this thread for this renderer and its target.
    bool Keeps(SDL_Renderer* renderer) const;
    void Keep(const DrawCall& call);
    // Before a call it does not keep (see Effect): on the recording thread the kept calls run first;
    // drawing into a texture moves its version on; a change of the recorded target outside a frame
    // redraws the next one.
    void BeforeOtherCall(SDL_Renderer* renderer, Effect effect);
    // Before the texture's pixels change (upload, lock, destruction).
    void BeforeTextureChange(SDL_Texture* texture);
    // Before a call the recorder does not keep draws the texture somewhere: what waits to be drawn
    // into it is drawn (DrawLater); true when something was.
    bool DrawWaiting(SDL_Texture* texture);
    // Before the texture becomes the render target: drawing into it may follow (the recorded target
    // itself excepted).
    void BeforeTargetChange(SDL_Texture* texture);
    // After the program made `texture` the render target.
    void TargetSet(SDL_Renderer* renderer, SDL_Texture* texture);
    // The texture the program draws into with the renderer, as the program set it (null: the window).
    // SDL itself reports a texture of a format the renderer cannot draw into as the stand-in it draws
    // into instead: a target saved that way and set again would be the stand-in, a texture the
    // program never made, whose drawing changes none of the program's textures.
    SDL_Texture* TargetOf(SDL_Renderer* renderer) const;
    void TextureDestroyed(SDL_Texture* texture);
    void RendererDestroyed(SDL_Renderer* renderer);

    // --- What textures hold ---
    // A texture made from a surface holds its pixels.
    void TextureMade(SDL_Texture* texture, SDL_Surface* surface);
    // After an upload of pixels into the texture (all of it when `rect` is null).
    void AfterUpload(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    // After a draw call the recorder did not keep: `call` is the copy or clear it was, or null for
    // any other drawing (which may have touched every pixel of the target).
    void AfterDraw(SDL_Renderer* renderer, const DrawCall* call);
    // Draws a copy the recorder does not keep; into a texture, only where it can change pixels.
    int DrawCopy(SDL_Renderer* renderer, const DrawCall& call);
    // Where the texture's visible pixels can lie (everywhere, unless known).
    TTextureExtent ExtentOf(SDL_Texture* texture);
    // The version of the texture's pixels, where they can lie and its tiles' prints, into the call (one
    // look at the texture's record: each copy of every frame takes them).
    void TakeWhatTextureHolds(SDL_Texture* texture, DrawCall* call);

    // A copy call as it would draw now, with the texture's present state.
    DrawCall CopyCall(DrawCall::Kind kind, SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect* destination);
    DrawCall ClearCall(SDL_Renderer* renderer);

    bool RecordingHere() const;
    bool UsesTexture(SDL_Texture* texture) const;
    // Runs the kept calls not yet run into the recorded target, leaving target and states as they were.
    void RunKept();
    // Runs them once inside each of the areas, each starting from the underlay when it holds the
    // frame's first calls.
    void RunKeptIn(const std::vector<Area>& areas);
    // Runs the kept calls [first, end) into `into`, inside `area` when given (after a copy of the
    // underlay there, when `fromUnderlay`).
    void RunCalls(size_t first, size_t end, const SDL_Rect* area, SDL_Texture* into, bool fromUnderlay);
    // Runs a copy as it was asked for.
    static int RunCopy(SDL_Renderer* renderer, const DrawCall& call);
    // Draws the part of an upright one-to-one copy that lies in `piece` the fastest way llvmpipe has:
    // as GL's framebuffer blit when the copy only moves pixels (see TDrawBatches::Move), with a shader
    // that only samples when it is untinted (TDrawBatches::DrawUntinted); false, with nothing done,
    // otherwise.
    bool DrawOneToOne(const DrawCall& call, const SDL_Rect& piece);
    // Where an upright copy takes its texels from and draws them, when it is one to one.
    bool OneToOnePlaces(const DrawCall& call, SDL_Rect* source, SDL_Rect* destination) const;
    // Whether the copy is one to one, its texture neither tinted nor faded.
    bool IsUntintedOneToOne(const DrawCall& call) const;
    // One kept call run into the recorded target (`into`, null: the window) within `part`.
    void RunCallIn(const DrawCall& call, const SDL_Rect& part, SDL_Texture* into);
    // The call run within `piece` of a texture: where its own opaque texels set the pixels, without
    // blending.
    void RunPieceIn(const DrawCall& call, const SDL_Rect& piece);
    // The call drawn clipped to `piece` of a texture, the fastest way it can be.
    void DrawPiece(const DrawCall& call, const SDL_Rect& piece);
    // The underlay's pixels copied into the area of the recorded target.
    void CopyUnderlay(const SDL_Rect& area);
    // The first call that differs from the previous frame's (the frames hold as many calls).
    size_t FirstChange() const;
    bool UnderlayHolds(size_t first) const;
    void BuildUnderlay(size_t count);
    void DropUnderlay(bool destroy);
    // Runs the kept calls at once: the frame is drawn whole.
    void DrawNow();
    // Where the frame differs from the previous one, when both hold the same calls in the same order
    // and the differing ones are copies with a destination: the old and new places of those copies
    // (of a picture replaced at the same place by one of the same size, copied one to one, only where
    // their tiles differ), within the target, overlapping or near ones joined (none: nothing visible
    // changed). False when the whole frame must be drawn.
    bool Damage(std::vector<Area>* areas) const;
    void Bump(SDL_Texture* texture);
    void BeforePixelsChange(SDL_Texture* texture);
    // Fills in where a kept copy can change a target of that size.
    void Reach(DrawCall* call, int targetW, int targetH) const;
    // Forgets what the texture holds (it may be visible everywhere now).
    void Forget(SDL_Texture* texture);
    void SetExtent(SDL_Texture* texture, const TTextureExtent& extent);
    // Adds what a copy drew into the target to what the target held before it.
    void AddReach(SDL_Texture* target, TTextureExtent extent, const TCopyReach& reach);

    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTarget = nullptr;
    int mTargetW = 0, mTargetH = 0;
    std::thread::id mThread;
    std::atomic<bool> mRecording{false};
    bool mDrawn = false;
    bool mRedrawNext = true;
    std::vector<DrawCall> mCalls;
    size_t mRun = 0; // kept calls already run
    std::vector<DrawCall> mPrevious;
    std::vector<SDL_Rect> mChangedAreas;
    // The underlay: the picture of the first calls that stayed the same from frame to frame, drawn
    // once into a texture of the target's size and format. A frame that changed in places starts
    // each place from a copy of it instead of drawing those calls again (the same pixels: the same
    // calls into the same kind of texture, copied one to one).
    SDL_Texture* mUnderlay = nullptr;
    std::vector<DrawCall> mUnderlayCalls;
    size_t mUnderlaid = 0;
    // The frames in a row (drawn in places) that kept more of their first calls than the underlay
    // holds, and the fewest they kept.
    size_t mFramesKeptMore = 0;
    size_t mFewestKept = 0;

    // Texture content versions and, where known, where their visible pixels lie; textures are
    // destroyed on other threads too.
    struct TextureRecord
    {
        uint64_t version = 0;
        bool known = false;
        TTextureExtent extent;
        // The prints of a picture made from a surface, until its pixels change.
        std::shared_ptr<const TTilePrint> print;
    };
    mutable std::mutex mVersionsLock;
    std::unordered_map<SDL_Texture*, TextureRecord> mTextures;
    // The target each renderer's program set last, and what SDL drew into then.
    struct ProgramTarget
    {
        SDL_Texture* program = nullptr;
        SDL_Texture* drawn = nullptr;
    };
    std::unordered_map<SDL_Renderer*, ProgramTarget> mProgramTargets;
    uint64_t mNextVersion = 1;
    // Drawing into textures that waits until their pixels are used (DrawLater), and the texture whose
    // waiting drawing runs (its own calls neither change its version nor draw the kept calls).
    struct Waiting
    {
        SDL_Renderer* renderer = nullptr;
        std::function<void()> draw;
    };
    std::unordered_map<SDL_Texture*, Waiting> mWaiting;
    std::atomic<size_t> mWaitingCount{0};
    std::atomic<SDL_Texture*> mDrawingWaiting{nullptr};
    // Copies are handed to a software rasteriser in batches of one kind (per drawing thread).
    static TDrawBatches& Batches();
};

} // namespace kivra_sdl2
