#pragma once
// The window fixture of the component tests with TrueType fonts started, the generated artwork as
// the image folder (its texture cache emptied after each test) and colour comparisons with a
// tolerance.

#include "MyUtilsImages.h"

#include "GeneratedArtwork.h"
#include "SdlWindowTest.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>

class ComponentWindowTest : public SdlWindowTest
{
protected:
    void SetUp() override
    {
        SdlWindowTest::SetUp();
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
        MyUtils::SetImageDir(GeneratedArtwork());
    }

    void TearDown() override
    {
        MyUtils::DestroyImages();
        MyUtils::SetImageDir("");
        TTF_Quit();
        SdlWindowTest::TearDown();
    }

    // Clears the window to black.
    void ClearToBlack()
    {
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
    }

    // Each colour channel within `tolerance` (JPEG pictures and blending are not exact).
    static bool Near(const SDL_Color& a, const SDL_Color& b, int tolerance = 6)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
};
