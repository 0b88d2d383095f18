/*
 * Turns database events into executed commands. An event named with the new-command prefix makes
 * the handler read the client's queue from a cursor, advance and store that cursor, and only then
 * pass the commands to the virtual OnDBCommand, by way of the application's Defer when there is an
 * application. The cursor is cached per client and backed by a database parameter, so a restart
 * continues after the last command taken.
 */
#include "TDBEventHandler.h"

#include "CaughtExceptions.h"
#include "TApplication.h"
#include "TGameDBSrv.h"
#include "TLogManager.h"

#include <cinttypes>

using kivra_sdl2::logman::WriteLog;

const char* const TDBEventHandler::LastCommandParam = "LAST_DB_COMMAND";

TDBEventHandler::TDBEventHandler() : bPrintCommands(true)
{
}

bool TDBEventHandler::OnDBCommand(const DBCommand&, const std::string&)
{
    return false;
}

void TDBEventHandler::OnDBEvent(TGameDBSrv* db, const std::string& event, int)
{
    // The name must be longer than the prefix; the bare prefix is logged as unknown.
    if (event.size() > DBEvent_NewCmd.size() && event.compare(0, DBEvent_NewCmd.size(), DBEvent_NewCmd) == 0)
    {
        ProcessCommands(db, kivra_sdl2::pApp ? kivra_sdl2::pApp->ClientID() : std::string(), bPrintCommands);
        return;
    }
    WriteLog(4, 0, "Unknown event received from DB (%s)!", event.c_str());
}

int64_t TDBEventHandler::CursorOf(TGameDBSrv* db, const std::string& clientID)
{
    auto known = mLastDBCommandID.find(clientID);
    if (known != mLastDBCommandID.end())
        return known->second;
    Parameter stored = db->_GetParamForIP(clientID, LastCommandParam, 0);
    int64_t cursor = -1;
    // A value found under another domain is not this client's cursor; it then stays -1, so IDs
    // from 0 up count as new.
    if (!stored.IsNull() && stored.GetRawDomain() == clientID)
        cursor = stored.AsInteger(0);
    mLastDBCommandID[clientID] = cursor;
    return cursor;
}

unsigned int TDBEventHandler::ProcessCommands(TGameDBSrv* db, const std::string& clientID, bool bPrint)
{
    const int64_t cursor = CursorOf(db, clientID);
    std::vector<DBCommand> fetched;
    db->GetCommands(clientID, cursor, fetched);
    if (fetched.empty())
        return 0;

    // Only commands after the cursor run: one that was taken over before never runs twice.
    std::vector<DBCommand> commands;
    for (const DBCommand& command : fetched)
        if (command.ID > cursor)
            commands.push_back(command);
    // Relies on ascending IDs: with cursor 7 and rows 7, 8, 9, commands 8 and 9 run and the cursor
    // becomes 9.
    const int64_t last = fetched.back().ID;
    if (last > cursor)
    {
        // Advanced before anything runs, so a command that throws is not tried again.
        mLastDBCommandID[clientID] = last;
        // Stored without a change log: a logged change would queue a command of its own.
        if (!clientID.empty())
            db->_SetParam(clientID, clientID, LastCommandParam, std::to_string(last), "", "", 0, false);
    }
    else
    {
        WriteLog(4, 0, "Next command ID returned is not newer than the previous one! (%" PRId64 " vs %" PRId64 ")",
                 cursor, last);
    }

    if (commands.empty())
        return 0;
    // The lambda holds its own copies because the locals are gone once this method returns.
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->Defer([this, commands, clientID, bPrint] { ExecuteCommands(commands, clientID, bPrint); });
    else
        ExecuteCommands(commands, clientID, bPrint);
    return static_cast<unsigned int>(commands.size());
}

void TDBEventHandler::ExecuteCommands(const std::vector<DBCommand>& commands, const std::string& clientID,
                                      bool bPrint)
{
    for (const DBCommand& command : commands)
    {
        if (bPrint)
            WriteLog(0, 0, "New command in DB: %s", command.print().c_str());
        // Caught per command, so one failure does not stop those after it.
        try
        {
            OnDBCommand(command, clientID);
        }
        catch (...)
        {
            MyUtils::ReportCaught("Something went wrong executing command", command.print());
        }
    }
}
