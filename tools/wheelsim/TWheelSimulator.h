#pragma once
// The simulated wheel controller: answers the controller's methods from the running game, records
// every call it receives with the XML types of its parameters, and follows the scripts that tests
// and demos hand it over the control port (fixed replies, faults, delays, silence, refusal).

#include "TRpcHttpServer.h"
#include "TWheelGame.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

class TWheelSimulator
{
public:
    TWheelSimulator(const TWheelGameOptions& options, std::string accessPassword);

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

    static bool ParseAction(XmlRpc::XmlRpcValue& spec, TAction& out);
    bool TakeScripted(const std::string& method, TRpcAnswer& out);
    TRpcAnswer BuiltIn(const TRpcRequest& request);
    bool PasswordAccepted(const TRpcRequest& request) const;
    void Record(const TRpcRequest& request);
    XmlRpc::XmlRpcValue Calls(const std::string& method) const;
    int CallCount(const std::string& method) const;
    XmlRpc::XmlRpcValue Stakes() const;
    int64_t NowMs() const;

    mutable std::mutex mMutex;
    TWheelGame mGame;
    std::string mAccessPassword;
    std::chrono::steady_clock::time_point mStart;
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
