#include "TFrameRecorder.h"
#include "TDrawBatches.h"
#include "TDrawProfile.h"
#include "TFrameRecorderSdl.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kivra_sdl2
{

namespace
{

// A texture's modulation and modes, to put back after the kept calls ran with theirs.
struct TextureState
{
    SDL_Texture* texture;
    Uint8 r, g, b, a;
    SDL_BlendMode blend;
    SDL_ScaleMode scale;
};

TextureState StateOf(SDL_Texture* texture)
{
    TextureState state{texture, 255, 255, 255, 255, SDL_BLENDMODE_NONE, SDL_ScaleModeNearest};
    SDL_GetTextureColorMod(texture, &state.r, &state.g, &state.b);
    SDL_GetTextureAlphaMod(texture, &state.a);
    SDL_GetTextureBlendMode(texture, &state.blend);
    SDL_GetTextureScaleMode(texture, &state.scale);
    return state;
}

void Apply(const TextureState& state)
{
    SDL_SetTextureColorMod(state.texture, state.r, state.g, state.b);
    SDL_SetTextureAlphaMod(state.texture, state.a);
    SDL_SetTextureBlendMode(state.texture, state.blend);
    SDL_SetTextureScaleMode(state.texture, state.scale);
}

bool SameRect(bool hasA, const SDL_Rect& a, bool hasB, const SDL_Rect& b)
{
    return hasA == hasB && (!hasA || (a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h));
}

int64_t AreaOf(const SDL_Rect& r)
{
    return static_cast<int64_t>(r.w) * r.h;
}

// Fewer unchanged first calls than this are drawn again rather than kept in an underlay.
const size_t kMinUnderlayCalls = 2;

// Whether every pixel of `box` lies within the circle.
bool InsideCircle(const SDL_Rect& box, const TReachCircle& circle)
{
    if (circle.radius <= 0.0)
        return false;
    const double dx = std::max(std::abs(box.x - circle.middle.x), std::abs(box.x + box.w - circle.middle.x));
    const double dy = std::max(std::abs(box.y - circle.middle.y), std::abs(box.y + box.h - circle.middle.y));
    return std::hypot(dx, dy) <= circle.radius;
}

// The circle of two areas joined: kept when both have it, or when one lies within the other's.
TReachCircle JointCircle(const TFrameRecorder::Area& a, const TFrameRecorder::Area& b)
{
    const TReachCircle& c = a.circle;
    const TReachCircle& d = b.circle;
    if (c.radius > 0.0 && c.radius == d.radius && c.middle.x == d.middle.x && c.middle.y == d.middle.y)
        return c;
    if (InsideCircle(b.box, c))
        return c;
    if (InsideCircle(a.box, d))
        return d;
    return TReachCircle{};
}

TFrameRecorder::Area Joint(const TFrameRecorder::Area& a, const TFrameRecorder::Area& b)
{
    SDL_Rect joint;
    SDL_UnionRect(&a.box, &b.box, &joint);
    return TFrameRecorder::Area{joint, JointCircle(a, b)};
}

// The pixels the joint rectangle of two areas holds beyond the two.
int64_t JointExcess(const TFrameRecorder::Area& a, const TFrameRecorder::Area& b)
{
    SDL_Rect joint;
    SDL_UnionRect(&a.box, &b.box, &joint);
    return AreaOf(joint) - AreaOf(a.box) - AreaOf(b.box);
}

// Adds an area to the changed ones. Areas whose joint rectangle is hardly larger than the two
// together (a quarter more at most, and no more than kMostJoinedExcess pixels) are joined: each area
// costs one more run of the frame's calls, each pixel more a draw of every copy there. Beyond
// kMostAreas the two whose joint rectangle adds the fewest pixels are joined, until the areas are
// few enough: many small changes far apart (the tiles of an animation's frame, a counter's digit, a
// video picture) stay apart rather than becoming the one rectangle around them all.
void AddArea(std::vector<TFrameRecorder::Area>* areas, TFrameRecorder::Area more, const SDL_Rect& within)
{
    if (!SDL_IntersectRect(&more.box, &within, &more.box))
        return;
    for (size_t i = 0; i < areas->size();)
    {
        const TFrameRecorder::Area& area = (*areas)[i];
        const int64_t excess = JointExcess(area, more);
        if (excess * 4 <= AreaOf(area.box) + AreaOf(more.box) && excess <= TFrameRecorder::kMostJoinedExcess)
        {
            more = Joint(area, more);
            areas->erase(areas->begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
            continue;
        }
        ++i;
    }
    if (areas->size() < TFrameRecorder::kMostAreas)
    {
        areas->push_back(more);
        return;
    }
    // One too many: the cheapest pair is joined (the new area with one of the others, or two others),
    // and the joint added again, as it may now overlap another area.
    areas->push_back(more);
    size_t first = 0, second = 1;
    int64_t fewest = JointExcess((*areas)[0], (*areas)[1]);
    for (size_t i = 0; i < areas->size(); ++i)
        for (size_t k = i + 1; k < areas->size(); ++k)
        {
            const int64_t excess = JointExcess((*areas)[i], (*areas)[k]);
            if (excess < fewest)
            {
                fewest = excess;
                first = i;
                second = k;
            }
        }
    const TFrameRecorder::Area joint = Joint((*areas)[first], (*areas)[second]);
    areas->erase(areas->begin() + static_cast<std::ptrdiff_t>(second));
    areas->erase(areas->begin() + static_cast<std::ptrdiff_t>(first));
    AddArea(areas, joint, within);
}

// Where a picture replaced by another of the same size and format, copied one to one at the same place
// in the same way and from within the picture, differs from it (a pixel more each way); false, with
// nothing found, for any other two copies.
bool PlacesThatDiffer(const TFrameRecorder::DrawCall& now, const TFrameRecorder::DrawCall& before,
                      std::vector<SDL_Rect>* places)
{
    if (now.kind != TFrameRecorder::DrawCall::COPY || before.kind != TFrameRecorder::DrawCall::COPY || !now.print ||
        !before.print || !now.print->Comparable(*before.print) ||
        std::tie(now.r, now.g, now.b, now.a, now.blend, now.scale) !=
            std::tie(before.r, before.g, before.b, before.a, before.blend, before.scale) ||
        !SameRect(now.hasSource, now.source, before.hasSource, before.source) ||
        !SameRect(true, now.destination, true, before.destination))
        return false;
    // The picture the prints are of takes the texture's top-left corner (a texture may be larger).
    const SDL_Rect whole{0, 0, now.print->w, now.print->h};
    const SDL_Rect source = now.hasSource ? now.source : SDL_Rect{0, 0, now.extent.w, now.extent.h};
    SDL_Rect inside;
    if (source.w != now.destination.w || source.h != now.destination.h ||
        !SDL_IntersectRect(&source, &whole, &inside) || !SDL_RectEquals(&inside, &source))
        return false;
    for (const SDL_Rect& tiles : now.print->Differences(*before.print))
    {
        SDL_Rect part;
        if (SDL_IntersectRect(&tiles, &source, &part))
            places->push_back(SDL_Rect{part.x - source.x + now.destination.x - 1,
                                       part.y - source.y + now.destination.y - 1, part.w + 2, part.h + 2});
    }
    return true;
}

// A call's cover, with the call's place in its frame.
struct IndexedCover
{
    size_t index;
    SDL_Rect rect;
};

std::vector<IndexedCover> CoversOf(const std::vector<TFrameRecorder::DrawCall>& calls, size_t first, size_t end)
{
    std::vector<IndexedCover> covers;
    for (size_t i = first; i < end; ++i)
        for (int k = 0; k < calls[i].coverCount; ++k)
            covers.push_back(IndexedCover{i, calls[i].covers[k]});
    return covers;
}

// The covers of the calls after the one at `index`.
std::vector<IndexedCover>::const_iterator CoversAfter(size_t index, const std::vector<IndexedCover>& covers)
{
    return std::upper_bound(covers.begin(), covers.end(), index,
                            [](size_t i, const IndexedCover& cover) { return i < cover.index; });
}

// A part that falls into more pieces than this is left whole.
const size_t kMostUncoveredPieces = 16;

// Cuts `hole` out of the pieces (each falls into at most four); false, with the pieces as they were,
// when they would become more than kMostUncoveredPieces.
bool CutOut(std::vector<SDL_Rect>* pieces, const SDL_Rect& hole)
{
    std::vector<SDL_Rect> next;
    for (const SDL_Rect& piece : *pieces)
        for (const SDL_Rect& around : AroundHole(piece, hole))
            next.push_back(around);
    if (next.size() > kMostUncoveredPieces)
        return false;
    pieces->swap(next);
    return true;
}

// `part` without what the calls after the one at `index` cover: pixels they set whatever lies
// beneath, so that nothing drawn there before them shows.
std::vector<SDL_Rect> Uncovered(const SDL_Rect& part, size_t index, const std::vector<IndexedCover>& covers)
{
    std::vector<SDL_Rect> pieces{part};
    for (auto cover = CoversAfter(index, covers); cover != covers.end() && !pieces.empty(); ++cover)
        if (!CutOut(&pieces, cover->rect))
            return {part};
    return pieces;
}

// A draw spares fewer pixels than this by being split: another draw costs more than they do.
const int64_t kLeastSparedPixels = 16384;

// The pieces of `part` a call is drawn in: what later calls leave uncovered of it (see Uncovered),
// when that spares enough pixels, else the part whole.
std::vector<SDL_Rect> PiecesToDraw(const SDL_Rect& part, size_t index, const std::vector<IndexedCover>& covers)
{
    std::vector<SDL_Rect> pieces = Uncovered(part, index, covers);
    int64_t left = 0;
    for (const SDL_Rect& piece : pieces)
        left += AreaOf(piece);
    if (AreaOf(part) - left < kLeastSparedPixels)
        return {part};
    return pieces;
}

// False when the calls after the one at `index` cover all of `part`; with `mayNarrow`, a part that a
// cover leaves one rectangle of becomes that rectangle.
bool LeftUncovered(SDL_Rect* part, size_t index, const std::vector<IndexedCover>& covers, bool mayNarrow)
{
    for (auto cover = CoversAfter(index, covers); cover != covers.end(); ++cover)
    {
        SDL_Rect inner;
        if (!SDL_IntersectRect(part, &cover->rect, &inner))
            continue;
        if (SDL_RectEquals(&inner, part))
            return false;
        if (!mayNarrow)
            continue;
        // One rectangle is left when the cover spans the part one way from one of its edges.
        const int partRight = part->x + part->w, partBottom = part->y + part->h;
        const int innerRight = inner.x + inner.w, innerBottom = inner.y + inner.h;
        if (inner.w == part->w && inner.y == part->y)
            *part = SDL_Rect{part->x, innerBottom, part->w, partBottom - innerBottom};
        else if (inner.w == part->w && innerBottom == partBottom)
            *part = SDL_Rect{part->x, part->y, part->w, inner.y - part->y};
        else if (inner.h == part->h && inner.x == part->x)
            *part = SDL_Rect{innerRight, part->y, partRight - innerRight, part->h};
        else if (inner.h == part->h && innerRight == partRight)
            *part = SDL_Rect{part->x, part->y, inner.x - part->x, part->h};
    }
    return true;
}

} // namespace

bool TFrameRecorder::DrawCall::operator==(const DrawCall& other) const
{
    return std::tie(kind, texture, version, angle, flip, r, g, b, a, blend, scale) ==
               std::tie(other.kind, other.texture, other.version, other.angle, other.flip, other.r, other.g,
                        other.b, other.a, other.blend, other.scale) &&
           SameRect(hasSource, source, other.hasSource, other.source) &&
           SameRect(hasDestination, destination, other.hasDestination, other.destination) &&
           hasCenter == other.hasCenter && (!hasCenter || (center.x == other.center.x && center.y == other.center.y));
}

TFrameRecorder& TFrameRecorder::Instance()
{
    static TFrameRecorder recorder;
    return recorder;
}

void TFrameRecorder::Begin(SDL_Renderer* renderer, SDL_Texture* target)
{
    if (renderer != mRenderer || target != mTarget)
    {
        mRedrawNext = true;
        DropUnderlay(renderer == mRenderer);
    }
    mRenderer = renderer;
    mTarget = target;
    if (mTarget)
        SDL_QueryTexture(mTarget, nullptr, nullptr, &mTargetW, &mTargetH);
    else
        SDL_GetRendererOutputSize(mRenderer, &mTargetW, &mTargetH);
    mThread = std::this_thread::get_id();
    mCalls.clear();
    mRun = 0;
    mDrawn = false;
    mRecording = true;
}

bool TFrameRecorder::Finish()
{
    if (!mRecording)
        return false;
    mRecording = false;
    bool changed = true;
    mUnderlaid = 0;
    std::vector<Area> areas;
    if (mDrawn || mRedrawNext || !Damage(&areas) || (!areas.empty() && mRun > 0))
    {
        // (Calls that ran early, for a read, ran everywhere: the rest must too.)
        RunKept();
        mChangedAreas.clear();
    }
    else if (!areas.empty())
    {
        RunKeptIn(areas);
        mChangedAreas.clear();
        for (const Area& area : areas)
            mChangedAreas.push_back(area.box);
    }
    else
    {
        // The same picture; calls that ran early redrew part of it, the rest completes it.
        if (mRun > 0)
            RunKept();
        changed = false;
    }
    mPrevious.swap(mCalls);
    mCalls.clear();
    mRun = 0;
    mDrawn = false;
    mRedrawNext = false;
    return changed;
}

void TFrameRecorder::RedrawNext()
{
    mRedrawNext = true;
}

TDrawBatches& TFrameRecorder::Batches()
{
    thread_local TDrawBatches batches;
    return batches;
}

bool TFrameRecorder::RecordingHere() const
{
    return mRecording && mThread == std::this_thread::get_id();
}

bool TFrameRecorder::Keeps(SDL_Renderer* renderer) const
{
    return RecordingHere() && renderer == mRenderer && TargetOf(renderer) == mTarget;
}

void TFrameRecorder::Keep(const DrawCall& call)
{
    mCalls.push_back(call);
    if (call.kind != DrawCall::CLEAR)
        Reach(&mCalls.back(), mTargetW, mTargetH);
}

TFrameRecorder::DrawCall TFrameRecorder::CopyCall(DrawCall::Kind kind, SDL_Texture* texture, const SDL_Rect* source,
                                                  const SDL_Rect* destination)
{
    DrawCall call;
    call.kind = kind;
    call.texture = texture;
    TakeWhatTextureHolds(texture, &call);
    call.hasSource = source != nullptr;
    call.hasDestination = destination != nullptr;
    if (source)
        call.source = *source;
    if (destination)
        call.destination = *destination;
    const TextureState state = StateOf(texture);
    call.r = state.r;
    call.g = state.g;
    call.b = state.b;
    call.a = state.a;
    call.blend = state.blend;
    call.scale = state.scale;
    return call;
}

TFrameRecorder::DrawCall TFrameRecorder::ClearCall(SDL_Renderer* renderer)
{
    DrawCall call;
    call.kind = DrawCall::CLEAR;
    SDL_GetRenderDrawColor(renderer, &call.r, &call.g, &call.b, &call.a);
    return call;
}

void TFrameRecorder::BeforeOtherCall(SDL_Renderer* renderer, Effect effect)
{
    if (renderer != mRenderer || !renderer)
        return;
    SDL_Texture* target = TargetOf(renderer);
    // Viewport, clip rectangle and scale are kept apart for the window and for textures (all textures
    // share one set): a change while the window is the target does not touch how a texture is drawn.
    // Drawing that waited (DrawLater) may clip its own drawing: SDL sets the clip rectangle of a texture
    // anew whenever the target changes, and that drawing sets its target and puts the one it found back.
    const bool touchesTarget = effect == Effect::CHANGES_STATE
                                   ? (target == nullptr) == (mTarget == nullptr) && !(target && target == mDrawingWaiting)
                                   : target == mTarget;
    if (touchesTarget && RecordingHere())
    {
        // The call comes after the kept calls. A read sees them; anything else leaves the frame
        // holding something they do not describe.
        if (effect == Effect::READS)
            RunKept();
        else
            DrawNow();
    }
    else if (touchesTarget && !mRecording && effect != Effect::READS)
    {
        mRedrawNext = true;
    }
    if (effect == Effect::DRAWS && target && target != mTarget && target != mDrawingWaiting)
        Bump(target);
}

bool TFrameRecorder::Damage(std::vector<Area>* areas) const
{
    if (mCalls.size() != mPrevious.size())
        return false;
    const SDL_Rect whole{0, 0, mTargetW, mTargetH};
    // What a later call covers now shows the same as before wherever that call is the same, and
    // where it is not, that call's own places count.
    const std::vector<IndexedCover> covers = CoversOf(mCalls, 0, mCalls.size());
    auto add = [&](const SDL_Rect& part, size_t index, const TReachCircle& circle) {
        for (const SDL_Rect& piece : Uncovered(part, index, covers))
            AddArea(areas, Area{piece, circle}, whole);
    };
    for (size_t i = 0; i < mCalls.size(); ++i)
    {
        const DrawCall& now = mCalls[i];
        const DrawCall& before = mPrevious[i];
        if (now == before)
            continue;
        // A clear or a copy over the whole target changes everything.
        for (const DrawCall* call : {&now, &before})
            if (call->kind == DrawCall::CLEAR || !call->hasDestination)
                return false;
        // A picture replaced by one of its size changes its place only where the two differ; any other
        // copy, wherever it can draw, before and now.
        std::vector<SDL_Rect> places;
        const bool inPlaces = PlacesThatDiffer(now, before, &places);
        for (const DrawCall* call : {&now, &before})
        {
            if (call->reachesNothing)
                continue;
            if (!inPlaces)
                add(call->reach, i, call->reachCircle);
            for (const SDL_Rect& place : places)
            {
                SDL_Rect part;
                if (SDL_IntersectRect(&place, &call->reach, &part))
                    add(part, i, call->reachCircle);
            }
        }
    }
    return true;
}

bool TFrameRecorder::UsesTexture(SDL_Texture* texture) const
{
    return std::any_of(mCalls.begin() + static_cast<std::ptrdiff_t>(mRun), mCalls.end(),
                       [texture](const DrawCall& call) { return call.texture == texture; });
}

void TFrameRecorder::BeforeTextureChange(SDL_Texture* texture)
{
    DrawWaiting(texture);
    BeforePixelsChange(texture);
    Forget(texture);
}

void TFrameRecorder::BeforeTargetChange(SDL_Texture* texture)
{
    if (texture == mTarget)
        return;
    DrawWaiting(texture);
    BeforePixelsChange(texture);
}

void TFrameRecorder::BeforePixelsChange(SDL_Texture* texture)
{
    // (The drawing that waited for it gives it the pixels its version already stands for.)
    if (!texture || texture == mDrawingWaiting)
        return;
    if (RecordingHere() && UsesTexture(texture))
        DrawNow();
    if (texture == mTarget && !mRecording)
        mRedrawNext = true;
    Bump(texture);
}

void TFrameRecorder::TextureDestroyed(SDL_Texture* texture)
{
    if (!texture)
        return;
    {
        // What waited to be drawn into it never will be.
        std::lock_guard<std::mutex> lock(mVersionsLock);
        mWaiting.erase(texture);
        mWaitingCount = mWaiting.size();
    }
    BeforeTextureChange(texture);
    std::lock_guard<std::mutex> lock(mVersionsLock);
    mTextures.erase(texture);
    for (auto& set : mProgramTargets)
        if (set.second.program == texture)
            set.second = ProgramTarget{};
    if (texture == mTarget)
    {
        DropUnderlay(true);
        mTarget = nullptr;
        mRenderer = nullptr;
        mPrevious.clear();
        mRedrawNext = true;
    }
}

void TFrameRecorder::RendererDestroyed(SDL_Renderer* renderer)
{
    {
        std::lock_guard<std::mutex> lock(mVersionsLock);
        mProgramTargets.erase(renderer);
        for (auto waiting = mWaiting.begin(); waiting != mWaiting.end();)
            waiting = waiting->second.renderer == renderer ? mWaiting.erase(waiting) : std::next(waiting);
        mWaitingCount = mWaiting.size();
    }
    Batches().Forget(renderer);
    if (renderer != mRenderer || !renderer)
        return;
    mRecording = false;
    DropUnderlay(false); // went with the renderer
    mRenderer = nullptr;
    mTarget = nullptr;
    mCalls.clear();
    mPrevious.clear();
    mRun = 0;
    mRedrawNext = true;
}


void TFrameRecorder::DrawNow()
{
    RunKept();
    mDrawn = true;
}

void TFrameRecorder::RunKept()
{
    if (mRun >= mCalls.size())
        return;
    // The frame's copies start a batch of their own (apart from what was drawn into layers).
    Batches().Submit(mRenderer);
    RunCalls(mRun, mCalls.size(), nullptr, mTarget, false);
    mRun = mCalls.size();
}

void TFrameRecorder::RunKeptIn(const std::vector<Area>& areas)
{
    if (mRun >= mCalls.size())
        return;
    const size_t first = FirstChange();
    const bool fromUnderlay = mRun == 0 && UnderlayHolds(first);
    const size_t start = fromUnderlay ? mUnderlayCalls.size() : mRun;
    mUnderlaid = fromUnderlay ? start : 0;
    Batches().Submit(mRenderer);
    // (An area within a turned disc's circle runs in bands: its corners around the circle stay.)
    for (const Area& area : areas)
        for (const SDL_Rect& band : WithinCircle(area.box, area.circle))
            RunCalls(start, mCalls.size(), &band, mTarget, fromUnderlay);
    mRun = mCalls.size();
    // A new underlay when it no longer fits; a longer one when the frames have kept more of their first
    // calls than it holds for a while. Not at once: a picture that changes every few frames (a slow
    // turn drawn when it has moved far enough) would be taken into the underlay between its changes
    // and thrown out at the next, each time drawing the whole target.
    if (fromUnderlay && first > mUnderlayCalls.size())
    {
        mFewestKept = mFramesKeptMore == 0 ? first : std::min(mFewestKept, first);
        ++mFramesKeptMore;
    }
    else
        mFramesKeptMore = 0;
    const bool longer = mFramesKeptMore >= kLongerUnderlayFrames;
    if ((!fromUnderlay && first >= kMinUnderlayCalls) || longer)
    {
        BuildUnderlay(longer ? mFewestKept : first);
        mFramesKeptMore = 0;
    }
}

size_t TFrameRecorder::FirstChange() const
{
    size_t first = 0;
    while (first < mCalls.size() && first < mPrevious.size() && mCalls[first] == mPrevious[first])
        ++first;
    return first;
}

bool TFrameRecorder::UnderlayHolds(size_t first) const
{
    return mUnderlay && !mUnderlayCalls.empty() && mUnderlayCalls.size() <= first &&
           std::equal(mUnderlayCalls.begin(), mUnderlayCalls.end(), mCalls.begin());
}

void TFrameRecorder::BuildUnderlay(size_t count)
{
    Uint32 format = 0;
    int w = 0, h = 0;
    if (!mTarget || SDL_QueryTexture(mTarget, &format, nullptr, &w, &h) != 0)
        return;
    Uint32 underlayFormat = 0;
    int underlayW = 0, underlayH = 0;
    if (mUnderlay)
        SDL_QueryTexture(mUnderlay, &underlayFormat, nullptr, &underlayW, &underlayH);
    if (!mUnderlay || underlayFormat != format || underlayW != w || underlayH != h)
    {
        DropUnderlay(true);
        mUnderlay = SDL_CreateTexture(mRenderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!mUnderlay)
            return;
        SDL_SetTextureBlendMode(mUnderlay, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(mUnderlay, SDL_ScaleModeNearest);
    }
    RunCalls(0, count, nullptr, mUnderlay, false);
    mUnderlayCalls.assign(mCalls.begin(), mCalls.begin() + static_cast<std::ptrdiff_t>(count));
}

void TFrameRecorder::DropUnderlay(bool destroy)
{
    if (mUnderlay && destroy)
        __real_SDL_DestroyTexture(mUnderlay);
    mUnderlay = nullptr;
    mUnderlayCalls.clear();
}

int TFrameRecorder::RunCopy(SDL_Renderer* renderer, const DrawCall& call)
{
    const SDL_Rect* source = call.hasSource ? &call.source : nullptr;
    const SDL_Rect* destination = call.hasDestination ? &call.destination : nullptr;
    if (call.kind == DrawCall::COPY)
        return __real_SDL_RenderCopy(renderer, call.texture, source, destination);
    return __real_SDL_RenderCopyEx(renderer, call.texture, source, destination, call.angle,
                                   call.hasCenter ? &call.center : nullptr, call.flip);
}

bool TFrameRecorder::OneToOnePlaces(const DrawCall& call, SDL_Rect* source, SDL_Rect* destination) const
{
    // (Without a source the copy takes the whole texture, without a destination the whole target.)
    SDL_Rect all{0, 0, 0, 0}, inside;
    if (call.kind != DrawCall::COPY || SDL_QueryTexture(call.texture, nullptr, nullptr, &all.w, &all.h) != 0)
        return false;
    *source = call.hasSource ? call.source : all;
    *destination = call.hasDestination ? call.destination : SDL_Rect{0, 0, mTargetW, mTargetH};
    // (SDL stretches what lies inside the texture of a source rectangle over its edge over the whole
    // destination: a piece of such a copy is no copy of the same piece of the source.)
    return source->w == destination->w && source->h == destination->h && SDL_IntersectRect(source, &all, &inside) &&
           SDL_RectEquals(&inside, source);
}

bool TFrameRecorder::IsUntintedOneToOne(const DrawCall& call) const
{
    SDL_Rect source, destination;
    return call.r == 255 && call.g == 255 && call.b == 255 && call.a == 255 &&
           OneToOnePlaces(call, &source, &destination);
}

bool TFrameRecorder::DrawOneToOne(const DrawCall& call, const SDL_Rect& piece)
{
    SDL_Rect source, destination;
    if (!OneToOnePlaces(call, &source, &destination))
        return false;
    SDL_Rect to;
    if (!SDL_IntersectRect(&piece, &destination, &to))
        return true;
    const SDL_Rect from{source.x + (to.x - destination.x), source.y + (to.y - destination.y), to.w, to.h};
    return Batches().Move(mRenderer, call.texture, from, to) ||
           Batches().DrawUntinted(mRenderer, call.texture, from, to);
}

void TFrameRecorder::RunCalls(size_t first, size_t end, const SDL_Rect* area, SDL_Texture* into, bool fromUnderlay)
{
    SDL_Texture* const current = TargetOf(mRenderer);
    if (current != into)
        __real_SDL_SetRenderTarget(mRenderer, into);
    Forget(into);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(mRenderer, &r, &g, &b, &a);
    SDL_BlendMode drawBlend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(mRenderer, &drawBlend);
    const bool clipped = SDL_RenderIsClipEnabled(mRenderer);
    SDL_Rect clip{0, 0, 0, 0};
    SDL_RenderGetClipRect(mRenderer, &clip);
    // Into a texture, each copy runs clipped to where it can change pixels, within the area (or the
    // clip rectangle). (The window may be drawn at a logical size, where a clip rectangle is scaled.)
    const SDL_Rect unlimited{-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
    const SDL_Rect within = area ? *area : clipped ? clip : unlimited;
    if (area)
        __real_SDL_RenderSetClipRect(mRenderer, area);
    // In an area, what a later call covers is not drawn (a whole frame is drawn as it was asked for).
    const std::vector<IndexedCover> covers = area ? CoversOf(mCalls, first, end) : std::vector<IndexedCover>{};
    SDL_Rect underlaid = area ? *area : SDL_Rect{0, 0, 0, 0};
    if (area && fromUnderlay && LeftUncovered(&underlaid, first - 1, covers, true))
        CopyUnderlay(underlaid);
    const bool profiled = TDrawProfile::On();
    std::vector<TextureState> states;
    for (size_t i = first; i < end; ++i)
    {
        SDL_Texture* texture = mCalls[i].texture;
        if (texture && std::none_of(states.begin(), states.end(),
                                    [texture](const TextureState& state) { return state.texture == texture; }))
            states.push_back(StateOf(texture));
    }

    for (size_t i = first; i < end; ++i)
    {
        const DrawCall& call = mCalls[i];
        if (call.kind == DrawCall::CLEAR)
        {
            Batches().BeforeCopy(mRenderer, true);
            SDL_SetRenderDrawColor(mRenderer, call.r, call.g, call.b, call.a);
            if (area)
            {
                // A clear ignores the clip rectangle: the area is filled with the colour instead.
                __real_SDL_RenderSetClipRect(mRenderer, area);
                SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
                __real_SDL_RenderFillRect(mRenderer, area);
                SDL_SetRenderDrawBlendMode(mRenderer, drawBlend);
            }
            else
            {
                __real_SDL_RenderClear(mRenderer);
            }
            continue;
        }
        SDL_Rect part;
        if (call.reachesNothing || !SDL_IntersectRect(&within, &call.reach, &part) ||
            (area && !LeftUncovered(&part, i, covers, into != nullptr)))
            continue;
        // (Drawing into a texture sets the target anew, which SDL draws without clip rectangle.)
        if (DrawWaiting(call.texture) && area)
            __real_SDL_RenderSetClipRect(mRenderer, area);
        const Uint64 start = profiled ? TDrawProfile::Start(mRenderer) : 0;
        // Into a texture, a part that later copies cover in its middle is drawn around them.
        const std::vector<SDL_Rect> pieces =
            area && into ? PiecesToDraw(part, i, covers) : std::vector<SDL_Rect>{part};
        double drawn = 0.0;
        for (const SDL_Rect& piece : pieces)
        {
            RunCallIn(call, piece, into);
            drawn += static_cast<double>(AreaOf(piece));
        }
        if (!profiled)
            continue;
        const bool turned = call.kind == DrawCall::COPY_EX && std::fmod(call.angle, 360.0) != 0.0;
        TDrawProfile::End(mRenderer,
                          TDrawProfile::CopyStep(turned ? "turned copy" : "copy", call.texture, call.blend, call.a),
                          drawn, start);
    }

    for (const TextureState& state : states)
        Apply(state);
    SDL_SetRenderDrawColor(mRenderer, r, g, b, a);
    if (area || into)
        __real_SDL_RenderSetClipRect(mRenderer, clipped ? &clip : nullptr);
    if (current != into)
        __real_SDL_SetRenderTarget(mRenderer, current);
}

void TFrameRecorder::RunCallIn(const DrawCall& call, const SDL_Rect& part, SDL_Texture* into)
{
    Batches().BeforeCopy(mRenderer, TDrawBatches::IsPlainCopy(call.texture, call.angle, call.flip));
    Apply(TextureState{call.texture, call.r, call.g, call.b, call.a, call.blend, call.scale});
    if (!into)
    {
        RunCopy(mRenderer, call);
        return;
    }
    // A frame's window is left out.
    for (const SDL_Rect& piece : AroundHole(part, call.reachHole))
        RunPieceIn(call, piece);
}

void TFrameRecorder::RunPieceIn(const DrawCall& call, const SDL_Rect& piece)
{
    // Where an untinted one-to-one blended copy's own opaque texels land (its covers), blending
    // gives the texels themselves: there it is drawn without blending, the same pixels for a fraction
    // of the work (llvmpipe reads, weighs and writes every pixel it blends). (A tinted or stretched
    // copy is left blended: llvmpipe's shortest way of blending through SDL's own shader can take an
    // opaque pixel a level down, where one drawn without blending keeps it.)
    std::vector<SDL_Rect> solid, rest{piece};
    if (call.coverCount > 0 && call.blend == SDL_BLENDMODE_BLEND && IsUntintedOneToOne(call))
        for (int k = 0; k < call.coverCount; ++k)
        {
            SDL_Rect inner;
            if (SDL_IntersectRect(&piece, &call.covers[k], &inner) && AreaOf(inner) >= kLeastSparedPixels &&
                CutOut(&rest, inner))
                solid.push_back(inner);
        }
    if (!solid.empty())
    {
        Apply(TextureState{call.texture, call.r, call.g, call.b, call.a, SDL_BLENDMODE_NONE, call.scale});
        for (const SDL_Rect& part : solid)
            DrawPiece(call, part);
        Apply(TextureState{call.texture, call.r, call.g, call.b, call.a, call.blend, call.scale});
    }
    for (const SDL_Rect& part : rest)
        DrawPiece(call, part);
}

void TFrameRecorder::DrawPiece(const DrawCall& call, const SDL_Rect& piece)
{
    // Clipped to the piece whichever way it is drawn: a copy drawn the fast way heeds SDL's clip
    // rectangle too, which the last piece drawn through SDL left set.
    __real_SDL_RenderSetClipRect(mRenderer, &piece);
    if (!DrawOneToOne(call, piece))
        RunCopy(mRenderer, call);
}

void TFrameRecorder::CopyUnderlay(const SDL_Rect& area)
{
    const bool profiled = TDrawProfile::On();
    const Uint64 start = profiled ? TDrawProfile::Start(mRenderer) : 0;
    if (!Batches().CopyInPlace(mRenderer, mUnderlay, area))
    {
        Batches().BeforeCopy(mRenderer, true);
        __real_SDL_RenderCopy(mRenderer, mUnderlay, &area, &area);
    }
    if (profiled)
        TDrawProfile::End(mRenderer, "underlay copied", static_cast<double>(area.w) * area.h, start);
}

} // namespace kivra_sdl2
