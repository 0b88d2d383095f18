#pragma once
// The simulated wheel controller: answers the controller's methods from the running game, records
// every call it receives with the XML types of its parameters, and follows the scripts that tests
// and demos hand it over the control port (fixed replies, faults, delays, silence, refusal).

#include "TRpcHttpServer.h"
#include "TWheelGame.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TWheelSimulator
{
public:
    TWheelSimulator(const TWheelGameOptions& options, std::string accessPassword);

    // From now on the games are kept in this database; the round running is dropped and a new
    // one, recorded from its start, begins.
    void RecordInto(std::unique_ptr<TGameRecorder> recorder);
    // The clock then stands still until the control method "sim.AdvanceClock" moves it on.
    void UseManualClock();
    // The camera address the controller gives out.
    void SetVideoUrl(const std::string& url) { mVideoUrl = url; }
    // Moves the game on to the clock's time without a call (the hall plays on unwatched).
    void Tick();

    // A call on the wheel port.
    TRpcAnswer HandleWheelCall(const TRpcRequest& request);
    // A call on the control port ("sim." methods).
    TRpcAnswer HandleControlCall(const TRpcRequest& request);

    std::atomic<bool> Quit{false};
    std::atomic<bool> Refuse{false};

private:
    struct TAction
    {
        TRpcAnswer Answer;
        int Times = 1;        // how often it is used; below 0: every time
    };

    // The control port's methods by name: set-up calls take the simulator's lock themselves, the
    // others are answered under it.
    enum TLocking { kSetUp, kLocked };
    struct TControlMethod
    {
        TLocking Locking;
        std::function<TRpcAnswer(TWheelSimulator& simulator, XmlRpc::XmlRpcValue& params)> Answer;
    };
    static const std::map<std::string, TControlMethod>& ControlMethods();
    TRpcAnswer RecordFromControl(const XmlRpc::XmlRpcValue& params);
    // sim.Push (queued) and sim.SetDefault.
    TRpcAnswer AddAction(const std::string& method, XmlRpc::XmlRpcValue& params, bool queued);
    static bool ParseAction(XmlRpc::XmlRpcValue& spec, TAction& out);
    bool TakeScripted(const std::string& method, TRpcAnswer& out);
    TRpcAnswer BuiltIn(const TRpcRequest& request);
    bool PasswordAccepted(const TRpcRequest& request) const;
    void Record(const TRpcRequest& request);
    XmlRpc::XmlRpcValue Calls(const std::string& method) const;
    int CallCount(const std::string& method) const;
    int64_t NowMs() const;

    mutable std::mutex mMutex;
    std::unique_ptr<TGameRecorder> mRecorder;
    TWheelGame mGame;
    std::string mAccessPassword;
    std::chrono::steady_clock::time_point mStart;
    bool mManualClock = false;
    int64_t mManualNowMs = 0;
    std::string mVideoUrl = "rtsp://127.0.0.1:8554/wheel";
    bool mSilent = false;
    std::map<std::string, std::deque<TAction>> mScripts;
    std::map<std::string, TAction> mDefaults;
    struct TCall
    {
        int Seq;
        TRpcRequest Request;
    };
    std::deque<TCall> mCalls;
    int mNextSeq = 1;
};
