// Log rows the database did not take before the program ended are written by its next start, in order,
// with their times, once; a log spool file that is damaged or another instance's is refused. Each start
// runs in a child process of its own, as a real start would.
#include "DBApplicationFixture.h"
#include "DatabaseServerPort.h"
#include "FakeClock.h"
#include "FaultProxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace kivra_test;

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class DBApplicationSpool : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    std::string SpoolPath() const { return dir / TDBLogSpool::FileName; }

    std::vector<std::string> LogRows(const std::string& containing)
    {
        return kivra_test::LogRowsContaining(probe, containing);
    }

    // A start that logs three rows while the link is down and ends before it is back.
    [[noreturn]] void StartEndingWithTheLinkDown()
    {
        FaultProxy proxy(ServerPort(database.Host()));
        FakeLocalTime calendar(2026, 12, 15, 12, 0, 10);
        ChildRun run;
        run.before = [&](TestDBApplication& app) {
            app.dbServer = proxy.FirebirdAddress();
            app.workingDir = dir.Path().string();
        };
        run.script = [&](TestDBApplication& app) {
            app.steps.Add("powered up", [&app] { return app.powerUpCommandsDone; });
            app.steps.Add("link down", OnceThen([&] { proxy.SetMode(FaultProxy::Mode::Drop); },
                                                [&app] { return !app.DBManager()->Connected(); }));
            app.steps.Add("rows logged and kept", OnceThen(
                                                      [&app] {
                                                          for (int row = 1; row <= 3; ++row)
                                                              app.WriteLog(3, 7, "kept row %d", row);
                                                      },
                                                      [&app] { return app.KeptLogRows() >= 3; }));
        };
        StartOnce(database, dir, run);
    }

    // A start with the link up that ends once the log spool file is gone (written or refused).
    [[noreturn]] void StartTakingTheSpool()
    {
        ChildRun run;
        run.before = [&](TestDBApplication& app) { app.workingDir = dir.Path().string(); };
        run.script = [&](TestDBApplication& app) {
            app.steps.Add("log spool file taken", [&] { return !TDBLogSpool(SpoolPath()).Exists(); });
        };
        StartOnce(database, dir, run);
    }

    CommandRecorder recorder;
    NoRebootOnExit noRebootOnExit;
    TestDatabase database;
    DatabaseProbe probe{database};
    TempDir dir;
};

TEST_F(DBApplicationSpool, RowsKeptAtTheEndAreWrittenByTheNextStartOnceWithTheirTimes)
{
    EXPECT_EXIT(StartEndingWithTheLinkDown(), ::testing::ExitedWithCode(0), "") << "first start";
    std::vector<TDBLogSpool::Row> kept;
    std::string reason;
    ASSERT_EQ(TDBLogSpool::Outcome::Loaded, TDBLogSpool(SpoolPath()).Load("BILLBOARD_1", kept, reason)) << reason;
    EXPECT_TRUE(LogRows("kept row").empty());

    EXPECT_EXIT(StartTakingTheSpool(), ::testing::ExitedWithCode(0), "") << "next start";
    const std::vector<std::string> expected = {"[logged at 2026-12-15 12:00:10] kept row 1",
                                               "[logged at 2026-12-15 12:00:10] kept row 2",
                                               "[logged at 2026-12-15 12:00:10] kept row 3"};
    EXPECT_EQ(expected, LogRows("kept row"));
    EXPECT_EQ(1u, LogRows("log rows kept at the last end").size());
    // The end of that start may keep rows of its own, never these again.
    std::vector<TDBLogSpool::Row> left;
    TDBLogSpool(SpoolPath()).Load("BILLBOARD_1", left, reason);
    for (const TDBLogSpool::Row& row : left)
        EXPECT_EQ(std::string::npos, row.Text.find("kept row")) << row.Text;
}

TEST_F(DBApplicationSpool, ADamagedOrForeignFileIsRefusedAndMovedAside)
{
    const std::vector<TDBLogSpool::Row> rows = {{"BILLBOARD_9", 0, 3, "foreign row", 1765796400}};
    std::string damaged = TDBLogSpool::Encode("BILLBOARD_1", rows, 0);
    damaged[damaged.size() - 10] ^= 0x01;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {{"damaged", damaged, "checksum"},
                          {"another instance's", TDBLogSpool::Encode("BILLBOARD_9", rows, 0), "BILLBOARD_9"}};
    for (const Case& c : cases)
    {
        std::ofstream(SpoolPath(), std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EXIT(StartTakingTheSpool(), ::testing::ExitedWithCode(0), "") << c.what;
        EXPECT_EQ(c.bytes, ReadFile(SpoolPath() + ".refused")) << c.what;
        // The line may take several rows (written last one first).
        std::string log;
        for (const std::string& row : LogRows(""))
            log += row;
        EXPECT_NE(std::string::npos, log.find("is refused")) << c.what;
        EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
        probe.Execute("DELETE FROM LOG");
    }
    EXPECT_TRUE(LogRows("foreign row").empty());
}

} // namespace
