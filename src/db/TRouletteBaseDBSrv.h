#pragma once
// The display's database service: the game database service with the read queries on one wheel's
// recent games (win-number history, hot and cold numbers, colour and parity percentages).
//
// Every operation runs inside a database task on the worker and uses the task's current statement
// and transaction.

#include "TGameDBSrv.h"

#include <map>
#include <string>
#include <vector>

class TRouletteBaseDBSrv : public TGameDBSrv
{
public:
    TRouletteBaseDBSrv();
    ~TRouletteBaseDBSrv() override;

    // The win numbers and game numbers of the wheel's last `count` games, oldest first. 0; a
    // database error is thrown to the task (the outputs are emptied only once the query ran).
    int LoadWinNums(int count, std::string RngID, std::vector<int>& WinNums, std::vector<int>& GameIDs);
    // Every number of the wheel (0 to 36, and 37 for the double zero when the wheel has it) ordered by
    // its hits in the last `count` games, from the fewest (none) to the most; of two numbers with the
    // same count the higher comes first. Empty when the wheel has no game in them. 0, or -4 on any
    // error. drawnNumbers, when given, receives how many of them came at least once (the last ones).
    int LoadHotCold(int count, std::string RngID, std::vector<int>& HotColdNums, bool doubleZero,
                    int* drawnNumbers = nullptr);
    // That order from the hits of the numbers that came (number -> hits); numbers that did not come
    // count 0. Empty when none came.
    static std::vector<int> HotColdOrder(const std::map<int, int>& hits, bool doubleZero);
    static constexpr int kSingleZeroNumbers = 37;
    static constexpr int kDoubleZeroNumbers = 38;
    // The percentages over the last `count` games; without a game there are none: the outputs stay
    // as they were and *gamesFound (when given) is false. 0, or -4 on any error.
    int GetWinNumberStatistics(int count, double& RedPercent, double& BlackPercent, double& GreenPercent,
                               double& OddPercent, double& EvenPercent, double& ZeroPercent, std::string RngID,
                               bool* gamesFound = nullptr);
};
