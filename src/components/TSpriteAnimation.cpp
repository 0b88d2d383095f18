/*
 * Plays a sequence of frames, either cut from an atlas that an XML file describes or sliced from a
 * PNG strip. For an atlas the constructor reads the description and a loader thread cuts the
 * pixels into surfaces or tiles; textures are made later, when a frame is first drawn. draw skips
 * its work until the loader has finished, while methods such as SetFrame and GetFrame wait for it.
 * Once loaded, Advance moves the current frame by the clock, ShownFor picks the frame to show,
 * TextureOf supplies its texture and DrawSprite places it. Frames are held by shared pointers, so
 * CopyData lets several animations use the same ones.
 */
#include "TSpriteAnimation.h"

#include "AssetFiles.h"
#include "MyUtilsImages.h"
#include "TRenderTargetGuard.h"
#include "MyUtilsTime.h"
#include "TAppGuiModule.h"
#include "TDrawProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
SDL_BlendMode BlendModeOf(const std::string& word)
{
    if (word == "BLEND")
        return SDL_BLENDMODE_BLEND;
    if (word == "ADD")
        return SDL_BLENDMODE_ADD;
    if (word == "MOD")
        return SDL_BLENDMODE_MOD;
    // "NONE" and unknown words end here: the pixels are copied as they are, alpha included.
    return SDL_BLENDMODE_NONE;
}

// Nearest integer, halves away from zero, of the single-precision product.
int ScaledRound(double factor, int value)
{
    return static_cast<int>(std::round(static_cast<float>(factor * value)));
}

// Frames cut from an atlas of these pixels are kept as tiles when they are large: 32-bit pixels with
// alpha, as a PNG with alpha loads, without a colour key.
bool TilesFrom(SDL_Surface* atlas)
{
    const Uint32 format = atlas->format->format;
    return (format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_ARGB8888) && !SDL_HasColorKey(atlas);
}
} // namespace

// Runs when the last animation sharing the frame lets it go. TextureOf frees the surface once the
// texture exists, so usually just one of the two is left here.
TSprite::~TSprite()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (surface)
        SDL_FreeSurface(surface);
}

TSpriteAnimation::TSpriteAnimation(SDL_Renderer* pRenderer, int x, int y, int width, int height,
                                   const std::string& spriteFilename, TAnimationMode mode, std::string ComponentName)
    : TGuiComponent(pRenderer, x, y, width, height, std::move(ComponentName)), mRect{x, y, width, height},
      mAnimationMode(mode)
{
    // Starts at zero, so LoaderDone's try fails until the loader posts.
    mLoadFinished = SDL_CreateSemaphore(0);
    try
    {
        if (!spriteFilename.empty())
        {
            if (spriteFilename.find(".png") == std::string::npos)
                parseXML(spriteFilename + ".xml");
            else
                parsePNG(spriteFilename);
        }
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the semaphore has
        // to be released here.
        SDL_DestroySemaphore(mLoadFinished);
        throw;
    }
    mLoopStartFrame = 0;
    // The stop frame is inclusive. Without frames it is -1, which makes the loop length in
    // StepClock 0 and keeps the modulo there from dividing by zero.
    mLoopStopFrame = static_cast<int>(mSprites.size()) - 1;
    mDestinationFrame = 0;
    mCurrentFrame = 0;
}

TSpriteAnimation::~TSpriteAnimation()
{
    // The loader works on this object's members and posts its semaphore, so it must have ended
    // before either goes.
    JoinLoader();
    if (mLoadFinished)
        SDL_DestroySemaphore(mLoadFinished);
}

void TSpriteAnimation::parseXML(std::string spriteFilenameXML)
{
    // With an error code the check does not throw; a missing file just leaves the animation
    // without frames.
    std::error_code error;
    if (!std::filesystem::is_regular_file(spriteFilenameXML, error))
        return;
    std::ifstream in(spriteFilenameXML, std::ios::binary);
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reader is given a pointer and no length, so the text has to end in a zero.
    text.push_back('\0');
    SpriteAtlasData::Description atlas;
    std::string why;
    const SpriteAtlasData::ReadResult result = SpriteAtlasData::ReadDescription(text.data(), atlas, why);
    if (result == SpriteAtlasData::ReadResult::Malformed)
    {
        // A damaged atlas leaves the animation without frames rather than ending the draw thread.
        std::printf("TSpriteAnimation: the sprite atlas %s is %s\n", spriteFilenameXML.c_str(), why.c_str());
        return;
    }
    if (result == SpriteAtlasData::ReadResult::NoAtlas)
        return;
    for (const std::string& refusal : atlas.refusals)
        std::printf("TSpriteAnimation: the sprite atlas %s: %s: not used\n", spriteFilenameXML.c_str(),
                    refusal.c_str());

    if (atlas.hasBackgroundColor)
        mBackgroundColor = atlas.backgroundColor;
    mBlendMode = atlas.blendWord;
    for (const SpriteFrame& frame : atlas.frames)
    {
        auto sprite = std::make_shared<TSprite>();
        // Copies just the described part of the frame; the sprite's own texture, surface and tile
        // members keep their initial values until the loader fills them.
        static_cast<SpriteFrame&>(*sprite) = frame;
        // The animation's original size is the first one in the list that is not zero.
        if (mOriginalWidth == 0)
            mOriginalWidth = sprite->original_width;
        if (mOriginalHeight == 0)
            mOriginalHeight = sprite->original_height;
        mSprites.push_back(std::move(sprite));
    }
    // Without a usable image there are no pixels to cut: the frames stay empty.
    if (atlas.imageFile.empty())
        return;
    mFileName = AssetFiles::FolderOf(spriteFilenameXML) + atlas.imageFile;
    mTiled = std::make_shared<kivra_sdl2::TTiledPictures>();
    // Started last: the loader reads mFileName, mSprites and mTiled without a lock, so they must
    // be complete by now. If no thread can be made, mLoadThread stays null, the animation counts
    // as loaded and its frames have no pixels.
    mLoadThread = SDL_CreateThread(&TSpriteAnimation::loadSpirtesThread, "loadSpirtes", this);
}

int TSpriteAnimation::loadSpirtesThread(void* ptr)
{
    auto* animation = static_cast<TSpriteAnimation*>(ptr);
    SDL_Surface* atlas = MyUtils::LoadSurface(animation->mFileName);
    if (atlas)
    {
        // Without blending the blits in CutFrame copy the alpha values too, instead of mixing the
        // colours into the empty target.
        SDL_SetSurfaceBlendMode(atlas, SDL_BLENDMODE_NONE);
        SDL_Surface* scratch = nullptr;
        for (const std::shared_ptr<TSprite>& sprite : animation->mSprites)
            if (sprite->width > 0 && sprite->height > 0)
                animation->CutFrame(atlas, *sprite, scratch);
        SDL_FreeSurface(scratch);
        SDL_FreeSurface(atlas);
    }
    // Posted even when the atlas could not be loaded, as draw would otherwise wait for it for
    // good. It comes last because the loader must be done with the frames by then.
    SDL_SemPost(animation->mLoadFinished);
    return 0;
}

// Stores one frame's pixels, as a surface of its own when small or in mTiled when large. The
// scratch surface belongs to the caller, which passes the same one for each frame and frees it at
// the end.
void TSpriteAnimation::CutFrame(SDL_Surface* atlas, TSprite& sprite, SDL_Surface*& scratch)
{
    const SDL_PixelFormat* format = atlas->format;
    const bool tiled = TilesFrom(atlas) && sprite.width * sprite.height >= kivra_sdl2::TTiledPictures::kTiledPixels;
    if (!tiled)
    {
        SDL_Surface* frame = SDL_CreateRGBSurface(0, sprite.width, sprite.height, format->BitsPerPixel,
                                                  format->Rmask, format->Gmask, format->Bmask, format->Amask);
        if (!frame)
            return;
        SDL_Rect source{sprite.x, sprite.y, sprite.width, sprite.height};
        SDL_BlitSurface(atlas, &source, frame, nullptr);
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        sprite.surface = frame;
        return;
    }
    // A large frame only passes through on its way into the tiles: frames of one size share one
    // surface (a fresh one per frame cost a clearing and the first touch of every page, per frame).
    if (!scratch || scratch->w != sprite.width || scratch->h != sprite.height)
    {
        SDL_FreeSurface(scratch);
        scratch = SDL_CreateRGBSurfaceWithFormat(0, sprite.width, sprite.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!scratch)
            return;
        SDL_SetSurfaceBlendMode(scratch, SDL_BLENDMODE_NONE);
    }
    SDL_Rect source{sprite.x, sprite.y, sprite.width, sprite.height};
    SDL_Rect atlasArea{0, 0, atlas->w, atlas->h};
    SDL_Rect inside;
    // A frame that reaches past the atlas keeps clear pixels there, as a fresh surface had.
    if (!SDL_IntersectRect(&source, &atlasArea, &inside) || !SDL_RectEquals(&inside, &source))
        SDL_FillRect(scratch, nullptr, 0);
    SDL_BlitSurface(atlas, &source, scratch, nullptr);
    // The number returned is the frame's key in mTiled; a negative one means the frame was not
    // kept, and ShownFor then looks for an earlier one.
    sprite.tiled = mTiled->Add(scratch);
    sprite.leftOut = sprite.tiled < 0;
    if (sprite.leftOut)
        std::printf("TSpriteAnimation: frame %d of %s goes past the %zu bytes kept for large pictures: not kept, "
                    "the frame before it is shown in its place\n",
                    sprite.id, mFileName.c_str(), kivra_sdl2::TTiledPictures::Budget());
}

// Walks back over frames that were left out: if 4 and 5 were, asking for 5 gives 3. The result is
// null when the walk ends at a left-out frame 0 or when the index is out of range, so callers must
// check it.
TSprite* TSpriteAnimation::ShownFor(int frame) const
{
    if (frame < 0 || frame >= static_cast<int>(mSprites.size()))
        return nullptr;
    while (frame > 0 && mSprites[static_cast<size_t>(frame)] && mSprites[static_cast<size_t>(frame)]->leftOut)
        --frame;
    TSprite* sprite = mSprites[static_cast<size_t>(frame)].get();
    return sprite && !sprite->leftOut ? sprite : nullptr;
}

// Makes the textures at once on the calling thread, since slicing needs the renderer. No loader is
// started, so LoaderDone is true from the beginning.
void TSpriteAnimation::parsePNG(std::string spriteFilenamePNG)
{
    SDL_Texture* strip = MyUtils::LoadTexture(GetRenderer(), spriteFilenamePNG);
    if (!strip)
        return;
    for (int i = 0;; ++i)
    {
        SDL_Texture* frame = kivra_sdl2::TAppGuiModule::GetSlideFromImage(strip, mRect.w, mRect.h, i);
        // The number of frames is not given anywhere: the first slice that cannot be had ends the
        // strip.
        if (!frame)
            break;
        auto sprite = std::make_shared<TSprite>();
        sprite->id = i;
        sprite->width = sprite->original_width = mRect.w;
        sprite->height = sprite->original_height = mRect.h;
        sprite->texture = frame;
        mSprites.push_back(std::move(sprite));
        mOriginalWidth = mRect.w;
        mOriginalHeight = mRect.h;
    }
    SDL_DestroyTexture(strip);
    mBlendMode = "BLEND";
}

void TSpriteAnimation::JoinLoader()
{
    if (!mLoadThread)
        return;
    SDL_WaitThread(mLoadThread, nullptr);
    // A null thread tells LoaderDone and later joins that nothing is left to wait for, so the
    // semaphore need not be taken after a blocking join.
    mLoadThread = nullptr;
}

// Asks without blocking, so a frame of the program is not held up by a long load. Once the
// semaphore has been taken the thread is at its end and the join is short.
bool TSpriteAnimation::LoaderDone()
{
    if (!mLoadThread)
        return true;
    if (SDL_SemTryWait(mLoadFinished) != 0)
        return false;
    JoinLoader();
    return true;
}

void TSpriteAnimation::Advance()
{
    if (!LoaderDone())
        return;
    const Uint32 now = MyUtils::GetTicks();
    // Zero means the clock has not started. It starts at the first call after loading, so the
    // loading time does not skip frames, unless ResetAnimation was given a start time.
    if (mLastRefresh == 0)
        mLastRefresh = now;
    if (!FinishPlaying() && !mSprites.empty())
        StepClock(now);
}

void TSpriteAnimation::draw()
{
    kivra_sdl2::TTiledTexture::ReleaseUnshown(MyUtils::GetTicks(), kUnshownMs);
    if (!LoaderDone())
        return;
    if (FinishPlaying() || mSprites.empty())
    {
        mShownTiles.Release();
        return;
    }
    Advance();
    SDL_Rect rect = mDestRect;
    if (mpParent)
    {
        // Under a parent the position is worked out at each draw, so the animation follows when
        // the parent moves or the resize factor changes.
        rect.x = mpParent->getX() + static_cast<int>(mOrigPosX * mResizeFactorX);
        rect.y = mpParent->getY() + static_cast<int>(mOrigPosY * mResizeFactorY);
    }

    const int count = static_cast<int>(mSprites.size());
    SDL_Rect source;
    if (TSprite* sprite = ShownFor(mCurrentFrame))
        if (SDL_Texture* texture = TextureOf(*sprite, mShownTiles, &source))
            DrawSprite(*sprite, texture, source, rect);
    // Checked after the drawing, so that a last frame reached exactly has been drawn before it
    // counts as played.
    if (mAnimationMode == ONCE && mCurrentFrame >= count - 1)
        mPlayed = true;
    if (mHideAfterEnd && FinishPlaying())
        Hide();
}

void TSpriteAnimation::StepClock(Uint32 now)
{
    const Uint32 elapsed = now - mLastRefresh;
    // The fraction of a frame left over is carried in mBuffer: at 25 frames a second, 50 ms give
    // 1.25, so one step is taken and 0.25 is kept. Dropping it would slow the animation, or stop
    // it when draws come faster than frames.
    const float accumulated = mBuffer + static_cast<float>(elapsed) / 1000.0f * mRefreshRate;
    const int step = static_cast<int>(std::floor(accumulated));
    mBuffer = accumulated - static_cast<float>(step);
    mLastRefresh = now;
    if (step <= 0)
        return;

    // In this mode the frame walks to the one set by SetFrame, in either direction, and the
    // minimum stops it there: from 3 towards 5 with a step of 4 it moves by 2.
    if (mAnimationMode == NONE)
    {
        if (mCurrentFrame < mDestinationFrame)
            mCurrentFrame += std::min(step, mDestinationFrame - mCurrentFrame);
        else if (mCurrentFrame > mDestinationFrame)
            mCurrentFrame -= std::min(step, mCurrentFrame - mDestinationFrame);
        return;
    }
    const int count = static_cast<int>(mSprites.size());
    mCurrentFrame += step;
    if (mCurrentFrame >= count && !mPlayed)
    {
        mPlayed = true;
        // The first pass runs through all frames, whatever the loop bounds. With 10 frames and a
        // loop from 4 to 7, reaching 11 gives 7 + 1 = 8 here, and the wrap below makes it 4 + (8 -
        // 4) % 4 = 4.
        if (mAnimationMode == LOOP)
            mCurrentFrame = mLoopStopFrame + (mCurrentFrame - count);
    }
    const int loopLength = mLoopStopFrame - mLoopStartFrame + 1;
    if (mAnimationMode == LOOP && mPlayed && loopLength > 0)
        mCurrentFrame = mLoopStartFrame + (mCurrentFrame - mLoopStartFrame) % loopLength;
}

void TSpriteAnimation::onHide()
{
    mShownTiles.Release();
}

// Gives the frame's texture and, in source, the part of it to copy; null when the frame has no
// pixels. A tiled frame's texture lives in the holder passed as shown, so it is good only as long
// as that holder shows this frame; a small frame's texture stays with the sprite.
SDL_Texture* TSpriteAnimation::TextureOf(TSprite& sprite, kivra_sdl2::TTiledTexture& shown, SDL_Rect* source)
{
    if (sprite.tiled >= 0)
    {
        SDL_Texture* texture = shown.Show(GetRenderer(), *mTiled, sprite.tiled, MyUtils::GetTicks(), source);
        if (texture)
            SDL_SetTextureBlendMode(texture, BlendModeOf(mBlendMode));
        return texture;
    }
    if (sprite.surface && !sprite.texture)
    {
        kivra_sdl2::TProfiledStep step(GetRenderer(), "sprite frame made as a texture");
        sprite.texture = SDL_CreateTextureFromSurface(GetRenderer(), sprite.surface);
        if (sprite.texture)
            SDL_SetTextureBlendMode(sprite.texture, BlendModeOf(mBlendMode));
    }
    // The surface is given up only once a texture exists; after a failed creation it stays, and
    // the next call tries again.
    if (sprite.surface && sprite.texture)
    {
        SDL_FreeSurface(sprite.surface);
        sprite.surface = nullptr;
    }
    *source = SDL_Rect{0, 0, 0, 0};
    if (sprite.texture)
        SDL_QueryTexture(sprite.texture, nullptr, nullptr, &source->w, &source->h);
    return sprite.texture;
}

void TSpriteAnimation::DrawSprite(const TSprite& sprite, SDL_Texture* texture, const SDL_Rect& source, SDL_Rect rect)
{
    int x = rect.x, y = rect.y;
    if (rect.w < sprite.original_width)
        x -= (sprite.original_width - rect.w) / 2;
    if (rect.h < sprite.original_height)
        y -= (sprite.original_height - rect.h) / 2;
    if (mpParent)
    {
        // With a parent, draw has already scaled the position, so only the frame's offset is
        // scaled here. Without one both are scaled together: at 0.5, offset 10 and position 100
        // give 55.
        x += ScaledRound(mResizeFactorX, sprite.xoffset) + mDrawXOfset;
        y += ScaledRound(mResizeFactorY, sprite.yoffset) + mDrawYOfset;
    }
    else
    {
        x = ScaledRound(mResizeFactorX, sprite.xoffset + x) + mDrawXOfset;
        y = ScaledRound(mResizeFactorY, sprite.yoffset + y) + mDrawYOfset;
    }
    const SDL_Rect drawn{x, y, ScaledRound(mResizeFactorX, sprite.width), ScaledRound(mResizeFactorY, sprite.height)};
    // Set before each copy, because a texture shared through CopyData may still carry another
    // animation's alpha.
    if (mBlendMode != "NONE")
        SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(mAlpha & 0xFF));
    if (mAngle > 0.0)
    {
        // The frame turns about the middle of its bottom edge. A negative resize factor can make
        // the pivot negative; SDL then gets null and turns it about its centre.
        mRotPivot = SDL_Point{drawn.w / 2, drawn.h};
        const SDL_Point* pivot = (mRotPivot.x < 0 || mRotPivot.y < 0) ? nullptr : &mRotPivot;
        SDL_RenderCopyEx(GetRenderer(), texture, &source, &drawn, mAngle, pivot, SDL_FLIP_NONE);
    }
    else
        SDL_RenderCopy(GetRenderer(), texture, &source, &drawn);
}

void TSpriteAnimation::SetFrame(int frame, bool animate)
{
    JoinLoader();
    const int count = static_cast<int>(mSprites.size());
    // Clamped to the frames there are: 12 of 10 frames becomes 9. Without frames it is -1, which
    // ShownFor refuses.
    frame = count == 0 ? -1 : std::max(0, std::min(frame, count - 1));
    mDestinationFrame = frame;
    // When animating, only the destination changes, and StepClock walks to it in mode NONE; the
    // other modes do not look at the destination.
    if (!animate)
        mCurrentFrame = frame;
}

void TSpriteAnimation::SetFrame(float percentOfAnimation, bool animate)
{
    JoinLoader();
    const float last = static_cast<float>(static_cast<int>(mSprites.size()) - 1);
    // The value is a fraction from 0 to 1 of the way to the last frame: with 11 frames, 0.25 gives
    // 2.5, rounded to frame 3.
    SetFrame(static_cast<int>(std::round(last * percentOfAnimation)), animate);
}

// Draws one frame at its offset into a new layer of the original size, over the background colour.
// The layer is not kept here but handed to the caller. A frame without pixels leaves it just
// cleared.
SDL_Texture* TSpriteAnimation::GetFrame(int frame_id)
{
    JoinLoader();
    if (frame_id < 0 || frame_id >= static_cast<int>(mSprites.size()) || !mSprites[static_cast<size_t>(frame_id)])
        return nullptr;
    TSprite& sprite = *mSprites[static_cast<size_t>(frame_id)];
    SDL_Renderer* renderer = GetRenderer();
    SDL_Texture* layer =
        kivra_sdl2::TAppGuiModule::CreateLayer(nullptr, sprite.original_width, sprite.original_height, 1,
                                               mBackgroundColor.r, mBackgroundColor.g, mBackgroundColor.b, 32);
    if (!layer)
        return nullptr;
    kivra_sdl2::TRenderTargetGuard onLayer(renderer, layer);
    SDL_RenderClear(renderer);
    // A large frame is drawn through a texture of its own, gone once drawn.
    kivra_sdl2::TTiledTexture tiles;
    SDL_Rect source;
    if (SDL_Texture* texture = TextureOf(sprite, tiles, &source))
    {
        const SDL_Rect place{sprite.xoffset, sprite.yoffset, sprite.width, sprite.height};
        if (sprite.rotate)
            SDL_RenderCopyEx(renderer, texture, &source, &place, 90.0, nullptr, SDL_FLIP_NONE);
        else
            SDL_RenderCopy(renderer, texture, &source, &place);
    }
    return layer;
}

void TSpriteAnimation::CopyData(TSpriteAnimation* sprite)
{
    JoinLoader();
    if (!sprite || sprite == this)
        return;
    // The frames must be complete before they are shared.
    sprite->JoinLoader();
    mSprites = sprite->mSprites;
    // The frames' tile numbers are valid only in the store they were added to, so it has to come
    // along with them.
    mTiled = sprite->mTiled;
    mOriginalWidth = sprite->mOriginalWidth;
    mOriginalHeight = sprite->mOriginalHeight;
    mLoopStartFrame = sprite->mLoopStartFrame;
    mLoopStopFrame = sprite->mLoopStopFrame;
    mBlendMode = sprite->mBlendMode;
}

// The destination frame is kept, so in mode NONE the animation walks from frame 0 to it again. The
// resize factors go back to 1 as well.
void TSpriteAnimation::ResetAnimation()
{
    mCurrentFrame = 0;
    mLastRefresh = 0;
    mBuffer = 0.0f;
    mPlayed = false;
    mResizeFactorX = 1.0;
    mResizeFactorY = 1.0;
}

void TSpriteAnimation::ResetAnimation(Uint32 ticks)
{
    ResetAnimation();
    // Counts from the given time instead of the next Advance, so animations reset with the same
    // ticks start in step.
    mLastRefresh = ticks;
}

// Draws the given frame without touching the clock or the current frame. Unlike draw it waits for
// the loader, and it draws nothing for a frame that was left out.
void TSpriteAnimation::drawFrame(int frame_id, SDL_Rect destRect)
{
    if (!mVisible)
        return;
    JoinLoader();
    if (frame_id < 0 || frame_id >= static_cast<int>(mSprites.size()))
        return;
    TSprite& sprite = *mSprites[static_cast<size_t>(frame_id)];
    SDL_Rect source;
    if (SDL_Texture* texture = TextureOf(sprite, mShownTiles, &source))
        DrawSprite(sprite, texture, source, destRect);
}

void TSpriteAnimation::SetOffset(int x, int y)
{
    mDrawXOfset = x;
    mDrawYOfset = y;
}

void TSpriteAnimation::SetResizeFactor(double factorX, double factorY)
{
    mResizeFactorX = factorX;
    mResizeFactorY = factorY;
}

void TSpriteAnimation::SetPos(int x, int y)
{
    setX(x);
    setY(y);
    mRect.x = x;
    mRect.y = y;
}

// Only this animation's list is turned; others sharing the frames keep their order. The current
// frame and the loop bounds are positions, so they now point at different frames.
void TSpriteAnimation::ReverseOrder()
{
    JoinLoader();
    std::reverse(mSprites.begin(), mSprites.end());
}

void TSpriteAnimation::SetLoopStartFrame(int frame)
{
    mLoopStartFrame = frame;
}

// The frame is included in the loop. It is not checked against the number of frames, and CopyData
// replaces it.
void TSpriteAnimation::SetLoopStopFrame(int frame)
{
    mLoopStopFrame = frame;
}
