/*
 * Answers the calls of both ports from shared state under one mutex. A wheel call is logged first,
 * then meets silence, the queued scripts, the defaults and last the built-in methods, which read
 * the running game. Control calls go through a table of their own that changes those same scripts,
 * flags, log and clock. The private helpers that touch this state take no lock and rely on their
 * caller holding it; RecordInto, UseManualClock and Tick lock for themselves and must be entered
 * without it.
 */
#include "TWheelSimulator.h"

#include "TWheelMethods.h"

#include <algorithm>
#include <cstdlib>

using XmlRpc::XmlRpcValue;

namespace
{
// Beyond this the oldest calls are dropped while the sequence numbers run on: after call 20001 an
// uncleared log starts at seq 2.
const size_t kMaxRecordedCalls = 20000;

// The member test comes first because operator[] on a non-const struct value would add the missing
// member. A boolean is not taken for an int and gives the fallback.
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

TRpcAnswer Done()
{
    return TRpcAnswer::Reply(XmlRpcValue(0));
}

// The int parameter at index i; 0 when there is none of that type.
int NumberParam(XmlRpcValue& params, int i)
{
    // Unlike IntParam, a boolean counts as no number: sim.SetSilent takes 1, while true reads as
    // 0.
    if (i >= params.size() || params[i].getType() != XmlRpcValue::TypeInt)
        return 0;
    return static_cast<int>(params[i]);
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
    // The game gets the new recorder before the move: afterwards recorder.get() would be null, and
    // the assignment destroys the old recorder, which the game must no longer point to by then.
    mGame.SetRecorder(recorder.get());
    mRecorder = std::move(recorder);
    mGame.RestartGame();
}

void TWheelSimulator::UseManualClock()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Read while the flag is still false, so that the time passed so far is frozen; with the flag
    // set first, NowMs would give back the stored 0 and the clock would jump back.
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
    // Logged before anything decides the answer, so silenced and scripted calls show up in
    // sim.Calls too. Silence comes before the scripts and so uses up no queued action; a scripted
    // answer skips the password check.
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

// Queued actions win over defaults, and within each the method's own name over "*"; so a queued
// "*" action is taken before a default set for the exact method.
bool TWheelSimulator::TakeScripted(const std::string& method, TRpcAnswer& out)
{
    for (const std::string& key : {method, std::string("*")})
    {
        auto it = mScripts.find(key);
        if (it == mScripts.end() || it->second.empty())
            continue;
        TAction& action = it->second.front();
        // Copied out first, since pop_front destroys the action. With times 2 the count goes 2, 1,
        // 0 and the second use removes it; a negative count is left alone, so the action stays in
        // front and holds back those queued behind it.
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
            // The Times of a default plays no part: it answers until replaced, cleared or reset.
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
    // Brings the game up to the clock first, so the answer does not depend on when the last Tick
    // ran.
    mGame.Advance(NowMs());
    const TWheelMethod* method = FindWheelMethod(request.Method);
    if (!method)
        return TRpcAnswer::Fault("unknown method " + request.Method, 404);
    if (method->Privileged && !PasswordAccepted(request))
        return TRpcAnswer::Fault("access denied", 403);
    TWheel wheel{mGame, mVideoUrl};
    return method->Answer(wheel, request.Params);
}

// The first form present decides, in the order reply, raw, fault, silent; a raw that is not text
// is passed over. The action may be partly filled when this returns false, so the caller must drop
// it then.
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
    // Times 0 is refused because TakeScripted counts down only from above 0 and would keep such an
    // action for good, like a negative one.
    return out.Times != 0;
}

XmlRpcValue TWheelSimulator::Calls(const std::string& method) const
{
    XmlRpcValue result;
    // Makes the value an array, so that no matching calls give an empty list rather than a value
    // without a type.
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

TRpcAnswer TWheelSimulator::RecordFromControl(const XmlRpcValue& params)
{
    const std::string server = TextParam(params, 0);
    const std::string database = TextParam(params, 1);
    // The default id stands in only for an absent parameter; one that is empty or not text comes
    // back empty and is refused below.
    const std::string wheel = params.size() > 2 ? TextParam(params, 2) : std::string("WHEEL_1");
    if (!TGameRecorder::OnLoopback(server) || database.empty() || wheel.empty())
        return ControlFault("sim.Record(127.x.x.x[/port], database[, wheel id]); login from ISC_USER, ISC_PASSWORD");
    const char* user = std::getenv("ISC_USER");
    const char* password = std::getenv("ISC_PASSWORD");
    RecordInto(std::unique_ptr<TGameRecorder>(
        new TGameRecorder(server, database, user ? user : "", password ? password : "", wheel)));
    return Done();
}

TRpcAnswer TWheelSimulator::AddAction(const std::string& method, XmlRpcValue& params, bool queued)
{
    TAction action;
    const std::string name = TextParam(params, 0);
    if (params.size() < 2 || name.empty() || !ParseAction(params[1], action))
        return ControlFault(method + "(method, {reply|raw|fault|silent, delayMs, times})");
    if (queued)
        mScripts[name].push_back(action);
    else
        mDefaults[name] = action;
    return Done();
}

const std::map<std::string, TWheelSimulator::TControlMethod>& TWheelSimulator::ControlMethods()
{
    typedef TWheelSimulator S;
    typedef XmlRpcValue& P;
    static const std::map<std::string, TControlMethod> methods = {
        // Set-up calls, which take the simulator's lock themselves.
        {"sim.ManualClock", {kSetUp, [](S& s, P) { s.UseManualClock(); return Done(); }}},
        {"sim.Record", {kSetUp, [](S& s, P p) { return s.RecordFromControl(p); }}},

        {"sim.Reset", {kLocked, [](S& s, P) {
             // The clock mode, the recorder and the sequence counter stay as they are, so seq
             // numbers keep rising across a reset.
             s.mScripts.clear();
             s.mDefaults.clear();
             s.mCalls.clear();
             s.mSilent = false;
             s.Refuse = false;
             s.mGame.ForcePhase(-1);
             s.mGame.SetDoors(0);
             return Done();
         }}},
        {"sim.Push", {kLocked, [](S& s, P p) { return s.AddAction("sim.Push", p, true); }}},
        {"sim.SetDefault", {kLocked, [](S& s, P p) { return s.AddAction("sim.SetDefault", p, false); }}},
        {"sim.ClearDefault", {kLocked, [](S& s, P p) { s.mDefaults.erase(TextParam(p, 0)); return Done(); }}},
        {"sim.SetSilent", {kLocked, [](S& s, P p) { s.mSilent = NumberParam(p, 0) != 0; return Done(); }}},
        {"sim.SetRefuse", {kLocked, [](S& s, P p) { s.Refuse = NumberParam(p, 0) != 0; return Done(); }}},
        {"sim.SetDoors", {kLocked, [](S& s, P p) { s.mGame.SetDoors(NumberParam(p, 0)); return Done(); }}},
        {"sim.SetPhase",
         {kLocked, [](S& s, P p) { s.mGame.ForcePhase(p.size() > 0 ? NumberParam(p, 0) : -1); return Done(); }}},
        {"sim.AdvanceClock", {kLocked, [](S& s, P p) {
             if (!s.mManualClock)
                 return ControlFault("sim.AdvanceClock needs --manual-clock");
             // A negative step counts as 0, so the clock cannot run back: from 5000, a step of
             // 1500 gives 6500 and one of -200 then leaves it there.
             s.mManualNowMs += std::max(0, NumberParam(p, 0));
             s.mGame.Advance(s.mManualNowMs);
             return Done();
         }}},
        {"sim.Calls", {kLocked, [](S& s, P p) { return TRpcAnswer::Reply(s.Calls(TextParam(p, 0))); }}},
        {"sim.CallCount",
         {kLocked, [](S& s, P p) { return TRpcAnswer::Reply(XmlRpcValue(s.CallCount(TextParam(p, 0)))); }}},
        {"sim.ClearCalls", {kLocked, [](S& s, P) { s.mCalls.clear(); return Done(); }}},
        {"sim.GameState", {kLocked, [](S& s, P) {
             s.mGame.Advance(s.NowMs());
             return TRpcAnswer::Reply(s.mGame.GameState());
         }}},
        {"sim.Quit", {kLocked, [](S& s, P) { s.Quit = true; return Done(); }}},
    };
    return methods;
}

TRpcAnswer TWheelSimulator::HandleControlCall(const TRpcRequest& request)
{
    const auto& methods = ControlMethods();
    auto it = methods.find(request.Method);
    if (it == methods.end())
        return ControlFault("unknown control method " + request.Method);
    XmlRpcValue params = request.Params;
    // Set-up calls must be answered before the lock is taken: std::mutex is not recursive, and
    // they lock it again inside.
    if (it->second.Locking == kSetUp)
        return it->second.Answer(*this, params);
    std::lock_guard<std::mutex> lock(mMutex);
    return it->second.Answer(*this, params);
}
