#pragma once
// The instance record of one wheel-controller client and its blocks: settings shared with callers,
// cylinder state, the polled game state (TGameStatus.h), the command queue and the worker's state
// machine. Only the client's own sources and its tests look inside; everyone else holds a ThInst.

#include "TCylinderStatus.h"
#include "TGameStatus.h"
#include "TGuardedRpcClient.h"
#include "TRpcCommand.h"
#include "cvclient_drv.h"

#include <XmlRpc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace cvclientdrv
{

// Settings and flags shared with callers (settings lock).
struct TExportedData
{
    bool ServerCommunicationOK = false;
    uint32_t CylinderPollTime = 0;      // ms; 0 switches the cylinder poll off
    uint32_t GamePollTime = 250;        // ms; 0 switches the game-state poll off
    uint32_t DelayTime = 0;             // ms; a reply is applied only once it is this old
    uint32_t GameStatusResponseSize = 0;
    bool isCreditOnTable = false;       // reported with the next game-state poll, then cleared
    bool isBetPlaced = false;
};

// Scratch records of the states; the worker keeps at most one, and none means a first visit.
struct TInitStateData
{
};

struct TPollStateData
{
    uint32_t GamePollTime = 0;
    uint32_t DelayTime = 0;
    uint32_t CylinderPollTime = 0;
    bool isCreditOnTable = false;
    bool isBetPlaced = false;
};

struct TExecuteStateData
{
    uint32_t WatchDog = 0;
};

struct TCommunicationErrorStateData
{
    int16_t SequentialValidResponseCounter = 0;
};

typedef std::variant<std::monostate, TInitStateData, TPollStateData, TExecuteStateData,
                     TCommunicationErrorStateData>
    TStateData;

struct TMyData
{
    struct StatusResponse
    {
        uint32_t Time;
        TGameStateReply Response;
    };

    TMyData(const char* address, int port) : RpcSrvIP(address), Port(port) {}
    TMyData(const TMyData&) = delete;
    TMyData& operator=(const TMyData&) = delete;

    // The state machine, touched by the worker only (and by Init and Destroy around it).
    TpSAFunction NextState = nullptr;
    TpSAFunction PreviusState = nullptr;
    TStateData StateData;
    int PollTime = 100;
    uint32_t ValidResponseTimestamp = 0;
    // A refused reply is logged once until the next valid reply.
    bool RefusalLogged = false;

    // Each thread blocks on its condition until its next tick is due or it is asked to quit.
    std::thread SAThread;
    bool QuitThread = false;
    std::mutex QuitThreadMutex;
    std::condition_variable QuitThreadCondition;

    std::thread GuardThread;
    bool QuitGuardThread = false;
    std::unique_ptr<std::mutex> pQuitGuardThreadMutex;   // only with a guard thread
    std::condition_variable QuitGuardThreadCondition;

    std::deque<TRpcCommand*> RpcCommandQueue;
    std::mutex RpcCommandQueueMutex;

    TGameStatus GameStatus;
    std::deque<StatusResponse> StatusResponses;
    std::mutex GameStatusMutex;

    TCylinderStatus CylinderStatus;
    std::mutex CylinderStatusMutex;

    TExportedData ExportedData;
    std::mutex ExportedDataMutex;

    uint32_t LastGameStatusPollTime = 0;
    uint32_t LastCylinderPollTime = 0;

    const std::string RpcSrvIP;
    const int Port;
    std::unique_ptr<TGuardedRpcClient> pXmlRpcClient;

    // Passes of the worker's loop, counted for tests that move a fake clock and wait for the
    // worker to have looked at it (with a fake clock the worker looks every millisecond).
    std::atomic<uint32_t> LoopPasses{0};
    // Calls on the controller that got no good reply (no answer in time, refused, or a fault).
    std::atomic<uint64_t> FailedExchanges{0};
};

inline TMyData* Data(ThInst hInst)
{
    return static_cast<TMyData*>(hInst);
}

// Applies one checked "GetGameState" reply to the game-state block; the caller holds the game-state
// lock.
void handleStatusUpdate(TMyData* d, const TGameStateReply& reply);

// A console line "<level>: [<address>:<port>]: <text>" (the text is never a format).
void PrintLine(const TMyData* d, const char* level, const char* text, bool lineEnd = true);

// Frees the current state's scratch record.
inline void FreeStateData(TMyData* d)
{
    d->StateData = std::monostate();
}

// The current tick, never 0 (0 would read as "never" to the interval test).
uint32_t TickStamp();

} // namespace cvclientdrv
