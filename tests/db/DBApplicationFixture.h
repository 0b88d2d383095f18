#pragma once
// A database application for tests, connected to a fresh test database and registered as the
// instance BILLBOARD_1, whose main loop works through a list of steps and ends by itself. The
// machine commands of its end go to a recorder.

#include "CommandRecorder.h"
#include "GameDBTask.h"
#include "StandInFrame.h"
#include "TAppGuiModule.h"
#include "TDBApplication.h"
#include "TRouletteBaseDBSrv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kivra_test
{

// Checks that the main loop works through in order, one check per pass; the program ends when the
// last one holds or a check did not hold in time (it then names itself in Failure()). The waits are
// for real outside parties (the database server's events), not for the program's own timing.
class Steps
{
public:
    void Add(const std::string& name, std::function<bool()> check)
    {
        mList.emplace_back(name, std::move(check));
    }

    // True when the program should end now.
    bool Advance()
    {
        const auto now = std::chrono::steady_clock::now();
        if (mNext == 0 && mStarted == std::chrono::steady_clock::time_point())
            mStarted = now;
        while (mNext < mList.size())
        {
            if (!mList[mNext].second())
            {
                if (now - mStarted > std::chrono::seconds(20))
                {
                    mFailure = mList[mNext].first;
                    return true;
                }
                return false;
            }
            ++mNext;
            mStarted = now;
        }
        return true;
    }

    const std::string& Failure() const { return mFailure; }

private:
    std::vector<std::pair<std::string, std::function<bool()>>> mList;
    size_t mNext = 0;
    std::chrono::steady_clock::time_point mStarted;
    std::string mFailure;
};

// A step that does something once and then waits for its check to hold.
inline std::function<bool()> OnceThen(std::function<void()> action, std::function<bool()> check)
{
    auto done = std::make_shared<bool>(false);
    return [=] {
        if (!*done)
        {
            *done = true;
            action();
        }
        return check();
    };
}

// A screen module without a window: the draw thread loads it, and the program ends the way a
// program with a screen does (the restart or shutdown command at the end of the draw thread).
class HeadlessScreen : public kivra_sdl2::TAppGuiModule
{
public:
    int Load(void*) override { return 0; }
};

class TestDBApplication : public TDBApplication
{
public:
    struct RanCommand
    {
        std::string name;
        bool onMainThread;
    };

    TestDBApplication(const TestDatabase& database, const TempDir& dir) : mDatabase(database), mDir(dir)
    {
        // Runs after the application's own "PowerUP" handler: the mark is queued behind the batch of
        // commands that it fetched.
        AddActionListener("PowerUP",
                          new kivra_sdl2::TahLambda(
                              [this](std::string, void*) { Defer([this] { powerUpCommandsDone = true; }, true); },
                              kivra_sdl2::TActionHandler::ahtExecuteEndless),
                          kivra_sdl2::ACTION_NORMAL);
    }
    ~TestDBApplication() override { StopDrawThread(); }

    int Init() override
    {
        TLogManager::Init(mDir / "app.log");
        if (!workingDir.empty())
            SetParam("WorkingDir", workingDir, PARAM_CACHE);
        SetParam("DBServer", dbServer.empty() ? mDatabase.Host() : dbServer, PARAM_CACHE);
        SetParam("DBUser", CredentialSetting(mDatabase.User()), PARAM_CACHE);
        SetParam("DBPass", CredentialSetting(mDatabase.Password()), PARAM_CACHE);
        SetParam("MACAddress", "02:00:00:00:00:01", PARAM_CACHE);
        SetParam("realClientIP", "127.0.0.1", PARAM_CACHE);
        SetParam("ClientPort", "6600", PARAM_CACHE);
        SetParam("ClientSSHPort", "22", PARAM_CACHE);
        SetParam("SHELL_CMD_RESTART", "restart-the-machine", PARAM_CACHE);
        SetParam("SHELL_CMD_SHUTDOWN", "shut-the-machine-down", PARAM_CACHE);
        if (InitDB<TRouletteBaseDBSrv>(mDatabase.Path()) != 0)
            return -1;
        registration = RegisterWithDB("BILLBOARD", {"REMOTE_CONTROL"});
        if (registration < 0)
            return -1;
        SetGUI<HeadlessScreen>(nullptr);
        return LoadGUI(nullptr);
    }

    // What the program's start-up and its graphics set-up do for the database application.
    void Startup() override { SetParam("POWER_STATE", "POWER_ON"); }
    bool SetupGraphics() override
    {
        GenerateAction("PowerUP", nullptr, kivra_sdl2::ACTION_ANY);
        return true;
    }

    // The steps end the program at once; a step that starts a graceful end is the last one.
    int RunOnce() override
    {
        if (!shuttingDown() && steps.Advance() && !shuttingDown())
            terminate(kivra_sdl2::DEFAULT, false);
        return 0;
    }

    bool FunctionKeysDisabled() const { return mDisableFunctionKeys; }
    // Log rows kept for the database, not yet written.
    size_t KeptLogRows() const { return mLogBacklog.Size(); }

    int DrawOnce() override { return StandInFrame(*this); }

    bool OnDBCommand(const DBCommand& command, const std::string& callerID) override
    {
        commands.push_back({command.Command, IsInMainThread()});
        return TDBApplication::OnDBCommand(command, callerID);
    }

    void OnAppStateChanged(ApplicationState state) override
    {
        TDBApplication::OnAppStateChanged(state);
        if (onStateChanged)
            onStateChanged(state);
    }

    bool CanExit() const override { return onCanExit ? onCanExit() : true; }

    std::vector<std::string> CommandNames() const
    {
        std::vector<std::string> names;
        for (const RanCommand& command : commands)
            names.push_back(command.name);
        return names;
    }

    Steps steps;
    // Where the database is reached, when not the test database's own server (a fault proxy).
    std::string dbServer;
    // The working folder ("WorkingDir"), where the log rows kept at the end go; none when empty.
    std::string workingDir;
    bool powerUpCommandsDone = false;
    int registration = -100;
    std::vector<RanCommand> commands;
    std::function<void(ApplicationState)> onStateChanged;
    std::function<bool()> onCanExit;

private:
    const TestDatabase& mDatabase;
    const TempDir& mDir;
};

// The texts of the database log's rows that contain the text, in the order they were written.
inline std::vector<std::string> LogRowsContaining(DatabaseProbe& probe, const std::string& containing)
{
    std::vector<std::string> rows;
    probe.Run("SELECT LOG_MESSAGE FROM LOG WHERE LOG_MESSAGE CONTAINING '" + containing + "' ORDER BY LOG_ID",
              [&](IBPP::Statement& st) {
                  while (st->Fetch())
                  {
                      std::string text;
                      st->Get(1, text);
                      rows.push_back(text);
                  }
              });
    return rows;
}

// An end that asks for nothing runs no machine command in these tests.
struct NoRebootOnExit
{
    NoRebootOnExit() { setenv("DISABLE_REBOOT_ON_EXIT", "1", 1); }
};

// One start of the program in a child process of its own, as a real start would be: `before` runs
// before Init, `script` after it, `expect` once the program has ended. The child exits 0 when the run
// went as `expect` says, 1 when not, 2 when the program did not start.
struct ChildRun
{
    std::function<void(TestDBApplication&)> before = [](TestDBApplication&) {};
    std::function<void(TestDBApplication&)> script = [](TestDBApplication&) {};
    std::function<bool(TestDBApplication&)> expect = [](TestDBApplication& app) { return app.steps.Failure().empty(); };
};

[[noreturn]] inline void StartOnce(const TestDatabase& database, const TempDir& dir, const ChildRun& run)
{
    int code = 2;
    {
        TestDBApplication app(database, dir);
        run.before(app);
        if (app.Init() == 0)
        {
            run.script(app);
            app.Run();
            code = run.expect(app) ? 0 : 1;
        }
    }
    _exit(code);
}

class DBApplicationTest : public ::testing::Test
{
protected:
    // One text of the database (column 1 of the first row), "<none>" without a row or for NULL.
    std::string Text(const std::string& sql) { return probe.Value<std::string>(sql, "<none>"); }
    std::string Status(const std::string& id = "BILLBOARD_1")
    {
        return Text("SELECT INSTANCE_STATUS FROM INSTANCES WHERE INSTANCE_ID = '" + id + "'");
    }
    std::string Stored(const std::string& domain, const std::string& name)
    {
        return Text("SELECT ATTR_STRING_VALUE FROM CONFIGURATION WHERE CLIENT_IP = '" + domain +
                    "' AND ATTR_NAME = '" + name + "'");
    }
    void Store(const std::string& domain, const std::string& name, const std::string& value)
    {
        probe.Execute("UPDATE OR INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE) VALUES ('" +
                      domain + "', '" + name + "', '" + value + "') MATCHING (CLIENT_IP, ATTR_NAME)");
    }
    // Queues a command the way the installation's other programs do; its number.
    int64_t Queue(const std::string& from, const std::string& to, const std::string& name,
                  const std::string& text = "")
    {
        // A selectable procedure does its work when its row is fetched.
        EXPECT_EQ(0, probe.Value<int32_t>("SELECT RES_RESULT FROM CMD_NEW_2('" + from + "', '" + to + "', '" + name +
                                              "', NULL, " + (text.empty() ? std::string("NULL") : "'" + text + "'") +
                                              ", NULL, NULL, NULL)",
                                          -9));
        return probe.Value<int64_t>("SELECT MAX(CMD_ID) FROM COMMAND_QUEUE", -1);
    }
    // The state a clean end of an earlier run of BILLBOARD_1 leaves behind.
    void PreviousCleanRun()
    {
        probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_STATUS, "
                      "INSTANCE_MAC_ADDRESS) VALUES ('BILLBOARD_1', 'BILLBOARD', 1, 'OFFLINE', '02:00:00:00:00:01')");
        Store("BILLBOARD_1", "POWER_STATE", "APP_QUIT");
    }

    CommandRecorder recorder;
    NoRebootOnExit noRebootOnExit;
    TestDatabase database;
    DatabaseProbe probe{database};
    TempDir dir;
    TestDBApplication app{database, dir};
};

} // namespace kivra_test
