#pragma once
// The 1920 × 1080 screen of the VULDEK edition: over a full-screen background, the round statistics
// disc with a countdown ring, the last win number large in its middle and a bets-open or bets-closed
// banner over it; the live wheel video framed by the hot and cold panel (five hottest and five
// coldest numbers of the last 200 games with their hit counts); the table's bet limits; the last 32
// win numbers along the bottom; when jackpots are enabled, an animated jackpot area with one or two
// rolling pots, the lucky number and its hint and the jackpot minimum bet; over everything the
// jackpot-win presentation and the error overlay.
//
// Built by load on the draw thread and driven from then on by two draw-thread tasks: the update every
// 200 ms and the banner fade every 50 ms while a banner shows.

#include "TBillboardPanel.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

class TGlyphLabel;
class TImageList;
class TJackpotWinPanel;
class TNumberBar;
class TRoundStatisticPanel;
class TSpriteAnimation;

class TBillboardPanelVULDEK : public TBillboardPanel
{
public:
    static constexpr Uint32 kNoTick = 0xFFFFFFFF;
    // A new win number is taken from the ball's landing to the game's last phase.
    static constexpr TWinNumberGate kWinNumberGate{31, 41};
    // Win numbers along the bottom.
    static constexpr int kHistoryNumbers = 32;
    static constexpr Uint32 kUpdateInterval = 200;
    static constexpr Uint32 kFadeInterval = 50;
    static constexpr Uint32 kWinNumberShowMs = 9000;
    static constexpr Uint32 kBannerHoldMs = 3000;
    static constexpr Uint32 kJackpotMinBetShowMs = 5000;
    // The banner's pictures.
    static constexpr int kBetsOpenBanner = 0;
    static constexpr int kBetsClosedBanner = 1;

    TBillboardPanelVULDEK(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& ComponentName);
    // Removes both tasks from the task manager before the base removes the components.
    ~TBillboardPanelVULDEK() override;

    // Builds the screen; 0, or -1 without the module "DBManager1" (nothing is built then).
    int load() override;
    // One tick of the round update; always 0.
    int UpdateGraphics() override;
    // One step of the banner's fade; always 0.
    int BetsStateFade();
    // Asks for the hot and cold numbers of the last 200 games of the current wheel; the columns are
    // refilled when the answer is taken.
    void LoadHotCold();
    // Takes the database's answers: the hot and cold columns, and the history along the bottom when
    // it was asked for (at load, and when the database link came back; the wheel's history while
    // the database cannot give it). Asks for everything again when the database link came back.
    void TakeDatabaseAnswers() override;
    // The base's reads, the statistics disc's and the jackpot-win amount's.
    bool AwaitingDatabase() override;

    // 0 black, 1 red, 3 green (0 and 37), -1 for anything that is no roulette number.
    static int numToColor(int number);
    // One of the hint pictures true of the number, chosen at random: its dozen (0 to 2), its half
    // (3, 4), its parity (5 even, 6 odd) and its colour (7 black, 8 red); -1 when none is true.
    static int numToHintID(int number);

protected:
    std::string Message(int id, const std::string& fallback, int language = -1) const;
    std::string JackpotMinBetText(const std::string& levelWord, int level) const;

    // The steps of load.
    void ReadHintSettings();
    void CreateLabelsAndDisc();
    void CreateVideo();
    void CreateHotCold();
    void CreateHistory();
    void LoadHistory();
    // The history bar shows these numbers, oldest first.
    void ShowHistoryBar(const std::vector<int>& numbers);
    // Refills the hot and cold columns from the hot and cold numbers and the games they were counted over.
    void FillHotCold(const std::vector<int>& hotCold, const std::vector<int>& games);
    void CreateJackpotArea();
    TControlCyphers2* CreateCounter(const std::string& name, SDL_Rect rect, const std::string& strip,
                                    const std::string& dot, const std::string& comma, const std::string& currencyFont,
                                    int level);
    void CreateOverlays();
    void AddTasks();
    std::string BetLimitText(int messageId, const std::string& fallback, int credits, int coefficient) const;
    SDL_Texture* OwnTexture(const std::string& path);
    // The folder of the text pictures: the current language's number.
    std::string ArtworkLanguage() const;

    // The steps of the update.
    void TakeNewWinNumber();
    void HandlePhase(int phase);
    void StartBanner(int image);
    void ShowErrorOverlay(int phase);
    void UpdateJackpotArea();
    void UpdateAnnounceAnimations(int game);
    void UpdateJackpotMinBet();
    void UpdateLuckyNumber(int game, int lucky);
    void UpdateCounters();
    void UpdateJackpotWin();

    int mScreenW = 0;
    int mScreenH = 0;
    TRoundStatisticPanel* pStatisticsPanel = nullptr;
    TSpriteAnimation* pProgressBar = nullptr;
    TNumberBar* pHistoryNumbers = nullptr;
    TGlyphLabel* pMinBet = nullptr;
    TGlyphLabel* pMaxBet = nullptr;
    TGlyphLabel* pInfoLabel = nullptr;
    TImageList* pilHotColdPanel = nullptr;
    TNumberBar* pHotNumbers = nullptr;
    TNumberBar* pColdNumbers = nullptr;
    TSpriteAnimation* pHotAnimation = nullptr;
    TSpriteAnimation* pColdAnimation = nullptr;
    TSpriteAnimation* pJackpotBackground = nullptr;
    TImageList* pJackpotLabel = nullptr;
    int ShowLuckyNumberHint[2] = {0, 0};
    TImageList* pJackpotHint = nullptr;
    TSpriteAnimation* pJackpotGoldGame = nullptr;
    TSpriteAnimation* pJackpotSilverGame = nullptr;
    // The layout's own pots.
    TControlCyphers2* pControlCypherGold = nullptr;
    TControlCyphers2* pControlCypherSilver = nullptr;
    TGlyphLabel* pJackpotMinBet = nullptr;
    TNumberBar* pLuckyNumber = nullptr;
    TNumberBar* pWinNumber = nullptr;
    Uint32 mWinNumberTimeShow = kNoTick;
    kivra_sdl2::TTimedTaskRef pBetsStateAniTask;
    kivra_sdl2::TTimedTaskRef mUpdateTask;
    Uint32 mGamePhaseTimeShow = kNoTick;
    bool mStateFadeIn = false;
    // The error text.
    TGlyphLabel* plErrorMessage = nullptr;
    TImageList* pBetsState = nullptr;
    TJackpotWinPanel* pJackpotWinPanel = nullptr;
    bool mShowJackpot = false;
    Uint32 mJackpotMinBetTimeShow = kNoTick;
    int mCurrentJackpotShow = 0;
    // A read of the hot and cold numbers is awaited.
    bool mHotColdAwaited = false;
    // The history bar shows the wheel's history in place of the database's, which did not answer in
    // time.
    bool mHistoryFromWheel = false;
    // Pictures loaded here for the number bars, which only borrow them; freed with the panel.
    std::vector<SDL_Texture*> mOwnTextures;
};
