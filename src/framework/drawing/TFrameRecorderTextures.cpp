// What the frame recorder knows of textures: the version of their pixels, and where their visible
// pixels lie (uploads, pictures made from surfaces, drawing into them).

#include "TFrameRecorder.h"
#include "TDrawBatches.h"
#include "TFrameRecorderSdl.h"

namespace kivra_sdl2
{

namespace
{

// A failed query counts as no alpha, so the callers then leave the texture's extent alone.
bool HasAlpha(SDL_Texture* texture)
{
    Uint32 format = 0;
    return SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) == 0 && SDL_ISPIXELFORMAT_ALPHA(format);
}

// If the query fails, the sizes stay 0 and the result is an extent of 0 by 0.
TTextureExtent WholeOf(SDL_Texture* texture)
{
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    return TTextureExtent::Whole(w, h);
}

// The copy as the renderer draws it into a target of that size; false when it draws nothing.
bool ShapeOf(const TFrameRecorder::DrawCall& call, int targetW, int targetH, TCopyShape* shape)
{
    // The call's extent must be filled in before this, since its w and h stand for the texture's
    // size. A source reaching outside is cut while the destination keeps its size: with a texture
    // 100 wide, a source at x 80 and 40 wide becomes 20 wide, stretched over the same destination.
    const SDL_Rect texels{0, 0, call.extent.w, call.extent.h};
    shape->source = texels;
    if (call.hasSource && !SDL_IntersectRect(&call.source, &texels, &shape->source))
        return false;
    shape->destination = call.hasDestination ? call.destination : SDL_Rect{0, 0, targetW, targetH};
    const SDL_Rect& d = shape->destination;
    shape->angle = call.kind == TFrameRecorder::DrawCall::COPY_EX ? call.angle : 0.0;
    // A given centre is relative to the destination's corner, so it is moved into target
    // coordinates. Without one the middle is taken, halves kept: a destination of 5 by 4 at 10,20
    // turns about 12.5,22.
    shape->center = call.hasCenter ? SDL_FPoint{float(d.x + call.center.x), float(d.y + call.center.y)}
                                   : SDL_FPoint{float(d.x + d.w / 2.0), float(d.y + d.h / 2.0)};
    shape->flip = call.kind == TFrameRecorder::DrawCall::COPY_EX ? call.flip : SDL_FLIP_NONE;
    // In these two modes a fully transparent texel leaves the target as it was, so the copy can be
    // confined to the visible part. Other modes can change the target even there.
    shape->blends = call.blend == SDL_BLENDMODE_BLEND || call.blend == SDL_BLENDMODE_ADD;
    return true;
}

} // namespace

// The extents are counted in the target's own pixels, so a moved viewport or a scale other than
// exactly 1 would put a copy's reach in the wrong place.
bool TFrameRecorder::DrawsOneToOne(SDL_Renderer* renderer, int w, int h)
{
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    float scaleX = 0.0f, scaleY = 0.0f;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    const SDL_Rect all{0, 0, w, h};
    return SDL_RectEquals(&viewport, &all) && scaleX == 1.0f && scaleY == 1.0f;
}

// Versions come from one counter for all textures, so a number is not given out twice. The print
// described the old pixels and goes; the extent stays, and is for the caller to set or forget.
void TFrameRecorder::Bump(SDL_Texture* texture)
{
    std::lock_guard<std::mutex> lock(mVersionsLock);
    TextureRecord& record = mTextures[texture];
    record.version = mNextVersion++;
    record.print.reset();
}

TTextureExtent TFrameRecorder::ExtentOf(SDL_Texture* texture)
{
    {
        std::lock_guard<std::mutex> lock(mVersionsLock);
        auto found = mTextures.find(texture);
        if (found != mTextures.end() && found->second.known)
            return found->second.extent;
    }
    // The whole texture is the cautious answer for an unknown extent; it is not stored, so the
    // record stays unknown.
    return WholeOf(texture);
}

void TFrameRecorder::TakeWhatTextureHolds(SDL_Texture* texture, DrawCall* call)
{
    bool known = false;
    {
        // Version, extent and print are read under one lock so that they describe the same state.
        // Version 0 means not numbered yet; the number given here stays until the pixels change.
        std::lock_guard<std::mutex> lock(mVersionsLock);
        TextureRecord& record = mTextures[texture];
        if (record.version == 0)
            record.version = mNextVersion++;
        call->version = record.version;
        known = record.known;
        if (known)
            call->extent = record.extent;
        call->print = record.print;
    }
    if (!known)
        call->extent = WholeOf(texture);
}

// Leaves the version alone: a change of pixels has to be told through Bump as well.
void TFrameRecorder::SetExtent(SDL_Texture* texture, const TTextureExtent& extent)
{
    std::lock_guard<std::mutex> lock(mVersionsLock);
    TextureRecord& record = mTextures[texture];
    record.known = true;
    record.extent = extent;
}

// Makes ExtentOf fall back to the whole texture. A null texture, the window as target, has no
// record.
void TFrameRecorder::Forget(SDL_Texture* texture)
{
    if (!texture)
        return;
    std::lock_guard<std::mutex> lock(mVersionsLock);
    auto found = mTextures.find(texture);
    if (found != mTextures.end())
        found->second.known = false;
}

void TFrameRecorder::TargetSet(SDL_Renderer* renderer, SDL_Texture* texture)
{
    // Read after the target was set, so the pair holds both what the program asked for and what
    // SDL really draws into.
    SDL_Texture* drawn = __real_SDL_GetRenderTarget(renderer);
    std::lock_guard<std::mutex> lock(mVersionsLock);
    mProgramTargets[renderer] = ProgramTarget{texture, drawn};
}

SDL_Texture* TFrameRecorder::TargetOf(SDL_Renderer* renderer) const
{
    SDL_Texture* drawn = renderer ? __real_SDL_GetRenderTarget(renderer) : nullptr;
    if (!drawn)
        return nullptr;
    std::lock_guard<std::mutex> lock(mVersionsLock);
    // The pair counts only while SDL still has its drawn texture bound. If the program set P and
    // SDL holds D, the answer is P; once the recorder binds R, it is R.
    auto found = mProgramTargets.find(renderer);
    // (The recorder draws into textures of its own in between, and puts the program's back.)
    const bool set = found != mProgramTargets.end() && found->second.program && found->second.drawn == drawn;
    return set ? found->second.program : drawn;
}

void TFrameRecorder::TextureMade(SDL_Texture* texture, SDL_Surface* surface)
{
    // Comes first because it drops the print, which would otherwise lose the one stored below.
    Bump(texture);
    // A colour key becomes transparency in the texture: left as unknown.
    if (!surface || SDL_HasColorKey(surface))
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const Uint32 format = surface->format->format;
    if (HasAlpha(texture))
        SetExtent(texture, TTextureExtent::OfPixels(surface->pixels, surface->pitch, format, surface->w, surface->h));
    // Large pictures get their tiles' prints (a picture of the same size may take their place).
    if (surface->format->BytesPerPixel == 4 && surface->w * surface->h >= kPrintedPixels)
    {
        // Built before the lock is taken, since it works through a large picture and would hold up
        // other threads.
        auto print = std::make_shared<const TTilePrint>(
            TTilePrint::Of(surface->pixels, surface->pitch, format, surface->w, surface->h));
        std::lock_guard<std::mutex> lock(mVersionsLock);
        mTextures[texture].print = std::move(print);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

void TFrameRecorder::Holds(SDL_Texture* texture, const TTextureExtent& extent, std::shared_ptr<const TTilePrint> print)
{
    int w = 0, h = 0;
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0)
        return;
    std::lock_guard<std::mutex> lock(mVersionsLock);
    TextureRecord& record = mTextures[texture];
    // A version already given is kept, so this alone does not mark the pixels as changed. A null
    // print replaces the old one too.
    if (record.version == 0)
        record.version = mNextVersion++;
    record.known = true;
    record.extent = extent.AtCornerOf(w, h);
    record.print = std::move(print);
}

void TFrameRecorder::AfterUpload(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    if (!texture || !HasAlpha(texture))
        return;
    Uint32 format = 0;
    int w = 0, h = 0;
    SDL_QueryTexture(texture, &format, nullptr, &w, &h);
    const SDL_Rect all{0, 0, w, h};
    // A full upload is measured afresh, so the extent can shrink.
    if (!rect || SDL_RectEquals(rect, &all))
    {
        SetExtent(texture, TTextureExtent::OfPixels(pixels, pitch, format, w, h));
        return;
    }
    // Part of the texture: what it held before, and that part.
    TTextureExtent extent = ExtentOf(texture);
    // The part counts as visible without a look at its pixels, so a transparent upload does not
    // make the extent smaller.
    extent.Add(*rect);
    SetExtent(texture, extent);
}

void TFrameRecorder::AfterDraw(SDL_Renderer* renderer, const DrawCall* call)
{
    SDL_Texture* target = TargetOf(renderer);
    if (!target || !HasAlpha(target))
        return;
    const TTextureExtent before = ExtentOf(target);
    const int w = before.w, h = before.h;
    // A null call stands for drawing whose place is not known.
    if (!call || !DrawsOneToOne(renderer, w, h))
    {
        Forget(target);
        return;
    }
    if (call->kind == DrawCall::CLEAR)
    {
        // A clear fills the whole texture with the draw colour.
        SetExtent(target, call->a == 0 ? TTextureExtent::None(w, h) : TTextureExtent::Whole(w, h));
        return;
    }
    TCopyShape shape;
    // When the shape draws nothing, the extent stays as it was. Dividing by 2.0 keeps the half
    // pixel in the target's middle: 101 wide gives 50.5.
    if (ShapeOf(*call, w, h, &shape))
        AddReach(target, before, ReachOf(shape, call->extent, SDL_FPoint{float(w / 2.0), float(h / 2.0)}));
}

void TFrameRecorder::AddReach(SDL_Texture* target, TTextureExtent extent, const TCopyReach& reach)
{
    if (reach.nothing)
        return;
    extent.Add(reach.box, reach.farthest);
    SetExtent(target, extent);
}

void TFrameRecorder::DrawLater(SDL_Renderer* renderer, SDL_Texture* texture, std::function<void()> draw)
{
    if (!texture || !draw)
        return;
    // This and Forget run before the lock, because Forget takes the same mutex, which can't be
    // locked twice by one thread.
    BeforePixelsChange(texture);
    Forget(texture);
    std::lock_guard<std::mutex> lock(mVersionsLock);
    // A second drawing for the same texture replaces the first, which then never runs.
    mWaiting[texture] = Waiting{renderer, std::move(draw)};
    mWaitingCount = mWaiting.size();
}

bool TFrameRecorder::DrawWaiting(SDL_Texture* texture)
{
    // The atomic count spares the lock on the usual path, when nothing waits.
    if (!texture || mWaitingCount.load() == 0)
        return false;
    Waiting waiting;
    ProgramTarget programTarget;
    {
        std::lock_guard<std::mutex> lock(mVersionsLock);
        auto found = mWaiting.find(texture);
        if (found == mWaiting.end())
            return false;
        // The entry is taken out before it runs, so a drawing that uses its own texture does not
        // start itself again. It runs outside the lock, as the calls it makes can need it.
        waiting = std::move(found->second);
        mWaiting.erase(found);
        mWaitingCount = mWaiting.size();
        auto set = mProgramTargets.find(waiting.renderer);
        if (set != mProgramTargets.end())
            programTarget = set->second;
    }
    // What was handed to the rasteriser for the target goes first.
    Batches().Submit(waiting.renderer);
    // Kept and put back because one waiting drawing can set off another.
    SDL_Texture* const outer = mDrawingWaiting;
    mDrawingWaiting = texture;
    waiting.draw();
    mDrawingWaiting = outer;
    // The target the program set stays the one it set (the recorder may be drawing into its own).
    std::lock_guard<std::mutex> lock(mVersionsLock);
    if (programTarget.program || programTarget.drawn)
        mProgramTargets[waiting.renderer] = programTarget;
    return true;
}

int TFrameRecorder::DrawCopy(SDL_Renderer* renderer, const DrawCall& call)
{
    // The source's waiting drawing has to run first, or the copy would read old pixels.
    DrawWaiting(call.texture);
    Batches().BeforeCopy(renderer, TDrawBatches::IsPlainCopy(call.texture, call.angle, call.flip));
    SDL_Texture* target = TargetOf(renderer);
    int w = 0, h = 0;
    if (target)
        SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    TCopyShape shape;
    // The window, a scaled or moved view, an empty source and the other blend modes take the plain
    // path, and AfterDraw works out what the target holds.
    if (!target || !DrawsOneToOne(renderer, w, h) || !ShapeOf(call, w, h, &shape) || !shape.blends)
    {
        const int result = RunCopy(renderer, call);
        AfterDraw(renderer, &call);
        return result;
    }
    // Blended into a texture (a layer being built): clipped to where the copy can change pixels.
    const TCopyReach reach = ReachOf(shape, call.extent, SDL_FPoint{float(w / 2.0), float(h / 2.0)});
    const bool clipped = SDL_RenderIsClipEnabled(renderer);
    SDL_Rect clip{0, 0, w, h};
    if (clipped)
        SDL_RenderGetClipRect(renderer, &clip);
    SDL_Rect part;
    // No pixel could change, so the copy is skipped and reported as SDL's success, 0.
    if (reach.nothing || !SDL_IntersectRect(&clip, &reach.box, &part))
        return 0;
    // With a program clip of 0,0,100,100 and a reach of 80,80,50,50, only 80,80,20,20 is drawn.
    // The __real_ call keeps this passing clip from the recorder, and the program's own is put
    // back after the copy.
    __real_SDL_RenderSetClipRect(renderer, &part);
    const int result = RunCopy(renderer, call);
    __real_SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
    // Adds the full reach, not the clipped part: too large an extent costs some drawing, too small
    // a one would lose pixels.
    if (HasAlpha(target))
        AddReach(target, ExtentOf(target), reach);
    return result;
}

// Needs the call's extent filled in already, as TakeWhatTextureHolds does.
void TFrameRecorder::Reach(DrawCall* call, int targetW, int targetH) const
{
    TCopyShape shape;
    if (!ShapeOf(*call, targetW, targetH, &shape))
    {
        call->reachesNothing = true;
        return;
    }
    const TCopyReach reach = ReachOf(shape, call->extent, SDL_FPoint{0.0f, 0.0f});
    call->reachesNothing = reach.nothing;
    call->reach = reach.box;
    call->reachHole = reach.hole;
    call->reachCircle = reach.circle;
    call->coverCount = 0;
    if (reach.nothing)
        return;
    SDL_Rect covers[TTextureExtent::kMostSolids];
    const int count = CoverOf(shape, call->extent, call->blend, call->a, HasAlpha(call->texture), covers);
    const SDL_Rect target{0, 0, targetW, targetH};
    // The count moves on only when something is left inside the target, so an empty result is
    // overwritten by the next: of three covers with the second outside, slots 0 and 1 are filled.
    for (int k = 0; k < count; ++k)
        if (SDL_IntersectRect(&covers[k], &target, &call->covers[call->coverCount]))
            ++call->coverCount;
}

} // namespace kivra_sdl2
