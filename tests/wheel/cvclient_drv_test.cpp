// A client's life against the simulator: start-up, polling, losing and regaining the controller,
// held-back replies, flags, the cylinder poll and destruction.

#include "WheelClientFixture.h"

#include "TestApplication.h"

using namespace cvclientdrv;
using XmlRpc::XmlRpcValue;

namespace
{
// The simulator records flag polls and reconnect checks under the same method name, so the number
// of parameters tells them apart: a poll has one, a check has none.
int PollCalls(TWheelSim& sim)
{
    int n = 0;
    for (const TSimCall& call : sim.Calls("GetGameState"))
        n += call.Types.size() == 1 ? 1 : 0;
    return n;
}

// Reconnect checks of the communication-error state carry no parameter.
int CheckCalls(TWheelSim& sim)
{
    int n = 0;
    for (const TSimCall& call : sim.Calls("GetGameState"))
        n += call.Types.empty() ? 1 : 0;
    return n;
}
} // namespace

TEST(cvclient_Init, AcceptsOnlyAnAddressAndAPortFrom1024To65535)
{
    FakeClock clock;   // frozen: no client below ever reaches the network
    struct Case
    {
        const char* Address;
        int Port;
        bool Accepted;
    };
    // Both ends of the range stand beside their refused neighbours. 70000 cut to 16 bits would be
    // 4464, a valid port, so that row also catches a port narrowed before it is checked. The null
    // address comes with a valid port, so only the address can cause its refusal.
    const Case cases[] = {{"127.0.0.1", 1023, false}, {"127.0.0.1", 1024, true},   {"127.0.0.1", 65535, true},
                          {"127.0.0.1", 65536, false}, {"127.0.0.1", 70000, false}, {"127.0.0.1", 0, false},
                          {"127.0.0.1", -1, false},    {nullptr, 6600, false}};
    for (const Case& c : cases)
    {
        ThInst h = Init(c.Address, c.Port, false);
        EXPECT_EQ(h != nullptr, c.Accepted) << c.Port;
        // Refused rows pass null here, which relies on Destroy accepting a null handle.
        Destroy(h);
    }
}

TEST(cvclient_Init, NullHandleIsAcceptedEverywhere)
{
    // Destroy and SetNextState are not checked for a result: they pass simply by returning. The
    // other functions must answer -1.
    Destroy(nullptr);
    EXPECT_EQ(MainInThreadCvCli(nullptr), -1);
    EXPECT_EQ(MainGuardThread(nullptr), -1);
    EXPECT_EQ(SetPreviousState(nullptr), -1);
    SetNextState(nullptr, stateInit);
    for (TpSAFunction state : {stateInit, stateCorvantaPoll, stateExecuteRpcCommand, stateCommunicationError})
        EXPECT_EQ(state(nullptr), -1);
}

// On the real clock the worker sleeps until its state is due instead of looking every millisecond,
// and a quit wakes it at once. (Real time: idling is what is measured.)
TEST(cvclient_Worker, BlocksUntilItsStateIsDueAndWakesToQuit)
{
    TWheelSim sim;
    ASSERT_TRUE(sim.Running());
    ThInst h = Init(sim.Address(), sim.Port(), false);
    ASSERT_NE(h, nullptr);
    TMyData* d = Data(h);
    // The first state runs 100 ms after the start and then waits 2000 ms for its next run.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // By 300 ms the first run is over and the next is due at about 2100 ms, so the measured 400 ms
    // lie wholly in the idle time. Looking every millisecond would add about 400 passes, against
    // the 2 allowed.
    const uint32_t passes = d->LoopPasses;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LE(d->LoopPasses - passes, 2u) << "the worker woke while nothing was due";

    const auto start = std::chrono::steady_clock::now();
    Destroy(h);
    // Some 700 ms have gone by, so the next run is still about 1400 ms away. A Destroy that waited
    // for it would break this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(WheelClientTest, Phase72UntilTheFirstReplyAbout2100TicksAfterStart)
{
    Sim.ReplyAlways("GetGameState", StateReply(25));
    Start();
    EXPECT_EQ(GamePhase(H), 72);
    EXPECT_FALSE(IsServerCommunicationOK(H));
    Advance(2100);
    EXPECT_EQ(GamePhase(H), 72);
    // The 100 ticks before the first state and its wait of 2000 make 2100, so the first poll must
    // not have gone out yet. The next 40 ticks take the client past that point.
    EXPECT_EQ(Sim.CallCount("GetGameState"), 0);
    Advance(40);
    EXPECT_EQ(GamePhase(H), 25);
    EXPECT_TRUE(IsServerCommunicationOK(H));
    EXPECT_EQ(GetGameResponseSize(H), LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
}

TEST_F(WheelClientTest, PollsAbout4TimesASecondWithTheFlagsAsOneInt)
{
    StartLive();
    const int before = PollCalls(Sim);
    Advance(1000);
    // Only the difference counts, so polls made before the measured second do not matter. An
    // interval slightly above 250 ticks fits three or four times into 1000, depending on where the
    // window begins.
    const int polls = PollCalls(Sim) - before;
    EXPECT_GE(polls, 3);
    EXPECT_LE(polls, 4);
    // This covers every call since the start, so it also shows that no reconnect check, which has
    // no parameter, was made.
    for (const TSimCall& call : Sim.Calls("GetGameState"))
        EXPECT_EQ(call.Types, std::vector<std::string>{"i4"});
}

TEST_F(WheelClientTest, BetAndCreditFlagsAreReportedOnceEvenWhenThatCallFails)
{
    StartLive();
    // Waits for one more call and returns the flags it carried, so two calls in a row look at two
    // successive polls.
    auto flagsOfNextPoll = [&] {
        const int seen = Sim.CallCount("GetGameState");
        EXPECT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") > seen; }, 400));
        return static_cast<int>(Sim.Calls("GetGameState").back().Params[0]);
    };
    EXPECT_EQ(SetBetFlag(H), 0);
    EXPECT_EQ(SetCreditOnTableFlag(H), 0);
    // The bet flag counts 1 and the credit flag 2, so both together give 3. The 0 in the following
    // poll shows that flags are cleared once they have been sent.
    EXPECT_EQ(flagsOfNextPoll(), 3);
    EXPECT_EQ(flagsOfNextPoll(), 0);

    SetCreditOnTableFlag(H);
    Sim.Fault("GetGameState");
    // The flag went out with the call that failed. It must not be sent again, so the poll after it
    // carries 0.
    EXPECT_EQ(flagsOfNextPoll(), 2);
    EXPECT_EQ(flagsOfNextPoll(), 0);
}

TEST_F(WheelClientTest, SilentControllerGives71JustAfter5000TicksWithoutAValidReply)
{
    StartLive();
    // Catch the moment of a good poll, then let the controller go away.
    const int seen = Sim.CallCount("GetGameState");
    // The step of 1 tick keeps lastGood close to the real poll. A coarser step would blur the time
    // measured from it.
    ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") > seen; }, 400, 1));
    const uint32_t lastGood = Clock.Now();
    Sim.SetRefuse(true);

    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 71; }, 6000, 5));
    const uint32_t lost = Clock.Now() - lastGood;
    EXPECT_GT(lost, 5000u);
    EXPECT_LE(lost, 5000u + 51 + 51 + 10);
    EXPECT_FALSE(IsServerCommunicationOK(H));
}

TEST_F(WheelClientTest, UnreachableFromTheStartGives71AfterTheWatchdog)
{
    Sim.SetRefuse(true);
    Start();
    // Waiting for any phase other than 72 lets a wrong phase fail the next check at once instead
    // of running into the time limit.
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) != 72; }, 6000, 5));
    EXPECT_EQ(GamePhase(H), 71);
    // The watchdog counts from the first state's run, 100 ticks after start-up.
    EXPECT_GT(Clock.Now() - 1000, 5100u);
    EXPECT_LE(Clock.Now() - 1000, 5100u + 51 + 51 + 10 + 10);
}

TEST_F(WheelClientTest, LostControllerIsCheckedEvery5000TicksThenRecoversAfter11GoodRepliesInARow)
{
    StartLive();
    // The controller still answers here, but a fault is not a valid reply, so the watchdog runs
    // out just as it does with a silent one.
    Sim.FaultAlways("GetGameState");
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 71; }, 6000, 20));
    const uint32_t lostAt = Clock.Now();
    ASSERT_EQ(CheckCalls(Sim), 0);

    // Reconnect checks come 5000 ticks apart while they fail.
    Advance(4990 - 20, 100);
    // The loss may be noticed up to 20 ticks late, the step of the wait above. Advancing 4970
    // instead of 4990 therefore still stops short of the 5000 ticks.
    EXPECT_EQ(CheckCalls(Sim), 0);
    ASSERT_TRUE(AdvanceUntil([&] { return CheckCalls(Sim) == 1; }, 200, 5));
    const uint32_t firstCheck = Clock.Now();
    EXPECT_GT(firstCheck - lostAt, 4990u);
    EXPECT_LE(firstCheck - lostAt, 5000u + 40);
    Advance(4990, 100);
    EXPECT_EQ(CheckCalls(Sim), 1);
    ASSERT_TRUE(AdvanceUntil([&] { return CheckCalls(Sim) == 2; }, 200, 5));
    EXPECT_GT(Clock.Now() - firstCheck, 5000u);

    // Ten good replies and a failure: the count starts again 5000 ticks later.
    Sim.ClearDefault("GetGameState");
    // Scripted replies are used up in order before the standing one: ten with phase 30, one fault,
    // then phase 31 for every later call.
    Sim.Reply("GetGameState", StateReply(30), 10);
    Sim.Fault("GetGameState");
    Sim.ReplyAlways("GetGameState", StateReply(31));
    // Two failed checks came before, and ten good ones and the fault follow, which makes 13. The
    // first is due after 5000 ticks and the other ten 200 apart, about 7000 in all, so 8000 is
    // enough.
    ASSERT_TRUE(AdvanceUntil([&] { return CheckCalls(Sim) == 2 + 11; }, 8000, 20));
    EXPECT_EQ(GamePhase(H), 71);
    EXPECT_FALSE(IsServerCommunicationOK(H));
    Advance(4900, 100);
    // The fault has put the interval back from 200 to 5000 ticks, so 4900 ticks pass without a
    // check.
    EXPECT_EQ(CheckCalls(Sim), 2 + 11);

    // Eleven good replies in a row, 200 ticks apart: polling again, with the controller's phase.
    ASSERT_TRUE(AdvanceUntil([&] { return CheckCalls(Sim) == 2 + 11 + 10; }, 2500, 20));
    // Ten good replies are still one short. Their phase 31 must not show while the connection
    // counts as lost.
    EXPECT_EQ(GamePhase(H), 71);
    EXPECT_FALSE(IsServerCommunicationOK(H));
    ASSERT_TRUE(AdvanceUntil([&] { return IsServerCommunicationOK(H); }, 300, 10));
    EXPECT_EQ(CheckCalls(Sim), 2 + 11 + 11);
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 31; }, 200, 10));
    EXPECT_GT(PollCalls(Sim), 0);

    // Each change is logged once, although several checks failed and more than eleven succeeded.
    EXPECT_EQ(Log.Containing("cvclient main Timeout occoured").size(), 1u);
    EXPECT_EQ(Log.Containing("cvclient: Communication error!").size(), 1u);
    EXPECT_EQ(Log.Containing("cvclient: Communication OK!").size(), 1u);
}

// A client with its polls off calls nobody: it neither reports an error nor announces a connection
// that no answer would ever follow.
TEST_F(WheelClientTest, BothPollsOffNeverReportsAnError)
{
    testing::internal::CaptureStdout();
    Start();
    // The clock moves only when the test advances it, so both polls are off before the first state
    // is due.
    EXPECT_EQ(SetGamePollTime(H, 0), 0);
    EXPECT_EQ(SetCylinderPollTime(H, 0), 0);
    // This is four times the 5000 ticks of the watchdog, so a watchdog that ran without any poll
    // would show 71.
    Advance(20000, 100);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(GamePhase(H), 72);
    EXPECT_FALSE(IsServerCommunicationOK(H));
    EXPECT_EQ(Sim.CallCount(), 0);
    EXPECT_EQ(std::string::npos, console.find("Connecting")) << console;
}

TEST_F(WheelClientTest, ConsoleSaysConnectingAndThenOKOnceTheControllerAnswered)
{
    Sim.ReplyAlways("GetGameState", StateReply(25));
    testing::internal::CaptureStdout();
    Start();
    Advance(2200);
    // The capture ends before the first check that can leave the test, because GoogleTest allows
    // only one capture of stdout at a time.
    const std::string console = testing::internal::GetCapturedStdout();
    const std::string client = "[127.0.0.1:" + std::to_string(Sim.Port()) + "]: ";
    const size_t connecting = console.find("Normal: " + client + "Connecting...\n");
    ASSERT_NE(std::string::npos, connecting) << console;
    EXPECT_LT(connecting, console.find("Normal: " + client + "OK!\n")) << console;
}

TEST_F(WheelClientTest, LateReplyToATimedOutPollIsNeverTakenForTheNextOne)
{
    StartLive(22);
    Sim.Reply("GetGameState", StateReply(33), 1, 1600);   // answered after the 1 s time-out
    const int seen = Sim.CallCount("GetGameState");
    Clock.Advance(300);
    // This waits only until the call has arrived, not for its answer, which the simulator holds
    // back for 1600 ms.
    ASSERT_TRUE(Sim.WaitForCalls("GetGameState", seen + 1));
    for (int poll = 0; poll < 4; ++poll)
    {
        const int n = Sim.CallCount("GetGameState");
        ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") > n; }, 400));
        // AdvanceUntil stops as soon as the simulator has the call. The extra ticks let the client
        // take in the reply before the phase is read.
        Advance(20);
        EXPECT_EQ(GamePhase(H), 22) << poll;
    }
    // The late reply has gone out, or went with the connection the client closed.
    ASSERT_TRUE(Sim.WaitUntilNoAnswerIsHeld());
    // Long enough for further polls, so a 33 mistaken for the answer to one of them would show.
    Advance(600);
    EXPECT_EQ(GamePhase(H), 22);
}

TEST_F(WheelClientTest, DestroyDuringADelayedReplyWaitsForThatCallOnly)
{
    StartLive();
    Sim.Reply("GetGameState", StateReply(30), 1, 700);
    const int seen = Sim.CallCount("GetGameState");
    Clock.Advance(300);
    ASSERT_TRUE(Sim.WaitForCalls("GetGameState", seen + 1));
    const auto start = std::chrono::steady_clock::now();
    Destroy(H);
    // The client is gone, so the fixture's handle must not keep pointing at it. Null is a value
    // Destroy accepts.
    H = nullptr;
    const auto took = std::chrono::steady_clock::now() - start;
    // The limit leaves room for the 700 ms reply still under way and for the shutdown itself.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST_F(WheelClientTest, DestroyEndsTheGuardThreadAndTheWorker)
{
    Start(true);
    Advance(300);
    const auto start = std::chrono::steady_clock::now();
    Destroy(H);
    H = nullptr;
    // The clock stands still during Destroy, so the next due tick never comes. The threads have to
    // be woken to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(WheelClientTest, HeldBackRepliesShowOnceTheyAreOldEnough)
{
    Sim.ReplyAlways("GetGameState", StateReply(20));
    Start();
    // The delay is set before the clock moves, so even the first reply is held back.
    SetDelay(H, 1000);
    // Each poll answers with the next phase, so the shown phase tells which reply was applied.
    for (int phase = 21; phase < 40; ++phase)
        Sim.Reply("GetGameState", StateReply(phase));
    Sim.ClearDefault("GetGameState");
    Sim.ReplyAlways("GetGameState", StateReply(49));

    std::vector<std::pair<uint32_t, int>> arrived;   // (tick, phase of the reply)
    int polls = 0;
    int checked = 0;
    while (polls < 12)
    {
        ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") > polls; }, 3000));
        ++polls;
        // Poll n receives phase 20 + n, from 21 for the first to 32 for the twelfth. The 19
        // scripted replies last that long, so the standing 49 is not reached.
        arrived.push_back({Clock.Now(), polls == 1 ? 21 : 20 + polls});
        // The newest reply at least 1000 ticks old is the one shown.
        int expected = 72;
        // The entries are in order of arrival, so the last one old enough wins. While none is, 72
        // remains expected.
        for (const auto& a : arrived)
            if (Clock.Now() - a.first >= 1000)
                expected = a.second;
        EXPECT_EQ(GamePhase(H), expected) << "poll " << polls;
        checked += expected != 72 ? 1 : 0;
    }
    // Guards against a loop that only ever compared 72 with 72. With polls about 250 ticks apart,
    // the first reply is old enough around the fifth poll.
    EXPECT_GT(checked, 5);
}

// Replies held back under a delay are dropped once the delay is 0: none of them shows (or raises a
// door action) when a delay is set again later.
TEST_F(WheelClientTest, HeldBackRepliesAreDroppedWhenTheDelayReturnsToZero)
{
    StartLive(20);
    SetDelay(H, 5000);
    Sim.ClearDefault("GetGameState");
    Sim.ReplyAlways("GetGameState", StateReply(25));
    int seen = Sim.CallCount("GetGameState");
    // Three more polls take far less than the 5000 ticks of delay, so replies with phase 25 are
    // waiting but none may show.
    ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") >= seen + 3; }, 2000));
    EXPECT_EQ(GamePhase(H), 20);   // all held back

    SetDelay(H, 0);
    Sim.ClearDefault("GetGameState");
    Sim.ReplyAlways("GetGameState", StateReply(26));
    // Seeing 26 proves that the client has worked with a delay of 0. Setting the new delay before
    // that could skip the very step under test.
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 26; }, 1000));

    // Any reply with phase 25 still kept would be older than 100 ticks very soon and would show.
    SetDelay(H, 100);
    Sim.ClearDefault("GetGameState");
    Sim.ReplyAlways("GetGameState", StateReply(27));
    seen = Sim.CallCount("GetGameState");
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            // The check sits inside the condition so that it runs at each step and catches a 25
            // that shows only briefly.
            EXPECT_NE(GamePhase(H), 25) << "a reply held back before the delay was 0 was applied";
            return Sim.CallCount("GetGameState") >= seen + 3;
        },
        2000));
    EXPECT_EQ(GamePhase(H), 27);
}

TEST_F(WheelClientTest, CylinderPollStoresTheElementsAndRefusesAWrongShape)
{
    Sim.ReplyAlways("GetGameState", StateReply(22));
    XmlRpcValue cylinder = IntArray({0x2A, 17, 30, 120, 65000, 5, 6, 11, 22, 4242});
    Sim.ReplyAlways("GetCylinderState", cylinder);
    Start();
    SetCylinderPollTime(H, 100);
    ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetCylinderState") > 0; }, 3000));
    Advance(20);
    EXPECT_EQ(CurrentWinNumber(H), 17);
    EXPECT_EQ(WheelSpeed(H), 30);
    EXPECT_EQ(MotorSpeedRegister(H), 120);
    // 65000 does not fit a signed 16-bit value and is read back as -536.
    EXPECT_EQ(CyclesInGame(H), static_cast<int16_t>(65000));
    EXPECT_EQ(ErrorCode(H), 5);
    EXPECT_EQ(CurrentSlot(H), 11);          // element 7
    EXPECT_EQ(MotorSpeedIndex(H), 22);      // element 8
    // Cut to eight bits, 4242 would be 146.
    EXPECT_EQ(SerialNumber(H), 4242);       // all of its 16 bits
    // 0x2A has bits 1, 3 and 5 set. Taken as bits 0 to 7 in the order of these checks, they
    // alternate up to the door, so swapping two neighbours among the first six would be noticed.
    EXPECT_FALSE(IsBlowEnabled(H));
    EXPECT_TRUE(IsBallReady(H));
    EXPECT_FALSE(IsBallRotating(H));
    EXPECT_TRUE(IsBallOnWheel(H));
    EXPECT_FALSE(IsCoverOpen(H));
    EXPECT_TRUE(IsDoorOpen(H));
    EXPECT_FALSE(IsSlot(H));
    EXPECT_FALSE(IsZeroSlot(H));

    // The values around the string differ from those already stored: 0xFF would set the zero slot,
    // 3 would replace 17 and 121 would replace 120. A partly stored reply would therefore show.
    XmlRpcValue broken = IntArray({0xFF, 3, 4, 121, 1});
    broken[2] = XmlRpcValue(std::string("fast"));
    Sim.ClearDefault("GetCylinderState");
    Sim.ReplyAlways("GetCylinderState", broken);
    const int seen = Sim.CallCount("GetCylinderState");
    ASSERT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetCylinderState") > seen; }, 500));
    Advance(20);
    // Nothing of a refused reply is stored, not even the elements before the wrong one.
    EXPECT_FALSE(IsZeroSlot(H));
    EXPECT_EQ(CurrentWinNumber(H), 17);
    EXPECT_EQ(WheelSpeed(H), 30);
    EXPECT_EQ(MotorSpeedRegister(H), 120);
}

TEST_F(WheelClientTest, FailingCylinderPollCountsForTheWatchdog)
{
    Sim.FaultAlways("GetCylinderState");
    Start();
    // With the game poll off, only the failing cylinder calls can lead to 71. With both polls off
    // the phase would stay at 72.
    SetGamePollTime(H, 0);
    SetCylinderPollTime(H, 100);
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 71; }, 8000, 20));
    // Polling goes on through the failures until the watchdog runs out, rather than stopping at
    // the first one.
    EXPECT_GT(Sim.CallCount("GetCylinderState"), 10);
}

TEST_F(WheelClientTest, DoorChangesRaiseTheirActionsInDoorOrder)
{
    TestApplication app;
    std::vector<std::string> raised;
    for (const char* door : {"doorOpenCoupola", "doorCloseCoupola", "doorOpenBig", "doorCloseBig", "doorOpenSmall",
                             "doorCloseSmall", "doorOpenLogic", "doorCloseLogic"})
        app.AddActionListener(door,
                              new kivra_sdl2::TahLambda([&](std::string name, void*) { raised.push_back(name); },
                                                        kivra_sdl2::TActionHandler::ahtExecuteEndless),
                              kivra_sdl2::ACTION_NORMAL);
    auto doorsBecome = [&](int bits) {
        Sim.SetDoors(bits);
        const int seen = Sim.CallCount("GetGameState");
        // Two more calls are awaited: once the second has gone out, the reply to the first, which
        // carries the new doors, has been handled.
        EXPECT_TRUE(AdvanceUntil([&] { return Sim.CallCount("GetGameState") > seen + 1; }, 1000));
        raised.clear();
        // The listeners run within these two calls, after the clearing, so the result holds just
        // the actions of this change.
        app.ProcessActions();
        app.ExecuteActions(kivra_sdl2::ACTION_NORMAL);
        return raised;
    };
    Sim.SetPhase(22);
    Start();
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == 22; }, 3000));

    using V = std::vector<std::string>;
    // Bits 0 to 3 stand for Coupola, Big, Small and Logic. Going from 0 to 5 sets bits 0 and 2,
    // which opens two doors.
    EXPECT_EQ(doorsBecome(5), (V{"doorOpenCoupola", "doorOpenSmall"}));
    EXPECT_EQ(doorsBecome(5), V{});
    EXPECT_EQ(doorsBecome(4), (V{"doorCloseCoupola"}));
    // From 4 to 0x0A, bits 1 and 3 are set and bit 2 is cleared. The close comes between the two
    // opens, because the order follows the bits and not the kind of change.
    EXPECT_EQ(doorsBecome(0x0A), (V{"doorOpenBig", "doorCloseSmall", "doorOpenLogic"}));
    Destroy(H);   // before the application goes
    H = nullptr;
}
