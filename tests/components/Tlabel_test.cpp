#include "Tlabel.h"

#include "TAppGuiModule.h"

#include "FakeClock.h"
#include "GeneratedArtwork.h"
#include "ProbeComponent.h"
#include "SdlTestWindow.h"
#include "TaskWatch.h"
#include "TestApplication.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{

const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kBlack{0, 0, 0, 255};
// A glyph whose ink fills its whole cell: rendered text becomes solid rectangles.
const std::string kBlock = "\xE2\x96\x88";

bool IsReddish(const SDL_Color& c)
{
    return c.r > 150 && c.g < 100 && c.b < 100;
}

struct Size
{
    int w = 0;
    int h = 0;
};

// A label that counts its show and hide hooks.
class CountingLabel : public Tlabel
{
public:
    using Tlabel::Tlabel;
    void onShow() override { ++shows; }
    void onHide() override { ++hides; }
    int shows = 0;
    int hides = 0;
};

class RecordingListener : public LabelChangedListener
{
public:
    void OnLabelChanged(SDL_Texture* texture) override
    {
        ++calls;
        last = texture;
    }
    int calls = 0;
    SDL_Texture* last = reinterpret_cast<SDL_Texture*>(1);
};

class LabelTest : public ::testing::Test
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
        mWindow = std::make_unique<TestWindow>(640, 480);
        ASSERT_NE(nullptr, mWindow->renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(mWindow->renderer());
        mFont = TTF_OpenFont(GeneratedArtwork("BILLBOARD/AppFontBold.otf").c_str(), 24);
        ASSERT_NE(nullptr, mFont) << TTF_GetError();
    }

    void TearDown() override
    {
        if (mFont)
            TTF_CloseFont(mFont);
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
        mWindow.reset();
        TTF_Quit();
    }

    SDL_Renderer* Renderer() const { return mWindow->renderer(); }

    Size TextSize(const std::string& text) const
    {
        Size size;
        TTF_SizeUTF8(mFont, text.c_str(), &size.w, &size.h);
        return size;
    }

    std::unique_ptr<CountingLabel> MakeLabel(const std::string& text, SDL_Rect rect = SDL_Rect{10, 10, 300, 50})
    {
        return std::make_unique<CountingLabel>(Renderer(), rect.x, rect.y, rect.w, rect.h, text, mFont, kWhite,
                                               "pLabel");
    }

    // Clears the window to black and draws the component on it.
    void DrawOnBlack(TGuiComponent& component)
    {
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
        SDL_RenderClear(Renderer());
        component.draw();
    }

    SDL_Color At(int x, int y) { return ReadPixel(Renderer(), x, y); }

    // The pixel at (x, y) of a label's text texture.
    SDL_Color TextPixel(Tlabel& label, int x, int y)
    {
        const SDL_Rect src = label.getSrcRect();
        SDL_Texture* layer = kivra_sdl2::TAppGuiModule::CreateLayer(nullptr, src.w, src.h, 1, 0, 0, 0, 32);
        SDL_SetRenderTarget(Renderer(), layer);
        SDL_SetTextureBlendMode(label.GetTargetTexture(), SDL_BLENDMODE_NONE);
        SDL_RenderCopy(Renderer(), label.GetTargetTexture(), nullptr, nullptr);
        SDL_SetTextureBlendMode(label.GetTargetTexture(), SDL_BLENDMODE_BLEND);
        const SDL_Color pixel = ReadPixel(Renderer(), x, y);
        SDL_SetRenderTarget(Renderer(), nullptr);
        SDL_DestroyTexture(layer);
        return pixel;
    }

    TTF_Font* mFont = nullptr;

private:
    static SdlTestSession* sSession;
    std::unique_ptr<TestWindow> mWindow;
};

SdlTestSession* LabelTest::sSession = nullptr;

} // namespace

TEST_F(LabelTest, FirstDrawRendersTheTextAtItsOwnSize)
{
    auto label = MakeLabel("Hot Numbers");
    EXPECT_EQ(nullptr, label->GetTargetTexture());
    label->draw();
    ASSERT_NE(nullptr, label->GetTargetTexture());
    ASSERT_NE(nullptr, label->ShadowTexture());
    const Size size = TextSize("Hot Numbers");
    EXPECT_EQ(size.w, label->getWidth());
    EXPECT_EQ(size.h, label->getHeight());
    EXPECT_EQ(size.w, label->getSrcRect().w);
    EXPECT_EQ("Hot Numbers", label->GetText());
}

TEST_F(LabelTest, SameTextRendersNothingNewTextRendersAgain)
{
    auto label = MakeLabel("12");
    label->draw();
    SDL_Texture* first = label->GetTargetTexture();
    label->SetText("12");
    label->draw();
    EXPECT_EQ(first, label->GetTargetTexture());

    label->SetText("12345");
    label->draw();
    EXPECT_EQ(TextSize("12345").w, label->getWidth());
}

TEST_F(LabelTest, AlignmentPlacesTheTextInsideTheRectangle)
{
    const Size t = TextSize("Wq");
    struct Case
    {
        TAlignment alignment;
        int x;
        int y;
    };
    // The rectangle (10, 10, 300, 50); each half truncated on its own.
    const Case cases[] = {
        {LEFT_UP, 10, 10},
        {CENTER_UP, 10 + 150 - t.w / 2, 10},
        {RIGHT_UP, 310 - t.w, 10},
        {LEFT_CENTER, 10, 10 + 25 - t.h / 2},
        {CENTER_CENTER, 10 + 150 - t.w / 2, 10 + 25 - t.h / 2},
        {RIGHT_CENTER, 310 - t.w, 10 + 25 - t.h / 2},
        {LEFT_DOWN, 10, 60 - t.h},
        {CENTER_DOWN, 10 + 150 - t.w / 2, 60 - t.h},
        {RIGHT_DOWN, 310 - t.w, 60 - t.h},
    };
    for (const Case& c : cases)
    {
        auto label = MakeLabel("Wq");
        label->SetAlignment(c.alignment);
        label->draw();
        EXPECT_EQ(c.x, label->getX()) << "alignment " << c.alignment;
        EXPECT_EQ(c.y, label->getY()) << "alignment " << c.alignment;
    }
}

TEST_F(LabelTest, ChildLabelIsPlacedRelativeToItsParentAndDrawnThere)
{
    Probe parent(100, 50, 400, 300);
    auto* label = new Tlabel(Renderer(), 20, 30, 200, 100, kBlock, mFont, kWhite, "pChild");
    parent.AddComponent(label);
    label->SetAlignment(LEFT_UP);
    DrawOnBlack(parent);
    const Size t = TextSize(kBlock);
    EXPECT_EQ(kWhite, At(120 + t.w / 2, 80 + t.h / 2));
    EXPECT_EQ(kBlack, At(20 + t.w / 2, 30 + t.h / 2));
}

TEST_F(LabelTest, ShadowIsOffsetRightOrLeftAndAlwaysDown)
{
    for (const int offset : {-3, 4})
    {
        SCOPED_TRACE(offset);
        Probe parent(40, 20, 400, 300);
        auto* label = new Tlabel(Renderer(), 60, 40, 200, 100, kBlock, mFont, kWhite, "pShadowed");
        parent.AddComponent(label);
        label->SetAlignment(LEFT_UP);
        label->SetShadow(true, offset, kRed);
        DrawOnBlack(parent);
        const Size t = TextSize(kBlock);

        // Find the glyph's ink on the row through its middle.
        const int row = 60 + t.h / 2;
        int left = -1, right = -1;
        for (int x = 90; x < 110 + t.w + 10; ++x)
            if (At(x, row) == kWhite)
            {
                if (left < 0)
                    left = x;
                right = x;
            }
        ASSERT_GE(left, 0);
        // Two pixels away from the text's edge, clear of its antialiased border.
        const int beside = offset < 0 ? left - 2 : right + 2;
        EXPECT_TRUE(IsReddish(At(beside, row))) << "shadow beside the text: " << ToString(At(beside, row));

        int bottom = row;
        while (At(left + 5, bottom + 1) == kWhite)
            ++bottom;
        const SDL_Color below = At(left + 5 + offset, bottom + 2);
        EXPECT_TRUE(IsReddish(below)) << "shadow below the text: " << ToString(below);
        EXPECT_EQ(kBlack, At(left + 5, bottom + std::abs(offset) + 3));
    }
}

TEST_F(LabelTest, ShadowOffIsNotDrawn)
{
    auto label = MakeLabel(kBlock);
    label->SetAlignment(LEFT_UP);
    DrawOnBlack(*label);
    const Size t = TextSize(kBlock);
    for (int x = 10; x < 10 + t.w + 6; ++x)
        EXPECT_FALSE(At(x, 10 + t.h + 1) == kRed);
}

TEST_F(LabelTest, SplitTextStacksTheLinesAtTheColumnOfTheAlignment)
{
    struct Case
    {
        const char* text;
        std::string line1;
        std::string line2;
    };
    const Case cases[] = {
        {"Hot Numbers", "Hot", "Numbers"},
        {"Hot Cold Numbers", "Hot", "Cold Numbers"},
    };
    for (const Case& c : cases)
    {
        auto label = MakeLabel(c.text);
        label->SplitText(true);
        label->draw();
        const Size a = TextSize(c.line1), b = TextSize(c.line2);
        EXPECT_EQ(std::max(a.w, b.w), label->getWidth()) << c.text;
        EXPECT_EQ(a.h + b.h, label->getHeight()) << c.text;
    }

    auto single = MakeLabel("Numbers");
    single->SplitText(true);
    single->draw();
    EXPECT_EQ(TextSize("Numbers").h, single->getHeight());
}

// A line break starts a new line whether splitting is on or not: the error text is drawn as its two
// lines (a font has no picture for the break, which would show as a box in one line).
TEST_F(LabelTest, ALineBreakStartsANewLine)
{
    struct Case
    {
        std::string text;
        bool split;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ERROR!\nPlease call technical support!", false, {"ERROR!", "Please call technical support!"}},
        {"ERROR!\nPlease call technical support!", true, {"ERROR!", "Please call technical support!"}},
        {"one\ntwo\nthree", false, {"one", "two", "three"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text + (c.split ? ", split" : ""));
        auto label = MakeLabel(c.text, SDL_Rect{10, 10, 600, 200});
        label->SplitText(c.split);
        label->updateCachedTextures();
        int width = 0, height = 0;
        for (const std::string& line : c.lines)
        {
            width = std::max(width, TextSize(line).w);
            height += TextSize(line).h;
        }
        EXPECT_EQ(width, label->getWidth());
        EXPECT_EQ(height, label->getHeight());
    }

    // Both lines reach the window, each in its own band of rows.
    auto label = MakeLabel(kBlock + "\n" + kBlock + kBlock, SDL_Rect{10, 10, 600, 200});
    label->SetAlignment(LEFT_UP);
    DrawOnBlack(*label);
    const Size block = TextSize(kBlock);
    const SDL_Rect at = label->getDestRect();
    EXPECT_NE(0, At(at.x + block.w / 2, at.y + block.h / 2).r) << "line 1";
    EXPECT_EQ(0, At(at.x + block.w * 3 / 2, at.y + block.h / 2).r) << "line 1 is one block wide";
    EXPECT_NE(0, At(at.x + block.w * 3 / 2, at.y + block.h * 3 / 2).r) << "line 2";
}

TEST_F(LabelTest, SplitLinePlacementFollowsTheColumn)
{
    // Line 1 one block, line 2 two blocks: line 1 covers half of the layer's width.
    struct Case
    {
        TAlignment alignment;
        bool filled[4]; // at 1/8, 3/8, 5/8 and 7/8 of the width
    };
    const Case cases[] = {
        {LEFT_UP, {true, true, false, false}},
        {CENTER_CENTER, {false, true, true, false}},
        {RIGHT_DOWN, {false, false, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        auto label = MakeLabel(kBlock + " " + kBlock + kBlock);
        label->SetAlignment(c.alignment);
        label->SplitText(true);
        label->updateCachedTextures();
        const int w = label->getWidth();
        const int y = TextSize(kBlock).h / 2;
        for (int eighth = 1, i = 0; eighth < 8; eighth += 2, ++i)
            EXPECT_EQ(c.filled[i], TextPixel(*label, w * eighth / 8, y).a != 0) << eighth << "/8";
        // Line 2 spans the whole width.
        EXPECT_NE(0, TextPixel(*label, w / 8, y + TextSize(kBlock).h).a);
    }
}

TEST_F(LabelTest, SplitTextWithAnEmptyLineShowsTheOtherLine)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {{"Hot ", "Hot"}, {" Numbers", "Numbers"}};
    for (const Case& c : cases)
    {
        auto label = MakeLabel(c.text);
        label->SplitText(true);
        label->draw();
        ASSERT_NE(nullptr, label->GetTargetTexture()) << c.text;
        EXPECT_EQ(TextSize(c.shown).w, label->getWidth()) << c.text;
        EXPECT_EQ(TextSize(c.shown).h, label->getHeight()) << c.text;
    }

    auto blank = MakeLabel(" ");
    blank->SplitText(true);
    blank->draw();
    EXPECT_EQ(nullptr, blank->GetTargetTexture());
}

TEST_F(LabelTest, EmptyTextDestroysTheTexturesAndTellsTheListener)
{
    RecordingListener listener;
    auto label = MakeLabel("Jackpot");
    label->SetLabelChangedListener(&listener);
    label->draw();
    ASSERT_NE(nullptr, label->GetTargetTexture());
    EXPECT_EQ(0, listener.calls);

    label->SetText("");
    label->draw();
    EXPECT_EQ(nullptr, label->GetTargetTexture());
    EXPECT_EQ(nullptr, label->ShadowTexture());
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(nullptr, listener.last);
}

TEST_F(LabelTest, WithoutAFontTheOldTextStays)
{
    auto label = MakeLabel("Before");
    label->draw();
    SDL_Texture* before = label->GetTargetTexture();
    label->SetFont(nullptr);
    label->SetText("After");
    label->draw();
    EXPECT_EQ(before, label->GetTargetTexture());
    EXPECT_EQ(TextSize("Before").w, label->getWidth());

    label->SetFont(mFont);
    label->draw();
    EXPECT_EQ(TextSize("After").w, label->getWidth());
}

TEST_F(LabelTest, ColourChangeRendersAgainInTheNewColour)
{
    auto label = MakeLabel(kBlock);
    label->SetAlignment(LEFT_UP);
    DrawOnBlack(*label);
    const Size t = TextSize(kBlock);
    EXPECT_EQ(kWhite, At(10 + t.w / 2, 10 + t.h / 2));
    label->SetColor(kRed);
    DrawOnBlack(*label);
    EXPECT_EQ(kRed, At(10 + t.w / 2, 10 + t.h / 2));
}

TEST_F(LabelTest, ShowAndHideRunTheirHooksOnlyOnAChange)
{
    auto label = MakeLabel("FPS");
    label->ShowFor(0);
    EXPECT_EQ(0, label->shows) << "already visible";
    label->Hide();
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(1, label->hides);
    label->Hide();
    EXPECT_EQ(1, label->hides) << "already hidden";
    label->ShowFor(0);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(1, label->shows);
}

TEST_F(LabelTest, SlidesInStaysAndSlidesOutOnTheTaskClock)
{
    FakeClock clock;
    TestApplication app;
    app.SetParam("ScreenW", "640", PARAM_CACHE);
    auto label = MakeLabel("Win");
    label->SetAlignment(LEFT_UP);
    label->updateCachedTextures();
    label->Hide();
    label->SetAnimation(Tlabel::LEFT);
    EXPECT_EQ(640, label->getX()) << "starts beyond the right edge";
    label->updateCachedTextures();
    EXPECT_EQ(640, label->getX()) << "a rendering keeps a hidden label at the start";

    label->ShowFor(100);
    EXPECT_TRUE(label->isVisible());
    // Runs the slide tasks until the label stops moving or the limit is reached.
    auto runUntil = [&](const std::function<bool()>& done) {
        for (int pass = 0; pass < 1000 && !done(); ++pass)
        {
            clock.Advance(31);
            app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
        }
        return done();
    };
    int lastX = label->getX();
    bool monotonic = true;
    ASSERT_TRUE(runUntil([&] {
        monotonic = monotonic && label->getX() <= lastX && lastX - label->getX() <= 2;
        lastX = label->getX();
        return label->getX() == 10;
    }));
    EXPECT_TRUE(monotonic) << "slides left 2 pixels at a time";
    EXPECT_EQ(10, label->getY());
    EXPECT_TRUE(label->isVisible());

    // Stays 100 ms, then slides out to the right and disappears.
    clock.Advance(31);
    app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    EXPECT_EQ(10, label->getX());
    EXPECT_TRUE(label->isVisible());
    ASSERT_TRUE(runUntil([&] { return !label->isVisible(); }));
    EXPECT_EQ(640, label->getX());
    EXPECT_EQ(2, label->hides) << "once before the slide, once when the stay ended";
}

TEST_F(LabelTest, DestroyedLabelLeavesNoSlideTaskBehind)
{
    FakeClock clock;
    TestApplication app;
    app.SetParam("ScreenW", "640", PARAM_CACHE);
    auto label = MakeLabel("Win");
    label->Hide();
    label->SetAnimation(Tlabel::RIGHT);
    label->ShowFor(50);
    clock.Advance(31);
    app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    TaskWatch watch(app, label.get());
    ASSERT_TRUE(watch.SawATask()) << "the slide runs as a task";
    label.reset();
    app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    EXPECT_TRUE(watch.NoneLeft());
    // A task left behind would call into the deleted label here.
    for (int pass = 0; pass < 20; ++pass)
    {
        clock.Advance(31);
        app.ProcessTasks(kivra_sdl2::TASK_NORMAL);
    }
}
