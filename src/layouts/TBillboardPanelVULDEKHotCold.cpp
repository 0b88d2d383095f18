// The VULDEK layout's hot and cold columns: the most and the least frequent numbers of the current
// wheel's last 200 games, each with its hit count as the cell's tag; and the database answers that
// feed them and the history along the bottom.

#include "TBillboardPanelVULDEK.h"

#include "TApplication.h"
#include "TJackpotWinPanel.h"
#include "TDBManager.h"
#include "TNumberBar.h"
#include "TRoundStatisticPanel.h"
#include "TRouletteBaseDBSrv.h"

#include <algorithm>
#include <cstdio>
#include <vector>

void TBillboardPanelVULDEK::LoadHotCold()
{
    if (Round().wheelId.empty() || !pDBMngr)
        return;
    // The games are read with the numbers, for their hit counts.
    AskRoundData(ROUND_HOT_COLD | ROUND_HISTORY, kHotColdGames);
    mHotColdAwaited = true;
}

void TBillboardPanelVULDEK::TakeDatabaseAnswers()
{
    if (RoundReadsDueAgain())
    {
        LoadHotCold();
        if (!Round().wheelId.empty())
            mHistoryAwaited = true;
        if (pStatisticsPanel)
            pStatisticsPanel->UpdateData();
        if (pJackpotWinPanel)
            pJackpotWinPanel->AskAgainForAmount();
    }
    if (RoundValuesWentStale())
        for (TNumberBar* bar : {pHotNumbers, pColdNumbers})
            if (bar)
            {
                bar->ClearAll();
                bar->UpdateGraphics();
            }
    RoundData data;
    if (TakeRoundData(data))
    {
        const bool games = (data.parts & ROUND_HISTORY) != 0;
        if ((data.parts & ROUND_HOT_COLD) && games)
        {
            mHotCold = data.hotCold;
            FillHotCold(data.hotCold, data.history);
            mHotColdAwaited = RoundDataOnItsWay();
        }
        // An older answer does not replace the bar while a newer read is on its way; an answer that
        // comes after the wheel's history took its place replaces that whenever it comes.
        if ((mHistoryAwaited || mHistoryFromWheel) && games && !RoundDataOnItsWay())
        {
            const size_t first = data.history.size() > kHistoryNumbers ? data.history.size() - kHistoryNumbers : 0;
            mWinHistory.assign(data.history.begin() + static_cast<std::ptrdiff_t>(first), data.history.end());
            mIDHistory.assign(data.historyIds.begin() + static_cast<std::ptrdiff_t>(first), data.historyIds.end());
            ShowHistoryBar(mWinHistory);
            mHistoryAwaited = false;
            mHistoryFromWheel = false;
        }
    }
    if (mHotColdAwaited && RoundDataFailed())
    {
        std::printf("Cannot load HotCold from DB!\n");
        mHotColdAwaited = false;
    }
    // The wheel's own short history stands in while the answer is late; with none from the wheel the
    // bar keeps waiting for the answer, which takes it whenever it comes.
    if (mHistoryAwaited && RoundDataUnanswered())
    {
        const std::vector<int> wheel = WheelReportedHistory(kHistoryNumbers);
        if (!wheel.empty())
        {
            mWinHistory = wheel;
            mIDHistory.clear();
            ShowHistoryBar(mWinHistory);
            mHistoryFromWheel = true;
            mHistoryAwaited = false;
        }
    }
    if (pStatisticsPanel)
        pStatisticsPanel->TakeData();
    if (pJackpotWinPanel)
        pJackpotWinPanel->TakeAmount();
}

bool TBillboardPanelVULDEK::AwaitingDatabase()
{
    return TBillboardPanel::AwaitingDatabase() || (pStatisticsPanel && pStatisticsPanel->AwaitingData()) ||
           (pJackpotWinPanel && pJackpotWinPanel->AwaitingAmount() && pJackpotWinPanel->isVisible());
}

void TBillboardPanelVULDEK::FillHotCold(const std::vector<int>& hotCold, const std::vector<int>& winNumbers)
{
    for (TNumberBar* bar : {pHotNumbers, pColdNumbers})
        if (bar)
            bar->ClearAll();
    const int size = static_cast<int>(hotCold.size());
    auto hits = [&winNumbers](int number) {
        return static_cast<int>(std::count(winNumbers.begin(), winNumbers.end(), number));
    };
    // The list holds every number of the wheel, those without a hit first: only numbers that came
    // are hot.
    const int drawn = static_cast<int>(
        std::count_if(hotCold.begin(), hotCold.end(), [&hits](int number) { return hits(number) > 0; }));
    if (drawn < 2)
        return;
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    TNumberBar* hot = pHotNumbers;
    TNumberBar* cold = pColdNumbers;
    if (hot)
    {
        const int cells = std::min(hot->NumbersToDraw(), drawn);
        for (int i = size - 1; i >= size - cells; --i)
        {
            const int number = hotCold[static_cast<size_t>(i)];
            const int count = hits(number);
            app->DeferToDraw([hot, number, count]() { hot->AddNumber(number, count); });
        }
        app->DeferToDraw([hot]() { hot->ReverseOrder(); });
    }
    if (cold)
    {
        const int cells = std::min(cold->NumbersToDraw(), size);
        for (int j = 0; j < cells; ++j)
        {
            const int number = hotCold[static_cast<size_t>(j)];
            const int count = hits(number);
            app->DeferToDraw([cold, number, count]() { cold->AddNumber(number, count); });
        }
    }
}
