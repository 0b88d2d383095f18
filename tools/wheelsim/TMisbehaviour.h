#pragma once
// Ways the simulated controller breaks its answers, switched at run time over the control port so
// that tests can play a hostile controller against a real client:
//
//   sim.Misbehave(mode)            every wheel method
//   sim.Misbehave(mode, method)    one method ("*" for all)
//   sim.Misbehave("none")          back to plain answers (so does sim.Reset)
//
// Modes (names in kModes): transport faults (close, hang, drip, bad-length, garbage, http-500,
// extra-reply), replies the client must refuse (fault, huge-array, huge-text, deep-nesting,
// string, struct, short-array, wrong-element) and a value beyond 8 bits (serial-4242). Replies that
// a client must not take carry the foreign state (phase 3, win number 4, game 25, pots 999), so a
// client that takes one shows values the controller never sent as its state.

#include "TRpcHttpServer.h"

#include <map>
#include <mutex>
#include <string>

class TMisbehaviour
{
public:
    // Handles the control calls above; false for any other call (also for sim.Reset, which it
    // obeys and leaves to the simulator as well).
    bool HandleControl(const TRpcRequest& request, TRpcAnswer& out);
    // Breaks the answer that the simulator chose for a wheel call, as the mode for its method says.
    void Apply(const TRpcRequest& request, TRpcAnswer& answer) const;

    static XmlRpc::XmlRpcValue ForeignState();

private:
    std::string ModeFor(const std::string& method) const;

    mutable std::mutex mMutex;
    std::map<std::string, std::string> mModes;   // method or "*" -> mode
};
