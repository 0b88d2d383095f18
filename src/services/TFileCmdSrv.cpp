/*
 * Polls a folder for command files and runs what they say. A background thread scans it, queues
 * each non-empty first line and raises an action; the main-thread handler then takes one line per
 * action, fills the message record if the line is a message box, and passes the line on to the
 * command switch. The queue and the folder name share one mutex, and a quit semaphore both paces
 * the thread and stops it. Load has to register the line handler before it starts the thread, and
 * Unload has to join the thread before anything it uses is freed.
 */
#include "TFileCmdSrv.h"

#include "CommandFolder.h"
#include "FileCommands.h"
#include "TApplication.h"
#include "TDBApplication.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"
#include "TGUIMessageData.h"
#include "TLogManager.h"

#include <algorithm>
#include <memory>

using kivra_sdl2::logman::WriteLog;

const char* const TFileCmdSrv::LineActionName = "HandleFileCmdSrvLine";

namespace
{

// Log categories of this module (second byte of the level).
const kivra_sdl2::TLogType LOG_INFO = 0xA03;
const kivra_sdl2::TLogType LOG_WARN = 0xA04;
const kivra_sdl2::TLogType LOG_ERROR = 0xA05;

// Keeps a message up for ten seconds; a new TGUIMessageData starts with 1000 ms.
const int MESSAGEBOX_SHOW_MS = 10000;

} // namespace

// Both semaphores start at 0, so a wait on them times out until Unload posts them.
TFileCmdSrv::TFileCmdSrv() : QuitUSBThread(SDL_CreateSemaphore(0)), QuitFileThread(SDL_CreateSemaphore(0)) {}

TFileCmdSrv::~TFileCmdSrv()
{
    // Whoever deletes the module without unloading it first must not leave the thread behind.
    TFileCmdSrv::Unload();
    // Only after Unload has joined the threads, since a semaphore must not be destroyed while a
    // thread waits on it.
    SDL_DestroySemaphore(QuitUSBThread);
    SDL_DestroySemaphore(QuitFileThread);
    // The handlers added in Load hold a pointer to this object and must not outlive it.
    if (pApplication)
        pApplication->UnregisterAllActionHandlersByRelatedObject(this, true);
}

// The checks that return -1 come before the thread and the handlers, so a refused Load starts
// nothing. The tests of mHandlersRegistered, pThread and pGUIMessage keep a repeated call from
// adding a second handler, thread or record.
int TFileCmdSrv::Load(void*)
{
    if (!pApplication)
        return -1;
    pDBMngr = dynamic_cast<TDBManager*>(pApplication->GetModuleByName("DBManager1"));
    if (!pDBMngr)
        return -1;

    // A blank or relative setting would make the module empty some other folder ("/CMD" or one
    // below the working folder): only an absolute path is taken.
    std::string base = pApplication->GetParam("OldGamesDir", 15)->AsString();
    if (base.empty() || base[0] != '/')
    {
        WriteLog(LOG_ERROR, 0, "FileCommandService: OldGamesDir '%s' is not an absolute path -> module not started",
                 base.c_str());
        return -1;
    }
    const std::string folder = base + "/CMD";
    {
        // CommandDir may be called from other threads. The scan thread needs no lock for the
        // folder because it gets its own copy in FileThreadData.
        std::lock_guard<std::mutex> lock(mLinesMutex);
        mCommandDir = folder;
    }

    // Commands dropped while the program was not running are discarded.
    CommandFolder::RemoveRegularFiles(folder);
    WarnOfLooseRights(folder);

    // Registered before the thread starts, so that the first line it queues finds a listener. The
    // flag is set further down, once the other two handlers are in place.
    if (!mHandlersRegistered)
        pApplication->AddActionListener(
            LineActionName,
            new kivra_sdl2::TahMemberLarge<TFileCmdSrv>(this, &TFileCmdSrv::handleLineRead, nullptr,
                                                       kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);

    if (!pThread)
    {
        WriteLog(0, 0, "%s", "Starting FileCommandService FileCheck thread.");
        // On the heap because the thread uses it after Load has returned. A started thread owns it
        // and frees it; if SDL cannot create the thread, it is deleted here.
        auto* data = new FileThreadData;
        data->Interval = mScanIntervalMs;
        data->owner = this;
        data->commandDir = folder;
        pThread = SDL_CreateThread(&TFileCmdSrv::FileCheckThread, "FileCmdSrv", data);
        if (!pThread)
        {
            WriteLog(LOG_ERROR, 0, "FileCommandService: cannot start the FileCheck thread: %s", SDL_GetError());
            delete data;
        }
    }

    // Without a GUI the pointer stays null, which handleLineRead has to test. The record is
    // created as not temporary, because Unload deletes it and a reader must not.
    if (pApplication->GUI() && !pGUIMessage)
        pGUIMessage = new TGUIMessageData(false);

    if (!mHandlersRegistered)
    {
        pApplication->AddActionListener(
            "DoHandpay",
            new kivra_sdl2::TahMember<TFileCmdSrv, void>(this, &TFileCmdSrv::HandPayCheck,
                                                         kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);
        pApplication->AddActionListener(
            "OnPayOutCompleted",
            new kivra_sdl2::TahMember<TFileCmdSrv, void>(this, &TFileCmdSrv::ConfirmPayout,
                                                         kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);
        mHandlersRegistered = true;
    }
    WaitingPayoutConfirmation = false;
    return 0;
}

int TFileCmdSrv::Unload()
{
    Disable();
    // The post ends a running wait at once; the thread would otherwise notice the disabling only
    // when its interval of up to 3000 ms is over.
    SDL_SemPost(QuitUSBThread);
    SDL_SemPost(QuitFileThread);
    if (pThread)
    {
        // Waits for a pass in progress to end, because that pass still uses this module. Setting
        // the pointer to null lets a second Unload, such as the destructor's, skip the join.
        SDL_WaitThread(pThread, nullptr);
        pThread = nullptr;
    }
    if (PollUSBStickThread)
    {
        SDL_WaitThread(PollUSBStickThread, nullptr);
        PollUSBStickThread = nullptr;
    }
    delete pGUIMessage;
    pGUIMessage = nullptr;
    return 0;
}

int TFileCmdSrv::Ioctl(uint32_t, uint64_t) { return 0; }

std::string TFileCmdSrv::CommandDir() const
{
    std::lock_guard<std::mutex> lock(mLinesMutex);
    return mCommandDir;
}

int TFileCmdSrv::FileCheckThread(void* data)
{
    // Takes ownership first, so the data is freed however the loop ends.
    std::unique_ptr<FileThreadData> threadData(static_cast<FileThreadData*>(data));
    TFileCmdSrv* owner = threadData->owner;
    const std::string& folder = threadData->commandDir;
    WriteLog(LOG_INFO, 0, "FileCommandService FileCheck thread will use commandDir '%s'.", folder.c_str());
    for (;;)
    {
        // 0: the quit semaphore was posted; below 0: it cannot be waited on, so stop as well.
        int waited = SDL_SemWaitTimeout(owner->QuitFileThread, static_cast<Uint32>(threadData->Interval));
        // A timeout is the normal tick, so the first scan comes one interval after the start.
        // IsEnabled is tested as well, so that a Disable from the main thread ends the loop at the
        // next tick without a post.
        if (waited != SDL_MUTEX_TIMEDOUT || !owner->IsEnabled())
            break;
        owner->CheckCommandFolder(folder);
    }
    WriteLog(LOG_INFO, 0, "%s", "FileCommandService: terminating FileCheck thread!");
    return 0;
}

void TFileCmdSrv::WarnOfLooseRights(const std::string& folder)
{
    // Anyone who may write here can restart the machine: such rights are somebody's decision, so
    // they are only reported, not changed.
    if (unsigned looser = CommandFolder::LooserRights(folder))
        WriteLog(LOG_WARN, 0, "FileCommandService: command folder '%s' also gives rights %04o to others than its owner "
                 "(expected %04o)", folder.c_str(), looser, CommandFolder::FolderMode);
}

void TFileCmdSrv::CheckCommandFolder(const std::string& folder)
{
    if (!CommandFolder::IsFolder(folder))
    {
        WriteLog(LOG_INFO, 0, "FileCommandService: Can not open directory '%s' -> creating it!", folder.c_str());
        // Created: the next pass scans it.
        if (CommandFolder::Create(folder) == 0)
            return;
        WriteLog(LOG_INFO, 0, "FileCommandService: Can not create directory '%s' -> disabling module",
                 folder.c_str());
        // Null data makes handleLineRead call Disable on the main thread. The scan thread sees
        // this at a later tick and ends.
        if (pApplication)
            pApplication->GenerateAction(LineActionName, nullptr, kivra_sdl2::ACTION_ANY);
        return;
    }
    // A folder that exists but cannot be opened is skipped this pass.
    CommandFolder::Scan(folder, [this](const std::string& path, CommandFolder::ReadResult result,
                                       const std::string& line) {
        // A file that was read but has a blank first line is dropped here without a log entry or
        // an action.
        if (result == CommandFolder::ReadResult::CannotOpen)
            WriteLog(LOG_WARN, 0, "FileCommandService: Got file '%s', but cannot open it!", path.c_str());
        else if (result == CommandFolder::ReadResult::ReadError)
            WriteLog(LOG_WARN, 0, "FileCommandService: File open/read '%s' throw error!", path.c_str());
        else if (!line.empty())
            QueueLine(line);
    });
}

void TFileCmdSrv::QueueLine(std::string line)
{
    {
        // The line goes in before the action is raised, so the handler finds it. The lock ends
        // with this block because TakeLine needs the same mutex, which is not recursive.
        std::lock_guard<std::mutex> lock(mLinesMutex);
        mLines.push_back(std::move(line));
    }
    if (pApplication)
        pApplication->GenerateAction(LineActionName, this, kivra_sdl2::ACTION_ANY);
}

bool TFileCmdSrv::TakeLine(std::string& line)
{
    std::lock_guard<std::mutex> lock(mLinesMutex);
    if (mLines.empty())
        return false;
    // Lines are added at the back and taken from the front, so commands run in the order they were
    // read.
    line = std::move(mLines.front());
    mLines.pop_front();
    return true;
}

void TFileCmdSrv::handleLineRead(std::string, void* hActionData, void*)
{
    if (!hActionData)
    {
        WriteLog(LOG_INFO, 0, "%s", "FileCommandService: handleLineRead got empty line - disabling module");
        Disable();
        return;
    }
    // The data names the module whose queue holds the line; an action of another (earlier) module
    // carries nothing for this one.
    std::string line;
    // The pointer is only compared, not followed, so it may name a module that is already gone.
    // The comparison comes first, so a foreign action removes no line from this queue.
    if (hActionData != this || !TakeLine(line))
        return;

    // With a GUI, "SHOW_MESSAGEBOX Hello" puts the text after the word into the record and
    // shortens the line to the bare word. A line without a blank becomes "command_error", and
    // without a GUI the line stays whole. ParseCommand gets the result in each case.
    if (FileCommands::IsMessageBox(line))
    {
        WriteLog(LOG_INFO, 0, "Command '%s' recived from File", line.c_str());
        std::string text;
        if (!FileCommands::MessageBoxText(line, text))
            line = "command_error";
        else if (pGUIMessage)
        {
            pGUIMessage->setText(text);
            pGUIMessage->setShowForMs(MESSAGEBOX_SHOW_MS);
            line = FileCommands::MessageBoxWord;
        }
    }
    ParseCommand(std::move(line));
}

int TFileCmdSrv::ParseCommand(std::string Command)
{
    // Letter case is ignored, so "restart" works like "RESTART".
    const FileCommands::Command command = FileCommands::Classify(Command);
    if (command == FileCommands::Command::Silent)
        return 0;
    WriteLog(LOG_INFO, 0, "Command '%s' recived from File", Command.c_str());
    switch (command)
    {
    case FileCommands::Command::TouchCalibration:
        WriteLog(LOG_INFO, 0, "%s", "Starting touch calibration...");
        break;
    case FileCommands::Command::Restart:
        WriteLog(LOG_INFO, 0, "%s", "Restarting playstation...");
        if (pApplication)
            pApplication->terminate(kivra_sdl2::RESTART, false);
        break;
    case FileCommands::Command::Forget:
        WriteLog(LOG_INFO, 0, "%s", "Clearing playboard number and restarting...");
        // Has to come before terminate, so that the registration is given up before the restart is
        // requested.
        ForgetRegistration();
        if (pApplication)
            pApplication->terminate(kivra_sdl2::RESTART, false);
        break;
    default:
        WriteLog(LOG_WARN, 0, "Unknown command '%s'.", Command.c_str());
        break;
    }
    return 0;
}

void TFileCmdSrv::ForgetRegistration()
{
    auto* application = dynamic_cast<TDBApplication*>(pApplication);
    // Instance 7 gives 7 and goes on. A null application, or one that is not a TDBApplication,
    // gives -1 and ends in the warning below. Number 0 counts as registered, since only negative
    // numbers are refused.
    const int number = application ? application->RegisteredInstance().Number : -1;
    // Without a registration there is no number to give up; an empty number would make the
    // database register a new empty instance instead.
    if (!pDBMngr || number < 0)
    {
        WriteLog(LOG_WARN, 0, "%s", "FileCommandService: no registered instance to clear");
        return;
    }
    // The result does not matter: the program restarts either way, and the database layer logs
    // its own failures.
    pDBMngr->ExecuteSync(
        [number](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
            TGameDBSrv::Instance unused;
            std::string description;
            service->RegisterInstance("PLATFORM", "", "", -1, -1, "", "", "", "", number, unused, description);
        },
        0, TTaskOptions::OwnTransaction());
}

void TFileCmdSrv::HandPayCheck() {}

void TFileCmdSrv::ConfirmPayout() { WaitingPayoutConfirmation = false; }
