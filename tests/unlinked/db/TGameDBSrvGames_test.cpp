// Game-round procedures and the log lines of one game, against the real server and the project's
// schema.
#include "LogMessageRows.h"
#include "ServiceTaskTest.h"
#include "TGameDBSrv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const std::string kMark = "\xCB\x87"; // begins every row of a long message but its first

// Tests act on the database through service and prepare or inspect rows through probe. NextTask
// stands between the two wherever one must see what the other wrote.
class GameDBSrvGames : public kivra_test::ServiceTaskTest<TGameDBSrv>
{
protected:
    void ReplaceProcedure(const std::string& definition)
    {
        // The definition starts at the procedure's name, because ALTER PROCEDURE is put in front
        // of it here.
        probe.Execute("ALTER PROCEDURE " + definition);
        NextTask();
    }

    uint64_t Open(const std::string& wheel)
    {
        uint64_t game = 0;
        // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_EQ(0, service.OpenGame(&game, wheel));
        return game;
    }

    void AddClient(uint64_t game, const std::string& client, int hasCredit, int closed = 0)
    {
        // The client is pasted into the statement as it is, so it must hold no apostrophe.
        probe.Execute("INSERT INTO GAME_CLIENTS (GAME_ID, CLIENT_IP, HAS_CREDIT, CLOSED) VALUES (" +
                      std::to_string(game) + ", '" + client + "', " + std::to_string(hasCredit) + ", " +
                      std::to_string(closed) + ")");
    }

    // A log row as another writer stored it.
    void AddLogRow(const std::string& client, int game, const std::string& text)
    {
        // Rows stored this way share one LOG_TIME, so only the number drawn from GEN_LOG_ID can
        // tell their order.
        probe.Run("INSERT INTO LOG (LOG_ID, CLIENT_IP, GAME_ID, LOG_TIME, LOG_MESSAGE) VALUES (NEXT VALUE FOR "
                  "GEN_LOG_ID, '" + client + "', " + std::to_string(game) + ", '2020-01-02 03:04:05', '" + text +
                  "')",
                  [](IBPP::Statement&) {});
    }

    std::vector<std::string> LogTexts(const std::string& client, uint64_t game)
    {
        std::vector<TGameDBSrv::GameLogEntry> entries;
        EXPECT_EQ(0, service.GetLogByGameId(client, game, entries));
        std::vector<std::string> texts;
        for (const auto& entry : entries)
            texts.push_back(entry.second);
        return texts;
    }
};

TEST_F(GameDBSrvGames, OpeningAGameClosesTheWheelsOpenOne)
{
    uint64_t first = Open("RNG_1");
    uint64_t second = Open("RNG_1");
    Open("RNG_2");
    EXPECT_GT(second, first);
    // Three games were opened, but the second one on RNG_1 closed the first, which leaves one open
    // game on each wheel.
    EXPECT_EQ(2, service.CountOpenGames("ignored"));
    EXPECT_EQ(0, service.OpenGame(nullptr, "RNG_1")) << "the game number is not wanted";

    // 77 is a value no call here hands out, so finding it again shows that a failed call left the
    // caller's variable alone.
    uint64_t game = 77;
    EXPECT_EQ(-1, service.OpenGame(&game, "")) << "no wheel";
    EXPECT_EQ(77u, game);
    EXPECT_EQ(-4, service.OpenGame(&game, std::string(100, 'R')));
    EXPECT_EQ(77u, game);
}

TEST_F(GameDBSrvGames, TheLastRowOfAnAnswerCounts)
{
    // Each SUSPEND hands out one row, so the answer is (10, 1) followed by (20, 2). Both the game
    // number and the result must come from the second row.
    ReplaceProcedure("SRV_OPEN_GAME (RNG_ID VARCHAR(64)) RETURNS (RES_GAME_ID BIGINT, RESULT INTEGER) AS BEGIN "
                     "RES_GAME_ID = 10; RESULT = 1; SUSPEND; RES_GAME_ID = 20; RESULT = 2; SUSPEND; END");
    uint64_t game = 0;
    EXPECT_EQ(2, service.OpenGame(&game, "RNG_1"));
    EXPECT_EQ(20u, game);

    // The condition is never true, so the procedure ends without a row. That must give -4 and not
    // 0, which would read as no open games.
    ReplaceProcedure("SRV_COUNT_OPEN_GAMES RETURNS (RES_OPEN_GAMES INTEGER) AS BEGIN IF (1 = 0) THEN SUSPEND; END");
    EXPECT_EQ(-4, service.CountOpenGames("")) << "no row";
}

TEST_F(GameDBSrvGames, ClientsInAGameAndClosingForOne)
{
    uint64_t game = Open("RNG_1");
    NextTask();
    AddClient(game, "BILLBOARD_1", 1);
    AddClient(game, "BILLBOARD_2", 0);
    AddClient(game, "BILLBOARD_3", 1, 1);
    NextTask();
    // Clients 1 and 2 are open, and client 3 has credit but is closed. That makes 2 without the
    // credit filter and 1 with it. The client passed in does not narrow the count, or the first
    // answer would be 1.
    EXPECT_EQ(2, service.CountClientsInGame("BILLBOARD_1", game, false));
    EXPECT_EQ(1, service.CountClientsInGame("BILLBOARD_1", game, true));

    EXPECT_EQ(0, service.CloseGame("BILLBOARD_1", game));
    // Only the row of BILLBOARD_1 was closed. BILLBOARD_2 is still in the game but has no credit,
    // hence 1 and then 0.
    EXPECT_EQ(1, service.CountClientsInGame("BILLBOARD_1", game, false));
    EXPECT_EQ(0, service.CountClientsInGame("BILLBOARD_1", game, true));
    EXPECT_EQ(-1, service.CloseGame("BILLBOARD_1", game + 1000)) << "no such game";
    EXPECT_EQ(-4, service.CloseGame(std::string(100, 'c'), game));
}

TEST_F(GameDBSrvGames, SavedStateKeepsTheWinNumberUntilOneComes)
{
    uint64_t game = Open("RNG_1");
    // The step is stored with each call (2, 3, 4), while a negative win number leaves the stored
    // one as it is, so 17 survives the -9.
    EXPECT_EQ(0, service.SaveGameState(game, 2, -1));
    EXPECT_EQ(0, service.SaveGameState(game, 3, 17));
    EXPECT_EQ(0, service.SaveGameState(game, 4, -9));
    NextTask();
    // Count gives the number the query selects, here the column's value and not a number of rows.
    EXPECT_EQ(4, probe.Count("SELECT GAME_STEP FROM GAMES WHERE GAME_ID = " + std::to_string(game)));
    EXPECT_EQ(17, probe.Count("SELECT WIN_NUMBER FROM GAMES WHERE GAME_ID = " + std::to_string(game)));
    EXPECT_EQ(-1, service.SaveGameState(game + 1000, 1, 1)) << "no such game";
}

TEST_F(GameDBSrvGames, NegativeWinNumbersAreSentAsNone)
{
    // The stand-in answers with the win number it was given.
    ReplaceProcedure("SRV_SAVE_STATE (GAME_ID BIGINT, GAME_STEP SMALLINT, WIN_NUMBER SMALLINT) RETURNS "
                     "(RESULT INTEGER) AS BEGIN RESULT = WIN_NUMBER; SUSPEND; END");
    // Any negative number must arrive as -1, down to the smallest int16_t. Zero is a real win
    // number and must pass unchanged.
    const struct
    {
        int16_t given;
        int sent;
    } cases[] = {{-5, -1}, {-32768, -1}, {-1, -1}, {0, 0}, {37, 37}};
    // The replaced procedure reads no table, so game 1 need not exist.
    for (const auto& c : cases)
        EXPECT_EQ(c.sent, service.SaveGameState(1, 1, c.given)) << c.given;
}

TEST_F(GameDBSrvGames, LogOfAGameComesInWritingOrderWithLongMessagesJoined)
{
    // The pieces add up to 370 characters, which the split turns into three rows.
    const std::string longMessage = "A long message of the game " + std::string(150, 'x') + " that goes on " +
                                    std::string(100, 'y') + " and on " + std::string(60, 'z') + " to its end";
    const std::vector<std::string> rows = SplitLogMessage(longMessage);
    ASSERT_EQ(3u, rows.size());
    std::string joined;
    for (std::string row : rows)
    {
        // Undoes the split by hand: the mark goes from the front and the '^' from the back, so the
        // expected text is what the rows themselves hold. The loop copies each row because it
        // edits it.
        if (row.compare(0, kMark.size(), kMark) == 0)
            row.erase(0, kMark.size());
        if (!row.empty() && row.back() == '^')
            row.pop_back();
        joined += row;
    }

    // The rows of another game and another client lie between the wanted ones, so the read has to
    // filter by both.
    service.WriteLog("BILLBOARD_1", 5, 0, "first");
    service.WriteLog("BILLBOARD_1", 5, 0, longMessage);
    service.WriteLog("BILLBOARD_1", 6, 0, "another game");
    service.WriteLog("BILLBOARD_2", 5, 0, "another client");
    service.WriteLog("BILLBOARD_1", 5, 0, "last");
    NextTask();

    // The entry already in the vector must stay in front, because reading appends. With the three
    // messages of game 5 that makes four.
    std::vector<TGameDBSrv::GameLogEntry> entries{{IBPP::Timestamp(2000, 1, 1), "kept"}};
    ASSERT_EQ(0, service.GetLogByGameId("BILLBOARD_1", 5, entries));
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("kept", entries[0].second);
    EXPECT_EQ("first", entries[1].second);
    EXPECT_EQ(joined, entries[2].second);
    EXPECT_EQ("last", entries[3].second);
    EXPECT_GE(entries[1].first.Year(), 2020);
}

TEST_F(GameDBSrvGames, RowsOfAMessageWrittenFirstRowFirstAreJoined)
{
    // Rows are joined only where a '^' at the end of one meets the mark at the start of the next.
    // "cut off^" is followed by an unmarked row and keeps its '^', and the stray row follows one
    // without '^' and keeps its mark.
    AddLogRow("BILLBOARD_1", 5, "one");
    AddLogRow("BILLBOARD_1", 5, "two a^");
    AddLogRow("BILLBOARD_1", 5, kMark + "two b^");
    AddLogRow("BILLBOARD_1", 5, kMark + "two c");
    AddLogRow("BILLBOARD_1", 5, "cut off^"); // a message whose continuation is gone
    AddLogRow("BILLBOARD_1", 5, "");
    AddLogRow("BILLBOARD_1", 5, kMark + "stray"); // a continuation whose first row is gone
    AddLogRow("BILLBOARD_1", 5, "three");
    NextTask();
    // The extra parentheses keep the commas in the braces from being taken as separators of macro
    // arguments.
    EXPECT_EQ((std::vector<std::string>{"one", "two atwo btwo c", "cut off^", "", kMark + "stray", "three"}),
              LogTexts("BILLBOARD_1", 5));
    // A game without rows is a success with nothing appended, as LogTexts also expects a result of
    // 0.
    EXPECT_EQ(std::vector<std::string>{}, LogTexts("BILLBOARD_1", 6));
}

TEST_F(GameDBSrvGames, FailingLogReadKeepsWhatItAppended)
{
    std::vector<TGameDBSrv::GameLogEntry> entries;
    // The overlong client makes the query fail before a row arrives, so the vector stays as empty
    // as it was.
    EXPECT_EQ(-4, service.GetLogByGameId(std::string(100, 'c'), 5, entries));
    EXPECT_TRUE(entries.empty());
}

} // namespace
