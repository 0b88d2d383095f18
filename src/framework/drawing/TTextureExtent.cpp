#include "TTextureExtent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kivra_sdl2
{

namespace
{

// Pixels a turned copy may touch beyond its exact outline (the rounding of turned corners).
const int kTurnMargin = 2;
// Texels beyond a visible one whose colour the smoothing filter can still blend in.
const double kFilterReach = 1.0;

double Farthest(double left, double top, double right, double bottom, double x, double y)
{
    const double dx = std::max(std::fabs(left - x), std::fabs(right - x));
    const double dy = std::max(std::fabs(top - y), std::fabs(bottom - y));
    return std::hypot(dx, dy);
}

double HalfDiagonal(int w, int h)
{
    return std::hypot(w / 2.0, h / 2.0);
}

struct Point
{
    double x, y;
};

struct Box
{
    double left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
};

// The largest rectangle of invisible texels, row by row: for each column, how many invisible texels
// end at this row, and the widest rectangle each such height allows.
class HoleFinder
{
public:
    explicit HoleFinder(int w) : mHeights(static_cast<size_t>(w), 0) {}

    void Row(int y, const std::vector<bool>& visible)
    {
        const int w = static_cast<int>(mHeights.size());
        for (int x = 0; x < w; ++x)
            mHeights[static_cast<size_t>(x)] = visible[static_cast<size_t>(x)] ? 0 : mHeights[static_cast<size_t>(x)] + 1;
        // Columns whose heights rise, with where the rise began.
        std::vector<std::pair<int, int>>& rising = mRising;
        rising.clear();
        for (int x = 0; x <= w; ++x)
        {
            const int height = x < w ? mHeights[static_cast<size_t>(x)] : 0;
            int start = x;
            while (!rising.empty() && rising.back().second >= height)
            {
                const auto [first, tall] = rising.back();
                rising.pop_back();
                if (static_cast<long long>(tall) * (x - first) > static_cast<long long>(mBest.w) * mBest.h)
                    mBest = SDL_Rect{first, y + 1 - tall, x - first, tall};
                start = first;
            }
            if (height > 0)
                rising.emplace_back(start, height);
        }
    }
    const SDL_Rect& Best() const { return mBest; }

private:
    std::vector<int> mHeights;
    std::vector<std::pair<int, int>> mRising; // (first column, height), kept for the next row
    SDL_Rect mBest{0, 0, 0, 0};
};

// Solids smaller than this many blocks are not worth looking for under every later copy.
const int kLeastSolidBlocks = 16;

// The largest rectangles of opaque blocks (`opaque`: gridW x gridH, row by row), one after the other
// with the blocks of those found taken out, as texels of a w x h texture.
void FindSolids(std::vector<bool> opaque, int gridW, int gridH, int w, int h, TTextureExtent* extent)
{
    const int block = TTextureExtent::kSolidBlock;
    std::vector<bool> blocked(static_cast<size_t>(gridW));
    while (extent->solidCount < TTextureExtent::kMostSolids)
    {
        HoleFinder finder(gridW);
        for (int y = 0; y < gridH; ++y)
        {
            for (int x = 0; x < gridW; ++x)
                blocked[static_cast<size_t>(x)] = !opaque[static_cast<size_t>(y) * gridW + x];
            finder.Row(y, blocked);
        }
        const SDL_Rect best = finder.Best();
        if (best.w * best.h < kLeastSolidBlocks)
            return;
        for (int y = best.y; y < best.y + best.h; ++y)
            for (int x = best.x; x < best.x + best.w; ++x)
                opaque[static_cast<size_t>(y) * gridW + x] = false;
        const int left = best.x * block, top = best.y * block;
        extent->solids[extent->solidCount++] = SDL_Rect{left, top, std::min(w, (best.x + best.w) * block) - left,
                                                         std::min(h, (best.y + best.h) * block) - top};
    }
}

} // namespace

TTextureExtent TTextureExtent::Whole(int w, int h)
{
    TTextureExtent extent;
    extent.w = w;
    extent.h = h;
    extent.visible = SDL_Rect{0, 0, w, h};
    extent.radius = HalfDiagonal(w, h);
    return extent;
}

TTextureExtent TTextureExtent::None(int w, int h)
{
    TTextureExtent extent;
    extent.w = w;
    extent.h = h;
    return extent;
}

TTextureExtent TTextureExtent::OfPixels(const void* pixels, int pitch, Uint32 format, int w, int h)
{
    int bits = 0;
    Uint32 rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    if (!pixels || w <= 0 || h <= 0 || SDL_ISPIXELFORMAT_FOURCC(format) ||
        !SDL_PixelFormatEnumToMasks(format, &bits, &rMask, &gMask, &bMask, &aMask) || bits != 32 || aMask == 0 ||
        pitch < w * 4)
        return Whole(w, h);
    TTextureExtent extent = None(w, h);
    const double cx = w / 2.0, cy = h / 2.0;
    int left = w, right = -1, top = h, bottom = -1;
    HoleFinder holes(w);
    std::vector<bool> visible(static_cast<size_t>(w));
    const int gridW = (w + kSolidBlock - 1) / kSolidBlock, gridH = (h + kSolidBlock - 1) / kSolidBlock;
    std::vector<bool> opaque(static_cast<size_t>(gridW) * static_cast<size_t>(gridH), true);
    for (int y = 0; y < h; ++y)
    {
        const auto* row = static_cast<const Uint8*>(pixels) + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        const size_t blockRow = static_cast<size_t>(y / kSolidBlock) * static_cast<size_t>(gridW);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
        {
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
            if ((pixel & aMask) != aMask)
                opaque[blockRow + static_cast<size_t>(x / kSolidBlock)] = false;
            visible[static_cast<size_t>(x)] = (pixel & aMask) != 0;
            if (visible[static_cast<size_t>(x)])
            {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        holes.Row(y, visible);
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
        extent.radius = std::max(extent.radius, Farthest(first, y, last + 1, y + 1, cx, cy));
    }
    if (right >= 0)
    {
        extent.visible = SDL_Rect{left, top, right + 1 - left, bottom + 1 - top};
        // Only a hole inside the visible texels tells something the rectangle does not, and only a
        // large one is worth the copy's extra pieces.
        const SDL_Rect& hole = holes.Best();
        SDL_Rect inside;
        if (SDL_IntersectRect(&hole, &extent.visible, &inside) && SDL_RectEquals(&inside, &hole) &&
            4LL * hole.w * hole.h >= 1LL * extent.visible.w * extent.visible.h)
            extent.hole = hole;
        FindSolids(std::move(opaque), gridW, gridH, w, h, &extent);
    }
    return extent;
}

TTextureExtent TTextureExtent::AtCornerOf(int textureW, int textureH) const
{
    TTextureExtent extent = *this;
    extent.w = textureW;
    extent.h = textureH;
    // The circle's centre moves to the texture's: it grows by as much.
    extent.radius = radius + std::hypot((textureW - w) / 2.0, (textureH - h) / 2.0);
    if (textureW > w)
        extent.Add(SDL_Rect{w, 0, textureW - w, textureH});
    if (textureH > h)
        extent.Add(SDL_Rect{0, h, textureW, textureH - h});
    return extent;
}

void TTextureExtent::Add(const SDL_Rect& box, double farthest)
{
    SDL_Rect inside;
    const SDL_Rect all{0, 0, w, h};
    if (!SDL_IntersectRect(&box, &all, &inside))
        return;
    if (Nothing())
        visible = inside;
    else
        SDL_UnionRect(&visible, &inside, &visible);
    if (SDL_HasIntersection(&hole, &inside))
        hole = SDL_Rect{0, 0, 0, 0};
    // (What is drawn there may leave the texels less than opaque.)
    int kept = 0;
    for (int i = 0; i < solidCount; ++i)
        if (!SDL_HasIntersection(&solids[i], &inside))
            solids[kept++] = solids[i];
    solidCount = kept;
    radius = std::min(std::max(radius, farthest), HalfDiagonal(w, h));
}

void TTextureExtent::Add(const SDL_Rect& box)
{
    Add(box, Farthest(box.x, box.y, box.x + box.w, box.y + box.h, w / 2.0, h / 2.0));
}

TCopyReach ReachOf(const TCopyShape& shape, const TTextureExtent& extent, SDL_FPoint from)
{
    TCopyReach reach;
    const SDL_Rect& s = shape.source;
    const SDL_Rect& d = shape.destination;
    if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0 || (shape.blends && extent.Nothing()))
    {
        reach.nothing = true;
        return reach;
    }
    // The texels that can show, within the copied ones.
    Box texels{double(s.x), double(s.y), double(s.x + s.w), double(s.y + s.h)};
    if (shape.blends)
    {
        const SDL_Rect& v = extent.visible;
        texels.left = std::max(texels.left, v.x - kFilterReach);
        texels.top = std::max(texels.top, v.y - kFilterReach);
        texels.right = std::min(texels.right, v.x + v.w + kFilterReach);
        texels.bottom = std::min(texels.bottom, v.y + v.h + kFilterReach);
        if (texels.Empty())
        {
            reach.nothing = true;
            return reach;
        }
    }
    const double sx = double(d.w) / s.w, sy = double(d.h) / s.h;
    const double radians = shape.angle * M_PI / 180.0;
    const double c = std::cos(radians), sn = std::sin(radians);
    // A texel point's place on the target: stretched, mirrored, turned.
    auto place = [&](double u, double v) {
        double x = (u - s.x) * sx, y = (v - s.y) * sy;
        x = (shape.flip & SDL_FLIP_HORIZONTAL) ? d.x + d.w - x : d.x + x;
        y = (shape.flip & SDL_FLIP_VERTICAL) ? d.y + d.h - y : d.y + y;
        const double dx = x - shape.center.x, dy = y - shape.center.y;
        return Point{shape.center.x + dx * c - dy * sn, shape.center.y + dx * sn + dy * c};
    };
    Box box{1e18, 1e18, -1e18, -1e18};
    double farthest = 0.0;
    for (const Point corner : {place(texels.left, texels.top), place(texels.right, texels.top),
                                    place(texels.left, texels.bottom), place(texels.right, texels.bottom)})
    {
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
        farthest = std::max(farthest, std::hypot(corner.x - from.x, corner.y - from.y));
    }
    const bool upright = std::fmod(shape.angle, 360.0) == 0.0;
    const int margin = upright ? 0 : kTurnMargin;
    if (shape.blends && extent.radius < HalfDiagonal(extent.w, extent.h))
    {
        // The circle holding the visible texels, turned with the copy.
        const Point middle = place(extent.w / 2.0, extent.h / 2.0);
        const double r = (extent.radius + kFilterReach * M_SQRT2) * std::max(sx, sy);
        if (!upright)
            reach.circle = TReachCircle{SDL_FPoint{float(middle.x), float(middle.y)}, r + margin + 1.0};
        box.left = std::max(box.left, middle.x - r);
        box.top = std::max(box.top, middle.y - r);
        box.right = std::min(box.right, middle.x + r);
        box.bottom = std::min(box.bottom, middle.y + r);
        farthest = std::min(farthest, std::hypot(middle.x - from.x, middle.y - from.y) + r);
        if (box.Empty())
        {
            reach.nothing = true;
            return reach;
        }
    }
    // A pixel is drawn when its centre lies inside: an upright copy touches no pixel outside.
    if (shape.blends && upright && extent.hole.w > 2 * kFilterReach && extent.hole.h > 2 * kFilterReach)
    {
        // Pixels whose every filter tap lies in the hole: the pixel wholly inside the hole's place,
        // the hole narrowed by the filter's reach.
        const SDL_Rect& hole = extent.hole;
        const Point a = place(hole.x + kFilterReach, hole.y + kFilterReach);
        const Point b = place(hole.x + hole.w - kFilterReach, hole.y + hole.h - kFilterReach);
        const int holeLeft = int(std::ceil(std::min(a.x, b.x))), holeTop = int(std::ceil(std::min(a.y, b.y)));
        const int holeRight = int(std::floor(std::max(a.x, b.x))), holeBottom = int(std::floor(std::max(a.y, b.y)));
        if (holeLeft < holeRight && holeTop < holeBottom)
            reach.hole = SDL_Rect{holeLeft, holeTop, holeRight - holeLeft, holeBottom - holeTop};
    }
    const int left = int(std::floor(box.left)) - margin, top = int(std::floor(box.top)) - margin;
    reach.box = SDL_Rect{left, top, int(std::ceil(box.right)) + margin - left, int(std::ceil(box.bottom)) + margin - top};
    reach.farthest = farthest + (margin + 1) * M_SQRT2;
    return reach;
}

int CoverOf(const TCopyShape& shape, const TTextureExtent& extent, SDL_BlendMode blend, Uint8 alphaModulation,
            bool hasAlpha, SDL_Rect* covers)
{
    const SDL_Rect& s = shape.source;
    const SDL_Rect& d = shape.destination;
    const bool upright = std::fmod(shape.angle, 360.0) == 0.0 && shape.flip == SDL_FLIP_NONE;
    if (!upright || s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0)
        return 0;
    if (blend == SDL_BLENDMODE_NONE || (blend == SDL_BLENDMODE_BLEND && alphaModulation == 255 && !hasAlpha))
    {
        covers[0] = d;
        return 1;
    }
    if (blend != SDL_BLENDMODE_BLEND || alphaModulation != 255)
        return 0;
    // One to one, each pixel takes its texel; stretched, the smoothing filter blends in the texels
    // around the one it lands on: the solid is narrowed by that reach first.
    const bool oneToOne = s.w == d.w && s.h == d.h;
    const int narrowed = oneToOne ? 0 : static_cast<int>(kFilterReach);
    const double sx = double(d.w) / s.w, sy = double(d.h) / s.h;
    int count = 0;
    for (int i = 0; i < extent.solidCount; ++i)
    {
        SDL_Rect solid = extent.solids[i];
        solid = SDL_Rect{solid.x + narrowed, solid.y + narrowed, solid.w - 2 * narrowed, solid.h - 2 * narrowed};
        SDL_Rect texels;
        if (!SDL_IntersectRect(&solid, &s, &texels))
            continue;
        // The pixels whose centres land within those texels.
        const int left = int(std::ceil((texels.x - s.x) * sx - 0.5)) + d.x;
        const int top = int(std::ceil((texels.y - s.y) * sy - 0.5)) + d.y;
        const int right = int(std::ceil((texels.x + texels.w - s.x) * sx - 0.5)) + d.x;
        const int bottom = int(std::ceil((texels.y + texels.h - s.y) * sy - 0.5)) + d.y;
        if (left < right && top < bottom)
            covers[count++] = SDL_Rect{left, top, right - left, bottom - top};
    }
    return count;
}

std::vector<SDL_Rect> AroundHole(const SDL_Rect& area, const SDL_Rect& hole)
{
    SDL_Rect inner;
    if (!SDL_IntersectRect(&area, &hole, &inner))
        return {area};
    std::vector<SDL_Rect> parts;
    auto add = [&parts](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            parts.push_back(SDL_Rect{x, y, w, h});
    };
    add(area.x, area.y, area.w, inner.y - area.y);                                         // above
    add(area.x, inner.y + inner.h, area.w, area.y + area.h - inner.y - inner.h);           // below
    add(area.x, inner.y, inner.x - area.x, inner.h);                                       // left
    add(inner.x + inner.w, inner.y, area.x + area.w - inner.x - inner.w, inner.h);         // right
    return parts;
}

std::vector<SDL_Rect> WithinCircle(const SDL_Rect& area, const TReachCircle& circle)
{
    if (circle.radius <= 0.0)
        return {area};
    std::vector<SDL_Rect> bands;
    const int bottom = area.y + area.h;
    const int right = area.x + area.w;
    const double r = circle.radius;
    // The rows from the band's first to the row after its last, measured at the pixels' edges: a
    // pixel is left out only when all of it lies outside the circle.
    int top = area.y;
    while (top < bottom)
    {
        const int band = top >= 0 ? top / kCircleBandRows : -((kCircleBandRows - 1 - top) / kCircleBandRows);
        const int firstOfNext = std::min(bottom, (band + 1) * kCircleBandRows);
        const double above = circle.middle.y - firstOfNext, below = top - circle.middle.y;
        const double nearest = std::max({above, below, 0.0});
        if (nearest < r)
        {
            const double halfChord = std::sqrt(r * r - nearest * nearest);
            const int left = std::max(area.x, int(std::floor(circle.middle.x - halfChord)));
            const int end = std::min(right, int(std::ceil(circle.middle.x + halfChord)));
            if (left < end)
                bands.push_back(SDL_Rect{left, top, end - left, firstOfNext - top});
        }
        top = firstOfNext;
    }
    return bands;
}

} // namespace kivra_sdl2
