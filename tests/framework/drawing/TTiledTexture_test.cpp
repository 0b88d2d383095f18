/*
 * Checks that pictures kept as tiles in a pool can be shown through one reused texture, with only
 * the differing tiles changing the frame. Most tests pass a picture's number to Frame, which shows
 * it inside a recorded frame and copies the back buffer to the window; they then look at whether
 * the frame was drawn, at the recorder's changed areas and at pixels. The last test draws straight
 * to the window to compare smooth stretching.
 */
#include "TTiledTexture.h"

#include "SdlWindowTest.h"
#include "TFrameRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kivra_sdl2::TFrameRecorder;
using kivra_sdl2::TTiledPictures;
using kivra_sdl2::TTiledTexture;

namespace
{
const SDL_Color kBlue{0, 0, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255},
                kWhite{255, 255, 255, 255};

// A picture (300 x 200 unless told) of one colour, with the rows [bandFrom, bandTo) of another.
int AddPicture(TTiledPictures& pool, SDL_Color colour, int bandFrom = 0, int bandTo = 0, SDL_Color band = kBlue,
               SDL_Point size = SDL_Point{300, 200})
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
    const SDL_Rect rows{0, bandFrom, size.x, bandTo - bandFrom};
    SDL_FillRect(surface, &rows, SDL_MapRGBA(surface->format, band.r, band.g, band.b, band.a));
    const int picture = pool.Add(surface);
    // The surface goes at once, so later frames can draw only on what the pool kept. The result is
    // -1 when the pool refuses the picture.
    SDL_FreeSurface(surface);
    return picture;
}

class TiledTextureTest : public SdlWindowTest
{
protected:
    void SetUp() override
    {
        SdlWindowTest::SetUp();
        mBackBuffer = SDL_CreateTexture(Renderer(), SDL_GetWindowPixelFormat(SDL_RenderGetWindow(Renderer())),
                                        SDL_TEXTUREACCESS_TARGET, WindowWidth, WindowHeight);
        ASSERT_NE(nullptr, mBackBuffer);
        // The recorder outlives a test, so what it remembers of earlier frames must not make this
        // test's first frame count as unchanged.
        TFrameRecorder::Instance().RedrawNext();
    }
    void TearDown() override
    {
        mShown.Release();
        SDL_DestroyTexture(mBackBuffer);
        SdlWindowTest::TearDown();
    }

    // A frame, recorded as the program draws its frames, that shows the picture one to one at (20, 20)
    // on black; whether it was drawn.
    bool Frame(int picture, Uint32 now = 1000)
    {
        TFrameRecorder& recorder = TFrameRecorder::Instance();
        SDL_SetRenderTarget(Renderer(), mBackBuffer);
        // The clear and the copy have to lie between Begin and Finish, so that the recorder can
        // compare them with the frame before.
        recorder.Begin(Renderer(), mBackBuffer);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        SDL_Rect source;
        // Show fills `source` with the part of the texture that holds the picture; the texture may
        // be larger, so its own size is no guide.
        mTexture = mShown.Show(Renderer(), mPool, picture, now, &source);
        EXPECT_NE(nullptr, mTexture);
        const SDL_Rect place{20, 20, source.w, source.h};
        SDL_RenderCopy(Renderer(), mTexture, &source, &place);
        const bool drawn = recorder.Finish();
        SDL_SetRenderTarget(Renderer(), nullptr);
        // The window is filled even when Finish reports nothing drawn: the back buffer still holds
        // the last frame, so pixels read afterwards are right either way.
        SDL_RenderCopy(Renderer(), mBackBuffer, nullptr, nullptr);
        return drawn;
    }

    TTiledPictures mPool;
    TTiledTexture mShown;
    SDL_Texture* mTexture = nullptr; // what the last frame showed
    SDL_Texture* mBackBuffer = nullptr;
};
} // namespace

TEST_F(TiledTextureTest, AnotherPictureChangesTheFrameOnlyInTheTilesWhereItDiffers)
{
    const int blue = AddPicture(mPool, kBlue);
    const int banded = AddPicture(mPool, kBlue, 70, 80, kRed); // the second row of tiles differs
    const int blueAgain = AddPicture(mPool, kBlue);
    ASSERT_TRUE(blue >= 0 && banded >= 0 && blueAgain >= 0);

    EXPECT_TRUE(Frame(blue));
    EXPECT_EQ(kBlue, At(30, 30));
    EXPECT_EQ(kBlue, At(30, 95));
    EXPECT_FALSE(Frame(blue)) << "the same picture again is the same frame";

    EXPECT_TRUE(Frame(banded));
    // Window row 95 is picture row 75, inside the band; window row 85 is picture row 65, in the
    // same tiles but above the band.
    EXPECT_EQ(kRed, At(30, 95));
    EXPECT_EQ(kBlue, At(30, 85));
    EXPECT_EQ(kBlue, At(319, 219));
    const std::vector<SDL_Rect>& areas = TFrameRecorder::Instance().ChangedAreas();
    ASSERT_FALSE(areas.empty()) << "drawn in places";
    for (const SDL_Rect& area : areas)
    {
        // The second row of tiles covers picture rows 64 to 127, window rows 84 to 147; one pixel
        // of slack is allowed on each side.
        EXPECT_GE(area.y, 20 + 64 - 1) << "only the row of tiles that holds the band";
        EXPECT_LE(area.y + area.h, 20 + 128 + 1);
    }

    EXPECT_TRUE(Frame(blueAgain));
    EXPECT_EQ(kBlue, At(30, 95)) << "the band's tiles put back";
    EXPECT_FALSE(Frame(blue)) << "a picture of the same pixels changes nothing";
}

TEST_F(TiledTextureTest, TextureGoesWhenNotShownForAWhileAndComesBackWhole)
{
    const int green = AddPicture(mPool, kGreen);
    const int banded = AddPicture(mPool, kGreen, 0, 10, kRed);
    const size_t before = TTiledTexture::AllBytes();
    EXPECT_TRUE(Frame(banded, 1000));
    EXPECT_EQ(before + 300u * 200u * 4u, TTiledTexture::AllBytes());
    // Last shown at 1000, the texture stays at 2999; at 3001 it has gone 2001 ms unshown, past the
    // limit of 2000, and is released.
    TTiledTexture::ReleaseUnshown(2999, 2000);
    EXPECT_TRUE(mShown.Holds()) << "shown 1999 ms ago";
    TTiledTexture::ReleaseUnshown(3001, 2000);
    EXPECT_FALSE(mShown.Holds());
    EXPECT_EQ(before, TTiledTexture::AllBytes());
    EXPECT_TRUE(Frame(green, 3001));
    EXPECT_EQ(kGreen, At(30, 25)) << "made again whole, not from the picture it showed last";
    // The two pictures agree here, at picture pixel (280, 180), so uploading only the tiles that
    // differ from the last one shown would leave this spot unfilled.
    EXPECT_EQ(kGreen, At(300, 200));
}

TEST_F(TiledTextureTest, PicturesOfOtherSizesShareOneTextureMadeAgainOnlyForALargerOne)
{
    struct Step
    {
        const char* what;
        int picture;
        SDL_Point size;
        SDL_Color colour;
        SDL_Point texture; // the texture's size then
        bool madeAgain;
    };
    const int first = AddPicture(mPool, kBlue);
    const int smaller = AddPicture(mPool, kRed, 0, 0, kRed, SDL_Point{130, 70});
    const int wider = AddPicture(mPool, kGreen, 0, 0, kGreen, SDL_Point{360, 90});
    const int largest = AddPicture(mPool, kWhite, 0, 0, kWhite, SDL_Point{400, 260});
    ASSERT_TRUE(first >= 0 && smaller >= 0 && wider >= 0 && largest >= 0);
    // The order matters, as each step starts from the texture the one before left. Width and
    // height grow apart from each other: after 300 x 200, a picture of 360 x 90 needs 360 x 200.
    const Step steps[] = {
        {"the first, at its size", first, {300, 200}, kBlue, {300, 200}, true},
        {"a smaller one", smaller, {130, 70}, kRed, {300, 200}, false},
        {"the first again", first, {300, 200}, kBlue, {300, 200}, false},
        {"a wider but lower one", wider, {360, 90}, kGreen, {360, 200}, true},
        {"the smaller one again", smaller, {130, 70}, kRed, {360, 200}, false},
        {"one larger than any before", largest, {400, 260}, kWhite, {400, 260}, true},
        {"the first once more", first, {300, 200}, kBlue, {400, 260}, false},
        {"the smaller one last", smaller, {130, 70}, kRed, {400, 260}, false},
    };
    const size_t before = TTiledTexture::AllBytes();
    int mark = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(Frame(step.picture));
        ASSERT_NE(nullptr, mTexture);
        // A new texture has no user data, so the mark tells whether this is the one from the step
        // before. Comparing addresses would not do, since a freed one can be given out again.
        EXPECT_EQ(step.madeAgain, SDL_GetTextureUserData(mTexture) != &mark) << "the texture of the step before";
        SDL_SetTextureUserData(mTexture, &mark);
        SDL_Point size{0, 0};
        SDL_QueryTexture(mTexture, nullptr, nullptr, &size.x, &size.y);
        EXPECT_EQ(step.texture.x, size.x);
        EXPECT_EQ(step.texture.y, size.y);
        EXPECT_EQ(before + static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4, TTiledTexture::AllBytes());
        // The picture's corners, and nothing of the texture or the frames before beyond it.
        const int right = 20 + step.size.x, bottom = 20 + step.size.y;
        // For 130 x 70 in a 300 x 200 texture, `right` is 150 and `bottom` 90: (149, 89) is red,
        // while (150, 89), (149, 90) and (319, 50) are black. For 360 x 90, (379, 50) lies inside
        // the picture, so the expected colour is worked out for each point.
        for (const SDL_Point p : {SDL_Point{20, 20}, SDL_Point{right - 1, bottom - 1}, SDL_Point{right, bottom - 1},
                                  SDL_Point{right - 1, bottom}, SDL_Point{20 + step.texture.x - 1, 20 + 30},
                                  SDL_Point{20 + step.texture.x - 1, 20 + step.texture.y - 1}, SDL_Point{419, 279}})
            EXPECT_EQ(p.x < right && p.y < bottom ? step.colour : kBlack, At(p.x, p.y)) << p.x << "," << p.y;
        EXPECT_FALSE(Frame(step.picture)) << "the same picture again is the same frame";
    }
    mShown.Release();
    EXPECT_EQ(before, TTiledTexture::AllBytes());
}

TEST_F(TiledTextureTest, APictureSmallerThanTheTextureChangesTheFrameOnlyInTheTilesWhereItDiffers)
{
    // This size fits in the large picture's 300 x 200 texture, so 100 columns beside the picture
    // and 50 rows below it are left over.
    const SDL_Point size{200, 150};
    const int large = AddPicture(mPool, kGreen);
    const int red = AddPicture(mPool, kRed, 0, 0, kRed, size);
    const int banded = AddPicture(mPool, kRed, 70, 80, kBlue, size); // its second row of tiles differs
    ASSERT_TRUE(large >= 0 && red >= 0 && banded >= 0);
    EXPECT_TRUE(Frame(large));
    EXPECT_TRUE(Frame(red));
    EXPECT_EQ(kRed, At(20 + 199, 20 + 149));
    EXPECT_EQ(kBlack, At(20 + 200, 20 + 75)) << "the picture before is gone beside it";
    EXPECT_TRUE(Frame(banded));
    EXPECT_EQ(kBlue, At(30, 20 + 75));
    EXPECT_EQ(kRed, At(30, 20 + 85));
    EXPECT_EQ(kBlack, At(20 + 200, 20 + 75));
    const std::vector<SDL_Rect>& areas = TFrameRecorder::Instance().ChangedAreas();
    ASSERT_FALSE(areas.empty()) << "drawn in places";
    for (const SDL_Rect& area : areas)
    {
        EXPECT_GE(area.y, 20 + 64 - 1) << "only the row of tiles that holds the band";
        EXPECT_LE(area.y + area.h, 20 + 128 + 1);
        EXPECT_LE(area.x + area.w, 20 + 200 + 1) << "nothing of the texture beside the picture";
    }
    EXPECT_TRUE(Frame(red));
    EXPECT_EQ(kRed, At(30, 20 + 75)) << "the band's tiles put back";
}

namespace
{
// The window's pixels inside `area`.
std::vector<Uint32> PixelsIn(SDL_Renderer* renderer, const SDL_Rect& area)
{
    std::vector<Uint32> pixels(static_cast<size_t>(area.w) * static_cast<size_t>(area.h));
    // Reads from the target that is set, so the caller has to make that the window first.
    SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(), area.w * 4);
    return pixels;
}
} // namespace

TEST_F(TiledTextureTest, ASmoothlyStretchedPictureBlendsInItsOwnEdgesNotWhatTheTextureHeldBefore)
{
    const SDL_Point size{130, 70};
    const int white = AddPicture(mPool, kWhite);
    const int red = AddPicture(mPool, kRed, 0, 0, kRed, size);
    // The band lies along the bottom edge, so going from red to this picture also changes the
    // colour that the stretched edge has to blend with.
    const int small = AddPicture(mPool, kRed, 60, 70, kBlue, size); // its last rows blue
    ASSERT_TRUE(white >= 0 && red >= 0 && small >= 0);
    // Through the texture that held the larger white picture and then one of the same size, changed
    // in its tiles; and through a texture of the picture's size.
    TTiledTexture own;
    std::vector<std::vector<Uint32>> drawn;
    for (TTiledTexture* shown : {&mShown, &own})
    {
        SDL_Rect source;
        if (shown == &mShown)
        {
            ASSERT_NE(nullptr, shown->Show(Renderer(), mPool, white, 1000, &source));
            ASSERT_NE(nullptr, shown->Show(Renderer(), mPool, red, 1000, &source));
        }
        SDL_Texture* texture = shown->Show(Renderer(), mPool, small, 1000, &source);
        ASSERT_NE(nullptr, texture);
        // Linear scaling at the edges samples up to half a pixel past the source rectangle. In the
        // 300 x 200 texture there are pixels there, once white; in the 130 x 70 one there are
        // none. The two drawings agree only if the former repeat the picture's edge.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        const SDL_Rect stretched{10, 10, size.x * 3 + 1, size.y * 3 + 2};
        SDL_RenderCopy(Renderer(), texture, &source, &stretched);
        drawn.push_back(PixelsIn(Renderer(), stretched));
    }
    EXPECT_TRUE(drawn[0] == drawn[1]);
    EXPECT_EQ(kBlue, At(10 + size.x * 3, 10 + size.y * 3 + 1)) << "the corner";
}
