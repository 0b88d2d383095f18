// The DRENT2 screen in the demo's hall: the simulated wheel plays real rounds and records them in
// the game database, and the screen follows each one from there.

#include "Drent2LayoutFixture.h"

using namespace drent2test;

namespace
{
// The simulator's default round: the number comes 29 s after the round starts, the next round 7 s later.
const int kToNumberMs = 1000 + 1000 + 20000 + 3000 + 4000;
const int kToNextRoundMs = 5000 + 2000;

class Drent2HallRounds : public Drent2LayoutTest
{
protected:
    // The demo's configuration: the euro, credits of a cent, three jackpot levels shown, amounts in
    // credits; the simulator reads the hall's levels from the database.
    void ConfigureHall()
    {
        Set("BILL_CURRENCY", "EUR");
        CentCredits();
        Set("JACKPOT_AVAILABLE", "3");
        Set("JACKPOT_ENABLE", "3");
        Set("J_DISPLAY_SHOW_CURRENCY_SIGN", "2");
        probe.Execute("UPDATE OR INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE) VALUES "
                      "('GLOBAL', 'JACKPOT_ENABLE', '3') MATCHING (CLIENT_IP, ATTR_NAME)");
    }

    // The client's first call can fail on a loaded machine; it then tries again only after its retry
    // interval on the tick clock, which the small steps of the frames take too long to reach.
    bool InContactWithTheController()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!cvclientdrv::IsServerCommunicationOK(Client()))
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            clock.Advance(250);
            SettleClient();
        }
        return true;
    }

    // Frames with their update until the condition holds, as the screen's draw thread runs them.
    template <typename Condition> bool UpdateUntil(Condition condition)
    {
        return AdvanceUntil([&] {
            Draw();
            layout->UpdateGraphics();
            return condition();
        });
    }

    std::string Status(int level)
    {
        return cvclientdrv::JackpotStatus(Client(), level);
    }

    int64_t DatabasePot(int level)
    {
        return probe.Value<int64_t>("SELECT CAST(POT_VALUE_MONEY * 100 AS BIGINT) FROM JACKPOT_PHASE_DATA "
                                    "WHERE JACKPOT_ID = J_PHASE_OF('LEVEL" + std::to_string(level + 1) + "')", -1);
    }
};

} // namespace

// Round after round the grid moves on with the drawn number, and the round in which a jackpot is
// struck shows the amount the database paid.
TEST_F(Drent2HallRounds, TheGridFollowsEachNumberAndAWinShowsTheDatabasesPot)
{
    StartApplication();
    ConfigureHall();
    std::vector<int> earlier;
    for (int i = 0; i < 40; ++i)
        earlier.push_back((i * 7) % 37);
    AddGames(earlier);
    sim.UseManualClock();
    sim.RecordInto(database.Host(), database.Path());
    LoadLayout();
    ASSERT_TRUE(InContactWithTheController());
    ASSERT_TRUE(UpdateUntil([&] { return cvclientdrv::GamePhase(Client()) == 20; }));

    int gridsSeen = 0;
    bool winSeen = false;
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        const std::vector<int> before = Grid();
        sim.AdvanceClock(kToNumberMs);
        ASSERT_TRUE(UpdateUntil([&] { return cvclientdrv::GameWinNumber(Client()) != -1; }));
        const int number = cvclientdrv::GameWinNumber(Client());
        ASSERT_TRUE(UpdateUntil([&] { return !layout->mWinHistory.empty() && layout->mWinHistory.back() == number; }));

        int won = -1;
        for (int level = 0; level < 3; ++level)
            if (Status(level) == "WIN")
                won = level;
        if (won >= 0)
        {
            Tlabel* amount = layout->Label("plJackotValue");
            ASSERT_NE(nullptr, amount);
            // The pot is read from the database on its worker: the amount comes with the answer.
            EXPECT_TRUE(UpdateUntil([&] { return amount->isVisible() && !amount->GetText().empty(); }));
            EXPECT_EQ(std::to_string(DatabasePot(won)) + " credit", amount->GetText());
            winSeen = true;
        }
        else
        {
            const std::vector<int> after = Grid();
            EXPECT_NE(before, after);
            EXPECT_EQ(number, PlaceShows("pilLastHistoryNumber"));
            ++gridsSeen;
        }
        sim.AdvanceClock(kToNextRoundMs);
        ASSERT_TRUE(UpdateUntil([&] { return cvclientdrv::GamePhase(Client()) == 20; }));
    }
    EXPECT_GE(gridsSeen, 3);
    EXPECT_TRUE(winSeen) << "every fourth round the ball finds the lucky number";
}
