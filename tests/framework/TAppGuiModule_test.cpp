#include "TAppGuiModule.h"

#include "FakeClock.h"
#include "MyUtilsImages.h"
#include "ProbeComponent.h"
#include "SdlTestWindow.h"
#include "TFrameCadence.h"
#include "TFrameRecorder.h"
#include "TGuiComponent.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using kivra_sdl2::TAppGuiModule;
using kivra_sdl2::TFrameRecorder;
using kivra_sdl2::TWindowPresenter;

namespace
{
const SDL_Color kBlack{0, 0, 0, 255};
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kBlue{0, 0, 255, 255};

// The module without an application: it draws as if the application were running.
class TestGui : public TAppGuiModule
{
public:
    SDL_Rect Native() const { return WindowNativeSize; }
    SDL_Rect Current() const { return WindowCurrentSize; }
    SDL_Texture* BackBuffer() const { return mpBackBuffer; }
    void SetVsync(bool vsync) { mVsync = vsync; }
    void SetTargetFPS(int fps) { mTargetFPS = fps; }
    void SelectScreen(int screen) { selected_screen = screen; }
    static void SetDisplays(const std::vector<SDL_Rect>& displays) { Displays = displays; }
    static std::vector<SDL_Rect> GetDisplays() { return Displays; }
    int64_t SleepDiff() const { return mSleepDiff; }
    bool DrewWholeWindow() const { return mWholeWindowChanged; }
    uint64_t Enlarged() const { return mEnlarger.Copies(); }
    void AfterDrawComponents() override
    {
        if (afterComponents)
            afterComponents();
    }
    std::function<void()> afterComponents;
};

// The probe, counting its deletion.
Probe* Deleting(Probe* probe, int* deleted)
{
    probe->deleted = deleted;
    return probe;
}

// What the frame pacing asked for; the window is the render target at that moment, so the finished
// frame can be read back before it is presented.
struct PacingRecord
{
    std::vector<uint32_t> asked;
    uint32_t oversleep = 0;
    FakeClock* clock = nullptr;
    std::function<void()> beforePresent;
};
PacingRecord* gPacing = nullptr;

uint32_t RecordingSleep(uint32_t ms)
{
    gPacing->asked.push_back(ms);
    if (gPacing->beforePresent)
        gPacing->beforePresent();
    const uint32_t slept = ms + gPacing->oversleep;
    gPacing->clock->Advance(slept);
    return slept;
}

class GuiModule : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        pacing.clock = &clock;
        gPacing = &pacing;
        TAppGuiModule::SetFrameSleep(RecordingSleep);
        gui = new TestGui();
        gui->SetVsync(false); // pace with the sleep, so the frame can be read before presentation
    }
    void TearDown() override
    {
        delete gui;
        TAppGuiModule::SetFrameSleep(nullptr);
        gPacing = nullptr;
    }

    // A window of w x h whose back buffer is the same size.
    void Open(int w, int h)
    {
        ASSERT_EQ(0, gui->CreateWindow("test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS, -1, SDL_RENDERER_TARGETTEXTURE));
    }
    SDL_Texture* Solid(SDL_Color color, int w, int h)
    {
        // Freed with the renderer.
        return MakeSolidTexture(gui->GetRenderer(), w, h, color);
    }
    // Draws one frame and returns the window's pixels at the points, read before presentation.
    std::vector<SDL_Color> FrameAt(const std::vector<SDL_Point>& points)
    {
        std::vector<SDL_Color> colors;
        pacing.beforePresent = [&] {
            for (const SDL_Point& p : points)
                colors.push_back(ReadPixel(gui->GetRenderer(), p.x, p.y));
        };
        EXPECT_EQ(0, gui->draw());
        pacing.beforePresent = nullptr;
        return colors;
    }
    // Two halves: red on the left, blue on the right, over the whole back buffer.
    void AddHalves(int w, int h)
    {
        Probe* left = new Probe(0, 0, w / 2, h, "left");
        Probe* right = new Probe(w / 2, 0, w / 2, h, "right");
        left->SetTargetTexture(Solid(kRed, 4, 4));
        right->SetTargetTexture(Solid(kBlue, 4, 4));
        gui->AddComponent(left);
        gui->AddComponent(right);
    }

    SdlTestSession session;
    FakeClock clock{1000};
    PacingRecord pacing;
    TestGui* gui = nullptr;
};
} // namespace

TEST_F(GuiModule, CreateWindowMakesTheBackBufferTheTarget)
{
    Open(160, 90);
    ASSERT_NE(nullptr, gui->getWindow());
    ASSERT_NE(nullptr, gui->GetRenderer());
    ASSERT_NE(nullptr, gui->BackBuffer());
    EXPECT_EQ(gui->BackBuffer(), SDL_GetRenderTarget(gui->GetRenderer()));
    int w = 0, h = 0;
    SDL_QueryTexture(gui->BackBuffer(), nullptr, nullptr, &w, &h);
    EXPECT_EQ(160, w);
    EXPECT_EQ(90, h);
    // A centred or undefined position counts as 0 for the area of the back buffer.
    const SDL_Rect native = gui->Native();
    EXPECT_EQ(0, native.x);
    EXPECT_EQ(0, native.y);
    EXPECT_EQ(160, native.w);
    EXPECT_EQ(90, native.h);
    EXPECT_EQ(gui->GetRenderer(), TAppGuiModule::ComponentRenderer());

    gui->DestroyWindow();
    EXPECT_EQ(nullptr, gui->getWindow());
    EXPECT_EQ(nullptr, gui->GetRenderer());
    EXPECT_EQ(nullptr, TAppGuiModule::ComponentRenderer());
    EXPECT_EQ(2, gui->draw()); // no renderer: nothing to draw
}

TEST_F(GuiModule, TheBackBufferIsStretchedOverTheWindowAndTurnedOnRequest)
{
    Open(100, 50);
    AddHalves(100, 50);
    const std::vector<SDL_Point> points = {{10, 25}, {90, 25}};

    std::vector<SDL_Color> seen = FrameAt(points);
    EXPECT_EQ(kRed, seen[0]) << ToString(seen[0]);
    EXPECT_EQ(kBlue, seen[1]) << ToString(seen[1]);

    gui->RotateScreen(true);
    seen = FrameAt(points);
    EXPECT_EQ(kBlue, seen[0]) << ToString(seen[0]);
    EXPECT_EQ(kRed, seen[1]) << ToString(seen[1]);

    gui->RotateScreen(false); // back at the next frame
    seen = FrameAt(points);
    EXPECT_EQ(kRed, seen[0]);
    EXPECT_EQ(kBlue, seen[1]);

    // A larger window: the same picture, stretched over all of it once the size is read again.
    SDL_SetWindowSize(gui->getWindow(), 200, 100);
    gui->RefreshSize();
    seen = FrameAt({{20, 50}, {110, 50}, {190, 90}});
    EXPECT_EQ(200, gui->Current().w);
    EXPECT_EQ(100, gui->Current().h);
    EXPECT_EQ(kRed, seen[0]) << ToString(seen[0]);
    EXPECT_EQ(kBlue, seen[1]) << ToString(seen[1]);
    EXPECT_EQ(kBlue, seen[2]) << ToString(seen[2]);
}

TEST_F(GuiModule, ComponentsAreDrawnIntoTheBackBufferInListOrder)
{
    Open(100, 50);
    AddHalves(100, 50);
    Probe* top = new Probe(40, 10, 20, 20, "top");
    top->SetTargetTexture(Solid(kRed, 4, 4));
    gui->AddComponent(top);

    std::vector<SDL_Color> backBuffer;
    gui->afterComponents = [&] {
        EXPECT_EQ(gui->BackBuffer(), SDL_GetRenderTarget(gui->GetRenderer()));
        backBuffer.push_back(ReadPixel(gui->GetRenderer(), 55, 20));
    };
    FrameAt({});
    ASSERT_EQ(1u, backBuffer.size());
    EXPECT_EQ(kRed, backBuffer[0]); // the last component is on top of the blue half

    EXPECT_TRUE(gui->SendComponentToBack(top));
    FrameAt({});
    EXPECT_EQ(kBlue, backBuffer[1]);

    top->Hide(); // hidden top-level components are not drawn
    const int draws = top->draws;
    FrameAt({});
    EXPECT_EQ(draws, top->draws);
    EXPECT_EQ(gui->BackBuffer(), SDL_GetRenderTarget(gui->GetRenderer())); // ready for the next frame
}

TEST_F(GuiModule, LoadMovesTheWindowOntoTheChosenDisplay)
{
    const std::vector<SDL_Rect> real = TestGui::GetDisplays();
    ASSERT_FALSE(real.empty()) << "the virtual screen is one display";
    Open(320, 200);

    TestGui::SetDisplays({});
    EXPECT_EQ(-1, gui->Load(nullptr)); // no display known: the window stays
    int w = 0, h = 0;
    SDL_GetWindowSize(gui->getWindow(), &w, &h);
    EXPECT_EQ(320, w);

    TestGui::SetDisplays(real);
    gui->SelectScreen(3); // beyond the displays present: the last one
    EXPECT_EQ(0, gui->Load(nullptr));
    SDL_GetWindowSize(gui->getWindow(), &w, &h);
    EXPECT_EQ(real.back().w, w);
    EXPECT_EQ(real.back().h, h);
    FrameAt({});
    EXPECT_EQ(real.back().w, gui->Current().w); // the new size is read before the next frame

    // The module's view of two displays side by side.
    TestGui::SetDisplays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    int32_t index = -1;
    gui->SelectScreen(2);
    EXPECT_EQ(1920, gui->GetScreenBounds(&index).x);
    EXPECT_EQ(1, index);
    gui->SelectScreen(0);
    EXPECT_EQ(0, gui->GetScreenBounds(&index).x);
    EXPECT_EQ(0, index);
    const SDL_Rect all = gui->GetCombinedScreenBounds();
    EXPECT_EQ(3200, all.w);
    EXPECT_EQ(1080, all.h);
    TestGui::SetDisplays(real);
}

TEST_F(GuiModule, FramesArePacedToTheTargetRateWithTheLastOversleepCarried)
{
    Open(40, 30);
    gui->SetTargetFPS(60); // 16 ms frames
    pacing.oversleep = 1;

    FrameAt({}); // nothing has happened since construction: sleeps the whole frame
    ASSERT_EQ(1u, pacing.asked.size());
    EXPECT_EQ(16u, pacing.asked[0]);
    EXPECT_EQ(1, gui->SleepDiff());

    clock.Advance(4); // 4 ms of work: the rest less the last oversleep
    FrameAt({});
    EXPECT_EQ(11u, pacing.asked[1]);

    clock.Advance(20); // an overrun: no sleep, nothing carried
    FrameAt({});
    EXPECT_EQ(2u, pacing.asked.size());
    EXPECT_EQ(0, gui->SleepDiff());

    // With vertical sync the presentation paces 60 frames per second and more, not below.
    gui->SetVsync(true);
    FrameAt({});
    EXPECT_EQ(2u, pacing.asked.size());
    gui->SetTargetFPS(30);
    FrameAt({});
    EXPECT_EQ(3u, pacing.asked.size());
    EXPECT_EQ(33u, pacing.asked[2]);
}

TEST_F(GuiModule, AFrameThatShowsALiveStreamIsPacedToItsPictures)
{
    Open(40, 30);
    gui->SetTargetFPS(60);
    // A component that shows a live stream of 30 pictures a second in the frames it is told to.
    bool live = true;
    Probe* player = new Probe(0, 0, 40, 30, "player");
    player->onDraw = [&] {
        if (live)
            kivra_sdl2::TFrameCadence::Instance().ShowsLivePictures(30);
    };
    gui->AddComponent(player);

    FrameAt({});
    ASSERT_EQ(1u, pacing.asked.size());
    EXPECT_EQ(32u, pacing.asked[0]) << "a frame a little shorter than a picture";

    live = false; // the stream stalled: the target rate again, from this frame on
    FrameAt({});
    ASSERT_EQ(2u, pacing.asked.size());
    EXPECT_EQ(16u, pacing.asked[1]);
    EXPECT_EQ(2, kivra_sdl2::TFrameCadence::Instance().FrameSteps()) << "it came 32 ms after the one before";

    // A target below the stream's rate stays the bound.
    live = true;
    gui->SetTargetFPS(20);
    FrameAt({});
    ASSERT_EQ(3u, pacing.asked.size());
    EXPECT_EQ(50u, pacing.asked[2]);

    // With vertical sync at 60 frames a second the presentation paces, as without a stream: each frame
    // comes at the display's rate and stands for one.
    gui->SetTargetFPS(60);
    gui->SetVsync(true);
    FrameAt({});
    FrameAt({});
    EXPECT_EQ(3u, pacing.asked.size());
    EXPECT_EQ(1, kivra_sdl2::TFrameCadence::Instance().FrameSteps());
}

TEST_F(GuiModule, TheFrameRateIsARunningMean)
{
    Open(40, 30);
    gui->SetTargetFPS(50); // 20 ms frames, a mean over at most 50 of them
    for (int i = 0; i < 5; ++i)
        FrameAt({});
    float noVsync = 0.0f;
    EXPECT_NEAR(50.0f, gui->getFPS(&noVsync), 0.01f);
    EXPECT_NEAR(50.0f, noVsync, 0.01f);

    // A frame that took no time at all counts as one of 1000 ms.
    pacing.clock = nullptr;
    TAppGuiModule::SetFrameSleep([](uint32_t ms) -> uint32_t { return ms; });
    FrameAt({});
    EXPECT_NEAR((50.0f * 5 + 1.0f) / 6, gui->getFPS(), 0.01f);
}

TEST_F(GuiModule, TopLevelComponentsAreOwnedAndWalkedSafely)
{
    int deleted = 0;
    Probe holder(0, 0, 1, 1, "holder");
    Probe* a = Deleting(new Probe(0, 0, 1, 1, "a"), &deleted);
    a->setParent(&holder);
    EXPECT_EQ(a, gui->AddComponent(a));
    EXPECT_EQ(nullptr, a->getParent()); // top level: no parent

    Probe twin(0, 0, 1, 1, "a");
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, gui->AddComponent(&twin));
    EXPECT_EQ("application::Component \"a\" already exists in module \"\".\n", testing::internal::GetCapturedStdout());

    Probe* leaving = Deleting(new Probe(0, 0, 1, 1, "leaving"), &deleted);
    Probe* hidden = Deleting(new Probe(0, 0, 1, 1, "hidden"), &deleted);
    gui->AddComponent(leaving);
    gui->AddComponent(hidden);
    hidden->Hide();
    leaving->onMainLogic = [&] { gui->RemoveComponent(leaving, true); };
    testing::internal::CaptureStdout();
    gui->mainLogic();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(1, a->mainLogics);
    EXPECT_EQ(1, hidden->mainLogics); // hidden components still get their logic
    EXPECT_EQ(nullptr, gui->FindComponentByName("leaving"));
    EXPECT_FALSE(gui->FindComponent(nullptr));
    EXPECT_FALSE(gui->BringComponentToFront(&twin));
    EXPECT_TRUE(gui->SendComponentToBack(a)); // already first

    delete gui; // the module deletes what it owns
    gui = nullptr;
    EXPECT_EQ(3, deleted);
}

TEST_F(GuiModule, CachedImagesGoBeforeTheRenderer)
{
    TempDir dir;
    ASSERT_TRUE(WriteSolidPng(dir / "art.png", 4, 4, kRed));
    MyUtils::SetImageDir(dir.Path().string() + "/");
    Open(40, 30);
    SDL_Texture* cached = MyUtils::GetTexture(gui->GetRenderer(), "art.png");
    ASSERT_NE(nullptr, cached);
    ASSERT_NE(nullptr, MyUtils::GetSurface("art.png"));
    Probe* user = new Probe(0, 0, 4, 4, "user");
    user->SetTargetTexture(cached);
    gui->AddComponent(user);
    FrameAt({});

    delete gui; // on the draw thread at the end of the program: textures first, then the renderer
    gui = nullptr;
    std::filesystem::remove(dir / "art.png");
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, MyUtils::GetSurface("art.png")); // the caches were emptied
    testing::internal::GetCapturedStdout();
    MyUtils::SetImageDir("");
}

TEST_F(GuiModule, AFrameIsShownOnlyWhenItsPictureChanges)
{
    Open(100, 50);
    AddHalves(100, 50);
    Probe* top = new Probe(40, 10, 20, 20, "top");
    SDL_Texture* topTexture = Solid(kBlack, 4, 4);
    top->SetTargetTexture(topTexture);
    gui->AddComponent(top);

    FrameAt({});
    EXPECT_EQ(1u, gui->FramesShown());
    // Nothing changed: the components are still walked every frame, but nothing is drawn or shown.
    FrameAt({});
    FrameAt({});
    EXPECT_EQ(1u, gui->FramesShown());
    EXPECT_EQ(3, top->draws);
    EXPECT_EQ(3, top->drawLogics);

    // Each kind of change a frame can hold is shown at the next frame, with the picture it draws.
    struct Change
    {
        const char* what;
        std::function<void()> make;
        SDL_Point at;
        SDL_Color expected;
    };
    SDL_Texture* blue = Solid(kBlue, 4, 4);
    const std::vector<Change> changes = {
        {"a component moved", [&] { top->setX(10); }, {15, 20}, kBlack},
        {"its texture's pixels uploaded anew",
         [&] {
             std::vector<Uint32> white(16, 0xFFFFFFFF);
             SDL_UpdateTexture(topTexture, nullptr, white.data(), 16);
         },
         {15, 20}, SDL_Color{255, 255, 255, 255}},
        {"another texture", [&] { top->SetTargetTexture(blue); }, {15, 20}, kBlue},
        {"hidden", [&] { top->Hide(); }, {15, 20}, kRed},
        {"the picture turned", [&] { gui->RotateScreen(true); }, {90, 25}, kRed},
    };
    uint64_t shown = gui->FramesShown();
    for (const Change& change : changes)
    {
        change.make();
        const std::vector<SDL_Color> seen = FrameAt({change.at});
        EXPECT_EQ(++shown, gui->FramesShown()) << change.what;
        EXPECT_EQ(change.expected, seen[0]) << change.what << ": " << ToString(seen[0]);
        FrameAt({});
        EXPECT_EQ(shown, gui->FramesShown()) << change.what << ", then nothing";
    }

    // An unchanged picture is shown again after a second at the latest.
    clock.Advance(1000);
    FrameAt({});
    EXPECT_EQ(shown + 1, gui->FramesShown());
}

TEST_F(GuiModule, WhatIsReadBackDuringAFrameIsWhatIsDrawnSoFar)
{
    Open(100, 50);
    AddHalves(100, 50);
    SDL_Color seen{0, 0, 0, 0};
    gui->afterComponents = [&] { seen = ReadPixel(gui->GetRenderer(), 10, 25); };
    FrameAt({});
    EXPECT_EQ(kRed, seen) << ToString(seen);
    // Reading changes nothing: the same picture again is not shown again.
    seen = kBlack;
    FrameAt({});
    EXPECT_EQ(kRed, seen) << ToString(seen);
    EXPECT_EQ(1u, gui->FramesShown());
}

namespace
{
// A texture whose neighbouring pixels all differ, so that smoothing shows in every window pixel.
SDL_Texture* Pattern(SDL_Renderer* renderer, int w, int h, Uint32 seed)
{
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    std::vector<Uint32> pixels(static_cast<size_t>(w * h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | ((static_cast<Uint32>(i) + seed) * 2654435761u >> 8);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    return texture;
}

std::vector<Uint32> WindowPixels(SDL_Renderer* renderer)
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    std::vector<Uint32> pixels(static_cast<size_t>(w * h));
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4);
    return pixels;
}
} // namespace

TEST_F(GuiModule, AFrameThatChangedInPlacesIsDrawnIntoTheWindowOnlyThereWithTheSamePixels)
{
    // A back buffer stretched by one and a half over the window, as a 1280x720 screen on a 1920x1080
    // display, with a patterned background and two small elements far apart that move.
    Open(120, 60);
    FrameAt({});
    SDL_SetWindowSize(gui->getWindow(), 180, 90);
    gui->RefreshSize();
    Probe* background = new Probe(0, 0, 120, 60, "background");
    background->SetTargetTexture(Pattern(gui->GetRenderer(), 30, 15, 1));
    Probe* left = new Probe(5, 5, 9, 7, "left");
    left->SetTargetTexture(Pattern(gui->GetRenderer(), 5, 5, 2));
    Probe* right = new Probe(100, 45, 11, 6, "right");
    right->SetTargetTexture(Pattern(gui->GetRenderer(), 5, 5, 3));
    for (Probe* probe : {background, left, right})
        gui->AddComponent(probe);

    struct Step
    {
        const char* what;
        std::function<void()> make;
        bool inPlaces;
    };
    const std::vector<Step> steps = {
        {"the first frame at a new size", [] {}, false},
        {"both elements moved", [&] { left->setX(6); right->setY(44); }, true},
        {"one element moved a fraction of a window pixel", [&] { right->setX(101); }, true},
        {"the picture turned", [&] { gui->RotateScreen(true); }, false},
        {"both moved on the turned picture", [&] { left->setY(7); right->setX(97); }, true},
        {"an element reached an edge", [&] { left->setX(0); left->setY(0); }, true},
    };
    for (const Step& step : steps)
    {
        step.make();
        std::vector<Uint32> drawn;
        pacing.beforePresent = [&] { drawn = WindowPixels(gui->GetRenderer()); };
        EXPECT_EQ(0, gui->draw());
        EXPECT_EQ(step.inPlaces, !gui->DrewWholeWindow()) << step.what;

        // The same frame drawn whole.
        TFrameRecorder::Instance().RedrawNext();
        std::vector<Uint32> whole;
        pacing.beforePresent = [&] { whole = WindowPixels(gui->GetRenderer()); };
        EXPECT_EQ(0, gui->draw());
        pacing.beforePresent = nullptr;
        EXPECT_TRUE(gui->DrewWholeWindow()) << step.what;
        ASSERT_EQ(whole.size(), drawn.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differing += whole[i] != drawn[i];
        EXPECT_EQ(0u, differing) << step.what;
    }

    // Where the window's buffers are swapped, nothing of the last frame is left in them: every frame
    // is drawn into the window whole.
    TWindowPresenter::AllowCopying(false);
    for (int x = 3; x < 6; ++x)
    {
        left->setX(x);
        FrameAt({}); // the first is swapped
        if (x > 3)
        {
            EXPECT_TRUE(gui->DrewWholeWindow()) << "frame " << x;
        }
    }
    TWindowPresenter::AllowCopying(true);
}

TEST_F(GuiModule, AStretchedFrameIsDrawnIntoTheWindowWithinOneOfSdlsSmoothedCopyInEachChannel)
{
    // A back buffer stretched by one and a half over the window, as a 1280x720 screen on a 1920x1080
    // display, and by a little more than one, as on a 1366x768 one.
    struct Case
    {
        const char* what;
        int windowW, windowH;
    };
    const std::vector<Case> cases = {{"one and a half", 180, 90}, {"a little more than one", 128, 64}};
    Open(120, 60);
    FrameAt({});
    Probe* background = new Probe(0, 0, 120, 60, "background");
    background->SetTargetTexture(Pattern(gui->GetRenderer(), 30, 15, 4));
    gui->AddComponent(background);
    for (const Case& c : cases)
    {
        SDL_SetWindowSize(gui->getWindow(), c.windowW, c.windowH);
        gui->RefreshSize();
        const uint64_t enlargedBefore = gui->Enlarged();
        std::vector<Uint32> drawn, sdl;
        GLint rowLength = -1;
        pacing.beforePresent = [&] {
            // Pixels read with GL's defaults after the frame land where they should.
            glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
            drawn = WindowPixels(gui->GetRenderer());
            // SDL's own copy of the same back buffer over the same window.
            SDL_Renderer* renderer = gui->GetRenderer();
            SDL_SetTextureScaleMode(gui->BackBuffer(), SDL_ScaleModeLinear);
            SDL_RenderCopy(renderer, gui->BackBuffer(), nullptr, nullptr);
            sdl = WindowPixels(renderer);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0); // (as SDL's reads leave it)
        };
        EXPECT_EQ(0, gui->draw());
        pacing.beforePresent = nullptr;
        EXPECT_GT(gui->Enlarged(), enlargedBefore) << c.what << ": copied through SDL";
        EXPECT_EQ(0, rowLength) << c.what;
        ASSERT_EQ(sdl.size(), drawn.size());
        int worst = 0;
        for (size_t i = 0; i < sdl.size(); ++i)
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(static_cast<int>(sdl[i] >> (8 * k) & 0xFF) -
                                                 static_cast<int>(drawn[i] >> (8 * k) & 0xFF)));
        EXPECT_LE(worst, 1) << c.what;
    }
}

TEST(WindowArea, TheChangedAreaIsScaledAndTurnedWithTheReachOfTheSmoothingAround)
{
    struct Case
    {
        const char* what;
        SDL_Rect area, source, destination;
        bool turned;
        SDL_Rect expected;
    };
    const std::vector<Case> cases = {
        {"same size", {10, 20, 30, 40}, {0, 0, 200, 100}, {0, 0, 200, 100}, false, {8, 18, 34, 44}},
        {"one and a half", {10, 20, 30, 40}, {0, 0, 1280, 720}, {0, 0, 1920, 1080}, false, {12, 27, 51, 66}},
        {"turned", {10, 20, 30, 40}, {0, 0, 200, 100}, {0, 0, 200, 100}, true, {158, 38, 34, 44}},
        {"turned, one and a half", {0, 0, 10, 10}, {0, 0, 1280, 720}, {0, 0, 1920, 1080}, true,
         {1902, 1062, 21, 21}},
        {"half", {10, 20, 30, 40}, {0, 0, 200, 100}, {0, 0, 100, 50}, false, {3, 8, 19, 24}},
    };
    for (const Case& c : cases)
    {
        const SDL_Rect seen = kivra_sdl2::WindowAreaOf(c.area, c.source, c.destination, c.turned);
        EXPECT_TRUE(SDL_RectEquals(&c.expected, &seen))
            << c.what << ": " << seen.x << "," << seen.y << " " << seen.w << "x" << seen.h;
    }
}

TEST_F(GuiModule, AWindowOfTheBackBuffersSizeShowsItPixelForPixelUprightOrTurned)
{
    Open(64, 48);
    Probe* background = new Probe(0, 0, 64, 48, "background");
    background->SetTargetTexture(Pattern(gui->GetRenderer(), 23, 17, 5)); // stretched and smoothed
    gui->AddComponent(background);
    SDL_Renderer* renderer = gui->GetRenderer();
    for (bool turned : {false, true})
    {
        gui->RotateScreen(turned);
        std::vector<Uint32> window, buffer(64 * 48);
        pacing.beforePresent = [&] {
            window = WindowPixels(renderer);
            SDL_SetRenderTarget(renderer, gui->BackBuffer());
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, buffer.data(), 64 * 4);
            SDL_SetRenderTarget(renderer, nullptr);
        };
        EXPECT_EQ(0, gui->draw());
        pacing.beforePresent = nullptr;
        ASSERT_EQ(buffer.size(), window.size());
        size_t differing = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int from = turned ? (47 - y) * 64 + (63 - x) : y * 64 + x;
                differing += ((window[y * 64 + x] ^ buffer[from]) & 0x00FFFFFFu) != 0;
            }
        EXPECT_EQ(0u, differing) << (turned ? "turned" : "upright");
    }
}
