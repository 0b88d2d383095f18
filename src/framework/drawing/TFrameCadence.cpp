#include "TFrameCadence.h"

#include <algorithm>
#include <cmath>

namespace kivra_sdl2
{

TFrameCadence& TFrameCadence::Instance()
{
    static TFrameCadence cadence;
    return cadence;
}

void TFrameCadence::FrameBegins()
{
    mLivePicturesPerSecond = 0;
    mLocalClip = false;
    mSteps = mNextSteps;
}

void TFrameCadence::ShowsLivePictures(int picturesPerSecond)
{
    mLivePicturesPerSecond = std::max(mLivePicturesPerSecond, picturesPerSecond);
}

uint32_t TFrameCadence::TakeFrameDuration(uint32_t targetFps, bool sleepPaces)
{
    const uint32_t target = DurationMs(targetFps, 0);
    const uint32_t duration = sleepPaces ? FrameDurationMs(targetFps) : target;
    mOwedSteps += static_cast<double>(duration) / static_cast<double>(target);
    const double steps = std::floor(mOwedSteps);
    mNextSteps = std::max(1, static_cast<int>(steps));
    mOwedSteps = std::max(0.0, mOwedSteps - mNextSteps);
    return duration;
}

uint32_t TFrameCadence::DurationMs(uint32_t targetFps, int livePicturesPerSecond)
{
    const uint32_t target = 1000u / std::max(targetFps, 1u);
    if (livePicturesPerSecond <= 0)
        return target;
    // One picture a second of room: a stream's rate is often rounded down (29.97 reads 29), and a frame
    // exactly as long as a picture would now and then leave two pictures to one frame.
    const uint32_t live = 1000u / (static_cast<uint32_t>(std::min(livePicturesPerSecond, 999)) + 1u);
    return std::max(target, live);
}

} // namespace kivra_sdl2
