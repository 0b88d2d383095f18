// The parameter restriction helper: its state and explanation from the parameter's bits, the
// application's restriction state and an owner's rule, in the language module's texts.
#include "TDBParamControl.h"
#include "TLangMessages.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using kivra_sdl2::TDBParamControl;

TEST(TDBParamControlTexts, TheHighestRestrictionBitChoosesTheExplanation)
{
    // GetRestrictionMessage takes its texts from these globals, so the test sets them itself and
    // needs neither an application nor a language module.
    kivra_sdl2::MessageUneditable = "uneditable";
    kivra_sdl2::MessageRamClear = "ram clear";
    kivra_sdl2::MessageLogicDoor = "logic door";
    const struct
    {
        int64_t bits;
        // The value of the highest set bit, not its index: 5 is binary 101 and gives 4. With no
        // bit set it is 0.
        int64_t highest;
        // Empty whenever the highest bit has no text, even if a lower one has: 4 alone gives
        // "logic door", but 1024 | 4 gives nothing.
        const char* text;
    } cases[] = {
        {0, 0, ""},
        {1, 1, "uneditable"},
        {2, 2, "ram clear"},
        {3, 2, "ram clear"},
        {4, 4, "logic door"},
        {5, 4, "logic door"},
        {1024, 1024, ""},
        {1024 | 4, 1024, ""},
        {8, 8, ""},
        {-1, INT64_MIN, ""}, // every bit: the sign bit is the highest
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.highest, kivra_sdl2::highestOrderBit(c.bits)) << c.bits;
        EXPECT_EQ(c.text, TDBParamControl::GetRestrictionMessage(c.bits)) << c.bits;
    }
}

// An application with a language module that knows English texts of its own, and a parameter to
// follow.
class ParamControl : public ::testing::Test
{
protected:
    // The jurisdiction is set here because its name ends the text for uneditable parameters: "Not
    // editable in " becomes "Not editable in Malta".
    void SetUp() override
    {
        app.SetParam("JURISDICTION", "Malta", PARAM_CACHE);
        auto* language = new TLangMessages();
        ASSERT_EQ(0, language->Init(&app, "LangMessages1", nullptr, -1));
        language->AddDescriptor(11, "English");
        english = language->GetDescriptor(11);
        // Message 1831, the text for the logic door, is left out here. Tests therefore see its
        // English default until one of them adds the text.
        english->AddLangMessage(1830, 0, "RAM clear only");
        english->AddLangMessage(1832, 0, "Not editable in ");
        param = app.SetParam("P_EDIT", "1", PARAM_CACHE);
        // A bit on a parameter counts only while the application restricts it too, so all are
        // switched on. The switch works through an action, which is why RunActions has to follow.
        app.SetRestriction(RESTRICTION_ALL, true);
        RunActions();
    }

    // Carries out the queued actions. Without this call after SetRestriction a control still works
    // with the application's previous restriction state.
    void RunActions()
    {
        app.ProcessActions();
        app.ExecuteActions(kivra_sdl2::ACTION_NORMAL);
    }

    // Replaces the whole set of bits instead of adding to it, so 0 unlocks the parameter again. A
    // control that follows the parameter notices at once, without RunActions.
    void SetBits(int64_t bits)
    {
        param->SetRestrictions(bits);
    }

    TestApplication app;
    TLangDescriptor* english = nullptr;
    kivra_sdl2::TAppParam* param = nullptr;
};

TEST_F(ParamControl, StateFollowsTheParametersBits)
{
    TDBParamControl control;
    // The texts are compared before SetParam, so they do not depend on a followed parameter.
    EXPECT_EQ("RAM clear only", kivra_sdl2::MessageRamClear);
    EXPECT_EQ("Logic door is not opened", kivra_sdl2::MessageLogicDoor) << "the English default";
    EXPECT_EQ("Not editable in Malta", kivra_sdl2::MessageUneditable);

    control.SetParam(param);
    EXPECT_EQ(param, control.Param());
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState());
    const struct
    {
        int64_t bits;
        // HIDDEN wins over LOCKED when bits for both are set, and it comes without a text, even
        // though RAM clear has one of its own.
        TDBParamControl::LockedState state;
        const char* text;
    } cases[] = {
        {RESTRICTION_UNEDITABLE | RESTRICTION_LOGIC_DOOR, TDBParamControl::LOCKED, "Logic door is not opened"},
        {RESTRICTION_UNEDITABLE, TDBParamControl::LOCKED, "Not editable in Malta"},
        {RESTRICTION_RAM_CLEAR, TDBParamControl::LOCKED, "RAM clear only"},
        {RESTRICTION_HIDDEN, TDBParamControl::HIDDEN, ""},
        {RESTRICTION_HIDDEN | RESTRICTION_RAM_CLEAR, TDBParamControl::HIDDEN, ""},
        {0, TDBParamControl::UNLOCKED, ""},
    };
    for (const auto& c : cases)
    {
        SetBits(c.bits);
        // Neither logic() nor RunActions stands between the new bits and this check: the control
        // has to follow the parameter's own notification.
        EXPECT_EQ(c.state, control.RestrictedState()) << c.bits;
        EXPECT_EQ(c.text, control.RestrictedText()) << c.bits;
    }
}

TEST_F(ParamControl, TheFirstLogicCallComputesTheState)
{
    // The bits are set before the control exists, so it never hears of a change. SetParam does not
    // evaluate them either, and the state stays UNLOCKED until logic() runs.
    SetBits(RESTRICTION_RAM_CLEAR);
    TDBParamControl control;
    control.SetParam(param);
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState()) << "not before logic";
    control.logic();
    EXPECT_EQ(TDBParamControl::LOCKED, control.RestrictedState());

    // Passing pVoidParam detaches the control: Param() then returns null, and the next logic()
    // drops the LOCKED state that the old parameter left behind.
    control.SetParam(kivra_sdl2::pVoidParam);
    EXPECT_EQ(nullptr, control.Param());
    control.logic();
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState());
    SetBits(RESTRICTION_UNEDITABLE);
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState()) << "no longer followed";
}

TEST_F(ParamControl, OnlyBitsTheApplicationRestrictsNowCount)
{
    TDBParamControl control;
    control.SetParam(param);
    // Takes one restriction out of the full set from SetUp. The parameter's RAM clear bit, set
    // below, then has nothing to match and does not lock.
    app.SetRestriction(RESTRICTION_RAM_CLEAR, false);
    RunActions();
    SetBits(RESTRICTION_RAM_CLEAR);
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState());

    app.SetRestriction(RESTRICTION_RAM_CLEAR, true);
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState()) << "the action has not run yet";
    // Without an owner's rule a new value does not make the control evaluate again. With a rule it
    // does, as the next test shows.
    param->SetValue("2");
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState()) << "a value change alone is ignored";
    RunActions();
    EXPECT_EQ(TDBParamControl::LOCKED, control.RestrictedState());
    EXPECT_EQ("RAM clear only", control.RestrictedText());
}

TEST_F(ParamControl, AnOwnersRuleAddsItsBits)
{
    TDBParamControl control;
    control.SetParam(param);
    // With no second argument the rule is given the followed parameter. That one carries no bits
    // of its own here, so any lock comes from the rule alone. Both branches are int64_t to give
    // the lambda a single return type.
    control.SetCustomRestrictions([](kivra_sdl2::TAppParam* p) {
        return p->AsString() == "locked" ? int64_t(RESTRICTION_LOGIC_DOOR) : int64_t(0);
    });
    // The value is still the "1" from SetUp, for which the rule returns 0.
    EXPECT_EQ(TDBParamControl::UNLOCKED, control.RestrictedState());
    param->SetValue("locked");
    EXPECT_EQ(TDBParamControl::LOCKED, control.RestrictedState());
    EXPECT_EQ("Logic door is not opened", control.RestrictedText());

    // A rule on another parameter, evaluated at once.
    kivra_sdl2::TAppParam* door = app.SetParam("P_DOOR", "open", PARAM_CACHE);
    TDBParamControl other;
    // This control follows the same parameter, whose value is "locked" by now, but the rule given
    // to the first control has no effect on it.
    other.SetParam(param);
    other.SetCustomRestrictions(
        [](kivra_sdl2::TAppParam* p) { return p->AsString() == "open" ? int64_t(RESTRICTION_HIDDEN) : int64_t(0); },
        door);
    EXPECT_EQ(TDBParamControl::HIDDEN, other.RestrictedState());
    // The followed parameter does not change here. The control must also listen to the parameter
    // its rule reads, or it would stay HIDDEN.
    door->SetValue("closed");
    EXPECT_EQ(TDBParamControl::UNLOCKED, other.RestrictedState());
}

TEST_F(ParamControl, ExplanationPopsUpOnlyWhenThereIsOne)
{
    // Each popup's text is copied into a string, so the later comparison looks at characters and
    // not at the pointer the action carried.
    std::vector<std::string> shown;
    app.AddActionListener("ShowMenuPopupMessage",
                          new kivra_sdl2::TahLambda(
                              [&](std::string, void* data) { shown.push_back(static_cast<const char*>(data)); },
                              kivra_sdl2::TActionHandler::ahtExecuteEndless),
                          kivra_sdl2::ACTION_NORMAL);
    TDBParamControl control;
    control.SetParam(param);
    SetBits(RESTRICTION_HIDDEN);
    control.ShowExplanationMessage();
    // The actions have to run before the check: a message still waiting in the queue would leave
    // the list empty as well.
    RunActions();
    EXPECT_TRUE(shown.empty());

    SetBits(RESTRICTION_RAM_CLEAR);
    control.ShowExplanationMessage();
    RunActions();
    // Exactly one entry also shows that the call made while hidden left nothing behind to be shown
    // later.
    EXPECT_EQ(std::vector<std::string>{"RAM clear only"}, shown);
}

TEST_F(ParamControl, ALanguageChangeReloadsTheTexts)
{
    TDBParamControl control;
    // SetUp gave no text for 1831, so the new one cannot be mistaken for the default. No method of
    // the control is called afterwards: the reload comes from the action.
    english->AddLangMessage(1831, 0, "Open the logic door");
    app.GenerateAction("LanguageChanged", nullptr, kivra_sdl2::ACTION_ANY);
    RunActions();
    EXPECT_EQ("Open the logic door", kivra_sdl2::MessageLogicDoor);
}

TEST_F(ParamControl, AGoneHelperHearsNothingMore)
{
    // Others may listen to the parameter already, so the counts are compared with this starting
    // value and not with zero.
    const size_t listeners = param->ListenerCount();
    {
        TDBParamControl control;
        control.SetParam(param);
        // SetParam and SetCustomRestrictions together add two listeners, although both concern the
        // same parameter and the rule returns no bits.
        control.SetCustomRestrictions([](kivra_sdl2::TAppParam*) { return int64_t(0); });
        EXPECT_EQ(listeners + 2, param->ListenerCount());
    }
    EXPECT_EQ(listeners, param->ListenerCount());
    // Under the sanitizer a handler or listener left behind would touch the freed helper.
    SetBits(RESTRICTION_UNEDITABLE);
    // The bits set above try the parameter's listeners; this change and the actions after it try
    // the handler for the application's restrictions.
    app.SetRestriction(RESTRICTION_UNEDITABLE, false);
    RunActions();
}

} // namespace
