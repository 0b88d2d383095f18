// The worker's four states: connect, poll, execute one queued command, and recover a lost
// controller. All network traffic of a client happens here, on its worker thread, and no block
// lock is ever held across a network call.

#include "CaughtExceptions.h"
#include "TMyData.h"

#include "MyUtilsTime.h"
#include "RPC_Status.h"
#include "TLogManager.h"

namespace cvclientdrv
{

namespace
{
const double kPollTimeoutSeconds = 1.0;
const uint32_t kCommandRetryWindowMs = 3000;
const int16_t kGoodRepliesToRecover = 11;

template <typename T>
T* FirstVisit(TMyData* d)
{
    if (std::holds_alternative<T>(d->StateData))
        return nullptr;
    d->StateData = T();
    return &std::get<T>(d->StateData);
}

template <typename T>
T& Scratch(TMyData* d)
{
    return std::get<T>(d->StateData);
}

// Logs the first refused reply of an episode (until the next valid reply) with what was seen.
void NoteRefusal(TMyData* d, const char* method, const TReplyRefusal& why)
{
    if (!why || d->RefusalLogged)
        return;
    d->RefusalLogged = true;
    kivra_sdl2::logman::WriteLog(0, 0, "cvclient: %s: %s refused.", method, why.Describe().c_str());
}

void NoteRefusal(TMyData* d, const char* method)
{
    if (d->pXmlRpcClient)
        NoteRefusal(d, method, d->pXmlRpcClient->TakeRefusal());
}

// Only a valid reply feeds the watchdog.
void NoteValidReply(TMyData* d)
{
    d->ValidResponseTimestamp = TickStamp();
    d->RefusalLogged = false;
}

// One call on the client's connection; good only with a reply in time, within the limits, that is
// not a fault. A call that fails closes the connection, so a late reply cannot pass for the next
// call's answer.
bool Call(TMyData* d, const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& reply)
{
    if (!d->pXmlRpcClient)
        return false;
    const bool answered = d->pXmlRpcClient->Exchange(method, params, reply, kPollTimeoutSeconds);
    NoteRefusal(d, method);
    const bool good = answered && !d->pXmlRpcClient->isFault();
    if (!good)
        d->FailedExchanges.fetch_add(1, std::memory_order_relaxed);
    return good;
}

// A good "GetGameState" call whose reply has the game state's shape.
std::optional<TGameStateReply> CallGameState(TMyData* d, const XmlRpc::XmlRpcValue& params)
{
    XmlRpc::XmlRpcValue reply;
    if (!Call(d, "GetGameState", params, reply))
        return std::nullopt;
    std::optional<TGameStateReply> checked = CheckGameStateReply(reply);
    if (!checked)
        NoteRefusal(d, "GetGameState", TReplyRefusal{TReplyRefusal::WRONG_SHAPE, 0});
    return checked;
}

// Makes a fresh connection object (no network traffic yet).
bool Connect(TMyData* d)
{
    try
    {
        if (d->pXmlRpcClient)
            d->pXmlRpcClient->close();
        d->pXmlRpcClient.reset(new TGuardedRpcClient(d->RpcSrvIP.c_str(), d->Port));
        // The library's verbosity is process-wide: written only when someone changed it, so that
        // clients connecting at the same time do not write it together.
        if (XmlRpc::getVerbosity() != 0)
            XmlRpc::setVerbosity(0);
    }
    catch (...)
    {
        MyUtils::ReportCaught("cvclient: making the XML-RPC client");
        d->pXmlRpcClient.reset();
    }
    return d->pXmlRpcClient != nullptr;
}

void CopySettings(TMyData* d, TPollStateData& s)
{
    std::lock_guard<std::mutex> lock(d->ExportedDataMutex);
    s.GamePollTime = d->ExportedData.GamePollTime;
    s.DelayTime = d->ExportedData.DelayTime;
    s.CylinderPollTime = d->ExportedData.CylinderPollTime;
}

bool PollsOn(TMyData* d)
{
    std::lock_guard<std::mutex> lock(d->ExportedDataMutex);
    return d->ExportedData.GamePollTime != 0 || d->ExportedData.CylinderPollTime != 0;
}

void MarkGoodReply(TMyData* d, TPollStateData& s, const TGameStateReply* gameReply)
{
    std::lock_guard<std::mutex> lock(d->ExportedDataMutex);
    s.GamePollTime = d->ExportedData.GamePollTime;
    s.DelayTime = d->ExportedData.DelayTime;
    s.CylinderPollTime = d->ExportedData.CylinderPollTime;
    if (!d->ExportedData.ServerCommunicationOK)
        PrintLine(d, "Normal", "OK!");   // the controller answered
    d->ExportedData.ServerCommunicationOK = true;
    if (gameReply)
        d->ExportedData.GameStatusResponseSize = static_cast<uint32_t>(gameReply->Size());
}

// Replies held back while a delay was set are dropped once it is 0 again, so that none is applied
// (and none raises a door action) late.
void DropHeldBackReplies(TMyData* d, const TPollStateData& s)
{
    if (s.DelayTime != 0)
        return;
    std::lock_guard<std::mutex> lock(d->GameStatusMutex);
    d->StatusResponses.clear();
}

// Applies the reply at once, or, with a delay set, every held-back reply that is old enough.
void ApplyGameReply(TMyData* d, const TPollStateData& s, const TGameStateReply& reply)
{
    if (s.DelayTime == 0)
    {
        handleStatusUpdate(d, reply);
        return;
    }
    const uint32_t now = MyUtils::GetTicks();
    d->StatusResponses.push_back({now, reply});
    while (!d->StatusResponses.empty() && now - d->StatusResponses.front().Time >= s.DelayTime)
    {
        handleStatusUpdate(d, d->StatusResponses.front().Response);
        d->StatusResponses.pop_front();
    }
}

void PollGameState(TMyData* d, TPollStateData& s)
{
    {
        // A flag is reported once, with this call, even when the call then fails.
        std::lock_guard<std::mutex> lock(d->ExportedDataMutex);
        s.isCreditOnTable = d->ExportedData.isCreditOnTable;
        s.isBetPlaced = d->ExportedData.isBetPlaced;
        d->ExportedData.isCreditOnTable = false;
        d->ExportedData.isBetPlaced = false;
    }
    XmlRpc::XmlRpcValue params;
    params[0] = XmlRpc::XmlRpcValue((s.isBetPlaced ? 1 : 0) + 2 * (s.isCreditOnTable ? 1 : 0));
    const std::optional<TGameStateReply> reply = CallGameState(d, params);
    if (!reply)
        return;

    NoteValidReply(d);
    uint8_t doorsBefore, doorsAfter;
    {
        std::lock_guard<std::mutex> lock(d->GameStatusMutex);
        doorsBefore = d->GameStatus.DoorStatusByte;
        ApplyGameReply(d, s, *reply);
        doorsAfter = d->GameStatus.DoorStatusByte;
    }
    RaiseDoorActions(doorsBefore, doorsAfter);
    MarkGoodReply(d, s, &*reply);
}

// False when the reply was not of the cylinder state's shape: nothing is stored and the rest of the
// visit is skipped.
bool PollCylinderState(TMyData* d, TPollStateData& s)
{
    XmlRpc::XmlRpcValue reply;
    if (!Call(d, "GetCylinderState", XmlRpc::XmlRpcValue(), reply))
    {
        kivra_sdl2::logman::WriteLog(0, 0, "cvclient: XMLRPC GetCylinderState() request failed.");
        return true;
    }
    const std::optional<TCylinderStateReply> checked = CheckCylinderStateReply(reply);
    if (!checked)
    {
        NoteRefusal(d, "GetCylinderState", TReplyRefusal{TReplyRefusal::WRONG_SHAPE, 0});
        return false;
    }
    NoteValidReply(d);
    {
        std::lock_guard<std::mutex> lock(d->CylinderStatusMutex);
        DecodeCylinderState(d->CylinderStatus, *checked);
    }
    MarkGoodReply(d, s, nullptr);
    return true;
}

bool CommandsQueued(TMyData* d)
{
    std::lock_guard<std::mutex> lock(d->RpcCommandQueueMutex);
    return !d->RpcCommandQueue.empty();
}

TRpcCommand* FrontCommand(TMyData* d, bool& empty)
{
    std::lock_guard<std::mutex> lock(d->RpcCommandQueueMutex);
    empty = d->RpcCommandQueue.empty();
    return empty ? nullptr : d->RpcCommandQueue.front();
}

// Removes the front entry; true when the queue is empty afterwards.
bool PopCommand(TMyData* d)
{
    std::lock_guard<std::mutex> lock(d->RpcCommandQueueMutex);
    if (!d->RpcCommandQueue.empty())
        d->RpcCommandQueue.pop_front();
    return d->RpcCommandQueue.empty();
}

void BackToPolling(TMyData* d)
{
    FreeStateData(d);
    SetNextState(d, stateCorvantaPoll);
}
} // namespace

void handleStatusUpdate(TMyData* d, const TGameStateReply& reply)
{
    if (d)
        DecodeGameState(d->GameStatus, reply);
}

int stateInit(TMyData* d)
{
    if (!d)
        return -1;
    if (FirstVisit<TInitStateData>(d))
        d->PollTime = 2000;
    // Creating the client connects nothing: "OK!" follows the controller's first answer (MarkGoodReply).
    // A client with both polls off calls the controller only for a command, so it has no connection
    // to announce (and no answer would ever follow).
    if (PollsOn(d))
        PrintLine(d, "Normal", "Connecting...");
    if (!d->pXmlRpcClient && !Connect(d))
    {
        d->ValidResponseTimestamp = TickStamp();
        PrintLine(d, "Error", "FAILED");
        return -1;
    }
    FreeStateData(d);
    SetNextState(d, stateCorvantaPoll);
    d->ValidResponseTimestamp = TickStamp();
    return 0;
}

int stateCorvantaPoll(TMyData* d)
{
    if (!d)
        return -1;
    if (FirstVisit<TPollStateData>(d))
    {
        d->PollTime = 51;
        d->LastGameStatusPollTime = 0;
        d->LastCylinderPollTime = 0;
    }
    TPollStateData& s = Scratch<TPollStateData>(d);
    CopySettings(d, s);
    DropHeldBackReplies(d, s);

    if (s.GamePollTime != 0 && MyUtils::IsTime(d->LastGameStatusPollTime, s.GamePollTime, true))
        PollGameState(d, s);
    if (s.CylinderPollTime != 0 && MyUtils::IsTime(d->LastCylinderPollTime, s.CylinderPollTime, true) &&
        !PollCylinderState(d, s))
        return -1;
    // A client with both polls off never times out.
    if (s.GamePollTime == 0 && s.CylinderPollTime == 0)
        d->ValidResponseTimestamp = TickStamp();

    if (CommandsQueued(d))
    {
        FreeStateData(d);
        SetNextState(d, stateExecuteRpcCommand);
    }
    return 0;
}

int stateExecuteRpcCommand(TMyData* d)
{
    if (!d)
        return -1;
    if (TExecuteStateData* first = FirstVisit<TExecuteStateData>(d))
    {
        d->PollTime = 100;
        first->WatchDog = TickStamp();
    }

    bool empty = false;
    TRpcCommand* command = FrontCommand(d, empty);
    if (!command)
    {
        if (!empty && !PopCommand(d))
            return 0;
        kivra_sdl2::logman::WriteLog(0, 0, "cvclient: command queue empty. Going into stateCorvantaPoll.");
        BackToPolling(d);
        return 0;
    }

    const std::string name = command->ProcedureName;
    bool executed = false;
    const int r = command->Execute(d->pXmlRpcClient.get(), &executed);
    NoteRefusal(d, name.c_str());
    // A failed command says nothing about the controller being there: only a reply does.
    if (executed)
        NoteValidReply(d);
    if (r >= 0)
    {
        // Finished; the command may already be gone and is not touched again.
        PopCommand(d);
        BackToPolling(d);
        return 0;
    }
    if (!MyUtils::IsTime(Scratch<TExecuteStateData>(d).WatchDog, kCommandRetryWindowMs, false))
        return r;

    FreeStateData(d);
    kivra_sdl2::logman::WriteLog(0, 0, "cvclient: command '%s' failed.", name.c_str());
    PopCommand(d);
    if (command->GiveUp())
        delete command;
    SetPreviousState(d);
    return r;
}

int stateCommunicationError(TMyData* d)
{
    if (!d)
        return -1;
    if (FirstVisit<TCommunicationErrorStateData>(d))
    {
        kivra_sdl2::logman::WriteLog(0, 0, "cvclient: Communication error!");
        d->PollTime = 5000;
        {
            std::lock_guard<std::mutex> lock(d->ExportedDataMutex);
            d->ExportedData.ServerCommunicationOK = false;
        }
        std::lock_guard<std::mutex> lock(d->GameStatusMutex);
        d->GameStatus.GamePhase = 71;
        return 0;
    }

    d->ValidResponseTimestamp = TickStamp();
    PrintLine(d, "Normal", "Connecting...");
    if (!Connect(d))
    {
        PrintLine(d, "Error", "FAILED");
        return -1;
    }
    PrintLine(d, "Debug", "Trying to communicate...");

    int16_t& goodInARow = Scratch<TCommunicationErrorStateData>(d).SequentialValidResponseCounter;
    if (CallGameState(d, XmlRpc::XmlRpcValue()))
    {
        d->PollTime = 200;
        ++goodInARow;
        PrintLine(d, "Debug", (std::to_string(goodInARow) + ". response ok.").c_str());
    }
    else
    {
        d->PollTime = 5000;
        goodInARow = 0;
        PrintLine(d, "Error", "Error");
    }

    if (goodInARow >= kGoodRepliesToRecover)
    {
        NoteValidReply(d);
        d->PollTime = 50;
        kivra_sdl2::logman::WriteLog(0, 0, "cvclient: Communication OK!");
        {
            std::lock_guard<std::mutex> lock(d->ExportedDataMutex);
            d->ExportedData.ServerCommunicationOK = true;
        }
        FreeStateData(d);
        SetNextState(d, stateCorvantaPoll);
    }
    return 0;
}

} // namespace cvclientdrv
