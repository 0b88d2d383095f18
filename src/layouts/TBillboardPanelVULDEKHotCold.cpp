// The VULDEK layout's hot and cold columns: the most and the least frequent numbers of the current
// wheel's last 200 games, each with its hit count as the cell's tag.

#include "TBillboardPanelVULDEK.h"

#include "TApplication.h"
#include "TDBManager.h"
#include "TNumberBar.h"
#include "TRNGManager.h"
#include "TRouletteBaseDBSrv.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

void TBillboardPanelVULDEK::LoadHotCold()
{
    if (!TRNGManager::GetCurrent() || !pDBMngr)
        return;
    int hotColdResult = -1;
    const bool hotColdRead = pDBMngr->ExecuteSync<TRouletteBaseDBSrv, void>(
        [this, &hotColdResult](TRouletteBaseDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
            hotColdResult = db->LoadHotCold(kHotColdGames, WheelID(), mHotCold);
        },
        false, true, false);
    if (!hotColdRead || hotColdResult != 0)
        throw std::runtime_error("the hot and cold numbers could not be read");
    std::vector<int> winNumbers;
    std::vector<int> gameIds;
    const bool historyRead = pDBMngr->ExecuteSync<TRouletteBaseDBSrv, void>(
        [&winNumbers, &gameIds](TRouletteBaseDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
            db->LoadWinNums(kHotColdGames, WheelID(), winNumbers, gameIds);
        },
        false, true, false);
    if (!historyRead)
        throw std::runtime_error("the win numbers could not be read");

    for (TNumberBar* bar : {pHotNumbers, pColdNumbers})
        if (bar)
            bar->ClearAll();
    const int size = static_cast<int>(mHotCold.size());
    if (size < 2)
        return;
    auto hits = [&winNumbers](int number) {
        return static_cast<int>(std::count(winNumbers.begin(), winNumbers.end(), number));
    };
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    TNumberBar* hot = pHotNumbers;
    TNumberBar* cold = pColdNumbers;
    if (hot)
    {
        const int cells = std::min(hot->NumbersToDraw(), size);
        for (int i = size - 1; i >= size - cells; --i)
        {
            const int number = mHotCold[static_cast<size_t>(i)];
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
            const int number = mHotCold[static_cast<size_t>(j)];
            const int count = hits(number);
            app->DeferToDraw([cold, number, count]() { cold->AddNumber(number, count); });
        }
    }
}
