// The rotavista program told to quit while it starts: at every step of its start it ends within a
// couple of seconds of the signal, with the signal's number, and writes what a normal end writes (the
// instance OFFLINE). The steps are seen in the program's own lines, not guessed from time; the
// edition has a layout whose screen takes a while to load.

#include "RotavistaRunFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using rotavista_run::Quoted;
using rotavista_run::RotavistaRunTest;

namespace
{

using Clock = std::chrono::steady_clock;

// From the signal to the end of the process: the start's remaining steps left out, the instance marked
// OFFLINE, the modules closed, and the sanitizers' own end (their leak search over the whole heap). A
// release build ends in 1-2 s; under the sanitizers, beside the rest of the suite, 5 s were seen. A start
// that is not cut short is told apart by its own line (it reaches the main loop and prints SDL_VERSION).
const auto QUIT_BOUND = std::chrono::seconds(10);

class RotavistaQuitDuringStartTest : public RotavistaRunTest
{
protected:
    void SetUp() override
    {
        RotavistaRunTest::SetUp();
        if (HasFatalFailure())
            return;
        Setting("TERMINAL_FLAVOUR", "DRENT2");
        site.LinkArtwork("/DRENT2/OEM_SKIN2/");
    }

    // What a run that never reached its end leaves behind: the instance ONLINE and powered on.
    void LeftOnlineByAnEndlessRun()
    {
        database->RunSql("UPDATE INSTANCES SET INSTANCE_STATUS = 'ONLINE' WHERE INSTANCE_ID = 'BILLBOARD_1';\n"
                         "SELECT RESULT FROM SET_PARAM('BILLBOARD_1', 'NOCHANGELOG', 'POWER_STATE', NULL, NULL, 11, "
                         "NULL, " + Quoted("POWER_ON") + ");\nCOMMIT;\n");
    }
};

TEST_F(RotavistaQuitDuringStartTest, AQuitSignalAtAnyStepEndsTheStartWithinTheBound)
{
    // A first run that is killed once it runs: registered, ONLINE, powered on.
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(program->Signal(SIGKILL));
    ASSERT_TRUE(program->WaitForExit(rotavista_run::END_TIMEOUT_MS));
    ASSERT_EQ(InstanceStatus(), "ONLINE");

    struct Case
    {
        const char* step;
        const char* line;    // the program's line that says the start reached the step
        bool registered;     // the program knows its instance when the signal comes
    };
    // Before the database has answered, the program has no instance of its own to mark; the database
    // here answers at once, so the signal may also find the program registered.
    const Case cases[] = {
        {"before the database", "Environment variables read", false},
        {"after the registration", "POWER_ON V5.1", true},
        {"while the screen loads", "Loading the screen", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        LeftOnlineByAnEndlessRun();
        program = std::make_unique<ChildProcess>(BillboardSite::Program(), std::vector<std::string>{},
                                                 Environment());
        ASSERT_TRUE(program->WaitForOutput(c.line, rotavista_run::START_TIMEOUT_MS)) << program->Output();
        const Clock::time_point signalled = Clock::now();
        ASSERT_TRUE(program->Signal(SIGTERM));
        ASSERT_TRUE(program->WaitForExit(rotavista_run::END_TIMEOUT_MS)) << program->Output();
        const auto took = Clock::now() - signalled;
        EXPECT_LT(took, QUIT_BOUND) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                    << " ms\n" << program->Output();
        EXPECT_EQ(program->ExitCode(), SIGTERM) << program->Output();
        EXPECT_EQ(program->Output().find("SDL_VERSION"), std::string::npos) << "the start went on to its end";
        const bool cutShort = program->Output().find("The start is cut short by a quit signal") != std::string::npos;
        EXPECT_TRUE(cutShort || !c.registered) << program->Output();
        if (cutShort)
        {
            EXPECT_EQ(InstanceStatus(), "OFFLINE") << program->Output();
        }
    }
    EXPECT_TRUE(site.MachineCommands().empty());
}

} // namespace
