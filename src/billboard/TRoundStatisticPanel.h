#pragma once
// The round statistics disc of the last 201 rounds of the current wheel (as the layout's round view
// names it, FollowRound): a ring of pillars, one per
// wheel number at its place in the wheel's order, whose heights show how often each number came
// between the least and the most frequent; the pillars and an inner disc form one layer that turns
// slowly without end. Over it a fixed outer ring with ten percentage labels (zero, red, black, even,
// odd, low, high and the three dozens), each turned to follow the ring, and a fixed centre picture.
//
// A refresh asks the database for the data without waiting for it (the layout's update on the draw
// thread, or the action "PowerUP" on the main thread inside the draw lock); the answer is applied on
// the draw thread when it has come (TakeData, at the start of every draw). Until then, and when the
// database cannot answer, the labels and pillars keep what they showed, for TReadFreshness's time
// after the first unanswered refresh: then the labels empty and the pillars go flat until the next
// answer. The turning runs as a timed
// task on the main thread.

#include "TBillboardPanelRound.h"
#include "TGuiComponent.h"
#include "TReadFreshness.h"
#include "TScreenRead.h"
#include "TTimedTaskHandler.h"
#include "TTurnedLayer.h"

#include <SDL.h>

#include <string>
#include <vector>

class TDBManager;
class TGlyphLabel;
class TImageList;
class TLangMessages;
class TRouletteBaseDBSrv;
class TSpriteAnimation;

class TRoundStatisticPanel : public TGuiComponent
{
public:
    // Fills the wheel-order tables, finds the language module and reads "IS_DOUBLE_ZERO".
    TRoundStatisticPanel(SDL_Renderer* pRenderer, int x, int y, int width, int height, std::string ComponentName);
    // Stops the turning task and the "PowerUP" handler, destroys the ring and the layer, deletes the
    // inner disc and the pillars; the base deletes the labels and the centre.
    ~TRoundStatisticPanel() override;

    // Builds the artwork, starts the turning and the refreshes and refreshes once; 0, or -1 when the
    // module "DBManager1" is missing (nothing is built then).
    int load() override;
    // Ring, turning layer (re-rendered for 5 s after each refresh whenever a pillar steps; standing,
    // turned on the processor), then the labels and the centre.
    void draw() override;

    // The round as the layout's update sees it: the current wheel, whose statistics a refresh asks for
    // (the layout gives it before the load, whose refresh needs it).
    void FollowRound(const TRoundView& view) { mWheelId = view.wheelId; }
    // Asks for the statistics of the current wheel; nothing without one.
    void UpdateData();
    // Refreshes the labels and the pillars' levels from the statistics that came, if they did; true
    // then.
    bool TakeData();
    // Statistics were asked for and have not been taken yet.
    bool AwaitingData();
    // One step of the turning (0.01 degrees); always 0.
    int UpdateRotation();

    // The rounds the statistics cover.
    static constexpr int kRounds = 201;
    // How long after a refresh the pillars are drawn (and so animate) into the layer, in ms.
    static constexpr Uint32 kPillarAnimationTime = 5000;

    // Hundredths of a percent: round(100 × percent), halves away from zero.
    static int Hundredths(double percent);
    // The ten labels' text of hundredths of a percent: the money text of value / 100 and "%".
    static std::string PercentText(int hundredths);
    // Makes the shares add up to 10000 by giving the difference to the one at `taker`.
    static void MakeWhole(std::vector<int*> shares, size_t taker);
    // The shares of low, high and the three dozens (hundredths of a percent) of the win numbers, each
    // group made whole; all 0 without numbers.
    struct CountShares
    {
        int low = 0, high = 0, first = 0, second = 0, third = 0;
    };
    static CountShares SharesOf(const std::vector<int>& winNumbers);
    // Pillar levels 0 to 100 of the numbers 0 to 36 (37 on a double-zero wheel) from the win numbers.
    static std::vector<int> PillarLevels(const std::vector<int>& winNumbers, bool doubleZero);
    // A pillar's turn in degrees at its place in the wheel's order.
    static double PillarAngle(int number, bool doubleZero);
    // The turn at which a layer of that radius (pixels) is drawn: the turn taken down to a whole number
    // of the steps that move its rim by kDrawnRimStep pixels.
    static double DrawnAngle(double angle, double radius);
    // How far the rim moves between two drawn turns, in pixels.
    static constexpr double kDrawnRimStep = 0.25;

protected:
    // What one refresh reads: the percentages and the win numbers of the last kRounds rounds (no
    // percentages when the wheel has no round).
    struct Statistics
    {
        double red = 0, black = 0, green = 0, odd = 0, even = 0, zero = 0;
        bool gamesFound = false;
        std::vector<int> winNumbers;
        std::vector<int> gameIDs;
    };
    void ShowStatistics(const Statistics& read);
    // The labels emptied and the pillars flat: what was read is no longer current.
    void HideStatistics();

    bool IsDoubleZero() const { return mIsDoubleZero != 0; }
    int NumberCount() const { return IsDoubleZero() ? 38 : 37; }
    void CreateLabels();
    void CreatePillars();
    // Draws the pillars and the inner disc afresh into the turning layer.
    void RenderLayer();
    // Steps the pillars' clocks; true when one of them now shows another frame than the layer holds.
    bool PillarsMoved();

    TDBManager* pDBMngr = nullptr;
    TLangMessages* pLangMessages = nullptr;
    int mIsDoubleZero = 0;
    std::string mWheelId;
    SDL_Texture* pOuterCircleTexture = nullptr;
    TImageList* pInnerCircle = nullptr;
    TImageList* pCenterNumber = nullptr;
    TGlyphLabel* pZeroPercent = nullptr;
    TGlyphLabel* pBlackPercent = nullptr;
    TGlyphLabel* pRedPercent = nullptr;
    TGlyphLabel* pEvenPercent = nullptr;
    TGlyphLabel* pOddPercent = nullptr;
    TGlyphLabel* pLowPercent = nullptr;
    TGlyphLabel* pHighPercent = nullptr;
    TGlyphLabel* p1st12Percent = nullptr;
    TGlyphLabel* p2nd12Percent = nullptr;
    TGlyphLabel* p3rd12Percent = nullptr;
    TSpriteAnimation* pNumbersAnimation[38] = {};
    int mPosToNumbers[37];
    int mNumberToPos[37];
    int mPosToNumbers00[38];
    int mNumberToPos00[38];
    // The layer's turn in degrees (the panel itself is never turned, so this stands in for the
    // component's own angle).
    double mAngle = 0.0;
    Uint32 mStartUpdateTime = 0;
    std::vector<int> mWinNumbers;
    std::vector<int> mGameIDs;
    int pNumberCountDown[38] = {};
    // The frame of each pillar the layer holds (kNoFrame: none drawn into it yet).
    static constexpr int kNoFrame = -2;
    int mLayerFrames[38];
    SDL_Texture* mRotatingTexture = nullptr;
    // The standing layer's pixels, turned on the processor and drawn upright (see TTurnedLayer); taken
    // once its pillars stand. Until then, or when they cannot be read, the renderer turns the layer.
    kivra_sdl2::TTurnedLayer mTurnedLayer;
    bool mLayerTaken = false;
    kivra_sdl2::TTimedTaskRef mRotationTask;
    TScreenRead<TRouletteBaseDBSrv, Statistics> mRead;
    TReadFreshness mFreshness;
};
