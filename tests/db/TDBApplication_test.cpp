// The database application against the real server: registration, status, parameter storage, the
// database log, remote commands through real events, power reports and the end of the program.
#include "DBApplicationFixture.h"
#include "MyUtilsText.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace kivra_test;
using kivra_sdl2::TAppParam;
using State = kivra_sdl2::TApplication::ApplicationState;

namespace
{

// Both helpers are called on the class itself, so this test needs neither the fixture nor a
// database.
TEST(DBApplicationSettings, ForcedIndexAndFeatureText)
{
    // Empty text gives -1, which keeps "nothing set" apart from a set 0. Other text is read as far
    // as it is a number: "4x" stops at the x and gives 4, while "x4" has no leading digits and
    // gives 0, the same as "0".
    const std::pair<const char*, int> forced[] = {{"", -1}, {"12", 12}, {"+7", 7}, {"-3", -3}, {"4x", 4},
                                                  {"x4", 0}, {"0", 0}};
    for (const auto& c : forced)
        EXPECT_EQ(c.second, TDBApplication::ForcedIndexOf(c.first)) << c.first;

    // Every feature is closed by its own semicolon, the last one included, so an empty list gives
    // an empty text and not a lone separator.
    EXPECT_EQ("", TDBApplication::FeatureText({}));
    EXPECT_EQ("REMOTE_CONTROL;", TDBApplication::FeatureText({"REMOTE_CONTROL"}));
    EXPECT_EQ("REMOTE_CONTROL;VIDEO;", TDBApplication::FeatureText({"REMOTE_CONTROL", "VIDEO"}));
}

TEST_F(DBApplicationTest, RegistrationMakesTheInstanceIdTheClientIdentifier)
{
    ASSERT_EQ(0, app.Init());
    EXPECT_EQ(0, app.registration);
    // The identifier joins the type and the number checked below: BILLBOARD and 1 give
    // BILLBOARD_1. The tests use it as the domain of the instance's own parameters and as the
    // address of its own commands.
    EXPECT_EQ("BILLBOARD_1", app.ClientID());
    const TGameDBSrv::Instance& own = app.RegisteredInstance();
    EXPECT_TRUE(own.IsValid());
    EXPECT_EQ("BILLBOARD", own.Type);
    EXPECT_EQ(1, own.Number);
    EXPECT_TRUE(own.HasFeature("REMOTE_CONTROL"));
    EXPECT_EQ("02:00:00:00:00:01", Text("SELECT INSTANCE_MAC_ADDRESS FROM INSTANCES"));
    EXPECT_EQ("127.0.0.1", Text("SELECT INSTANCE_PHYSICAL_IP FROM INSTANCES"));
    EXPECT_EQ("6600", Text("SELECT CAST(INSTANCE_LISTEN_PORT AS VARCHAR(9)) FROM INSTANCES"));
    EXPECT_EQ("22", Text("SELECT CAST(INSTANCE_SSH_PORT AS VARCHAR(9)) FROM INSTANCES"));
    EXPECT_EQ("REMOTE_CONTROL;", Text("SELECT INSTANCE_SUPPORTED_FEATURES FROM INSTANCES"));
    // Run is not called in this test, so only what Init does by itself shows up here. The tests
    // that expect ONLINE wait for it inside Run.
    EXPECT_EQ("OFFLINE", Status()) << "registration writes no status";
    EXPECT_EQ("POWER_ON", app.GetParam("POWER_STATE", 9)->AsString());
    EXPECT_EQ("0", app.GetParam("DB_ACCESS_MODE", 3)->AsString());
}

// Registration happens inside Init, so a test has to swap the procedure before it calls Init.
class BrokenRegistration : public DBApplicationTest
{
protected:
    // The installation's registration procedure with another body.
    void ReplaceRegistration(const std::string& body)
    {
        // The ten inputs and five outputs are spelled out in full because the application still
        // calls the procedure in its usual way; only the behaviour changes. The body is appended
        // straight after AS and must therefore be a complete BEGIN ... END block.
        probe.Execute("CREATE OR ALTER PROCEDURE INSTANCE_REGISTER (INSTANCE_TYPE VARCHAR(32), "
                      "MAC_ADDRESS VARCHAR(32), PHYSICAL_IP VARCHAR(64), LISTEN_PORT INTEGER, SSH_PORT INTEGER, "
                      "SCP_FOLDER VARCHAR(255), VIDEO_URL VARCHAR(500), AUDIO_URL VARCHAR(500), "
                      "FEATURES VARCHAR(500), FORCE_INDEX INTEGER) RETURNS (RES_INSTANCE_ID VARCHAR(64), "
                      "RES_INSTANCE_TYPE VARCHAR(32), RES_INSTANCE_TYPE_INDEX INTEGER, RES_RESULT INTEGER, "
                      "RES_CAPTION VARCHAR(200)) AS " + body);
    }
};

TEST_F(BrokenRegistration, ARegistrationThatNamesNoInstanceStopsStartUp)
{
    // SUSPEND sends one row in which only the result is set. The result 0 alone is not enough: the
    // instance identifier in that row is null, and registration answers -1.
    ReplaceRegistration("BEGIN RES_RESULT = 0; SUSPEND; END");
    EXPECT_EQ(-1, app.Init());
    EXPECT_EQ(-1, app.registration);
    EXPECT_EQ("", app.ClientID());
    EXPECT_FALSE(app.RegisteredInstance().IsValid());
    // The cache answers this request with a parameter object that reports IsNull, so the check is
    // on the object and not on a null pointer.
    EXPECT_TRUE(app.GetParamFromCache("POWER_STATE", 9, false)->IsNull()) << "no power state without an instance";
}

TEST_F(BrokenRegistration, ARegistrationWithoutAnswerKeepsTheClientIdentifier)
{
    // Leaving without SUSPEND sends no row at all. Registration reports this as -4, apart from the
    // -1 for a row without an identifier, while Init answers -1 in both cases.
    ReplaceRegistration("BEGIN EXIT; END");
    EXPECT_EQ(-1, app.Init());
    EXPECT_EQ(-4, app.registration);
    EXPECT_EQ("", app.ClientID());
}

TEST_F(DBApplicationTest, TheManagersServiceAnswersTheDisplaysQueries)
{
    ASSERT_EQ(0, app.Init());
    // The manager is also a module of the application under this name, which is what makes the
    // name clash in the next test possible.
    ASSERT_EQ(app.DBManager(), app.GetModuleByName("DBManager1"));
    // 17 is drawn twice and 0 once, so the expected results can show both the order of the draws
    // and how often each number came.
    for (int number : {17, 0, 17})
        probe.Execute("INSERT INTO GAMES (GAME_ID, RNG_ID, WIN_NUMBER, OPENED) VALUES (NEXT VALUE FOR GEN_GAME_ID, "
                      "'RNG_1', " + std::to_string(number) + ", CURRENT_TIMESTAMP)");
    std::vector<int> numbers, games, hotCold;
    // ExecuteSync returns after the task has run, so the lambda may fill the local vectors by
    // reference. The extra parentheses around the call are needed because the macro would
    // otherwise split its argument at the comma between the template arguments.
    EXPECT_TRUE((app.DBManager()->ExecuteSync<TRouletteBaseDBSrv, void>(
        [&](TRouletteBaseDBSrv* db, IBPP::Statement&, IBPP::Transaction&) {
            db->LoadWinNums(30, "RNG_1", numbers, games);
            db->LoadHotCold(200, "RNG_1", hotCold, false);
        },
        TTaskOptions::OwnTransaction())));
    EXPECT_EQ((std::vector<int>{17, 0, 17}), numbers);
    // 37 stands for the numbers 0 to 36, so numbers that were never drawn are listed as well.
    ASSERT_EQ(37u, hotCold.size()) << "every number of the wheel";
    // The list ends with the numbers drawn most often: 0 with one draw, then 17 with two.
    EXPECT_EQ((std::vector<int>{0, 17}), std::vector<int>(hotCold.end() - 2, hotCold.end()));
}

TEST_F(DBApplicationTest, AManagerTheApplicationRefusesIsNotKept)
{
    // This module takes the manager's name first, so the application turns the real manager away.
    // InitDB then has to report -1 and leave DBManager null, and the later registration, having no
    // manager, has to fail with a negative result instead of using one.
    TestModule* other = new TestModule();
    ASSERT_EQ(0, other->Init(&app, "DBManager1", nullptr, 100));
    EXPECT_EQ(-1, app.InitDB<TRouletteBaseDBSrv>(database.Path()));
    EXPECT_EQ(nullptr, app.DBManager());
    EXPECT_EQ(other, app.GetModuleByName("DBManager1"));
    EXPECT_LT(app.RegisterWithDB("BILLBOARD", {}), 0);
}

TEST_F(DBApplicationTest, TheStatusFollowsThePowerState)
{
    PreviousCleanRun();
    ASSERT_EQ(0, app.Init());
    // A step is asked again until it answers true, and only then does the next one start. The
    // stores are not finished when the parameter changes, so their effect has to be awaited and
    // not checked straight away.
    app.steps.Add("online after start-up", [&] { return Status() == "ONLINE"; });
    app.steps.Add("power state stored", [&] { return Stored("BILLBOARD_1", "POWER_STATE") == "POWER_ON"; });
    // OnceThen does its first part a single time and then repeats only the check. In a plain step
    // the parameter would be set again on every poll. STANDBY stands for any value other than
    // POWER_ON, and all of them mean OFFLINE.
    app.steps.Add("any other state", OnceThen([&] { app.SetParam("POWER_STATE", "STANDBY"); },
                                              [&] { return Status() == "OFFLINE"; }));
    app.steps.Add("on again", OnceThen([&] { app.SetParam("POWER_STATE", "POWER_ON"); },
                                       [&] { return Status() == "ONLINE"; }));
    app.Run();
    EXPECT_EQ("", app.steps.Failure());
    EXPECT_EQ("OFFLINE", Status());
    EXPECT_EQ("APP_QUIT", Stored("BILLBOARD_1", "POWER_STATE"));
    // An ordinary end runs no command on the machine; only the remote RESTART and SHUTDOWN below
    // do.
    EXPECT_TRUE(recorder.Lines().empty());
}

TEST_F(DBApplicationTest, AGracefulEndRecordsTheQuitWhileTheWorkerRunsAndNothingWaitsAfterwards)
{
    PreviousCleanRun();
    ASSERT_EQ(0, app.Init());
    // The callbacks write these variables while Run is active, so they are declared before it. The
    // starting values are wrong on purpose: if onCanExit were never called, connectedAtExit would
    // stay true and lateStore would stay at -1, and the checks at the end would fail.
    std::string statusAtShutdown, statusAtExit, stateAtExit;
    bool connectedAtExit = true;
    std::chrono::milliseconds lateStore{-1};
    app.onStateChanged = [&](State state) {
        if (state == State::APP_SHUTTING_DOWN)
            statusAtShutdown = Status();
    };
    app.onCanExit = [&] {
        // Every module has closed: the database worker is gone.
        connectedAtExit = app.DBManager()->Connected();
        statusAtExit = Status();
        stateAtExit = Stored("BILLBOARD_1", "POWER_STATE");
        auto before = std::chrono::steady_clock::now();
        TAppParam* power = app.GetParam("POWER_STATE", 9);
        // Both calls want to wait for a database task, but no worker is left to run one. If they
        // waited for an answer, the end of the program would hang here, which is why the time is
        // measured.
        power->SetValue("POWER_ON"); // the listener's synchronous status task
        power->Save(TAppParam::SYNC);
        lateStore = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
        return true;
    };
    app.steps.Add("online", [&] { return Status() == "ONLINE"; });
    app.steps.Add("graceful end", [&] {
        // The second argument asks for the graceful way out, which passes through
        // APP_SHUTTING_DOWN. Answering true afterwards keeps the step from being repeated.
        app.terminate(kivra_sdl2::DEFAULT, true);
        return true;
    });
    app.Run();
    EXPECT_EQ("", app.steps.Failure());
    EXPECT_EQ("OFFLINE", statusAtShutdown) << "written on entering the shut-down";
    EXPECT_FALSE(connectedAtExit);
    EXPECT_EQ("OFFLINE", statusAtExit);
    EXPECT_EQ("APP_QUIT", stateAtExit);
    EXPECT_GE(lateStore.count(), 0);
    EXPECT_LT(lateStore.count(), 500) << "stores after the worker stopped return at once";
    // The late POWER_ON from onCanExit would have written ONLINE, so OFFLINE shows that it never
    // reached the table.
    EXPECT_EQ("OFFLINE", Status());
}

TEST_F(DBApplicationTest, ParametersAreReadStoredAndDeletedInTheirDomains)
{
    ASSERT_EQ(0, app.Init());
    // The row is written after Init, so GetParam has to fetch it from the database. It belongs to
    // the group BILLBOARD, not to BILLBOARD_1.
    Store("BILLBOARD", "BRIGHTNESS", "80");
    EXPECT_EQ("80", app.GetParam("BRIGHTNESS", 15)->AsString()) << "read through the group domain";

    app.steps.Add("a batch with one read-only parameter", [&] {
        app.SetParam("VOLUME", "7", PARAM_MINE, "Volume", "Sound volume");
        // The value is set before the parameter becomes read-only, so SetParam itself succeeds and
        // the refusal comes when the batch is stored. The parameters before and after it must be
        // stored all the same.
        app.SetParam("LOCKED", "1")->SetReadOnly(true);
        app.SetParam("HALL_NAME", "Hall 3", PARAM_GLOBAL);
        return true;
    });
    std::string caption;
    app.steps.Add("stored", [&] {
        if (Stored("BILLBOARD_1", "VOLUME") != "7" || Stored("GLOBAL", "HALL_NAME") != "Hall 3")
            return false;
        // The caption is read here because a later step deletes the row; it can only be compared
        // after Run.
        caption = Text("SELECT ATTR_CAPTION FROM CONFIGURATION WHERE CLIENT_IP = 'BILLBOARD_1' AND ATTR_NAME = 'VOLUME'");
        return true;
    });
    app.steps.Add("the refused one is logged", [&] {
        return probe.Count("SELECT COUNT(*) FROM LOG WHERE LOG_MESSAGE = "
                           "'Could not save parameter LOCKED: Parameter is read only!' AND LOG_TYPE = 4") == 1;
    });
    app.steps.Add("a synchronous store is there when it returns", [&] {
        TAppParam* volume = app.GetParam("VOLUME", 9);
        volume->SetValue("9");
        // SYNC makes Save wait for the store. DONT_LOG_CHANGE keeps this value out of
        // CONFIGURATION_LOG, which the last check of the test relies on.
        volume->Save(TAppParam::SYNC | TAppParam::DONT_LOG_CHANGE);
        return Stored("BILLBOARD_1", "VOLUME") == "9";
    });
    app.steps.Add("deleted", [&] {
        app.DeleteParam("VOLUME", 9);
        return Stored("BILLBOARD_1", "VOLUME") == "<none>";
    });
    app.Run();
    EXPECT_EQ("", app.steps.Failure());
    EXPECT_EQ(0, probe.Count("SELECT COUNT(*) FROM CONFIGURATION WHERE ATTR_NAME = 'LOCKED'"));
    EXPECT_EQ("Volume", caption);
    // The change log keeps its entry although the parameter itself has been deleted by now, and it
    // names the instance that made the change.
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM CONFIGURATION_LOG WHERE ATTR_NAME = 'VOLUME' AND NEW_VALUE = '7' "
                             "AND CHANGED_BY = 'BILLBOARD_1'"));
    EXPECT_EQ(0, probe.Count("SELECT COUNT(*) FROM CONFIGURATION_LOG WHERE ATTR_NAME = 'VOLUME' AND NEW_VALUE = '9'"))
        << "stored without change log";
}

TEST_F(DBApplicationTest, LogLinesAreStoredWithoutDateAndPrefix)
{
    ASSERT_EQ(0, app.Init());
    struct Case
    {
        kivra_sdl2::TLogType level;
        const char* text;
        bool stored;
    };
    // The last hexadecimal digit of the level decides: 0x203 ends in 3 and 0x10005 in 5, and both
    // are stored, while 0x100 ends in 0 and 0x208 and 0x10008 in 8, and those are left out. A 9 is
    // stored again, so this is not a simple upper limit.
    const Case cases[] = {
        {0x100, "category, plain level", false}, {0x208, "level eight", false},
        {0x203, "info line", true},              {1, "level one", true},
        {4, "warn line", true},                  {6, "debug error", true},
        {7, "critical line", true},              {9, "no prefix at all", true},
        {0x10005, "user level", true},           {0x10008, "user level eight", false},
        {3, "it's quoted", true},
    };
    app.steps.Add("write", [&] {
        for (const Case& c : cases)
            app.WriteLog(c.level, 42, "%s", c.text);
        // Written last, this line marks the end of the batch. Once it is in the table the earlier
        // lines have had their turn, and only then does a count of 0 mean "left out" and not "not
        // there yet".
        app.WriteLog(3, 0, "%s", "last line");
        return true;
    });
    app.steps.Add("stored", [&] { return probe.Count("SELECT COUNT(*) FROM LOG WHERE LOG_MESSAGE = 'last line'") == 1; });
    app.Run();
    ASSERT_EQ("", app.steps.Failure());
    for (const Case& c : cases)
    {
        std::string text = c.text;
        // Only the query needs the doubled quote, "it''s quoted"; the logger was given the plain
        // text.
        MyUtils::StringReplace(text, "'", "''");
        // The column keeps the whole level with its category, so 0x203 is looked up as 515 and not
        // as 3.
        EXPECT_EQ(c.stored ? 1 : 0,
                  probe.Count("SELECT COUNT(*) FROM LOG WHERE LOG_MESSAGE = '" + text + "' AND CLIENT_IP = 'BILLBOARD_1' "
                              "AND GAME_ID = 42 AND LOG_TYPE = " + std::to_string(c.level)))
            << c.text;
    }
}

TEST_F(DBApplicationTest, CommandsArriveThroughEventsAndRunOnceOnTheMainThread)
{
    ASSERT_EQ(0, app.Init());
    Store("BILLBOARD_1", "JACKPOT_NAME", "Gold");
    // Reading the value once puts Gold into the application's cache, so the later Silver has to
    // arrive through the refresh command.
    EXPECT_EQ("Gold", app.GetParam("JACKPOT_NAME", 9)->AsString());
    std::vector<std::string> actions;
    // The endless kind stays registered after it has run, which the test needs because two
    // commands trigger the same action.
    app.AddActionListener("StartTouchCalibration",
                          new kivra_sdl2::TahLambda([&](std::string name, void*) { actions.push_back(name); },
                                                    kivra_sdl2::TActionHandler::ahtExecuteEndless),
                          kivra_sdl2::ACTION_NORMAL);

    // Commands already waiting are handled at the start. Queueing only after that makes sure the
    // ones below come in through events.
    app.steps.Add("powered up", [&] { return app.powerUpCommandsDone; });
    // The first four must be skipped: an unlogged sender, the instance's own message, another
    // instance and another group. The one that counts is queued last, so when it has run the
    // others were already in the queue and would have shown up.
    app.steps.Add("own identifier", OnceThen(
                                        [&] {
                                            Queue("NOCHANGELOG", "BILLBOARD_1", "UNLOGGED");
                                            Queue("BILLBOARD_1", "GLOBAL", "FROM_MYSELF");
                                            Queue("ADMIN", "BILLBOARD_2", "FOR_ANOTHER");
                                            Queue("ADMIN", "PANEL", "FOR_ANOTHER_GROUP");
                                            Queue("ADMIN", "BILLBOARD_1", "START_TOUCHCALIBRATION");
                                        },
                                        [&] { return app.CommandNames().size() == 1; }));
    // The new value is stored before the command is queued, because the command may be fetched at
    // once and has to find Silver.
    app.steps.Add("own parameter refreshed", OnceThen(
                                                 [&] {
                                                     Store("BILLBOARD_1", "JACKPOT_NAME", "Silver");
                                                     Queue("ADMIN", "BILLBOARD_1", "REFRESH_PARAMETER", "JACKPOT_NAME");
                                                 },
                                                 [&] { return app.GetParam("JACKPOT_NAME", 9)->AsString() == "Silver"; }));
    app.steps.Add("group", OnceThen([&] { Queue("ADMIN", "BILLBOARD", "START_TOUCHCALIBRATION"); },
                                    [&] { return actions.size() == 2; }));
    app.steps.Add("global", OnceThen(
                                [&] {
                                    Store("GLOBAL", "NEW_SETTING", "on");
                                    Queue("ADMIN", "GLOBAL", "NEW_PARAMETER", "NEW_SETTING");
                                },
                                [&] { return app.CommandNames().size() == 4; }));
    app.Run();
    ASSERT_EQ("", app.steps.Failure());
    EXPECT_EQ((std::vector<std::string>{"START_TOUCHCALIBRATION", "REFRESH_PARAMETER", "START_TOUCHCALIBRATION",
                                        "NEW_PARAMETER"}),
              app.CommandNames());
    for (const auto& command : app.commands)
        EXPECT_TRUE(command.onMainThread) << command.name;
    // Nothing in this test reads NEW_SETTING beforehand, so it can only be in the cache because
    // the command loaded it.
    EXPECT_FALSE(app.GetExactParamFromCache("GLOBAL", "NEW_SETTING", 2, false)->IsNull());
    EXPECT_EQ((std::vector<std::string>{"StartTouchCalibration", "StartTouchCalibration"}), actions);
    EXPECT_NE("<none>", Stored("BILLBOARD_1", "LAST_DB_COMMAND"));
}

// One remote command, the power state the instance is in when it arrives, and the way the program
// is expected to end.
struct EndCase
{
    const char* command;
    const char* powerState;
    kivra_sdl2::ETerminateType type;
};

// GoogleTest finds this function through the namespace of EndCase and uses it in its messages;
// without it the case would be printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.command << " while " << c.powerState;
}

// The fixture is an ordinary one, so the parameter interface is added beside it to make TEST_P
// usable.
class RemoteEnd : public DBApplicationTest, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(RemoteEnd, EndsAtOnceAfterRecordingTheQuit)
{
    // This GetParam belongs to GoogleTest and returns the case; the application's own function is
    // called as app.GetParam.
    const EndCase& c = GetParam();
    PreviousCleanRun();
    ASSERT_EQ(0, app.Init());
    std::string statusAtEnd, stateAtEnd;
    app.onStateChanged = [&](State state) {
        if (state == State::APP_TERMINATE)
        {
            statusAtEnd = Status();
            stateAtEnd = Stored("BILLBOARD_1", "POWER_STATE");
        }
    };
    app.steps.Add("online", [&] { return Status() == "ONLINE"; });
    // The third case expects POWER_ON to be still stored at the end, so this value has to come
    // from this run before the command is sent.
    app.steps.Add("stored", [&] { return Stored("BILLBOARD_1", "POWER_STATE") == "POWER_ON"; });
    app.steps.Add("command queued", [&] {
        // The value is set without Save. The listener writes the status OFFLINE, but the stored
        // power state stays at POWER_ON, and the last check tells the two apart by that.
        if (std::string(c.powerState) != "POWER_ON")
            app.GetParam("POWER_STATE", 9)->SetValue(c.powerState);
        Queue("ADMIN", "BILLBOARD_1", c.command);
        return true;
    });
    // This step never finishes, so the program cannot end because its steps ran out; only the
    // command can end it.
    app.steps.Add("ended by the command", [] { return false; });
    app.Run();
    EXPECT_EQ("", app.steps.Failure());
    EXPECT_EQ(c.type, app.GetTerminationType());
    EXPECT_EQ(std::vector<std::string>{c.command}, app.CommandNames());
    const std::string machineCommand = c.type == kivra_sdl2::RESTART ? "restart-the-machine" : "shut-the-machine-down";
    EXPECT_EQ((std::vector<std::string>{"background 2 " + machineCommand, "run " + machineCommand}), recorder.Lines());
    if (std::string(c.powerState) == "POWER_ON")
    {
        EXPECT_EQ("OFFLINE", statusAtEnd) << "recorded before the end";
        EXPECT_EQ("APP_QUIT", stateAtEnd);
    }
    else
    {
        EXPECT_EQ("OFFLINE", statusAtEnd) << "the listener of the changed state";
        EXPECT_EQ("POWER_ON", stateAtEnd) << "nothing stored when the state was not POWER_ON";
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, RemoteEnd,
                         ::testing::Values(EndCase{"RESTART", "POWER_ON", kivra_sdl2::RESTART},
                                           EndCase{"SHUTDOWN", "POWER_ON", kivra_sdl2::SHUTDOWN},
                                           EndCase{"RESTART", "MAINTENANCE", kivra_sdl2::RESTART}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores. RESTART occurs twice, so the power state is added:
                             // RESTART_POWER_ON and RESTART_MAINTENANCE.
                             return std::string(info.param.command) + "_" + info.param.powerState;
                         });

TEST_F(DBApplicationTest, PowerReportsSwitchForcedWritesOnTheMainThread)
{
    ASSERT_EQ(0, app.Init());
    // The server's own monitoring table is asked, so the check sees the real setting of the
    // database. The fallback -1 matches neither 0 nor 1.
    auto forcedWrites = [&] { return probe.Value<int32_t>("SELECT MON$FORCED_WRITES FROM MON$DATABASE", -1); };
    std::vector<std::pair<std::string, bool>> changes;
    TAppParam* mode = app.GetParam("DB_ACCESS_MODE", 3);
    // The thread is noted at the moment of the change, since it cannot be found out later.
    // Notifications that do not concern the value are ignored, because the checks below count on
    // positions in the list.
    mode->AddListener([&](TAppParam* param, int flags) {
        if (flags & ParamChangeListener::VALUE)
            changes.emplace_back(param->AsString(), app.IsInMainThread());
    });

    // Access mode 0 goes with forced writes on; the modes 1 and 2 used below go with forced writes
    // off.
    app.steps.Add("forced writes follow the access mode 0", [&] { return forcedWrites() == 1; });
    app.steps.Add("access mode 2", OnceThen([&] { app.SetParam("DB_ACCESS_MODE", "2", PARAM_GLOBAL); },
                                            [&] { return forcedWrites() == 0 && Stored("GLOBAL", "DB_ACCESS_MODE") == "2"; }));
    app.steps.Add("power failure by signal", OnceThen([] { raise(SIGUSR1); }, [&] { return forcedWrites() == 1; }));
    // The report comes from a foreign thread, yet the parameter has to change on the main thread.
    // The mode goes back to the 2 it had before the failure, not to a fixed value.
    app.steps.Add("power restored from another thread",
                  OnceThen([&] { std::thread([&] { app.OnPowerOK(); }).join(); },
                           [&] { return forcedWrites() == 0 && mode->AsString() == "2"; }));
    app.steps.Add("remote switch on",
                  OnceThen([&] { Queue("ADMIN", "BILLBOARD_1", "ENABLE_FORCED_WRITE_DB"); },
                           [&] { return forcedWrites() == 1 && Stored("GLOBAL", "DB_ACCESS_MODE") == "0"; }));
    // Switching off remotely stores mode 1, even though mode 2 was in use before the remote switch
    // on.
    app.steps.Add("remote switch off",
                  OnceThen([&] { Queue("ADMIN", "BILLBOARD_1", "DISABLE_FORCED_WRITE_DB"); },
                           [&] { return forcedWrites() == 0 && Stored("GLOBAL", "DB_ACCESS_MODE") == "1"; }));
    app.Run();
    EXPECT_EQ("", app.steps.Failure());
    // The steps give at least five changes: 2, 0, 2, 0 and 1. The assertion also protects the
    // indexed reads that follow.
    ASSERT_GE(changes.size(), 5u);
    EXPECT_EQ("0", changes[1].first) << "power failure";
    EXPECT_EQ("2", changes[2].first) << "power restored";
    for (const auto& change : changes)
        EXPECT_TRUE(change.second) << change.first;
}

TEST_F(DBApplicationTest, FunctionKeysFollowTheStoredSwitchWhenRunningBegins)
{
    // The switch is in the table before Init, yet the keys still work right after Init; it takes
    // effect only once the program is running.
    Store("GLOBAL", "DISABLE_FUNCTION_KEYS", "1");
    ASSERT_EQ(0, app.Init());
    EXPECT_FALSE(app.FunctionKeysDisabled());
    // Read with the commands waiting at the start, when the graphics are up.
    app.steps.Add("running", [&] { return app.status() == State::APP_RUNNING && app.powerUpCommandsDone; });
    app.Run();
    EXPECT_TRUE(app.FunctionKeysDisabled());
}

} // namespace
