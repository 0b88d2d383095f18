#pragma once
// Where the draw thread's time goes, step by step: for measuring, switched on with KIVRA_DRAW_PROFILE=1.
//
// A software rasteriser draws when GL's work is flushed, inside code the GL driver generates at run
// time, where a sampling profiler cannot tell one copy from another. With the profile on, each measured
// step (a phase of the frame, each kept copy the frame recorder runs, the underlay's copy) finishes GL's
// work before and after it and is timed on its own. Every ten seconds the steps are written to standard
// error, dearest first: how often a second, pixels a second, cores and nanoseconds a pixel, after a
// line with the bytes the pictures' caches hold.
//
// Finishing GL's work at every step costs time of its own and keeps the driver from drawing several
// steps in one pass: a profiled run costs more than a plain one, and its figures tell the steps apart
// rather than add up to the plain run's cost. With the profile off (the default) nothing is done.

#include <SDL.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace kivra_sdl2
{

class TDrawProfile
{
public:
    // Whether the profile is on (KIVRA_DRAW_PROFILE=1, read once; tests set it).
    static bool On();
    static void SetOn(bool on);

    // Starts a step on the renderer's thread: GL's queued work is finished first. Its start, for End.
    static Uint64 Start(SDL_Renderer* renderer);
    // Ends the step that started at `start`: GL's work is finished, and its time and pixels are added
    // under `step`. (A null renderer: nothing to finish.)
    static void End(SDL_Renderer* renderer, const std::string& step, double pixels, Uint64 start);

    // The steps added since the last report, dearest first, as rates over `seconds`; forgets them.
    static std::string TakeReport(double seconds);

    // The memory of the pictures' caches (large pictures kept as tiles, the textures that show them)
    // and the process's resident memory, as a line of the report.
    static std::string MemoryLine();

    // How a kept copy is named in the profile: kind, texture size and format, blend mode, alpha.
    static std::string CopyStep(const char* kind, SDL_Texture* texture, SDL_BlendMode blend, Uint8 alpha);

private:
    struct Step
    {
        double count = 0, pixels = 0, nanoseconds = 0;
    };
    // Reads the switch from the environment.
    TDrawProfile();
    static TDrawProfile& Instance();
    void Add(const std::string& step, double pixels, double nanoseconds, Uint64 now);

    std::mutex mLock;
    std::map<std::string, Step> mSteps;
    Uint64 mSince = 0;
    std::atomic<bool> mOn{false};
};

// Times the enclosing block as a step of the profile; nothing when the profile is off.
class TProfiledStep
{
public:
    // `pixels`: what the step draws, for its pixels a second (0: a step counted by time only).
    TProfiledStep(SDL_Renderer* renderer, const char* step, double pixels = 0)
        : mRenderer(renderer), mStep(step), mPixels(pixels), mOn(TDrawProfile::On()),
          mStart(mOn ? TDrawProfile::Start(renderer) : 0)
    {
    }
    ~TProfiledStep()
    {
        if (mOn)
            TDrawProfile::End(mRenderer, mStep, mPixels, mStart);
    }
    TProfiledStep(const TProfiledStep&) = delete;
    TProfiledStep& operator=(const TProfiledStep&) = delete;

private:
    SDL_Renderer* mRenderer;
    const char* mStep;
    double mPixels;
    bool mOn;
    Uint64 mStart;
};

} // namespace kivra_sdl2
