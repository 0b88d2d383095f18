#pragma once
// The two ways a caller has a client's worker make a call: queue it and return (fire-and-forget),
// or queue it and wait for the reply (wait-for-result). Only the worker talks to the controller.

#include "CaughtExceptions.h"
#include "TMyData.h"
#include "cvclient_reply.h"

#include <XmlRpc.h>

#include <string>

namespace cvclientdrv
{

// No more commands than this are ever pending.
static const size_t MAX_QUEUED_COMMANDS = 100;

// Queues a command that frees itself once finished. 0 queued, -1 no handle, queueFull when the
// queue is full, internalError when the command could not be made. Null params: no parameters.
int QueueCommand(ThInst h, const char* method, const XmlRpc::XmlRpcValue* params, int queueFull = -2,
                 int internalError = -1);

enum class TWaitOutcome
{
    DONE,        // the reply is in `result`
    QUEUE_FULL,
    TIMED_OUT,   // no result within the limit, or the command failed; the command was handed over
    NO_RESULT,   // finished, but its result could not be read
    ERROR        // the command could not be made
};

// Queues a command and waits up to limitMs (ticks) for it, looking every stepMs. An attempt time-out
// above 0 replaces the command's default.
TWaitOutcome QueueAndWait(TMyData* d, const char* method, const XmlRpc::XmlRpcValue* params, uint32_t limitMs,
                          int stepMs, XmlRpc::XmlRpcValue& result, double attemptTimeoutSeconds = 0);

// The results a wait-for-result member gives for each outcome other than DONE.
template <typename R>
struct TWaitResults
{
    R QueueFull;
    R TimedOut;
    R NoResult;
    R Failure;   // the command could not be made, or the reply could not be taken apart
};

// Queues, waits, and takes the reply apart with `take`; every other outcome maps to its result.
template <typename R, typename Take>
R CallAndWait(ThInst h, R nullResult, const char* method, const XmlRpc::XmlRpcValue* params, uint32_t limitMs,
              int stepMs, const TWaitResults<R>& results, Take take, double attemptTimeoutSeconds = 0)
{
    TMyData* d = Data(h);
    if (!d)
        return nullResult;
    XmlRpc::XmlRpcValue reply;
    switch (QueueAndWait(d, method, params, limitMs, stepMs, reply, attemptTimeoutSeconds))
    {
    case TWaitOutcome::DONE:
        break;
    case TWaitOutcome::QUEUE_FULL:
        return results.QueueFull;
    case TWaitOutcome::TIMED_OUT:
        return results.TimedOut;
    case TWaitOutcome::NO_RESULT:
        return results.NoResult;
    default:
        return results.Failure;
    }
    try
    {
        return take(static_cast<const XmlRpc::XmlRpcValue&>(reply));
    }
    catch (...)
    {
        MyUtils::ReportCaught("cvclient: reading a command's reply");
        return results.Failure;
    }
}

} // namespace cvclientdrv
