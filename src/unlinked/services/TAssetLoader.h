#pragma once
// The start of a background artwork loader: assets with a load state, named groups of them, and one
// worker slot per hardware thread. Groups are not loaded and no worker thread runs yet.

#include <SDL.h>

#include <list>
#include <memory>
#include <string>

enum LoadState
{
    LoadState_WAITING = 0,
    LoadState_LOADING = 1,
    LoadState_COMPLETE = 2,
    LoadState_ERROR = 3,
};

struct LoadableAsset
{
    LoadableAsset(const std::string& path, int loadInfo) : AssetPath(path), LoadInfo(loadInfo) {}

    const std::string AssetPath;
    const int LoadInfo;
};

// One piece of artwork; each kind of asset says how it is loaded and what it holds.
class Asset : public LoadableAsset
{
public:
    Asset(const std::string& path, int loadInfo) : LoadableAsset(path, loadInfo) {}
    virtual ~Asset() = default;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    LoadState State = LoadState_WAITING;

    // Loads from LoadState_WAITING or LoadState_ERROR: the state becomes LoadState_LOADING and
    // _LoadInternal runs (which moves it on). In any other state nothing happens.
    void Load();

    virtual void _LoadInternal() = 0;
    virtual void* LoadedData() = 0;
};

class TAssetLoader
{
public:
    struct LoadGroup
    {
        const std::string Name;
        const std::list<Asset*> Assets;
    };

    struct Worker
    {
        SDL_Thread* Thread = nullptr;
        SDL_mutex* IO_mutex = nullptr;
        unsigned int NumAssets = 0;
    };

    // One worker per hardware thread (at least one), each with its own mutex.
    TAssetLoader();
    ~TAssetLoader();
    TAssetLoader(const TAssetLoader&) = delete;
    TAssetLoader& operator=(const TAssetLoader&) = delete;

    // Takes the window's pixel format, its renderer and the renderer's information.
    void Initialize(SDL_Window* window);
    // Does nothing yet; 0.
    int Poll();

    uint32_t mNativeFormat = 0;
    SDL_Renderer* mRenderer = nullptr;
    SDL_RendererInfo mRendererInfo{};
    const unsigned int mNumberOfThreads;
    std::list<LoadGroup*> mGroups;
    std::unique_ptr<Worker[]> mWorkers;
};

// The process's loader, idle from start-up to exit.
extern TAssetLoader AssetLoader;
