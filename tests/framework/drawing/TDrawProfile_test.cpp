/*
 * Checks the draw profile through the text of its report. StepLines keeps the report's step lines
 * and RatesOf turns one back into numbers. The first test hands End made-up start times, the
 * second lets TFrameRecorder draw frames and looks for the copies it ran. The profile is reached
 * through static calls and its state outlives a test, so both tests switch it themselves.
 */
#include "TDrawProfile.h"

#include "SdlTestWindow.h"
#include "TFrameRecorder.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

using kivra_sdl2::TDrawProfile;
using kivra_sdl2::TFrameRecorder;

namespace
{
// The report's lines for steps (its heading left out).
std::vector<std::string> StepLines(const std::string& report)
{
    // Only a line that starts with the prefix counts, as rfind from position 0 can match nowhere
    // else. The memory line starts with "draw profile memory:" and so is left out.
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("draw profile: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

struct Rates
{
    double perSecond = 0, pixels = 0, cores = 0;
};

// The rates of the step line that names `step` (all zero when it names another).
Rates RatesOf(const std::string& line, const std::string& step)
{
    Rates rates;
    // Built once and kept for later calls. "1.5/s 150 px/s 0.015 cores" gives the groups 1.5, 150
    // and 0.015.
    static const std::regex kRates(R"(([0-9.]+)/s +([0-9.]+) px/s +([0-9.]+) cores)");
    std::smatch found;
    if (line.find(step) != std::string::npos && std::regex_search(line, found, kRates))
        rates = Rates{std::stod(found[1]), std::stod(found[2]), std::stod(found[3])};
    return rates;
}
} // namespace

TEST(DrawProfile, ReportsTheStepsDearestFirstAsRatesAndForgetsThem)
{
    TDrawProfile::SetOn(true);
    const Uint64 ms = SDL_GetPerformanceFrequency() / 1000;
    // End takes the counter value at which the step began, so a start set back by 10 ms stands for
    // a step of that length without a wait. Over the 2 seconds reported, three of them are 1.5 a
    // second, 300 / 2 = 150 pixels a second and 30 ms / 2 s = 0.015 cores.
    for (int i = 0; i < 3; ++i)
        TDrawProfile::End(nullptr, "cheap step", 100, SDL_GetPerformanceCounter() - 10 * ms);
    TDrawProfile::End(nullptr, "dear step", 0, SDL_GetPerformanceCounter() - 50 * ms);

    const std::vector<std::string> lines = StepLines(TDrawProfile::TakeReport(2.0));
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("dear step"));
    const Rates dear = RatesOf(lines[0], "dear step");
    EXPECT_DOUBLE_EQ(0.5, dear.perSecond);
    // 50 ms / 2 s = 0.025 cores. Time that passes before End is done can only add to it, hence a
    // lower bound and no equality.
    EXPECT_GE(dear.cores, 0.025);
    const Rates cheap = RatesOf(lines[1], "cheap step");
    EXPECT_DOUBLE_EQ(1.5, cheap.perSecond);
    EXPECT_DOUBLE_EQ(150, cheap.pixels);
    EXPECT_GE(cheap.cores, 0.015);
    EXPECT_LT(cheap.cores, dear.cores);

    const std::string again = TDrawProfile::TakeReport(2.0);
    EXPECT_TRUE(StepLines(again).empty()) << "a report forgets what it reported";
    // Every report tells what the pictures' caches hold, and the resident memory.
    const size_t memory = again.find("\ndraw profile memory: large pictures as tiles ");
    ASSERT_NE(std::string::npos, memory) << again;
    EXPECT_NE(std::string::npos, again.find(" MB, resident ", memory)) << again;
    EXPECT_EQ(std::string::npos, again.find(" resident 0 MB", memory)) << again;
    TDrawProfile::SetOn(false);
}

TEST(DrawProfile, TimesEachCopyTheFrameRecorderRunsOnlyWhenOn)
{
    SdlTestSession session;
    ASSERT_TRUE(session.ok());
    TestWindow window{64, 48};
    SDL_Renderer* renderer = window.renderer();
    ASSERT_NE(nullptr, renderer);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, 64, 48);
    ASSERT_NE(nullptr, target);
    SDL_SetRenderTarget(renderer, target);
    SDL_Texture* background = MakeSolidTexture(renderer, 8, 8, SDL_Color{0, 0, 255, 255});
    SDL_Texture* spot = MakeSolidTexture(renderer, 4, 4, SDL_Color{255, 0, 0, 255});
    SDL_Rect spotAt{8, 8, 10, 10};
    double angle = 0.0;
    auto frame = [&] {
        TFrameRecorder::Instance().Begin(renderer, target);
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        SDL_RenderCopyEx(renderer, spot, nullptr, &spotAt, angle, nullptr, SDL_FLIP_NONE);
        return TFrameRecorder::Instance().Finish();
    };

    for (const bool on : {false, true})
    {
        TDrawProfile::SetOn(on);
        // The second pass starts with the very frame the first one ended with (angle 30, x 14),
        // which would not be drawn again without this.
        TFrameRecorder::Instance().RedrawNext();
        EXPECT_TRUE(frame());
        // Turned and moved: the frame is drawn again where the spot was and is.
        angle += 30.0;
        spotAt.x += 6;
        EXPECT_TRUE(frame());
        EXPECT_FALSE(TFrameRecorder::Instance().ChangedAreas().empty());

        const std::string report = TDrawProfile::TakeReport(1.0);
        const std::vector<std::string> lines = StepLines(report);
        if (!on)
        {
            EXPECT_TRUE(lines.empty()) << report;
            continue;
        }
        const auto has = [&](const std::string& step) {
            for (const std::string& line : lines)
                if (line.find(step) != std::string::npos)
                    return RatesOf(line, step).perSecond;
            return 0.0;
        };
        // Two frames in a report over one second make a rate of 2. The sizes are those of the
        // textures, not of the places they are stretched over. The pass with the profile off comes
        // first, so here the angle is 30 and then 60: both copies of the spot are turned.
        EXPECT_EQ(2.0, has("copy 8x8 ")) << report;
        EXPECT_EQ(2.0, has("turned copy 4x4 ")) << report;
    }
    TDrawProfile::SetOn(false);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_DestroyTexture(spot);
    SDL_DestroyTexture(background);
    SDL_DestroyTexture(target);
}
