// Settings files on the controller: the command the client sends is run here with bash on a file
// of the test, the way the controller's shell would run it, with texts chosen to break a command
// that is not quoted and escaped.

#include "WheelClientFixture.h"

#include "TempDir.h"
#include "cvclient_cmd.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace cvclientdrv;
using XmlRpc::XmlRpcValue;

namespace
{
// A file that cannot be opened reads as an empty text, so tests that care whether a file exists
// ask the file system.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is written out before a command reads the file.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Runs a command with bash in the folder; its standard output.
std::string RunBash(const TempDir& dir, const std::string& command)
{
    // The command goes into a script file so that it needs no second layer of quoting, which could
    // hide or cause a quoting error. It runs inside the folder, so a stray "touch pwned" leaves
    // its file where the tests look for it.
    const std::string script = dir / "command.sh";
    WriteFile(script, command);
    const std::string line = "cd '" + dir.Path().string() + "' && bash command.sh 2>/dev/null";
    std::string out;
    FILE* p = popen(line.c_str(), "r");
    char buffer[512];
    size_t n;
    while (p && (n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        out.append(buffer, n);
    if (p)
        pclose(p);
    return out;
}

// The reply is an array of the status, a 0 and, if given, the output. ScriptReply(0) has two
// elements while ScriptReply(0, "") has three, so a missing output and an empty one are different
// cases.
XmlRpcValue ScriptReply(int status, const char* output = nullptr)
{
    XmlRpcValue reply = IntArray({status, 0});
    if (output)
        reply[2] = XmlRpcValue(std::string(output));
    return reply;
}

// The script text of the latest RunScript call the simulator received, or an empty text if there
// was none.
std::string LastScript(TWheelSim& sim)
{
    auto calls = sim.Calls("RunScript");
    if (calls.empty())
        return "";
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_EQ(calls.back().Types, (std::vector<std::string>{"string", "string"}));
    return static_cast<std::string&>(calls.back().Params[0]);
}
} // namespace

class FileParamTest : public WheelClientTest
{
protected:
    TempDir Dir;
};

TEST_F(FileParamTest, RefusesMissingArgumentsWithoutSendingAnything)
{
    // The client is in contact first, so the refusals below come from the arguments and not from a
    // missing controller.
    StartLive();
    EXPECT_EQ(SetFileParam(nullptr, "f", "P=", "v", false, "", ""), -1);
    EXPECT_EQ(SetFileParam(H, "", "P=", "v", false, "", ""), -1);
    EXPECT_EQ(SetFileParam(H, "f", "", "v", false, "", ""), -1);
    EXPECT_EQ(SetFileParam(H, "f", "P=", "", false, "", ""), -1);
    EXPECT_EQ(GetFileParam(nullptr, "f", "P=", false, "2"), "");
    EXPECT_EQ(GetFileParam(H, "", "P=", false, "2"), "");
    EXPECT_EQ(GetFileParam(H, "f", "", false, "2"), "");
    // Gives a wrongly queued command time to go out; without it a count of 0 would prove little.
    Advance(500);
    EXPECT_EQ(Sim.CallCount("RunScript"), 0);
}

TEST_F(FileParamTest, SetFileParamReportsTheControllersOutcome)
{
    StartLive();
    struct Case
    {
        XmlRpcValue Reply;
        int Expected;
    };
    // An array too short to be a script result and a reply that is no array at all give the same
    // -4 as a script that failed with status 2.
    const Case cases[] = {{ScriptReply(0), 0}, {ScriptReply(0, ""), 0}, {ScriptReply(2, "no such file"), -4},
                          {IntArray({7}), -4}, {XmlRpcValue(std::string("?")), -4}};
    for (const Case& c : cases)
    {
        Sim.Reply("RunScript", c.Reply);
        EXPECT_EQ(Pumping([&] { return SetFileParam(H, "/etc/wheel.conf", "SPEED=", "12", false, "", ""); }),
                  c.Expected);
    }
}

TEST_F(FileParamTest, CallsWaitAtLeast3000TicksForTheController)
{
    // Out of contact the worker keeps commands queued, so the caller waits its full time.
    Sim.SetRefuse(true);
    Start();
    // Phase 71 shows that the client has noticed the lost contact before the waiting time is
    // measured.
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 71; }, 6000, 20));
    for (int call = 0; call < 2; ++call)
    {
        const uint32_t asked = Clock.Now();
        // The call blocks until the tick clock moves, and this thread moves it, so the call needs
        // a thread of its own. to_string gives both calls one result type.
        auto pending = std::async(std::launch::async, [&] {
            return call == 0 ? std::to_string(SetFileParam(H, "/etc/wheel.conf", "SPEED=", "12", false, "", ""))
                             : GetFileParam(H, "/etc/wheel.conf", "SPEED=", false, "2");
        });
        // Real time for the new thread to read its start tick before the clock jumps. At 2990
        // ticks, 10 short of the limit, the call must still be waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Clock.Set(asked + 2990);
        EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << call;
        // A call that took its start time only after the first move (a loaded machine) ends a little
        // later on the tick clock: the clock goes on until it has, and never hangs the test.
        Clock.Set(asked + 3100);
        // The first round sets the clock to 3600 ticks after the start and each further one adds
        // 500, until the call ends or the clock has reached 20100.
        for (uint32_t ticks = 3100; pending.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready &&
                                    ticks < 20000;
             ticks += 500)
            Clock.Set(asked + ticks + 500);
        ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready) << call;
        // A time-out has results of its own, distinct from the -4 of a failed script and the empty
        // text of a refused argument.
        EXPECT_EQ(pending.get(), call == 0 ? "-3" : "!timeout!");
    }
}

TEST_F(FileParamTest, SetFileParamRewritesMatchingLinesWithLiteralTexts)
{
    StartLive();
    // The name holds spaces, quotes and a command substitution. Unquoted, it would miss the file
    // or create "pwned" in the folder.
    const std::string file = Dir / "wheel conf 'x' $(touch pwned).txt";
    // Read as a pattern, "A.B[1]=" would match "A.B1=" and not the literal brackets, so even the
    // first line is found only if the name is escaped.
    WriteFile(file, "A.B[1]=old\n"
                    "A.B[1]\n"
                    "AxB[1]=dot is no wildcard\n"
                    "# A.B[1]=not at the start\n"
                    "A.B[1]=another\n");
    Sim.Reply("RunScript", ScriptReply(0));
    // For sed, the slash would end the expression, & would insert the matched text and \1 would
    // refer to a group; the rest is special to the shell.
    const std::string value = "x/y&z\\1 'q' $(touch pwned2) `id` *";
    EXPECT_EQ(Pumping([&] { return SetFileParam(H, file, "A.B[1]=", value, true, "<", "> # c"); }), 0);

    // The simulator only records the command and answers 0. The file changes here, when the
    // recorded command is run.
    RunBash(Dir, LastScript(Sim));
    const std::string line = "A.B[1]=<\"" + value + "\"> # c\n";
    // Both matching lines are replaced up to their end, so "old" and "another" are gone, and the
    // other lines keep their place and text.
    EXPECT_EQ(ReadFile(file), line + "A.B[1]\nAxB[1]=dot is no wildcard\n# A.B[1]=not at the start\n" + line);
    EXPECT_FALSE(std::filesystem::exists(file + "_TMP"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "pwned2"));
}

TEST_F(FileParamTest, SetFileParamKeepsTheFileWhenItCannotBeRead)
{
    StartLive();
    Sim.Reply("RunScript", ScriptReply(0));
    // The 0 is the simulator's prepared answer and says nothing about the file, which does not
    // exist.
    EXPECT_EQ(Pumping([&] { return SetFileParam(H, Dir / "missing.conf", "K=", "1", false, "", ""); }), 0);
    RunBash(Dir, LastScript(Sim) + "\necho status=$?");
    // Running the command must neither create the settings file nor leave its temporary copy
    // behind.
    EXPECT_FALSE(std::filesystem::exists(Dir / "missing.conf"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "missing.conf_TMP"));
}

TEST_F(FileParamTest, GetFileParamReadsTheFieldsAsLiteralWords)
{
    StartLive();
    const std::string file = Dir / "it's a file.conf";
    WriteFile(file, "NAME=\"va  lue * [x]\" tail\n"
                    "SPEED=12=13\n"
                    "OTHER=zz\n");
    struct Case
    {
        const char* Param;
        bool IsString;
        // Fields are counted between equals signs: in SPEED=12=13 field 2 is "12" and fields 2-3
        // are "12=13".
        const char* Fields;
        const char* Expected;
    };
    // The two spaces in "va  lue" come out as one, while * and [x] are not expanded to file names.
    // For a string the quotes and the tail after them are dropped. "E=" finds the NAME line, so
    // the name is looked for anywhere in a line and not only at its start.
    const Case cases[] = {{"NAME=", true, "2", "va lue * [x]"},
                          {"SPEED=", false, "2", "12"},
                          {"SPEED=", false, "2-3", "12=13"},
                          {"$(touch pwned)", false, "1", ""},
                          {"E=", false, "2", "\"va lue * [x]\" tail"}};
    for (const Case& c : cases)
    {
        Sim.Reply("RunScript", ScriptReply(0, "from controller"));
        // The client passes on whatever output the controller reports. What the command itself
        // prints is checked separately, by running it on the real file.
        EXPECT_EQ(Pumping([&] { return GetFileParam(H, file, c.Param, c.IsString, c.Fields); }), "from controller");
        EXPECT_EQ(RunBash(Dir, LastScript(Sim)), c.Expected) << c.Param << " " << c.Fields;
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "pwned"));
}
