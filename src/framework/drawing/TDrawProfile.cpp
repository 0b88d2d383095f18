/*
 * Adds up count, pixels and nanoseconds under each step's name in one shared table, and prints it
 * from the End call that finds the reporting period over. Start's counter value must be passed
 * back to End, which adds through Add; neither checks the switch, so the caller does. One mutex
 * guards the table and the period's start, while the switch is atomic and read without it.
 */
#include "TDrawProfile.h"

#include "TTiledTexture.h"

#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kivra_sdl2
{

namespace
{
// Tested only when a step is added, so a period can run longer; the rates divide by its real
// length.
const double kReportEverySeconds = 10.0;

// GL's queued work for the renderer done.
void FinishGl(SDL_Renderer* renderer)
{
    if (!renderer)
        return;
    // SDL's own queue goes to GL first, as glFinish waits only for commands GL has already
    // received.
    SDL_RenderFlush(renderer);
    glFinish();
}

double SecondsBetween(Uint64 from, Uint64 to)
{
    return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}
} // namespace

TDrawProfile::TDrawProfile()
{
    const char* asked = std::getenv("KIVRA_DRAW_PROFILE");
    mOn = asked && std::strcmp(asked, "1") == 0;
}

TDrawProfile& TDrawProfile::Instance()
{
    static TDrawProfile profile;
    return profile;
}

bool TDrawProfile::On()
{
    return Instance().mOn;
}

void TDrawProfile::SetOn(bool on)
{
    TDrawProfile& profile = Instance();
    std::lock_guard<std::mutex> lock(profile.mLock);
    profile.mOn = on;
    profile.mSteps.clear();
    // Zero makes the next Add open a fresh period.
    profile.mSince = 0;
}

Uint64 TDrawProfile::Start(SDL_Renderer* renderer)
{
    FinishGl(renderer);
    return SDL_GetPerformanceCounter();
}

void TDrawProfile::End(SDL_Renderer* renderer, const std::string& step, double pixels, Uint64 start)
{
    FinishGl(renderer);
    // Read after the finish, so the step is charged for the GL work it queued.
    const Uint64 now = SDL_GetPerformanceCounter();
    Instance().Add(step, pixels, SecondsBetween(start, now) * 1e9, now);
}

void TDrawProfile::Add(const std::string& step, double pixels, double nanoseconds, Uint64 now)
{
    double over = 0;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mSince == 0)
            mSince = now;
        Step& s = mSteps[step];
        s.count += 1;
        s.pixels += pixels;
        s.nanoseconds += nanoseconds;
        over = SecondsBetween(mSince, now);
        if (over < kReportEverySeconds)
            return;
        // Moved on under the lock, so a thread adding next does not report the same period again.
        mSince = now;
    }
    // Outside the locked block because TakeReport takes the same non-recursive mutex and would
    // deadlock.
    std::fputs(TakeReport(over).c_str(), stderr);
}

std::string TDrawProfile::TakeReport(double seconds)
{
    TDrawProfile& profile = Instance();
    std::vector<std::pair<std::string, Step>> steps;
    {
        std::lock_guard<std::mutex> lock(profile.mLock);
        steps.assign(profile.mSteps.begin(), profile.mSteps.end());
        profile.mSteps.clear();
    }
    std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) {
        return a.second.nanoseconds > b.second.nanoseconds;
    });
    const double over = seconds > 0 ? seconds : 1.0;
    std::string report;
    char line[256];
    std::snprintf(line, sizeof line, "draw profile over %.1f s (steps dearest first; GL finished at each):\n", over);
    report += line;
    report += MemoryLine();
    for (const auto& [name, step] : steps)
    {
        // 5e9 ns over 10 s prints as 0.500 cores, and with 1e9 pixels as 5.00 ns/px; a step
        // without pixels prints 0.00.
        std::snprintf(line, sizeof line, "draw profile: %-52s %7.1f/s %11.0f px/s %6.3f cores %7.2f ns/px\n",
                      name.c_str(), step.count / over, step.pixels / over, step.nanoseconds / over / 1e9,
                      step.pixels > 0 ? step.nanoseconds / step.pixels : 0.0);
        report += line;
    }
    return report;
}

std::string TDrawProfile::MemoryLine()
{
    const double mb = 1024.0 * 1024.0;
    long pages = 0, residentPages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        // The second field counts resident pages: 25600 pages of 4096 bytes print as 100 MB, an
        // unreadable file as 0.
        if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2)
            residentPages = 0;
        std::fclose(statm);
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "draw profile memory: large pictures as tiles %.1f MB (of %.0f), their textures %.1f MB, "
                  "resident %.0f MB\n",
                  static_cast<double>(TTiledPictures::AllBytes()) / mb,
                  static_cast<double>(TTiledPictures::kBudgetBytes) / mb,
                  static_cast<double>(TTiledTexture::AllBytes()) / mb,
                  static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / mb);
    return line;
}

std::string TDrawProfile::CopyStep(const char* kind, SDL_Texture* texture, SDL_BlendMode blend, Uint8 alpha)
{
    Uint32 format = 0;
    int w = 0, h = 0;
    if (texture)
        SDL_QueryTexture(texture, &format, nullptr, &w, &h);
    const char* formatName = SDL_GetPixelFormatName(format);
    const char* prefix = "SDL_PIXELFORMAT_";
    if (std::strncmp(formatName, prefix, std::strlen(prefix)) == 0)
        formatName += std::strlen(prefix);
    const char* blendName = blend == SDL_BLENDMODE_NONE    ? "opaque"
                            : blend == SDL_BLENDMODE_BLEND ? "blended"
                                                           : "other blend";
    char step[160];
    // The text is the key steps are summed under, so copies alike in all these parts share one
    // line; a null texture reads as 0x0 UNKNOWN.
    std::snprintf(step, sizeof step, "%s %dx%d %s %s alpha %d", kind, w, h, formatName, blendName,
                  static_cast<int>(alpha));
    return step;
}

} // namespace kivra_sdl2
