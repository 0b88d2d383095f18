#include "TTiledTexture.h"

#include "SdlWindowTest.h"
#include "TFrameRecorder.h"

#include <gtest/gtest.h>

#include <memory>

using kivra_sdl2::TFrameRecorder;
using kivra_sdl2::TTiledPictures;
using kivra_sdl2::TTiledTexture;

namespace
{
const SDL_Color kBlue{0, 0, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// A 300 x 200 picture of one colour, with the rows [bandFrom, bandTo) of another.
int AddPicture(TTiledPictures& pool, SDL_Color colour, int bandFrom = 0, int bandTo = 0, SDL_Color band = kBlue)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
    const SDL_Rect rows{0, bandFrom, 300, bandTo - bandFrom};
    SDL_FillRect(surface, &rows, SDL_MapRGBA(surface->format, band.r, band.g, band.b, band.a));
    const int picture = pool.Add(surface);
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
        TFrameRecorder::Instance().RedrawNext();
    }
    void TearDown() override
    {
        mShown.Release();
        SDL_DestroyTexture(mBackBuffer);
        SdlWindowTest::TearDown();
    }

    // A frame, recorded as the program draws its frames, that shows the picture at (20, 20) on black;
    // whether it was drawn.
    bool Frame(int picture, Uint32 now = 1000)
    {
        TFrameRecorder& recorder = TFrameRecorder::Instance();
        SDL_SetRenderTarget(Renderer(), mBackBuffer);
        recorder.Begin(Renderer(), mBackBuffer);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        SDL_Texture* texture = mShown.Show(Renderer(), mPool, picture, now);
        EXPECT_NE(nullptr, texture);
        const SDL_Rect place{20, 20, 300, 200};
        SDL_RenderCopy(Renderer(), texture, nullptr, &place);
        const bool drawn = recorder.Finish();
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_RenderCopy(Renderer(), mBackBuffer, nullptr, nullptr);
        return drawn;
    }

    TTiledPictures mPool;
    TTiledTexture mShown;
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
    EXPECT_EQ(kRed, At(30, 95));
    EXPECT_EQ(kBlue, At(30, 85));
    EXPECT_EQ(kBlue, At(319, 219));
    const std::vector<SDL_Rect>& areas = TFrameRecorder::Instance().ChangedAreas();
    ASSERT_FALSE(areas.empty()) << "drawn in places";
    for (const SDL_Rect& area : areas)
    {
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
    TTiledTexture::ReleaseUnshown(2999, 2000);
    EXPECT_TRUE(mShown.Holds()) << "shown 1999 ms ago";
    TTiledTexture::ReleaseUnshown(3001, 2000);
    EXPECT_FALSE(mShown.Holds());
    EXPECT_EQ(before, TTiledTexture::AllBytes());
    EXPECT_TRUE(Frame(green, 3001));
    EXPECT_EQ(kGreen, At(30, 25)) << "made again whole, not from the picture it showed last";
    EXPECT_EQ(kGreen, At(300, 200));
}
