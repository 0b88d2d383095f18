#pragma once
// A sequence of pre-drawn frames (sprites) played on the screen. The frames come from a sprite atlas
// (an XML description "TextureAtlas" with one "sprite" element per frame, and one image holding all
// frames, possibly trimmed and turned) or from a strip image of equal frames ("*.png" in the name).
//
// The animation keeps its own frame clock, driven by the time that passes between its draws, and
// plays in one of three modes: stepping toward a frame chosen by SetFrame (NONE), looping (LOOP) or
// playing once (ONCE).
//
// Atlas frames are cut out of the atlas image on a loader thread of the animation's own. Large frames
// (TTiledPictures::kTiledPixels and more) are kept on the processor as tiles, each distinct tile once,
// and shown through one texture that changes only where the next frame differs; the texture goes when
// the animation has finished, is hidden or has not been drawn for a while (kUnshownMs). A large frame
// that would take the tiles of all animations past their budget is not kept: the last kept frame
// before it holds its place on the screen (the animation plays on, with that one picture fewer, and
// never shows a gap where the frame was). Smaller frames are kept as a texture each. draw never
// waits for it (it draws nothing until the loader is done); every other operation that reads frames
// waits for it first. Everything else runs on the draw thread.

#include "SpriteAtlasData.h"
#include "TGuiComponent.h"
#include "TTiledTexture.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

// One frame, shared between animations; the last owner destroys its texture and surface.
struct TSprite : SpriteFrame
{
    TSprite() = default;
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;
    ~TSprite();

    SDL_Texture* texture = nullptr;
    // The frame's pixels as cut by the loader thread; freed once the texture exists.
    SDL_Surface* surface = nullptr;
    // A large frame: its number among the animation's tiled pictures (then no texture nor surface).
    int tiled = -1;
    // A large frame that would have taken the tiled pictures past their budget: not kept, the kept
    // frame before it is shown in its place.
    bool leftOut = false;
};

class TSpriteAnimation : public TGuiComponent
{
public:
    enum TAnimationMode
    {
        // Steps toward the frame set by SetFrame and stays there.
        NONE = 0,
        // Plays forward and repeats the loop range for ever.
        LOOP = 1,
        // Plays forward to the last frame once, then draws nothing more.
        ONCE = 2
    };

    // spriteFilename is a full path: empty for an animation without frames (see CopyData), a name
    // containing ".png" for a strip of width x height frames, anything else an atlas whose
    // description is that name + ".xml". A malformed description is reported and gives no frames;
    // a sprite outside the bounds of AssetFiles (or past the atlas's pixel budget) is reported and
    // gives no frame, and an image named by anything but a plain name beside the description is
    // reported and not opened.
    TSpriteAnimation(SDL_Renderer* pRenderer, int x, int y, int width, int height, const std::string& spriteFilename,
                     TAnimationMode mode, std::string ComponentName);
    // Waits for the loader thread if it still runs.
    ~TSpriteAnimation() override;

    // Advances the frame clock and draws the current frame; never blocks.
    void draw() override;
    // Advances the frame clock to now as a draw does, without drawing (the frame a draw now would show
    // is then GetCurrentFrame()); never blocks.
    void Advance();

    // Clamps the frame to the frames present (-1 without frames) and makes it the destination; with
    // animate false also the current frame at once.
    void SetFrame(int frame, bool animate);
    // The frame at that fraction of the animation (0 first, 1 last; more clamps to the last).
    void SetFrame(float percentOfAnimation, bool animate);
    // A new texture (the caller's) of the frame at its untrimmed size; null for a frame not present.
    SDL_Texture* GetFrame(int frame_id);
    // Shares the frames of another animation, whose loader must have ended, with its untrimmed
    // size, loop range and blend word.
    void CopyData(TSpriteAnimation* sprite);

    // Back to frame 0 with the clock stopped and the scale 1; the destination stays.
    void ResetAnimation();
    // The same, then the clock starts at `ticks`.
    void ResetAnimation(Uint32 ticks);
    void SetRefreshRate(float refreshRate) { mRefreshRate = refreshRate; }
    int GetCurrentFrame() const { return mCurrentFrame; }
    // True once a non-looping animation has played its sequence.
    bool FinishPlaying() const { return mPlayed && mAnimationMode != LOOP; }

    // Draws a frame at a rectangle without touching the clock.
    void drawFrame(int frame_id, SDL_Rect destRect);

    void SetOffset(int x, int y);
    void SetResizeFactor(double factorX, double factorY);
    void SetPos(int x, int y);
    int GetNumFrames() const { return static_cast<int>(mSprites.size()); }
    // Plays the frames in the opposite order from now on.
    void ReverseOrder();
    bool IsVisible() const { return mVisible; }
    void SetLoopStartFrame(int frame);
    void SetLoopStopFrame(int frame);
    int GetOriginalWidth() const { return mOriginalWidth; }
    int GetOriginalHeight() const { return mOriginalHeight; }
    // The animation makes itself invisible once it has finished.
    void HideAfterEnd() { mHideAfterEnd = true; }

    const std::string& BlendWord() const { return mBlendMode; }
    // A large frame's texture goes once the animation has not been drawn for this long.
    static constexpr Uint32 kUnshownMs = 2000;
    // The colour GetFrame lays a frame on: an atlas's own when its description names one, else opaque
    // black, until the owner sets another (a layout whose artwork is drawn for a light screen).
    SDL_Color BackgroundColor() const { return mBackgroundColor; }
    void SetBackgroundColor(SDL_Color colour) { mBackgroundColor = colour; }

private:
    void parseXML(std::string spriteFilenameXML);
    void parsePNG(std::string spriteFilenamePNG);
    static int loadSpirtesThread(void* ptr);

    // Waits for the loader thread, if any, and forgets it.
    void JoinLoader();
    // draw's check: true when the loader is done (joined now or before).
    bool LoaderDone();
    void StepClock(Uint32 now);
    // Cuts the frame out of the atlas image on the loader thread: a large one into the tiled
    // pictures (through `scratch`, the loader's passing surface, made or remade to the frame's size),
    // a small one into a surface of its own.
    void CutFrame(SDL_Surface* atlas, TSprite& sprite, SDL_Surface*& scratch);
    // The frame's texture: a small frame's own (made from its surface, which is freed, when it has
    // none), a large frame's the one showing it (`shown`, made or changed now); in `source` the texels
    // the frame takes in it (all of a small frame's).
    SDL_Texture* TextureOf(TSprite& sprite, kivra_sdl2::TTiledTexture& shown, SDL_Rect* source);
    // Draws the frame's texels of the texture at the rectangle's position.
    void DrawSprite(const TSprite& sprite, SDL_Texture* texture, const SDL_Rect& source, SDL_Rect rect);
    // The frame shown for frame `frame`: itself, or the last kept frame before it when it was left
    // out; null when there is none.
    TSprite* ShownFor(int frame) const;
    void onHide() override;

    SDL_Rect mRect;
    TAnimationMode mAnimationMode;
    std::string mBlendMode = "BLEND";
    int mDrawXOfset = 0;
    int mDrawYOfset = 0;
    SDL_Point mRotPivot{-1, -1};
    double mResizeFactorX = 1.0;
    double mResizeFactorY = 1.0;
    bool mPlayed = false;
    bool mHideAfterEnd = false;
    Uint32 mLastRefresh = 0;
    float mRefreshRate = 1000.0f / 42.0f;
    float mBuffer = 0.0f;
    int mCurrentFrame = 0;
    int mDestinationFrame = 0;
    int mLoopStartFrame = 0;
    int mLoopStopFrame = 0;
    int mOriginalWidth = 0;
    int mOriginalHeight = 0;
    SDL_Color mBackgroundColor{0, 0, 0, 255};
    std::string mFileName;
    SDL_Thread* mLoadThread = nullptr;
    SDL_sem* mLoadFinished = nullptr;
    std::vector<std::shared_ptr<TSprite>> mSprites;
    // The large frames' pixels (shared with the animations that share the frames) and the one texture
    // that shows them.
    std::shared_ptr<kivra_sdl2::TTiledPictures> mTiled;
    kivra_sdl2::TTiledTexture mShownTiles;
};
