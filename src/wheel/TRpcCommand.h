#pragma once
// One XML-RPC call queued for a client's worker: the method, its parameters, retry and time-out
// settings and, once attempted, its result.
//
// Ownership: a fire-and-forget command (DeleteAfterExecute set) belongs to the queue and is freed
// by its own Execute, by the worker when it gives the command up, or by Destroy. A command queued by
// a waiting caller belongs to that caller, which frees it after reading the result, or hands it over
// with ReleaseByCaller when it stops waiting. Every decision about who frees a command is taken under
// the command's own lock, and the command is deleted only after that lock was given back.

#include <XmlRpc.h>

#include <cstdint>
#include <mutex>
#include <string>

class TRpcCommand
{
public:
    // Performs one call: connection, method, parameters, result out, time-out in seconds; 0 success.
    typedef int (*TOnExecute)(XmlRpc::XmlRpcClient* client, const std::string& procedureName,
                              const XmlRpc::XmlRpcValue& input, XmlRpc::XmlRpcValue* result, double timeoutSeconds);

    TRpcCommand();
    ~TRpcCommand();
    TRpcCommand(const TRpcCommand&) = delete;
    TRpcCommand& operator=(const TRpcCommand&) = delete;

    // One attempt, on the worker. 0: finished and kept (executed, or failed for good); 1: executed
    // and freed; 2: failed for good and freed; below 0: this attempt failed, more may follow.
    // After a result of 1 or 2 the command no longer exists. `executed`, when given, tells whether
    // this attempt succeeded.
    int Execute(XmlRpc::XmlRpcClient* client, bool* executed = nullptr);

    int SetInputValue(const XmlRpc::XmlRpcValue& value);
    int SetDeleteAfterExecute(bool value);
    // -1 when the command failed (out untouched); otherwise copies the result, 0.
    int GetResult(XmlRpc::XmlRpcValue* out);
    bool WasExecuted();
    bool IsFault();

    // A waiting caller stops waiting. True when the command is finished and the caller must free it
    // now; false when it was handed over and the worker will free it.
    bool ReleaseByCaller();
    // The worker gives the command up after its retries. True when the worker must free it now;
    // false when it was marked failed for its waiting caller.
    bool GiveUp();

    // The default executor: XmlRpcClient::execute with the time-out; 0 for a good reply, -2 for a
    // failed call or a fault, -1 for missing arguments. A call that got no reply closes the
    // connection, so that a reply arriving late is never read as the answer to the next call.
    static int _DefaultOnExecute(XmlRpc::XmlRpcClient* client, const std::string& procedureName,
                                 const XmlRpc::XmlRpcValue& input, XmlRpc::XmlRpcValue* result,
                                 double timeoutSeconds);

    TOnExecute pfOnExecute = _DefaultOnExecute;
    std::string ProcedureName;
    bool DeleteAfterExecute = false;
    int16_t MaxRetries = 5;
    double XmlRpcOnExecuteTimeoutSeconds = 2.0;
    XmlRpc::XmlRpcValue InputValues;
    XmlRpc::XmlRpcValue ResultValues;

private:
    std::mutex mCommandMutex;
    int16_t Retries = 0;
    bool Executed = false;
    bool Failed = false;
};
