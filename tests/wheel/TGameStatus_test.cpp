// Decoding of the controller's game-state reply, door actions and phase names.

#include "TGameStatus.h"

#include "RPC_Status.h"
#include "cvclient_drv.h"

#include <gtest/gtest.h>

#include <climits>

using cvclientdrv::DecodeGameState;
using cvclientdrv::TGameStatus;
using XmlRpc::XmlRpcValue;

namespace
{
// A reply of `count` elements, each int element i holding 1000 + i and the text elements texts.
XmlRpcValue Reply(int count)
{
    XmlRpcValue reply;
    reply.setSize(0);
    for (int i = 0; i < count; ++i)
    {
        switch (i)
        {
        case JACKPOT_STATUS:
        case JACKPOT2_STATUS:
        case JACKPOT3_STATUS:
        case JACKPOT4_STATUS:
        case VIDEO_FILENAME:
        case NEXT_VIDEO_FILENAME:
            reply[i] = XmlRpcValue("text" + std::to_string(i));
            break;
        case HISTORY:
        {
            XmlRpcValue history;
            history[0] = XmlRpcValue(5);
            history[1] = XmlRpcValue(17);
            reply[i] = history;
            break;
        }
        default:
            reply[i] = XmlRpcValue(1000 + i);
        }
    }
    return reply;
}
} // namespace

TEST(DecodeGameState, ShortRepliesLeaveLaterFieldsAlone)
{
    struct Case
    {
        int Elements;
        bool FreeSpinSet;     // element 17
        bool StartPressedSet; // element 18
    };
    for (Case c : {Case{7, false, false}, Case{17, false, false}, Case{18, true, false}, Case{19, true, true}})
    {
        TGameStatus s;
        DecodeGameState(s, Reply(c.Elements));
        EXPECT_EQ(s.GamePhase, 1000) << c.Elements;
        EXPECT_EQ(s.TimeLeftPercent, 1006) << c.Elements;
        EXPECT_EQ(s.DoorStatusByte, c.Elements > 7 ? static_cast<uint8_t>(1007) : 0) << c.Elements;
        EXPECT_EQ(s.FreeSpinInNextGame, c.FreeSpinSet ? 1017 : 0) << c.Elements;
        EXPECT_EQ(s.StartButtonPressedByOtherClient, c.StartPressedSet ? 1018 : 0) << c.Elements;
        EXPECT_EQ(s.JackpotStatus[0], c.Elements > 13 ? "text13" : "NO_DATA") << c.Elements;
    }
}

TEST(DecodeGameState, MissingFirstElementsReadAsZero)
{
    TGameStatus s;
    XmlRpcValue reply;
    reply[0] = XmlRpcValue(33);
    reply[1] = XmlRpcValue(9);
    DecodeGameState(s, reply);
    EXPECT_EQ(s.GamePhase, 33);
    EXPECT_EQ(s.TimeLeft, 9);
    EXPECT_EQ(s.WinNumber, 0);
    EXPECT_EQ(s.TimeLeftPercent, 0);
}

TEST(DecodeGameState, FullReplyFillsEveryField)
{
    TGameStatus s;
    DecodeGameState(s, Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING));
    EXPECT_EQ(s.GameID, 1002u);
    EXPECT_EQ(s.WinNumber, 1003);
    EXPECT_EQ(s.GamePhaseSubId, 1021);
    EXPECT_EQ(s.JackpotLuckyNumber, 1011);
    EXPECT_EQ(s.IsJackpotGame, 1014);
    EXPECT_EQ(s.AfterGameFinishState, 1032);
    EXPECT_EQ(s.TimeLeftMs, 1044);
    EXPECT_EQ(s.VideoFilename, "text24");
    EXPECT_EQ(s.VideoElapsedTime, "1025");   // an int written in decimal
    EXPECT_EQ(s.NextVideoFilename, "text26");
    EXPECT_EQ(s.JackpotStatus[3], "text40");
    EXPECT_EQ(s.JackpotPotValue[0], (int64_t(1020) << 32) + 1012);
    EXPECT_EQ(s.JackpotReloadPotValue[3], (int64_t(1042) << 32) + 1041);
    ASSERT_EQ(s.WinNumHistory.size(), 2);
}

TEST(DecodeGameState, PotsAreTwoUnsignedWords)
{
    struct Case
    {
        int Low;
        int High;
        int64_t Expected;
    };
    const Case cases[] = {{-1, 0, 4294967295LL}, {0, 1, 4294967296LL}, {5, 2, 2 * 4294967296LL + 5},
                          {INT_MIN, 0, 2147483648LL}};
    const int words[][2] = {{JACKPOT_VALUE_CENTS, JACKPOT_VALUE_CENTS_MSBYTES},
                            {JACKPOT_RELOAD_VALUE_CENTS, JACKPOT_RELOAD_VALUE_CENTS_MSBYTES},
                            {JACKPOT2_VALUE_CENTS, JACKPOT2_VALUE_CENTS_MSBYTES},
                            {JACKPOT2_RELOAD_VALUE_CENTS, JACKPOT2_RELOAD_VALUE_CENTS_MSBYTES},
                            {JACKPOT3_VALUE_CENTS, JACKPOT3_VALUE_CENTS_MSBYTES},
                            {JACKPOT3_RELOAD_VALUE_CENTS, JACKPOT3_RELOAD_VALUE_CENTS_MSBYTES},
                            {JACKPOT4_VALUE_CENTS, JACKPOT4_VALUE_CENTS_MSBYTES},
                            {JACKPOT4_RELOAD_VALUE_CENTS, JACKPOT4_RELOAD_VALUE_CENTS_MSBYTES}};
    for (const Case& c : cases)
    {
        XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
        for (const auto& w : words)
        {
            reply[w[0]] = XmlRpcValue(c.Low);
            reply[w[1]] = XmlRpcValue(c.High);
        }
        TGameStatus s;
        DecodeGameState(s, reply);
        for (int level = 0; level < 4; ++level)
        {
            EXPECT_EQ(s.JackpotPotValue[level], c.Expected) << "level " << level << " low " << c.Low;
            EXPECT_EQ(s.JackpotReloadPotValue[level], c.Expected) << "level " << level << " low " << c.Low;
        }
    }
}

TEST(DecodeGameState, LowWordWithoutHighWordStandsAlone)
{
    TGameStatus s;
    s.JackpotPotValue[0] = int64_t(7) << 32;
    XmlRpcValue reply = Reply(JACKPOT_VALUE_CENTS_MSBYTES);   // ends before the high word
    reply[JACKPOT_VALUE_CENTS] = XmlRpcValue(-2);
    DecodeGameState(s, reply);
    EXPECT_EQ(s.JackpotPotValue[0], 4294967294LL);
}

TEST(DecodeGameState, WrongTypeStopsAtThatElement)
{
    TGameStatus s;
    XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    reply[JACKPOT_STATUS] = XmlRpcValue(5);   // an int where a text belongs
    DecodeGameState(s, reply);
    EXPECT_EQ(s.JackpotLuckyNumber, 1011);                              // before: decoded
    EXPECT_EQ(s.JackpotPotValue[0], 1012);
    EXPECT_EQ(s.JackpotStatus[0], "NO_DATA");                          // the element itself: unchanged
    EXPECT_EQ(s.IsJackpotGame, -1);                                     // after: unchanged
    EXPECT_EQ(s.TimeLeftMs, 0);

    TGameStatus t;
    XmlRpcValue early = Reply(10);
    early[GAME_WIN_NUM] = XmlRpcValue("x");
    DecodeGameState(t, early);
    EXPECT_EQ(t.GameID, 1002u);
    EXPECT_EQ(t.WinNumber, -1);
    EXPECT_EQ(t.TimeLeftPercent, 100);
}

TEST(DecodeGameState, VideoTimeOfAnotherTypeIsSkipped)
{
    TGameStatus s;
    XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    reply[VIDEO_ELAPSED_TIME] = XmlRpcValue(2.5);
    DecodeGameState(s, reply);
    EXPECT_EQ(s.VideoElapsedTime, "");
    EXPECT_EQ(s.NextVideoFilename, "text26");
    EXPECT_EQ(s.TimeLeftMs, 1044);
}

TEST(DecodeGameState, NotAnArrayChangesNothing)
{
    TGameStatus s;
    DecodeGameState(s, XmlRpcValue(5));
    DecodeGameState(s, XmlRpcValue());
    EXPECT_EQ(s.GamePhase, 72);
    EXPECT_EQ(s.TimeLeftPercent, 100);
}

TEST(DecodeGameState, NarrowFieldsKeepTheirLowBits)
{
    TGameStatus s;
    XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    reply[GAME_WIN_NUM] = XmlRpcValue(65535);
    reply[DOOR_STATUS_BYTE] = XmlRpcValue(0x105);
    reply[GAME_ID] = XmlRpcValue(-2);
    DecodeGameState(s, reply);
    EXPECT_EQ(s.WinNumber, -1);
    EXPECT_EQ(static_cast<uint16_t>(s.WinNumber), 65535);
    EXPECT_EQ(s.DoorStatusByte, 5);
    EXPECT_EQ(s.GameID, UINT64_MAX - 1);   // sign-extended
}

TEST(DoorActions, ChangedBitsInDoorOrderOpeningBeforeClosing)
{
    using V = std::vector<std::string>;
    auto names = [](uint8_t before, uint8_t after) {
        V out;
        for (const char* n : cvclientdrv::DoorActions(before, after))
            out.push_back(n);
        return out;
    };
    EXPECT_EQ(names(0, 5), (V{"doorOpenCoupola", "doorOpenSmall"}));
    EXPECT_EQ(names(5, 4), (V{"doorCloseCoupola"}));
    EXPECT_EQ(names(0x0F, 0), (V{"doorCloseCoupola", "doorCloseBig", "doorCloseSmall", "doorCloseLogic"}));
    EXPECT_EQ(names(2, 8), (V{"doorCloseBig", "doorOpenLogic"}));
    EXPECT_EQ(names(0x10, 0xF0), V{});
    EXPECT_EQ(names(3, 3), V{});
}

TEST(DescribePhase, NamesByRangeAndNumber)
{
    struct Case
    {
        int Phase;
        const char* Text;
    };
    const Case cases[] = {{-5, "Initializing"},        {19, "Initializing"},        {20, "Starting game"},
                          {21, "Starting game"},       {22, "Bets open"},           {29, "Bets open"},
                          {30, "Reading win number"},  {39, "Reading win number"},  {40, "Finishing game"},
                          {49, "Finishing game"},      {50, "Undefined error state"}, {51, "Can not open game DB"},
                          {71, "Control board communication error"},
                          {72, "Waiting for first status report of roulette"},
                          {91, "Power failure while in-game"}, {100, "Undefined error state"}};
    for (const Case& c : cases)
        EXPECT_STREQ(cvclientdrv::DescribePhase(c.Phase), c.Text) << c.Phase;
}
