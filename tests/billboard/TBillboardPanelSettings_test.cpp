// The base panel's shared settings as read from the parameter storage: the settings it creates, the
// jackpot levels and their announcement, the legacy minimum bet, the denomination modes and the
// table's bet limits.

#include "TBillboardPanel.h"

#include "InMemoryParamMan.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The three addresses a setting is stored under in these tests: the client's own, its group and
// the global one. Prepare makes kClient the storage's own client, so a value under it counts as
// the panel's own.
const std::string kClient = "BILLBOARD_3";
const std::string kGroup = "BILLBOARD";
const std::string kGlobal = "GLOBAL";

// The panel with its settings open to the test.
class PanelProbe : public TBillboardPanel
{
public:
    // The panel is handed no storage. Tests that create an InMemoryParamMan of their own beside
    // the fixture's mParams count on the panel reading that one.
    PanelProbe() : TBillboardPanel(nullptr, 0, 0, 1280, 720, "pBillboardPanel") {}

    using TBillboardPanel::CreditCurrency;
    using TBillboardPanel::CurrencyCredit;
    using TBillboardPanel::CurrencyString;
    using TBillboardPanel::DecimalPlaces;
    using TBillboardPanel::JackpotAnnounceOnBetsOpenBronze;
    using TBillboardPanel::JackpotAnnounceOnBetsOpenGold;
    using TBillboardPanel::JackpotAnnounceOnBetsOpenSilver;
    using TBillboardPanel::JackpotEnable;
    using TBillboardPanel::JackpotMinBetCents;
    using TBillboardPanel::JDenomImenovalec;
    using TBillboardPanel::JDenomStevec;
    using TBillboardPanel::mIsDoubleZero;
    using TBillboardPanel::mWinNum;
    using TBillboardPanel::pLangMessages;
    using TBillboardPanel::ShowCurrencySign;
};

// Two ways to a panel: MakePanel works on the fixture's mParams for a test with a single scenario,
// while the table tests pass Build a new storage for each case. Settings created by one case would
// otherwise look like stored ones to the next.
class PanelSettingsTest : public ::testing::Test
{
protected:
    // Runs before the test body, so a test can store its values in mParams at once; a storage made
    // inside a test has to go through Prepare itself.
    void SetUp() override { Prepare(mParams); }

    // The own client's storage, saving what is created the way the database application does.
    static void Prepare(InMemoryParamMan& params)
    {
        params.ChangeClientID(kClient);
        params.SaveBatches = true;
    }

    // A panel; the settings it created are in storage afterwards.
    static std::unique_ptr<PanelProbe> Build(InMemoryParamMan& params)
    {
        // The settings are read while the panel is constructed, so a test has to store its values
        // before it calls Build or MakePanel.
        auto panel = std::make_unique<PanelProbe>();
        // Polled after the construction, so that what the panel created has reached storage by the
        // time a test asks Stored for it.
        params.Poll();
        return panel;
    }

    std::unique_ptr<PanelProbe> MakePanel() { return Build(mParams); }

    // Looks only into the fixture's storage; a case with its own storage has to ask that object
    // instead.
    std::string Stored(const std::string& address, const std::string& key) { return mParams.Stored(address, key); }

    // Outlives the panel of a test, which is a local of the test body. The table tests keep the
    // same order by declaring their storage before the panel.
    InMemoryParamMan mParams;
};

// One row of the table of settings expected from empty storage. Address and key together also give
// the name under which the save is recorded, as in "JACKPOT_ENABLE@GLOBAL".
struct CreatedSetting
{
    std::string address;
    std::string key;
    std::string value;
    std::string caption;
};

// Checks the created settings from three sides: the stored value and caption of each row, the
// exact set of saves, and the values the panel itself ends up with. A shared setting added to the
// panel fails here until it has a row in the table.
TEST_F(PanelSettingsTest, EmptyStorageGetsEverySharedSettingWithItsDefault)
{
    auto panel = MakePanel();

    const std::string luckyCaption = "Show Jackpot While Bet Open";
    const std::vector<CreatedSetting> created = {
        {kGroup, "VIDEO_URL_OVERRIDE", "", "Video URL override"},
        {kGlobal, "JACKPOT_ENABLE", "0", "Jackpot Enable"},
        {kGlobal, "JACKPOT_AVAILABLE", "0", "Jackpot Available"},
        {kGlobal, "J_DISPLAY_DECIMAL_PLACES", "4", "Decimal Places"},
        {kGlobal, "J_LEVEL1_MIN_BET_CENTS", "100", "Jackpot Gold Treshold[credits]"},
        {kGlobal, "J_LEVEL2_MIN_BET_CENTS", "100", "Jackpot Silver Treshold[credits]"},
        {kGlobal, "J_LEVEL3_MIN_BET_CENTS", "100", "Jackpot Bronze Treshold[credits]"},
        {kGlobal, "J_DISPLAY_DENOMI_STEVEC", "1", "Denomi Stevec"},
        {kGlobal, "J_DISPLAY_DENOMI_IMENOVALEC", "1", "Denomi Imenovalec"},
        {kGlobal, "J_LEVEL1_LUCKY_WHILE_BETS_OPEN", "0", luckyCaption},
        {kGlobal, "J_LEVEL2_LUCKY_WHILE_BETS_OPEN", "0", luckyCaption},
        {kGlobal, "J_LEVEL3_LUCKY_WHILE_BETS_OPEN", "0", luckyCaption},
        {kGlobal, "J_DISPLAY_SHOW_CURRENCY_SIGN", "1", "Show Currency Sign"},
        {kGlobal, "DENOMINATION_MODE", "0", "DenominationMode"},
    };
    // A set, because the order in which the panel creates its settings does not matter. Repeated
    // saves of one setting collapse into one entry and are not noticed.
    std::set<std::string> expectedSaves;
    for (const CreatedSetting& setting : created)
    {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(setting.value, Stored(setting.address, setting.key));
        EXPECT_EQ(setting.caption, mParams.GetParam(setting.key, 15)->Caption());
        expectedSaves.insert(setting.key + "@" + setting.address);
    }
    std::set<std::string> saves;
    for (const auto& save : mParams.Saves())
        saves.insert(save.first);
    // Equality works in both directions: a row that was never saved fails, and so does a save that
    // has no row.
    EXPECT_EQ(expectedSaves, saves);
    EXPECT_EQ("Treshold in base account credits, that the player must bet on a winnumber to win the jackpot.",
              mParams.GetParam("J_LEVEL3_MIN_BET_CENTS", 15)->Description());

    // The denomination settings of the other modes and the read-only keys are not created.
    for (const char* key : {"VIRTUAL_CREDIT_COEFF_1", "STAKE_0_ENABLE", "MIN_BET_35_1", "BILL_CURRENCY",
                                   "IS_DOUBLE_ZERO", "JACKPOT_MIN_BET_CENTS"})
    {
        SCOPED_TRACE(key);
        // The group's address is not asked here, but a setting created there would already have
        // broken the comparison of the saves above.
        EXPECT_FALSE(mParams.Has(kGlobal, key));
        EXPECT_FALSE(mParams.Has(kClient, key));
    }

    EXPECT_EQ("", panel->VideoURLOverride());
    EXPECT_EQ(0, panel->JackpotEnable);
    EXPECT_EQ(4, panel->DecimalPlaces);
    EXPECT_EQ(1, panel->JDenomStevec);
    EXPECT_EQ(1, panel->JDenomImenovalec);
    EXPECT_EQ(1, panel->ShowCurrencySign);
    EXPECT_EQ(TBillboardPanel::DENOMINATION_SINGLE, panel->Denomination());
    for (int level = 0; level < TBillboardPanel::JACKPOT_LEVELS; ++level)
        EXPECT_EQ(100, panel->JackpotMinBetCents[level]);
    // Parameters that exist nowhere read as 0 and "".
    EXPECT_EQ(0, panel->mIsDoubleZero);
    EXPECT_EQ(0, panel->CreditCurrency);
    EXPECT_EQ(0, panel->CurrencyCredit);
    EXPECT_EQ("", panel->CurrencyString);
    EXPECT_EQ(0, panel->GetMinBetCredit());
    EXPECT_EQ(0, panel->GetMaxBetCredit());
    // Mode "0" uses no coefficients, so the range is the neutral 1 to 1.
    EXPECT_EQ(1, panel->GetVirtualCreditCoefficientMin());
    EXPECT_EQ(1, panel->GetVirtualCreditCoefficientMax());
    // False twice over: JACKPOT_AVAILABLE is 0, and so are the switches of all three levels.
    EXPECT_FALSE(panel->announceJackpotGame());
    // No win number yet; no language module without an application.
    EXPECT_EQ(-1, panel->mWinNum);
    EXPECT_EQ(nullptr, panel->pLangMessages);
}

// Each stored value differs from what the panel has with empty storage, so a setting that was not
// read shows up as its default. Values such as 3 for JACKPOT_ENABLE and 2 for the currency sign
// also show that these are kept as numbers and not reduced to 0 or 1.
TEST_F(PanelSettingsTest, StoredValuesAreReadFromTheirDomains)
{
    mParams.Store(kGroup, "VIDEO_URL_OVERRIDE", "rtsp://127.0.0.1:8554/wheel");
    mParams.Store(kGlobal, "JACKPOT_ENABLE", "3");
    mParams.Store(kGlobal, "J_DISPLAY_DECIMAL_PLACES", "2");
    mParams.Store(kGlobal, "J_LEVEL2_MIN_BET_CENTS", "500");
    mParams.Store(kGlobal, "J_DISPLAY_DENOMI_STEVEC", "3");
    mParams.Store(kGlobal, "J_DISPLAY_DENOMI_IMENOVALEC", "4");
    mParams.Store(kGlobal, "J_DISPLAY_SHOW_CURRENCY_SIGN", "2");
    // Read from any domain: the own one, the group, the global one.
    mParams.Store(kClient, "IS_DOUBLE_ZERO", "1");
    mParams.Store(kGroup, "BILL_CREDIT_TO_CURRENCY", "100");
    mParams.Store(kGlobal, "BILL_CURRENCY_TO_CREDIT", "1");
    mParams.Store(kClient, "BILL_CURRENCY", "EUR");
    mParams.Store(kClient, "MIN_BET_35_1", "10");
    mParams.Store(kGlobal, "MAX_BET_35_1", "5000");

    auto panel = MakePanel();
    EXPECT_EQ("rtsp://127.0.0.1:8554/wheel", panel->VideoURLOverride());
    EXPECT_EQ(3, panel->JackpotEnable);
    EXPECT_EQ(2, panel->DecimalPlaces);
    // J_LEVEL1_MIN_BET_CENTS is not stored, so gold stays at 100 while level 2's 500 arrives at
    // silver. This pins which numbered key belongs to which level.
    EXPECT_EQ(100, panel->JackpotMinBetCents[TBillboardPanel::JACKPOT_GOLD]);
    EXPECT_EQ(500, panel->JackpotMinBetCents[TBillboardPanel::JACKPOT_SILVER]);
    EXPECT_EQ(3, panel->JDenomStevec);
    EXPECT_EQ(4, panel->JDenomImenovalec);
    EXPECT_EQ(2, panel->ShowCurrencySign);
    EXPECT_EQ(1, panel->mIsDoubleZero);
    EXPECT_EQ(100, panel->CreditCurrency);
    EXPECT_EQ(1, panel->CurrencyCredit);
    EXPECT_EQ("EUR", panel->CurrencyString);
    EXPECT_EQ(10, panel->GetMinBetCredit());
    EXPECT_EQ(5000, panel->GetMaxBetCredit());

    // The conversions use the stored ratios: one credit is a hundredth of the currency.
    EXPECT_EQ(1234, panel->MoneyToCredit(12.345));
    // The way back divides by the first ratio: 1234 × 1 / 100 = 12.34. The half credit of 12.345
    // was cut on the way in and does not return.
    EXPECT_DOUBLE_EQ(12.34, panel->CreditToMoney(1234));
    // A negative amount gives 0 credits, not -300.
    EXPECT_EQ(0, panel->MoneyToCredit(-3.0));
}

// The jackpot amounts' decimal places size their texts: a stored value out of bounds keeps the default.
TEST_F(PanelSettingsTest, DisplayDecimalPlacesOutOfBoundsKeepTheDefault)
{
    // The accepted range is 0 to 6, with both ends included: 7 and -1 fall back to 4, while 6 and
    // 0 are taken as stored.
    const std::pair<const char*, int> cases[] = {{"100000000", 4}, {"-1", 4}, {"7", 4}, {"6", 6}, {"0", 0}};
    for (const auto& c : cases)
    {
        InMemoryParamMan params;
        Prepare(params);
        params.Store(kGlobal, "J_DISPLAY_DECIMAL_PLACES", c.first);
        // The panel is a temporary that lives just for this comparison; the storage declared above
        // outlives it.
        EXPECT_EQ(c.second, Build(params)->DecimalPlaces) << c.first;
    }
}

// The override may name a camera with its password: listings show the parameter masked.
TEST_F(PanelSettingsTest, VideoAddressOverrideIsAMaskedParameter)
{
    // The panel is dropped at once. The two static calls below get only the parameter's name and
    // value, so masking goes by the name.
    MakePanel();
    EXPECT_TRUE(kivra_sdl2::TParamMan::IsMaskedParam("VIDEO_URL_OVERRIDE"));
    // The whole address is replaced, not just its password part, so the host is not shown either.
    EXPECT_EQ("********", kivra_sdl2::TParamMan::PrintableValue("VIDEO_URL_OVERRIDE", "rtsp://u:p@127.0.0.1/x"));
}

// A level setting missing from storage is created with the legacy amount in place of the usual
// 100. The legacy value therefore matters only when a level setting is first created.
TEST_F(PanelSettingsTest, LegacyMinimumBetBecomesTheLevelsDefault)
{
    struct Case
    {
        std::string legacyAddress;
        std::string legacy;
        // Kept as text, because it is compared with the stored setting as it stands and, through
        // stoi, with the panel's number.
        std::string expected;
    };
    const Case cases[] = {
        {kGlobal, "250", "250"},
        // Only the cache and the global domain hold the legacy value.
        {kClient, "250", "100"},
        {kGroup, "250", "100"},
        {kGlobal, "", "100"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.legacyAddress + " " + c.legacy);
        InMemoryParamMan params;
        Prepare(params);
        params.Store(c.legacyAddress, "JACKPOT_MIN_BET_CENTS", c.legacy);
        // 40 is neither the legacy 250 nor the default 100, so overwriting the existing level
        // setting by either would be seen.
        params.Store(kGlobal, "J_LEVEL3_MIN_BET_CENTS", "40");
        const std::unique_ptr<PanelProbe> built = Build(params);
        PanelProbe& panel = *built;
        EXPECT_EQ(c.expected, params.Stored(kGlobal, "J_LEVEL1_MIN_BET_CENTS"));
        EXPECT_EQ(c.expected, params.Stored(kGlobal, "J_LEVEL2_MIN_BET_CENTS"));
        EXPECT_EQ(std::stoi(c.expected), panel.JackpotMinBetCents[TBillboardPanel::JACKPOT_GOLD]);
        // A level setting that exists keeps its value.
        EXPECT_EQ("40", params.Stored(kGlobal, "J_LEVEL3_MIN_BET_CENTS"));
        EXPECT_EQ(40, panel.JackpotMinBetCents[TBillboardPanel::JACKPOT_BRONZE]);
    }
}

// While bets are open, a level is announced if its own switch is not 0 and its number does not
// exceed JACKPOT_AVAILABLE, gold being 1, silver 2 and bronze 3.
TEST_F(PanelSettingsTest, AvailabilityCapsTheAnnouncementWhileBetsAreOpen)
{
    struct Case
    {
        std::string available;
        std::string gold, silver, bronze;
        bool announcedGold, announcedSilver, announcedBronze;
    };
    // With "2" available and switches 1, 2, 3, gold and silver pass and bronze is cut by the cap.
    // With "3" available and switches 2, 0, 1, silver is off by its own switch. An empty
    // availability counts as 0, and "4" caps nothing.
    const Case cases[] = {
        {"0", "3", "3", "3", false, false, false},
        {"1", "3", "3", "3", true, false, false},
        {"2", "1", "2", "3", true, true, false},
        {"3", "2", "0", "1", true, false, true},
        {"4", "3", "3", "3", true, true, true},
        {"", "1", "1", "1", false, false, false},
        {"4", "0", "0", "0", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("available \"" + c.available + "\" " + c.gold + c.silver + c.bronze);
        InMemoryParamMan params;
        Prepare(params);
        params.Store(kGlobal, "JACKPOT_AVAILABLE", c.available);
        params.Store(kGlobal, "J_LEVEL1_LUCKY_WHILE_BETS_OPEN", c.gold);
        params.Store(kGlobal, "J_LEVEL2_LUCKY_WHILE_BETS_OPEN", c.silver);
        params.Store(kGlobal, "J_LEVEL3_LUCKY_WHILE_BETS_OPEN", c.bronze);
        const std::unique_ptr<PanelProbe> built = Build(params);
        PanelProbe& panel = *built;

        // As built, the flags are those of bets open.
        EXPECT_EQ(c.announcedGold, panel.announceJackpotGameGold());
        EXPECT_EQ(c.announcedSilver, panel.announceJackpotGameSilver());
        EXPECT_EQ(c.announcedBronze, panel.announceJackpotGameBronze());
        EXPECT_EQ(c.announcedGold || c.announcedSilver || c.announcedBronze, panel.announceJackpotGame());
        // The stored settings keep their values; the cap is the panel's own.
        EXPECT_EQ(c.gold, params.Stored(kGlobal, "J_LEVEL1_LUCKY_WHILE_BETS_OPEN"));

        // Bets closed: every level is announced; bets open again: back to the settings.
        EXPECT_EQ(0, panel.OnBetsClosed());
        // The cap and the switches apply only while bets are open: even the row with "0" available
        // announces all three levels now.
        EXPECT_TRUE(panel.announceJackpotGameGold());
        EXPECT_TRUE(panel.announceJackpotGameSilver());
        EXPECT_TRUE(panel.announceJackpotGameBronze());
        EXPECT_TRUE(panel.announceJackpotGame());
        EXPECT_EQ(0, panel.OnBetsOpen());
        // Opening the bets has to bring back the capped flags and not the raw switches: for "0"
        // available with switches of 3, all three are false again.
        EXPECT_EQ(c.announcedGold, panel.announceJackpotGameGold());
        EXPECT_EQ(c.announcedSilver, panel.announceJackpotGameSilver());
        EXPECT_EQ(c.announcedBronze, panel.announceJackpotGameBronze());
    }
}

TEST_F(PanelSettingsTest, MultiDenominationCoefficientsGiveTheRange)
{
    struct Case
    {
        std::string c1, c2, c3;
        int min, max;
    };
    // The first coefficient always counts, and the following ones count until one is 1 or less;
    // the range is the smallest and largest of those. For 10, 4, 2 that gives 2 to 10; for 10, 0,
    // 50 the list stops at the 0, leaving 10 to 10.
    const Case cases[] = {
        {"1", "2", "5", 1, 5},
        {"3", "1", "10", 3, 3},   // a second of 1 or less ends the list
        {"-4", "2", "1", 1, 2},   // a negative first becomes 1
        {"0", "1", "1", 0, 0},    // 0 stays 0
        {"0", "4", "2", 0, 4},
        {"10", "4", "2", 2, 10},
        {"10", "0", "50", 10, 10},
        {"", "", "", 1, 5},       // the defaults 1, 2, 5 are created
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.c1 + "," + c.c2 + "," + c.c3);
        InMemoryParamMan params;
        Prepare(params);
        params.Store(kClient, "DENOMINATION_MODE", "1");
        params.Store(kGlobal, "MIN_BET_35_1", "20");
        params.Store(kGlobal, "MAX_BET_35_1", "400");
        const std::string values[] = {c.c1, c.c2, c.c3};
        // An empty entry is left out of storage instead of being stored as "", so that the panel
        // meets a missing setting and creates it.
        for (int i = 0; i < 3; ++i)
            if (!values[i].empty())
                params.Store(kGroup, "VIRTUAL_CREDIT_COEFF_" + std::to_string(i + 1), values[i]);
        const std::unique_ptr<PanelProbe> built = Build(params);
        PanelProbe& panel = *built;
        EXPECT_EQ(TBillboardPanel::DENOMINATION_MULTI, panel.Denomination());
        EXPECT_EQ(c.min, panel.GetVirtualCreditCoefficientMin());
        EXPECT_EQ(c.max, panel.GetVirtualCreditCoefficientMax());
        // The limits are the plain keys' values, not multiplied by the coefficients.
        EXPECT_EQ(20, panel.GetMinBetCredit());
        EXPECT_EQ(400, panel.GetMaxBetCredit());
        if (c.c1.empty())
        {
            // The defaults are created under the global address, although the other cases store
            // their coefficients in the group.
            EXPECT_EQ("1", params.Stored(kGlobal, "VIRTUAL_CREDIT_COEFF_1"));
            EXPECT_EQ("2", params.Stored(kGlobal, "VIRTUAL_CREDIT_COEFF_2"));
            EXPECT_EQ("5", params.Stored(kGlobal, "VIRTUAL_CREDIT_COEFF_3"));
        }
        EXPECT_FALSE(params.Has(kGlobal, "STAKE_0_ENABLE"));
    }
}

// The minimum comes from the lowest enabled stake and the maximum from the highest; stakes between
// them have no influence. With 1, 3 and 6 enabled that is (1 + 1) × 10 = 20 and (6 + 1) × 1000 =
// 7000. With no stake enabled the plain keys apply.
TEST_F(PanelSettingsTest, StakeModeTakesTheLimitsOfTheFirstAndLastEnabledStake)
{
    struct Case
    {
        std::vector<int> enabled;
        int min, max;
    };
    // Stake n's limits are (n + 1) × 10 and (n + 1) × 1000; the plain keys 1 and 99.
    const Case cases[] = {
        {{2, 5}, 30, 6000},
        {{0}, 10, 1000},
        {{7}, 80, 8000},
        {{1, 3, 6}, 20, 7000},
        {{}, 1, 99},
    };
    for (const Case& c : cases)
    {
        std::string trace;
        for (int stake : c.enabled)
            trace += std::to_string(stake) + " ";
        SCOPED_TRACE("enabled: " + trace);
        InMemoryParamMan params;
        Prepare(params);
        params.Store(kGlobal, "DENOMINATION_MODE", "2");
        params.Store(kGlobal, "MIN_BET_35_1", "1");
        params.Store(kGlobal, "MAX_BET_35_1", "99");
        // Every stake gets limits, enabled or not, so only the switches decide which are used. The
        // case with stake 7 needs kStakeCount to be at least 8.
        for (int stake = 0; stake < TBillboardPanel::kStakeCount; ++stake)
        {
            // Minimum and maximum go to different addresses on purpose of the check: the global
            // one and the client's own must both be read.
            params.Store(kGlobal, "STAKE" + std::to_string(stake) + "_MIN_BET_35_1", std::to_string((stake + 1) * 10));
            params.Store(kClient, "STAKE" + std::to_string(stake) + "_MAX_BET_35_1",
                         std::to_string((stake + 1) * 1000));
        }
        for (int stake : c.enabled)
            params.Store(kGlobal, "STAKE_" + std::to_string(stake) + "_ENABLE", "1");

        const std::unique_ptr<PanelProbe> built = Build(params);
        PanelProbe& panel = *built;
        EXPECT_EQ(c.min, panel.GetMinBetCredit());
        EXPECT_EQ(c.max, panel.GetMaxBetCredit());
        EXPECT_EQ(1, panel.GetVirtualCreditCoefficientMin());
        EXPECT_EQ(1, panel.GetVirtualCreditCoefficientMax());
        // Every stake's switch exists afterwards, created off.
        for (int stake = 0; stake < TBillboardPanel::kStakeCount; ++stake)
            EXPECT_NE("<none>", params.Stored(kGlobal, "STAKE_" + std::to_string(stake) + "_ENABLE"));
        // The coefficients belong to the multi-denomination mode and are not created here, just as
        // that mode creates no stake switches.
        EXPECT_FALSE(params.Has(kGlobal, "VIRTUAL_CREDIT_COEFF_1"));
    }
}

// An unknown mode is reported as stored and not replaced by a known one. Stake 1 is switched on
// but has no effect: it has no limits stored, so using it could not give 5 and 50.
TEST_F(PanelSettingsTest, UnknownDenominationModeKeepsThePlainLimits)
{
    mParams.Store(kGlobal, "DENOMINATION_MODE", "7");
    mParams.Store(kGlobal, "MIN_BET_35_1", "5");
    mParams.Store(kGlobal, "MAX_BET_35_1", "50");
    mParams.Store(kGlobal, "STAKE_1_ENABLE", "1");
    auto panel = MakePanel();
    EXPECT_EQ(7, panel->Denomination());
    EXPECT_EQ(5, panel->GetMinBetCredit());
    EXPECT_EQ(50, panel->GetMaxBetCredit());
    EXPECT_EQ(1, panel->GetVirtualCreditCoefficientMin());
    EXPECT_EQ(1, panel->GetVirtualCreditCoefficientMax());
}

} // namespace
