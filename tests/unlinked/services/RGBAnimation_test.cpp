/*
 * Checks how light presets are built and when they are handed to the application. A preset is an
 * array of colour steps, padded with zero steps, and the builder functions fill some of these
 * arrays only when called. Setters raise an action carrying the preset's address, but only if its
 * content differs from the last one sent for that action. The fixture records the raised actions,
 * so cases can compare exactly which addresses went out and in what order.
 */
#include <gtest/gtest.h>

#include "RGBAnimation.h"
#include "TestApplication.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace rgbanimation;

namespace
{

// Compares raw bytes, which matches a comparison of the fields only as long as the struct has no
// padding.
bool operator==(const TRGBSlide& a, const TRGBSlide& b)
{
    return std::memcmp(&a, &b, sizeof(TRGBSlide)) == 0;
}

// std::to_string prints the values as numbers, where streaming byte-sized fields directly would
// print characters.
std::string ToString(const TRGBSlide& s)
{
    return std::to_string(s.Red) + "," + std::to_string(s.Green) + "," + std::to_string(s.Blue) + " d" +
           std::to_string(s.DurationDS) + " s" + std::to_string(s.SpeedDS) + " x" + std::to_string(s.StroboSpecial);
}

const TRGBSlide ZERO_STEP = {0, 0, 0, 0, 0, 0};

// The steps, then every later step of the preset 0.
void ExpectPreset(const TRGBSlide* preset, int length, const std::vector<TRGBSlide>& steps)
{
    // Passing no steps at all therefore checks that the whole preset is zero. The array must have
    // at least length entries.
    for (int k = 0; k < length; ++k) {
        const TRGBSlide& wanted = k < static_cast<int>(steps.size()) ? steps[k] : ZERO_STEP;
        EXPECT_TRUE(preset[k] == wanted) << "step " << k << ": " << ToString(preset[k]) << " wanted "
                                         << ToString(wanted);
    }
}

using Raised = std::vector<std::pair<std::string, void*>>;

// An application that records the three light actions.
class LightActionsTest : public ::testing::Test
{
protected:
    // The handlers stay registered after they run, since a case may raise the same action several
    // times and each one has to be recorded.
    void SetUp() override
    {
        for (const char* name : {"SetRGBIllumination", "SetRGBSemaphore", "SetButtonsPWM"})
            app.AddActionListener(name,
                                  new kivra_sdl2::TahLambda([this](std::string raised,
                                                                   void* data) { seen.emplace_back(raised, data); },
                                                            kivra_sdl2::TActionHandler::ahtExecuteEndless),
                                  kivra_sdl2::ACTION_NORMAL);
    }

    // What was raised since the last call.
    Raised Drain()
    {
        // Raised actions are still pending at this point; processing and then executing them runs
        // the recording handlers. The swap leaves the record empty for the next call.
        app.ProcessActions();
        app.ExecuteActions(kivra_sdl2::ACTION_NORMAL);
        Raised result;
        result.swap(seen);
        return result;
    }

    // Setters raise their actions through the current application, so one has to exist before a
    // case calls them.
    TestApplication app;
    Raised seen;
};

} // namespace

TEST(LightSteps, ColourIntensityAndSaturation)
{
    struct Case
    {
        TRGBColor color;
        int intensity, saturation, duration, speed;
        TRGBSlide wanted;
    };
    // Channels scale with the intensity and round to nearest: Yellow at 30 percent turns 255 into
    // 76.5, stored as 77, and 120 into 36. Red at 200 percent gives 510, whose low 8 bits are 254.
    // In the same way a duration of 256 becomes 0, a speed of 257 becomes 1 and -1 becomes 255.
    const Case cases[] = {
        {Red, 60, 100, 35, 15, {153, 0, 0, 35, 15, 0}},
        {Yellow, 30, 100, 20, 5, {77, 36, 0, 20, 5, 0}},
        {Red, 100, 50, 1, 2, {255, 48, 48, 1, 2, 0}},
        {Blue, 100, 0, 0, 0, {255, 255, 255, 0, 0, 0}}, // no saturation: white
        {Magenta, 0, 100, 9, 9, {0, 0, 0, 9, 9, 0}},
        // Channels, durations and speeds keep their low 8 bits.
        {Red, 200, 100, 256, 257, {254, 0, 0, 0, 1, 0}},
        {Black, 100, 100, -1, 0, {0, 0, 0, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        const TRGBSlide got = CreateSlide(c.color, c.intensity, c.saturation, c.duration, c.speed);
        EXPECT_TRUE(got == c.wanted) << ToString(got) << " wanted " << ToString(c.wanted);
    }
}

TEST(LightPresets, OnlyTheTwoStartUpPresetsExistBeforeAnyIsBuilt)
{
    // Nothing in this process has built a preset yet (each case runs in its own process).
    ExpectPreset(DefaultIllumination, LONG_PRESET_STEPS,
                 {{153, 0, 0, 35, 15, 0},
                  {153, 72, 0, 70, 35, 0},
                  {0, 153, 0, 70, 35, 0},
                  {0, 153, 153, 70, 35, 0},
                  {0, 0, 153, 70, 35, 0},
                  {153, 0, 120, 70, 35, 0},
                  {153, 0, 0, 35, 15, 0},
                  ZERO_STEP});
    ExpectPreset(WinDefault, LONG_PRESET_STEPS,
                 {{255, 120, 0, 10, 0, 0}, {77, 36, 0, 20, 5, 0}, {255, 120, 0, 20, 3, 0}, {0, 0, 0, 0, 1, 0}});
    // These arrays exist from the start but stay all zero until their builder runs, so using one
    // earlier shows nothing.
    for (const TRGBSlide* unbuilt : {GameDefault, Win, Gamble_1, Bonus})
        ExpectPreset(unbuilt, LONG_PRESET_STEPS, {});

    CreateGameDefault();
    CreateWinDefault();
    // sizeof covers the complete array here, padding steps included, because the presets are
    // arrays and not pointers.
    EXPECT_EQ(std::memcmp(GameDefault, DefaultIllumination, sizeof(GameDefault)), 0);
    EXPECT_EQ(std::memcmp(Win, WinDefault, sizeof(Win)), 0);
}

TEST(LightPresets, FixedPresets)
{
    ExpectPreset(ButtonsOn, SHORT_PRESET_STEPS, {{0, 0, 255, 255, 10, 0}});
    ExpectPreset(ButtonsFade, SHORT_PRESET_STEPS, {{0, 0, 200, 10, 10, 0}, {0, 0, 0, 10, 10, 0}});
    ExpectPreset(ButtonsBlink, SHORT_PRESET_STEPS, {{0, 0, 200, 5, 1, 0}, {0, 0, 0, 5, 1, 0}});
    ExpectPreset(AnimationStop, SHORT_PRESET_STEPS, {{0, 0, 0, 255, 0, 0}});
    // All seven are empty and differ only by address, which matters for the setters since they
    // compare content.
    for (const TRGBSlide* semaphore : {SemaphoreUnknown, SemaphoreFree, SemaphoreOccupied, SemaphoreWin,
                                       SemaphoreLocked, SemaphoreError, SemaphoreService})
        ExpectPreset(semaphore, SHORT_PRESET_STEPS, {});
}

TEST(LightPresets, GambleAndBonus)
{
    CreateGambleDefault();
    // The dimmed step is the full colour at 30 percent: 255 becomes 77. The last step has neither
    // colour nor duration and ends the preset.
    ExpectPreset(Gamble_1, LONG_PRESET_STEPS,
                 {{255, 0, 0, 5, 0, 0}, {77, 0, 0, 5, 2, 0}, {255, 0, 0, 5, 2, 0}, {0, 0, 0, 0, 1, 0}});
    // Gamble 2 to 5 dim their third step instead of their second.
    ExpectPreset(Gamble_3, LONG_PRESET_STEPS,
                 {{0, 255, 255, 5, 0, 0}, {0, 255, 255, 5, 2, 0}, {0, 77, 77, 5, 2, 0}, {0, 0, 0, 0, 1, 0}});
    ExpectPreset(Gamble_5, LONG_PRESET_STEPS,
                 {{255, 0, 200, 5, 0, 0}, {255, 0, 200, 5, 2, 0}, {77, 0, 60, 5, 2, 0}, {0, 0, 0, 0, 1, 0}});
    // For the other two presets one telling channel is enough to show that each has its own
    // colour.
    EXPECT_EQ(Gamble_2[0].Green, 120);
    EXPECT_EQ(Gamble_4[0].Red, 100);
    ExpectPreset(Bonus, LONG_PRESET_STEPS,
                 {{153, 0, 0, 5, 5, 0},
                  {153, 36, 0, 5, 5, 0},
                  {153, 72, 0, 5, 5, 0},
                  {0, 153, 0, 5, 5, 0},
                  {0, 153, 153, 5, 5, 0},
                  {0, 0, 255, 5, 5, 0},
                  {60, 0, 153, 5, 5, 0},
                  {153, 0, 120, 5, 5, 0},
                  ZERO_STEP});
}

// The comparison is with the last preset sent, not with all earlier ones: ButtonsOn goes out again
// once ButtonsBlink has been sent in between. A null preset raises nothing.
TEST_F(LightActionsTest, APresetIsHandedOverOnlyWhenItChanged)
{
    SetButtonPWMPreset(ButtonsOn);
    SetButtonPWMPreset(ButtonsOn);
    EXPECT_EQ(Drain(), (Raised{{"SetButtonsPWM", ButtonsOn}}));

    SetButtonPWMPreset(ButtonsBlink);
    SetButtonPWMPreset(ButtonsOn);
    SetButtonPWMPreset(nullptr);
    EXPECT_EQ(Drain(), (Raised{{"SetButtonsPWM", ButtonsBlink}, {"SetButtonsPWM", ButtonsOn}}));
}

// With one record shared by the three actions, the second and third call would be taken for
// repeats and dropped.
TEST_F(LightActionsTest, EachActionKeepsItsOwnLastPreset)
{
    SetIlluminationPreset(ButtonsFade, "fade");
    SetSempahorePreset(ButtonsFade);
    SetButtonPWMPreset(ButtonsFade);
    EXPECT_EQ(Drain(), (Raised{{"SetRGBIllumination", ButtonsFade},
                               {"SetRGBSemaphore", ButtonsFade},
                               {"SetButtonsPWM", ButtonsFade}}));
    SetIlluminationPreset(ButtonsFade, "fade");
    SetSempahorePreset(ButtonsFade);
    SetButtonPWMPreset(ButtonsFade);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(LightActionsTest, StepsAfterTheEndingStepDoNotCount)
{
    CreateGambleDefault();
    TRGBSlide copy[LONG_PRESET_STEPS];
    std::memcpy(copy, Gamble_1, sizeof(copy));
    // Gamble_1 ends at index 3, so this step lies behind the end and must not make the copy count
    // as different.
    copy[5] = {1, 2, 3, 4, 5, 6};
    SetIlluminationPreset(Gamble_1, "gamble");
    SetIlluminationPreset(copy, "gamble");
    // One entry shows that content is compared and not the address, as the copy lies elsewhere in
    // memory.
    EXPECT_EQ(Drain(), (Raised{{"SetRGBIllumination", Gamble_1}}));

    // A change in the ending step itself counts.
    copy[3].SpeedDS = 9;
    SetIlluminationPreset(copy, "gamble");
    EXPECT_EQ(Drain(), (Raised{{"SetRGBIllumination", copy}}));
}

// AnimationStop goes first so that the record holds a non-empty step, whatever it held at the
// start.
TEST_F(LightActionsTest, AnEmptyPresetIsNotSentOverAnEmptyRecord)
{
    // Whatever was sent before, an empty first step replaces it once, and then no more.
    SetSempahorePreset(AnimationStop);
    SetSempahorePreset(SemaphoreUnknown);
    EXPECT_EQ(Drain(), (Raised{{"SetRGBSemaphore", AnimationStop}, {"SetRGBSemaphore", SemaphoreUnknown}}));
    // SemaphoreFree is another array with the same empty content, so it counts as unchanged.
    SetSempahorePreset(SemaphoreFree);
    SetSempahorePreset(SemaphoreUnknown);
    EXPECT_TRUE(Drain().empty());
}

// 22 calls lead to five actions: the four presets with content and one empty one. The remaining
// six empty presets equal the one before them.
TEST_F(LightActionsTest, EveryShortPresetCanBeSentTwice)
{
    // Every fixed preset ends within its ten steps, so no comparison reads past its end.
    for (TRGBSlide* preset : {ButtonsOn, ButtonsFade, ButtonsBlink, AnimationStop, SemaphoreUnknown, SemaphoreFree,
                              SemaphoreOccupied, SemaphoreWin, SemaphoreLocked, SemaphoreError, SemaphoreService}) {
        SetButtonPWMPreset(preset);
        SetButtonPWMPreset(preset);
    }
    // The first four differ from each other, the first empty one from the stop, the rest are equal.
    EXPECT_EQ(Drain().size(), 5u);
}

// Does without the fixture, whose application would already exist. The first call has nowhere to
// send its preset and must not record it, or the same preset would be held back as unchanged once
// an application is there.
TEST(LightActionsWithoutApplication, NothingCountsAsSentUntilThereIsOne)
{
    ASSERT_EQ(kivra_sdl2::pApp, nullptr);
    SetButtonPWMPreset(ButtonsBlink);

    TestApplication app;
    Raised seen;
    app.AddActionListener("SetButtonsPWM",
                          new kivra_sdl2::TahLambda([&](std::string name, void* data) { seen.emplace_back(name, data); },
                                                    kivra_sdl2::TActionHandler::ahtExecuteEndless),
                          kivra_sdl2::ACTION_NORMAL);
    SetButtonPWMPreset(ButtonsBlink);
    app.ProcessActions();
    app.ExecuteActions(kivra_sdl2::ACTION_NORMAL);
    EXPECT_EQ(seen, (Raised{{"SetButtonsPWM", ButtonsBlink}}));
}
