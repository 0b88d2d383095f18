#pragma once
// Where a texture's visible pixels lie, and which pixels of a target a copy of it can change.
//
// A pixel whose alpha is 0, blended or added onto a target, leaves the target as it was: its colour
// is weighed by an alpha of 0 and the target's by 1. So a copy that blends or adds changes the
// target only near the texture's visible pixels (alpha above 0). An extent holds them in a
// rectangle of texels and in a circle about the texture's centre; the circle stays tight when the
// texture is turned (a disc, a ring of pillars). A texture whose pixels are not known is visible
// everywhere.
//
// An opaque pixel (alpha at its most) blended unmodulated onto a target sets the target's pixel to
// its own colour: whatever lay beneath no longer shows. An extent holds the largest places of such
// texels (solids), so that what a later copy covers need not be drawn.

#include <SDL.h>

#include <vector>

namespace kivra_sdl2
{

struct TTextureExtent
{
    int w = 0, h = 0;           // the texture's size
    SDL_Rect visible{0, 0, 0, 0}; // every visible texel lies inside (an empty rectangle: none is visible)
    double radius = 0.0;        // and no farther than this from (w / 2, h / 2), texel corners counted
    SDL_Rect hole{0, 0, 0, 0};  // texels none of which is visible (a frame's window; empty: none known)
    // Rectangles of texels every one of which is opaque, the largest first (none known: 0). Found on
    // blocks of kSolidBlock x kSolidBlock texels, so each lies within an opaque place a little larger.
    static constexpr int kMostSolids = 4;
    static constexpr int kSolidBlock = 8;
    SDL_Rect solids[kMostSolids]{};
    int solidCount = 0;

    static TTextureExtent Whole(int w, int h);
    static TTextureExtent None(int w, int h);
    // From the pixels of a texture in `format`: whole unless the format is a packed 32-bit one with
    // an alpha channel.
    static TTextureExtent OfPixels(const void* pixels, int pitch, Uint32 format, int w, int h);

    // The extent of a texture of textureW x textureH texels (no smaller than this one) that holds
    // these texels in its top-left corner, and texels that may be visible anywhere else.
    TTextureExtent AtCornerOf(int textureW, int textureH) const;

    bool Nothing() const { return visible.w <= 0 || visible.h <= 0; }
    // Adds pixels within `box` that lie no farther than `farthest` from the centre.
    void Add(const SDL_Rect& box, double farthest);
    // Adds the texels of `box` (an upload of unknown pixels).
    void Add(const SDL_Rect& box);
};

// A circle on the target, in pixels.
struct TReachCircle
{
    SDL_FPoint middle{0.0f, 0.0f};
    double radius = 0.0;
};

// A copy as the renderer draws it.
struct TCopyShape
{
    SDL_Rect source{0, 0, 0, 0};      // texels read (already within the texture)
    SDL_Rect destination{0, 0, 0, 0}; // where they go, before turning
    double angle = 0.0;               // degrees clockwise, about `center`
    SDL_FPoint center{0.0f, 0.0f};    // in target pixels
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    bool blends = false; // blend or add mode: invisible texels change nothing
};

// What a copy can change.
struct TCopyReach
{
    bool nothing = false; // the copy changes no pixel
    SDL_Rect box{0, 0, 0, 0};
    double farthest = 0.0; // no changed pixel lies farther than this from the point asked about
    // No pixel inside this rectangle changes (an upright frame's window; empty: none).
    SDL_Rect hole{0, 0, 0, 0};
    // Nor any pixel wholly outside this circle (a turned copy of a disc or a ring; radius 0: none known).
    TReachCircle circle;
};

// `area` without `hole`: at most four rectangles.
std::vector<SDL_Rect> AroundHole(const SDL_Rect& area, const SDL_Rect& hole);

// The pixels of `area` that reach into `circle`, as bands of kCircleBandRows rows (counted from the
// target's top), each as wide as the circle's widest chord across it; the whole area for a circle of
// radius 0. A turned picture is costly to draw a pixel at a time: its transparent corners are left out.
constexpr int kCircleBandRows = 32;
std::vector<SDL_Rect> WithinCircle(const SDL_Rect& area, const TReachCircle& circle);

// The pixels of a target an upright copy sets whatever lay beneath them, into `covers` (room for
// kMostSolids rectangles); how many (none when it sets none for sure): its whole place when it
// replaces the pixels (no blending) or its texture has no alpha channel, else the places of its
// opaque texels, when it blends them unmodulated. `hasAlpha`: the texture's pixels carry an alpha
// channel.
int CoverOf(const TCopyShape& shape, const TTextureExtent& extent, SDL_BlendMode blend, Uint8 alphaModulation,
            bool hasAlpha, SDL_Rect* covers);

// The pixels of a target a copy of a texture with `extent` can change (with a margin for the
// smoothing filter and for the rounding of turned corners), and how far from `from` they can lie.
TCopyReach ReachOf(const TCopyShape& shape, const TTextureExtent& extent, SDL_FPoint from);

} // namespace kivra_sdl2
