/*
 * Runs the billboard's window: it opens it, fills it with the panel registered for the terminal's
 * flavour and lays two frequency labels over it. Layouts are registered beforehand through
 * SetLayoutFactory in a table shared by all instances and guarded by a mutex. Load needs the
 * database module, then creates the window, the labels and the layout in that order, and starts a
 * task that refreshes the label texts. The action "ShowFPS" toggles the labels, and Unload takes
 * the tasks away before the components and the font.
 */
#include "TScreenBillboard.h"

#include "DetachedCommands.h"
#include "MyUtils.h"
#include "MyUtilsSystem.h"
#include "TActionHandler.h"
#include "TBillboardPanel.h"
#include "TDBManager.h"
#include "TGuiComponent.h"
#include "TJackpotHistoryPanel.h"
#include "Tlabel.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace
{
// Used both to create the window and to name it to SetWindowsProperties, so the two calls have to
// keep the same text.
const char* const kWindowTitle = "Rotavista";
const char* const kLabelFontFile = "/BILLBOARD/AppFontBold.otf";
const int kLabelFontSize = 34;
const SDL_Color kLabelColor{240, 15, 15, 255};
const uint32_t kFPSTaskInterval = 1000;
const uint32_t kTransitionInterval = 60000;

// Guards the table behind LayoutFactories. It is not recursive, so code that holds it must not
// call FindLayout.
std::mutex gLayoutMutex;

// A default-constructed entry has an empty factory, which is how FindLayout reports that a flavour
// has no layout.
struct RegisteredLayout
{
    TScreenBillboard::LayoutFactory factory;
    TScreenBillboard::LayoutDrawing drawing;
};

std::map<kivra_sdl2::TFlavour, RegisteredLayout>& LayoutFactories()
{
    // Created at the first call, so a registration made while other static objects are being
    // initialised finds the map ready.
    static std::map<kivra_sdl2::TFlavour, RegisteredLayout> factories;
    return factories;
}

// Returns a copy, so the caller can run the factory after the lock is released, even if the entry
// is replaced meanwhile. The lookup uses find because operator[] would add an entry for an unknown
// flavour.
RegisteredLayout FindLayout(kivra_sdl2::TFlavour flavour)
{
    std::lock_guard<std::mutex> lock(gLayoutMutex);
    const auto found = LayoutFactories().find(flavour);
    return found == LayoutFactories().end() ? RegisteredLayout() : found->second;
}

// Prefers the module's own application and falls back to the global one; the result can still be
// null.
kivra_sdl2::TApplication* AppOf(kivra_sdl2::TApplication* own)
{
    return own ? own : kivra_sdl2::pApp;
}
} // namespace

TScreenBillboard::TScreenBillboard()
{
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->AddActionListener(
            "ShowFPS",
            new kivra_sdl2::TahMember<TScreenBillboard>(this, &TScreenBillboard::ShowFPS,
                                                        kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);
}

TScreenBillboard::~TScreenBillboard()
{
    // The "ShowFPS" handler holds a pointer to this object and runs endlessly, so it has to be
    // removed before the object is gone.
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->UnregisterAllActionHandlersByRelatedObject(this, true);
}

// A second registration for a flavour replaces the first, and an empty factory removes the entry.
void TScreenBillboard::SetLayoutFactory(kivra_sdl2::TFlavour flavour, LayoutFactory factory, LayoutDrawing drawing)
{
    std::lock_guard<std::mutex> lock(gLayoutMutex);
    if (factory)
        LayoutFactories()[flavour] = RegisteredLayout{std::move(factory), drawing};
    else
        LayoutFactories().erase(flavour);
}

bool TScreenBillboard::HasLayout(kivra_sdl2::TFlavour flavour)
{
    return static_cast<bool>(FindLayout(flavour).factory);
}

TScreenBillboard::LayoutDrawing TScreenBillboard::DrawingOf(kivra_sdl2::TFlavour flavour)
{
    return FindLayout(flavour).drawing;
}

int TScreenBillboard::Load(void* pLoadData)
{
    kivra_sdl2::TApplication* app = AppOf(pApplication);
    pDBMngr = app ? dynamic_cast<TDBManager*>(app->GetModuleByName("DBManager1")) : nullptr;
    // Without an application pDBMngr is null as well, so this one check also guarantees that app
    // can be used below.
    if (!pDBMngr)
    {
        std::printf("Cannot get pDBMngr\n");
        return -1;
    }

    const int width = static_cast<int>(app->GetParam("ScreenW", 15)->AsInteger(0));
    const int height = static_cast<int>(app->GetParam("ScreenH", 15)->AsInteger(0));
    selected_screen = static_cast<int32_t>(app->GetOrSetParam("SCREEN_INDEX", "2", "Screen index",
                                                              "Index of screen on which the app will be shown.",
                                                              kivra_sdl2::PARAM_READ_MINE_WRITE_MINE)
                                               ->AsInteger(0));

    // SDL_RENDERER_TARGETTEXTURE asks for a renderer that can draw into textures, as
    // TRoundStatisticPanel does with its turning layer.
    if (CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                     SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS, -1,
                     SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) != 0)
    {
        std::printf("Unable to set %dx%d video: %s\n", width, height, SDL_GetError());
        return -1;
    }
    kivra_sdl2::TAppGuiModule::Load(pLoadData);
    MyUtils::SetWindowsProperties(kWindowTitle, {"add,above"}, "");

    CreateLabels();
    CreateLayout(width, height);
    // The layout panel is added after the labels and is as large as the window, so the labels are
    // raised again or it would cover them.
    if (plFPS)
        BringComponentToFront(plFPS);
    if (plRealFPS)
        BringComponentToFront(plRealFPS);

    // The reference is kept because the task calls this object until Unload removes it.
    mFPSTask = app->AddTimedTask(new kivra_sdl2::TtthMember<TScreenBillboard, int>(
                                     this, &TScreenBillboard::UpdateGraphics, kFPSTaskInterval,
                                     kivra_sdl2::TTimedTaskHandler::ENDLESS, "TScreenBillboard::UpdateGraphics"),
                                 kivra_sdl2::TASK_DRAW);
    return 0;
}

void TScreenBillboard::CreateLabels()
{
    const std::string fontPath = MyUtils::ImageDir() + kLabelFontFile;
    // A font that cannot be opened is reported but does not stop the loading; the labels are then
    // created with a null font.
    pFont = TTF_OpenFont(fontPath.c_str(), kLabelFontSize);
    if (!pFont)
        std::printf("Cannot open the font %s: %s\n", fontPath.c_str(), TTF_GetError());

    struct LabelPlace
    {
        Tlabel** field;
        const char* name;
        SDL_Rect rect;
    };
    const LabelPlace places[] = {
        {&plFPS, "plFPS", SDL_Rect{10, 10, 200, 16}},
        {&plRealFPS, "plRealFPS", SDL_Rect{10, 50, 300, 16}},
    };
    for (const LabelPlace& place : places)
    {
        auto* label = new Tlabel(GetRenderer(), place.rect.x, place.rect.y, place.rect.w, place.rect.h, "", pFont,
                                 kLabelColor, place.name);
        if (!AddComponent(label))
        {
            delete label;
            continue;
        }
        label->setAlpha(255);
        // The labels start hidden and wait for ShowFPS. UpdateGraphics sets their texts meanwhile,
        // so they have something to show at once.
        label->Hide();
        *place.field = label;
    }
}

// The keyed layers are set before the factory runs, and also when no layout is registered, then
// from a default entry. A missing factory or a null panel is not an error: Load still succeeds
// with the labels alone. The panel belongs to the component list once it is accepted and is
// deleted here if it is refused.
void TScreenBillboard::CreateLayout(int width, int height)
{
    const RegisteredLayout layout = FindLayout(kivra_sdl2::TerminalFlavour);
    kivra_sdl2::TAppGuiModule::SetKeyedLayers(layout.drawing.keyedLayers);
    if (!layout.factory)
        return;
    TGuiComponent* panel = layout.factory(GetRenderer(), 0, 0, width, height, "pBillboardPanel");
    if (!panel)
        return;
    if (!AddComponent(panel))
    {
        delete panel;
        return;
    }
    pBillboardPanel = panel;
}

// The order matters: UpdateGraphics writes to the labels, so its task goes first, and the labels
// were given pFont, so the font is closed after they are dropped. Clearing pFont keeps a second
// call from closing it twice.
int TScreenBillboard::Unload()
{
    if (kivra_sdl2::TApplication* app = AppOf(pApplication))
    {
        app->RemoveTimedTask(mFPSTask, true);
        app->RemoveTimedTask(mTransitionTask, true);
    }
    // Components that the module has already released are no longer in the list and are left alone.
    DropComponent(plFPS);
    DropComponent(plRealFPS);
    DropComponent(pRotatingImage);
    DropComponent(pBillboardPanel);
    DropComponent(pJackpotPanel);
    if (pFont)
        TTF_CloseFont(pFont);
    pFont = nullptr;
    return 0;
}

int TScreenBillboard::Poll()
{
    return 0;
}

int TScreenBillboard::Ioctl(uint32_t, uint64_t)
{
    return 0;
}

void TScreenBillboard::OnShow() {}

void TScreenBillboard::OnHide() {}

// Rates of 59.94 and 312.5 give "FPS: 59.9 (312.5)". snprintf cuts a longer text to fit the buffer
// and always ends it with a null character.
std::string TScreenBillboard::RealFPSText(float fps, float unpaced)
{
    char text[32];
    std::snprintf(text, sizeof text, "FPS: %03.1f (%03.1f)", static_cast<double>(fps), static_cast<double>(unpaced));
    return text;
}

int TScreenBillboard::UpdateGraphics()
{
    kivra_sdl2::TApplication* app = AppOf(pApplication);
    if (plFPS && app)
        plFPS->SetText("Loop freq.: " + std::to_string(app->CurrentFrequency()));
    if (plRealFPS)
    {
        float unpaced = 0.0f;
        // One call delivers both rates: the first as its result, the second through the pointer.
        const float fps = getFPS(&unpaced);
        plRealFPS->SetText(RealFPSText(fps, unpaced));
    }
    return 0;
}

void TScreenBillboard::ShowFPS()
{
    // Each label is switched by its own state, so two labels that differ stay different. The
    // qualified call below runs Show of TGuiComponent even if Tlabel has its own.
    for (Tlabel* label : {plFPS, plRealFPS})
    {
        if (!label)
            continue;
        if (label->isVisible())
            label->Hide();
        else
            label->TGuiComponent::Show();
    }
}

// The jackpot-history panel is never created, so the alternation never starts; the slides of the
// two panels belong to the panels themselves.
void TScreenBillboard::StartTransitions()
{
    if (!pBillboardPanel || !pJackpotPanel)
        return;
    if (auto* history = dynamic_cast<TJackpotHistoryPanel*>(pJackpotPanel))
        history->startMoving(true);
    if (auto* layout = dynamic_cast<TBillboardPanel*>(pBillboardPanel))
        layout->startMoving(true);
    AddAlternatingTask(&TScreenBillboard::StartTransitionsBack, "TScreenBillboard::StartTransitionsBack");
}

void TScreenBillboard::StartTransitionsBack()
{
    if (!pBillboardPanel || !pJackpotPanel)
        return;
    if (auto* layout = dynamic_cast<TBillboardPanel*>(pBillboardPanel))
        layout->startMoving(false);
    if (auto* history = dynamic_cast<TJackpotHistoryPanel*>(pJackpotPanel))
        history->startMoving(false);
    AddAlternatingTask(&TScreenBillboard::StartTransitions, "TScreenBillboard::StartTransitions");
}

void TScreenBillboard::AddAlternatingTask(void (TScreenBillboard::*member)(), const std::string& label)
{
    kivra_sdl2::TApplication* app = AppOf(pApplication);
    if (!app)
        return;
    // Replaces the reference to the task that is running now, which ends on its own after this run.
    mTransitionTask = app->AddTimedTask(
        new kivra_sdl2::TtthMember<TScreenBillboard>(this, member, kTransitionInterval,
                                                     kivra_sdl2::TTimedTaskHandler::EXECUTE_ONCE, label),
        kivra_sdl2::TASK_NORMAL);
}
