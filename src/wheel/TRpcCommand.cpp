/*
 * Runs one remote call with a limited number of attempts and settles who deletes the command. The
 * flags, input and result are read and written under mCommandMutex, so the thread that executes
 * and the one that waits for the result agree on whether the command has finished and who owns it.
 */
#include "TRpcCommand.h"

using XmlRpc::XmlRpcValue;

TRpcCommand::TRpcCommand() = default;

TRpcCommand::~TRpcCommand()
{
    // An attempt still in progress ends before the command goes away.
    std::lock_guard<std::mutex> wait(mCommandMutex);
}

int TRpcCommand::Execute(XmlRpc::XmlRpcClient* client, bool* executed)
{
    // Held during the whole call, so the getters and setters block until the attempt ends.
    std::unique_lock<std::mutex> lock(mCommandMutex);
    const int r = pfOnExecute ? pfOnExecute(client, ProcedureName, InputValues, &ResultValues,
                                            XmlRpcOnExecuteTimeoutSeconds)
                              : -1;
    Executed = r == 0;
    if (executed)
        *executed = Executed;
    // Counts every attempt, the first included. While attempts remain, the handler's nonzero code
    // is returned.
    ++Retries;
    if (Executed)
        Failed = false;
    else if (Retries >= MaxRetries)
        Failed = true;
    else
        return r;

    // Copied under the lock, because once it is released the owner may delete a command that does
    // not free itself.
    const bool freeItself = DeleteAfterExecute;
    const int finished = Executed ? 1 : 2;
    // The destructor takes this mutex, so deleting with it held would deadlock.
    lock.unlock();
    if (!freeItself)
        return 0;
    delete this;
    return finished;
}

int TRpcCommand::SetInputValue(const XmlRpcValue& value)
{
    std::lock_guard<std::mutex> lock(mCommandMutex);
    InputValues = value;
    return 0;
}

int TRpcCommand::SetDeleteAfterExecute(bool value)
{
    std::lock_guard<std::mutex> lock(mCommandMutex);
    DeleteAfterExecute = value;
    return 0;
}

int TRpcCommand::GetResult(XmlRpcValue* out)
{
    std::lock_guard<std::mutex> lock(mCommandMutex);
    // A command that has not run yet also returns 0 here; WasExecuted tells the difference.
    if (Failed || !out)
        return -1;
    *out = ResultValues;
    return 0;
}

bool TRpcCommand::WasExecuted()
{
    std::lock_guard<std::mutex> lock(mCommandMutex);
    return Executed;
}

bool TRpcCommand::IsFault()
{
    std::lock_guard<std::mutex> lock(mCommandMutex);
    return Failed;
}

bool TRpcCommand::ReleaseByCaller()
{
    std::lock_guard<std::mutex> lock(mCommandMutex);
    // True leaves the finished command to the caller; false hands it to Execute, which deletes it
    // after the last attempt.
    if (Executed || Failed)
        return true;
    DeleteAfterExecute = true;
    return false;
}

bool TRpcCommand::GiveUp()
{
    std::lock_guard<std::mutex> lock(mCommandMutex);
    if (DeleteAfterExecute)
        return true;
    Failed = true;
    return false;
}

int TRpcCommand::_DefaultOnExecute(XmlRpc::XmlRpcClient* client, const std::string& procedureName,
                                   const XmlRpcValue& input, XmlRpcValue* result, double timeoutSeconds)
{
    if (!client || procedureName.empty() || !result)
        return -1;
    if (!client->execute(procedureName.c_str(), input, *result, timeoutSeconds))
    {
        // A late reply on the open connection could otherwise be read as the answer to the next
        // call.
        client->close();
        return -2;
    }
    return client->isFault() ? -2 : 0;
}
