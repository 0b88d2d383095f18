// A restart command for a group or for every client that stays in the queue restarts each program
// once, not at every start. Each start runs in a child process of its own, as a real restart would.
#include "DBApplicationFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace kivra_test;

namespace
{

// The restarts that wait in the queue end the program with a restart.
[[noreturn]] void StartObeyingTheRestarts(const TestDatabase& database, const TempDir& dir)
{
    ChildRun run;
    run.script = [](TestDBApplication& app) { app.steps.Add("ended by the commands", [] { return false; }); };
    run.expect = [](TestDBApplication& app) {
        return app.steps.Failure().empty() && app.GetTerminationType() == kivra_sdl2::RESTART &&
               app.CommandNames() == std::vector<std::string>{"RESTART", "RESTART"};
    };
    StartOnce(database, dir, run);
}

// No command runs at power-up; a new one queued afterwards does.
[[noreturn]] void StartWithoutOldCommands(const TestDatabase& database, const TempDir& dir)
{
    ChildRun run;
    run.script = [&database](TestDBApplication& app) {
        app.steps.Add("powered up", [&app] { return app.powerUpCommandsDone; });
        app.steps.Add("a new command runs", OnceThen(
                                                [&database] {
                                                    DatabaseProbe probe(database);
                                                    probe.Value<int32_t>(
                                                        "SELECT RES_RESULT FROM CMD_NEW_2('ADMIN', 'GLOBAL', "
                                                        "'START_TOUCHCALIBRATION', NULL, NULL, NULL, NULL, NULL)");
                                                },
                                                [&app] { return !app.commands.empty(); }));
    };
    run.expect = [](TestDBApplication& app) {
        return app.steps.Failure().empty() && app.GetTerminationType() == kivra_sdl2::DEFAULT &&
               app.CommandNames() == std::vector<std::string>{"START_TOUCHCALIBRATION"};
    };
    StartOnce(database, dir, run);
}

TEST(PendingRestart, AGroupOrGlobalRestartRunsOnceAndNotAtEveryStart)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    CommandRecorder recorder;
    setenv("DISABLE_REBOOT_ON_EXIT", "1", 1);
    TestDatabase database;
    TempDir dir;
    // Queued while the billboard was off, without an expiry.
    database.RunSql("SELECT RES_RESULT FROM CMD_NEW_2('ADMIN', 'GLOBAL', 'RESTART', NULL, NULL, NULL, NULL, NULL);\n"
                    "SELECT RES_RESULT FROM CMD_NEW_2('ADMIN', 'BILLBOARD', 'RESTART', NULL, NULL, NULL, NULL, NULL);\n"
                    "COMMIT;\n");

    EXPECT_EXIT(StartObeyingTheRestarts(database, dir), ::testing::ExitedWithCode(0), "") << "first start";
    EXPECT_EXIT(StartWithoutOldCommands(database, dir), ::testing::ExitedWithCode(0), "") << "second start";
    EXPECT_EXIT(StartWithoutOldCommands(database, dir), ::testing::ExitedWithCode(0), "") << "third start";
    EXPECT_EQ((std::vector<std::string>{"background 2 restart-the-machine", "run restart-the-machine"}),
              recorder.Lines())
        << "one restart of the machine";
}

} // namespace
