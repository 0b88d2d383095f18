// The round tracker on tables of (view before, view) -> what changed, without a screen: each case is a
// run of views one update after the other, and each view's line names the changes it must bring.

#include "TBillboardPanelRound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

const TWinNumberGate kEveryPhase{};
const TWinNumberGate kQuorvel{31, 40};
const TWinNumberGate kVuldek{31, 41};
const uint32_t kHoldMs = 60000;
const int kNone = 65535;
const int kNoWheel = -1;

struct Step
{
    int phase;        // kNoWheel: no current wheel
    int win;
    uint64_t game;
    uint32_t now;
    const char* changes;  // the changes, in the order Describe writes them
    const char* won = "";  // the levels reading "WIN" ("01": levels 0 and 1)
};

struct Case
{
    std::string name;
    TWinNumberGate gate;
    std::vector<Step> steps;
};

TRoundView View(const Step& step)
{
    TRoundView view;
    if (step.phase == kNoWheel)
        return view;
    view.wheel = true;
    view.wheelId = "WHEEL_1";
    view.status.GamePhase = static_cast<int16_t>(step.phase);
    view.status.WinNumber = static_cast<int16_t>(step.win);
    view.status.GameID = step.game;
    for (const char* level = step.won; *level; ++level)
        view.status.JackpotStatus[*level - '0'] = "WIN";
    return view;
}

std::string Describe(const TRoundChanges& c)
{
    std::ostringstream out;
    if (c.newWinNumber)
        out << " win:" << c.winNumber;
    if (c.betsOpened)
        out << " open";
    if (c.betsClosed)
        out << " closed";
    for (int level = 0; level < TRoundChanges::kLevels; ++level)
        if (c.jackpotWon[level])
            out << " won" << level;
    if (c.wheelLost)
        out << " lost";
    if (c.wheelBack)
        out << " back";
    if (c.restartHoldStarted)
        out << " hold@" << c.restartDeadline;
    else if (c.restartHolding)
        out << " holding";
    if (c.restartDue)
        out << " due";
    const std::string text = out.str();
    return text.empty() ? text : text.substr(1);
}

// A round as a controller runs it: 20 starting, 21 bets open, 22 to 24 bets running, 30 bets closed,
// 31 ball thrown, 35 number, 40 finishing.
std::vector<Step> Round(uint64_t game, int win, uint32_t start, const char* atThirtyOne, const char* atThirtyFive,
                        const char* atForty)
{
    return {{20, kNone, game, start, ""},
            {21, kNone, game, start + 1000, "open"},
            {22, kNone, game, start + 2000, ""},
            {23, kNone, game, start + 3000, ""},
            {24, kNone, game, start + 4000, ""},
            {30, kNone, game, start + 5000, "closed"},
            {31, win, game, start + 6000, atThirtyOne},
            {35, win, game, start + 7000, atThirtyFive},
            {40, win, game, start + 8000, atForty}};
}

std::vector<Step> Joined(std::vector<Step> first, const std::vector<Step>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        // Each layout's gate: the number reported with the ball's landing is taken once.
        {"every phase", kEveryPhase,
         Joined(Round(1001, 17, 0, "win:17", "", ""), Round(1002, 4, 10000, "win:4", "", ""))},
        {"quorvel gate", kQuorvel, Round(1001, 17, 0, "win:17", "", "")},
        {"vuldek gate", kVuldek, Round(1001, 17, 0, "win:17", "", "")},
        // A number reported before the gate opens is held, and not taken later in the same game.
        {"number before the gate", kQuorvel,
         {{30, 17, 1001, 0, "closed"}, {31, 17, 1001, 10, ""}, {40, 17, 1001, 20, ""}}},
        {"number after the quorvel gate", kQuorvel, {{41, 17, 1001, 0, ""}}},
        {"number in the vuldek gate's last phase", kVuldek, {{41, 17, 1001, 0, "win:17"}}},
        {"no gate takes a number in any phase", kEveryPhase, {{41, 17, 1001, 0, "win:17"}}},
        {"start with the bets closed", kVuldek, {{30, kNone, 1001, 0, "closed"}, {31, kNone, 1001, 10, ""}}},
        // The error screen forgets the number held: reported again for the same game it is not taken
        // again; for another game it is.
        {"error within a game", kEveryPhase,
         {{35, 17, 1001, 0, "win:17"}, {55, 17, 1001, 10, ""}, {35, 17, 1001, 20, ""}, {55, 17, 1002, 30, ""},
          {35, 17, 1003, 40, "win:17"}}},
        // The controller lost (71) and back: once each; before the first reply (72) nothing is lost.
        {"wheel lost and back", kEveryPhase,
         {{72, kNone, 0, 0, ""},
          {22, kNone, 1001, 10, "open"},
          {71, kNone, 1001, 20, "lost"},
          {71, kNone, 1001, 30, ""},
          {22, kNone, 1001, 40, "back"},
          {30, kNone, 1001, 50, "closed"}}},
        {"no current wheel and back", kEveryPhase,
         {{kNoWheel, kNone, 0, 0, ""},
          {20, kNone, 1001, 10, ""},
          {kNoWheel, kNone, 0, 20, "lost"},
          {20, kNone, 1001, 30, "back"}}},
        // A jackpot level turning to "WIN", once per win.
        {"jackpot won", kEveryPhase,
         {{40, 17, 1001, 0, "win:17"},
          {40, 17, 1001, 10, "won1", "1"},
          {40, 17, 1001, 20, "", "1"},
          {40, 17, 1001, 30, "won0", "01"},
          {40, 17, 1001, 40, ""},
          {40, 17, 1001, 50, "won0", "0"}}},
        // The restart phase holds a minute from its first update, whatever comes meanwhile; the
        // restart is due once, at the deadline.
        {"restart phase", kEveryPhase,
         {{40, 17, 1001, 1000, "win:17"},
          {100, kNone, 1001, 2000, "hold@62000"},
          {100, kNone, 1001, 30000, "holding"},
          {20, kNone, 1002, 61999, "holding"},
          {101, kNone, 1002, 62000, "holding due"},
          {106, kNone, 1002, 70000, "holding"}}},
        // A start while the controller is already in a restart phase holds from the first update;
        // the number it still reports is not new to a screen that is about to restart.
        {"start in the restart phase", kVuldek,
         {{106, 17, 1001, 500, "hold@60500"}, {106, 17, 1001, 60499, "holding"},
          {106, 17, 1001, 60500, "holding due"}}},
        {"restart phases alike", kEveryPhase,
         {{107, kNone, 1001, 0xFFFFF000u, "hold@55904"}, {107, kNone, 1001, 55903, "holding"},
          {107, kNone, 1001, 55904, "holding due"}}},
    };
    return cases;
}

// The cases every layout's gate goes through alike: each runs once per gate.
std::vector<Case> CasesOfEveryGate()
{
    const std::pair<const char*, TWinNumberGate> gates[] = {
        {"every phase", kEveryPhase}, {"quorvel gate", kQuorvel}, {"vuldek gate", kVuldek}};
    const std::pair<const char*, std::vector<Step>> runs[] = {
        // A controller that goes from 22 straight to 30 (or 31) still opens and closes the bets once
        // each, and the number is taken once.
        {"skipped phases",
         {{20, kNone, 1001, 0, ""},
          {21, kNone, 1001, 10, "open"},
          {22, kNone, 1001, 20, ""},
          {30, kNone, 1001, 30, "closed"},
          {31, 9, 1001, 40, "win:9"},
          {20, kNone, 1002, 50, ""},
          {22, kNone, 1002, 60, "open"},
          {31, 5, 1002, 70, "win:5 closed"},
          {40, 5, 1002, 80, ""}}},
        // A start in the result phase: the number is new to the screen; no bets were seen opening or
        // closing; the next game runs as usual.
        {"start in the result phase",
         {{35, 17, 1001, 0, "win:17"},
          {40, 17, 1001, 10, ""},
          {20, kNone, 1002, 20, ""},
          {21, kNone, 1002, 30, "open"},
          {30, kNone, 1002, 40, "closed"},
          {31, 4, 1002, 50, "win:4"}}},
        // The controller lost in the result phase and back in the same game: its number is not taken
        // again; the next game's is.
        {"wheel lost and back in the result phase",
         {{35, 17, 1001, 0, "win:17"},
          {71, 17, 1001, 10, "lost"},
          {35, 17, 1001, 20, "back"},
          {20, kNone, 1002, 30, ""},
          {21, kNone, 1002, 40, "open"},
          {kNoWheel, kNone, 0, 50, "lost"},
          {22, kNone, 1002, 60, "back"},
          {30, kNone, 1002, 70, "closed"},
          {35, 8, 1002, 80, "win:8"}}},
        // The restart phase after a result: the number of the game is not taken again, and the hold
        // runs to its deadline whatever the controller reports meanwhile.
        {"restart phase after a result",
         {{35, 17, 1001, 1000, "win:17"},
          {100, 17, 1001, 2000, "hold@62000"},
          {35, 17, 1001, 3000, "holding"},
          {101, 17, 1001, 62000, "holding due"}}},
    };
    std::vector<Case> cases;
    for (const auto& gate : gates)
        for (const auto& run : runs)
            cases.push_back({std::string(run.first) + ", " + gate.first, gate.second, run.second});
    return cases;
}

} // namespace

TEST(RoundTracker, ChangesFromViewToView)
{
    std::vector<Case> cases = Cases();
    const std::vector<Case> everyGate = CasesOfEveryGate();
    cases.insert(cases.end(), everyGate.begin(), everyGate.end());
    for (const Case& c : cases)
    {
        TRoundTracker tracker(c.gate, kHoldMs);
        int index = 0;
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(std::string(c.name) + ", view " + std::to_string(index++) + " (phase " +
                         std::to_string(step.phase) + ")");
            EXPECT_EQ(step.changes, Describe(tracker.Follow(View(step), step.now)));
        }
    }
}

TEST(RoundView, ReadsTheCopyAndGivesTheNullValuesWithoutAWheel)
{
    TRoundView none;
    EXPECT_EQ(-1, none.Phase());
    EXPECT_EQ(TRoundView::kNoNumber, none.WinNumber());
    EXPECT_EQ(-1, none.PotCents(0));
    EXPECT_EQ("ERROR", none.JackpotStatus(0));
    EXPECT_EQ(0, none.JackpotGame());
    std::vector<int> history{1};
    EXPECT_FALSE(none.History(history, 0));
    EXPECT_TRUE(history.empty());

    TRoundView view = View({35, 17, 1001, 0, ""});
    view.status.JackpotPotValue[2] = 12345;
    view.status.WinNumHistory[0] = XmlRpc::XmlRpcValue(17);
    view.status.WinNumHistory[1] = XmlRpc::XmlRpcValue(4);
    view.status.WinNumHistory[2] = XmlRpc::XmlRpcValue(9);
    EXPECT_EQ(17, view.WinNumber());
    EXPECT_EQ(12345, view.PotCents(2));
    EXPECT_EQ(-1, view.PotCents(4)) << "no such level";
    ASSERT_TRUE(view.History(history, 2));
    EXPECT_EQ((std::vector<int>{17, 4}), history);
    view.status.WinNumHistory[1] = XmlRpc::XmlRpcValue("four");
    EXPECT_FALSE(view.History(history, 0)) << "a history with a text in it is no history";
    EXPECT_TRUE(history.empty());
    view.status.WinNumber = static_cast<int16_t>(kNone);
    EXPECT_EQ(TRoundView::kNoNumber, view.WinNumber());
}
