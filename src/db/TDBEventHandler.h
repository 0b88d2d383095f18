#pragma once
// Receives the database's command events and runs the remote commands they announce.
//
// The events are dispatched on the database worker; the handler fetches the commands queued for its
// client there, after a per-client cursor, and hands each batch to the main thread, where every
// command goes to OnDBCommand in queue order. The cursor is kept in the client's own parameter
// "LAST_DB_COMMAND" as well, so a command taken over once is never run again, not even after a
// restart of the program (a command for the group or for every client would otherwise run at every
// start for as long as it stays in the queue).

#include "DBCommand.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TGameDBSrv;

class TDBEventHandler
{
public:
    TDBEventHandler();

    // One remote command, on the main thread. The base ignores every command.
    virtual bool OnDBCommand(const DBCommand& command, const std::string& callerID);
    // A database event that fired; a command event fetches the commands of the own client.
    virtual void OnDBEvent(TGameDBSrv* db, const std::string& event, int nTriggered);

    // Fetches the commands of the client after its cursor (on the worker), moves the cursor on,
    // stores it, and hands the batch to the main thread. The number of commands fetched.
    unsigned int ProcessCommands(TGameDBSrv* db, const std::string& clientID, bool bPrintCommands);

    // The parameter of the client's own domain that keeps its cursor.
    static const char* const LastCommandParam;

protected:
    // Never deleted through a pointer to this base.
    ~TDBEventHandler() = default;

    // Runs one batch in order; an exception out of a command is logged and the next one runs.
    void ExecuteCommands(const std::vector<DBCommand>& commands, const std::string& clientID, bool bPrint);

    // The last command taken over, per client; touched only on the database worker.
    std::map<std::string, int64_t> mLastDBCommandID;
    bool bPrintCommands;

private:
    int64_t CursorOf(TGameDBSrv* db, const std::string& clientID);
};
