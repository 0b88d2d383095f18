/*
 * Checks which thread may draw: with no TDrawThread::Claim alive, calls from another thread go
 * through, and while one lives, a recorded call from another thread ends the program in builds
 * that check it.
 */
#include "TDrawThread.h"

#include "SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <thread>

using kivra_sdl2::TDrawThread;

namespace
{
int ClearOnAnotherThread(SDL_Renderer* renderer)
{
    int result = -1;
    std::thread other([&] { result = SDL_RenderClear(renderer); });
    // The join comes before result is read, so the two threads never use it at the same time.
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
    // The block runs in a child process, so the claim and the program's end stay there. Each .*
    // leaves room for a thread's id.
    EXPECT_DEATH(
        {
            TDrawThread::Claim drawing;
            ClearOnAnotherThread(renderer.get());
        },
        "__wrap_SDL_RenderClear called on thread .* while thread .* draws");
}
