// The simulated controller as a hall keeps it: every game in the game database, read back through
// the program's own statistics and jackpot queries, and jackpot levels as the hall's configuration
// has them, with pots that grow with the bets and are struck now and then.

#include "WheelSim.h"

#include "GameDBTask.h"
#include "RPC_Status.h"
#include "TRouletteBaseDBSrv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace
{
// A round of 700 ms: 100 ms for each of its seven phases; jackpots are struck only by chance.
const int kRoundMs = 700;
const std::vector<std::string> kFastRounds = {
    "--manual-clock", "--start-ms",  "100", "--open-ms",   "100", "--bets-ms",   "100", "--closed-ms",         "100",
    "--spin-ms",      "100",         "--result-ms", "100", "--finish-ms", "100", "--jackpot-win-every", "0"};

class WheelSimHall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Running());
        kivra_test::ConnectService(service, database);
        NextTask();
    }
    void TearDown() override
    {
        task.reset();
        service.DBDisconnect();
    }

    // The hall plays this many jackpot levels (its setting JACKPOT_ENABLE), and the simulator
    // records into the test's database from a new round on.
    void OpenHall(int jackpotLevels)
    {
        probe.Execute("UPDATE OR INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE) VALUES "
                      "('GLOBAL', 'JACKPOT_ENABLE', '" + std::to_string(jackpotLevels) + "') MATCHING (CLIENT_IP, ATTR_NAME)");
        sim.RecordInto(database.Host(), database.Path());
        NextTask();
    }

    // A fresh task sees what the simulator committed meanwhile.
    void NextTask()
    {
        task.reset();
        task.reset(new kivra_test::TaskBracket(service));
    }

    XmlRpcValue State()
    {
        XmlRpcValue state;
        EXPECT_TRUE(sim.Call("GetGameState", XmlRpcValue(), state));
        return state;
    }

    int Param(const std::string& name)
    {
        XmlRpcValue params, reply;
        params[0] = XmlRpcValue(name);
        EXPECT_TRUE(sim.Call("GetParam", params, reply));
        return static_cast<int>(reply[0]);
    }

    // The jackpot as the program reads it.
    struct Status
    {
        int64_t result = 0;
        int64_t pot = -1;
        std::string status;
    };
    Status Jackpot(const std::string& name)
    {
        NextTask();
        Status s;
        int64_t in = 0, out = 0, win = 0, timeout = 0;
        std::string caption;
        s.result = service.jGetStatus(name, s.pot, s.status, in, out, win, timeout, caption);
        return s;
    }

    static int64_t Pot(XmlRpcValue& state, int low, int high)
    {
        return static_cast<int64_t>(static_cast<uint32_t>(static_cast<int>(state[low]))) |
               (static_cast<int64_t>(static_cast<uint32_t>(static_cast<int>(state[high]))) << 32);
    }

    kivra_test::TestDatabase database;
    kivra_test::DatabaseProbe probe{database};
    TWheelSim sim{kFastRounds};   // gone before the database is dropped
    TRouletteBaseDBSrv service;
    std::unique_ptr<kivra_test::TaskBracket> task;
};

struct Statistics
{
    std::vector<int> numbers, games, hotCold;
    double percent[6] = {-1, -1, -1, -1, -1, -1};
};

} // namespace

// One simulated round moves the history, the hot and cold numbers and the percentages the screens
// read: its number is the newest, under the game ID the controller reported.
TEST_F(WheelSimHall, ARoundReadsBackThroughTheStatisticsQueries)
{
    // Earlier games with red, black, green, odd and even numbers.
    probe.Execute("EXECUTE BLOCK AS BEGIN "
                  "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (NEXT VALUE FOR GEN_GAME_ID, 'WHEEL_1', 1, CURRENT_TIMESTAMP); "
                  "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (NEXT VALUE FOR GEN_GAME_ID, 'WHEEL_1', 2, CURRENT_TIMESTAMP); "
                  "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (NEXT VALUE FOR GEN_GAME_ID, 'WHEEL_1', 0, CURRENT_TIMESTAMP); "
                  "INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (NEXT VALUE FOR GEN_GAME_ID, 'WHEEL_1', 4, CURRENT_TIMESTAMP); "
                  "END");
    OpenHall(0);
    auto read = [&] {
        NextTask();
        Statistics s;
        EXPECT_EQ(0, service.LoadWinNums(30, "WHEEL_1", s.numbers, s.games));
        EXPECT_EQ(0, service.LoadHotCold(200, "WHEEL_1", s.hotCold, false));
        double* p = s.percent;
        EXPECT_EQ(0, service.GetWinNumberStatistics(201, p[0], p[1], p[2], p[3], p[4], p[5], "WHEEL_1"));
        return s;
    };
    const Statistics before = read();
    ASSERT_EQ((std::vector<int>{1, 2, 0, 4}), before.numbers);

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        const Statistics earlier = read();
        sim.AdvanceClock(kRoundMs - 150);   // in phase 35: the number is out
        XmlRpcValue state = State();
        ASSERT_EQ(35, static_cast<int>(state[GAME_PHASE]));
        const int number = state[GAME_WIN_NUM];
        const Statistics after = read();
        ASSERT_EQ(earlier.numbers.size() + 1, after.numbers.size());
        EXPECT_EQ(number, after.numbers.back());
        EXPECT_EQ(static_cast<int>(state[GAME_ID]), after.games.back());
        EXPECT_NE(after.hotCold.end(), std::find(after.hotCold.begin(), after.hotCold.end(), number));
        EXPECT_NE(std::vector<double>(earlier.percent, earlier.percent + 6),
                  std::vector<double>(after.percent, after.percent + 6));
        sim.AdvanceClock(150);   // on to the next round
    }
    EXPECT_EQ(2, probe.Count("SELECT COUNT(*) FROM GAMES WHERE CLOSED IS NOT NULL AND GAME_ID > 4"))
        << "a game closes when the next one opens";
}

// Levels are reported only as the hall plays them: none, or the configured ones with the database's
// pots, which the table's bets make grow.
TEST_F(WheelSimHall, JackpotLevelsFollowTheHallsConfigurationAndItsDatabase)
{
    const int statusIdx[4] = {JACKPOT_STATUS, JACKPOT2_STATUS, JACKPOT3_STATUS, JACKPOT4_STATUS};
    const int potIdx[3][2] = {{JACKPOT_VALUE_CENTS, JACKPOT_VALUE_CENTS_MSBYTES},
                              {JACKPOT2_VALUE_CENTS, JACKPOT2_VALUE_CENTS_MSBYTES},
                              {JACKPOT3_VALUE_CENTS, JACKPOT3_VALUE_CENTS_MSBYTES}};
    for (int levels : {0, 2, 3})
    {
        SCOPED_TRACE(levels);
        OpenHall(levels);
        std::set<int> games;
        for (int round = 0; round < 3; ++round)
        {
            XmlRpcValue state = State();
            games.insert(state[JACKPOT_IS_PLAY_GAME]);
            for (int k = 0; k < 4; ++k)
            {
                const std::string status = static_cast<std::string&>(state[statusIdx[k]]);
                if (k >= levels)
                {
                    EXPECT_EQ("OFF", status) << k;
                    continue;
                }
                const Status db = Jackpot("LEVEL" + std::to_string(k + 1));
                EXPECT_EQ(0, db.result);
                EXPECT_EQ(db.status, status);
                EXPECT_EQ(db.pot, Pot(state, potIdx[k][0], potIdx[k][1])) << "level " << k + 1;
            }
            sim.AdvanceClock(kRoundMs);
        }
        std::set<int> expected;
        for (int round = 0; round < 3; ++round)
            expected.insert(levels ? round % levels + 1 : 0);
        EXPECT_EQ(expected, games) << "the rounds play for the levels in turn";
    }
    // Bets closed: every level played has more in its pot.
    const int64_t before = Jackpot("LEVEL3").pot;
    sim.AdvanceClock(350);
    EXPECT_GT(Jackpot("LEVEL3").pot, before);
}

// The ball finds the lucky number of a jackpot game: the level is struck, the controller reports it
// won with the pot the database paid, and the next round starts it again from its reload pot.
TEST_F(WheelSimHall, AJackpotStruckIsTheDatabasesWinAndStartsAgain)
{
    OpenHall(3);
    sim.AdvanceClock(250);
    const int level = Param("JackpotGame");
    ASSERT_GE(level, 1);
    const std::string name = "LEVEL" + std::to_string(level);
    const int statusIdx[3] = {JACKPOT_STATUS, JACKPOT2_STATUS, JACKPOT3_STATUS};
    const int potIdx[3][2] = {{JACKPOT_VALUE_CENTS, JACKPOT_VALUE_CENTS_MSBYTES},
                              {JACKPOT2_VALUE_CENTS, JACKPOT2_VALUE_CENTS_MSBYTES},
                              {JACKPOT3_VALUE_CENTS, JACKPOT3_VALUE_CENTS_MSBYTES}};

    XmlRpcValue params, reply;
    params[0] = XmlRpcValue(Param("LuckyNumber"));
    ASSERT_TRUE(sim.Call("FinishGame", params, reply));
    XmlRpcValue state = State();
    const Status won = Jackpot(name);
    EXPECT_EQ("WIN", won.status);
    EXPECT_EQ("WIN", static_cast<std::string&>(state[statusIdx[level - 1]]));
    EXPECT_EQ(won.pot, Pot(state, potIdx[level - 1][0], potIdx[level - 1][1]));
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM JACKPOT_CLIENTS WHERE STATUS = 'WIN'"));

    sim.AdvanceClock(kRoundMs);   // the next round
    state = State();
    const Status next = Jackpot(name);
    EXPECT_EQ("ACTIVE", next.status);
    EXPECT_EQ("ACTIVE", static_cast<std::string&>(state[statusIdx[level - 1]]));
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM JACKPOT_PHASE_DATA WHERE STATUS = 'COMPLETED' AND JACKPOT_ID = '" +
                             name + "_1'"));

    // A level won by a command (or left won by an earlier run) starts again with the next round too.
    XmlRpcValue gamble;
    gamble[0] = XmlRpcValue(std::string("LEVEL3"));
    gamble[1] = XmlRpcValue(std::string("TABLE"));
    gamble[2] = XmlRpcValue(1);
    gamble[3] = XmlRpcValue(0);
    ASSERT_TRUE(sim.Call("jGamble", gamble, reply));
    EXPECT_EQ(1, static_cast<int>(reply[0]));
    EXPECT_EQ("WIN", Jackpot("LEVEL3").status);
    sim.AdvanceClock(kRoundMs);
    EXPECT_EQ("ACTIVE", Jackpot("LEVEL3").status);
}

// A game database that cannot be reached is reported as the controller's database error (52), and
// the rounds go on once it answers again.
TEST_F(WheelSimHall, AnUnreachableDatabaseIsTheControllersDatabaseError)
{
    sim.RecordInto(database.Host(), database.Path() + ".missing");
    EXPECT_EQ(52, static_cast<int>(State()[GAME_PHASE]));
    sim.RecordInto(database.Host(), database.Path());
    EXPECT_EQ(20, static_cast<int>(State()[GAME_PHASE]));
}
