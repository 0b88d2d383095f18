#pragma once
// A table of the last jackpot strikes: up to 20 rows of amount, winner and time under three red
// column headers, over a background picture, read from the database every 10 s while the panel is
// visible and copied into its labels every 200 ms on the draw thread. The panel can slide to a
// destination and back.
//
// The captions are written on the main thread (inside the draw lock) and read on the draw thread.

#include "TGuiComponent.h"
#include "TTimedTaskHandler.h"
#include "Tlabel.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

class TDBManager;
class TScrollingComponent;

// One row of the table: the texts and the labels that show them (children of the panel).
struct TLine
{
    std::string caption1; // amount
    std::string caption2; // winner
    std::string caption3; // time
    Tlabel* label1 = nullptr;
    Tlabel* label2 = nullptr;
    Tlabel* label3 = nullptr;
};

class TJackpotHistoryPanel : public TGuiComponent
{
public:
    static const int kRows = 20;

    TJackpotHistoryPanel(SDL_Renderer* pRenderer, int x, int y, int width, int height, std::string ComponentName);
    // Removes the panel's tasks, closes the fonts that were opened and destroys the background.
    ~TJackpotHistoryPanel() override;

    // Background, fonts, the first reading of the history, the labels and the two periodic tasks;
    // 0, or -1 without the database manager "DBManager1".
    int load() override;
    // The background, then the children.
    void draw() override;
    // Copies the captions into the labels (draw thread, every 200 ms); always 0.
    virtual int UpdateGraphics();
    // Slides toward the destination set with setDestPos (showing the panel first), or back to the
    // position given at construction (hiding the panel on arrival).
    virtual void startMoving(bool toDest);

    // Reads the history into the captions while the panel is visible (main thread, every 10 s).
    void UpdateValues();
    // One step of the slides (task bodies).
    void moveToDestPos();
    void moveFromDestPos();

    const TLine& Row(int i) const { return mHistoryTableData[i]; }

private:
    // Reads the strikes, newest first; false when the read failed.
    bool ReadHistory(std::vector<int32_t>& values, std::vector<std::string>& winners,
                     std::vector<std::string>& times);
    // Sets the captions of the first rows from the lists; stops at a row that lacks a text.
    void TakeCaptions(const std::vector<int32_t>& values, const std::vector<std::string>& winners,
                      const std::vector<std::string>& times);
    void CreateLabels();
    Tlabel* AddLabel(int x, int y, const std::string& text, TTF_Font* font, SDL_Color color, const std::string& name,
                     int alpha);
    void StartSlideTask(void (TJackpotHistoryPanel::*step)(), const char* label);
    // Whether the panel has reached or passed `target` on an axis moving up (increasing) or down.
    static bool Reached(int position, int target, bool increasing);

    kivra_sdl2::TTimedTaskRef mTtthMove;
    kivra_sdl2::TTimedTaskRef mTtthUpdateGraphics;
    kivra_sdl2::TTimedTaskRef mTtthUpdateValues;
    TDBManager* pDBMngr = nullptr;
    SDL_Texture* pBackgroundTexture = nullptr;
    TTF_Font* plFont = nullptr;
    TTF_Font* plFontStat = nullptr;
    TScrollingComponent* pScrollingComponent = nullptr;
    TLine mHistoryTableData[kRows];
};
