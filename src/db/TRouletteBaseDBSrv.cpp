#include "TRouletteBaseDBSrv.h"

namespace
{

// The count and the wheel are always bound, never written into the statement.
void BindCountAndWheel(IBPP::Statement& st, int count, const std::string& RngID)
{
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

int TRouletteBaseDBSrv::LoadHotCold(int count, std::string RngID, std::vector<int>& HotColdNums)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT COUNT(*) AS NUM_COUNT, RES_WIN_NUM FROM C_WIN_NUM_HIST2(?, ?) "
                        "GROUP BY RES_WIN_NUM ORDER BY 1 ASC, 2 DESC");
            BindCountAndWheel(st, count, RngID);
            st->Execute();
            HotColdNums.clear();
            while (st->Fetch())
            {
                int32_t number = 0;
                st->Get(2, number);
                HotColdNums.push_back(number);
            }
            return 0;
        },
        -4, false);
}

int TRouletteBaseDBSrv::GetWinNumberStatistics(int count, double& RedPercent, double& BlackPercent,
                                               double& GreenPercent, double& OddPercent, double& EvenPercent,
                                               double& ZeroPercent, std::string RngID)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT RES_RED_PERCENTAGE, RES_BLACK_PERCENTAGE, RES_GREEN_PERCENTAGE, "
                        "RES_ODD_PERCENTAGE, RES_EVEN_PERCENTAGE, RES_ZERO_PERCENTAGE FROM C_WIN_NUM_STAT(?, ?)");
            BindCountAndWheel(st, count, RngID);
            st->Execute();
            while (st->Fetch())
            {
                st->Get(1, RedPercent);
                st->Get(2, BlackPercent);
                st->Get(3, GreenPercent);
                st->Get(4, OddPercent);
                st->Get(5, EvenPercent);
                st->Get(6, ZeroPercent);
            }
            return 0;
        },
        -4, false);
}
