// The module registry of the application and the loading of the GUI module on the draw thread.

#include "CaughtExceptions.h"
#include "TApplication.h"

#include <chrono>

#include "MyUtilsImages.h"
#include "TAppGuiModule.h"
#include "TLoopBeats.h"

namespace kivra_sdl2
{

// The list stays sorted by falling priority, and a newcomer goes behind those of equal priority:
// with 10, 5, 5 registered, a 7 lands after the 10 and another 5 at the end. The order matters at
// the end too, as RunCloseHandshake and DestroyModules walk it backwards.
int TApplication::AddModule(TAppModule* pModule, int32_t priority)
{
    if (!pModule)
        return -1;
    // The lookup also accepts beginnings of names, so with "Network" registered the name "Net"
    // counts as taken.
    if (GetModuleByName(pModule->GetName()))
        return -2;
    auto position = ModuleList.begin();
    while (position != ModuleList.end() && position->second >= priority)
        ++position;
    ModuleList.insert(position, std::make_pair(pModule, priority));
    return 0;
}

// Takes the module out of the list and no more: it is neither unloaded nor deleted, and
// DestroyModules will no longer reach it.
int TApplication::DropModule(TAppModule* pModule)
{
    if (!pModule)
        return -1;
    for (auto it = ModuleList.begin(); it != ModuleList.end(); ++it)
    {
        if (it->first == pModule)
        {
            ModuleList.erase(it);
            return 0;
        }
    }
    return -2;
}

int TApplication::DropModule(const std::string& name)
{
    if (name.empty())
        return -1;
    for (auto it = ModuleList.begin(); it != ModuleList.end(); ++it)
    {
        if (it->first->GetName() == name)
        {
            ModuleList.erase(it);
            return 0;
        }
    }
    return -2;
}

TAppModule* TApplication::GetModuleByName(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (const auto& entry : ModuleList)
        if (entry.first->GetName() == name)
            return entry.first;
    // Prefixes are tried only after no exact name matched, so a longer name earlier in the list
    // cannot hide the exact one.
    for (const auto& entry : ModuleList)
        if (entry.first->GetName().compare(0, name.size(), name) == 0)
            return entry.first;
    return nullptr;
}

void TApplication::ForgetModule(TAppModule* pModule)
{
    if (!pModule)
        return;
    if (pModule == mpGUIModule)
    {
        pAppGUI = nullptr;
        mpGUIModule = nullptr;
    }
    RemoveEventListener(pModule);
}

int TApplication::DestroyModules()
{
    int failures = 0;
    // A module whose Unload throws is counted and stays allocated; a non-zero result is only
    // logged and the module is still deleted.
    for (auto it = ModuleList.rbegin(); it != ModuleList.rend(); ++it)
    {
        TAppModule* module = it->first;
        try
        {
            int result = module->Unload();
            if (result != 0)
                WriteLog(4, 0, "Module %s closed with non-0 exit code %d!", module->GetName().c_str(), result);
            else
                WriteLog(3, 0, "Module %s shut down successfully!", module->GetName().c_str());
        }
        catch (...)
        {
            MyUtils::ReportCaught("Unloading module", module->GetName());
            ++failures;
            continue;
        }
        // Must come before the delete, or pAppGUI and the listener list would keep a dangling
        // pointer.
        ForgetModule(module);
        delete module;
    }
    ModuleList.clear();
    return failures;
}

int TApplication::LoadGUI(void* data)
{
    // Nothing would ever load it: do not wait for ever.
    if (!pAppGUI)
        return -1;
    KeepWindowSizeEventsOffTheRenderer(true);
    GUI_LoadData = data;
    // Both fields are set before the status moves on, because that releases the draw thread to
    // read them. The -1 remains the answer when a shutdown makes that thread skip the load.
    GUI_LoadResult = -1;
    // While the draw thread loads the screen it shows no frame: the pictures it loads and this wait's
    // passes are the loops' signs of life meanwhile (see TLoopBeats).
    TLoopBeats& beats = TLoopBeats::Instance();
    beats.ScreenLoading.store(true, std::memory_order_release);
    advanceStartupStatus();
    while (status() <= APP_LOADING_GRAPHICS)
    {
        ProcessPendingSignals();
        TParamMan::Poll();
        TLogManager::Poll();
        beats.PicturesLoaded.store(MyUtils::PicturesLoaded(), std::memory_order_release);
        beats.MainLoopPasses.fetch_add(1, std::memory_order_release);
        // Wakes at once when the draw thread moves the state on.
        std::unique_lock<std::mutex> lock(mStatusWaitMutex);
        // The wait ends after 1 ms even without a change, so signals, parameters and the log are
        // still served during a long load.
        mStatusWaiter.wait_for(lock, std::chrono::milliseconds(1),
                               [this] { return mStatusSeen.load() > APP_LOADING_GRAPHICS; });
    }
    beats.ScreenLoading.store(false, std::memory_order_release);
    GUI_LoadData = nullptr;
    return GUI_LoadResult;
}

} // namespace kivra_sdl2
