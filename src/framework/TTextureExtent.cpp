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
    for (int y = 0; y < h; ++y)
    {
        const auto* row = static_cast<const Uint8*>(pixels) + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        auto visibleAt = [row, aMask](int x) {
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
            return (pixel & aMask) != 0;
        };
        int first = 0;
        while (first < w && !visibleAt(first))
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        while (!visibleAt(last))
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
        extent.radius = std::max(extent.radius, Farthest(first, y, last + 1, y + 1, cx, cy));
    }
    if (right >= 0)
        extent.visible = SDL_Rect{left, top, right + 1 - left, bottom + 1 - top};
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
    if (shape.blends && extent.radius < HalfDiagonal(extent.w, extent.h))
    {
        // The circle holding the visible texels, turned with the copy.
        const Point middle = place(extent.w / 2.0, extent.h / 2.0);
        const double r = (extent.radius + kFilterReach * M_SQRT2) * std::max(sx, sy);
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
    const int margin = std::fmod(shape.angle, 360.0) == 0.0 ? 0 : kTurnMargin;
    const int left = int(std::floor(box.left)) - margin, top = int(std::floor(box.top)) - margin;
    reach.box = SDL_Rect{left, top, int(std::ceil(box.right)) + margin - left, int(std::ceil(box.bottom)) + margin - top};
    reach.farthest = farthest + (margin + 1) * M_SQRT2;
    return reach;
}

} // namespace kivra_sdl2
