#pragma once
// The billboard's GUI module ("GUI1"): opens the borderless window on the chosen display, keeps it
// above other windows, shows two frame-rate labels on request ("ShowFPS", F10) and holds the layout
// panel of the edition.
//
// Layout panels are made by factories registered per edition (SetLayoutFactory) before the draw
// thread loads the module, each with how the edition's artwork is drawn; an edition without a factory
// runs without a layout.

#include "TAppGuiModule.h"
#include "TApplication.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <string>

class TDBManager;
class TGuiComponent;
class Tlabel;

// How an edition's artwork is drawn, applied before its layout is made.
struct TLayoutDrawing
{
    // Layers are cleared to the colour asked for (TAppGuiModule::SetKeyedLayers).
    bool keyedLayers = false;
};

class TScreenBillboard : public kivra_sdl2::TAppGuiModule
{
public:
    // Makes the layout panel for the rectangle (x, y, w, h) with the given component name.
    using LayoutFactory =
        std::function<TGuiComponent*(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name)>;

    // Registers the "ShowFPS" listener.
    TScreenBillboard();
    // Drops every action handler of this module.
    ~TScreenBillboard() override;

    using LayoutDrawing = TLayoutDrawing;

    // The factory of an edition's layout; an empty one removes it.
    static void SetLayoutFactory(kivra_sdl2::TFlavour flavour, LayoutFactory factory, LayoutDrawing drawing = {});
    static bool HasLayout(kivra_sdl2::TFlavour flavour);
    // The drawing registered with the edition's layout; the default one without a layout.
    static LayoutDrawing DrawingOf(kivra_sdl2::TFlavour flavour);

    // Window, frame-rate labels, layout and the frame-rate task; 0, or -1 without the database
    // manager or a window. Runs on the draw thread.
    int Load(void* pLoadData) override;
    // Removes and deletes the labels and panels still in the component list; closes the label font.
    int Unload() override;
    int Poll() override;
    int Ioctl(uint32_t request, uint64_t argument) override;
    void OnShow() override;
    void OnHide() override;

    // Refreshes the texts of the frame-rate labels (draw thread, every second).
    int UpdateGraphics();
    // Toggles the visibility of each frame-rate label.
    void ShowFPS();
    // The alternating slide of the layout and the jackpot-history panel (only when both exist).
    void StartTransitions();
    void StartTransitionsBack();

    TGuiComponent* BillboardPanel() const { return pBillboardPanel; }
    Tlabel* FPSLabel() const { return plFPS; }
    Tlabel* RealFPSLabel() const { return plRealFPS; }

    // The text of "plRealFPS" for a measured rate and the rate without waits.
    static std::string RealFPSText(float fps, float unpaced);

private:
    void CreateLabels();
    void CreateLayout(int width, int height);
    template <class T> void DropComponent(T*& field)
    {
        if (field)
            RemoveComponent(field, true);
        field = nullptr;
    }
    void AddAlternatingTask(void (TScreenBillboard::*member)(), const std::string& label);

protected:
    // The layout panel; null when the edition has no layout. Owned through the component list.
    TGuiComponent* pBillboardPanel = nullptr;
    // The jackpot-history panel; nothing in this program creates one.
    TGuiComponent* pJackpotPanel = nullptr;

private:
    Tlabel* plFPS = nullptr;
    Tlabel* plRealFPS = nullptr;
    TTF_Font* pFont = nullptr;
    uint32_t mFPSTimer = 0;
    TGuiComponent* pRotatingImage = nullptr;
    TDBManager* pDBMngr = nullptr;
    kivra_sdl2::TTimedTaskRef mFPSTask;
    // The pending half of the alternating slide.
    kivra_sdl2::TTimedTaskRef mTransitionTask;
};
