// The log rows kept for the database log: order, rows kept until their write is committed, the time of a
// late row, and the bound with its note of dropped rows.
#include "FakeClock.h"
#include "TDBLogBacklog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Keeps only the Text of each row, so the comparisons below check order and wording; client, game,
// type and time are not compared.
std::vector<std::string> Texts(const std::vector<TDBLogBacklog::Row>& rows)
{
    std::vector<std::string> texts;
    for (const TDBLogBacklog::Row& row : rows)
        texts.push_back(row.Text);
    return texts;
}

// The tests drive one cycle: Add puts rows in, TakeBatch hands out the oldest, and Written ends
// that write, removing its rows on true and keeping them on false. The calendar moves only when a
// test advances it, so lateness can be checked to the second.
class LogBacklog : public ::testing::Test
{
protected:
    void Add(TDBLogBacklog& backlog, const std::string& text) { backlog.Add("BILLBOARD_1", 7, 3, text, calendar.Now()); }

    FakeLocalTime calendar{2026, 12, 15, 12, 0, 0};
};

TEST_F(LogBacklog, RowsStayUntilTheirWriteIsCommittedAndGoInOrder)
{
    TDBLogBacklog backlog;
    Add(backlog, "one");
    Add(backlog, "two");
    Add(backlog, "three");
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), Texts(backlog.TakeBatch(2)));
    EXPECT_TRUE(backlog.TakeBatch(2).empty()) << "one write at a time";
    // The write has to be ended before rows can be taken again; after a failure the same two rows
    // lead the next batch.
    backlog.Written(false);
    EXPECT_EQ(3u, backlog.Size()) << "a failed write keeps its rows";
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), Texts(backlog.TakeBatch(2)));
    backlog.Written(true);
    EXPECT_EQ((std::vector<std::string>{"three"}), Texts(backlog.TakeBatch(2)));
    backlog.Written(true);
    EXPECT_EQ(0u, backlog.Size());
    EXPECT_TRUE(backlog.TakeBatch(2).empty());
}

TEST_F(LogBacklog, ALateRowCarriesTheTimeItWasLogged)
{
    TDBLogBacklog backlog;
    Add(backlog, "at once");
    // One second short of the limit the text goes out unchanged; one second more, exactly at
    // LateAfterSeconds, brings the prefix. The prefix shows 12:00:00, the time of Add, not the
    // time of the batch.
    calendar.AdvanceSeconds(TDBLogBacklog::LateAfterSeconds - 1);
    EXPECT_EQ((std::vector<std::string>{"at once"}), Texts(backlog.TakeBatch(10)));
    backlog.Written(false);
    calendar.AdvanceSeconds(1);
    EXPECT_EQ((std::vector<std::string>{"[logged at 2026-12-15 12:00:00] at once"}), Texts(backlog.TakeBatch(10)));
}

TEST_F(LogBacklog, WhenFullTheOldestGoAndOneRowSaysHowMany)
{
    TDBLogBacklog backlog(3);
    for (const char* text : {"a", "b", "c", "d", "e"})
        Add(backlog, text);
    // Size counts rows without the note: of five rows a and b are gone and three are left, yet the
    // batch below has four entries.
    EXPECT_EQ(3u, backlog.Size());
    const std::vector<std::string> expected = {
        "2 log rows were dropped while the database could not be written (the oldest first)", "c", "d", "e"};
    EXPECT_EQ(expected, Texts(backlog.TakeBatch(10)));
    backlog.Written(false);
    EXPECT_EQ(expected, Texts(backlog.TakeBatch(10))) << "the note stays until it is written";
    backlog.Written(true);
    EXPECT_TRUE(backlog.TakeBatch(10).empty());
}

TEST_F(LogBacklog, RowsOfAWriteThatIsOutAreNotDropped)
{
    TDBLogBacklog backlog(2);
    Add(backlog, "a");
    Add(backlog, "b");
    ASSERT_EQ(2u, backlog.TakeBatch(10).size());
    // With a and b out, the bound of 2 applies to the rows that came later: c, d and e are one too
    // many, so c goes and the note counts 1.
    Add(backlog, "c");
    Add(backlog, "d");
    Add(backlog, "e");
    backlog.Written(true);
    const std::vector<std::string> expected = {
        "1 log rows were dropped while the database could not be written (the oldest first)", "d", "e"};
    EXPECT_EQ(expected, Texts(backlog.TakeBatch(10)));
}

TEST_F(LogBacklog, RestoredRowsGoFirstAndAreCountedUntilWritten)
{
    TDBLogBacklog backlog(4);
    Add(backlog, "now 1");
    // 60 seconds before noon is 11:59:00, the time expected in the prefix of "before 1" further
    // down.
    const std::vector<TDBLogBacklog::Row> before = {{"BILLBOARD_1", 0, 3, "before 1", calendar.Now() - 60},
                                                    {"BILLBOARD_1", 0, 3, "before 2", calendar.Now() - 50}};
    ASSERT_TRUE(backlog.Restore(before));
    EXPECT_EQ(2u, backlog.RestoredLeft());
    EXPECT_EQ((std::vector<std::string>{"before 1", "before 2", "now 1"}), Texts(backlog.Kept()))
        << "as they were logged, without the time put in front";

    EXPECT_EQ(1u, backlog.TakeBatch(1).size());
    EXPECT_FALSE(backlog.Restore(before)) << "not while a write is out";
    backlog.Written(false);
    EXPECT_EQ(2u, backlog.RestoredLeft()) << "a failed write keeps them";
    const std::vector<std::string> written = Texts(backlog.TakeBatch(1));
    EXPECT_EQ((std::vector<std::string>{"[logged at 2026-12-15 11:59:00] before 1"}), written);
    backlog.Written(true);
    EXPECT_EQ(1u, backlog.RestoredLeft());

    // The bound drops the oldest, restored ones among them, and the kept rows count them.
    for (const char* text : {"now 2", "now 3", "now 4"})
        Add(backlog, text);
    // After "before 1" is written, "before 2" and "now 1" remain. Three more rows make five for a
    // bound of 4, so "before 2" is dropped and no restored row is left.
    EXPECT_EQ(0u, backlog.RestoredLeft());
    EXPECT_EQ((std::vector<std::string>{
                  "1 log rows were dropped while the database could not be written (the oldest first)", "now 1",
                  "now 2", "now 3", "now 4"}),
              Texts(backlog.Kept()));
}

} // namespace
