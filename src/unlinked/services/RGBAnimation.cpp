/*
 * Builds light presets and raises an action when a preset differs from the last one sent the same
 * way. CreateSlide turns a colour with percentages into the bytes of one step, Build fills a long
 * preset with such steps, and the Create operations supply the step lists. The three Set
 * operations share HandOver, each with its own record of action name and last steps. Comparison
 * stops at a preset's ending step, so short and long presets pass through the same code.
 */
#include "RGBAnimation.h"

#include "TApplication.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace rgbanimation
{

// The values are red, green, blue, duration, speed and strobo. Steps not listed are 0, and their
// duration of 0 ends the sequence: ButtonsFade has two visible steps and ends at the third, while
// ButtonsOn already ends at its first, with 255.
TRGBSlide ButtonsOn[SHORT_PRESET_STEPS] = {{0, 0, 255, 255, 10, 0}};
TRGBSlide ButtonsFade[SHORT_PRESET_STEPS] = {{0, 0, 200, 10, 10, 0}, {0, 0, 0, 10, 10, 0}};
TRGBSlide ButtonsBlink[SHORT_PRESET_STEPS] = {{0, 0, 200, 5, 1, 0}, {0, 0, 0, 5, 1, 0}};
TRGBSlide AnimationStop[SHORT_PRESET_STEPS] = {{0, 0, 0, 255, 0, 0}};

TRGBSlide SemaphoreUnknown[SHORT_PRESET_STEPS] = {};
TRGBSlide SemaphoreFree[SHORT_PRESET_STEPS] = {};
TRGBSlide SemaphoreOccupied[SHORT_PRESET_STEPS] = {};
TRGBSlide SemaphoreWin[SHORT_PRESET_STEPS] = {};
TRGBSlide SemaphoreLocked[SHORT_PRESET_STEPS] = {};
TRGBSlide SemaphoreError[SHORT_PRESET_STEPS] = {};
TRGBSlide SemaphoreService[SHORT_PRESET_STEPS] = {};

TRGBSlide DefaultIllumination[LONG_PRESET_STEPS] = {};
TRGBSlide GameDefault[LONG_PRESET_STEPS] = {};
TRGBSlide WinDefault[LONG_PRESET_STEPS] = {};
TRGBSlide Win[LONG_PRESET_STEPS] = {};
TRGBSlide Gamble_1[LONG_PRESET_STEPS] = {};
TRGBSlide Gamble_2[LONG_PRESET_STEPS] = {};
TRGBSlide Gamble_3[LONG_PRESET_STEPS] = {};
TRGBSlide Gamble_4[LONG_PRESET_STEPS] = {};
TRGBSlide Gamble_5[LONG_PRESET_STEPS] = {};
TRGBSlide Bonus[LONG_PRESET_STEPS] = {};
TRGBSlide BetsOpen[LONG_PRESET_STEPS] = {};
TRGBSlide BetsClosed[LONG_PRESET_STEPS] = {};
TRGBSlide CalculatingWins[LONG_PRESET_STEPS] = {};
TRGBSlide RouletteError[LONG_PRESET_STEPS] = {};

namespace
{

// One step as the Create operations list it.
struct StepSpec
{
    TRGBColor Color;
    int Intensity;
    int Saturation;
    int Duration;
    int Speed;
};

// Fills the preset with the steps, every later step 0.
void Build(TRGBSlide (&preset)[LONG_PRESET_STEPS], std::initializer_list<StepSpec> steps)
{
    // Clearing first removes steps of an earlier, longer build and leaves a step of duration 0
    // after a shorter list. The list may hold at most LONG_PRESET_STEPS steps, as the index is not
    // checked.
    std::memset(preset, 0, sizeof(preset));
    int index = 0;
    for (const StepSpec& step : steps)
        preset[index++] = CreateSlide(step.Color, step.Intensity, step.Saturation, step.Duration, step.Speed);
}

// The parameters are references to whole arrays, so sizeof(to) is all 20 steps, 120 bytes; with
// pointer parameters it would be the size of a pointer.
void Copy(TRGBSlide (&to)[LONG_PRESET_STEPS], const TRGBSlide (&from)[LONG_PRESET_STEPS])
{
    std::memcpy(to, from, sizeof(to));
}

void BuildDefaultIllumination()
{
    Build(DefaultIllumination, {{Red, 60, 100, 35, 15},
                                {Yellow, 60, 100, 70, 35},
                                {Green, 60, 100, 70, 35},
                                {Cyan, 60, 100, 70, 35},
                                {Blue, 60, 100, 70, 35},
                                {Magenta, 60, 100, 70, 35},
                                {Red, 60, 100, 35, 15},
                                {Black, 100, 100, 0, 0}});
}

void BuildWinDefault()
{
    Build(WinDefault,
          {{Yellow, 100, 100, 10, 0}, {Yellow, 30, 100, 20, 5}, {Yellow, 100, 100, 20, 3}, {Black, 100, 100, 0, 1}});
}

// The two presets that exist from start-up.
const bool startupPresetsBuilt = (BuildDefaultIllumination(), BuildWinDefault(), true);

// What was last handed over through one action.
struct LastSent
{
    const char* ActionName;
    TRGBSlide Steps[LONG_PRESET_STEPS];
};

// The records start with all steps 0, so a preset whose first step is all 0 counts as unchanged
// until something else has been handed over that way.
LastSent lastIllumination = {"SetRGBIllumination", {}};
LastSent lastSemaphore = {"SetRGBSemaphore", {}};
LastSent lastButtons = {"SetButtonsPWM", {}};

// Comparing bytes is exact because a step is six uint8_t fields without padding.
bool SameStep(const TRGBSlide& a, const TRGBSlide& b)
{
    return std::memcmp(&a, &b, sizeof(TRGBSlide)) == 0;
}

// The other fields play no part: a black step with a duration of 10 continues the sequence.
bool EndsSequence(const TRGBSlide& step)
{
    return step.DurationDS == 0 || step.DurationDS == 255;
}

// Whether the preset differs from the record up to its ending step (at most the record's length).
bool Differs(const TRGBSlide* preset, const LastSent& record)
{
    // The ending step is compared before the loop stops at it, so a change in its colour or speed
    // still counts, while steps behind it are ignored. Stopping there also keeps the loop inside a
    // short preset, which must have its ending step among its 10.
    for (int k = 0; k < LONG_PRESET_STEPS; ++k) {
        if (!SameStep(preset[k], record.Steps[k]))
            return true;
        if (EndsSequence(preset[k]))
            return false;
    }
    return false;
}

void HandOver(TRGBSlide* preset, LastSent& record)
{
    // Without an application nothing can be handed over, so nothing counts as sent.
    if (!preset || !kivra_sdl2::pApp || !Differs(preset, record))
        return;
    // The record takes the part of a preset that every preset has.
    std::memcpy(record.Steps, preset, SHORT_PRESET_STEPS * sizeof(TRGBSlide));
    // The action receives the address of the caller's preset, not of the record.
    kivra_sdl2::pApp->GenerateAction(record.ActionName, preset, kivra_sdl2::ACTION_ANY);
}

// Mixes the channel with white by the saturation, then scales by the intensity, both as fractions.
// The green 120 of Yellow at saturation 1 and intensity 0.6 gives 72.
uint8_t Channel(uint8_t value, float saturation, float intensity)
{
    const float mixed = (255.0f * (1.0f - saturation) + value * saturation) * intensity;
    // Values above 255 wrap instead of stopping at 255: a full channel at intensity 2 gives 510,
    // which is kept as 254.
    return static_cast<uint8_t>(std::llround(mixed) & 0xFF);
}

} // namespace

// The power 0.3 keeps colours strong at middling saturations: 50 percent becomes about 0.81, so
// the green channel of Red rises only to 48 at full intensity. Saturation must not be negative,
// since the power would then be NaN. Duration and speed must lie in 0..255 to survive the casts.
TRGBSlide CreateSlide(TRGBColor color, int intensity, int saturation, int duration, int speed)
{
    const float s = std::pow(saturation / 100.0f, 0.3f);
    const float i = intensity / 100.0f;
    TRGBSlide slide;
    slide.Red = Channel(color.r, s, i);
    slide.Green = Channel(color.g, s, i);
    slide.Blue = Channel(color.b, s, i);
    slide.DurationDS = static_cast<uint8_t>(duration);
    slide.SpeedDS = static_cast<uint8_t>(speed);
    slide.StroboSpecial = 0;
    return slide;
}

// Rebuilding before the copy also discards any change made to DefaultIllumination since start-up.
void CreateGameDefault()
{
    BuildDefaultIllumination();
    Copy(GameDefault, DefaultIllumination);
}

void CreateWinDefault()
{
    BuildWinDefault();
    Copy(Win, WinDefault);
}

void CreateGambleDefault()
{
    Build(Gamble_1, {{Red, 100, 100, 5, 0}, {Red, 30, 100, 5, 2}, {Red, 100, 100, 5, 2}, {Black, 100, 100, 0, 1}});
    // Pointers to whole arrays keep the length in the type, which Build requires. Entries pair
    // with the colours by index, from Gamble_2 with Yellow to Gamble_5 with Magenta.
    TRGBSlide(*gambles[])[LONG_PRESET_STEPS] = {&Gamble_2, &Gamble_3, &Gamble_4, &Gamble_5};
    const TRGBColor colors[] = {Yellow, Cyan, Violet, Magenta};
    for (int k = 0; k < 4; ++k)
        Build(*gambles[k], {{colors[k], 100, 100, 5, 0},
                            {colors[k], 100, 100, 5, 2},
                            {colors[k], 30, 100, 5, 2},
                            {Black, 100, 100, 0, 1}});
    Build(Bonus, {{Red, 60, 100, 5, 5},
                  {Orange, 60, 100, 5, 5},
                  {Yellow, 60, 100, 5, 5},
                  {Green, 60, 100, 5, 5},
                  {Cyan, 60, 100, 5, 5},
                  {Blue, 100, 100, 5, 5},
                  {Violet, 60, 100, 5, 5},
                  {Magenta, 60, 100, 5, 5},
                  {Black, 100, 100, 0, 0}});
}

// The name has no influence: only the steps decide whether the action is raised.
void SetIlluminationPreset(TRGBSlide* preset, const std::string& /*name*/)
{
    HandOver(preset, lastIllumination);
}

// Has its own record, so a preset already sent as illumination still counts as new here.
void SetSempahorePreset(TRGBSlide* preset)
{
    HandOver(preset, lastSemaphore);
}

void SetButtonPWMPreset(TRGBSlide* preset)
{
    HandOver(preset, lastButtons);
}

} // namespace rgbanimation
