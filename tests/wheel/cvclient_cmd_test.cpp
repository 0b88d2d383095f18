// The controller's command set against the simulator: what goes on the wire (methods, parameter
// order, XML types), the queue, and how each waiting operation reads its reply.

#include "WheelClientFixture.h"

#include "InMemoryParamMan.h"
#include "TWheelSettings.h"
#include "cvclient_cmd.h"

#include <climits>

using namespace cvclientdrv;
using XmlRpc::XmlRpcValue;

namespace
{
// A parameter that is not an int becomes INT_MIN instead of being skipped. The positions stay
// aligned and a wrong type shows up as a wrong number.
std::vector<int> IntsOf(const XmlRpcValue& params)
{
    std::vector<int> out;
    for (int i = 0; i < params.size(); ++i)
        out.push_back(params[i].getType() == XmlRpcValue::TypeInt ? static_cast<int>(params[i]) : INT_MIN);
    return out;
}

// Builds the expected type list for calls whose parameters are of one type.
std::vector<std::string> Repeat(const std::string& text, size_t n)
{
    return std::vector<std::string>(n, text);
}

XmlRpcValue Texts(std::initializer_list<const char*> texts)
{
    XmlRpcValue array;
    // Makes the value an array even when no text follows. Without it Texts({}) would stay an
    // untyped value and could not stand for an empty log.
    array.setSize(0);
    int i = 0;
    for (const char* t : texts)
        array[i++] = XmlRpcValue(std::string(t));
    return array;
}
} // namespace

// Adds a wait on what the simulator has received, for commands that return to their caller before
// they are sent.
class WheelCommandTest : public WheelClientTest
{
protected:
    // Moves the clock until the simulator has received `count` calls of the method.
    void PumpUntilReceived(const std::string& method, int count = 1, uint32_t maxMs = 5000, uint32_t step = 10)
    {
        // The count is the total since the simulator started, not since this call. A method that
        // was already called earlier in a test needs a higher count, or the wait ends at once. A
        // failed assert leaves only this helper, and the test goes on.
        ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount(method) >= count; }, maxMs, step)) << method;
    }
};

// Queues the whole table first and then compares the received calls with it row by row, which
// checks order, method names, types and values together.
TEST_F(WheelCommandTest, FireAndForgetCommandsGoOutInOrderWithIntParameters)
{
    StartLive();
    struct Case
    {
        std::function<int()> Call;
        const char* Method;
        std::vector<int> Params;
    };
    // Unsigned arguments travel as signed 32-bit ints with the same bits: 0xFFFFFFFF arrives as
    // -1, 3000000000 as -1294967296 and 4000000000 as -294967296. Booleans arrive as 1 and 0.
    const std::vector<Case> cases = {
        {[&] { return GameStart(H); }, "GameStart", {}},
        {[&] { return PauseGame(H); }, "PauseSA", {}},
        {[&] { return ResumeGame(H); }, "ResumeSA", {}},
        {[&] { return RestartGame(H); }, "RestartGame", {}},
        {[&] { return ResetGame(H); }, "ResetSA", {}},
        {[&] { return OpenCylinderCover(H); }, "OpenCylinder", {}},
        {[&] { return CloseCylinderCover(H); }, "CloseCylinder", {}},
        {[&] { return StopCylinderCover(H); }, "StopCylinderDoor", {}},
        {[&] { return RaiseDrum(H); }, "RaiseDrum", {}},
        {[&] { return SetNextPhase(H, 31); }, "SetNextPhase", {31}},
        {[&] { return SetAfterGameFinishState(H, 20); }, "SetAfterGameFinishState", {20}},
        {[&] { return FinishGame(H, 37); }, "FinishGame", {37}},
        {[&] { return ReverseSync(H, -250); }, "ReverseSync", {-250}},
        {[&] { return GenerateStationEvent(H, LOGIC_DOOR_OPEN, 0xFFFFFFFFu); }, "GenerateStationEvent", {7, -1}},
        {[&] { return SetBetCreditStatus(H, true, false); }, "SetBetCreditStatus", {1, 0}},
        {[&] { return Blow(H, 3000000000u, -5); }, "StartBlow", {static_cast<int>(3000000000u), -5}},
        {[&] { return SetMotorSpeed(H, 65535, 3); }, "SetMotorSpeed", {65535, 3}},
        {[&] { return SetMotorSpeedRegister(H, 200, -1); }, "SetMotorSpeedRaw", {200, -1}},
        {[&] { return IncrementGlobalMecanicalCounter(H, 2, 4000000000u, false); }, "IncCounters",
         {2, static_cast<int>(4000000000u)}},
    };
    // A result of 0 says that the command was accepted into the queue, not that the controller has
    // run it.
    for (const Case& c : cases)
        EXPECT_EQ(c.Call(), 0) << c.Method;
    // Commands leave in the order they were queued, so once the last one has arrived the others
    // have too. The last row's method must therefore appear only once in the table.
    PumpUntilReceived(cases.back().Method);

    std::vector<TSimCall> received;
    // The worker keeps polling between commands, so the polls are left out before the comparison.
    for (const TSimCall& call : Sim.Calls())
        if (call.Method != "GetGameState")
            received.push_back(call);
    // Ends the test on a different count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(received.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(received[i].Method, cases[i].Method);
        EXPECT_EQ(received[i].Types, Repeat("i4", cases[i].Params.size())) << cases[i].Method;
        EXPECT_EQ(IntsOf(received[i].Params), cases[i].Params) << cases[i].Method;
    }
}

TEST_F(WheelCommandTest, WinValuesTravelAsTheirLow32Bits)
{
    StartLive();
    int64_t values[38];
    for (int i = 0; i < 38; ++i)
        values[i] = i;
    // 2^32 + 5 has the low half 5, and that is what arrives. The high half is lost without an
    // error being returned.
    values[5] = (int64_t(1) << 32) + 5;
    // A small negative value keeps its sign, since its low 32 bits read as an int are again -3.
    values[6] = -3;
    EXPECT_EQ(RegisterWinValues(H, nullptr), -1);
    EXPECT_EQ(RegisterWinValues(nullptr, values), -1);
    EXPECT_EQ(RegisterWinValues(H, values), 0);

    std::vector<std::array<int64_t, 38>> none;
    // An empty list is accepted but sends nothing: the simulator counts a single
    // RegisterMultipleWinValues call at the end.
    EXPECT_EQ(RegisterMultipleWinValues(H, none), 0);
    std::vector<std::array<int64_t, 38>> two(2);
    for (int i = 0; i < 38; ++i)
    {
        two[0][i] = i;
        // The high half 7 is dropped, so entry 37 arrives as 100 + 37 = 137.
        two[1][i] = (int64_t(7) << 32) + 100 + i;
    }
    EXPECT_EQ(RegisterMultipleWinValues(H, two), 0);
    // Also covers the single registration, which was queued earlier and so went out earlier.
    PumpUntilReceived("RegisterMultipleWinValues");

    auto single = Sim.Calls("RegisterWinValues");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].Types, Repeat("i4", 38));
    std::vector<int> expected;
    for (int i = 0; i < 38; ++i)
        expected.push_back(i);
    expected[5] = 5;
    expected[6] = -3;
    EXPECT_EQ(IntsOf(single[0].Params), expected);

    auto multiple = Sim.Calls("RegisterMultipleWinValues");
    ASSERT_EQ(multiple.size(), 1u);
    // The type text the simulator reports for one nested array of 38 ints: each set of win values
    // is one parameter, not 38 separate ones.
    std::string arrayOf38 = "array(i4";
    for (int i = 1; i < 38; ++i)
        arrayOf38 += ",i4";
    arrayOf38 += ")";
    EXPECT_EQ(multiple[0].Types, Repeat(arrayOf38, 2));
    EXPECT_EQ(static_cast<int>(multiple[0].Params[1][37]), 137);
}

TEST_F(WheelCommandTest, MessagesAreSentAsTextAndNeverUsedAsFormats)
{
    StartLive();
    // With extra arguments the text is a format: %d and %s are filled in and %% becomes one
    // percent sign.
    EXPECT_EQ(SendSMSError(H, "%d%% of %s", 50, "pots"), 0);
    // A ready-made string goes out as it is. Treating it as a format would read arguments that
    // were never passed, and %n would even write through one.
    EXPECT_EQ(SendSMS(H, std::string("100% %s %n")), 0);
    EXPECT_EQ(SendSMSWarnig(H, std::string("warn %x")), 0);
    // Formatted text is cut at 1023 characters, so 2000 letters arrive as 1023 and the call still
    // reports success.
    EXPECT_EQ(SendSMSInfo(H, "%s", std::string(2000, 'a').c_str()), 0);
    const char* noFormat = nullptr;
    EXPECT_EQ(SendSMSError(H, noFormat), -1);
    EXPECT_EQ(SendSMS(nullptr, std::string("x")), -1);
    PumpUntilReceived("SendSMSInfo");

    // Expects one call of the method and returns its text. at() throws when there was none, so the
    // test fails instead of reading past the end.
    auto text = [&](const char* method) {
        auto calls = Sim.Calls(method);
        EXPECT_EQ(calls.size(), 1u) << method;
        EXPECT_EQ(calls.at(0).Types, std::vector<std::string>{"string"}) << method;
        return static_cast<std::string&>(calls.at(0).Params[0]);
    };
    EXPECT_EQ(text("SendSMSError"), "50% of pots");
    EXPECT_EQ(text("SendSMS"), "100% %s %n");
    EXPECT_EQ(text("SendSMSWarning"), "warn %x");
    EXPECT_EQ(text("SendSMSInfo"), std::string(1023, 'a'));
}

TEST_F(WheelCommandTest, QueueHoldsAtMost100Commands)
{
    Start();   // the clock stands still: nothing is taken from the queue
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(GameStart(H), 0) << i;
    EXPECT_EQ(GameStart(H), -2);
    EXPECT_EQ(SetNextPhase(H, 3), -2);
    // Operations that normally wait return at once when the queue is full. They can be called here
    // without moving the clock, which would otherwise leave them blocked.
    EXPECT_EQ(ContinueGame(H, 1), -2);
    std::string out;
    EXPECT_EQ(GetParam(H, "x", out), -2);
    std::vector<TRouletteStake> stakes;
    EXPECT_EQ(GetStakes(H, stakes), -2);
    // Operations that return text have no number to give back, so a full queue is reported as a
    // marker text.
    EXPECT_EQ(PopLogHistory(H, 1000), "!Error2!");
    EXPECT_EQ(ExecuteBashScript(H, "true", 1000), "!Error2!");
    // Destroy frees the 100 commands; none of them is sent.
    Destroy(H);
    // The fixture destroys H again when the test ends, so the freed handle must not stay in it.
    H = nullptr;
    EXPECT_EQ(Sim.CallCount("GameStart"), 0);
}

TEST_F(WheelCommandTest, QueuedCommandsWaitForContactAndGoOutInOrderAfterIt)
{
    Sim.ReplyAlways("GetGameState", StateReply(22));
    Start();
    // Accepted before the first reply: being out of contact does not stop these commands from
    // being queued.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(SetNextPhase(H, i), 0);
    EXPECT_EQ(FinishGame(H, 4), 0);
    // One command per visit of the command state, with a poll between two commands.
    PumpUntilReceived("FinishGame", 1, 8000);
    EXPECT_TRUE(IsServerCommunicationOK(H));
    std::vector<int> phases;
    for (const TSimCall& call : Sim.Calls("SetNextPhase"))
        phases.push_back(static_cast<int>(call.Params[0]));
    EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Checks the order across methods, which the list of phases alone cannot show.
    EXPECT_EQ(Sim.Calls().back().Method, "FinishGame");
}

TEST_F(WheelCommandTest, FailingCommandIsTriedFiveTimes100TicksApartThenDropped)
{
    StartLive();
    // More faults than the five attempts allowed, so a sixth attempt would fail as well and be
    // counted below.
    Sim.Fault("GameStart", 10);
    ASSERT_EQ(GameStart(H), 0);
    PumpUntilReceived("GameStart");
    const uint32_t first = Clock.Now();
    PumpUntilReceived("GameStart", 5);
    // Five attempts have four pauses of 100 ticks between them, which makes 400. The upper bound
    // leaves 50 ticks for the clock's steps of 10 and the worker's own passes.
    EXPECT_GE(Clock.Now() - first, 400u);
    EXPECT_LE(Clock.Now() - first, 450u);
    // Long enough for several more retries, so a count that stays at 5 means the command is gone.
    Advance(1000);
    EXPECT_EQ(Sim.CallCount("GameStart"), 5);
    EXPECT_EQ(GamePhase(H), 22);   // polling again
}

TEST_F(WheelCommandTest, CommandToASilentControllerIsGivenUpAfter3000Ticks)
{
    StartLive();
    Sim.Silence("GameStart", 5);
    ASSERT_EQ(GameStart(H), 0);
    PumpUntilReceived("GameStart");   // returns once the first attempt has timed out
    // One jump past the 3000-tick limit. Moving there in small steps would give the worker time
    // for further attempts and change the count checked below.
    Clock.Advance(3100);
    // Taken after the jump, so a higher number proves that the worker has left the command and
    // polls again.
    const int polls = Sim.CallCount("GetGameState");
    ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") > polls; }, 1000));
    Advance(1000);
    // One attempt before the jump and one after it: the limit in ticks ends the command before its
    // five attempts are used up.
    EXPECT_EQ(Sim.CallCount("GameStart"), 2);
    EXPECT_EQ(GamePhase(H), 22);
    EXPECT_TRUE(D()->RpcCommandQueue.empty());
    EXPECT_EQ(Log.Containing("cvclient: command 'GameStart' failed.").size(), 1u);
}

TEST_F(WheelCommandTest, WaitingOperationsTakeTheirResultFromTheReply)
{
    StartLive();
    Sim.Reply("GameContinue", IntArray({5}));
    // The call blocks until the worker has the reply, and the worker needs the clock to move.
    // Calling it directly on the test's thread would stand still, so Pumping runs it on another
    // thread.
    EXPECT_EQ(Pumping([&] { return ContinueGame(H, 2); }), 5);
    EXPECT_EQ(Sim.Calls("GameContinue").at(0).Types, std::vector<std::string>{"i4"});

    Sim.Reply("IncCounters", IntArray({9}));
    // With the last argument true the call waits and returns the controller's number; with false,
    // as in the table of queued commands, it returns 0 once queued.
    EXPECT_EQ(Pumping([&] { return IncrementGlobalMecanicalCounter(H, 1, 3, true); }), 9);

    // The time is the second element of the reply; the first is not what is returned.
    Sim.Reply("GetTimestamp", IntArray({0, 1700000000}));
    EXPECT_EQ(Pumping([&] { return CurrentTimestamp(H); }), 1700000000);

    // The result is a plain 0 or 1, so the 3 in the reply comes back as 1.
    Sim.Reply("GetDoubleZero", IntArray({3}));
    EXPECT_EQ(Pumping([&] { return IsDoubleZero(H); }), 1);
    Sim.Reply("GetDoubleZero", IntArray({0}));
    EXPECT_EQ(Pumping([&] { return IsDoubleZero(H); }), 0);

    Sim.Reply("GetVideoStreamURL", Texts({"rtsp://127.0.0.1/v", "http://127.0.0.1/a"}));
    std::string video, audio;
    EXPECT_EQ(Pumping([&] { return GetVideoStreamInfo(H, video, audio); }), 0);
    EXPECT_EQ(video, "rtsp://127.0.0.1/v");
    EXPECT_EQ(audio, "http://127.0.0.1/a");

    std::string param = "before";
    // A number in place of a text is the controller's own error code. It is returned as it is, and
    // the caller's string keeps its old content.
    Sim.Reply("GetParam", IntArray({7}));
    EXPECT_EQ(Pumping([&] { return GetParam(H, "SPEED", param); }), 7);
    EXPECT_EQ(param, "before");
    Sim.Reply("GetParam", Texts({"fast"}));
    EXPECT_EQ(Pumping([&] { return GetParam(H, "SPEED", param); }), 0);
    EXPECT_EQ(param, "fast");
    EXPECT_EQ(Sim.Calls("GetParam").at(0).Types, std::vector<std::string>{"string"});

    // The entries are joined in order with nothing put between them, so the line breaks must
    // already be in the texts.
    Sim.Reply("PopLogHistory", Texts({"one\n", "two\n"}));
    EXPECT_EQ(Pumping([&] { return PopLogHistory(H, 3000); }), "one\ntwo\n");
    // An empty array means an empty log and not an error, so the result is an empty text.
    Sim.Reply("PopLogHistory", Texts({}));
    EXPECT_EQ(Pumping([&] { return PopLogHistory(H, 3000); }), "");
    Sim.Reply("PopLogHistory", IntArray({1}));
    EXPECT_EQ(Pumping([&] { return PopLogHistory(H, 3000); }), "!Error1!");
}

TEST_F(WheelCommandTest, UnreadableRepliesGiveEachOperationsOwnError)
{
    StartLive();
    // A text where an array of ints is expected gives -1, while the two operations below report an
    // unreadable reply as -6.
    Sim.Reply("GameContinue", XmlRpcValue(std::string("no")));
    EXPECT_EQ(Pumping([&] { return ContinueGame(H, 1); }), -1);
    Sim.Reply("GetDoubleZero", Texts({"x"}));
    EXPECT_EQ(Pumping([&] { return IsDoubleZero(H); }), -6);
    std::string video = "v", audio = "a";
    // Two addresses are needed. With one of them the call fails as a whole, and the video text is
    // not overwritten with the half that did arrive.
    Sim.Reply("GetVideoStreamURL", Texts({"only one"}));
    EXPECT_EQ(Pumping([&] { return GetVideoStreamInfo(H, video, audio); }), -6);
    EXPECT_EQ(video, "v");
    // A command that keeps failing is finished as failed: the waiting caller's time-out result.
    Sim.Fault("GameContinue", 5);
    // The five faults use up the command's five attempts. Its caller gets -6, so that number alone
    // does not tell a failed command from one that took too long.
    EXPECT_EQ(Pumping([&] { return ContinueGame(H, 1); }), -6);
}

TEST_F(WheelCommandTest, ScriptRepliesAndErrorTexts)
{
    StartLive();
    struct Case
    {
        XmlRpcValue Reply;
        const char* Expected;
    };
    XmlRpcValue withText = IntArray({0, 0});
    withText[2] = XmlRpcValue(std::string("output"));
    // Differs from the good reply only in its first element: a 1 there makes the result an error,
    // and the output text is not returned.
    XmlRpcValue failed = IntArray({1, 0});
    failed[2] = XmlRpcValue(std::string("output"));
    // Two zeros without a text mean that the script printed nothing. A single element is too short
    // and gives Error3, while a wrong type, be it the leading numbers or the text, gives Error1.
    const Case cases[] = {{IntArray({0, 0}), "!NoData!"}, {withText, "output"},     {failed, "!Error3!"},
                          {IntArray({0}), "!Error3!"},     {Texts({"x", "y"}), "!Error1!"},
                          {IntArray({0, 0, 5}), "!Error1!"}};
    for (const Case& c : cases)
    {
        Sim.Reply("RunScript", c.Reply);
        EXPECT_EQ(Pumping([&] { return ExecuteBashScript(H, "uptime", 3000); }), c.Expected);
    }
    Sim.Reply("RunScriptUbuntu", withText);
    EXPECT_EQ(Pumping([&] { return ExecuteBashScriptUbuntu(H, "uptime", 3000); }), "output");
    // An empty script or a null handle is turned away before anything is queued, so these calls
    // need no Pumping. The detached form returns a number and gives -1 instead.
    EXPECT_EQ(ExecuteBashScript(H, "", 3000), "");
    EXPECT_EQ(ExecuteBashScript(nullptr, "uptime", 3000), "");
    EXPECT_EQ(ExecuteBashScriptDetach(H, ""), -1);
    EXPECT_EQ(ExecuteBashScriptDetach(nullptr, "uptime"), -1);

    // No answer within the caller's 500 ticks: it stops waiting and the worker keeps the command.
    Sim.Silence("RunScript", 5);
    // The cases above already sent this method, so the wait below compares with the count so far.
    const int sent = Sim.CallCount("RunScript");
    // Started by hand and not through Pumping, because the clock has to stop once the command is
    // out and then jump past the caller's 500 ticks.
    auto pending = std::async(std::launch::async, [&] { return ExecuteBashScript(H, "sleep 100", 500); });
    ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("RunScript") > sent; }, 1000));
    Clock.Advance(600);
    EXPECT_EQ(pending.get(), "!timeout!");
}

TEST_F(WheelCommandTest, OutOfContactOperationsSendNothing)
{
    Start();   // no reply yet: not in contact
    EXPECT_EQ(IsDoubleZero(H), -2);
    std::string video, audio;
    EXPECT_EQ(GetVideoStreamInfo(H, video, audio), -2);
    // The result is a time, so being out of contact is reported as 0 and not as a negative number.
    EXPECT_EQ(CurrentTimestamp(H), 0);
    EXPECT_EQ(IncrementGlobalMecanicalCounter(H, 1, 5, true), -3);
    // Refused even when the caller does not want to wait, unlike GameStart and the other commands
    // that are queued without contact.
    EXPECT_EQ(IncrementGlobalMecanicalCounter(H, 1, 5, false), -3);
    // Adding nothing succeeds without contact, so the amount counts before the contact check.
    EXPECT_EQ(IncrementGlobalMecanicalCounter(H, 1, 0, true), 0);
    std::string description = "unchanged";
    long win = 17;
    EXPECT_EQ(jGamble(H, "LEVEL1", "127.0.0.5", 0, 100, win, description), JACKPOT_NO_CONTACT);
    EXPECT_EQ(jBet(H, "LEVEL1", "127.0.0.5", 100, description), JACKPOT_NO_CONTACT);
    EXPECT_EQ(jOnOff(H, "LEVEL1", 1, description), JACKPOT_NO_CONTACT);
    EXPECT_EQ(jReset(H, "LEVEL1", description), JACKPOT_NO_CONTACT);
    EXPECT_EQ(jSetToValue(H, "LEVEL1", 5, description), JACKPOT_NO_CONTACT);
    EXPECT_EQ(description, "unchanged");
    EXPECT_EQ(win, 17);
    // Nothing may stay behind in the queue: a bet or counter step reported as failed would
    // otherwise still go out when contact returns.
    EXPECT_TRUE(D()->RpcCommandQueue.empty());
}

TEST_F(WheelCommandTest, JackpotCommands)
{
    StartLive();
    std::string description;
    EXPECT_EQ(jBet(H, "LEVEL1", "127.0.0.5", 250, description), 0);
    // Says that the command was queued for sending; it is not an answer from the controller.
    EXPECT_EQ(description, "Command sent to master");
    EXPECT_EQ(jOnOff(H, "LEVEL2", 0, description), 0);
    EXPECT_EQ(jReset(H, "LEVEL3", description), 0);
    EXPECT_EQ(jSetToValue(H, "LEVEL1", 99, description), 0);
    PumpUntilReceived("jSetToValue");
    EXPECT_EQ(Sim.Calls("jBet").at(0).Types, (std::vector<std::string>{"string", "string", "i4"}));
    EXPECT_EQ(Sim.Calls("jOnOff").at(0).Types, (std::vector<std::string>{"string", "i4"}));
    EXPECT_EQ(Sim.Calls("jReset").at(0).Types, (std::vector<std::string>{"string"}));
    EXPECT_EQ(IntsOf(Sim.Calls("jSetToValue").at(0).Params)[1], 99);

    XmlRpcValue won = IntArray({1, 0, 12345});
    // Turns the reply into 1, "won", 12345: the return value, the description and the amount won
    // in cents.
    won[1] = XmlRpcValue(std::string("won"));
    Sim.Reply("jGamble", won);
    long cents = 0;
    // The bet is wider than 32 bits on purpose. As with win values its low half is sent, so 2^32 +
    // 3 arrives as 3. The shift needs a 64-bit long.
    EXPECT_EQ(Pumping([&] { return jGamble(H, "LEVEL1", "127.0.0.5", -1, (1L << 32) + 3, cents, description); }), 1);
    EXPECT_EQ(cents, 12345);
    EXPECT_EQ(description, "won");
    auto gamble = Sim.Calls("jGamble").at(0);
    EXPECT_EQ(gamble.Types, (std::vector<std::string>{"string", "string", "i4", "i4"}));
    EXPECT_EQ(static_cast<int>(gamble.Params[2]), -1);
    EXPECT_EQ(static_cast<int>(gamble.Params[3]), 3);

    // A reply with one of its three elements is a failure, even though that element alone would
    // read as a win.
    Sim.Reply("jGamble", IntArray({1}));
    EXPECT_EQ(Pumping([&] { return jGamble(H, "LEVEL1", "127.0.0.5", 0, 1, cents, description); }), JACKPOT_FAILURE);
}

TEST_F(WheelCommandTest, WaitingCallerGivesUpAfter3000TicksAndTheWorkerSendsTheCommandLater)
{
    Sim.SetRefuse(true);
    Start();
    // Waits until the client has noticed the lost connection, so the command is queued while
    // nothing can be sent.
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 71; }, 6000, 20));
    const uint32_t asked = Clock.Now();
    // Times the call in ticks, so the clock must not run ahead before the call has taken its start
    // time. Pumping gives no such guarantee.
    EXPECT_EQ(PumpingInStep([&] { return ContinueGame(H, 4); }), -6);
    EXPECT_GT(Clock.Now() - asked, 3000u);
    // The slack covers the steps the clock can take between the end of the wait and the return of
    // the call.
    EXPECT_LE(Clock.Now() - asked, 3000u + 300);

    // The command stayed queued; after recovery the worker sends it and frees it.
    Sim.SetRefuse(false);
    Sim.ReplyAlways("GetGameState", StateReply(22));
    PumpUntilReceived("GameContinue");
    // The caller had already been told -6, yet the command takes effect later. A caller that
    // repeats the request after a time-out can therefore have it carried out twice.
    EXPECT_EQ(IntsOf(Sim.Calls("GameContinue").at(0).Params), std::vector<int>{4});
}

TEST_F(WheelCommandTest, StakesAreReadOneByOneAndAppended)
{
    StartLive();
    // Builds one stake as the controller sends it, with flaws on purpose: a negative limit, fewer
    // limits than styles, twelve minimals for eleven styles, a negative chip, a negative table
    // minimum and no table win limit.
    auto stake = [](int scale, int chips, bool withLimits) {
        XmlRpcValue s;
        if (withLimits)
            s["limits"] = IntArray({100 * scale, 200 * scale, -4});
        s["minimals"] = IntArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        std::vector<int> values;
        // The chips are 25, -10, 75, 100 and so on. With eight of them the first six are stored,
        // and the negative one becomes 0.
        for (int i = 0; i < chips; ++i)
            values.push_back(i == 1 ? -10 : (i + 1) * 25);
        s["chipValues"] = IntArray(values);
        s["playboardMin"] = XmlRpcValue(-1);
        s["playboardMax"] = XmlRpcValue(5000 * scale);
        s["maxBetsCount"] = XmlRpcValue(40);
        return s;
    };
    XmlRpcValue reply;
    reply[0] = stake(1, 8, true);
    // Has no limits at all, which is the one flaw here that makes a whole stake unreadable. Single
    // negative or absent numbers just become 0.
    reply[1] = stake(2, 6, false);
    reply[2] = stake(3, 2, true);
    Sim.Reply("GetStakes", reply);

    // Starts with one stake to show that the call appends and does not clear the list.
    std::vector<TRouletteStake> stakes(1);
    // The complaint about a bad stake goes to the console and not into the result, which stays 0.
    // The output is collected to check that stake 1, and no other, is named.
    testing::internal::CaptureStdout();
    const int r = Pumping([&] { return GetStakes(H, stakes); });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0);
    EXPECT_NE(printed.find("ERROR: Could not parse stake 1!"), std::string::npos);
    EXPECT_EQ(printed.find("stake 0"), std::string::npos);
    EXPECT_EQ(printed.find("stake 2"), std::string::npos);
    ASSERT_EQ(stakes.size(), 3u);   // the one there before, and two read

    const TRouletteStake& first = stakes[1];
    EXPECT_EQ(first.GetMaxBet(BET_PLAIN), 100u);
    EXPECT_EQ(first.GetMaxBet(BET_CAVAL), 200u);
    EXPECT_EQ(first.GetMaxBet(BET_TRASV), 0u);    // negative
    EXPECT_EQ(first.GetMaxBet(BET_PHALF), 0u);    // missing
    EXPECT_EQ(first.GetMinBet(BET_PHALF), 11u);   // the 12th minimal is not read
    EXPECT_EQ(first.PlayboardLimitMin, 0u);
    EXPECT_EQ(first.PlayboardLimitMax, 5000u);
    EXPECT_EQ(first.BetsCountMax, 40u);
    EXPECT_EQ(first.MaxTableWinLimit, 0u);        // missing member
    const uint64_t firstChips[6] = {25, 0, 75, 100, 125, 150};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(first.ChipValues[j], firstChips[j]) << j;
    // The third stake in the reply lands at index 2 because the unreadable one leaves no gap: one
    // from before, then stakes 0 and 2.
    const TRouletteStake& third = stakes[2];
    EXPECT_EQ(third.PlayboardLimitMax, 15000u);
    // Two chips were sent, 25 and -10. The negative one and the four slots without a chip are 0.
    const uint64_t thirdChips[6] = {25, 0, 0, 0, 0, 0};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(third.ChipValues[j], thirdChips[j]) << j;

    // A reply that is not an array fails as a whole with -4 and leaves the list as it was.
    Sim.Reply("GetStakes", XmlRpcValue(3));
    EXPECT_EQ(Pumping([&] { return GetStakes(H, stakes); }), -4);
    EXPECT_EQ(stakes.size(), 3u);
    EXPECT_EQ(GetStakes(nullptr, stakes), -1);
}

TEST_F(WheelCommandTest, PrivilegedMethodsCarryTheConfiguredPasswordLast)
{
    InMemoryParamMan params;
    params.Store("GLOBAL", ACCESS_PASSWORD_PARAM, "k3y9pass");
    StartLive();
    testing::internal::CaptureStdout();
    // The arguments are reordered on the way: 30, 12, 24, 12, 2026 travel as 24, 12, 2026, 12, 30.
    // Swapping two of them would still give valid ints, so the test compares the full order.
    EXPECT_EQ(SetTime(H, 30, 12, 24, 12, 2026), 0);
    EXPECT_EQ(ExecuteBashScriptDetach(H, "uptime"), 0);
    Sim.Reply("RunScriptUbuntu", IntArray({0, 0}));
    EXPECT_EQ(Pumping([&] { return ExecuteBashScriptUbuntu(H, "df", 2000); }), "!NoData!");
    PumpUntilReceived("RunScriptDetach");
    const std::string printed = testing::internal::GetCapturedStdout();

    auto time = Sim.Calls("SetDateTime").at(0);
    EXPECT_EQ(time.Types, (std::vector<std::string>{"i4", "i4", "i4", "i4", "i4", "string"}));
    // The sixth parameter is a text and shows up as INT_MIN, so it is taken off before the numbers
    // are compared.
    std::vector<int> numbers = IntsOf(time.Params);
    numbers.pop_back();
    EXPECT_EQ(numbers, (std::vector<int>{24, 12, 2026, 12, 30}));
    EXPECT_EQ(static_cast<std::string&>(time.Params[5]), "k3y9pass");
    for (const char* method : {"RunScriptDetach", "RunScriptUbuntu"})
    {
        auto call = Sim.Calls(method).at(0);
        EXPECT_EQ(call.Types, (std::vector<std::string>{"string", "string"})) << method;
        EXPECT_EQ(static_cast<std::string&>(call.Params[1]), "k3y9pass") << method;
    }
    // The password is a setting and appears in no log line and no console line.
    EXPECT_TRUE(Log.Containing("k3y9pass").empty());
    EXPECT_EQ(printed.find("k3y9pass"), std::string::npos);
    EXPECT_TRUE(kivra_sdl2::TParamMan::IsMaskedParam(ACCESS_PASSWORD_PARAM));
}

TEST(WheelSettings, DefaultServerAddressIsASettingWithALoopbackDefault)
{
    // Must run before the parameter manager below exists, to show that the built-in default works
    // without one.
    EXPECT_EQ(DefaultServerAddress(), DEFAULT_SERVER_ADDRESS);   // no parameter manager
    InMemoryParamMan params;
    EXPECT_EQ(DefaultServerAddress(), "127.0.0.1");
    params.Store("GLOBAL", DEFAULT_SERVER_ADDRESS_PARAM, "127.0.0.9");
    // The read above may have left the default in the cache, so the entry is dropped to make the
    // next read see the stored address.
    params.DropParamFromCache(DEFAULT_SERVER_ADDRESS_PARAM, 15);
    EXPECT_EQ(DefaultServerAddress(), "127.0.0.9");
    EXPECT_EQ(AccessPassword(), "");
}
