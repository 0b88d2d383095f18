// Database events and the command queue of the game database service.

#include "TGameDBSrv.h"

#include <algorithm>
#include <cstdint>

// Returns false for a name the event object already lists and leaves that registration as it is,
// so registering twice is harmless. A new name is added with this object as its handler. ev must
// exist before the call.
bool TGameDBSrv::RegisterEvent(const std::string& eventName)
{
    std::vector<std::string> names;
    ev->List(names);
    if (std::find(names.begin(), names.end(), eventName) != names.end())
        return false;
    ev->Add(eventName, this);
    return true;
}

void TGameDBSrv::UnregisterEvent(const std::string& eventName)
{
    ev->Drop(eventName);
}

void TGameDBSrv::UnregisterAllEvents() const
{
    ev->Clear();
}

// Event handlers run from inside this call, on the calling thread, so registered events reach this
// object only when somebody calls it regularly.
void TGameDBSrv::TriggerEvents() const
{
    ev->Dispatch();
}

// Without an event object the answer is false, because ev is tested before it is used.
bool TGameDBSrv::EventChannelLost() const
{
    return ev && ev->ChannelLost();
}

// Runs on CurrentStatement rather than through TryTransaction, so an exception reaches the caller.
// Firebird delivers a posted event to listeners only once the posting transaction commits.
void TGameDBSrv::PostEvent(const std::string& eventName)
{
    // POST_EVENT exists only in procedural SQL, so a block wraps it. The block's input parameter
    // lets the name be bound instead of pasted into the SQL; it holds at most 127 characters.
    CurrentStatement->Prepare("EXECUTE BLOCK (EVENT_NAME VARCHAR(127) CHARACTER SET UTF8 = ?) AS BEGIN "
                              "POST_EVENT :EVENT_NAME; END");
    CurrentStatement->Set(1, eventName);
    CurrentStatement->Execute();
}

// Appends to OutCommands without clearing it, so the returned count includes entries the caller
// already had there.
unsigned long TGameDBSrv::GetCommands(const std::string& clientID, int64_t lastCommandID,
                                      std::vector<DBCommand>& OutCommands)
{
    return TryTransaction<unsigned long>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT RES_CMD_ID, RES_CMD_FROM, RES_CMD_FOR, RES_CMD_NAME, RES_CMD_EXECUTE_COUNT, "
                        "RES_CMD_PARAM1, RES_CMD_PARAM2, RES_CMD_PARAM3 FROM CMD_GET_ALL(?, ?)");
            st->Set(1, clientID);
            st->Set(2, lastCommandID);
            st->Execute();
            while (st->Fetch())
            {
                DBCommand command;
                st->Get(1, command.ID);
                // A row with ID 0 ends the list, and nothing after it is read.
                if (command.ID == 0)
                    break;
                st->Get(2, command.From);
                st->Get(3, command.To);
                st->Get(4, command.Command);
                st->Get(5, command.ExecCount);
                int64_t number = 0;
                // Get returns true for a NULL column, so a parameter is set only when the database
                // holds a value. This keeps "absent" apart from 0 or an empty text, as SendCommand
                // does when writing.
                if (!st->Get(6, number))
                    command.SetIntParam(number);
                std::string text;
                if (!st->Get(7, text))
                    command.SetString1Param(text);
                text.clear();
                if (!st->Get(8, text))
                    command.SetString2Param(text);

                // A client does not get back the commands it sent itself.
                if (command.From == "NOCHANGELOG" || command.From == clientID)
                    continue;
                // The execution count matters only for commands addressed to exactly this client:
                // with a count of 1 such a command is skipped, while one with another addressee
                // and the same count is still delivered.
                if (command.To == clientID && command.ExecCount >= 1)
                    continue;
                OutCommands.push_back(command);
            }
            return static_cast<unsigned long>(OutCommands.size());
        },
        0, false);
}

// Returns the procedure's RES_RESULT; -4 stands for a missing row, a NULL result or a failed
// transaction.
int TGameDBSrv::SendCommand(const DBCommandParameters& command, int expireSeconds)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT RES_RESULT FROM CMD_NEW_2(?, ?, ?, ?, ?, ?, ?, ?)");
            st->Set(1, command.From);
            st->Set(2, command.To);
            st->Set(3, command.Command);
            // The Has... checks decide between a value and NULL, so an integer parameter of 0 is
            // sent as 0 and only a missing one becomes NULL.
            if (command.HasIntParam())
                st->Set(4, command.GetIntParam());
            else
                st->SetNull(4);
            if (command.HasString1Param())
                st->Set(5, command.GetString1Param());
            else
                st->SetNull(5);
            if (command.HasString2Param())
                st->Set(6, command.GetString2Param());
            else
                st->SetNull(6);
            // An expiry of 0 means none was given and is sent as NULL; other values, negative ones
            // included, are passed on unchanged.
            if (expireSeconds != 0)
                st->Set(7, static_cast<int32_t>(expireSeconds));
            else
                st->SetNull(7);
            st->SetNull(8);
            st->Execute();
            if (!st->Fetch())
                return -4;
            int32_t result = -4;
            st->Get(1, result);
            return static_cast<int>(result);
        },
        -4, false);
}
