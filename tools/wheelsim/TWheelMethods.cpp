/*
 * Maps the names of the controller's remote methods to handlers that unpack XML-RPC parameters,
 * call the wheel's game and pack its result into a reply. A request starts at FindWheelMethod,
 * which looks the name up in one table built on first use; the entry found carries a flag and a
 * callable. Small factory functions make the entries, so most handlers are one-line lambdas, while
 * replies of an unusual shape have their own functions. Parameters are read through IntParam and
 * TextParam, which put a default in place of a missing or wrongly typed value. The handlers keep
 * no state of their own: what changes lives in the wheel passed in.
 */
#include "TWheelMethods.h"

#include <ctime>
#include <map>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace
{
XmlRpcValue IntArray(std::initializer_list<int> values)
{
    XmlRpcValue array;
    // Gives the value its array type at once, so an empty list is still sent as an empty array and
    // not as a value without a type.
    array.setSize(0);
    int i = 0;
    for (int v : values)
        array[i++] = XmlRpcValue(v);
    return array;
}

// The 38 values of one win table (an array parameter) or of the parameters from `first` on.
std::vector<int64_t> WinTable(const XmlRpcValue& values, int first)
{
    std::vector<int64_t> table;
    // An XML-RPC int is signed 32-bit, so amounts above 2147483647 arrive negative; going through
    // uint32_t restores them before widening, for example -1 becomes 4294967295. The table gets as
    // many values as were sent from `first` on, and none if `first` is past the end.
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

// Two stake levels, the second with every amount doubled; only maxBetsCount is the same in both.
XmlRpcValue Stakes()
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
        // These are multiplied by 100 as well as by the level's scale, unlike the chip values
        // below: the first limit becomes 10000 and then 20000, the first chip 100 and then 200.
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

// The parameters are day, month, year, hour and minute, in local time. The machine's clock is left
// alone; only the game's offset to it changes.
TRpcAnswer SetDateTime(TWheel& wheel, const XmlRpcValue& p)
{
    std::tm when{};
    when.tm_mday = IntParam(p, 0);
    // std::tm counts months from 0 and years from 1900, so 3 and 2024 are stored as 2 and 124.
    when.tm_mon = IntParam(p, 1) - 1;
    when.tm_year = IntParam(p, 2) - 1900;
    when.tm_hour = IntParam(p, 3);
    when.tm_min = IntParam(p, 4);
    // A negative value lets mktime work out whether daylight saving time applies on that date; 0
    // would shift summer times by an hour.
    when.tm_isdst = -1;
    const std::time_t set = std::mktime(&when);
    // A time that cannot be represented answers -1 and keeps the earlier offset. A day or hour out
    // of range is no failure: mktime carries it over, so 31 April becomes 1 May.
    if (set == static_cast<std::time_t>(-1))
        return TRpcAnswer::Reply(IntArray({-1}));
    // Storing the difference keeps the simulated clock running: a time set one hour ahead gives
    // 3600, which GetTimestamp adds to the current time on each call.
    wheel.Game.SetClockOffset(static_cast<int64_t>(set) - static_cast<int64_t>(std::time(nullptr)));
    return TRpcAnswer::Reply(IntArray({0}));
}

// Scripts are never run here: the answer is an empty success.
TRpcAnswer RunScript(TWheel&, const XmlRpcValue&)
{
    XmlRpcValue reply = IntArray({0, 0});
    // Writing to index 2 grows the array, so the text follows the two ints.
    reply[2] = XmlRpcValue(std::string(""));
    return TRpcAnswer::Reply(reply);
}

TRpcAnswer GetVideoStreamURL(TWheel& wheel, const XmlRpcValue&)
{
    XmlRpcValue reply;
    reply[0] = XmlRpcValue(wheel.VideoUrl);
    reply[1] = XmlRpcValue(std::string(""));
    return TRpcAnswer::Reply(reply);
}

// An unknown name answers -1.
TRpcAnswer GetParam(TWheel& wheel, const XmlRpcValue& p)
{
    XmlRpcValue reply;
    XmlRpcValue value;
    reply[0] = wheel.Game.Param(TextParam(p, 0), value) ? value : XmlRpcValue(-1);
    return TRpcAnswer::Reply(reply);
}

TRpcAnswer PopLogHistory(TWheel& wheel, const XmlRpcValue&)
{
    XmlRpcValue reply;
    // With no log lines the loop never runs, and the reply must still be an array.
    reply.setSize(0);
    int i = 0;
    for (const std::string& line : wheel.Game.PopLog())
        reply[i++] = XmlRpcValue(line + "\n");
    return TRpcAnswer::Reply(reply);
}

// Not made with JackpotCommand because the reply has a third element, the amount won, after the
// result and the caption. The amount stays 0 unless the game sets it.
TRpcAnswer JackpotGamble(TWheel& wheel, const XmlRpcValue& p)
{
    std::string caption;
    int64_t won = 0;
    const int result =
        wheel.Game.JackpotGamble(TextParam(p, 0), TextParam(p, 1), IntParam(p, 2), IntParam(p, 3), won, caption);
    XmlRpcValue reply = ResultAndCaption(result, caption);
    reply[2] = XmlRpcValue(static_cast<int>(won));
    return TRpcAnswer::Reply(reply);
}

// These are plain function pointers, so the lambdas passed for them in the method table must not
// capture anything.
typedef int (*TCommand)(TWheelGame& game, const XmlRpcValue& params);
typedef int (*TJackpotCommand)(TWheelGame& game, const std::string& level, const XmlRpcValue& params,
                               std::string& caption);
typedef XmlRpcValue (*TQuery)(TWheelGame& game);

// A command: its answer is the one int the game gives back.
TWheelMethod Command(TCommand command)
{
    // The pointer is captured by value because the entry outlives this call.
    return {false, [command](TWheel& wheel, const XmlRpcValue& p) {
                return TRpcAnswer::Reply(IntArray({command(wheel.Game, p)}));
            }};
}

// A jackpot command on the level its first parameter names: the result and the caption.
TWheelMethod JackpotCommand(TJackpotCommand command)
{
    return {false, [command](TWheel& wheel, const XmlRpcValue& p) {
                std::string caption;
                // The parameters are passed on whole, level name included, so a command's own
                // arguments start at index 1.
                const int result = command(wheel.Game, TextParam(p, 0), p, caption);
                return TRpcAnswer::Reply(ResultAndCaption(result, caption));
            }};
}

// A method that only reads.
TWheelMethod Query(TQuery query)
{
    return {false, [query](TWheel& wheel, const XmlRpcValue&) { return TRpcAnswer::Reply(query(wheel.Game)); }};
}

// For handlers that build the complete reply themselves or need more of the wheel than its game.
TWheelMethod Plain(TRpcAnswer (*answer)(TWheel&, const XmlRpcValue&))
{
    return {false, answer};
}

// Same as Plain but with the flag set. The handler runs the same either way; the flag matters only
// to code that looks at the entry.
TWheelMethod Privileged(TRpcAnswer (*answer)(TWheel&, const XmlRpcValue&))
{
    return {true, answer};
}

// The kind is fixed when the table is built and captured as a copy, since the argument is a
// temporary string that is gone by the time the method is called.
TWheelMethod Message(const std::string& kind)
{
    return {false, [kind](TWheel& wheel, const XmlRpcValue& p) {
                return TRpcAnswer::Reply(IntArray({wheel.Game.Message(kind, TextParam(p, 0))}));
            }};
}

// The table is built once, on the first call, and is const from then on, so pointers into it stay
// valid. Names match exactly, including case, and must be unique, as a map keeps only one entry
// per name. Where 0 would be a meaningful argument, the entry passes its own fallback:
// SetNextPhase and FinishGame use -1, SetAfterGameFinishState uses 20.
const std::map<std::string, TWheelMethod>& WheelMethods()
{
    typedef TWheelGame G;
    typedef const XmlRpcValue& P;
    static const std::map<std::string, TWheelMethod> methods = {
        {"GetGameState", Query([](G& g) { return g.GameState(); })},
        {"GetCylinderState", Query([](G& g) { return g.CylinderState(); })},
        {"GetTimestamp",
         Query([](G& g) { return IntArray({0, static_cast<int>(std::time(nullptr) + g.ClockOffset())}); })},
        {"GetDoubleZero", Query([](G& g) { return IntArray({g.DoubleZero() ? 1 : 0}); })},
        {"GetStakes", Query([](G&) { return Stakes(); })},
        {"GetVideoStreamURL", Plain(GetVideoStreamURL)},
        {"GetParam", Plain(GetParam)},
        {"PopLogHistory", Plain(PopLogHistory)},
        {"SetDateTime", Privileged(SetDateTime)},
        {"RunScriptDetach", Privileged([](TWheel&, P) { return TRpcAnswer::Reply(IntArray({0})); })},
        {"RunScript", Privileged(RunScript)},
        {"RunScriptUbuntu", Privileged(RunScript)},

        {"GameStart", Command([](G& g, P) { return g.StartGame(); })},
        {"PauseSA", Command([](G& g, P) { return g.Pause(); })},
        {"ResumeSA", Command([](G& g, P) { return g.Resume(); })},
        {"GameContinue", Command([](G& g, P p) { return g.Continue(IntParam(p, 0)); })},
        {"RestartGame", Command([](G& g, P) { return g.RestartGame(); })},
        {"ResetSA", Command([](G& g, P) { return g.ResetController(); })},
        {"OpenCylinder", Command([](G& g, P) { return g.OpenCover(); })},
        {"CloseCylinder", Command([](G& g, P) { return g.CloseCover(); })},
        {"StopCylinderDoor", Command([](G& g, P) { return g.StopCover(); })},
        {"RaiseDrum", Command([](G& g, P) { return g.RaiseDrum(); })},
        {"SetNextPhase", Command([](G& g, P p) { return g.SetNextPhase(IntParam(p, 0, -1)); })},
        {"SetAfterGameFinishState", Command([](G& g, P p) { return g.SetAfterGameFinishState(IntParam(p, 0, 20)); })},
        {"FinishGame", Command([](G& g, P p) { return g.FinishGame(IntParam(p, 0, -1)); })},
        {"ReverseSync", Command([](G& g, P p) { return g.ReverseSync(IntParam(p, 0)); })},
        {"GenerateStationEvent", Command([](G& g, P p) { return g.StationEvent(IntParam(p, 0), IntParam(p, 1)); })},
        {"SetBetCreditStatus",
         Command([](G& g, P p) { return g.SetBetCreditStatus(IntParam(p, 0) != 0, IntParam(p, 1) != 0); })},
        {"StartBlow", Command([](G& g, P p) { return g.Blow(IntParam(p, 0), IntParam(p, 1)); })},
        {"SetMotorSpeed", Command([](G& g, P p) { return g.SetMotorSpeed(IntParam(p, 0), IntParam(p, 1)); })},
        {"SetMotorSpeedRaw", Command([](G& g, P p) { return g.SetMotorSpeedRaw(IntParam(p, 0), IntParam(p, 1)); })},
        {"RegisterWinValues", Command([](G& g, P p) { return g.RegisterWinValues({WinTable(p, 0)}); })},
        {"RegisterMultipleWinValues", Command([](G& g, P p) {
             // Here each array parameter is a table of its own, while RegisterWinValues takes the
             // parameter list itself as its single table. Other parameters are skipped without
             // leaving a gap: an array, an int and an array give two tables.
             std::vector<std::vector<int64_t>> tables;
             for (int i = 0; i < p.size(); ++i)
                 if (p[i].getType() == XmlRpcValue::TypeArray)
                     tables.push_back(WinTable(p[i], 0));
             return g.RegisterWinValues(tables);
         })},
        {"SendSMSError", Message("Error")},
        {"SendSMSWarning", Message("Warning")},
        {"SendSMSInfo", Message("Info")},
        {"SendSMS", Message("SMS")},
        {"IncCounters", Command([](G& g, P p) { return g.IncrementCounter(IntParam(p, 0), IntParam(p, 1)); })},

        // The jackpot methods, answered by the game (and its database when it records).
        {"jBet", JackpotCommand([](G& g, const std::string& level, P p, std::string& caption) {
             return g.JackpotBet(level, TextParam(p, 1), IntParam(p, 2), caption);
         })},
        {"jGamble", Plain(JackpotGamble)},
        {"jOnOff", JackpotCommand([](G& g, const std::string& level, P p, std::string& caption) {
             return g.JackpotOnOff(level, IntParam(p, 1), caption);
         })},
        {"jReset", JackpotCommand([](G& g, const std::string& level, P, std::string& caption) {
             return g.JackpotReset(level, caption);
         })},
        {"jSetToValue", JackpotCommand([](G& g, const std::string& level, P p, std::string& caption) {
             return g.JackpotSetValue(level, IntParam(p, 1), caption);
         })},
    };
    return methods;
}
} // namespace

// Returns null for an unknown name. Otherwise the pointer refers to the static table and must not
// be deleted.
const TWheelMethod* FindWheelMethod(const std::string& name)
{
    const auto& methods = WheelMethods();
    auto it = methods.find(name);
    return it == methods.end() ? nullptr : &it->second;
}

// Booleans count as 1 or 0. A missing parameter or another type, such as a text holding digits,
// gives the fallback.
int IntParam(const XmlRpcValue& params, int i, int fallback)
{
    if (i >= params.size())
        return fallback;
    const XmlRpcValue& value = params[i];
    // The type is checked first because the library's conversion throws on a mismatch. Its
    // conversion operators are not const, hence the const_cast; the value is only read.
    if (value.getType() == XmlRpcValue::TypeInt)
        return static_cast<int>(const_cast<XmlRpcValue&>(value));
    if (value.getType() == XmlRpcValue::TypeBoolean)
        return static_cast<bool>(const_cast<XmlRpcValue&>(value)) ? 1 : 0;
    return fallback;
}

// A missing parameter or one that is not text gives an empty string; numbers are not turned into
// text. The result is a copy, independent of the request.
std::string TextParam(const XmlRpcValue& params, int i)
{
    if (i >= params.size() || params[i].getType() != XmlRpcValue::TypeString)
        return std::string();
    return static_cast<std::string&>(const_cast<XmlRpcValue&>(params[i]));
}
