// Command files in a whole program: a database application registered as BILLBOARD_1 with a screen
// module, the command-file module on top, and the machine commands going to the recorder.
#include "../db/DBApplicationFixture.h"
#include "TFileCmdSrv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The module with a short pause between the passes of its thread.
class QuickCommandModule : public TFileCmdSrv {
public:
    QuickCommandModule() { mScanIntervalMs = 50; }
};

class FileCommandProgramTest : public kivra_test::DBApplicationTest {
protected:
    // Starts the program, drops the command file and runs the program until it ends.
    void RunWithCommandFile(const std::string& content)
    {
        ASSERT_EQ(app.Init(), 0);
        app.SetParam("OldGamesDir", old.Path().string(), PARAM_CACHE);
        auto* module = new QuickCommandModule();
        static int marker = 1;
        ASSERT_EQ(module->Init(&app, "FileCommandService1", &marker, -1), 0);
        fs::create_directory(old / "CMD");
        std::ofstream(old / "CMD/command") << content;
        app.steps.Add("the command file ends the program", [] { return false; });
        app.Run();
        EXPECT_EQ(app.steps.Failure(), "");
        EXPECT_FALSE(fs::exists(old / "CMD/command"));
    }

    bool RecordedRestart()
    {
        std::vector<std::string> lines = recorder.Lines();
        return std::find(lines.begin(), lines.end(), "background 2 restart-the-machine") != lines.end() &&
               std::find(lines.begin(), lines.end(), "run restart-the-machine") != lines.end();
    }

    TempDir old;
};

TEST_F(FileCommandProgramTest, RestartEndsTheProgramWithTheRestartCommand)
{
    RunWithCommandFile("  restart  \n");
    EXPECT_EQ(app.GetTerminationType(), kivra_sdl2::RESTART);
    EXPECT_TRUE(RecordedRestart());
    // The registration stays.
    EXPECT_EQ(Text("SELECT CAST(COUNT(*) AS VARCHAR(10)) FROM INSTANCES WHERE INSTANCE_TYPE = 'PLATFORM'"), "0");
    EXPECT_EQ(Text("SELECT INSTANCE_MAC_ADDRESS FROM INSTANCES WHERE INSTANCE_ID = 'BILLBOARD_1'"),
              "02:00:00:00:00:01");
}

TEST_F(FileCommandProgramTest, ForgetRegistersTheOwnNumberAsAnEmptyPlatformAndRestarts)
{
    RunWithCommandFile("Forget\r\n");
    EXPECT_EQ(app.GetTerminationType(), kivra_sdl2::RESTART);
    EXPECT_TRUE(RecordedRestart());
    EXPECT_EQ(Text("SELECT CAST(INSTANCE_TYPE_NUMBER AS VARCHAR(10)) FROM INSTANCES WHERE INSTANCE_ID = 'PLATFORM_1'"), "1");
    EXPECT_EQ(Text("SELECT INSTANCE_MAC_ADDRESS FROM INSTANCES WHERE INSTANCE_ID = 'PLATFORM_1'"), "<none>");
    EXPECT_EQ(Text("SELECT CAST(INSTANCE_LISTEN_PORT AS VARCHAR(10)) FROM INSTANCES WHERE INSTANCE_ID = 'PLATFORM_1'"), "<none>");
    EXPECT_EQ(Text("SELECT INSTANCE_SUPPORTED_FEATURES FROM INSTANCES WHERE INSTANCE_ID = 'PLATFORM_1'"), "<none>");
}

}  // namespace
