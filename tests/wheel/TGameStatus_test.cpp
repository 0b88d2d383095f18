// Checking and decoding of the controller's game-state reply, door actions and phase names.

#include "TGameStateElements.h"
#include "TGameStatus.h"
#include "TReplyLimits.h"

#include "RPC_Status.h"
#include "cvclient_drv.h"

#include <gtest/gtest.h>

#include <climits>

using cvclientdrv::DecodeGameState;
using cvclientdrv::TGameStatus;
using XmlRpc::XmlRpcValue;

namespace
{
// A reply of `count` elements, each int element i holding 1000 + i (the win number 17, the door
// byte 7) and the text elements texts.
XmlRpcValue Reply(int count)
{
    XmlRpcValue reply;
    // Makes the value an array even before it has an element.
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
            // The index is part of the text, so a field filled from the wrong element shows it:
            // element 13 holds "text13".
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
        case GAME_WIN_NUM:
            // 1000 + i would be refused as a win number, as 38 already is, and the door byte below
            // has to fit 8 bits.
            reply[i] = XmlRpcValue(17);
            break;
        case DOOR_STATUS_BYTE:
            reply[i] = XmlRpcValue(7);
            break;
        default:
            reply[i] = XmlRpcValue(1000 + i);
        }
    }
    return reply;
}

XmlRpcValue IntArrayOf(std::initializer_list<int> values)
{
    XmlRpcValue array;
    array.setSize(0);
    for (int v : values)
        array[array.size()] = XmlRpcValue(v);
    return array;
}

// Checks the reply and decodes it; false (and nothing decoded) when the check refuses it.
bool Decode(TGameStatus& s, const XmlRpcValue& reply)
{
    // The check comes first and decoding works only on its result, so a refused reply leaves the
    // status as it was.
    const auto checked = cvclientdrv::CheckGameStateReply(reply);
    if (checked)
        DecodeGameState(s, *checked);
    return checked.has_value();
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
    // Seven elements is the shortest length accepted here, six being refused in a later test.
    // Elements count from 0, so 17 of them end just before the free spin element and 18 just
    // include it.
    for (Case c : {Case{7, false, false}, Case{17, false, false}, Case{18, true, false}, Case{19, true, true}})
    {
        TGameStatus s;
        ASSERT_TRUE(Decode(s, Reply(c.Elements))) << c.Elements;
        EXPECT_EQ(s.GamePhase, 1000) << c.Elements;
        EXPECT_EQ(s.TimeLeftPercent, 1006) << c.Elements;
        // The door byte is element 7, so a reply of 7 elements lacks it and the field keeps its 0.
        EXPECT_EQ(s.DoorStatusByte, c.Elements > 7 ? 7 : 0) << c.Elements;
        EXPECT_EQ(s.FreeSpinInNextGame, c.FreeSpinSet ? 1017 : 0) << c.Elements;
        EXPECT_EQ(s.StartButtonPressedByOtherClient, c.StartPressedSet ? 1018 : 0) << c.Elements;
        EXPECT_EQ(s.JackpotStatus[0], c.Elements > 13 ? "text13" : "NO_DATA") << c.Elements;
    }
}

TEST(DecodeGameState, FullReplyFillsEveryField)
{
    TGameStatus s;
    ASSERT_TRUE(Decode(s, Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING)));
    // Element i holds 1000 + i, so the expected number names its source: the game id comes from
    // element 2.
    EXPECT_EQ(s.GameID, 1002u);
    EXPECT_EQ(s.WinNumber, 17);
    EXPECT_EQ(s.GamePhaseSubId, 1021);
    EXPECT_EQ(s.JackpotLuckyNumber, 1011);
    EXPECT_EQ(s.IsJackpotGame, 1014);
    EXPECT_EQ(s.AfterGameFinishState, 1032);
    EXPECT_EQ(s.TimeLeftMs, 1044);
    EXPECT_EQ(s.VideoFilename, "text24");
    EXPECT_EQ(s.VideoElapsedTime, "1025");   // an int written in decimal
    EXPECT_EQ(s.NextVideoFilename, "text26");
    EXPECT_EQ(s.JackpotStatus[3], "text40");
    // The low word is element 12 and the high word element 20, so the two halves of a pot are not
    // neighbours in the reply.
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
    // The low word must be widened without its sign: -1 stands for 4294967295, and sign extension
    // would turn the whole pot into -1. A high word of 2 with a low word of 5 gives 2 * 4294967296
    // + 5.
    const Case cases[] = {{-1, 0, 4294967295LL}, {0, 1, 4294967296LL}, {5, 2, 2 * 4294967296LL + 5},
                          {INT_MIN, 0, 2147483648LL}};
    // Low and high word of each amount, the pot and then the reload pot for each of the four
    // levels. All eight pairs get the same numbers, so one expected value serves every level.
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
        ASSERT_TRUE(Decode(s, reply));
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
    // An old high word that must not survive: joined with the new low word it would give a pot
    // made of two different replies.
    s.JackpotPotValue[0] = int64_t(7) << 32;
    // The count equals the index of the high word, so the low word is present and the high word is
    // the first element missing. The low word -2 then gives 4294967296 - 2.
    XmlRpcValue reply = Reply(JACKPOT_VALUE_CENTS_MSBYTES);   // ends before the high word
    reply[JACKPOT_VALUE_CENTS] = XmlRpcValue(-2);
    ASSERT_TRUE(Decode(s, reply));
    EXPECT_EQ(s.JackpotPotValue[0], 4294967294LL);
}

TEST(DecodeGameState, VideoTimeOfAnotherTypeIsSkipped)
{
    TGameStatus s;
    XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    // A double is tolerated for this element: only its field stays empty, and the elements after
    // it are still decoded. The time left, by contrast, makes the whole reply fail when it is a
    // double.
    reply[VIDEO_ELAPSED_TIME] = XmlRpcValue(2.5);
    ASSERT_TRUE(Decode(s, reply));
    EXPECT_EQ(s.VideoElapsedTime, "");
    EXPECT_EQ(s.NextVideoFilename, "text26");
    EXPECT_EQ(s.TimeLeftMs, 1044);
}

// Replies that fail the check change nothing at all: no field is set from part of a reply.
TEST(DecodeGameState, RepliesOfTheWrongShapeChangeNothing)
{
    // Puts one wrong element into an otherwise good full reply, so a refusal can only be due to
    // that element.
    auto with = [](int index, const XmlRpcValue& value) {
        XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
        reply[index] = value;
        return reply;
    };
    XmlRpcValue shortReply;
    shortReply[0] = XmlRpcValue(23);
    // Indexing with a text makes the value a struct, where indexing with a number makes it an
    // array.
    XmlRpcValue structReply;
    structReply["phase"] = XmlRpcValue(3);
    // The 5 is a valid win number and 38 is not: one bad entry is enough to refuse the whole
    // reply.
    XmlRpcValue history = IntArrayOf({5, 38});
    struct Case
    {
        const char* What;
        XmlRpcValue Reply;
    } const cases[] = {
        {"no value", XmlRpcValue()},
        {"an int", XmlRpcValue(5)},
        {"a text", XmlRpcValue(std::string("3"))},
        {"a struct", structReply},
        {"one element", shortReply},
        {"six elements", Reply(6)},
        {"more elements than any controller sends", Reply(cvclientdrv::MAX_GAME_STATE_ELEMENTS + 1)},
        {"a text for the phase", with(GAME_PHASE, XmlRpcValue(std::string("22")))},
        {"a text for the win number", with(GAME_WIN_NUM, XmlRpcValue(std::string("x")))},
        {"an int for a jackpot state", with(JACKPOT_STATUS, XmlRpcValue(5))},
        {"an int for the last jackpot state", with(JACKPOT4_STATUS, XmlRpcValue(5))},
        {"a double for the time left", with(GAME_TIME_MS, XmlRpcValue(2.5))},
        {"an array for a pot", with(JACKPOT3_VALUE_CENTS, IntArrayOf({1}))},
        {"a history that is no array", with(HISTORY, XmlRpcValue(5))},
        {"a history entry that is no win number", with(HISTORY, history)},
        {"win number 38", with(GAME_WIN_NUM, XmlRpcValue(38))},
        {"win number -2", with(GAME_WIN_NUM, XmlRpcValue(-2))},
        {"a phase beyond 16 bits", with(GAME_PHASE, XmlRpcValue(65536))},
        {"a door byte beyond 8 bits", with(DOOR_STATUS_BYTE, XmlRpcValue(0x105))},
        {"a negative door byte", with(DOOR_STATUS_BYTE, XmlRpcValue(-1))},
    };
    for (const Case& c : cases)
    {
        TGameStatus s;
        EXPECT_FALSE(Decode(s, c.Reply)) << c.What;
        // These are the values of a fresh status; 72 is the phase of waiting for the first report.
        EXPECT_EQ(s.GamePhase, 72) << c.What;
        EXPECT_EQ(s.WinNumber, -1) << c.What;
        EXPECT_EQ(s.GameID, 0u) << c.What;
        EXPECT_EQ(s.JackpotPotValue[0], 0) << c.What;
        EXPECT_EQ(s.JackpotStatus[0], "NO_DATA") << c.What;
    }
}

TEST(DecodeGameState, FieldsKeepTheBitsTheyWereSent)
{
    TGameStatus s;
    XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    // 65535 is accepted although 38 is not, because it is -1 in 16 bits, the value for no win
    // number.
    reply[GAME_WIN_NUM] = XmlRpcValue(65535);
    reply[DOOR_STATUS_BYTE] = XmlRpcValue(0xF5);
    // As an unsigned 64-bit number -2 is two below 2^64, which is UINT64_MAX - 1.
    reply[GAME_ID] = XmlRpcValue(-2);
    reply[GAME_PHASE] = XmlRpcValue(-5);
    ASSERT_TRUE(Decode(s, reply));
    EXPECT_EQ(s.WinNumber, -1);
    EXPECT_EQ(static_cast<uint16_t>(s.WinNumber), 65535);
    EXPECT_EQ(s.DoorStatusByte, 0xF5);
    EXPECT_EQ(s.GameID, UINT64_MAX - 1);   // sign-extended
    EXPECT_EQ(s.GamePhase, -5);
}

TEST(DecodeGameState, ElementsAfterTheKnownOnesAreNotLookedAt)
{
    TGameStatus s;
    XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    // This index is one past the full reply, so the array grows by one element. Its type is not
    // checked, which lets a longer reply through.
    reply[LAST_IDX_DO_NOT_USE_FOR_ANYTHING] = XmlRpcValue(std::string("a newer controller's element"));
    // This element lies within the known range and holds a text where Reply puts a number, yet the
    // reply passes: the element is not checked.
    reply[MAX_WIN_INCURRENT_GAME] = XmlRpcValue(std::string("not read"));
    ASSERT_TRUE(Decode(s, reply));
    EXPECT_EQ(s.TimeLeftMs, 1044);
}

TEST(DecodeGameState, TextsAreStoredBounded)
{
    TGameStatus s;
    XmlRpcValue reply = Reply(LAST_IDX_DO_NOT_USE_FOR_ANYTHING);
    // A two-byte character across the cut is dropped whole.
    std::string name(cvclientdrv::MAX_STORED_TEXT_BYTES - 1, 'v');
    name += "\xc3\xa9";
    name += std::string(5000, 'w');
    reply[VIDEO_FILENAME] = XmlRpcValue(name);
    reply[JACKPOT_STATUS] = XmlRpcValue(std::string(100000, 's'));
    ASSERT_TRUE(Decode(s, reply));
    EXPECT_EQ(s.VideoFilename, std::string(cvclientdrv::MAX_STORED_TEXT_BYTES - 1, 'v'));
    // Here each character is one byte, so the text is cut at exactly the limit.
    EXPECT_EQ(s.JackpotStatus[0].size(), cvclientdrv::MAX_STORED_TEXT_BYTES);
}

TEST(DoorActions, ChangedBitsInDoorOrderOpeningBeforeClosing)
{
    using V = std::vector<std::string>;
    // Copies the names into strings so that the comparison is by text and not by pointer.
    auto names = [](uint8_t before, uint8_t after) {
        V out;
        for (const char* n : cvclientdrv::DoorActions(before, after))
            out.push_back(n);
        return out;
    };
    // Bits 0 to 3 are coupola, big, small and logic. Going from 0 to 5 sets bits 0 and 2, so the
    // coupola and the small door open.
    EXPECT_EQ(names(0, 5), (V{"doorOpenCoupola", "doorOpenSmall"}));
    EXPECT_EQ(names(5, 4), (V{"doorCloseCoupola"}));
    EXPECT_EQ(names(0x0F, 0), (V{"doorCloseCoupola", "doorCloseBig", "doorCloseSmall", "doorCloseLogic"}));
    // The order follows the door's bit, not the kind of action: closing the big door, bit 1, comes
    // before opening the logic door, bit 3.
    EXPECT_EQ(names(2, 8), (V{"doorCloseBig", "doorOpenLogic"}));
    // The upper four bits belong to no door, so changes in them give no action.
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
    // Ranges are tried at their ends, such as 22 and 29, to catch a limit that is off by one.
    // Numbers without a name of their own, such as 50 and 100, share one text.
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

// A reply of blank values takes the same path as a received one: each row's type and its check
// agree, and every element is stored.
TEST(GameStateElements, BlankValuesOfEachRowsTypePassItsCheck)
{
    // Goes through the table itself, so a row added later is tested without a change here.
    for (const cvclientdrv::TGameStateElement& element : cvclientdrv::kGameStateElements)
        EXPECT_TRUE(element.Fits(cvclientdrv::BlankValueOf(element.Type))) << element.Name;
    TGameStatus s;
    ASSERT_TRUE(Decode(s, cvclientdrv::BlankGameStateReply()));
    // A fresh status has phase 72 and "NO_DATA", so the 0 and the empty text show that the blank
    // values were really stored.
    EXPECT_EQ(s.GamePhase, 0);
    EXPECT_EQ(s.JackpotStatus[3], "");
    EXPECT_EQ(s.VideoElapsedTime, "0");
    EXPECT_EQ(s.AfterGameFinishState, 0);
}
