#include "TDrawThread.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <thread>

using kivra_sdl2::TDrawThread;

namespace
{
// A renderer that draws into memory: no display needed.
class SoftwareRenderer
{
public:
    SoftwareRenderer()
        : mSurface(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32)),
          mRenderer(mSurface ? SDL_CreateSoftwareRenderer(mSurface) : nullptr)
    {
    }
    ~SoftwareRenderer()
    {
        if (mRenderer)
            SDL_DestroyRenderer(mRenderer);
        SDL_FreeSurface(mSurface);
    }
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    SDL_Renderer* get() const { return mRenderer; }

private:
    SDL_Surface* mSurface;
    SDL_Renderer* mRenderer;
};

int ClearOnAnotherThread(SDL_Renderer* renderer)
{
    int result = -1;
    std::thread other([&] { result = SDL_RenderClear(renderer); });
    other.join();
    return result;
}
} // namespace

TEST(DrawThread, AnyThreadDrawsWhileNoDrawThreadRunsAndTheDrawThreadDrawsWhileItRuns)
{
    SoftwareRenderer renderer;
    ASSERT_NE(nullptr, renderer.get()) << SDL_GetError();
    EXPECT_EQ(0, ClearOnAnotherThread(renderer.get())) << "before the draw thread";
    {
        TDrawThread::Claim drawing;
        EXPECT_EQ(0, SDL_RenderClear(renderer.get())) << "on the draw thread";
    }
    EXPECT_EQ(0, ClearOnAnotherThread(renderer.get())) << "after the draw thread";
    SDL_Texture* texture = SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 2, 2);
    std::thread other([&] { SDL_DestroyTexture(texture); });
    other.join();
}

TEST(DrawThreadDeathTest, ARecordedCallFromAnotherThreadWhileTheDrawThreadRunsEndsTheProgram)
{
#ifdef NDEBUG
    GTEST_SKIP() << "release builds do not check the thread";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SoftwareRenderer renderer;
    ASSERT_NE(nullptr, renderer.get()) << SDL_GetError();
    EXPECT_DEATH(
        {
            TDrawThread::Claim drawing;
            ClearOnAnotherThread(renderer.get());
        },
        "__wrap_SDL_RenderClear called on thread .* while thread .* draws");
}
