#include "TBitmapFont.h"

#include "TAppGuiModule.h"

#include "CommandRecorder.h"
#include "GeneratedArtwork.h"
#include "SdlTestWindow.h"
#include "TempDir.h"
#include "TestApplication.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

bool IsClear(const SDL_Color& c)
{
    return c.a == 0;
}

const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kGreen{0, 255, 0, 255};
const SDL_Color kBlue{0, 0, 255, 255};
const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kYellow{255, 255, 0, 255};

// The generated block fonts: "1" a red block of 20 × 30 advancing 22, "2" a green one of 18 × 30
// advancing 21, "A" a blue one of 10 × 40 drawn 5 lower, "B" a white one of 6 × 10 drawn at (3, 2),
// "é" a yellow one of 8 × 12 drawn at (1, 1) advancing 10, a blank advancing 10; line height 42.
std::string BlockFontPath(const std::string& name)
{
    return GeneratedArtwork("TESTS/Fonts/" + name + ".fnt");
}

// A texture of a rendered text with its size, freed with the object.
struct Rendered
{
    Rendered(SDL_Renderer* r, SDL_Texture* t, int w, int h) : renderer(r), texture(t), width(w), height(h) {}
    ~Rendered()
    {
        if (texture)
            SDL_DestroyTexture(texture);
    }
    Rendered(const Rendered&) = delete;
    Rendered& operator=(const Rendered&) = delete;

    SDL_Color At(int x, int y) const
    {
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, texture);
        const SDL_Color pixel = ReadPixel(renderer, x, y);
        SDL_SetRenderTarget(renderer, previous);
        return pixel;
    }

    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int width;
    int height;
};

class BitmapFontTest : public ::testing::Test
{
protected:
    // One SDL session for the whole program, a new window for each test.
    static void SetUpTestSuite() { sSession = new SdlTestSession(); }
    static void TearDownTestSuite()
    {
        delete sSession;
        sSession = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sSession->ok());
        mWindow = std::make_unique<TestWindow>(320, 240);
        ASSERT_NE(nullptr, mWindow->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(mWindow->renderer());
    }

    void TearDown() override
    {
        mOwned.clear();
        TBitmapFont::CleanupBitmapFonts();
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
        mWindow.reset();
    }

    SDL_Renderer* Renderer() const { return mWindow->renderer(); }

    // A registered font (the registry frees it) or one this test owns.
    TBitmapFont* Load(const std::string& name, const std::string& path)
    {
        auto font = std::make_unique<TBitmapFont>(Renderer(), name, path);
        TBitmapFont* raw = font.get();
        if (font->IsRegistered())
            font.release();
        else
            mOwned.push_back(std::move(font));
        return raw;
    }

    std::unique_ptr<Rendered> Render(const TBitmapFont& font, const std::string& text, TAlignment alignment = LEFT_UP)
    {
        int w = -1, h = -1;
        SDL_Texture* texture = font.RenderText(Renderer(), text, &w, &h, alignment);
        return std::make_unique<Rendered>(Renderer(), texture, w, h);
    }

    // Writes a description into the test's folder and loads it (page: the generated block page).
    TBitmapFont* LoadText(const std::string& xml, const std::string& name = "inline")
    {
        const std::string path = mDir / (name + ".fnt");
        std::ofstream(path) << xml;
        return Load(name, path);
    }

    // A copy of the generated block page in the test's folder.
    void CopyBlockPage(const std::string& name)
    {
        std::ifstream source(GeneratedArtwork("TESTS/Fonts/Blocks_0.png"), std::ios::binary);
        std::ofstream(mDir / name, std::ios::binary) << source.rdbuf();
    }

    TempDir mDir;

private:
    static SdlTestSession* sSession;
    std::unique_ptr<TestWindow> mWindow;
    std::vector<std::unique_ptr<TBitmapFont>> mOwned;
};

SdlTestSession* BitmapFontTest::sSession = nullptr;

} // namespace

TEST_F(BitmapFontTest, ReadsTheDescription)
{
    TBitmapFont* font = Load("blocks", BlockFontPath("Blocks"));
    ASSERT_TRUE(font->IsRegistered());
    EXPECT_NE(nullptr, font->GlyphTexture());
    EXPECT_EQ(42, font->LineHeight());
    EXPECT_EQ(34, font->Baseline());
    EXPECT_EQ(40, font->MaxGlyphHeight());
    EXPECT_EQ(20, font->MaxGlyphWidth());
    EXPECT_EQ(6u, font->GlyphCount());
    const TBitmapFont::TGlyph* one = font->FindGlyph('1');
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(20, one->width);
    EXPECT_EQ(22, one->xadvance);
    EXPECT_EQ(nullptr, font->FindGlyph('?'));
    EXPECT_TRUE(font->BackgroundColor() == (SDL_Color{0, 0, 0, 255}));
}

TEST_F(BitmapFontTest, AdvancesWidthsAndKerning)
{
    struct Case
    {
        std::string font;
        int width;       // of the texture: the line plus 5
        int lastRed;     // the last column of "1" left visible
        int secondStart; // where the green block of "2" begins
    };
    const std::vector<Case> cases = {
        {"Blocks", 45, 19, 22},       // 22 + 18 = 40
        {"BlocksKerned", 42, 18, 19}, // 1 then 2 moves 3 closer: 37, and 2 covers the last column of 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.font);
        TBitmapFont* font = Load(c.font, BlockFontPath(c.font));
        auto text = Render(*font, "12");
        ASSERT_NE(nullptr, text->texture);
        EXPECT_EQ(c.width, text->width);
        EXPECT_EQ(42, text->height);
        EXPECT_TRUE(text->At(0, 0) == kRed) << ToString(text->At(0, 0));
        EXPECT_TRUE(text->At(c.lastRed, 29) == kRed);
        EXPECT_TRUE(text->At(c.secondStart, 0) == kGreen) << ToString(text->At(c.secondStart, 0));
        EXPECT_TRUE(text->At(c.secondStart + 17, 29) == kGreen);
        EXPECT_TRUE(IsClear(text->At(c.secondStart + 18, 0)));
        EXPECT_TRUE(IsClear(text->At(5, 30))); // below the blocks
    }
    // Between 1 and 2 without kerning lies the gap of two pixels.
    auto text = Render(*TBitmapFont::FindBitmapFont("Blocks"), "12");
    EXPECT_TRUE(IsClear(text->At(20, 5)));
    EXPECT_TRUE(IsClear(text->At(21, 5)));
}

TEST_F(BitmapFontTest, LinesAreAlignedByColumn)
{
    TBitmapFont* font = Load("blocks", BlockFontPath("Blocks"));
    struct Case
    {
        TAlignment alignment;
        int firstStart;  // "1" is 20 wide
        int secondStart; // "22" is 21 + 18 = 39 wide; the texture 44
    };
    const std::vector<Case> cases = {
        {LEFT_UP, 0, 0},       {LEFT_DOWN, 0, 0},       {CENTER_UP, 12, 3}, // (44 - 39) / 2 = 2.5 rounds to 3
        {CENTER_CENTER, 12, 3}, {RIGHT_UP, 24, 5},      {RIGHT_DOWN, 24, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        auto text = Render(*font, "1\n22", c.alignment);
        ASSERT_NE(nullptr, text->texture);
        EXPECT_EQ(44, text->width);
        EXPECT_EQ(42 + 42, text->height);
        EXPECT_TRUE(text->At(c.firstStart, 0) == kRed);
        if (c.firstStart > 0)
        {
            EXPECT_TRUE(IsClear(text->At(c.firstStart - 1, 0)));
        }
        EXPECT_TRUE(text->At(c.secondStart, 42) == kGreen);
        if (c.secondStart > 0)
        {
            EXPECT_TRUE(IsClear(text->At(c.secondStart - 1, 42)));
        }
        EXPECT_TRUE(text->At(c.secondStart + 38, 71) == kGreen);
    }
}

TEST_F(BitmapFontTest, OffsetsAndTheTallestGlyphSetTheHeight)
{
    TBitmapFont* font = Load("blocks", BlockFontPath("Blocks"));

    auto tall = Render(*font, "A"); // 40 high, drawn 5 lower: the line needs 45
    EXPECT_EQ(15, tall->width);
    EXPECT_EQ(45, tall->height);
    EXPECT_TRUE(IsClear(tall->At(0, 4)));
    EXPECT_TRUE(tall->At(0, 5) == kBlue);
    EXPECT_TRUE(tall->At(9, 44) == kBlue);

    auto shifted = Render(*font, "B");
    EXPECT_TRUE(IsClear(shifted->At(2, 2)));
    EXPECT_TRUE(IsClear(shifted->At(3, 1)));
    EXPECT_TRUE(shifted->At(3, 2) == kWhite);
    EXPECT_TRUE(shifted->At(8, 11) == kWhite);

    // Two lines: the second starts one line height down, whatever the first held.
    auto twoLines = Render(*font, "A\nA");
    EXPECT_EQ(42 + 45, twoLines->height);
    EXPECT_TRUE(twoLines->At(0, 42 + 5) == kBlue);
}

TEST_F(BitmapFontTest, CharactersWithoutGlyphAndOtherEncodings)
{
    TBitmapFont* font = Load("blocks", BlockFontPath("Blocks"));

    auto missing = Render(*font, "?");
    ASSERT_NE(nullptr, missing->texture);
    EXPECT_EQ(5, missing->width);
    EXPECT_EQ(42, missing->height);
    for (int x = 0; x < 5; ++x)
        EXPECT_TRUE(IsClear(missing->At(x, 10)));

    // A byte that begins no sequence is stepped over and moves nothing.
    auto broken = Render(*font, "\xFF" "1\x80");
    EXPECT_EQ(25, broken->width);
    EXPECT_TRUE(broken->At(0, 0) == kRed);

    // A two-byte character is one glyph.
    auto accented = Render(*font, "\xC3\xA9" "1");
    EXPECT_EQ(8 + 2 + 20 + 5, accented->width);
    EXPECT_TRUE(IsClear(accented->At(0, 0)));
    EXPECT_TRUE(accented->At(1, 1) == kYellow);
    EXPECT_TRUE(accented->At(10, 0) == kRed);

    // A cut sequence at the end reads nothing beyond the text.
    auto cut = Render(*font, std::string("1\xE2\x82"));
    EXPECT_EQ(25, cut->width);
}

TEST_F(BitmapFontTest, EmptyTextGivesNothing)
{
    TBitmapFont* font = Load("blocks", BlockFontPath("Blocks"));
    int w = -1, h = -1;
    EXPECT_EQ(nullptr, font->RenderText(Renderer(), "", &w, &h, LEFT_UP));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    SDL_Texture* texture = font->RenderText(Renderer(), "1", nullptr, nullptr, LEFT_UP);
    EXPECT_NE(nullptr, texture);
    SDL_DestroyTexture(texture);
}

TEST_F(BitmapFontTest, PaddingShiftsGlyphsWithoutGrowingTheTexture)
{
    TBitmapFont* font = Load("padded", BlockFontPath("BlocksPadded"));
    EXPECT_EQ(6, font->PaddingTop());
    EXPECT_EQ(9, font->PaddingRight());
    EXPECT_EQ(8, font->PaddingBottom());
    EXPECT_EQ(7, font->PaddingLeft());
    EXPECT_TRUE(font->BackgroundColor() == (SDL_Color{10, 20, 30, 40})) << ToString(font->BackgroundColor());

    auto text = Render(*font, "1");
    EXPECT_EQ(25, text->width);
    EXPECT_EQ(42, text->height);
    EXPECT_TRUE(IsClear(text->At(6, 6)));
    EXPECT_TRUE(IsClear(text->At(7, 5)));
    EXPECT_TRUE(text->At(7, 6) == kRed);
    EXPECT_TRUE(text->At(24, 35) == kRed); // the block is cut at the texture's edge
}

TEST_F(BitmapFontTest, CommaListsFillFourFields)
{
    struct Case
    {
        std::string padding;
        std::string color;
        int top, right, bottom, left;
        SDL_Color background;
    };
    const std::vector<Case> cases = {
        {"4,3,2,1", "1,2,3,4", 4, 3, 2, 1, {1, 2, 3, 4}},
        {"1,2", "10,20,30", 1, 0, 0, 2, {10, 20, 0, 30}},
        {"5", "", 0, 0, 0, 5, {0, 0, 0, 255}},
        {"1,2,3,4,5,6", "300,-1,7,8", 1, 2, 3, 6, {300 & 0xFF, 0xFF, 7, 8}},
        {" 7x,8", "a,b,c,d", 7, 0, 0, 8, {0, 0, 0, 0}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.padding + " / " + c.color);
        std::string info = "<info padding=\"" + c.padding + "\"";
        if (!c.color.empty())
            info += " backgroundColor=\"" + c.color + "\"";
        // No chars: the metrics are read, the font is not registered.
        TBitmapFont* font = LoadText("<font>" + info + "/><common lineHeight=\"9\" base=\"7\"/></font>",
                                     "list" + std::to_string(n++));
        EXPECT_FALSE(font->IsRegistered());
        EXPECT_EQ(9, font->LineHeight());
        EXPECT_EQ(c.top, font->PaddingTop());
        EXPECT_EQ(c.right, font->PaddingRight());
        EXPECT_EQ(c.bottom, font->PaddingBottom());
        EXPECT_EQ(c.left, font->PaddingLeft());
        EXPECT_TRUE(font->BackgroundColor() == c.background) << ToString(font->BackgroundColor());
    }
}

TEST_F(BitmapFontTest, SameDescriptionSharesGlyphsAndPage)
{
    TBitmapFont* first = Load("blocks", BlockFontPath("Blocks"));
    TBitmapFont* second = Load("other name", BlockFontPath("Blocks"));
    EXPECT_TRUE(first->IsRegistered());
    EXPECT_FALSE(second->IsRegistered());
    EXPECT_EQ(1u, TBitmapFont::BitmapFonts.size());
    EXPECT_EQ(first, TBitmapFont::FindBitmapFont("blocks"));
    EXPECT_EQ(nullptr, TBitmapFont::FindBitmapFont("other name"));
    EXPECT_EQ(first->GlyphTexture(), second->GlyphTexture());
    EXPECT_EQ(first->FindGlyph('1'), second->FindGlyph('1'));
    EXPECT_EQ(42, second->LineHeight());

    // The registered font goes first; the one sharing with it still draws.
    TBitmapFont::CleanupBitmapFonts();
    EXPECT_TRUE(TBitmapFont::BitmapFonts.empty());
    auto text = Render(*second, "1");
    EXPECT_TRUE(text->At(0, 0) == kRed);
}

TEST_F(BitmapFontTest, ARegisteredFontDeletedByHandLeavesTheRegistry)
{
    TBitmapFont* font = new TBitmapFont(Renderer(), "blocks", BlockFontPath("Blocks"));
    ASSERT_TRUE(font->IsRegistered());
    delete font;
    EXPECT_EQ(nullptr, TBitmapFont::FindBitmapFont("blocks"));
    TBitmapFont::CleanupBitmapFonts(); // must not free it a second time
}

TEST_F(BitmapFontTest, MissingDescriptionLeavesAnEmptyUnregisteredFont)
{
    ::testing::internal::CaptureStdout();
    TBitmapFont* font = Load("nothing", mDir / "missing.fnt");
    std::fflush(stdout);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(font->IsRegistered());
    EXPECT_EQ(0u, font->GlyphCount());
    EXPECT_EQ(nullptr, font->GlyphTexture());
    EXPECT_EQ(0, font->LineHeight());
    EXPECT_EQ(0, font->MaxGlyphWidth());

    // Asks for a texture 5 wide and 0 high, which cannot be made.
    auto text = Render(*font, "12");
    EXPECT_EQ(nullptr, text->texture);
    EXPECT_EQ(5, text->width);
    EXPECT_EQ(0, text->height);

    // A folder is no description either.
    EXPECT_FALSE(Load("folder", mDir.Path().string())->IsRegistered());
}

TEST_F(BitmapFontTest, UnusableDescriptionsAreReportedAndLeaveTheFontEmpty)
{
    struct Case
    {
        std::string xml;
        std::string printed; // a part of what is printed, empty for nothing
    };
    // A page that exists, for the descriptions that name it from elsewhere.
    CopyBlockPage("page.png");
    ASSERT_TRUE(WriteSolidPng(mDir / "wide.png", 4097, 1, kRed));
    const std::string glyph = "<chars><char id=\"49\" x=\"2\" y=\"2\" width=\"20\" height=\"30\" xadvance=\"22\"/>";
    const std::vector<Case> cases = {
        {"<font><info padding=\"1,2\"", "not well-formed"},
        {"<font><chars><char id=\"49\"></chars></font>", "not well-formed"},
        {"", ""},
        {"<?xml version=\"1.0\"?><other/>", ""}, // no "font" root
        // Metrics that overflowed the measuring of a text.
        {"<font><common lineHeight=\"42\"/><pages><page file=\"page.png\"/></pages><chars><char id=\"49\" "
         "width=\"20\" height=\"2147483000\" yoffset=\"2147483000\" xadvance=\"2147483000\"/></chars></font>",
         "refused: glyph 49: height 2147483000 outside 0..4096"},
        {"<font><common lineHeight=\"42\" scaleW=\"65536\"/><pages><page file=\"page.png\"/></pages>" + glyph +
             "</chars></font>",
         "page width 65536"},
        {"<font><common lineHeight=\"42\"/><pages><page file=\"wide.png\"/></pages>" + glyph + "</chars></font>",
         "its page is 4097x1, more than 4096 a side"},
        // Pages elsewhere than beside the description are not opened.
        {"<font><common lineHeight=\"42\"/><pages><page file=\"" + (mDir / "page.png") + "\"/></pages>" + glyph +
             "</chars></font>",
         "is not a plain file name"},
        {"<font><common lineHeight=\"42\"/><pages><page pack=\"../page.png\"/></pages>" + glyph + "</chars></font>",
         "is not a plain file name"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        ::testing::internal::CaptureStdout();
        TBitmapFont* font = LoadText(c.xml, "bad" + std::to_string(n++));
        std::fflush(stdout);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (c.printed.empty())
            EXPECT_EQ("", printed);
        else
            EXPECT_NE(std::string::npos, printed.find(c.printed)) << printed;
        EXPECT_FALSE(font->IsRegistered());
        EXPECT_EQ(0u, font->GlyphCount());
        EXPECT_EQ(nullptr, font->GlyphTexture());
        EXPECT_EQ(0, font->LineHeight());
    }
}

TEST_F(BitmapFontTest, TextTooLargeForATextureIsReportedAndNotDrawn)
{
    TBitmapFont* font = Load("blocks", BlockFontPath("Blocks"));
    ASSERT_TRUE(font->IsRegistered());
    // "1" advances 22: 745 of them are 16392 pixels wide, more than a text texture may be.
    ::testing::internal::CaptureStdout();
    auto tooWide = Render(*font, std::string(745, '1'));
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, tooWide->texture);
    EXPECT_EQ(0, tooWide->width);
    EXPECT_NE(std::string::npos, printed.find("more than 16384 a side")) << printed;
    // One fewer fits.
    auto wide = Render(*font, std::string(744, '1'));
    EXPECT_NE(nullptr, wide->texture);
    EXPECT_EQ(743 * 22 + 20 + 5, wide->width);
}

TEST_F(BitmapFontTest, IncompleteDescriptionsDoNotCrash)
{
    // No chars: the page is loaded, the font stays with its creator (who frees page and all).
    CopyBlockPage("page.png");
    TBitmapFont* noChars = LoadText("<font><common lineHeight=\"42\" base=\"34\"/><pages><page file=\"page.png\"/>"
                                    "</pages></font>",
                                    "nochars");
    EXPECT_FALSE(noChars->IsRegistered());
    EXPECT_NE(nullptr, noChars->GlyphTexture());
    EXPECT_EQ(42, noChars->LineHeight());

    // Everything optional missing, a char with only an id, kerning pairs without amount or with an
    // unknown first character.
    TBitmapFont* sparse = LoadText("<font><common lineHeight=\"10\"/><chars><char id=\"49\"/><char id=\"50\" width=\"4\" xadvance=\"6\"/>"
                                   "</chars><kernings><kerning first=\"49\" second=\"50\"/>"
                                   "<kerning first=\"51\" second=\"50\" amount=\"2\"/>"
                                   "<kerning first=\"50\" second=\"49\" amount=\"-1\"/></kernings></font>",
                                   "sparse");
    EXPECT_TRUE(sparse->IsRegistered());
    EXPECT_EQ(nullptr, sparse->GlyphTexture());
    ASSERT_NE(nullptr, sparse->FindGlyph('1'));
    EXPECT_TRUE(sparse->FindGlyph('1')->kernings.empty());
    ASSERT_EQ(1u, sparse->FindGlyph('2')->kernings.size());
    EXPECT_EQ(-1, sparse->FindGlyph('2')->kernings[0].amount);
    // Without a page nothing is drawn, but the texture is still made.
    auto text = Render(*sparse, "21");
    EXPECT_NE(nullptr, text->texture);
    EXPECT_EQ(6 - 1 + 0 + 5, text->width);
}

TEST_F(BitmapFontTest, MissingPageIsReportedAndDrawsNothing)
{
    ::testing::internal::CaptureStdout();
    TBitmapFont* font = LoadText("<font><info padding=\"0,0,0,0\"/><common lineHeight=\"42\" base=\"34\"/>"
                                 "<pages><page file=\"no-such-page.png\"/></pages>"
                                 "<chars><char id=\"49\" x=\"2\" y=\"2\" width=\"20\" height=\"30\" xoffset=\"0\" "
                                 "yoffset=\"0\" xadvance=\"22\"/></chars></font>",
                                 "nopage");
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Unable to load image file")) << printed;
    EXPECT_TRUE(font->IsRegistered());
    EXPECT_EQ(nullptr, font->GlyphTexture());
    auto text = Render(*font, "1");
    ASSERT_NE(nullptr, text->texture);
    EXPECT_EQ(25, text->width);
    EXPECT_TRUE(IsClear(text->At(5, 5)));
}

TEST_F(BitmapFontTest, PageFromThePackAttributeBesideTheDescription)
{
    // The description lies beside a copy of the block page, which it names through "pack".
    CopyBlockPage("page.png");
    std::ifstream blocks(BlockFontPath("Blocks"));
    std::string xml((std::istreambuf_iterator<char>(blocks)), std::istreambuf_iterator<char>());
    const std::string file = "file=\"Blocks_0.png\"";
    ASSERT_NE(std::string::npos, xml.find(file));
    xml.replace(xml.find(file), file.size(), "pack=\"page.png\"");

    TBitmapFont* font = LoadText(xml, "packed");
    ASSERT_NE(nullptr, font->GlyphTexture());
    auto text = Render(*font, "2");
    EXPECT_TRUE(text->At(0, 0) == kGreen);
}

TEST_F(BitmapFontTest, TrueTypeGlyphsLandWhereTheirInkIs)
{
    TBitmapFont* font = Load("sans", GeneratedArtwork("TESTS/Fonts/Sans40.fnt"));
    ASSERT_TRUE(font->IsRegistered());
    ASSERT_NE(nullptr, font->GlyphTexture());
    const TBitmapFont::TGlyph* seven = font->FindGlyph('7');
    ASSERT_NE(nullptr, seven);
    ASSERT_GT(seven->width, 0);

    SDL_Surface* page = IMG_Load(GeneratedArtwork("TESTS/Fonts/Sans40_0.png").c_str());
    ASSERT_NE(nullptr, page);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(page, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(page);
    ASSERT_NE(nullptr, rgba);
    auto pageAlpha = [&](int x, int y) {
        return static_cast<const Uint8*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3];
    };

    auto text = Render(*font, "7");
    ASSERT_NE(nullptr, text->texture);
    EXPECT_EQ(seven->width + 5, text->width);
    int inked = 0, matched = 0;
    for (int dy = 0; dy < seven->height; ++dy)
        for (int dx = 0; dx < seven->width; ++dx)
        {
            if (pageAlpha(seven->x + dx, seven->y + dy) != 255)
                continue;
            ++inked;
            const SDL_Color drawn = text->At(seven->xoffset + dx, seven->yoffset + dy);
            matched += drawn.a == 255 && drawn.r == 255 && drawn.g == 255 && drawn.b == 255;
        }
    SDL_FreeSurface(rgba);
    EXPECT_GT(inked, 20);
    EXPECT_EQ(inked, matched);
}

TEST_F(BitmapFontTest, GlyphPagesGoBeforeTheRendererOfTheGuiModule)
{
    auto* gui = new kivra_sdl2::TAppGuiModule();
    ASSERT_EQ(0, gui->CreateWindow("fonts", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 48,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS, -1, SDL_RENDERER_TARGETTEXTURE));
    TBitmapFont* font = new TBitmapFont(gui->GetRenderer(), "blocks", BlockFontPath("Blocks"));
    ASSERT_TRUE(font->IsRegistered());
    ASSERT_NE(nullptr, font->GlyphTexture());

    delete gui; // the renderer goes, and every texture made on it
    EXPECT_EQ(nullptr, font->GlyphTexture());
    EXPECT_NE(nullptr, font->FindGlyph('1'));
    // Freeing the font later must not touch the page again (AddressSanitizer would report it).
    TBitmapFont::CleanupBitmapFonts();
}

TEST(BitmapFontRegistry, TheApplicationFreesTheFontsAtItsEnd)
{
    CommandRecorder recorder;
    {
        TestApplication app;
        // No renderer: the page cannot be loaded, the font is registered all the same.
        testing::internal::CaptureStdout();
        new TBitmapFont(nullptr, "blocks", BlockFontPath("Blocks"));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(1u, TBitmapFont::BitmapFonts.size());
    }
    EXPECT_TRUE(TBitmapFont::BitmapFonts.empty()); // and LeakSanitizer finds nothing left
}
