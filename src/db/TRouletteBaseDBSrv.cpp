/*
 * Reads one wheel's recent results through stored procedures that take a game count and a wheel
 * id, and turns them into plain lists and percentages. The win-number history runs directly on the
 * task's current statement, so its errors are thrown to the caller. The hot and cold order and the
 * percentages run inside TryTransaction, which answers -4 on an error. The hot and cold read only
 * collects hits per number; the ranking is a separate static step that needs no database.
 */
#include "TRouletteBaseDBSrv.h"

#include <algorithm>
#include <utility>

namespace
{

// The count and the wheel are always bound, never written into the statement.
void BindCountAndWheel(IBPP::Statement& st, int count, const std::string& RngID)
{
    // The statements that use this must have the count as their first placeholder and the wheel as
    // their second.
    st->Set(1, static_cast<int32_t>(count));
    st->Set(2, RngID);
}

} // namespace

TRouletteBaseDBSrv::TRouletteBaseDBSrv() = default;

TRouletteBaseDBSrv::~TRouletteBaseDBSrv() = default;

int TRouletteBaseDBSrv::LoadWinNums(int count, std::string RngID, std::vector<int>& WinNums,
                                    std::vector<int>& GameIDs)
{
    IBPP::Statement& st = CurrentStatement;
    st->Prepare("SELECT CAST(RES_WIN_NUM AS INTEGER), RES_GAME_ID FROM C_WIN_NUM_HIST2(?, ?) "
                "ORDER BY RES_GAME_ID ASC");
    BindCountAndWheel(st, count, RngID);
    st->Execute();
    WinNums.clear();
    GameIDs.clear();
    while (st->Fetch())
    {
        int32_t number = 0;
        int32_t game = 0;
        st->Get(1, number);
        st->Get(2, game);
        WinNums.push_back(number);
        GameIDs.push_back(game);
    }
    return 0;
}

// With hits {5:2, 7:1, 12:2} on a single-zero wheel, the 34 numbers that did not come lead from 36
// down to 0, followed by 7, 12 and 5.
std::vector<int> TRouletteBaseDBSrv::HotColdOrder(const std::map<int, int>& hits, bool doubleZero)
{
    if (hits.empty())
        return {};
    std::map<int, int> every = hits;
    const int numbers = doubleZero ? kDoubleZeroNumbers : kSingleZeroNumbers;
    // emplace leaves an existing key alone, so this adds the missing numbers with 0 and keeps the
    // counts already there.
    for (int number = 0; number < numbers; ++number)
        every.emplace(number, 0);
    std::vector<std::pair<int, int>> counted(every.begin(), every.end());
    // Numbers are unique map keys, so the tie-break leaves no two entries equal and the order is
    // the same on each run, although std::sort is not stable.
    std::sort(counted.begin(), counted.end(), [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return a.second != b.second ? a.second < b.second : a.first > b.first;
    });
    std::vector<int> order;
    for (const auto& [number, count] : counted)
        order.push_back(number);
    return order;
}

int TRouletteBaseDBSrv::LoadHotCold(int count, std::string RngID, std::vector<int>& HotColdNums, bool doubleZero,
                                    int* drawnNumbers)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT COUNT(*) AS NUM_COUNT, RES_WIN_NUM FROM C_WIN_NUM_HIST2(?, ?) "
                        "GROUP BY RES_WIN_NUM");
            BindCountAndWheel(st, count, RngID);
            st->Execute();
            std::map<int, int> hits;
            while (st->Fetch())
            {
                int32_t hitCount = 0;
                int32_t number = 0;
                st->Get(1, hitCount);
                st->Get(2, number);
                hits[number] = hitCount;
            }
            // Assigned only after the rows are read, so a query that fails leaves the caller's
            // list as it was.
            HotColdNums = HotColdOrder(hits, doubleZero);
            // Taken from the hits before the zeros were added. A value of 3 means that the last
            // three entries of HotColdNums are the numbers that came.
            if (drawnNumbers)
                *drawnNumbers = static_cast<int>(hits.size());
            return 0;
        },
        -4, false);
}

int TRouletteBaseDBSrv::GetWinNumberStatistics(int count, double& RedPercent, double& BlackPercent,
                                               double& GreenPercent, double& OddPercent, double& EvenPercent,
                                               double& ZeroPercent, std::string RngID, bool* gamesFound)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT RES_RED_PERCENTAGE, RES_BLACK_PERCENTAGE, RES_GREEN_PERCENTAGE, "
                        "RES_ODD_PERCENTAGE, RES_EVEN_PERCENTAGE, RES_ZERO_PERCENTAGE FROM C_WIN_NUM_STAT(?, ?)");
            BindCountAndWheel(st, count, RngID);
            st->Execute();
            bool found = false;
            while (st->Fetch())
            {
                found = true;
                st->Get(1, RedPercent);
                st->Get(2, BlackPercent);
                st->Get(3, GreenPercent);
                st->Get(4, OddPercent);
                st->Get(5, EvenPercent);
                st->Get(6, ZeroPercent);
            }
            // Written only after the rows were read; on -4 from a failed query it keeps its old
            // value, so check the return code first.
            if (gamesFound)
                *gamesFound = found;
            return 0;
        },
        -4, false);
}
