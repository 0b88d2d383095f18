#pragma once
// The 1280 × 720 screen layout of the QUORVEL edition: the rolling jackpot amount across the top with
// its currency picture and minimum bet, the lucky number in a frame, the wheel's live video in the
// centre (or, when the stream cannot be opened, a local roll video that stops on the win number with
// its picture, or a short clip of the number played with the roll's next pass), the last 30 numbers
// in a grid on the left, five hot and five cold numbers over the video, the colour and parity
// percentages on the right, and a full-screen jackpot-win clip and error screen over everything.
//
// Built by load and brought up to date every 20 ms by UpdateGraphics, both on the draw thread. The
// update follows the current wheel's client; a new win number reloads the hot and cold numbers and
// the percentages from the database and joins the history.

#include "TAlignment.h"
#include "TBillboardPanel.h"
#include "cvclient_drv.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class TImageList;
class TProgressBar;
class TScrollingComponent;
class TVideoControl2;
class Tlabel;

class TBillboardPanelQUORVEL : public TBillboardPanel
{
public:
    static constexpr int kHistoryColumns = 5;
    static constexpr int kHistoryRows = 6;
    static constexpr int kHistoryPlaces = kHistoryColumns * kHistoryRows;
    static constexpr int kHotColdPlaces = 5;
    // Pictures of every number list: 0 to 36 and the double zero (37).
    static constexpr int kNumberPictures = 38;
    static constexpr int kStatisticsGames = 201;
    static constexpr int kHotColdGames = 200;
    // The roll clip of the roll-images mode holds on the win number's pocket this long.
    static constexpr unsigned kRollHoldMs = 5000;
    // How long the wheel's restart and shut-down phases hold the drawing before the restart.
    static constexpr Uint32 kRestartHoldMs = 60000;

    // The percentages in hundredths of a percent: each rounded, then red and odd absorb what keeps
    // the colours and the parities from adding up to exactly 10000.
    struct Percentages
    {
        double red = 0, black = 0, green = 0, odd = 0, even = 0, zero = 0;
    };
    static Percentages Normalised(Percentages percent);
    // "48.64%" for 4864 (in the program's number format).
    static std::string PercentText(double hundredths);
    // The place of a number's pocket on the single-zero wheel, counted along the pocket order and
    // moved on by 2; -1 for anything but 0 to 36.
    static int WheelPosition(int number);
    // The colour code of a number: 2 green (0 and the double zero 37), 1 red, 0 black, -1 none.
    static int numToColor(int number);

    TBillboardPanelQUORVEL(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& ComponentName);
    // Closes the label fonts once the labels that use them are gone.
    ~TBillboardPanelQUORVEL() override;

    // Builds the screen; 0, or -1 without the database manager.
    int load() override;
    // One periodic update; always 0.
    int UpdateGraphics() override;
    // Handler of the action "ShowJackpotWin": flips the jackpot-win presentation.
    void ShowJackpotWin();

    bool JackpotWinShown() const { return mShowJackpot; }
    bool LocalVideoLoaded() const { return mLocalVideoLoaded; }

protected:
    // The current wheel's client (null without a current wheel) and its ID ("" without one).
    static cvclientdrv::ThInst Client();
    static std::string WheelID();

    // load's steps.
    void LoadStatistics();
    void CreateStatisticLabels();
    void CreateVideo();
    bool OpenStream();
    void CreateNumberAnimation(const std::string& rollPath);
    void CreateRollImages(const std::string& missingPath);
    void LoadHistoryAndHotCold();
    void CreateHotCold();
    void CreateHistory();
    void CreateLuckyNumber();
    void CreateJackpotArea();
    void CreateJackpotWin();
    void CreateErrorScreen();
    void RegisterHandlers();

    // UpdateGraphics's steps.
    void TakeNewWinNumber();
    void PrepareLocalVideos();
    void FollowRollHold();
    void ShowNumbers();
    void UpdateErrorScreen();
    void StartWinNumberVideo();
    void UpdateJackpotWin();
    void UpdateJackpotArea();
    // Waits on the tick clock; the drawing stands still meanwhile.
    static void HoldDrawing(Uint32 ms);

    // The six percentages normalised in place; then also shown in the value labels.
    void NormalisePercentages();
    void ApplyPercentages();
    // A pot in cents rounded down to whole credits and back to cents.
    int64_t WholeCreditCents(int64_t potCents) const;
    // The counter's value for a pot in cents: whole credits, in cents, times the display fraction.
    int64_t CounterValue(int64_t potCents) const;
    std::string JackpotWinText(int64_t potCents) const;
    std::string MinBetText() const;
    std::string Message(int messageId, const std::string& fallback, int language = -1) const;
    // The status folder of the wheel kind: "/BILLBOARD/status/00/" or "/BILLBOARD/status/0/".
    std::string StatusFolder() const;
    TTF_Font* Font(int points);
    Tlabel* AddLabel(const std::string& name, SDL_Rect rect, const std::string& text, TTF_Font* font,
                     SDL_Color colour, TAlignment alignment, int alpha);
    TImageList* AddImageList(const std::string& name, SDL_Rect rect);
    TVideoControl2* AddVideo(const std::string& name, SDL_Rect rect);
    // The 38 number pictures "<folder><n>.gif".
    static void LoadNumberPictures(TImageList* list, const std::string& folder);
    TVideoControl2* RollVideo() const;
    TVideoControl2* WinNumberVideo() const;

    TImageList* pilHistoryNumber[kHistoryPlaces] = {};
    TImageList* pilHotNumber[kHotColdPlaces] = {};
    TImageList* pilColdNumber[kHotColdPlaces] = {};
    TImageList* pilCurrencySign = nullptr;
    TImageList* pilLuckyNumberFrame = nullptr;
    TImageList* pilWinNumber = nullptr;
    TScrollingComponent* pScrollingComponent = nullptr;
    Tlabel* plLastWinHistory = nullptr;
    std::atomic<bool> mShowJackpot{false};
    bool mLocalVideoLoaded = false;
    TProgressBar* pProgressBar = nullptr;
    int mNumbersToPos[37] = {};
    bool mVideoPaused = false;
    int mWinNumber = -1;

private:
    // Fonts of the labels by size (the 22-point one is the base's plFontStat).
    std::map<int, TTF_Font*> mFonts;
};
