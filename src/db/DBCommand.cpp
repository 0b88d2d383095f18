/*
 * Fills and prints remote commands; each setter of an optional parameter also clears its null
 * flag, which tells a stored 0 or empty text from one never set.
 */
#include "DBCommand.h"

#include "TApplication.h"

const std::string DBEvent_NewCmd = "NEW_CMD";

namespace
{

std::string OwnClientID()
{
    // Without an application object the identifier is empty, and so are sender and addressee of a
    // new command.
    return kivra_sdl2::pApp ? kivra_sdl2::pApp->ClientID() : std::string();
}

} // namespace

void DBCommandParameters::SetIntParam(int64_t value)
{
    IntParam = value;
    bIntParamNull = false;
}

void DBCommandParameters::SetString1Param(const std::string& value)
{
    StringParam1 = value;
    bString1ParamNull = false;
}

void DBCommandParameters::SetString2Param(const std::string& value)
{
    StringParam2 = value;
    bString2ParamNull = false;
}

DBCommand::DBCommand()
{
    From = OwnClientID();
    To = From;
}

DBCommand::DBCommand(const std::string& command) : DBCommand()
{
    Command = command;
}

std::string DBCommand::print() const
{
    return Command + " | ID: " + std::to_string(ID) + " | | from: " + From + " | to: " + To +
           " | paramInt: " + std::to_string(GetIntParam()) + " | paramString1: " + GetString1Param() +
           " | paramString1: " + GetString2Param();
}
