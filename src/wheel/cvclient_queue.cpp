/*
 * Puts controller calls on the client's command queue for its worker thread to execute, either
 * returning at once or blocking the caller until a reply or a time limit. Both paths check for
 * room and append under one hold of the queue lock, so concurrent callers cannot overshoot the
 * limit. They differ in who frees the command afterwards.
 */
#include "cvclient_queue.h"

#include "CaughtExceptions.h"
#include "MyUtilsTime.h"

#include <chrono>
#include <thread>

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
// A new command with its parameters; the caller appends it under the queue lock.
TRpcCommand* MakeCommand(const char* method, const XmlRpcValue* params, bool deleteAfterExecute,
                         double attemptTimeoutSeconds)
{
    // Held by a smart pointer so that a throw while copying the parameters frees the half-built
    // command.
    std::unique_ptr<TRpcCommand> command(new TRpcCommand);
    command->ProcedureName = method;
    command->SetDeleteAfterExecute(deleteAfterExecute);
    if (params)
        command->SetInputValue(*params);
    if (attemptTimeoutSeconds > 0)
        command->XmlRpcOnExecuteTimeoutSeconds = attemptTimeoutSeconds;
    return command.release();
}

// The caller must hold the queue lock. The worker pops an entry only after running it, so the
// running command counts too: with 100 entries present, the next one is refused.
bool QueueFull(const TMyData* d)
{
    return d->RpcCommandQueue.size() >= MAX_QUEUED_COMMANDS;
}
} // namespace

int QueueCommand(ThInst h, const char* method, const XmlRpcValue* params, int queueFull, int internalError)
{
    TMyData* d = Data(h);
    if (!d)
        return -1;
    try
    {
        std::lock_guard<std::mutex> lock(d->RpcCommandQueueMutex);
        if (QueueFull(d))
            return queueFull;
        std::unique_ptr<TRpcCommand> command(MakeCommand(method, params, true, 0));
        d->RpcCommandQueue.push_back(command.get());
        // Ownership is let go only after the append succeeded; had push_back thrown, the command
        // would still be freed here.
        command.release();
        return 0;
    }
    catch (...)
    {
        MyUtils::ReportCaught("cvclient: queueing a command");
        return internalError;
    }
}

TWaitOutcome QueueAndWait(TMyData* d, const char* method, const XmlRpcValue* params, uint32_t limitMs, int stepMs,
                          XmlRpcValue& result, double attemptTimeoutSeconds)
{
    TRpcCommand* command = nullptr;
    try
    {
        std::lock_guard<std::mutex> lock(d->RpcCommandQueueMutex);
        if (QueueFull(d))
            return TWaitOutcome::QUEUE_FULL;
        std::unique_ptr<TRpcCommand> made(MakeCommand(method, params, false, attemptTimeoutSeconds));
        d->RpcCommandQueue.push_back(made.get());
        command = made.release();
    }
    catch (...)
    {
        MyUtils::ReportCaught("cvclient: queueing a command");
        return TWaitOutcome::ERROR;
    }

    // The limit runs from queueing, so time spent behind earlier commands uses it up as well.
    uint32_t start = TickStamp();
    while (!command->WasExecuted())
    {
        bool stop = false;
        bool freeHere = false;
        {
            std::lock_guard<std::mutex> lock(d->RpcCommandQueueMutex);
            if (MyUtils::IsTime(start, limitMs, false) || command->IsFault())
            {
                stop = true;
                // Decided under the command's lock: a finished command is ours to free, an
                // unfinished one now belongs to the worker.
                freeHere = command->ReleaseByCaller();
            }
        }
        if (stop)
        {
            if (freeHere)
                delete command;
            return TWaitOutcome::TIMED_OUT;
        }
        // Sleeps with the queue lock released, because the worker needs it to fetch and pop
        // commands.
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }

    // Read into a local first, so the caller's result stays untouched unless the outcome is DONE.
    XmlRpcValue reply;
    const bool read = command->GetResult(&reply) == 0;
    delete command;
    if (!read)
        return TWaitOutcome::NO_RESULT;
    result = reply;
    return TWaitOutcome::DONE;
}

} // namespace cvclientdrv
