/*
 * Tests working out which target pixels a texture copy can change and which it covers.
 * TTextureExtent records the rectangle and circle of a texture's visible texels, a see-through
 * hole and its opaque plates; OfPixels reads them from pixels and Add grows them. ReachOf carries
 * that record through a TCopyShape to a box, hole, circle and farthest distance in the target,
 * while CoverOf carries the plates. AroundHole and WithinCircle cut an area into rectangles that
 * leave out the hole or the corners around the circle. Cases hold hand-worked rectangles; the cuts
 * are checked pixel by pixel.
 */
#include "TTextureExtent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using kivra_sdl2::ReachOf;
using kivra_sdl2::TCopyReach;
using kivra_sdl2::TCopyShape;
using kivra_sdl2::TTextureExtent;

namespace
{

// A w x h RGBA32 picture, transparent but for the listed texels.
std::vector<Uint32> Picture(int w, int h, const std::vector<SDL_Point>& visible, Uint8 alpha = 255)
{
    // The clear texels keep full colour, so a search that looked at colour instead of alpha would
    // find them visible.
    std::vector<Uint32> pixels(static_cast<size_t>(w * h), 0x00FFFFFFu); // white, transparent
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
    for (const SDL_Point& p : visible)
        pixels[static_cast<size_t>(p.y * w + p.x)] = SDL_MapRGBA(format, 200, 10, 10, alpha);
    SDL_FreeFormat(format);
    return pixels;
}

std::string Show(const SDL_Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

} // namespace

TEST(TextureExtent, VisiblePixelsAreFoundInAnyPackedFormatWithAlpha)
{
    struct Case
    {
        const char* what;
        std::vector<SDL_Point> visible;
        Uint8 alpha;
        SDL_Rect rect;
        // From the texture's centre to the farthest corner of a visible texel. For texels (1, 1)
        // and (8, 6) the rectangle runs from 1 to 9 and from 1 to 7, at most 4 and 3 away from (5,
        // 4), so the radius is 5.
        double radius;
    };
    // 10 x 8: the centre is (5, 4); a texel's farthest corner counts.
    const std::vector<Case> cases = {
        {"one texel at the centre", {{5, 4}}, 255, {5, 4, 1, 1}, std::hypot(1.0, 1.0)},
        {"two far apart", {{1, 1}, {8, 6}}, 255, {1, 1, 8, 6}, std::hypot(4.0, 3.0)},
        {"barely visible counts", {{0, 7}}, 1, {0, 7, 1, 1}, std::hypot(5.0, 4.0)},
        {"none", {}, 255, {0, 0, 0, 0}, 0.0},
    };
    for (const Case& c : cases)
    {
        const std::vector<Uint32> pixels = Picture(10, 8, c.visible, c.alpha);
        const TTextureExtent extent = TTextureExtent::OfPixels(pixels.data(), 40, SDL_PIXELFORMAT_RGBA32, 10, 8);
        EXPECT_TRUE(SDL_RectEquals(&c.rect, &extent.visible) || (c.rect.w == 0 && extent.Nothing()))
            << c.what << ": " << Show(extent.visible);
        EXPECT_NEAR(c.radius, extent.radius, 1e-9) << c.what;
    }
    // The alpha channel is found wherever the format keeps it; the rows' padding is skipped.
    std::vector<Uint32> argb(12 * 3, 0x00FFFFFFu);
    // Rows are 12 entries (48 bytes) apart for 10 texels, so this is texel (3, 2), with the lowest
    // alpha above zero. If the opaque padding in row 1 were read, the rectangle would grow beyond
    // this texel.
    argb[12 * 2 + 3] = 0x01000000u;
    argb[12 * 1 + 10] = 0xFFFFFFFFu; // padding: beyond the 10 texels of a row
    const TTextureExtent padded = TTextureExtent::OfPixels(argb.data(), 48, SDL_PIXELFORMAT_ARGB8888, 10, 3);
    const SDL_Rect found{3, 2, 1, 1};
    EXPECT_TRUE(SDL_RectEquals(&found, &padded.visible)) << Show(padded.visible);

    // Without an alpha channel every texel shows.
    const std::vector<Uint32> opaque(10 * 8, 0);
    const TTextureExtent whole = TTextureExtent::OfPixels(opaque.data(), 40, SDL_PIXELFORMAT_RGB888, 10, 8);
    const SDL_Rect all{0, 0, 10, 8};
    EXPECT_TRUE(SDL_RectEquals(&all, &whole.visible));
    EXPECT_NEAR(std::hypot(5.0, 4.0), whole.radius, 1e-9);
}

TEST(TextureExtent, AddingGrowsTheRectangleAndCircleWithinTheTexture)
{
    TTextureExtent extent = TTextureExtent::None(20, 10);
    // The part left of the texture is cut off: x from -5 to 3 becomes 0 to 3. The second argument
    // offers a radius, which is capped at the distance to a corner, hypot(10, 5).
    extent.Add(SDL_Rect{-5, 2, 8, 3}, 1e9);
    const SDL_Rect clipped{0, 2, 3, 3};
    EXPECT_TRUE(SDL_RectEquals(&clipped, &extent.visible)) << Show(extent.visible);
    EXPECT_NEAR(std::hypot(10.0, 5.0), extent.radius, 1e-9) << "never beyond the corners";
    // The result is the rectangle around both, x 0 to 11 and y 2 to 6, so the untouched texels
    // between them count as visible too.
    extent.Add(SDL_Rect{9, 4, 2, 2});
    const SDL_Rect both{0, 2, 11, 4};
    EXPECT_TRUE(SDL_RectEquals(&both, &extent.visible)) << Show(extent.visible);
    extent.Add(SDL_Rect{30, 30, 2, 2});
    EXPECT_TRUE(SDL_RectEquals(&both, &extent.visible)) << "outside the texture adds nothing";
}

TEST(TextureExtent, ACopyReachesOnlyNearTheVisiblePixelsWhenItBlends)
{
    // 20 x 20 texture whose visible texels are the 4 x 4 block at (8, 8): a small disc in the middle.
    TTextureExtent disc = TTextureExtent::None(20, 20);
    // The records are filled in by hand, so rectangle and circle must agree: the block's corners
    // lie 2 across and 2 down from the centre (10, 10).
    disc.visible = SDL_Rect{8, 8, 4, 4};
    disc.radius = std::hypot(2.0, 2.0);
    TTextureExtent corner = TTextureExtent::None(20, 20);
    corner.visible = SDL_Rect{0, 0, 2, 2};
    corner.radius = std::hypot(10.0, 10.0);
    const TTextureExtent whole = TTextureExtent::Whole(20, 20);

    struct Case
    {
        const char* what;
        TTextureExtent extent;
        TCopyShape shape;
        bool nothing;
        SDL_Rect box;
    };
    auto shape = [](SDL_Rect source, SDL_Rect destination, double angle, bool blends,
                    SDL_RendererFlip flip = SDL_FLIP_NONE) {
        TCopyShape s;
        s.source = source;
        s.destination = destination;
        s.angle = angle;
        // The turning point is given in target coordinates, here the middle of the destination,
        // not as an offset from its corner.
        s.center = SDL_FPoint{destination.x + destination.w / 2.0f, destination.y + destination.h / 2.0f};
        s.flip = flip;
        s.blends = blends;
        return s;
    };
    // An upright, blending copy reaches one texel beyond the visible ones, because filtering mixes
    // neighbours. Stretched twice, texels 8 to 12 widen to 7 to 13 and land on 14 to 26. A source
    // of 0 to 6 misses 7 to 13 altogether, while 0 to 8 meets it in texel 7. Turned by 45 degrees,
    // a 20 x 20 square reaches 14.14 from (10, 10), that is from -4.14 to 24.14; the expected box
    // of -7 to 27 leaves spare room around that.
    const SDL_Rect all{0, 0, 20, 20};
    const std::vector<Case> cases = {
        {"one to one: the block and a texel around it", disc, shape(all, {100, 50, 20, 20}, 0, true), false,
         {107, 57, 6, 6}},
        {"stretched twice", disc, shape(all, {0, 0, 40, 40}, 0, true), false, {14, 14, 12, 12}},
        {"without blending every pixel of the copy is written", disc, shape(all, {0, 0, 40, 40}, 0, false), false,
         {0, 0, 40, 40}},
        {"a texture not known: all of it", whole, shape(all, {0, 0, 40, 40}, 0, true), false, {0, 0, 40, 40}},
        {"mirrored", corner, shape(all, {0, 0, 20, 20}, 0, true, SDL_FLIP_HORIZONTAL), false, {17, 0, 3, 3}},
        {"turned: the disc stays in its circle (and the turned corners' margin)", disc,
         shape(all, {0, 0, 20, 20}, 45, true), false, {3, 3, 14, 14}},
        {"turned without blending: the turned square", disc, shape(all, {0, 0, 20, 20}, 45, false), false,
         {-7, -7, 34, 34}},
        {"a part away from the visible texels", disc, shape({0, 0, 6, 6}, {0, 0, 6, 6}, 0, true), true, {}},
        {"a part next to them: their colour bleeds into its edge", disc, shape({0, 0, 8, 8}, {0, 0, 8, 8}, 0, true),
         false, {7, 7, 1, 1}},
        {"nothing visible", TTextureExtent::None(20, 20), shape(all, {0, 0, 20, 20}, 30, true), true, {}},
        {"an empty destination", whole, shape(all, {0, 0, 0, 5}, 0, true), true, {}},
    };
    for (const Case& c : cases)
    {
        const TCopyReach reach = ReachOf(c.shape, c.extent, SDL_FPoint{0, 0});
        EXPECT_EQ(c.nothing, reach.nothing) << c.what;
        if (!c.nothing)
        {
            EXPECT_TRUE(SDL_RectEquals(&c.box, &reach.box)) << c.what << ": " << Show(reach.box);
        }
    }
}

TEST(TextureExtent, AReachKnowsHowFarFromAPointItCanLie)
{
    // A thin visible strip drawn turned about its own foot, as a pillar stands on a disc.
    TTextureExtent strip = TTextureExtent::Whole(4, 40);
    TCopyShape shape;
    shape.source = SDL_Rect{0, 0, 4, 40};
    shape.destination = SDL_Rect{98, 60, 4, 40}; // from (100, 60) down to its foot at (100, 100)
    shape.center = SDL_FPoint{100, 100};
    shape.blends = true;
    // Turning about the point that distances are measured from leaves them unchanged, so the same
    // bounds hold at each angle. The strip's top corners lie hypot(2, 40) = 40.05 from the foot;
    // the upper bound allows a texel more on each side, hypot(41, 3), and some room, 45.35 in all.
    for (double angle : {0.0, 45.0, 90.0, 200.0})
    {
        shape.angle = angle;
        const TCopyReach reach = ReachOf(shape, strip, SDL_FPoint{100, 100});
        EXPECT_LE(reach.farthest, std::hypot(41.0, 3.0) + 3 * M_SQRT2) << angle;
        EXPECT_GE(reach.farthest, 40.0) << angle;
    }
}

TEST(TextureExtent, AFramesWindowIsLeftOutOfWhatAnUprightCopyChanges)
{
    // 20 x 10 frame: a border of 3 texels around a see-through window of 14 x 4.
    std::vector<SDL_Point> border;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 3 || x >= 17 || y < 3 || y >= 7)
                border.push_back(SDL_Point{x, y});
    const std::vector<Uint32> pixels = Picture(20, 10, border);
    const TTextureExtent frame = TTextureExtent::OfPixels(pixels.data(), 80, SDL_PIXELFORMAT_RGBA32, 20, 10);
    const SDL_Rect window{3, 3, 14, 4};
    EXPECT_TRUE(SDL_RectEquals(&window, &frame.hole)) << Show(frame.hole);
    // A small gap is not worth it.
    std::vector<SDL_Point> almostFull;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if (!(x == 9 && y == 5))
                almostFull.push_back(SDL_Point{x, y});
    const std::vector<Uint32> full = Picture(20, 10, almostFull);
    // Width 0 stands for no hole. The gap here is one texel of 200, where the window above has 56.
    EXPECT_EQ(0, TTextureExtent::OfPixels(full.data(), 80, SDL_PIXELFORMAT_RGBA32, 20, 10).hole.w);

    struct Case
    {
        const char* what;
        SDL_Rect destination;
        double angle;
        bool blends;
        SDL_Rect hole; // w 0: none
    };
    // A hole may be left out only where the copy leaves the target as it was. Without blending the
    // clear texels are written as well, and a turned window is no longer an upright rectangle, so
    // both cases expect none.
    const std::vector<Case> cases = {
        // The window narrowed by the filter's reach (one texel): texels 4..16 x 4..6, ten times.
        {"stretched ten times", {100, 200, 200, 100}, 0.0, true, {140, 240, 120, 20}},
        {"one to one", {0, 0, 20, 10}, 0.0, true, {4, 4, 12, 2}},
        {"written without blending, the window too", {0, 0, 200, 100}, 0.0, false, {0, 0, 0, 0}},
        {"turned", {0, 0, 200, 100}, 10.0, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TCopyShape shape;
        shape.source = SDL_Rect{0, 0, 20, 10};
        shape.destination = c.destination;
        shape.angle = c.angle;
        shape.center = SDL_FPoint{c.destination.x + c.destination.w / 2.0f, c.destination.y + c.destination.h / 2.0f};
        shape.blends = c.blends;
        const TCopyReach reach = ReachOf(shape, frame, SDL_FPoint{0, 0});
        EXPECT_TRUE(SDL_RectEquals(&c.hole, &reach.hole) || (c.hole.w == 0 && reach.hole.w == 0))
            << c.what << ": " << Show(reach.hole);
    }

    // What is left of an area around a hole: each pixel once, none of the hole's.
    const SDL_Rect area{0, 0, 30, 20}, hole{10, 5, 40, 8};
    // The hole overhangs the area on the right, so only 20 x 8 of its pixels count, and the parts
    // must hold the other 440 of the area's 600.
    const std::vector<SDL_Rect> parts = kivra_sdl2::AroundHole(area, hole);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
        {
            const SDL_Point p{x, y};
            // Counting the hits tells an overlap (2) from a gap (0). Both matter: a translucent
            // pixel drawn twice would be blended twice.
            int in = 0;
            for (const SDL_Rect& part : parts)
                in += SDL_PointInRect(&p, &part) ? 1 : 0;
            EXPECT_EQ(SDL_PointInRect(&p, &hole) ? 0 : 1, in) << x << "," << y;
        }
}

// A turned disc changes nothing outside its circle: it is drawn in bands that hold every pixel the
// circle touches, once, and leave out the corners of the square around it.
TEST(TextureExtent, ATurnedDiscIsDrawnInBandsHoldingItsCircle)
{
    // 400 x 400 texture whose visible texels lie within 150 of its middle.
    TTextureExtent disc = TTextureExtent::None(400, 400);
    disc.visible = SDL_Rect{50, 50, 300, 300};
    disc.radius = 150.0;
    TCopyShape shape;
    shape.source = SDL_Rect{0, 0, 400, 400};
    shape.destination = SDL_Rect{-37, 61, 400, 400};
    // The copy is one to one, so the texture's middle lands on (-37 + 200, 61 + 200), which is
    // also the turning point; the disc stays in place whatever the angle.
    shape.center = SDL_FPoint{163, 261};
    shape.blends = true;
    EXPECT_EQ(0.0, ReachOf(shape, disc, SDL_FPoint{0, 0}).circle.radius) << "upright: no circle";
    shape.angle = 0.3;
    const TCopyReach reach = ReachOf(shape, disc, SDL_FPoint{0, 0});
    ASSERT_GT(reach.circle.radius, 150.0);
    EXPECT_LT(reach.circle.radius, 156.0);
    EXPECT_NEAR(163.0, reach.circle.middle.x, 0.01);
    EXPECT_NEAR(261.0, reach.circle.middle.y, 0.01);

    struct Case
    {
        const char* what;
        SDL_Rect area;
        // A full circle takes pi / 4 = 0.785 of its square, so 0.88 leaves room for the steps
        // between bands. The second area's farthest corner is hypot(127, 61) = 140.9 from the
        // middle, inside the circle, so all of it may be drawn. The third starts above the circle,
        // whose top is no higher than row 105, so its first rows hold nothing to draw.
        double mostDrawn; // share of the area's pixels
    };
    const Case cases[] = {
        {"the whole reach: a circle's square less its corners", reach.box, 0.88},
        {"a part of it, across the middle", {100, 200, 190, 77}, 1.0},
        {"a part from above the target's top", {20, -20, 200, 300}, 0.8},
    };
    for (const Case& c : cases)
    {
        const std::vector<SDL_Rect> bands = kivra_sdl2::WithinCircle(c.area, reach.circle);
        long long drawn = 0, touched = 0;
        for (int y = c.area.y; y < c.area.y + c.area.h; ++y)
            for (int x = c.area.x; x < c.area.x + c.area.w; ++x)
            {
                const SDL_Point p{x, y};
                int in = 0;
                for (const SDL_Rect& band : bands)
                    in += SDL_PointInRect(&p, &band) ? 1 : 0;
                ASSERT_LE(in, 1) << c.what << ": " << x << "," << y << " drawn twice";
                // The pixel's point nearest to the middle.
                const double nx = std::clamp<double>(reach.circle.middle.x, x, x + 1);
                const double ny = std::clamp<double>(reach.circle.middle.y, y, y + 1);
                // A pixel is the square from x to x + 1 and y to y + 1, so it can touch the circle
                // with its centre outside. The comparison is strict: a pixel that only meets the
                // rim may be left out.
                const bool touches = std::hypot(nx - reach.circle.middle.x, ny - reach.circle.middle.y) <
                                     reach.circle.radius;
                if (touches)
                {
                    ASSERT_EQ(1, in) << c.what << ": " << x << "," << y << " touches the circle";
                }
                drawn += in;
                touched += touches;
            }
        for (const SDL_Rect& band : bands)
        {
            // An empty band fails too, since SDL_IntersectRect reports no intersection for it.
            SDL_Rect inside;
            EXPECT_TRUE(SDL_IntersectRect(&band, &c.area, &inside) && SDL_RectEquals(&inside, &band)) << c.what;
        }
        // Without a touched pixel the check for gaps would have passed without testing anything.
        EXPECT_GT(touched, 0) << c.what;
        EXPECT_LE(drawn, c.mostDrawn * c.area.w * c.area.h) << c.what << ": bands hug the circle";
    }
    const SDL_Rect reachBox = reach.box;
    const std::vector<SDL_Rect> whole = kivra_sdl2::WithinCircle(reachBox, kivra_sdl2::TReachCircle{});
    ASSERT_EQ(1u, whole.size());
    EXPECT_TRUE(SDL_RectEquals(&reachBox, &whole[0])) << "no circle: the area as it is";
}

namespace
{

// A w x h RGBA32 picture, transparent but for the opaque plates, and texels of the given alpha.
std::vector<Uint32> Plates(int w, int h, const std::vector<SDL_Rect>& plates, const std::vector<SDL_Point>& lessOpaque = {},
                           Uint8 alpha = 254)
{
    std::vector<SDL_Point> opaque;
    for (const SDL_Rect& plate : plates)
        for (int y = plate.y; y < plate.y + plate.h; ++y)
            for (int x = plate.x; x < plate.x + plate.w; ++x)
                opaque.push_back(SDL_Point{x, y});
    std::vector<Uint32> pixels = Picture(w, h, opaque);
    const std::vector<Uint32> faint = Picture(w, h, lessOpaque, alpha);
    // Written last, so a less opaque texel replaces the plate's texel at the same place.
    for (const SDL_Point& p : lessOpaque)
        pixels[static_cast<size_t>(p.y * w + p.x)] = faint[static_cast<size_t>(p.y * w + p.x)];
    return pixels;
}

std::string Show(const std::vector<SDL_Rect>& rects)
{
    std::string shown;
    for (const SDL_Rect& r : rects)
        shown += "[" + Show(r) + "]";
    return shown;
}

// solids is a fixed array of which only the first solidCount entries count.
std::vector<SDL_Rect> SolidsOf(const TTextureExtent& extent)
{
    return std::vector<SDL_Rect>(extent.solids, extent.solids + extent.solidCount);
}

bool Same(const std::vector<SDL_Rect>& a, const std::vector<SDL_Rect>& b)
{
    // The form of std::equal that takes both ends compares lengths as well, and order matters,
    // which is what lets the cases check that the largest plate comes first.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SDL_Rect& x, const SDL_Rect& y) { return SDL_RectEquals(&x, &y); });
}

} // namespace

TEST(TextureExtent, OpaquePlatesAreFoundLargestFirstInWholeBlocks)
{
    struct Case
    {
        const char* what;
        int w, h;
        std::vector<SDL_Rect> plates;
        std::vector<SDL_Point> lessOpaque;
        // Edges fall on multiples of 8 texels or on the texture's edge. A plate from 4 to 56 by 4
        // to 40 keeps 8 to 56 by 8 to 40. The texel (12, 20) spoils the block from (8, 16) to (16,
        // 24); dropping the columns 8 to 16 leaves 40 x 32 = 1280 texels, more than the 48 x 16 =
        // 768 below that block. Of the two plates, 24 x 48 = 1152 comes before 32 x 32 = 1024.
        std::vector<SDL_Rect> solids;
    };
    const std::vector<Case> cases = {
        {"a plate on the blocks", 64, 48, {{8, 8, 48, 32}}, {}, {{8, 8, 48, 32}}},
        {"a plate across blocks: the blocks wholly in it", 64, 48, {{4, 4, 52, 36}}, {}, {{8, 8, 48, 32}}},
        // One texel short of opaque (a letter's edge) takes its block out.
        {"a texel short of opaque", 64, 48, {{8, 8, 48, 32}}, {{12, 20}}, {{16, 8, 40, 32}}},
        {"two plates", 64, 48, {{0, 0, 32, 32}, {40, 0, 24, 48}}, {}, {{40, 0, 24, 48}, {0, 0, 32, 32}}},
        {"too small to look for", 64, 48, {{8, 8, 24, 16}}, {}, {}},
        {"opaque to edges off the blocks", 60, 44, {{0, 0, 60, 44}}, {}, {{0, 0, 60, 44}}},
        {"nothing opaque", 64, 48, {}, {{10, 10}}, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<Uint32> pixels = Plates(c.w, c.h, c.plates, c.lessOpaque);
        const TTextureExtent extent =
            TTextureExtent::OfPixels(pixels.data(), c.w * 4, SDL_PIXELFORMAT_RGBA32, c.w, c.h);
        EXPECT_TRUE(Same(c.solids, SolidsOf(extent))) << c.what << ": " << Show(SolidsOf(extent));
    }
}

TEST(TextureExtent, DrawingIntoAPlateTakesItOut)
{
    const std::vector<Uint32> pixels = Plates(64, 48, {{0, 0, 32, 32}, {40, 0, 24, 48}});
    TTextureExtent extent = TTextureExtent::OfPixels(pixels.data(), 64 * 4, SDL_PIXELFORMAT_RGBA32, 64, 48);
    ASSERT_EQ(2, extent.solidCount);
    // The first plate ends at 32 and the drawing starts at 30. What is drawn may leave those
    // texels less than opaque, so the whole plate goes; the second begins at x 40 and stays.
    extent.Add(SDL_Rect{30, 30, 4, 4}); // touches the first plate only
    EXPECT_TRUE(Same({{40, 0, 24, 48}}, SolidsOf(extent))) << Show(SolidsOf(extent));
    // Unknown pixels know of no plate.
    EXPECT_EQ(0, TTextureExtent::Whole(64, 48).solidCount);
}

TEST(TextureExtent, ACopyCoversWhatItSetsWhateverLayBeneath)
{
    const std::vector<Uint32> pixels = Plates(64, 48, {{8, 8, 48, 32}});
    const TTextureExtent plate = TTextureExtent::OfPixels(pixels.data(), 64 * 4, SDL_PIXELFORMAT_RGBA32, 64, 48);
    struct Case
    {
        const char* what;
        SDL_Rect source, destination;
        double angle;
        SDL_RendererFlip flip;
        SDL_BlendMode blend;
        Uint8 alpha;
        bool hasAlpha;
        // A rectangle belongs here only if its target pixels come out the same whatever was there.
        // A source starting at x 16 cuts the plate's 8 to 56 down to 16 to 56, drawn at 0 to 40.
        // Stretched twice, the plate narrows to 9 to 55 by 9 to 39 and lands on 18 to 110 by 18 to
        // 78; 360 degrees counts as upright. Alpha 254 or adding lets the old pixels through,
        // while replacing, or a texture without alpha drawn at 255, covers the whole destination.
        std::vector<SDL_Rect> cover;
    };
    const SDL_Rect all{0, 0, 64, 48};
    const std::vector<Case> cases = {
        {"one to one", all, {100, 50, 64, 48}, 0.0, SDL_FLIP_NONE, SDL_BLENDMODE_BLEND, 255, true, {{108, 58, 48, 32}}},
        {"a part of it", {16, 0, 48, 48}, {0, 0, 48, 48}, 0.0, SDL_FLIP_NONE, SDL_BLENDMODE_BLEND, 255, true,
         {{0, 8, 40, 32}}},
        // Stretched, the filter blends in the texels around: the plate narrowed by one texel.
        {"stretched twice", all, {0, 0, 128, 96}, 360.0, SDL_FLIP_NONE, SDL_BLENDMODE_BLEND, 255, true,
         {{18, 18, 92, 60}}},
        {"see-through", all, all, 0.0, SDL_FLIP_NONE, SDL_BLENDMODE_BLEND, 254, true, {}},
        {"added", all, all, 0.0, SDL_FLIP_NONE, SDL_BLENDMODE_ADD, 255, true, {}},
        {"turned", all, all, 30.0, SDL_FLIP_NONE, SDL_BLENDMODE_BLEND, 255, true, {}},
        {"mirrored", all, all, 0.0, SDL_FLIP_HORIZONTAL, SDL_BLENDMODE_BLEND, 255, true, {}},
        {"replacing its place", all, {5, 5, 20, 20}, 0.0, SDL_FLIP_NONE, SDL_BLENDMODE_NONE, 100, true, {{5, 5, 20, 20}}},
        {"without alpha", all, {5, 5, 20, 20}, 0.0, SDL_FLIP_NONE, SDL_BLENDMODE_BLEND, 255, false, {{5, 5, 20, 20}}},
    };
    for (const Case& c : cases)
    {
        TCopyShape shape;
        shape.source = c.source;
        shape.destination = c.destination;
        shape.angle = c.angle;
        shape.flip = c.flip;
        shape.blends = c.blend != SDL_BLENDMODE_NONE;
        // CoverOf fills the caller's array and returns how many entries it wrote; the rest stay
        // unset and must not be read.
        SDL_Rect found[TTextureExtent::kMostSolids];
        const int count = kivra_sdl2::CoverOf(shape, plate, c.blend, c.alpha, c.hasAlpha, found);
        const std::vector<SDL_Rect> cover(found, found + count);
        EXPECT_TRUE(Same(c.cover, cover)) << c.what << ": " << Show(cover);
    }
}

TEST(TextureExtent, APictureInTheCornerOfALargerTextureLeavesTheRestVisible)
{
    // A 20 x 20 picture whose visible texels are the 4 x 4 block at (8, 8), opaque.
    TTextureExtent picture = TTextureExtent::None(20, 20);
    picture.visible = SDL_Rect{8, 8, 4, 4};
    picture.radius = std::hypot(2.0, 2.0);
    picture.solids[0] = picture.visible;
    picture.solidCount = 1;
    struct Case
    {
        const char* what;
        SDL_Point texture;
        SDL_Rect visible;
    };
    // Texels outside the picture count as visible. The added columns 20 to 30, joined to the block
    // at 8 to 12, give x 8 to 30 over the full height; added rows do the same the other way round.
    // With both, the rectangle around them is the whole texture.
    const std::vector<Case> cases = {
        {"a texture of its size", {20, 20}, {8, 8, 4, 4}},
        {"a wider texture", {30, 20}, {8, 0, 22, 20}},
        {"a taller texture", {20, 26}, {0, 8, 20, 18}},
        {"larger both ways", {30, 26}, {0, 0, 30, 26}},
    };
    for (const Case& c : cases)
    {
        const TTextureExtent extent = picture.AtCornerOf(c.texture.x, c.texture.y);
        EXPECT_EQ(c.texture.x, extent.w) << c.what;
        EXPECT_EQ(c.texture.y, extent.h) << c.what;
        EXPECT_TRUE(SDL_RectEquals(&c.visible, &extent.visible)) << c.what << ": " << Show(extent.visible);
        // Every visible texel lies within the circle about the texture's centre.
        const double cx = c.texture.x / 2.0, cy = c.texture.y / 2.0;
        // The centre moves when the texture grows, so the picture's own radius no longer fits. A
        // circle that holds the four corners holds the whole rectangle.
        const SDL_Rect& v = extent.visible;
        for (const SDL_Point corner : {SDL_Point{v.x, v.y}, SDL_Point{v.x + v.w, v.y}, SDL_Point{v.x, v.y + v.h},
                                       SDL_Point{v.x + v.w, v.y + v.h}})
            EXPECT_LE(std::hypot(corner.x - cx, corner.y - cy), extent.radius + 1e-9) << c.what;
        ASSERT_EQ(1, extent.solidCount) << c.what << ": the picture's opaque texels stay";
        // The picture sits at the top left, so its plate keeps its coordinates.
        EXPECT_TRUE(SDL_RectEquals(&picture.solids[0], &extent.solids[0])) << c.what;
    }
}
