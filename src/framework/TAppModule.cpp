/*
 * Supplies the defaults a module inherits and its path from registration to deletion. Init
 * registers the module before loading it, and Destroy unloads it before taking it out of the
 * application and deleting it.
 */
#include "TAppModule.h"

#include "TApplication.h"

namespace kivra_sdl2
{

TAppModule::~TAppModule() = default;

bool TAppModule::ReadyToExit() const { return true; }
int TAppModule::Unload() { return 0; }
int TAppModule::Poll() { return -1; }
int TAppModule::Open() { return -1; }
int TAppModule::Close() { return -1; }
void TAppModule::RequestClose() {}
int TAppModule::Write(const unsigned char*, int) { return -1; }
int TAppModule::Read(unsigned char*, int) { return -1; }
int TAppModule::Ioctl(uint32_t, uint64_t) { return -1; }
void TAppModule::OnEnable() {}
void TAppModule::OnDisable() {}
std::string TAppModule::GetVersion() { return "0"; }

void TAppModule::Enable()
{
    // OnEnable runs only on a real change and before the flag is set, so IsEnabled still answers
    // false inside it. Disable mirrors this.
    if (!IsEnabled())
        OnEnable();
    Enabled = 1;
}

void TAppModule::Disable()
{
    if (IsEnabled())
        OnDisable();
    Enabled = 0;
}

int TAppModule::Init(TApplication* application, std::string name, void* pInitData, int priority)
{
    if (!application || name.empty())
        return -1;
    pApplication = application;
    ModuleName = std::move(name);
    Enabled = 1;
    // A module the application refuses (its name is taken) is not loaded: nobody would own or unload it.
    int added = pApplication->AddModule(this, priority);
    if (added != 0)
        return added;
    return pInitData ? Load(pInitData) : 0;
}

int TAppModule::Destroy()
{
    if (!pApplication)
        return -1;
    Unload();
    TApplication* application = pApplication;
    application->DropModule(this);
    application->ForgetModule(this);
    // Must stay last: no member may be touched afterwards, by this method or its caller.
    delete this;
    return 0;
}

} // namespace kivra_sdl2
