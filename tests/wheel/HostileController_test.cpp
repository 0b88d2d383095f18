// The client against a controller on loopback that breaks its answers in every way the simulator
// knows. For each: the process survives, the lost contact is reported within 8000 ticks when every
// exchange fails (also while a command is queued every 1000 ticks), no value that the controller did
// not send as a valid reply ever shows, and the client is live again within 10000 ticks of good
// answers.

#include "WheelClientFixture.h"

#include "cvclient_cmd.h"

#include <cctype>

using namespace cvclientdrv;
using XmlRpc::XmlRpcValue;

namespace
{
const int kGoodPhase = 22;
const int kGoodGameId = 777;
const int kGoodPot = 1234;
const int kGoodCylinderWin = 17;
const int kGoodSerial = 77;

struct THostileCase
{
    const char* Mode;              // sim.Misbehave mode, for every method
    bool ExchangesFail;            // every poll fails while it lasts
    bool CylinderPoll;             // the cylinder is polled too
    bool QueueCommands;            // a command is queued every 1000 ticks meanwhile
    const char* Refusal;           // the refusal logged once, or null for none
    int Serial;                    // the serial number read meanwhile
};

// The table of the misbehaviours; ExchangesFail false means the client must stay live throughout.
const THostileCase kCases[] = {
    {"close", true, false, true, nullptr, kGoodSerial},
    {"hang", true, false, false, nullptr, kGoodSerial},
    {"drip", true, false, false, nullptr, kGoodSerial},
    {"bad-length", true, false, false, nullptr, kGoodSerial},
    {"fault", true, false, true, nullptr, kGoodSerial},
    {"garbage", true, false, true, "HTTP status 0 instead of 200", kGoodSerial},
    {"http-500", true, false, true, "HTTP status 500 instead of 200", kGoodSerial},
    {"huge-array", true, true, false, "reply body of 7", kGoodSerial},
    {"huge-text", true, false, false, "reply body of 10", kGoodSerial},
    {"deep-nesting", true, false, false, "reply nested 33 levels deep", kGoodSerial},
    {"string", true, false, false, "reply of the wrong shape", kGoodSerial},
    {"struct", true, false, false, "reply of the wrong shape", kGoodSerial},
    {"short-array", true, false, false, "reply of the wrong shape", kGoodSerial},
    {"wrong-element", true, false, false, "reply of the wrong shape", kGoodSerial},
    {"extra-reply", false, true, false, nullptr, kGoodSerial},
    {"serial-4242", false, true, false, nullptr, 4242},
};

XmlRpcValue GoodState()
{
    XmlRpcValue state = StateReply(kGoodPhase);
    state[GAME_ID] = XmlRpcValue(kGoodGameId);
    state[JACKPOT_VALUE_CENTS] = XmlRpcValue(kGoodPot);
    return state;
}

class HostileControllerTest : public WheelClientTest, public ::testing::WithParamInterface<THostileCase>
{
protected:
    // Only what good replies carried, or the lost contact's 71.
    void ExpectOnlyValuesSent(const char* when)
    {
        const int16_t phase = GamePhase(H);
        EXPECT_TRUE(phase == kGoodPhase || phase == 71) << when << ": phase " << phase;
        EXPECT_EQ(GameWinNumber(H), -1) << when;
        EXPECT_EQ(GameID(H), static_cast<uint64_t>(kGoodGameId)) << when;
        EXPECT_EQ(JackpotPotValueCents(H, 0), kGoodPot) << when;
        EXPECT_EQ(JackpotStatus(H, 0), "ACTIVE") << when;
        EXPECT_EQ(GetVideoFilename(H), "a.mp4") << when;
        if (GetParam().CylinderPoll)
        {
            EXPECT_EQ(CurrentWinNumber(H), kGoodCylinderWin) << when;
        }
    }

    size_t Refusals() { return Log.Containing(" refused.").size(); }
};
} // namespace

TEST_P(HostileControllerTest, SurvivesReportsTheLossShowsNothingForeignAndRecovers)
{
    const THostileCase& c = GetParam();
    Sim.ReplyAlways("GetGameState", GoodState());
    Sim.ReplyAlways("GetCylinderState", IntArray({0x48, kGoodCylinderWin, 30, 120, 2, 0, 0, 11, 3, kGoodSerial}));
    Start();
    SetCylinderPollTime(H, c.CylinderPoll ? 250 : 0);
    ASSERT_TRUE(AdvanceUntil([&] { return GamePhase(H) == kGoodPhase && IsServerCommunicationOK(H); }, 3000));
    if (c.CylinderPoll)
    {
        ASSERT_TRUE(AdvanceUntil([&] { return CurrentWinNumber(H) == kGoodCylinderWin; }, 1000));
    }

    Sim.Misbehave(c.Mode);
    // Steps of 1000 ticks: a call that hangs costs its real 1 s time-out once per step.
    const uint32_t start = Clock.Now();
    uint32_t lostAfter = 0;
    for (uint32_t t = 0; t < 9000; t += 1000)
    {
        if (c.QueueCommands)
        {
            EXPECT_EQ(GameStart(H), 0);
        }
        Advance(1000, 1000);
        ExpectOnlyValuesSent("misbehaving");
        if (!IsServerCommunicationOK(H) && lostAfter == 0)
            lostAfter = Clock.Now() - start;
    }
    if (c.ExchangesFail)
    {
        EXPECT_NE(lostAfter, 0u) << "the lost contact was never reported";
        EXPECT_LE(lostAfter, 8000u);
        EXPECT_EQ(GamePhase(H), 71);
    }
    else
    {
        EXPECT_EQ(lostAfter, 0u) << "good exchanges were counted as failed";
        EXPECT_EQ(GamePhase(H), kGoodPhase);
    }
    if (c.CylinderPoll)
    {
        EXPECT_EQ(SerialNumber(H), c.Serial);
    }

    Sim.Misbehave("none");
    const uint32_t mended = Clock.Now();
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            ExpectOnlyValuesSent("recovering");
            return IsServerCommunicationOK(H) && GamePhase(H) == kGoodPhase;
        },
        10000, 100));
    EXPECT_LE(Clock.Now() - mended, 10000u);
    EXPECT_EQ(Refusals(), c.Refusal ? 1u : 0u) << "a refusal is logged once per episode";
    if (c.Refusal)
    {
        EXPECT_EQ(Log.Containing(c.Refusal).size(), 1u) << c.Refusal;
    }
}

INSTANTIATE_TEST_SUITE_P(Misbehaviours, HostileControllerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<THostileCase>& info) {
                             std::string name;
                             for (const char* p = info.param.Mode; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
