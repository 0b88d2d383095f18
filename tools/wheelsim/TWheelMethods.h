#pragma once
// The controller's methods as the simulator answers them, one row per method name: whether the
// call must carry the controller's access password as its last parameter, and the answer made
// from the running game.

#include "TRpcHttpServer.h"
#include "TWheelGame.h"

#include <XmlRpc.h>

#include <functional>
#include <string>

// What a method's answer is made from.
struct TWheel
{
    TWheelGame& Game;
    const std::string& VideoUrl;
};

struct TWheelMethod
{
    bool Privileged;   // the last parameter must be the access password
    std::function<TRpcAnswer(TWheel& wheel, const XmlRpc::XmlRpcValue& params)> Answer;
};

// The method of that name; null for a name the controller does not know.
const TWheelMethod* FindWheelMethod(const std::string& name);

// The int parameter at index i (a boolean as 0 or 1), or the fallback when there is none of either type.
int IntParam(const XmlRpc::XmlRpcValue& params, int i, int fallback = 0);
// The text parameter at index i; empty when there is none of that type.
std::string TextParam(const XmlRpc::XmlRpcValue& params, int i);
