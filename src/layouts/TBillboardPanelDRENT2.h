#pragma once
// The 1280 × 720 screen layout of the DRENT2, TAVRUNE and MIRVANO editions: the lucky number and one
// to three rolling jackpot amounts across the top, with a marker beside the level whose jackpot game
// runs; the wheel's live video in the centre (or, when the stream cannot be opened, pictures of the
// win number and of the betting state in its place); the last win number large on the left over a
// grid of the 32 numbers before it; the table's bet limits, the colour and parity percentages and the
// edition logo on the right; four hot and four cold numbers under the video; a full-screen
// jackpot-win clip and error screen over everything.
//
// Every position is fixed in the 1280 × 720 frame: on a larger screen the components keep to its
// upper-left part while the background fills the panel. Built by load and brought up to date every
// 20 ms by UpdateGraphics, both on the draw thread. A new win number asks the database for the
// history, the hot and cold numbers and the percentages, which a later update applies when they have
// come; while the database cannot answer, the last number and the history follow the wheel's reply.

#include "TAlignment.h"
#include "TBillboardPanel.h"
#include "TJackpotWinClip.h"
#include "TPercentageLabels.h"

#include <atomic>
#include <map>

class TProgressBar;
class TScrollingComponent;

class TBillboardPanelDRENT2 : public TBillboardPanel
{
public:
    // A new win number is taken in every phase.
    static constexpr TWinNumberGate kWinNumberGate{};
    static constexpr int kHistoryColumns = 4;
    static constexpr int kHistoryRows = 8;
    static constexpr int kHistoryPlaces = kHistoryColumns * kHistoryRows;
    static constexpr int kHotColdPlaces = 4;
    // The status pictures add the place-bets and the no-bets picture to the numbers.
    static constexpr int kPlaceBetsPicture = 38;
    static constexpr int kNoBetsPicture = 39;
    // The last number and the 32 before it.
    static constexpr int kHistoryGames = kHistoryPlaces + 1;
    static constexpr Uint32 kUpdateIntervalMs = 20;

    TBillboardPanelDRENT2(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& ComponentName);
    // Closes the label fonts and frees the currency signs once the components that use them are gone.
    ~TBillboardPanelDRENT2() override;

    // Builds the screen; 0, or -1 without the database manager.
    int load() override;
    // One periodic update; always 0.
    int UpdateGraphics() override;
    // Applies the history, hot and cold numbers and percentages that came, or the wheel's history
    // when the database cannot answer; asks for everything again when the database link came back.
    void TakeDatabaseAnswers() override;
    // Hides the lucky number and the markers, then announces as the base panel does.
    int OnBetsOpen() override;
    // The lucky number and every jackpot-level marker show nothing.
    void HideSelectors();
    // Handler of the action "ShowJackpotWin": flips a flag that this layout keeps but does not show.
    void ShowJackpotWin();

    bool JackpotWinFlag() const { return mShowJackpot; }
    bool LocalVideoLoaded() const { return mLocalVideoLoaded; }

protected:
    // load's steps.
    void CreateStatisticLabels();
    void CreateBetLimits();
    void CreateHistory();
    void CreateHotCold();
    void CreateLuckyNumber();
    void CreateJackpotArea(int levels);
    TControlCyphers2* AddCounter(int level, SDL_Rect rect, bool resize);
    void AttachCurrencySign(int level, TControlCyphers2* counter);
    TImageList* AddSelector(const std::string& name, SDL_Rect rect);
    void CreateVideo();
    void CreateJackpotWin();
    void CreateErrorScreen();
    void RegisterHandlers();

    // UpdateGraphics's steps.
    void TakeNewWinNumber();
    void ShowNumbers();
    void ShowLuckyNumber(int jackpotGame);
    void FollowBets();
    void UpdateCounters();
    void UpdateSelectors(int jackpotGame);
    void UpdateErrorScreen();
    // The first won level (1 to JackpotEnable, at most 4), 0 when none is.
    int WonLevel() const;
    // The won level's clip (1 to 4) loaded for its presentation; a win on show keeps its clip.
    void LoadWinClipOf(int level);

    std::string BetLimitText(int64_t credits, int coefficient) const;
    std::string JackpotWinText(int64_t potCents) const override;
    std::string Caption(int messageId, const std::string& fallback) const;
    TTF_Font* Font(int points);
    Tlabel* AddLabel(const std::string& name, SDL_Rect rect, const std::string& text, TTF_Font* font,
                     SDL_Color colour, TAlignment alignment);
    // The 38 number pictures "<folder><n><ext>", the double zero as "0_0<ext>".
    static void LoadNumberPictures(TImageList* list, const std::string& folder, const std::string& ext);
    // The counter of a level (0 gold, 1 silver, 2 bronze) when it exists and the level is shown.
    TControlCyphers2* LevelCounter(int level) const;
    TImageList* LevelSelector(int level) const;

    TImageList* pilLogo = nullptr;
    TImageList* pilLuckyNumber = nullptr;
    Tlabel* plErrorMessage = nullptr;
    Tlabel* plStatsLabel = nullptr;
    Tlabel* plMinBetLabel = nullptr;
    Tlabel* plMaxBetLabel = nullptr;
    Tlabel* plMinBet = nullptr;
    Tlabel* plMaxBet = nullptr;
    // The pots of the levels, gold to bronze.
    TControlCyphers2* pControlCypher = nullptr;
    TControlCyphers2* pControlCypherSilver = nullptr;
    TControlCyphers2* pControlCypherBronze = nullptr;
    int16_t mLastGamePhase = 0;
    int16_t mLuckyNumber = 0;
    TImageList* pilStatusImages = nullptr;
    TImageList* pilLastHistoryNumber = nullptr;
    TImageList* pilHistoryNumber[kHistoryPlaces] = {};
    TImageList* pilHotNumber[kHotColdPlaces] = {};
    TImageList* pilColdNumber[kHotColdPlaces] = {};
    TImageList* pilCurrencySign = nullptr;
    TImageList* pilJackpotSelectorGold = nullptr;
    TImageList* pilJackpotSelectorSilver = nullptr;
    TImageList* pilJackpotSelectorBronze = nullptr;
    TScrollingComponent* pScrollingComponent = nullptr;
    Tlabel* plHotNumbersLabel = nullptr;
    Tlabel* plColdNumbersLabel = nullptr;
    bool mLocalVideoLoaded = false;
    TProgressBar* pProgressBar = nullptr;
    std::atomic<bool> mShowJackpot{false};
    // The percentage rows (their font is the 17-point one) and the jackpot-win clip with its captions.
    TPercentageLabels mPercentages;
    TJackpotWinClip mWinClip;

private:
    // Fonts of the labels by size (the 17-point one is the percentage rows' font).
    std::map<int, TTF_Font*> mFonts;
    // The currency signs handed to the counters, one a level.
    SDL_Texture* mCurrencySigns[JACKPOT_LEVELS] = {};
    // The jackpot-win clip of each level.
    std::string mWinClips[JACKPOT_LEVELS];
};
