/*
 * Tracks asset load states and prepares one mutex per worker slot, without starting threads.
 */
#include "TAssetLoader.h"

#include <thread>

TAssetLoader AssetLoader;

void Asset::Load()
{
    if (State != LoadState_WAITING && State != LoadState_ERROR)
        return;
    // Set before the call, so that _LoadInternal can replace it with its outcome.
    State = LoadState_LOADING;
    _LoadInternal();
}

namespace
{

unsigned int HardwareThreads()
{
    // The standard allows 0 here when the count is unknown.
    const unsigned int count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

} // namespace

// The array size relies on mNumberOfThreads being declared, and so initialised, before mWorkers.
TAssetLoader::TAssetLoader() : mNumberOfThreads(HardwareThreads()), mWorkers(new Worker[mNumberOfThreads])
{
    for (unsigned int k = 0; k < mNumberOfThreads; ++k)
        mWorkers[k].IO_mutex = SDL_CreateMutex();
}

TAssetLoader::~TAssetLoader()
{
    for (unsigned int k = 0; k < mNumberOfThreads; ++k)
        SDL_DestroyMutex(mWorkers[k].IO_mutex);
}

// The window needs its renderer beforehand; otherwise mRenderer is null and the information stays
// zeroed.
void TAssetLoader::Initialize(SDL_Window* window)
{
    mNativeFormat = window ? SDL_GetWindowPixelFormat(window) : static_cast<uint32_t>(SDL_PIXELFORMAT_UNKNOWN);
    mRenderer = window ? SDL_GetRenderer(window) : nullptr;
    mRendererInfo = SDL_RendererInfo{};
    if (mRenderer && SDL_GetRendererInfo(mRenderer, &mRendererInfo) != 0)
        mRendererInfo = SDL_RendererInfo{};
}

int TAssetLoader::Poll()
{
    return 0;
}
