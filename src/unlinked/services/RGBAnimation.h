#pragma once
// Coloured lights of a terminal's cabinet: named colours, light sequences (presets) of timed colour
// steps, and the hand-over of a preset to whatever drives the lights, by a named action raised only
// when the preset differs from the one last handed over.
//
// A preset is a sequence of steps that ends with a step whose DurationDS is 0 or 255. The hand-over
// keeps its last-sent records without a lock: presets are handed over from one thread.

#include <cstdint>
#include <string>

namespace rgbanimation
{

struct TRGBColor
{
    uint8_t r, g, b;
};

// One step of a sequence, 6 bytes as the light driver reads them.
struct TRGBSlide
{
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    uint8_t DurationDS;
    uint8_t SpeedDS;
    uint8_t StroboSpecial;
};
static_assert(sizeof(TRGBSlide) == 6, "a step is 6 bytes");

constexpr int SHORT_PRESET_STEPS = 10;
constexpr int LONG_PRESET_STEPS = 20;

constexpr TRGBColor Red = {255, 0, 0};
constexpr TRGBColor Orange = {255, 60, 0};
constexpr TRGBColor Gold = {255, 100, 0};
constexpr TRGBColor Yellow = {255, 120, 0};
constexpr TRGBColor LimeGreen = {130, 255, 0};
constexpr TRGBColor Green = {0, 255, 0};
constexpr TRGBColor Cyan = {0, 255, 255};
constexpr TRGBColor SkyBlue = {0, 100, 255};
constexpr TRGBColor Blue = {0, 0, 255};
constexpr TRGBColor Violet = {100, 0, 255};
constexpr TRGBColor Pink = {255, 0, 110};
constexpr TRGBColor Magenta = {255, 0, 200};
constexpr TRGBColor White = {255, 255, 255};
constexpr TRGBColor Black = {0, 0, 0};
constexpr TRGBColor SemaphoreRed = {255, 0, 0};
constexpr TRGBColor SemaphoreGreen = {0, 255, 0};
constexpr TRGBColor SemaphoreBlue = {0, 0, 255};
constexpr TRGBColor SemaphoreYellow = {255, 120, 0};

// Fixed presets.
extern TRGBSlide ButtonsOn[SHORT_PRESET_STEPS];
extern TRGBSlide ButtonsFade[SHORT_PRESET_STEPS];
extern TRGBSlide ButtonsBlink[SHORT_PRESET_STEPS];
extern TRGBSlide AnimationStop[SHORT_PRESET_STEPS];

// Semaphore presets, all steps 0.
extern TRGBSlide SemaphoreUnknown[SHORT_PRESET_STEPS];
extern TRGBSlide SemaphoreFree[SHORT_PRESET_STEPS];
extern TRGBSlide SemaphoreOccupied[SHORT_PRESET_STEPS];
extern TRGBSlide SemaphoreWin[SHORT_PRESET_STEPS];
extern TRGBSlide SemaphoreLocked[SHORT_PRESET_STEPS];
extern TRGBSlide SemaphoreError[SHORT_PRESET_STEPS];
extern TRGBSlide SemaphoreService[SHORT_PRESET_STEPS];

// Built presets: DefaultIllumination and WinDefault at start-up, the others by the Create operations.
extern TRGBSlide DefaultIllumination[LONG_PRESET_STEPS];
extern TRGBSlide GameDefault[LONG_PRESET_STEPS];
extern TRGBSlide WinDefault[LONG_PRESET_STEPS];
extern TRGBSlide Win[LONG_PRESET_STEPS];
extern TRGBSlide Gamble_1[LONG_PRESET_STEPS];
extern TRGBSlide Gamble_2[LONG_PRESET_STEPS];
extern TRGBSlide Gamble_3[LONG_PRESET_STEPS];
extern TRGBSlide Gamble_4[LONG_PRESET_STEPS];
extern TRGBSlide Gamble_5[LONG_PRESET_STEPS];
extern TRGBSlide Bonus[LONG_PRESET_STEPS];
extern TRGBSlide BetsOpen[LONG_PRESET_STEPS];
extern TRGBSlide BetsClosed[LONG_PRESET_STEPS];
extern TRGBSlide CalculatingWins[LONG_PRESET_STEPS];
extern TRGBSlide RouletteError[LONG_PRESET_STEPS];

// A step of the colour at an intensity and a saturation (both in percent): a lower saturation mixes in
// white, a lower intensity dims; each channel is rounded and kept to its low 8 bits.
TRGBSlide CreateSlide(TRGBColor color, int intensity, int saturation, int duration, int speed);

// Builds DefaultIllumination and copies it to GameDefault.
void CreateGameDefault();
// Builds WinDefault and copies it to Win.
void CreateWinDefault();
// Builds Gamble_1 to Gamble_5 and Bonus.
void CreateGambleDefault();

// Hand a preset over by raising "SetRGBIllumination", "SetRGBSemaphore" or "SetButtonsPWM" with the
// preset's address, when it differs from the one last handed over that way. Nothing for null.
void SetIlluminationPreset(TRGBSlide* preset, const std::string& name);
void SetSempahorePreset(TRGBSlide* preset);
void SetButtonPWMPreset(TRGBSlide* preset);

} // namespace rgbanimation
