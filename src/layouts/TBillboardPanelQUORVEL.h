#pragma once
// The 1280 × 720 screen layout of the QUORVEL edition: the rolling jackpot amount across the top with
// its currency picture and minimum bet, the lucky number in a frame, the wheel's live video in the
// centre (or, when the stream cannot be opened, a local roll video that stops on the win number with
// its picture, or a short clip of the number played with the roll's next pass), the last 30 numbers
// in a grid on the left, five hot and five cold numbers over the video, the colour and parity
// percentages on the right, and a full-screen jackpot-win clip and error screen over everything.
//
// Built by load and brought up to date every 20 ms by UpdateGraphics, both on the draw thread. The
// update follows the round's view (TBillboardPanel::TakeRound); a new win number reloads the hot
// and cold numbers and the percentages from the database and joins the history.

#include "TAlignment.h"
#include "TBillboardPanel.h"
#include "TJackpotWinClip.h"
#include "TPercentageLabels.h"

#include <atomic>
#include <map>

class TProgressBar;
class TScrollingComponent;

class TBillboardPanelQUORVEL : public TBillboardPanel
{
public:
    // A new win number is taken from the ball's landing to the game's end.
    static constexpr TWinNumberGate kWinNumberGate{31, 40};
    static constexpr int kHistoryColumns = 5;
    static constexpr int kHistoryRows = 6;
    static constexpr int kHistoryPlaces = kHistoryColumns * kHistoryRows;
    static constexpr int kHotColdPlaces = 5;
    // The roll clip of the roll-images mode holds on the win number's pocket this long.
    static constexpr unsigned kRollHoldMs = 5000;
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
    // Applies the hot and cold numbers, percentages and history that came, or the wheel's history
    // when the database cannot give it; asks for everything again when the database link came back.
    void TakeDatabaseAnswers() override;
    // Handler of the action "ShowJackpotWin": flips the jackpot-win presentation.
    void ShowJackpotWin();

    bool JackpotWinShown() const { return mShowJackpot; }
    bool LocalVideoLoaded() const { return mLocalVideoLoaded; }

protected:
    // load's steps.
    void CreateStatisticLabels();
    void CreateVideo();
    bool OpenStream();
    // The roll video, with the number animation or the number stills, in place of the stream.
    void CreateLocalVideos();
    // A stream that could not be opened before it ever showed a picture gives way, once, to the
    // local videos, as if it had not opened at load (its open runs on its reader, after the load).
    // Its reader goes on trying, hidden in pLateStream.
    void FallBackFromStream();
    // Once the stream that gave way shows a live picture, it takes the place of the local videos.
    void ReturnToStream();
    void CreateNumberAnimation(const std::string& rollPath);
    void CreateRollImages(const std::string& missingPath);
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
    void UpdateJackpotArea();
    // A new number joins the history read from the database; a history that could not be read
    // follows the wheel's.
    void AddToHistory();

    std::string JackpotWinText(int64_t potCents) const override;
    std::string MinBetText() const;
    std::string Message(int messageId, const std::string& fallback, int language = -1) const;
    // The status folder of the wheel kind: "/BILLBOARD/status/00/" or "/BILLBOARD/status/0/".
    std::string StatusFolder() const;
    TTF_Font* Font(int points);
    Tlabel* AddLabel(const std::string& name, SDL_Rect rect, const std::string& text, TTF_Font* font,
                     SDL_Color colour, TAlignment alignment, int alpha);
    // The 38 number pictures "<folder><n>.gif".
    static void LoadNumberPictures(TImageList* list, const std::string& folder);
    TVideoControl2* RollVideo() const;
    TVideoControl2* WinNumberVideo() const;

    TImageList* pilLuckyNumber = nullptr;
    Tlabel* plErrorMessage = nullptr;
    Tlabel* plStatsLabel = nullptr;
    Tlabel* plMinBet = nullptr;
    // The gold pot.
    TControlCyphers2* pControlCypher = nullptr;
    // The clip of the win number, cropped like the stream.
    TVideoControl2* pVideoWinNumber = nullptr;
    int mVideoCropTop = 0;
    int mVideoCropBottom = 0;
    int mVideoCropLeft = 0;
    int mVideoCropRight = 0;
    int16_t mLuckyNumber = 0;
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
    // The stream that gave way to the local videos while it is tried again (hidden).
    TVideoControl2* pLateStream = nullptr;
    TProgressBar* pProgressBar = nullptr;
    int mNumbersToPos[37] = {};
    bool mVideoPaused = false;
    int mWinNumber = -1;
    // The history shown was read from the database.
    bool mHistoryFromDatabase = false;
    // The percentage rows (their font is the 22-point one, which the error message shares too) and
    // the jackpot-win clip with its captions.
    TPercentageLabels mPercentages;
    TJackpotWinClip mWinClip;

private:
    // Fonts of the labels by size (the 22-point one is the percentage rows' font).
    std::map<int, TTF_Font*> mFonts;
};
