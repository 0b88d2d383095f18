// The artwork generator's billboard tree: every font the program opens is there and usable.

#include "TBitmapFont.h"

#include "TAppGuiModule.h"

#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Gathers the .fnt files below both folders, in whatever order the file system lists them. A
// folder that does not exist is skipped, since iterating over it would throw; the caller's minimum
// count notices when too little is found.
std::vector<std::string> BillboardBitmapFonts()
{
    std::vector<std::string> found;
    for (const char* folder : {"BILLBOARD", "Fonts"})
    {
        const fs::path root = GeneratedArtwork(folder);
        if (!fs::is_directory(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().extension() == ".fnt")
                found.push_back(entry.path().string());
    }
    return found;
}

} // namespace

TEST(GeneratedArtwork, TrueTypeFontsOpen)
{
    // SDL_ttf has to be initialised before a font can be opened, and the fonts closed before
    // TTF_Quit.
    ASSERT_EQ(0, TTF_Init());
    for (const char* name : {"BILLBOARD/AppFontBold.ttf", "BILLBOARD/AppFontBold.otf"})
    {
        TTF_Font* font = TTF_OpenFont(GeneratedArtwork(name).c_str(), 34);
        EXPECT_NE(nullptr, font) << name;
        if (font)
            TTF_CloseFont(font);
    }
    TTF_Quit();
}

TEST(GeneratedArtwork, EveryBitmapFontLoadsWithItsPageAndDraws)
{
    // Declared before the window, so it is destroyed after it.
    SdlTestSession session;
    ASSERT_TRUE(session.ok());
    TestWindow window(320, 240);
    ASSERT_NE(nullptr, window.renderer());
    // This renderer belongs to the local window, so the static pointer is reset at the end of the
    // test, before the window goes.
    kivra_sdl2::TAppGuiModule::SetRendererStatic(window.renderer());

    const std::vector<std::string> fonts = BillboardBitmapFonts();
    // Without a minimum, an empty list would let the loop below pass without testing a font.
    EXPECT_GE(fonts.size(), 11u);
    for (const std::string& path : fonts)
    {
        SCOPED_TRACE(path);
        // Cuts the four characters of ".fnt" from the path.
        const std::string name = path.substr(0, path.size() - 4);
        TBitmapFont* font = new TBitmapFont(window.renderer(), name, path);
        // There is no delete here: the fonts are left to CleanupBitmapFonts, which runs after the
        // loop while the renderer still exists.
        ASSERT_TRUE(font->IsRegistered());
        EXPECT_NE(nullptr, font->GlyphTexture());
        EXPECT_GT(font->LineHeight(), 0);
        for (char digit = '0'; digit <= '9'; ++digit)
            EXPECT_NE(nullptr, font->FindGlyph(digit)) << digit;
        int w = 0, h = 0;
        // The sample needs the point and the comma as well as digits. The returned texture belongs
        // to the caller.
        SDL_Texture* text = font->RenderText(window.renderer(), "1.234,56", &w, &h, CENTER_CENTER);
        EXPECT_NE(nullptr, text);
        EXPECT_GT(w, 5);
        EXPECT_GE(h, font->LineHeight());
        if (text)
            SDL_DestroyTexture(text);
    }
    TBitmapFont::CleanupBitmapFonts();
    kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
}
