// The file of the log rows kept at the end: the rows come back as they went in, a file that is damaged,
// foreign or too big is refused, the bound holds the newest rows, and a failed save leaves the old file.
#include "Cryptography.h"
#include "FakeClock.h"
#include "TDBLogSpool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Row = TDBLogSpool::Row;

// The rows cover an empty client with game 0, and a text with a line break, quotes and a two-byte
// UTF-8 character. Each call builds equal rows, so the function serves both as input and as the
// expected result.
std::vector<Row> SomeRows()
{
    return {{"BILLBOARD_1", 7, 3, "first row", 1765796410},
            {"", 0, 5, "logged before the registration", 1765796411},
            {"BILLBOARD_1", 8, 4, std::string("a row with\nlines, \"quotes\" and \xC5\xBE"), 1765796412}};
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next Load reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes with a checksum that fits them, as the file's last four bytes.
std::string Sealed(const std::string& body)
{
    uint64_t crc = 0;
    for (size_t done = 0; done < body.size(); done += 16384)
    {
        // The length goes to Crc_32 as an int16_t, which ends at 32767, so the body is fed in
        // pieces of at most 16384 bytes with the checksum carried along. A body of 20000 bytes
        // goes in as 16384 and then 3616.
        const size_t piece = std::min<size_t>(body.size() - done, 16384);
        crc = crypto::Crc_32(crc, reinterpret_cast<const uint8_t*>(body.data()) + done, static_cast<int16_t>(piece));
    }
    std::string sealed = body;
    // Lowest byte first: a checksum of 0x11223344 is appended as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        sealed.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return sealed;
}

void ExpectSameRows(const std::vector<Row>& expected, const std::vector<Row>& actual)
{
    // A different count leaves this helper before the loop could index past the shorter list. It
    // does not end the test that called it.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].ClientID, actual[i].ClientID) << i;
        EXPECT_EQ(expected[i].GameId, actual[i].GameId) << i;
        EXPECT_EQ(expected[i].LogType, actual[i].LogType) << i;
        EXPECT_EQ(expected[i].Text, actual[i].Text) << i;
        EXPECT_EQ(expected[i].LoggedAt, actual[i].LoggedAt) << i;
    }
}

// Each test works on one spool file in its own temporary folder. Save and Load go through the
// file, while Encode and Decode work on the same bytes in memory, which lets a test alter them
// before they are written. The folder is declared before the spool because the spool's path is
// built from it.
class LogSpool : public ::testing::Test
{
protected:
    TempDir dir;
    TDBLogSpool spool{dir / TDBLogSpool::FileName};
    FakeLocalTime calendar{2026, 12, 15, 12, 0, 0};
};

TEST_F(LogSpool, TheRowsOfTheInstanceComeBackInOrderWithTheirTimes)
{
    std::string error;
    ASSERT_TRUE(spool.Save("BILLBOARD_1", SomeRows(), error)) << error;
    EXPECT_FALSE(TDBLogSpool(spool.Path() + ".tmp").Exists()) << "the temporary file was renamed";
    struct stat info{};
    ASSERT_EQ(0, stat(spool.Path().c_str(), &info));
    // The mask removes the file type bits, leaving the permissions: the owner may read and write,
    // nobody else may do anything.
    EXPECT_EQ(0600u, info.st_mode & 0777u);

    std::vector<Row> rows;
    std::string reason;
    ASSERT_EQ(TDBLogSpool::Outcome::Loaded, spool.Load("BILLBOARD_1", rows, reason)) << reason;
    ExpectSameRows(SomeRows(), rows);

    // A later save replaces the file as a whole.
    ASSERT_TRUE(spool.Save("BILLBOARD_1", {SomeRows()[0]}, error)) << error;
    // The vector still holds the three rows of the first load, so this also shows that Load
    // replaces its content and does not append.
    ASSERT_EQ(TDBLogSpool::Outcome::Loaded, spool.Load("BILLBOARD_1", rows, reason)) << reason;
    ExpectSameRows({SomeRows()[0]}, rows);

    EXPECT_TRUE(spool.Remove());
    EXPECT_EQ(TDBLogSpool::Outcome::Missing, spool.Load("BILLBOARD_1", rows, reason));
}

TEST_F(LogSpool, AFileThatIsDamagedForeignOrTooBigIsRefused)
{
    const std::string good = TDBLogSpool::Encode("BILLBOARD_1", SomeRows(), calendar.Now());
    // Without its four checksum bytes the body can be altered and sealed again, so that Load gets
    // past the checksum to the later checks.
    const std::string body = good.substr(0, good.size() - 4);
    std::string flipped = good;
    // Flipping one bit always changes the byte, and the old checksum stays in place, so the
    // checksum is what must catch it.
    flipped[good.size() / 2] ^= 0x20;
    std::string laterVersion = body;
    laterVersion[8] = 2;
    std::string overcounted = body;
    // The index is 8 + 4 + 4 + 11 = 27, just after the instance name, where the row count begins.
    // Setting it to 4 claims one row more than the three that follow.
    overcounted[8 + 4 + 4 + std::string("BILLBOARD_1").size()] = 4;

    struct Case
    {
        const char* what;
        std::string bytes;
        // A part of the refusal text, enough to show that the file was refused for the intended
        // cause and not by an earlier check.
        const char* reason;
    };
    const Case cases[] = {
        {"one byte changed", flipped, "checksum"},
        {"cut short", good.substr(0, good.size() - 9), "checksum"},
        {"empty", "", "not a log spool file"},
        {"another program's file", "#!/bin/sh\nexit 0\n", "not a log spool file"},
        {"another instance's rows", TDBLogSpool::Encode("BILLBOARD_2", SomeRows(), calendar.Now()), "BILLBOARD_2"},
        {"larger than the bound", good + std::string(TDBLogSpool::MaxFileBytes, 'x'), "larger than"},
        // Whole files (their checksum fits) that this format did not make.
        {"a later format", Sealed(laterVersion), "format version 2"},
        {"more rows counted than there are", Sealed(overcounted), "a row is damaged"},
        {"bytes after the last row", Sealed(body + "x"), "bytes follow"},
    };
    for (const Case& c : cases)
    {
        WriteFile(spool.Path(), c.bytes);
        std::vector<Row> rows;
        std::string reason;
        EXPECT_EQ(TDBLogSpool::Outcome::Refused, spool.Load("BILLBOARD_1", rows, reason)) << c.what;
        EXPECT_TRUE(rows.empty()) << c.what;
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << c.what << ": " << reason;

        std::string error;
        // Every case sets its file aside under the same refused path, so a later one has to
        // replace what the case before left there.
        ASSERT_TRUE(spool.SetAside(error)) << error;
        EXPECT_FALSE(spool.Exists()) << c.what;
        EXPECT_EQ(c.bytes, ReadFile(spool.RefusedPath())) << c.what;
    }
}

TEST_F(LogSpool, TheBoundKeepsTheNewestRowsAndCountsTheOthers)
{
    // Rows of about 1 kB in a bound of 20 kB.
    const size_t bound = 20000;
    std::vector<Row> rows;
    // Each text starts with its index, so rows can be told apart. Fifty of them come to more than
    // 50000 bytes, well over the bound.
    for (int i = 0; i < 50; ++i)
        rows.push_back({"BILLBOARD_1", 0, 3, std::to_string(i) + " " + std::string(1000, 'r'), 1765796400 + i});
    const std::string bytes = TDBLogSpool::Encode("BILLBOARD_1", rows, calendar.Now(), bound);
    EXPECT_LE(bytes.size(), bound);
    // One row takes a little over 1000 bytes, so less than 1100 bytes unused means that hardly
    // more than one row's room was given away.
    EXPECT_GT(bytes.size(), bound - 1100) << "no more rows left out than need be";

    std::vector<Row> kept;
    std::string instance, reason;
    ASSERT_TRUE(TDBLogSpool::Decode(bytes, instance, kept, reason)) << reason;
    ASSERT_GT(kept.size(), 2u);
    // The first decoded entry is the note, not a row. With 19 entries, 18 rows were kept and 50 -
    // 18 = 32 left out, so rows[32] must come right after the note.
    const size_t left = rows.size() - (kept.size() - 1);
    EXPECT_EQ(std::to_string(left) + " log rows kept at the end did not fit the log spool file (the oldest)",
              kept.front().Text);
    EXPECT_EQ(calendar.Now(), kept.front().LoggedAt);
    EXPECT_EQ(rows.back().Text, kept.back().Text);
    EXPECT_EQ(rows[left].Text, kept[1].Text) << "the newest rows are kept, in order";
}

TEST_F(LogSpool, ASaveThatFailsLeavesTheOldFile)
{
    std::string error;
    ASSERT_TRUE(spool.Save("BILLBOARD_1", SomeRows(), error)) << error;
    const std::string before = ReadFile(spool.Path());
    // The temporary file cannot be made: a folder has its name.
    ASSERT_EQ(0, mkdir((spool.Path() + ".tmp").c_str(), 0700));
    EXPECT_FALSE(spool.Save("BILLBOARD_1", {SomeRows()[1]}, error));
    EXPECT_NE(std::string::npos, error.find(".tmp")) << error;
    EXPECT_EQ(before, ReadFile(spool.Path()));

    // Nor is a folder in the file's place ever read as rows.
    TDBLogSpool folder(spool.Path() + ".tmp");
    std::vector<Row> rows;
    std::string reason;
    // Something exists at the path, so the outcome is Refused and not Missing.
    EXPECT_EQ(TDBLogSpool::Outcome::Refused, folder.Load("BILLBOARD_1", rows, reason));
    EXPECT_EQ("not a regular file", reason);
}

} // namespace
