#pragma once
// Base of every module of the application: a named unit with a load and an unload, registered with the
// application under a priority, asked to close in turn when the program shuts down gracefully, and
// unloaded and deleted by the application at the end.

#include <atomic>
#include <cstdint>
#include <string>

namespace kivra_sdl2
{

class TApplication;

class TAppModule
{
public:
    TAppModule() = default;
    TAppModule(const TAppModule&) = delete;
    TAppModule& operator=(const TAppModule&) = delete;
    virtual ~TAppModule();

    // True when the module may be closed; asked on every pass of a graceful shut-down.
    virtual bool ReadyToExit() const;
    // Loads the module with its load data; 0 success, -1 failure.
    virtual int Load(void* pLoadData) = 0;
    virtual int Unload();
    // Never called by the framework: a module with periodic work registers a timed task.
    virtual int Poll();
    virtual int Open();
    // May be called more than once during a graceful shut-down.
    virtual int Close();
    virtual void RequestClose();
    virtual int Write(const unsigned char* pData, int length);
    virtual int Read(unsigned char* pBuffer, int length);
    // Event listeners answer request 1 with the address of an SDL event as the argument.
    virtual int Ioctl(uint32_t request, uint64_t argument);
    virtual void Enable();
    virtual void OnEnable();
    virtual void Disable();
    virtual void OnDisable();
    virtual std::string GetVersion();

    // Registers the module with the application under a name and priority, and loads it at once when
    // load data is given. -1 without application or name; the AddModule result when the application
    // refuses the module (it is then neither registered nor loaded); otherwise the Load result, or 0.
    int Init(TApplication* pApplication, std::string ModuleName, void* pInitData, int priority);
    // Unloads the module, removes it from the application and deletes it. -1 without application.
    int Destroy();
    bool IsEnabled() const { return Enabled != 0; }

    const std::string& GetName() const { return ModuleName; }
    TApplication* GetApplication() const { return pApplication; }

protected:
    std::string ModuleName;
    TApplication* pApplication = nullptr;
    // Read by the module's own threads while the main thread enables or disables it.
    std::atomic<int32_t> Enabled{0};
};

} // namespace kivra_sdl2
