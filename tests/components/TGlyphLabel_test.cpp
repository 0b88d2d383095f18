/*
 * Checks a text label drawn from a bitmap font, mostly by drawing it on a black window and
 * measuring the red pixels that come back. A label renders its text into a texture of its own,
 * then places, scales, turns or fades that texture inside its rectangle, so expected positions
 * combine the texture's place with the block's place inside the texture. Turned labels are
 * compared pixel by pixel with the renderer's own rotation on an offscreen screen. The last tests
 * cover the hex and surface pixel helpers without a window.
 */
#include "TGlyphLabel.h"

#include "GeneratedArtwork.h"
#include "ProbeComponent.h"
#include "ComponentWindow.h"
#include "TempDir.h"
#include "WindowPixels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The generated block font: "1" is a red block of 20 × 30 at the top left of its texture, "2" a
// green one of 18 × 30.
const std::string kBlocks = GeneratedArtwork("TESTS/Fonts/Blocks");

// Inside its texture the block font places a line by the alignment's column: the texture is 5
// pixels wider than the line.
int LineStart(TAlignment alignment, int textureWidth, int lineWidth)
{
    const int spare = textureWidth - lineWidth;
    // The remainder picks the column, which relies on the alignments being numbered left, centre,
    // right within each row. With 5 pixels to spare the line starts at 0, at (5 + 1) / 2 = 3, or
    // at 5.
    switch (static_cast<int>(alignment) % 3)
    {
    case 1:
        return (spare + 1) / 2;
    case 2:
        return spare;
    default:
        return 0;
    }
}

bool IsRed(const SDL_Color& c)
{
    return c.r > 200 && c.g < 50 && c.b < 50;
}

std::string Describe(const SDL_Rect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

class GlyphLabelTest : public ComponentWindowTest
{
protected:
    void TearDown() override
    {
        // The font list belongs to the class and would outlive the test, while one test expects
        // exactly one entry in it. It is emptied before the base class takes down its part of the
        // fixture.
        TBitmapFont::CleanupBitmapFonts();
        ComponentWindowTest::TearDown();
    }

    // The window after the component was drawn on black.
    WindowPixels DrawAndRead(TGuiComponent& component)
    {
        ClearToBlack();
        component.draw();
        return WindowPixels(Renderer(), WindowWidth, WindowHeight);
    }

    std::unique_ptr<TGlyphLabel> MakeLabel(const std::string& text, SDL_Rect rect,
                                           const std::string& font = kBlocks)
    {
        return std::make_unique<TGlyphLabel>(Renderer(), rect.x, rect.y, rect.w, rect.h, text, font, "pLabel");
    }

    // The size of the text's texture in the block font.
    SDL_Point TextSize(const std::string& text)
    {
        // The label renders lazily, so its texture has to be updated before it has a size. The 10
        // × 10 rectangle is arbitrary, because the texture is measured by the text and not by the
        // rectangle.
        TGlyphLabel probe(Renderer(), 0, 0, 10, 10, text, kBlocks, "probe");
        probe.UpdateCachedTextures();
        return SDL_Point{probe.TextureWidth(), probe.TextureHeight()};
    }
};

// Marks a texture so that a later look tells whether it is still the same one.
void Mark(SDL_Texture* texture)
{
    // The colour modulation is stored with the texture, and a new texture starts at 255, 255, 255.
    // Comparing pointers instead could mislead, since a new texture may get the address of the
    // freed one.
    SDL_SetTextureColorMod(texture, 1, 2, 3);
}

bool IsMarked(SDL_Texture* texture)
{
    // Starting from zeros makes a failed query, as on a null texture, count as unmarked.
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    return r == 1 && g == 2 && b == 3;
}

} // namespace

TEST_F(GlyphLabelTest, RendersAgainOnlyForANewTextOrAnAlignment)
{
    auto label = MakeLabel("12", SDL_Rect{0, 0, 200, 100});
    EXPECT_EQ(nullptr, label->GetTargetTexture()) << "nothing is rendered before the first draw";
    label->UpdateCachedTextures();
    ASSERT_NE(nullptr, label->GetTargetTexture());
    EXPECT_EQ(TextSize("12").x, label->TextureWidth());
    Mark(label->GetTargetTexture());

    label->SetText("12");
    label->UpdateCachedTextures();
    EXPECT_TRUE(IsMarked(label->GetTargetTexture())) << "the same text is not rendered again";

    label->SetAlignment(CENTER_CENTER); // the alignment it already has
    label->UpdateCachedTextures();
    ASSERT_NE(nullptr, label->GetTargetTexture());
    EXPECT_FALSE(IsMarked(label->GetTargetTexture())) << "setting an alignment always renders again";

    label->SetText("1");
    label->UpdateCachedTextures();
    EXPECT_EQ(TextSize("1").x, label->TextureWidth());
    EXPECT_EQ("1", label->GetText());
}

TEST_F(GlyphLabelTest, AlignmentPlacesTheTextInTheRectangle)
{
    const SDL_Point t = TextSize("1");
    const SDL_Rect rect{40, 30, 200, 100};
    struct Case
    {
        TAlignment alignment;
        int x;
        int y;
    };
    // These are the corners of the texture, not of the red block. With a texture 25 wide,
    // CENTER_UP gives 40 + 175 / 2 = 127, and the block begins 3 pixels further in, at 130.
    const Case cases[] = {
        {LEFT_UP, 40, 30},
        {CENTER_UP, 40 + (200 - t.x) / 2, 30},
        {RIGHT_UP, 240 - t.x, 30},
        {LEFT_CENTER, 40, 30 + (100 - t.y) / 2},
        {CENTER_CENTER, 40 + (200 - t.x) / 2, 30 + (100 - t.y) / 2},
        {RIGHT_CENTER, 240 - t.x, 30 + (100 - t.y) / 2},
        {LEFT_DOWN, 40, 130 - t.y},
        {CENTER_DOWN, 40 + (200 - t.x) / 2, 130 - t.y},
        {RIGHT_DOWN, 240 - t.x, 130 - t.y},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        auto label = MakeLabel("1", rect);
        label->SetAlignment(c.alignment);
        const SDL_Rect ink = DrawAndRead(*label).Box(IsRed);
        EXPECT_EQ(c.x + LineStart(c.alignment, t.x, 20), ink.x);
        EXPECT_EQ(c.y, ink.y);
        EXPECT_EQ(20, ink.w);
        EXPECT_EQ(30, ink.h);
    }
}

TEST_F(GlyphLabelTest, TextWiderThanTheRectangleRunsOverFromItsLeftEdge)
{
    const SDL_Point t = TextSize("1");
    // Right-aligned in a rectangle narrower than the text: drawn from the left edge at full size.
    auto label = MakeLabel("1", SDL_Rect{50, 40, t.x - 10, 100});
    // Plain right alignment would start the texture at 40, 10 pixels left of the rectangle; the
    // expected start is held at 50. With a texture 25 wide the block covers 55 to 74, although the
    // rectangle ends at 65.
    label->SetAlignment(RIGHT_CENTER);
    const SDL_Rect ink = DrawAndRead(*label).Box(IsRed);
    EXPECT_EQ(50 + LineStart(RIGHT_CENTER, t.x, 20), ink.x);
    EXPECT_EQ(40 + (100 - t.y) / 2, ink.y);
    EXPECT_EQ(20, ink.w);
}

TEST_F(GlyphLabelTest, FittingShrinksKeepingProportionsAndEnlargesOnlyWhenAllowed)
{
    const SDL_Point t = TextSize("1");
    struct Case
    {
        const char* what;
        SDL_Rect rect;
        bool onlyDown;
        double scale; // of the text
    };
    // One scale serves both directions, and the tighter one decides: in the last case the width
    // allows 2 and the height 3, so the text is doubled.
    const Case cases[] = {
        {"twice too high: half size", SDL_Rect{40, 30, t.x, t.y / 2}, true, 0.5},
        {"room to spare, enlarging forbidden: own size", SDL_Rect{40, 30, 3 * t.x, 3 * t.y}, true, 1.0},
        {"room to spare, enlarging allowed: fills the rectangle", SDL_Rect{40, 30, 2 * t.x, 3 * t.y}, false, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto label = MakeLabel("1", c.rect);
        label->SetAlignment(CENTER_CENTER);
        // Fitting depends on this call: the label in the test above, which never makes it, keeps
        // its full size in a rectangle too narrow for it.
        label->SetResizeOnlyDown(c.onlyDown);
        const SDL_Rect ink = DrawAndRead(*label).Box(IsRed);
        // Centred: the drawn text (the texture scaled) sits in the middle of the rectangle.
        const double drawnW = static_cast<int>(t.x * c.scale), drawnH = static_cast<int>(t.y * c.scale);
        // The block's offset inside the texture shrinks or grows with it. At half size a 25 wide
        // texture is drawn 12 wide, the offset 3 becomes 1, and the block is expected at 40 + 6 +
        // 1 = 47. The tolerance of 1 covers rounding in the scaled drawing.
        const int inner = static_cast<int>(LineStart(CENTER_CENTER, t.x, 20) * c.scale);
        EXPECT_NEAR(c.rect.x + static_cast<int>((c.rect.w - drawnW) / 2) + inner, ink.x, 1) << Describe(ink);
        EXPECT_NEAR(c.rect.y + static_cast<int>((c.rect.h - drawnH) / 2), ink.y, 1) << Describe(ink);
        EXPECT_NEAR(20 * c.scale, ink.w, 1) << Describe(ink);
        EXPECT_NEAR(30 * c.scale, ink.h, 1) << Describe(ink);
    }
}

TEST_F(GlyphLabelTest, ChildIsPlacedFromItsParentAndItsOwnOrigin)
{
    Probe parent(100, 50, 400, 300);
    auto* label = new TGlyphLabel(Renderer(), 10, 20, 200, 100, "1", kBlocks, "pChild");
    ASSERT_NE(nullptr, parent.AddComponent(label));
    // LEFT_UP adds no offset, so the ink shows the label's origin directly: 100 + 10 and 50 + 20.
    // Only the parent is drawn, so the child has to be reached through it.
    label->SetAlignment(LEFT_UP);
    const SDL_Rect ink = DrawAndRead(parent).Box(IsRed);
    EXPECT_EQ(110, ink.x);
    EXPECT_EQ(70, ink.y);
}

TEST_F(GlyphLabelTest, LabelsOfOneFontShareItAndAMissingFontIsTriedAgain)
{
    auto first = MakeLabel("1", SDL_Rect{0, 0, 100, 100});
    auto second = MakeLabel("2", SDL_Rect{0, 0, 100, 100});
    ASSERT_NE(nullptr, first->Font());
    EXPECT_EQ(first->Font(), second->Font());
    EXPECT_EQ(1u, TBitmapFont::BitmapFonts.size()) << "the second label reads no description";

    // A font whose description is not there yet: nothing shown, nothing listed.
    TempDir dir;
    const std::string later = dir / "Later";
    auto missing = MakeLabel("1", SDL_Rect{10, 10, 100, 100}, later);
    EXPECT_EQ(nullptr, missing->Font());
    // A failed load must leave no entry behind, or the later label of this name would find that
    // entry instead of loading the font.
    EXPECT_EQ(nullptr, TBitmapFont::FindBitmapFont(later));
    EXPECT_TRUE(DrawAndRead(*missing).AllBlack());

    // Once it exists, the next label of that name loads it.
    namespace fs = std::filesystem;
    // The description is copied unchanged and still names its picture Blocks_0.png, so only the
    // description takes the new name.
    fs::copy_file(kBlocks + ".fnt", later + ".fnt");
    fs::copy_file(kBlocks + "_0.png", dir / "Blocks_0.png");
    auto found = MakeLabel("1", SDL_Rect{10, 10, 100, 100}, later);
    ASSERT_NE(nullptr, found->Font());
    EXPECT_EQ(found->Font(), TBitmapFont::FindBitmapFont(later));
    found->SetAlignment(LEFT_UP);
    EXPECT_EQ(10, DrawAndRead(*found).Box(IsRed).x);

    // SetFont switches to a listed font only; the text is not rendered again until it changes.
    found->SetFont("no such font");
    EXPECT_EQ(nullptr, found->Font());
    found->SetFont(kBlocks);
    EXPECT_EQ(first->Font(), found->Font());
}

TEST_F(GlyphLabelTest, EmptyTextOrHiddenLabelDrawsNothing)
{
    auto empty = MakeLabel("", SDL_Rect{10, 10, 100, 100});
    EXPECT_TRUE(DrawAndRead(*empty).AllBlack());
    EXPECT_EQ(nullptr, empty->GetTargetTexture());

    // The label is drawn once first, so that there is a texture for the empty text to remove.
    auto shown = MakeLabel("1", SDL_Rect{10, 10, 100, 100});
    EXPECT_FALSE(DrawAndRead(*shown).AllBlack());
    shown->SetText("");
    EXPECT_TRUE(DrawAndRead(*shown).AllBlack()) << "an emptied text removes the old rendering";
    EXPECT_EQ(nullptr, shown->GetTargetTexture());

    // The text comes back before hiding, so the black window can be put down to Hide alone.
    shown->SetText("1");
    shown->Hide();
    EXPECT_TRUE(DrawAndRead(*shown).AllBlack());
}

TEST_F(GlyphLabelTest, OnlyAPositiveAngleRotatesAndAlphaIsApplied)
{
    const SDL_Point t = TextSize("1");
    struct Case
    {
        double angle;
        bool cornerRed; // the block's top-left corner turns away under rotation
    };
    // The rectangle has the texture's size, so the unturned block starts at 100, 100 and the first
    // point lies one pixel inside its corner. The second point is the middle of the 20 × 30 block,
    // close enough to the turning point to stay red. An angle of -30 has to look like 0.
    for (const Case& c : {Case{-30.0, true}, Case{0.0, true}, Case{30.0, false}})
    {
        SCOPED_TRACE(c.angle);
        auto label = MakeLabel("1", SDL_Rect{100, 100, t.x, t.y});
        label->SetAlignment(LEFT_UP);
        label->setAngle(c.angle);
        const WindowPixels frame = DrawAndRead(*label);
        EXPECT_EQ(c.cornerRed, IsRed(frame.At(101, 101))) << ToString(frame.At(101, 101));
        EXPECT_TRUE(IsRed(frame.At(110, 115))) << "the block's middle stays";
    }

    auto faded = MakeLabel("1", SDL_Rect{100, 100, t.x, t.y});
    faded->SetAlignment(LEFT_UP);
    faded->setAlpha(128);
    const SDL_Color half = DrawAndRead(*faded).At(110, 115);
    // Full red at alpha 128 over black gives about 128; the margin allows for the renderer's
    // rounding.
    EXPECT_NEAR(128, half.r, 2);
    EXPECT_EQ(0, half.g);
}

// The screen as the program draws it: a texture of the window's layout and the screen's size, over a
// ground of many colours, read back whole.
class TurnedLabelScreen
{
public:
    static constexpr int kW = 1920, kH = 1080;

    explicit TurnedLabelScreen(SDL_Renderer* renderer) : mRenderer(renderer)
    {
        mScreen = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kW, kH);
        // The product wraps at 32 bits and loses its low 8, which leaves 24 bits of colour under a
        // full alpha: pixel 0 is black, pixel 1 is 0xFF9E3779. Neighbours differ strongly, so a
        // blend or a shift that is slightly off shows up in the comparison.
        std::vector<Uint32> pixels(static_cast<size_t>(kW) * kH);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | (static_cast<Uint32>(i) * 2654435761u >> 8);
        mGround = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
        SDL_UpdateTexture(mGround, nullptr, pixels.data(), kW * 4);
    }
    ~TurnedLabelScreen()
    {
        // The screen may still be the render target, so the window becomes the target again before
        // the texture is destroyed.
        SDL_SetRenderTarget(mRenderer, nullptr);
        SDL_DestroyTexture(mGround);
        SDL_DestroyTexture(mScreen);
    }
    // The constructor does not stop when a texture cannot be created, so this has to be asked
    // before drawing.
    bool Made() const { return mScreen && mGround; }

    // The ground, then what `draw` draws on it.
    std::vector<Uint32> Drawn(const std::function<void()>& draw)
    {
        // The opaque ground covers the whole screen and wipes out the previous drawing, so two
        // calls start from equal pixels. Reading takes the current target, which is why it happens
        // here before anything switches away. The screen stays the target after the return.
        SDL_SetRenderTarget(mRenderer, mScreen);
        SDL_RenderCopy(mRenderer, mGround, nullptr, nullptr);
        draw();
        std::vector<Uint32> pixels(static_cast<size_t>(kW) * kH);
        SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), kW * 4);
        return pixels;
    }

private:
    SDL_Renderer* mRenderer;
    SDL_Texture* mScreen = nullptr;
    SDL_Texture* mGround = nullptr;
};

// How many pixels differ, and where the first is.
std::string Differences(const std::vector<Uint32>& expected, const std::vector<Uint32>& seen)
{
    // Both pictures must have the same size. The counter is only touched for a differing pixel, so
    // the position is stored once. Index 3845 is reported as 5,2, and equal pictures give an empty
    // string.
    int count = 0;
    size_t first = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != seen[i] && count++ == 0)
            first = i;
    if (count == 0)
        return std::string();
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(first % TurnedLabelScreen::kW) +
           "," + std::to_string(first / TurnedLabelScreen::kW);
}

// The statistics disc's labels (their middles and turns on the screen), in its own font: each drawn
// from its upright turned picture gives the pixels of its text drawn turned by the renderer, faded or
// not, again after a new text and after a move.
TEST_F(GlyphLabelTest, TurnedLabelsOnTheScreenHaveTheTurnedCopysPixels)
{
    if (!DrawsWithOpenGl(Renderer()))
        GTEST_SKIP() << "the pixels compared are GL's";
    TurnedLabelScreen screen(Renderer());
    ASSERT_TRUE(screen.Made());
    const std::string font = GeneratedArtwork("BILLBOARD/Fonts/HelveticaBold34px_StatisticsOuter");
    struct Place
    {
        int x, y;
        double angle;
    };
    const Place places[] = {{93, 510, 269}, {156, 289, 300}, {383, 121, 340}, {680, 147, 24},  {888, 389, 72},
                            {868, 687, 115}, {640, 895, 159}, {392, 905, 194}, {237, 823, 220}, {129, 682, 244}};
    const char* const texts[] = {"48,65%", "2,7%"};
    for (const Place& place : places)
    {
        SCOPED_TRACE(std::to_string(place.angle) + " degrees");
        // The label's rectangle as large as its text, so that the text is drawn over all of it.
        auto label = MakeLabel(texts[0], SDL_Rect{0, 0, 1, 1}, font);
        for (const char* text : texts)
        {
            label->SetText(text);
            // The new text changes the texture's size, so it is rendered before the rectangle is
            // computed from it. A rectangle of exactly that size leaves no room for scaling or
            // alignment to shift the text.
            label->UpdateCachedTextures();
            const SDL_Rect at{place.x - label->TextureWidth() / 2, place.y - label->TextureHeight() / 2,
                              label->TextureWidth(), label->TextureHeight()};
            label->setDestRect(at);
            label->setAngle(place.angle);
            for (const int alpha : {255, 96})
            {
                SCOPED_TRACE(std::string(text) + ", alpha " + std::to_string(alpha));
                label->setAlpha(alpha);
                // The reference is the label's own upright texture turned by the renderer about
                // the middle of the rectangle. The alpha is set by hand because the label's draw
                // is not involved in this picture.
                const std::vector<Uint32> expected = screen.Drawn([&] {
                    SDL_Texture* texture = label->GetTargetTexture();
                    SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(alpha));
                    SDL_RenderCopyEx(Renderer(), texture, nullptr, &at, place.angle, nullptr, SDL_FLIP_NONE);
                });
                EXPECT_EQ("", Differences(expected, screen.Drawn([&] { label->draw(); })));
            }
        }
        // Moved: drawn turned at its new place.
        SDL_Rect moved = label->getDestRect();
        moved.x += 1;
        moved.y -= 2;
        label->setDestRect(moved);
        // No alpha is set here: the loop ended with 96 on the label and on its texture, so the
        // second text is compared faded.
        const std::vector<Uint32> expected = screen.Drawn([&] {
            SDL_RenderCopyEx(Renderer(), label->GetTargetTexture(), nullptr, &moved, place.angle, nullptr,
                             SDL_FLIP_NONE);
        });
        EXPECT_EQ("", Differences(expected, screen.Drawn([&] { label->draw(); }))) << "moved";
    }
}

TEST(GlyphLabelPixels, HexCharactersGiveTheirValues)
{
    struct Case
    {
        char c;
        int value;
    };
    for (const Case& c : {Case{'0', 0}, Case{'9', 9}, Case{'A', 10}, Case{'F', 15}, Case{'a', 10}, Case{'f', 15}})
        EXPECT_EQ(c.value, hexCharToInt(c.c)) << c.c;
}

TEST(GlyphLabelPixels, PixelsAreWrittenAndReadAtTheirSurfaceDepth)
{
    struct Case
    {
        Uint32 format;
        Uint32 expected; // 0x12ABCDEF cut to the pixel size
    };
    const Case cases[] = {
        {SDL_PIXELFORMAT_INDEX8, 0xEF},
        {SDL_PIXELFORMAT_RGB565, 0xCDEF},
        {SDL_PIXELFORMAT_RGB24, 0xABCDEF},
        {SDL_PIXELFORMAT_RGBA8888, 0x12ABCDEF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(SDL_GetPixelFormatName(c.format));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 5, 4, 0, c.format);
        ASSERT_NE(nullptr, surface);
        TGlyphLabel::putpixel(surface, 3, 2, 0x12ABCDEF, false);
        EXPECT_EQ(c.expected, TGlyphLabel::getpixel(surface, 3, 2));
        EXPECT_EQ(0u, TGlyphLabel::getpixel(surface, 2, 2)) << "the neighbour is untouched";
        if (surface->format->BytesPerPixel == 3)
        {
            // Rows are stepped by the pitch, because SDL may pad the 15 bytes of five pixels;
            // within the row, column 3 starts 9 bytes in.
            const Uint8* at = static_cast<const Uint8*>(surface->pixels) + 2 * surface->pitch + 3 * 3;
            EXPECT_EQ(0xEF, at[0]) << "low byte first";
            EXPECT_EQ(0xAB, at[2]);
        }
        // Outside the surface nothing is read or written.
        TGlyphLabel::putpixel(surface, 5, 0, 0xFFFFFFFF, false);
        TGlyphLabel::putpixel(surface, -1, 0, 0xFFFFFFFF, false);
        EXPECT_EQ(0u, TGlyphLabel::getpixel(surface, 0, 4));
        EXPECT_EQ(0u, TGlyphLabel::getpixel(surface, 0, 1));
        SDL_FreeSurface(surface);
    }
}
