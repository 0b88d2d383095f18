#include "TWheelSimulator.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <vector>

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

// The int parameter at index i, or the fallback when there is none of that type.
int IntParam(const XmlRpcValue& params, int i, int fallback = 0)
{
    if (i >= params.size())
        return fallback;
    const XmlRpcValue& value = params[i];
    if (value.getType() == XmlRpcValue::TypeInt)
        return static_cast<int>(const_cast<XmlRpcValue&>(value));
    if (value.getType() == XmlRpcValue::TypeBoolean)
        return static_cast<bool>(const_cast<XmlRpcValue&>(value)) ? 1 : 0;
    return fallback;
}

std::string TextParam(const XmlRpcValue& params, int i)
{
    if (i >= params.size() || params[i].getType() != XmlRpcValue::TypeString)
        return std::string();
    return static_cast<std::string&>(const_cast<XmlRpcValue&>(params[i]));
}

// The 38 values of one win table (an array parameter) or of the parameters from `first` on.
std::vector<int64_t> WinTable(const XmlRpcValue& values, int first)
{
    std::vector<int64_t> table;
    for (int n = first; n < values.size(); ++n)
        table.push_back(static_cast<uint32_t>(IntParam(values, n)));
    return table;
}

XmlRpcValue ResultAndCaption(int result, const std::string& caption)
{
    XmlRpcValue reply;
    reply[0] = XmlRpcValue(result);
    reply[1] = XmlRpcValue(caption);
    return reply;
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

void TWheelSimulator::RecordInto(std::unique_ptr<TGameRecorder> recorder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGame.Advance(NowMs());
    mGame.SetRecorder(recorder.get());
    mRecorder = std::move(recorder);
    mGame.RestartGame();
}

void TWheelSimulator::UseManualClock()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mManualNowMs = NowMs();
    mManualClock = true;
}

int64_t TWheelSimulator::NowMs() const
{
    if (mManualClock)
        return mManualNowMs;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStart).count();
}

void TWheelSimulator::Tick()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGame.Advance(NowMs());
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
    if (m == "SetDateTime")
    {
        std::tm when{};
        when.tm_mday = IntParam(request.Params, 0);
        when.tm_mon = IntParam(request.Params, 1) - 1;
        when.tm_year = IntParam(request.Params, 2) - 1900;
        when.tm_hour = IntParam(request.Params, 3);
        when.tm_min = IntParam(request.Params, 4);
        when.tm_isdst = -1;
        const std::time_t set = std::mktime(&when);
        if (set == static_cast<std::time_t>(-1))
            return TRpcAnswer::Reply(IntArray({-1}));
        mGame.SetClockOffset(static_cast<int64_t>(set) - static_cast<int64_t>(std::time(nullptr)));
        return TRpcAnswer::Reply(Ok());
    }
    if (m == "RunScriptDetach")
        return TRpcAnswer::Reply(Ok());
    TRpcAnswer command = Command(request);
    if (command.kind != TRpcAnswer::FAULT)
        return command;
    if (m == "RunScript" || m == "RunScriptUbuntu")
    {
        // Scripts are never run here: the answer is an empty success.
        XmlRpcValue reply = IntArray({0, 0});
        reply[2] = XmlRpcValue(std::string(""));
        return TRpcAnswer::Reply(reply);
    }
    if (m == "GetTimestamp")
        return TRpcAnswer::Reply(IntArray({0, static_cast<int>(std::time(nullptr) + mGame.ClockOffset())}));
    if (m == "GetDoubleZero")
        return TRpcAnswer::Reply(IntArray({mGame.DoubleZero() ? 1 : 0}));
    if (m == "GetVideoStreamURL")
    {
        XmlRpcValue reply;
        reply[0] = XmlRpcValue(mVideoUrl);
        reply[1] = XmlRpcValue(std::string(""));
        return TRpcAnswer::Reply(reply);
    }
    if (m == "GetParam")
    {
        // An unknown name answers -1.
        XmlRpcValue reply;
        XmlRpcValue value;
        reply[0] = mGame.Param(TextParam(request.Params, 0), value) ? value : XmlRpcValue(-1);
        return TRpcAnswer::Reply(reply);
    }
    if (m == "PopLogHistory")
    {
        XmlRpcValue reply;
        reply.setSize(0);
        int i = 0;
        for (const std::string& line : mGame.PopLog())
            reply[i++] = XmlRpcValue(line + "\n");
        return TRpcAnswer::Reply(reply);
    }
    if (m == "GetStakes")
        return TRpcAnswer::Reply(Stakes());
    if (m.size() > 1 && m[0] == 'j')
        return Jackpot(request);
    return TRpcAnswer::Fault("unknown method " + m, 404);
}

// The controller's commands; a fault for a method that is none of them.
TRpcAnswer TWheelSimulator::Command(const TRpcRequest& request)
{
    const std::string& m = request.Method;
    const XmlRpcValue& p = request.Params;
    auto reply = [](int result) { return TRpcAnswer::Reply(IntArray({result})); };
    if (m == "GameStart")
        return reply(mGame.StartGame());
    if (m == "PauseSA")
        return reply(mGame.Pause());
    if (m == "ResumeSA")
        return reply(mGame.Resume());
    if (m == "GameContinue")
        return reply(mGame.Continue(IntParam(p, 0)));
    if (m == "RestartGame")
        return reply(mGame.RestartGame());
    if (m == "ResetSA")
        return reply(mGame.ResetController());
    if (m == "OpenCylinder")
        return reply(mGame.OpenCover());
    if (m == "CloseCylinder")
        return reply(mGame.CloseCover());
    if (m == "StopCylinderDoor")
        return reply(mGame.StopCover());
    if (m == "RaiseDrum")
        return reply(mGame.RaiseDrum());
    if (m == "SetNextPhase")
        return reply(mGame.SetNextPhase(IntParam(p, 0, -1)));
    if (m == "SetAfterGameFinishState")
        return reply(mGame.SetAfterGameFinishState(IntParam(p, 0, 20)));
    if (m == "FinishGame")
        return reply(mGame.FinishGame(IntParam(p, 0, -1)));
    if (m == "ReverseSync")
        return reply(mGame.ReverseSync(IntParam(p, 0)));
    if (m == "GenerateStationEvent")
        return reply(mGame.StationEvent(IntParam(p, 0), IntParam(p, 1)));
    if (m == "SetBetCreditStatus")
        return reply(mGame.SetBetCreditStatus(IntParam(p, 0) != 0, IntParam(p, 1) != 0));
    if (m == "StartBlow")
        return reply(mGame.Blow(IntParam(p, 0), IntParam(p, 1)));
    if (m == "SetMotorSpeed")
        return reply(mGame.SetMotorSpeed(IntParam(p, 0), IntParam(p, 1)));
    if (m == "SetMotorSpeedRaw")
        return reply(mGame.SetMotorSpeedRaw(IntParam(p, 0), IntParam(p, 1)));
    if (m == "RegisterWinValues")
        return reply(mGame.RegisterWinValues({WinTable(p, 0)}));
    if (m == "RegisterMultipleWinValues")
    {
        std::vector<std::vector<int64_t>> tables;
        for (int i = 0; i < p.size(); ++i)
            if (p[i].getType() == XmlRpcValue::TypeArray)
                tables.push_back(WinTable(p[i], 0));
        return reply(mGame.RegisterWinValues(tables));
    }
    if (m == "SendSMSError" || m == "SendSMSWarning" || m == "SendSMSInfo" || m == "SendSMS")
    {
        const std::string kind = m == "SendSMS" ? "SMS" : m.substr(7);
        return reply(mGame.Message(kind, TextParam(p, 0)));
    }
    if (m == "IncCounters")
        return reply(mGame.IncrementCounter(IntParam(p, 0), IntParam(p, 1)));
    return TRpcAnswer::Fault("not a command", 404);
}

// The jackpot methods, answered by the game (and its database when it records).
TRpcAnswer TWheelSimulator::Jackpot(const TRpcRequest& request)
{
    const std::string& m = request.Method;
    const XmlRpcValue& p = request.Params;
    const std::string name = TextParam(p, 0);
    std::string caption;
    if (m == "jBet")
    {
        const int result = mGame.JackpotBet(name, TextParam(p, 1), IntParam(p, 2), caption);
        return TRpcAnswer::Reply(ResultAndCaption(result, caption));
    }
    if (m == "jGamble")
    {
        int64_t won = 0;
        const int result = mGame.JackpotGamble(name, TextParam(p, 1), IntParam(p, 2), IntParam(p, 3), won, caption);
        XmlRpcValue reply = ResultAndCaption(result, caption);
        reply[2] = XmlRpcValue(static_cast<int>(won));
        return TRpcAnswer::Reply(reply);
    }
    if (m == "jOnOff")
        return TRpcAnswer::Reply(ResultAndCaption(mGame.JackpotOnOff(name, IntParam(p, 1), caption), caption));
    if (m == "jReset")
        return TRpcAnswer::Reply(ResultAndCaption(mGame.JackpotReset(name, caption), caption));
    if (m == "jSetToValue")
        return TRpcAnswer::Reply(ResultAndCaption(mGame.JackpotSetValue(name, IntParam(p, 1), caption), caption));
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

// The set-up calls, which take the simulator's lock themselves.
bool TWheelSimulator::HandleSetupCall(const TRpcRequest& request, TRpcAnswer& answer)
{
    const std::string& m = request.Method;
    if (m == "sim.ManualClock")
    {
        UseManualClock();
        answer = TRpcAnswer::Reply(XmlRpcValue(0));
        return true;
    }
    if (m != "sim.Record")
        return false;
    const std::string server = TextParam(request.Params, 0);
    const std::string database = TextParam(request.Params, 1);
    const std::string wheel = request.Params.size() > 2 ? TextParam(request.Params, 2) : std::string("WHEEL_1");
    if (!TGameRecorder::OnLoopback(server) || database.empty() || wheel.empty())
    {
        answer = ControlFault("sim.Record(127.x.x.x[/port], database[, wheel id]); login from ISC_USER, ISC_PASSWORD");
        return true;
    }
    const char* user = std::getenv("ISC_USER");
    const char* password = std::getenv("ISC_PASSWORD");
    RecordInto(std::unique_ptr<TGameRecorder>(
        new TGameRecorder(server, database, user ? user : "", password ? password : "", wheel)));
    answer = TRpcAnswer::Reply(XmlRpcValue(0));
    return true;
}

TRpcAnswer TWheelSimulator::HandleControlCall(const TRpcRequest& request)
{
    TRpcAnswer setup;
    if (HandleSetupCall(request, setup))
        return setup;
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
    if (m == "sim.AdvanceClock")
    {
        if (!mManualClock)
            return ControlFault("sim.AdvanceClock needs --manual-clock");
        mManualNowMs += std::max(0, number(0));
        mGame.Advance(mManualNowMs);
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
