#pragma once
// A remote command as it stands in the database's command queue, and the names of the database
// events that announce new commands.

#include <cstdint>
#include <string>

// Prefix of every command event; the events of one client are this prefix, "_" and its client
// identifier, its group domain or "GLOBAL".
extern const std::string DBEvent_NewCmd;

// Sender, addressee, name and the optional parameters of a command.
class DBCommandParameters
{
public:
    std::string From;
    std::string To;
    std::string Command;

    // The stored value, also when it was never set (then 0 or the empty text).
    int64_t GetIntParam() const { return IntParam; }
    const std::string& GetString1Param() const { return StringParam1; }
    const std::string& GetString2Param() const { return StringParam2; }

    void SetIntParam(int64_t value);
    void SetString1Param(const std::string& value);
    void SetString2Param(const std::string& value);

    bool HasIntParam() const { return !bIntParamNull; }
    bool HasString1Param() const { return !bString1ParamNull; }
    bool HasString2Param() const { return !bString2ParamNull; }

private:
    int64_t IntParam = 0;
    std::string StringParam1;
    std::string StringParam2;
    bool bIntParamNull = true;
    bool bString1ParamNull = true;
    bool bString2ParamNull = true;
};

// A command read from the queue.
class DBCommand : public DBCommandParameters
{
public:
    // Sender and addressee are the application's client identifier.
    DBCommand();
    explicit DBCommand(const std::string& command);

    // "<name> | ID: <id> | | from: <from> | to: <to> | paramInt: <n> | paramString1: <s1> | paramString1: <s2>"
    std::string print() const;

    int64_t ID = -1;
    int32_t ExecCount = 0;
};
