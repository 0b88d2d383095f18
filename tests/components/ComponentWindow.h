#pragma once
// A fixture for the display components: a real window whose renderer the components draw with, the
// generated artwork as the image folder, and pixel read-back of the window.

#include "MyUtilsImages.h"
#include "TAppGuiModule.h"

#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

class ComponentWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sSession = new SdlTestSession(); }
    static void TearDownTestSuite()
    {
        delete sSession;
        sSession = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sSession->ok());
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
        mWindow = std::make_unique<TestWindow>(WindowWidth(), WindowHeight());
        ASSERT_NE(nullptr, mWindow->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(mWindow->renderer());
        MyUtils::SetImageDir(GeneratedArtwork());
    }

    void TearDown() override
    {
        MyUtils::DestroyImages();
        MyUtils::SetImageDir("");
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
        mWindow.reset();
        TTF_Quit();
    }

    virtual int WindowWidth() const { return 640; }
    virtual int WindowHeight() const { return 480; }

    SDL_Renderer* Renderer() const { return mWindow->renderer(); }

    // Clears the window to black.
    void ClearToBlack()
    {
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
    }

    SDL_Color At(int x, int y) { return ReadPixel(Renderer(), x, y); }

    // Each channel within `tolerance` (JPEG pictures and blending are not exact).
    static bool Near(const SDL_Color& a, const SDL_Color& b, int tolerance = 6)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

private:
    static SdlTestSession* sSession;
    std::unique_ptr<TestWindow> mWindow;
};

inline SdlTestSession* ComponentWindowTest::sSession = nullptr;
