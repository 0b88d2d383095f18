// The GUI module inside a running application: loaded and drawn by the draw thread, released there at
// the end before SDL goes, and choosing its display from the "SCREEN_INDEX" setting.

#include "TAppGuiModule.h"

#include "CommandRecorder.h"
#include "MyUtilsImages.h"
#include "SdlTestWindow.h"
#include "TApplication.h"
#include "TGuiComponent.h"
#include "TParamMan.h"
#include "TempDir.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

using kivra_sdl2::TAppGuiModule;
using kivra_sdl2::TApplication;

namespace
{
// What the test learns about a component's life, written from the draw thread.
struct Witness
{
    std::atomic<int> drawsBeforeRunning{0};
    std::atomic<int> drawsWhileRunning{0};
    std::atomic<bool> deletedOnDrawThread{false};
    std::atomic<bool> deletedWhileSdlRuns{false};
    std::atomic<bool> deletedWithRenderer{false};
    std::atomic<int> deleted{0};
};

class WitnessComponent : public TGuiComponent
{
public:
    WitnessComponent(std::string name, Witness& witness)
        : TGuiComponent(nullptr, 0, 0, 8, 8, std::move(name)), mWitness(witness)
    {
    }
    ~WitnessComponent() override
    {
        mWitness.deletedOnDrawThread = kivra_sdl2::pApp && kivra_sdl2::pApp->IsInDrawThread();
        mWitness.deletedWhileSdlRuns = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        mWitness.deletedWithRenderer = TAppGuiModule::ComponentRenderer() != nullptr;
        ++mWitness.deleted;
    }
    void draw() override
    {
        if (kivra_sdl2::pApp->status() == TApplication::APP_RUNNING)
            ++mWitness.drawsWhileRunning;
        else
            ++mWitness.drawsBeforeRunning;
        TGuiComponent::draw();
    }

private:
    Witness& mWitness;
};

Witness gLoader;
Witness gComponent;
std::string gArtDir;

// The program's screen module: window, loader and one component, made on the draw thread.
class ScreenModule : public TAppGuiModule
{
public:
    int Load(void* data) override
    {
        if (CreateWindow("test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 48,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS, -1, SDL_RENDERER_TARGETTEXTURE) != 0)
            return -1;
        const int result = TAppGuiModule::Load(data);
        SetLoader(new WitnessComponent("loader", gLoader));
        WitnessComponent* component = new WitnessComponent("component", gComponent);
        component->SetTargetTexture(MyUtils::GetTexture(GetRenderer(), "art.png")); // cached, owned by the cache
        AddComponent(component);
        return result;
    }
};

// A GUI module that only chooses its display.
class ChoosingModule : public TAppGuiModule
{
public:
    int32_t Chosen() const { return selected_screen; }
    void Forget() { selected_screen = -1; }
};
} // namespace

TEST(GuiModuleInApplication, DrawnByTheDrawThreadAndReleasedThereBeforeSdlQuits)
{
    CommandRecorder recorder;
    setenv("DISABLE_REBOOT_ON_EXIT", "1", 1);
    TempDir art;
    ASSERT_TRUE(WriteSolidPng(art / "art.png", 8, 8, SDL_Color{255, 0, 0, 255}));
    MyUtils::SetImageDir(art.Path().string() + "/");

    SdlTestSession session;
    ASSERT_TRUE(session.ok());
    {
        TestApplication app;
        app.onInit = [&] {
            app.SetGUI<ScreenModule>(nullptr);
            return app.LoadGUI(nullptr);
        };
        app.onDrawOnce = [&] { return app.GUI()->draw(); };
        app.onSetupGraphics = [&] {
            return true;
        };
        app.onRunOnce = [&] {
            if (gComponent.drawsWhileRunning < 3)
                return 0;
            app.terminate(kivra_sdl2::DEFAULT, false);
            return 1;
        };

        ASSERT_EQ(0, app.Init());
        app.Run();
        EXPECT_EQ(nullptr, app.GUI());
    }
    EXPECT_GE(gLoader.drawsBeforeRunning, 1); // the loader is shown until the graphics are set up
    EXPECT_EQ(0, gLoader.drawsWhileRunning);
    EXPECT_EQ(0, gComponent.drawsBeforeRunning);
    EXPECT_GE(gComponent.drawsWhileRunning, 3);
    for (Witness* w : {&gLoader, &gComponent})
    {
        EXPECT_EQ(1, w->deleted);
        EXPECT_TRUE(w->deletedOnDrawThread);
        EXPECT_TRUE(w->deletedWhileSdlRuns);
        EXPECT_TRUE(w->deletedWithRenderer);
    }
    // The image caches were emptied with the module.
    std::remove((art / "art.png").c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, MyUtils::GetSurface("art.png"));
    testing::internal::GetCapturedStdout();
    MyUtils::SetImageDir("");
    EXPECT_TRUE(recorder.Lines().empty());
}

TEST(GuiModuleInApplication, TheScreenSettingIsReadOnceAndHeldToTheDisplays)
{
    CommandRecorder recorder;
    setenv("DISABLE_REBOOT_ON_EXIT", "1", 1);
    SdlTestSession session;
    ASSERT_TRUE(session.ok());
    const int displays = SDL_GetNumVideoDisplays();
    ASSERT_GE(displays, 1);

    TestApplication app;
    ChoosingModule* gui = new ChoosingModule();
    ASSERT_EQ(0, gui->Init(&app, "GUI1", nullptr, -1));
    // The program's screen module declares the setting first, with its own default.
    kivra_sdl2::TAppParam* setting = app.GetOrSetParam("SCREEN_INDEX", "2", "Screen index", "",
                                                       kivra_sdl2::PARAM_READ_MINE_WRITE_MINE);
    struct Case
    {
        const char* value;
        int chosen;
    };
    const Case cases[] = {{"2", std::min(2, displays)}, {"99", displays}, {"0", 0}, {"abc", 0}, {"-3", -3}, {"1", 1}};
    for (const Case& c : cases)
    {
        setting->SetValue(std::string(c.value));
        gui->Forget();
        EXPECT_EQ(0, gui->Load(nullptr)) << c.value;
        EXPECT_EQ(c.chosen, gui->Chosen()) << c.value;
        int32_t index = -1;
        gui->GetScreenBounds(&index);
        EXPECT_EQ(std::min(std::max(c.chosen, 1), displays) - 1, index) << c.value;
    }
    // Once chosen, the setting is not read again.
    setting->SetValue(std::string("abc"));
    gui->Load(nullptr);
    EXPECT_EQ(1, gui->Chosen());
    gui->Destroy();
    EXPECT_EQ(nullptr, app.GetModuleByName("GUI1"));
}
