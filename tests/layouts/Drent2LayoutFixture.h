#pragma once
// The DRENT2 layout in a real window against the test database and the wheel-controller simulator
// (see LayoutTestHarness.h).

#include "TBillboardPanelDRENT2.h"

#include "LayoutTestHarness.h"

#include "MyUtilsText.h"
#include "TControlCyphers2.h"
#include "TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace drent2test
{

using namespace layouttest;

// The layout with its state open to the tests.
class Layout : public NamedChildren<TBillboardPanelDRENT2>
{
public:
    Layout(int w, int h) : NamedChildren(nullptr, 0, 0, w, h, "pBillboardPanel") {}

    int OnBetsOpen() override
    {
        ++betsOpened;
        return TBillboardPanelDRENT2::OnBetsOpen();
    }
    int OnBetsClosed() override
    {
        ++betsClosed;
        return TBillboardPanelDRENT2::OnBetsClosed();
    }

    TControlCyphers2* Counter(const std::string& name)
    {
        return dynamic_cast<TControlCyphers2*>(FindComponentByName(name));
    }

    int betsOpened = 0;
    int betsClosed = 0;

    using TBillboardPanelDRENT2::DecimalPlaces;
    using TBillboardPanelDRENT2::JDenomImenovalec;
    using TBillboardPanelDRENT2::JDenomStevec;
    using TBillboardPanelDRENT2::mHotCold;
    using TBillboardPanelDRENT2::mHotColdDrawn;
    using TBillboardPanelDRENT2::mLastGamePhase;
    using TBillboardPanelDRENT2::mWinHistory;
    using TBillboardPanelDRENT2::mWinNum;
    using TBillboardPanelDRENT2::pilStatusImages;
    using TBillboardPanelDRENT2::pRollVideo;
    // The percentages on show, in hundredths of a percent.
    const Percentages& Shown() const { return mPercentages.Shown(); }
};

// The wheel reporting the pots of the levels, in cents.
inline WheelState Pots(int64_t gold, int64_t silver = 0, int64_t bronze = 0)
{
    WheelState state;
    state.pots[0] = gold;
    state.pots[1] = silver;
    state.pots[2] = bronze;
    return state;
}

// An image folder holding only the fonts: every picture, strip and clip of the layout is missing.
class FontsOnly
{
public:
    FontsOnly()
    {
        std::filesystem::create_directories(mDir.Path() / "BILLBOARD");
        for (const char* font : {"AppFontBold.ttf", "AppFontBold.otf"})
            std::filesystem::create_symlink(GeneratedArtwork("BILLBOARD/") + font, mDir.Path() / "BILLBOARD" / font);
    }
    std::string path() const { return mDir.Path().string(); }

private:
    TempDir mDir;
};

// Colours of the generated artwork (tools/artwork).
const SDL_Color kBackground{20, 60, 20, 255};
const SDL_Color kPlaceBets{255, 255, 0, 255};
const SDL_Color kNoBets{255, 128, 0, 255};
const SDL_Color kSelector{255, 255, 0, 255};

class Drent2LayoutTest : public LayoutTestHarness<Layout>
{
protected:
    Drent2LayoutTest() : LayoutTestHarness(kBackground) {}

    // A credit is worth a cent.
    void CentCredits()
    {
        Set("BILL_CREDIT_TO_CURRENCY", "100");
        Set("BILL_CURRENCY_TO_CREDIT", "1");
    }

    // One frame: the components' logic, then the window cleared and the layout drawn.
    void Draw() override
    {
        layout->drawLogic();
        LayoutTestHarness::Draw();
    }

    static std::string GridPlace(int slot)
    {
        return "pilHistoryNumber[" + std::to_string(slot % TBillboardPanelDRENT2::kHistoryColumns) + "," +
               std::to_string(slot / TBillboardPanelDRENT2::kHistoryColumns) + "]";
    }
    std::string GridPlaceName(int slot) const override { return GridPlace(slot); }
};

} // namespace drent2test
