#pragma once
// The command-file module "FileCommandService1": a thread of its own ("FileCmdSrv") looks into the
// command folder ("OldGamesDir" + "/CMD") every 3 s, reads the first line of each file there,
// deletes the file and hands the line to the main thread, where it runs as a command: "RESTART"
// ends the program with a restart, "FORGET" also gives up the instance registration first, and
// "SHOW_MESSAGEBOX <text>" fills the message record.
//
// Lines travel to the main thread through the module's own queue: the thread appends the line and
// raises "HandleFileCmdSrvLine" with the module as its data; the handler takes the oldest line.
// The same action without data tells the main thread to disable the module (the folder could not
// be created).

#include "TAppModule.h"
#include "ThreadSafeProperty.h"

#include <SDL2/SDL_mutex.h>
#include <SDL2/SDL_thread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

class TDBManager;
class TGUIMessageData;
class TFileCmdSrv;

// What the command-folder thread is started with; the thread owns it and deletes it at its end.
struct FileThreadData
{
    int Interval = 3000; // ms between two passes
    TFileCmdSrv* owner = nullptr;
    std::string commandDir;
};

class TFileCmdSrv : public kivra_sdl2::TAppModule
{
public:
    static const char* const LineActionName; // "HandleFileCmdSrvLine"

    TFileCmdSrv();
    ~TFileCmdSrv() override;

    // 0, or -1 when "DBManager1" does not exist or "OldGamesDir" is not an absolute path.
    int Load(void* pLoadData) override;
    // Ends the threads and frees the message record; 0. Harmless when called again.
    int Unload() override;
    int Ioctl(uint32_t Id, uint64_t Param) override;

    // The command-folder thread; its argument is a FileThreadData. 0.
    static int FileCheckThread(void* data);

    // The handler of "HandleFileCmdSrvLine" (main thread).
    void handleLineRead(std::string ActionName, void* hActionData, void* hUserData);
    // Runs one command line (main thread); always 0.
    int ParseCommand(std::string Command);
    // The handler of "DoHandpay": nothing to do.
    void HandPayCheck();
    // The handler of "OnPayOutCompleted".
    void ConfirmPayout();
    // Mounts the USB stick "/dev/" + mount_dev on mount_point, runs its ".roulette.cmd" and unmounts
    // it. Nothing in this program starts it.
    void PollUSBStick();

    // The folder the thread watches; "" before a successful Load.
    std::string CommandDir() const;
    TGUIMessageData* GUIMessage() const { return pGUIMessage; }
    bool IsWaitingPayoutConfirmation() const { return WaitingPayoutConfirmation; }

    SDL_Thread* PollUSBStickThread = nullptr;
    SDL_sem* QuitUSBThread = nullptr;
    SDL_sem* QuitFileThread = nullptr;
    ThreadSafeProperty<bool, std::recursive_mutex> StickParsed{false};
    ThreadSafeProperty<std::string, std::recursive_mutex> mount_dev;
    std::string mount_point;

protected:
    // One pass of the thread over the folder: creates a missing folder (or asks the main thread to
    // disable the module when that fails), otherwise hands every command line found to QueueLine.
    void CheckCommandFolder(const std::string& folder);
    // Logs a command folder that gives rights to others than its owner.
    void WarnOfLooseRights(const std::string& folder);
    // Appends a line for the main thread and raises the action for it (any thread).
    void QueueLine(std::string line);
    // Takes the oldest queued line; false when there is none.
    bool TakeLine(std::string& line);
    // Registers the program's own instance number again as an empty "PLATFORM" instance.
    void ForgetRegistration();

    // Milliseconds between two passes of the thread.
    int mScanIntervalMs = 3000;

    TGUIMessageData* pGUIMessage = nullptr;
    SDL_Thread* pThread = nullptr;
    TDBManager* pDBMngr = nullptr;
    bool WaitingPayoutConfirmation = false;

private:
    mutable std::mutex mLinesMutex; // guards mLines and mCommandDir
    std::deque<std::string> mLines;
    std::string mCommandDir;
    bool mHandlersRegistered = false;
};
