#include "TWheelSimulator.h"

#include <ctime>
#include <set>

using XmlRpc::XmlRpcValue;

namespace
{
const size_t kMaxRecordedCalls = 20000;

XmlRpcValue IntArray(std::initializer_list<int> values)
{
    XmlRpcValue array;
    array.setSize(0);
    int i = 0;
    for (int v : values)
        array[i++] = XmlRpcValue(v);
    return array;
}

XmlRpcValue Ok()
{
    return IntArray({0});
}

// Methods that only take a command and answer 0.
const std::set<std::string>& CommandMethods()
{
    static const std::set<std::string> methods = {
        "GameStart", "PauseSA", "ResumeSA", "RestartGame", "ResetSA", "OpenCylinder", "CloseCylinder",
        "StopCylinderDoor", "RaiseDrum", "SetNextPhase", "SetAfterGameFinishState", "FinishGame", "ReverseSync",
        "GenerateStationEvent", "SetBetCreditStatus", "StartBlow", "SetMotorSpeed", "SetMotorSpeedRaw",
        "RegisterWinValues", "RegisterMultipleWinValues", "SendSMSError", "SendSMSWarning", "SendSMSInfo",
        "SendSMS", "GameContinue", "IncCounters"};
    return methods;
}

// Methods whose last parameter is the controller's access password.
const std::set<std::string>& PrivilegedMethods()
{
    static const std::set<std::string> methods = {"SetDateTime", "RunScriptDetach", "RunScript", "RunScriptUbuntu"};
    return methods;
}

int IntOr(XmlRpcValue& spec, const char* name, int fallback)
{
    if (!spec.hasMember(name) || spec[name].getType() != XmlRpcValue::TypeInt)
        return fallback;
    return static_cast<int>(spec[name]);
}

TRpcAnswer ControlFault(const std::string& text)
{
    return TRpcAnswer::Fault(text, 400);
}
} // namespace

TWheelSimulator::TWheelSimulator(const TWheelGameOptions& options, std::string accessPassword)
    : mGame(options), mAccessPassword(std::move(accessPassword)), mStart(std::chrono::steady_clock::now())
{
}

int64_t TWheelSimulator::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStart).count();
}

TRpcAnswer TWheelSimulator::HandleWheelCall(const TRpcRequest& request)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Record(request);
    if (mSilent)
        return TRpcAnswer::Silence();
    TRpcAnswer scripted;
    if (TakeScripted(request.Method, scripted))
        return scripted;
    return BuiltIn(request);
}

void TWheelSimulator::Record(const TRpcRequest& request)
{
    mCalls.push_back({mNextSeq++, request});
    if (mCalls.size() > kMaxRecordedCalls)
        mCalls.pop_front();
}

bool TWheelSimulator::TakeScripted(const std::string& method, TRpcAnswer& out)
{
    for (const std::string& key : {method, std::string("*")})
    {
        auto it = mScripts.find(key);
        if (it == mScripts.end() || it->second.empty())
            continue;
        TAction& action = it->second.front();
        out = action.Answer;
        if (action.Times > 0 && --action.Times == 0)
            it->second.pop_front();
        return true;
    }
    for (const std::string& key : {method, std::string("*")})
    {
        auto it = mDefaults.find(key);
        if (it != mDefaults.end())
        {
            out = it->second.Answer;
            return true;
        }
    }
    return false;
}

bool TWheelSimulator::PasswordAccepted(const TRpcRequest& request) const
{
    if (mAccessPassword.empty())
        return true;
    const int n = request.Params.size();
    if (n == 0)
        return false;
    const XmlRpcValue& last = request.Params[n - 1];
    return last.getType() == XmlRpcValue::TypeString && static_cast<const std::string&>(last) == mAccessPassword;
}

TRpcAnswer TWheelSimulator::BuiltIn(const TRpcRequest& request)
{
    const std::string& m = request.Method;
    mGame.Advance(NowMs());
    if (PrivilegedMethods().count(m) && !PasswordAccepted(request))
        return TRpcAnswer::Fault("access denied", 403);

    if (m == "GetGameState")
        return TRpcAnswer::Reply(mGame.GameState());
    if (m == "GetCylinderState")
        return TRpcAnswer::Reply(mGame.CylinderState());
    if (CommandMethods().count(m) || m == "SetDateTime" || m == "RunScriptDetach")
        return TRpcAnswer::Reply(Ok());
    if (m == "RunScript" || m == "RunScriptUbuntu")
    {
        // Scripts are never run here: the answer is an empty success.
        XmlRpcValue reply = IntArray({0, 0});
        reply[2] = XmlRpcValue(std::string(""));
        return TRpcAnswer::Reply(reply);
    }
    if (m == "GetTimestamp")
        return TRpcAnswer::Reply(IntArray({0, static_cast<int>(std::time(nullptr))}));
    if (m == "GetDoubleZero")
        return TRpcAnswer::Reply(IntArray({mGame.DoubleZero() ? 1 : 0}));
    if (m == "GetVideoStreamURL")
    {
        XmlRpcValue reply;
        reply[0] = XmlRpcValue(std::string("rtsp://127.0.0.1:8554/wheel"));
        reply[1] = XmlRpcValue(std::string(""));
        return TRpcAnswer::Reply(reply);
    }
    if (m == "GetParam")
    {
        XmlRpcValue reply;
        reply[0] = XmlRpcValue(-1);
        return TRpcAnswer::Reply(reply);
    }
    if (m == "PopLogHistory")
    {
        XmlRpcValue reply;
        reply.setSize(0);
        return TRpcAnswer::Reply(reply);
    }
    if (m == "GetStakes")
        return TRpcAnswer::Reply(Stakes());
    if (m == "jGamble")
    {
        XmlRpcValue reply;
        reply[0] = XmlRpcValue(0);
        reply[1] = XmlRpcValue(std::string("No win"));
        reply[2] = XmlRpcValue(0);
        return TRpcAnswer::Reply(reply);
    }
    if (m == "jBet" || m == "jOnOff" || m == "jReset" || m == "jSetToValue")
    {
        XmlRpcValue reply;
        reply[0] = XmlRpcValue(0);
        reply[1] = XmlRpcValue(std::string("OK"));
        return TRpcAnswer::Reply(reply);
    }
    return TRpcAnswer::Fault("unknown method " + m, 404);
}

XmlRpcValue TWheelSimulator::Stakes() const
{
    XmlRpcValue stakes;
    stakes.setSize(0);
    for (int level = 0; level < 2; ++level)
    {
        const int scale = level + 1;
        XmlRpcValue stake;
        XmlRpcValue limits, minimals, chips;
        limits.setSize(0);
        minimals.setSize(0);
        chips.setSize(0);
        const int maxima[11] = {100, 200, 300, 400, 500, 600, 1200, 1500, 5000, 5000, 5000};
        for (int k = 0; k < 11; ++k)
        {
            limits[k] = XmlRpcValue(maxima[k] * 100 * scale);
            minimals[k] = XmlRpcValue(100 * scale);
        }
        const int chipValues[6] = {100, 200, 500, 1000, 2500, 10000};
        for (int k = 0; k < 6; ++k)
            chips[k] = XmlRpcValue(chipValues[k] * scale);
        stake["limits"] = limits;
        stake["minimals"] = minimals;
        stake["chipValues"] = chips;
        stake["playboardMin"] = XmlRpcValue(100 * scale);
        stake["playboardMax"] = XmlRpcValue(1000000 * scale);
        stake["maxBetsCount"] = XmlRpcValue(100);
        stake["maxWin"] = XmlRpcValue(5000000 * scale);
        stakes[level] = stake;
    }
    return stakes;
}

bool TWheelSimulator::ParseAction(XmlRpcValue& spec, TAction& out)
{
    if (spec.getType() != XmlRpcValue::TypeStruct)
        return false;
    const int delay = IntOr(spec, "delayMs", 0);
    out.Times = IntOr(spec, "times", 1);
    if (spec.hasMember("reply"))
        out.Answer = TRpcAnswer::Reply(spec["reply"], delay);
    else if (spec.hasMember("raw") && spec["raw"].getType() == XmlRpcValue::TypeString)
    {
        out.Answer = TRpcAnswer::Reply(XmlRpcValue(), delay);
        out.Answer.RawValueXml = static_cast<std::string&>(spec["raw"]);
    }
    else if (spec.hasMember("fault"))
    {
        std::string text = spec["fault"].getType() == XmlRpcValue::TypeString ? static_cast<std::string&>(spec["fault"])
                                                                              : std::string("scripted fault");
        out.Answer = TRpcAnswer::Fault(text, IntOr(spec, "faultCode", -1), delay);
    }
    else if (IntOr(spec, "silent", 0) != 0)
        out.Answer = TRpcAnswer::Silence();
    else
        return false;
    return out.Times != 0;
}

XmlRpcValue TWheelSimulator::Calls(const std::string& method) const
{
    XmlRpcValue result;
    result.setSize(0);
    int i = 0;
    for (const TCall& call : mCalls)
    {
        if (!method.empty() && call.Request.Method != method)
            continue;
        XmlRpcValue entry;
        entry["seq"] = XmlRpcValue(call.Seq);
        entry["method"] = XmlRpcValue(call.Request.Method);
        entry["params"] = call.Request.Params;
        XmlRpcValue types;
        types.setSize(0);
        for (size_t k = 0; k < call.Request.Types.size(); ++k)
            types[static_cast<int>(k)] = XmlRpcValue(call.Request.Types[k]);
        entry["types"] = types;
        result[i++] = entry;
    }
    return result;
}

int TWheelSimulator::CallCount(const std::string& method) const
{
    int n = 0;
    for (const TCall& call : mCalls)
        if (method.empty() || call.Request.Method == method)
            ++n;
    return n;
}

TRpcAnswer TWheelSimulator::HandleControlCall(const TRpcRequest& request)
{
    std::lock_guard<std::mutex> lock(mMutex);
    XmlRpcValue params = request.Params;
    const int n = params.size();
    const std::string& m = request.Method;
    auto text = [&](int i) -> std::string {
        if (i >= n || params[i].getType() != XmlRpcValue::TypeString)
            return std::string();
        return static_cast<std::string&>(params[i]);
    };
    auto number = [&](int i) -> int {
        if (i >= n || params[i].getType() != XmlRpcValue::TypeInt)
            return 0;
        return static_cast<int>(params[i]);
    };

    if (m == "sim.Reset")
    {
        mScripts.clear();
        mDefaults.clear();
        mCalls.clear();
        mSilent = false;
        Refuse = false;
        mGame.ForcePhase(-1);
        mGame.SetDoors(0);
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.Push" || m == "sim.SetDefault")
    {
        TAction action;
        if (n < 2 || text(0).empty() || !ParseAction(params[1], action))
            return ControlFault(m + "(method, {reply|raw|fault|silent, delayMs, times})");
        if (m == "sim.Push")
            mScripts[text(0)].push_back(action);
        else
            mDefaults[text(0)] = action;
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.ClearDefault")
    {
        mDefaults.erase(text(0));
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.SetSilent")
    {
        mSilent = number(0) != 0;
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.SetRefuse")
    {
        Refuse = number(0) != 0;
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.SetDoors")
    {
        mGame.SetDoors(number(0));
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.SetPhase")
    {
        mGame.ForcePhase(n > 0 ? number(0) : -1);
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.Calls")
        return TRpcAnswer::Reply(Calls(text(0)));
    if (m == "sim.CallCount")
        return TRpcAnswer::Reply(XmlRpcValue(CallCount(text(0))));
    if (m == "sim.ClearCalls")
    {
        mCalls.clear();
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    if (m == "sim.GameState")
    {
        mGame.Advance(NowMs());
        return TRpcAnswer::Reply(mGame.GameState());
    }
    if (m == "sim.Quit")
    {
        Quit = true;
        return TRpcAnswer::Reply(XmlRpcValue(0));
    }
    return ControlFault("unknown control method " + m);
}
