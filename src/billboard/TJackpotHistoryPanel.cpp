/*
 * Shows the jackpot strikes from the database as rows of labels over a picture, and slides the
 * panel between two positions. load() has to run first: it finds the database manager, fills the
 * captions, builds the labels and starts two endless tasks. From then on the data moves in two
 * steps, from the database to the captions in the normal task and from the captions to the labels
 * in the draw task. A slide is a third task, replaced by each startMoving() and disabled by its
 * own step on arrival.
 */
#include "TJackpotHistoryPanel.h"

#include "MyUtilsImages.h"
#include "MyUtilsText.h"
#include "TApplication.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* const kBackground = "/BILLBOARD/_JackpotHistoryS.jpg";
const char* const kFont = "/BILLBOARD/AppFontBold.otf";
const int kHeaderFontSize = 45;
const int kRowFontSize = 20;
const SDL_Color kHeaderColor{255, 0, 0, 255};
const SDL_Color kRowColor{255, 255, 255, 255};
const int kLabelW = 101;
const int kLabelH = 22;
const int kSlideStep = 5;
const Uint32 kSlideInterval = 10;
const Uint32 kGraphicsInterval = 200;
const Uint32 kValuesInterval = 10000;
} // namespace

TJackpotHistoryPanel::TJackpotHistoryPanel(SDL_Renderer* pRenderer, int x, int y, int width, int height,
                                           std::string ComponentName)
    : TGuiComponent(pRenderer, x, y, width, height, std::move(ComponentName))
{
}

TJackpotHistoryPanel::~TJackpotHistoryPanel()
{
    // The tasks call methods of this object, so they are removed before the fonts and the texture
    // are released.
    if (kivra_sdl2::pApp)
        for (const kivra_sdl2::TTimedTaskRef& task : {mTtthMove, mTtthUpdateGraphics, mTtthUpdateValues})
            kivra_sdl2::pApp->RemoveTimedTask(task, true);
    if (plFont)
        TTF_CloseFont(plFont);
    if (plFontStat)
        TTF_CloseFont(plFontStat);
    plFont = plFontStat = nullptr;
    if (pBackgroundTexture)
        SDL_DestroyTexture(pBackgroundTexture);
    pBackgroundTexture = nullptr;
}

int TJackpotHistoryPanel::load()
{
    // A module of another type under this name also ends up as null and is treated as missing.
    pDBMngr = kivra_sdl2::pApp ? dynamic_cast<TDBManager*>(kivra_sdl2::pApp->GetModuleByName("DBManager1")) : nullptr;
    if (!pDBMngr)
    {
        std::printf("Cannot get pDBSrv\n");
        return -1;
    }
    pBackgroundTexture = MyUtils::LoadTexture(GetRenderer(), MyUtils::ImageDir() + kBackground);
    const std::string font = MyUtils::ImageDir() + kFont;
    plFont = TTF_OpenFont(font.c_str(), kHeaderFontSize);
    plFontStat = TTF_OpenFont(font.c_str(), kRowFontSize);

    // The first reading happens before the labels are made, so that they start with text. If it
    // fails, the captions stay empty and UpdateValues() tries again later.
    std::vector<int32_t> values;
    std::vector<std::string> winners, times;
    if (ReadHistory(values, winners, times))
        TakeCaptions(values, winners, times);
    CreateLabels();

    // Both tasks are added last, when captions and labels are in place, because the draw task can
    // run on its own thread as soon as it is registered.
    mTtthUpdateGraphics = kivra_sdl2::pApp->AddTimedTask(
        new kivra_sdl2::TtthMember<TJackpotHistoryPanel, int>(this, &TJackpotHistoryPanel::UpdateGraphics,
                                                              kGraphicsInterval, kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                              "TJackpotHistoryPanel::UpdateGraphics"),
        kivra_sdl2::TASK_DRAW);
    mTtthUpdateValues = kivra_sdl2::pApp->AddTimedTask(
        new kivra_sdl2::TtthMember<TJackpotHistoryPanel>(this, &TJackpotHistoryPanel::UpdateValues, kValuesInterval,
                                                         kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                         "TJackpotHistoryPanel::UpdateValues"),
        kivra_sdl2::TASK_NORMAL);
    return 0;
}

bool TJackpotHistoryPanel::ReadHistory(std::vector<int32_t>& values, std::vector<std::string>& winners,
                                       std::vector<std::string>& times)
{
    if (!pDBMngr)
        return false;
    int64_t result = -1;
    // The job writes into this function's locals by reference, which relies on it being finished
    // when ExecuteSync() returns. Success needs both a job that ran and a service result of 0.
    const bool ran = pDBMngr->ExecuteSync(
        [&](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
            result = service->jGetHistory("", values, winners, times);
        },
        0, TTaskOptions::OwnTransaction());
    return ran && result == 0;
}

void TJackpotHistoryPanel::TakeCaptions(const std::vector<int32_t>& values, const std::vector<std::string>& winners,
                                        const std::vector<std::string>& times)
{
    // Only the rows covered by the list are written: with 3 values, rows 0 to 2 are set and rows 3
    // to 19 keep their text. Values beyond the table's 20 rows are ignored.
    const size_t rows = std::min(values.size(), static_cast<size_t>(kRows));
    for (size_t i = 0; i < rows; ++i)
    {
        if (i >= winners.size() || i >= times.size())
            return;
        TLine& line = mHistoryTableData[i];
        // Cents to money with the cents kept.
        line.caption1 = MyUtils::currency2string(static_cast<double>(values[i]) / 100.0);
        line.caption2 = winners[i];
        line.caption3 = times[i];
    }
}

Tlabel* TJackpotHistoryPanel::AddLabel(int x, int y, const std::string& text, TTF_Font* font, SDL_Color color,
                                       const std::string& name, int alpha)
{
    auto* label = new Tlabel(GetRenderer(), x, y, kLabelW, kLabelH, text, font, color, name);
    // Once AddComponent() accepts the label it is a child of the panel. A refused label is deleted
    // here and null is returned, which is why the row labels are tested before use.
    if (!AddComponent(label))
    {
        delete label;
        return nullptr;
    }
    label->setAlpha(alpha);
    return label;
}

// Runs after the fonts are opened and the first captions are taken, since both are handed to the
// labels here.
void TJackpotHistoryPanel::CreateLabels()
{
    AddLabel(20, 30, "Jackpot", plFont, kHeaderColor, "plJackpotValue", 255);
    AddLabel(450, 30, "Jackpot Winners", plFont, kHeaderColor, "plJackpotWinners", 255);
    AddLabel(1000, 30, "Jackpot Time", plFont, kHeaderColor, "plJackpotTime", 255);
    for (int i = 0; i < kRows; ++i)
    {
        TLine& line = mHistoryTableData[i];
        // Rows are 30 pixels apart and 22 high, so row 0 is at 100, row 19 at 670, with 8 pixels
        // between neighbours.
        const int y = 100 + 30 * i;
        const std::string row = std::to_string(i);
        line.label1 = AddLabel(20, y, line.caption1, plFontStat, kRowColor, "plLineValue_" + row, 200);
        line.label2 = AddLabel(320, y, line.caption2, plFontStat, kRowColor, "plLineWinner_" + row, 200);
        line.label3 = AddLabel(1150, y, line.caption3, plFontStat, kRowColor, "plLineTime_" + row, 200);
        if (line.label1)
            line.label1->SetAlignment(RIGHT_CENTER);
        if (line.label2)
            line.label2->SetAlignment(LEFT_CENTER);
        if (line.label3)
            line.label3->SetAlignment(RIGHT_CENTER);
    }
}

void TJackpotHistoryPanel::UpdateValues()
{
    // A hidden panel costs no query. After being shown again it keeps its old captions until the
    // next run, up to about 10 s later.
    if (!isVisible())
        return;
    std::vector<int32_t> values;
    std::vector<std::string> winners, times;
    if (ReadHistory(values, winners, times))
        TakeCaptions(values, winners, times);
}

int TJackpotHistoryPanel::UpdateGraphics()
{
    for (TLine& line : mHistoryTableData)
    {
        if (line.label1)
            line.label1->SetText(line.caption1);
        if (line.label2)
            line.label2->SetText(line.caption2);
        if (line.label3)
            line.label3->SetText(line.caption3);
    }
    return 0;
}

void TJackpotHistoryPanel::draw()
{
    if (mpParent)
    {
        // The rectangle is worked out again at each draw, so it follows the parent's current
        // position.
        mDestRect.x = mOrigPosX + mpParent->getX();
        mDestRect.y = mOrigPosY + mpParent->getY();
    }
    if (pBackgroundTexture)
    {
        // The source has the size of the target, so a picture at least as large as the panel is
        // cropped from its top left corner and not scaled.
        const SDL_Rect source{0, 0, mDestRect.w, mDestRect.h};
        SDL_RenderCopy(GetRenderer(), pBackgroundTexture, &source, &mDestRect);
    }
    // The children are drawn after the picture, which would otherwise cover them.
    TGuiComponent::draw();
}

void TJackpotHistoryPanel::StartSlideTask(void (TJackpotHistoryPanel::*step)(), const char* label)
{
    if (!kivra_sdl2::pApp)
        return;
    // The reference is kept so that the step can disable its own task and startMoving() or the
    // destructor can remove it.
    mTtthMove = kivra_sdl2::pApp->AddTimedTask(
        new kivra_sdl2::TtthMember<TJackpotHistoryPanel>(this, step, kSlideInterval,
                                                         kivra_sdl2::TTimedTaskHandler::ENDLESS, label),
        kivra_sdl2::TASK_NORMAL);
}

void TJackpotHistoryPanel::startMoving(bool toDest)
{
    // The slide under way goes for good, so slides started one after another do not pile up.
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->RemoveTimedTask(mTtthMove, true);
    // Leaves no reference to the removed task if StartSlideTask() adds no new one.
    mTtthMove.Clear();
    if (toDest)
    {
        Show();
        StartSlideTask(&TJackpotHistoryPanel::moveToDestPos, "TJackpotHistoryPanel::moveToDestPos");
    }
    else
    {
        StartSlideTask(&TJackpotHistoryPanel::moveFromDestPos, "TJackpotHistoryPanel::moveFromDestPos");
    }
}

bool TJackpotHistoryPanel::Reached(int position, int target, bool increasing)
{
    // An equality test could miss the target, because the steps are 5 pixels wide: from 0 toward
    // 12 the positions are 5, 10 and 15, and 15 counts as arrived.
    return increasing ? position >= target : position <= target;
}

void TJackpotHistoryPanel::moveToDestPos()
{
    const bool xDone = Reached(getX(), mDestPosX, mIncreaseX);
    const bool yDone = Reached(getY(), mDestPosY, mIncreaseY);
    if (xDone && yDone)
    {
        // Stops further runs from inside the task's own body; the next startMoving() or the
        // destructor removes the task.
        mTtthMove.Disable();
        return;
    }
    // An axis that has arrived stays where it is while the other one goes on.
    if (!xDone)
        setX(getX() + (mIncreaseX ? kSlideStep : -kSlideStep));
    if (!yDone)
        setY(getY() + (mIncreaseY ? kSlideStep : -kSlideStep));
}

void TJackpotHistoryPanel::moveFromDestPos()
{
    // The flags describe the way to the destination, so the way back negates them: if x grew on
    // the way in, it has arrived here once getX() <= mOrigPosX, and the step below subtracts.
    const bool xDone = Reached(getX(), mOrigPosX, !mIncreaseX);
    const bool yDone = Reached(getY(), mOrigPosY, !mIncreaseY);
    if (xDone && yDone)
    {
        mTtthMove.Disable();
        Hide();
        return;
    }
    if (!xDone)
        setX(getX() + (mIncreaseX ? -kSlideStep : kSlideStep));
    if (!yDone)
        setY(getY() + (mIncreaseY ? -kSlideStep : kSlideStep));
}
