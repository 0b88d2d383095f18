#pragma once
// The VULDEK layout in a real 1920 × 1080 window against the test database and the wheel-controller
// simulator (see LayoutTestHarness.h); besides load and UpdateGraphics, the test thread also runs
// BetsStateFade and the draw thread's timed tasks itself.

#include "TBillboardPanelVULDEK.h"

#include "LayoutTestHarness.h"

#include "MyUtilsText.h"
#include "TControlCyphers2.h"
#include "TGlyphLabel.h"
#include "TJackpotWinPanel.h"
#include "TNumberBar.h"
#include "TSpriteAnimation.h"

#include <string>
#include <vector>

namespace vuldektest
{

using namespace layouttest;

// The layout with its state open to the tests.
class Layout : public NamedChildren<TBillboardPanelVULDEK>
{
public:
    Layout(int w, int h) : NamedChildren(nullptr, 0, 0, w, h, "pBillboardPanel") {}

    int OnBetsOpen() override
    {
        ++betsOpened;
        return TBillboardPanelVULDEK::OnBetsOpen();
    }
    int OnBetsClosed() override
    {
        ++betsClosed;
        return TBillboardPanelVULDEK::OnBetsClosed();
    }

    template <class T> T* Find(const std::string& name) { return dynamic_cast<T*>(FindComponentByName(name)); }

    int betsOpened = 0;
    int betsClosed = 0;

    using TBillboardPanelVULDEK::mCurrentJackpotShow;
    using TBillboardPanelVULDEK::mHotCold;
    using TBillboardPanelVULDEK::mWinHistory;
    using TBillboardPanelVULDEK::mWinNum;
    using TBillboardPanelVULDEK::pBetsStateAniTask;
    using TBillboardPanelVULDEK::ShowLuckyNumberHint;
};

// Colours of the generated artwork (tools/artwork).
const SDL_Color kBackground{30, 30, 60, 255};
const SDL_Color kBetsOpen{255, 255, 0, 255};
const SDL_Color kBetsClosed{255, 128, 0, 255};
const SDL_Color kHotColdFrame{0, 0, 90, 255};
const SDL_Color kBigBlack{20, 20, 20, 255};
const SDL_Color kBigRed{210, 0, 0, 255};
const SDL_Color kBigGreen{0, 170, 0, 255};
const SDL_Color kSmallBlack{40, 40, 40, 255};
const SDL_Color kSmallRed{230, 0, 0, 255};
const SDL_Color kWinRed{200, 0, 0, 255};

class VuldekLayoutTest : public LayoutTestHarness<Layout>
{
protected:
    VuldekLayoutTest() : LayoutTestHarness(kBackground) {}

    // A window of the screen size and the layout loaded on it.
    void LoadLayout(int expected = 0) { LayoutTestHarness::LoadLayout(1920, 1080, expected); }

    // This layout's colours are read back closer than the shared tolerance.
    static bool Near(SDL_Color a, SDL_Color b, int tolerance = 4) { return layouttest::Near(a, b, tolerance); }

    // Moves the tick clock in steps of 10 ms, running the draw thread's timed tasks after each step as
    // its frames would.
    void RunDrawTasksFor(Uint32 ms)
    {
        for (Uint32 done = 0; done < ms; done += 10)
        {
            clock.Advance(10);
            app->ProcessTasks(kivra_sdl2::TASK_DRAW);
        }
    }

    // One frame: the components' logic, then the window cleared and the layout drawn.
    void Draw() override
    {
        layout->drawLogic();
        LayoutTestHarness::Draw();
    }

    // The history is a number bar, not a grid of places.
    std::string GridPlaceName(int) const override { return {}; }

    // The numbers of a bar's cells, first cell first ("" for an empty cell).
    static std::vector<std::string> Cells(TNumberBar* bar)
    {
        std::vector<std::string> cells;
        for (const TButton& button : bar->Buttons())
            cells.push_back(button.text);
        return cells;
    }
    static std::vector<int> Tags(TNumberBar* bar)
    {
        std::vector<int> tags;
        for (const TButton& button : bar->Buttons())
            tags.push_back(button.text.empty() ? -1 : button.tag);
        return tags;
    }
};

} // namespace vuldektest
