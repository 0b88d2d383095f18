/*
 * Checks the load states of a single asset and the idle and initialised states of the loader. Load
 * moves an asset to loading and hands over to its _LoadInternal, which decides the state it ends
 * in; a test asset records these calls. The loader cases look at its workers before any work is
 * given, then at what it takes from a window. The window cases need a running SDL session.
 */
#include <gtest/gtest.h>

#include "SdlTestWindow.h"
#include "TAssetLoader.h"

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// An asset that notes each load and ends it in the state it is told to.
class NotedAsset : public Asset
{
public:
    explicit NotedAsset(LoadState endState) : Asset("Images/noted.png", 4), mEndState(endState) {}

    void _LoadInternal() override
    {
        // Notes the state on entry, which proves that Load has already switched to loading before
        // it calls this.
        statesSeen.push_back(State);
        // The final state is set here, not by Load, so an override that leaves it unset would keep
        // the asset in loading.
        State = mEndState;
    }
    void* LoadedData() override { return State == LoadState_COMPLETE ? this : nullptr; }

    std::vector<LoadState> statesSeen;

private:
    LoadState mEndState;
};

} // namespace

TEST(Asset, LoadsOnlyFromWaitingOrError)
{
    struct Case
    {
        LoadState before;
        bool loads;
    };
    const Case cases[] = {
        {LoadState_WAITING, true},
        {LoadState_ERROR, true},
        {LoadState_LOADING, false},
        {LoadState_COMPLETE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.before));
        NotedAsset asset(LoadState_COMPLETE);
        // Set directly, to reach each state without going through a real load.
        asset.State = c.before;
        asset.Load();
        if (c.loads) {
            EXPECT_EQ(asset.statesSeen, std::vector<LoadState>{LoadState_LOADING});
            EXPECT_EQ(asset.State, LoadState_COMPLETE);
        } else {
            EXPECT_TRUE(asset.statesSeen.empty());
            // A refused load must not touch the state either.
            EXPECT_EQ(asset.State, c.before);
        }
    }
}

TEST(Asset, AFailedLoadCanBeTriedAgainAndACompleteOneIsNotRepeated)
{
    NotedAsset failing(LoadState_ERROR);
    EXPECT_EQ(failing.AssetPath, "Images/noted.png");
    EXPECT_EQ(failing.LoadInfo, 4);
    EXPECT_EQ(failing.State, LoadState_WAITING);
    failing.Load();
    // The first attempt ended in error, which allows a second one, so two loads are noted.
    failing.Load();
    EXPECT_EQ(failing.statesSeen.size(), 2u);
    EXPECT_EQ(failing.LoadedData(), nullptr);

    NotedAsset loading(LoadState_LOADING); // a load that goes on elsewhere
    loading.Load();
    // The state is still loading, so this call is ignored and no second load starts beside the
    // first.
    loading.Load();
    EXPECT_EQ(loading.statesSeen.size(), 1u);
}

TEST(AssetLoader, HasOneIdleWorkerPerHardwareThread)
{
    TAssetLoader loader;
    // hardware_concurrency may return 0 when the number is unknown; there is still one worker
    // then.
    EXPECT_EQ(loader.mNumberOfThreads, std::max(1u, std::thread::hardware_concurrency()));
    // A set keeps equal pointers once, so a mutex shared by two workers would make it smaller than
    // the thread count.
    std::set<SDL_mutex*> mutexes;
    for (unsigned int k = 0; k < loader.mNumberOfThreads; ++k) {
        const TAssetLoader::Worker& worker = loader.mWorkers[k];
        EXPECT_EQ(worker.Thread, nullptr);
        EXPECT_EQ(worker.NumAssets, 0u);
        ASSERT_NE(worker.IO_mutex, nullptr);
        // Taking the lock shows a working mutex, which a non-null pointer alone would not.
        ASSERT_EQ(SDL_LockMutex(worker.IO_mutex), 0);
        SDL_UnlockMutex(worker.IO_mutex);
        mutexes.insert(worker.IO_mutex);
    }
    // Each worker has a mutex of its own.
    EXPECT_EQ(mutexes.size(), loader.mNumberOfThreads);
    EXPECT_TRUE(loader.mGroups.empty());
    EXPECT_EQ(loader.mRenderer, nullptr);
    EXPECT_EQ(loader.mNativeFormat, 0u);
    // Polling without groups is allowed and reports 0.
    EXPECT_EQ(loader.Poll(), 0);

    // The process's own loader is just as idle.
    EXPECT_EQ(AssetLoader.mNumberOfThreads, loader.mNumberOfThreads);
    EXPECT_TRUE(AssetLoader.mGroups.empty());
    EXPECT_EQ(AssetLoader.mRenderer, nullptr);
}

TEST(AssetLoader, TakesTheWindowsFormatAndRenderer)
{
    // Must come before the window and outlive it; locals are destroyed in reverse order, so the
    // session ends last.
    SdlTestSession session;
    ASSERT_TRUE(session.ok());
    TestWindow window(64, 48);
    ASSERT_NE(window.renderer(), nullptr);

    TAssetLoader loader;
    loader.Initialize(window.window());
    EXPECT_EQ(loader.mNativeFormat, SDL_GetWindowPixelFormat(window.window()));
    EXPECT_NE(loader.mNativeFormat, static_cast<uint32_t>(SDL_PIXELFORMAT_UNKNOWN));
    EXPECT_EQ(loader.mRenderer, window.renderer());
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(window.renderer(), &info), 0);
    ASSERT_NE(loader.mRendererInfo.name, nullptr);
    EXPECT_STREQ(loader.mRendererInfo.name, info.name);
    EXPECT_EQ(loader.mRendererInfo.max_texture_width, info.max_texture_width);

    // A window without a renderer, and no window at all, leave no renderer behind.
    SDL_Window* bare = SDL_CreateWindow("bare", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(bare, nullptr);
    // The same loader is initialised again on purpose: the renderer and its info from the first
    // window must be cleared, not kept.
    loader.Initialize(bare);
    EXPECT_EQ(loader.mRenderer, nullptr);
    EXPECT_EQ(loader.mRendererInfo.name, nullptr);
    SDL_DestroyWindow(bare);
    // Without a window the pixel format falls back to unknown as well.
    loader.Initialize(nullptr);
    EXPECT_EQ(loader.mRenderer, nullptr);
    EXPECT_EQ(loader.mNativeFormat, static_cast<uint32_t>(SDL_PIXELFORMAT_UNKNOWN));
}
