#pragma once
// A test fixture for components drawn in a real window: one SDL session for the whole test program,
// a new window for each test, whose renderer is the one components draw with.

#include "SdlTestWindow.h"
#include "TAppGuiModule.h"
#include "TGuiComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

class SdlWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sSession() = new SdlTestSession(); }
    static void TearDownTestSuite()
    {
        delete sSession();
        sSession() = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sSession()->ok());
        mWindow = std::make_unique<TestWindow>(WindowWidth, WindowHeight);
        ASSERT_NE(nullptr, mWindow->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(mWindow->renderer());
    }

    void TearDown() override
    {
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
        mWindow.reset();
    }

    SDL_Renderer* Renderer() const { return mWindow->renderer(); }

    // Clears the window to black and draws the component on it.
    void DrawOnBlack(TGuiComponent& component)
    {
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        component.draw();
    }

    // The pixel at (x, y) of the window.
    SDL_Color At(int x, int y) { return ReadPixel(Renderer(), x, y); }

    // Where a colour is drawn along the row (alongRow) or the column `fixed`: its first and last
    // pixel, -1 for both when nowhere.
    std::pair<int, int> RunOf(SDL_Color color, int fixed, bool alongRow)
    {
        int first = -1, last = -1;
        for (int i = 0; i < (alongRow ? WindowWidth : WindowHeight); ++i)
            if ((alongRow ? At(i, fixed) : At(fixed, i)) == color)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        return {first, last};
    }

    static constexpr int WindowWidth = 640;
    static constexpr int WindowHeight = 480;

private:
    static SdlTestSession*& sSession()
    {
        static SdlTestSession* session = nullptr;
        return session;
    }
    std::unique_ptr<TestWindow> mWindow;
};
