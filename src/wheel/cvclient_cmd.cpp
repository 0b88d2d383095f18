// The controller's command set: game control, mechanics, counters, messages, clock, scripts,
// log, settings and stakes.

#include "cvclient_cmd.h"

#include "CaughtExceptions.h"
#include "TWheelSettings.h"
#include "cvclient_params.h"
#include "cvclient_queue.h"

#include <cstdarg>
#include <cstdio>

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
const uint32_t kWaitMs = 3000;
const int kMessageLimit = 1024;     // 1023 characters and the end
const char* const kErrorQueueFull = "!Error2!";
const char* const kErrorTimeout = "!timeout!";
const char* const kErrorFailed = "!Error3!";
const char* const kErrorUnreadable = "!Error1!";

int Queue(ThInst h, const char* method)
{
    return QueueCommand(h, method, nullptr);
}

int Queue(ThInst h, const char* method, const XmlRpcValue& params)
{
    return QueueCommand(h, method, &params);
}

// Formats a message; false for a null format.
bool FormatMessage(std::string& out, const char* format, va_list args)
{
    if (!format)
        return false;
    char buffer[kMessageLimit];
    // vsnprintf ends the text within the buffer but returns the length it would have needed: 1500
    // characters give n 1500 while out gets the first 1023. A negative n means a failed
    // conversion.
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return false;
    out = buffer;
    return true;
}

int SendMessage(ThInst h, const char* method, const std::string& text)
{
    return Queue(h, method, Params({Text(text)}));
}

// Uses up args in one pass; starting and ending the list stays with the variadic caller.
int SendFormatted(ThInst h, const char* method, const char* format, va_list args)
{
    if (!h)
        return -1;
    std::string text;
    if (!FormatMessage(text, format, args))
        return -1;
    return SendMessage(h, method, text);
}

bool InContact(ThInst h)
{
    return IsServerCommunicationOK(h);
}

// A script run on the controller: its output, or one of the error texts.
std::string RunScript(ThInst h, const char* method, const std::string& script, unsigned int timeoutMs)
{
    if (!h || script.empty())
        return "";
    const XmlRpcValue params = Params({Text(script), Text(AccessPassword())});
    // The order is queue full, time-out, failed call, unreadable reply; the number sets in the
    // operations below follow it too.
    const TWaitResults<std::string> results{kErrorQueueFull, kErrorTimeout, kErrorFailed, kErrorUnreadable};
    // The last argument is in seconds and one second longer than the wait: timeoutMs 2500 gives
    // 3.5.
    return CallAndWait<std::string>(
        h, "", method, &params, timeoutMs, 10, results,
        [](const XmlRpcValue& reply) -> std::string {
            // Type and size are tested before element 0 is read. Element 0 is the status, 0 for
            // success, and element 2 the output; element 1 is not looked at. So [0, x, ok] gives
            // ok, [0, x] gives !NoData!, and [1, x, ok] gives !Error3!.
            if (reply.getType() != XmlRpcValue::TypeArray || reply.size() < 2 || IntOf(reply[0]) != 0)
                return kErrorFailed;
            if (reply.size() < 3)
                return "!NoData!";
            return TextOf(reply[2]);
        },
        1.0 + timeoutMs / 1000.0);
}

// Reads one stake; throws TBadReply when a required member is missing or of another type.
TRouletteStake ReadStake(XmlRpcValue& entry)
{
    if (entry.getType() != XmlRpcValue::TypeStruct)
        throw TBadReply();
    auto array = [&](const char* name) -> const XmlRpcValue& {
        // hasMember has to come first: indexing a struct by a name it lacks would add an empty
        // member instead of failing.
        if (!entry.hasMember(name) || entry[name].getType() != XmlRpcValue::TypeArray)
            throw TBadReply();
        return entry[name];
    };
    // Optional numbers: an absent or negative one counts as 0. Without that, a -1 cast to uint64_t
    // below would become the largest possible limit.
    auto count = [&](const char* name) -> int64_t {
        if (!entry.hasMember(name))
            return 0;
        const int v = IntOf(entry[name]);
        return v < 0 ? 0 : v;
    };
    const XmlRpcValue& limits = array("limits");
    const XmlRpcValue& minimals = array("minimals");
    const XmlRpcValue& chips = array("chipValues");

    TRouletteStake stake;
    // Bet styles start at 1 and the arrays at 0, so limits[0] belongs to style 1. A short array
    // leaves the remaining styles at 0, and elements beyond NUM_BET_TYPES are ignored.
    for (int k = 0; k < NUM_BET_TYPES; ++k)
        stake.SetMaxBet(static_cast<EBetStyle>(k + 1), k < limits.size() ? IntOf(limits[k]) : 0);
    for (int k = 0; k < NUM_BET_TYPES; ++k)
        stake.SetMinBet(static_cast<EBetStyle>(k + 1), k < minimals.size() ? IntOf(minimals[k]) : 0);
    stake.PlayboardLimitMin = static_cast<uint64_t>(count("playboardMin"));
    stake.PlayboardLimitMax = static_cast<uint64_t>(count("playboardMax"));
    stake.BetsCountMax = static_cast<uint32_t>(count("maxBetsCount"));
    stake.MaxTableWinLimit = static_cast<uint64_t>(count("maxWin"));
    for (int j = 0; j < MAX_BETTING_CHIPS_COUNT && j < chips.size(); ++j)
    {
        const int v = IntOf(chips[j]);
        stake.ChipValues[j] = v < 0 ? 0 : static_cast<uint64_t>(v);
    }
    return stake;
}
} // namespace

// The quoted names are what the controller receives, and some differ from the function names:
// PauseGame sends PauseSA. Renaming a function must leave its text alone. A 0 means queued, not
// carried out.
int GameStart(ThInst h) { return Queue(h, "GameStart"); }
int PauseGame(ThInst h) { return Queue(h, "PauseSA"); }
int ResumeGame(ThInst h) { return Queue(h, "ResumeSA"); }
int RestartGame(ThInst h) { return Queue(h, "RestartGame"); }
int ResetGame(ThInst h) { return Queue(h, "ResetSA"); }
int OpenCylinderCover(ThInst h) { return Queue(h, "OpenCylinder"); }
int CloseCylinderCover(ThInst h) { return Queue(h, "CloseCylinder"); }
int StopCylinderCover(ThInst h) { return Queue(h, "StopCylinderDoor"); }
int RaiseDrum(ThInst h) { return Queue(h, "RaiseDrum"); }

int SetNextPhase(ThInst h, int PhaseNumber)
{
    return Queue(h, "SetNextPhase", Params({Int(PhaseNumber)}));
}

int SetAfterGameFinishState(ThInst h, int PhaseIndex)
{
    return Queue(h, "SetAfterGameFinishState", Params({Int(PhaseIndex)}));
}

int FinishGame(ThInst h, int WinNumberToFinishWith)
{
    return Queue(h, "FinishGame", Params({Int(WinNumberToFinishWith)}));
}

int ReverseSync(ThInst h, int Time_ms)
{
    return Queue(h, "ReverseSync", Params({Int(Time_ms)}));
}

// EventData is unsigned but travels in a signed int by its low 32 bits, so 4294967295 is sent as
// -1.
int GenerateStationEvent(ThInst h, TStationEvent Code, unsigned int EventData)
{
    return Queue(h, "GenerateStationEvent", Params({Int(Code), Low32(EventData)}));
}

int SetBetCreditStatus(ThInst h, bool BetPlaced, bool CreditOnTable)
{
    return Queue(h, "SetBetCreditStatus", Params({Flag(BetPlaced), Flag(CreditOnTable)}));
}

int Blow(ThInst h, unsigned int BlowForMs, short StartAtWinNumber)
{
    return Queue(h, "StartBlow", Params({Low32(BlowForMs), Int(StartAtWinNumber)}));
}

int SetMotorSpeed(ThInst h, unsigned short ToSpeed, short StartAtWinNumber)
{
    return Queue(h, "SetMotorSpeed", Params({Int(ToSpeed), Int(StartAtWinNumber)}));
}

int SetMotorSpeedRegister(ThInst h, unsigned char SpeedRegisterValue, short StartAtWinNumber)
{
    return Queue(h, "SetMotorSpeedRaw", Params({Int(SpeedRegisterValue), Int(StartAtWinNumber)}));
}

int RegisterWinValues(ThInst h, const int64_t* Values)
{
    if (!h || !Values)
        return -1;
    XmlRpcValue params;
    // setSize(0) makes the value an array, and assigning to params[i] extends it by one element.
    // Each element of this outer array is a parameter of its own, so 38 of them are sent.
    params.setSize(0);
    for (int i = 0; i < 38; ++i)
        params[i] = Low32(Values[i]);
    return Queue(h, "RegisterWinValues", params);
}

// The handle is tested before the list: an empty list gives 0 with a handle and -1 without. Two
// entries become two parameters, each an array of 38, unlike the flat list of RegisterWinValues.
int RegisterMultipleWinValues(ThInst h, const std::vector<std::array<int64_t, 38>>& Values)
{
    if (!h)
        return -1;
    if (Values.empty())
        return 0;
    XmlRpcValue params;
    params.setSize(0);
    for (size_t entry = 0; entry < Values.size(); ++entry)
    {
        XmlRpcValue values;
        values.setSize(0);
        for (int i = 0; i < 38; ++i)
            values[i] = Low32(Values[entry][i]);
        params[static_cast<int>(entry)] = values;
    }
    return Queue(h, "RegisterMultipleWinValues", params);
}

int SendSMSError(ThInst h, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = SendFormatted(h, "SendSMSError", format, args);
    va_end(args);
    return r;
}

int SendSMSWarnig(ThInst h, const std::string& Message)
{
    return SendMessage(h, "SendSMSWarning", Message);
}

// A string literal or other char pointer selects this overload and is read as a format; text that
// may contain percent signs has to be passed as a std::string to be sent as it is.
int SendSMSWarnig(ThInst h, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = SendFormatted(h, "SendSMSWarning", format, args);
    va_end(args);
    return r;
}

int SendSMSInfo(ThInst h, const std::string& Message)
{
    return SendMessage(h, "SendSMSInfo", Message);
}

int SendSMSInfo(ThInst h, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = SendFormatted(h, "SendSMSInfo", format, args);
    va_end(args);
    return r;
}

int SendSMS(ThInst h, const std::string& Message)
{
    return SendMessage(h, "SendSMS", Message);
}

int SendSMS(ThInst h, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = SendFormatted(h, "SendSMS", format, args);
    va_end(args);
    return r;
}

// A missing handle returns before the password is looked up. The arguments go out in another order
// than they come in, day first and minute last before the password.
int SetTime(ThInst h, short minute, short hour, short day, short month, short year)
{
    if (!h)
        return -1;
    return Queue(h, "SetDateTime",
                 Params({Int(day), Int(month), Int(year), Int(hour), Int(minute), Text(AccessPassword())}));
}

int ExecuteBashScriptDetach(ThInst h, const std::string& Script)
{
    if (!h || Script.empty())
        return -1;
    return Queue(h, "RunScriptDetach", Params({Text(Script), Text(AccessPassword())}));
}

// The order of the tests shows in the result: Counts 0 gives 0 even out of contact. Testing
// contact next keeps an increment from being queued while the controller is known to be out of
// reach.
int IncrementGlobalMecanicalCounter(ThInst h, int CounterIndex, unsigned int Counts, bool WaitForResponse)
{
    if (!h)
        return -1;
    if (Counts == 0)
        return 0;
    if (!InContact(h))
        return -3;
    const XmlRpcValue params = Params({Int(CounterIndex), Low32(Counts)});
    if (!WaitForResponse)
        return Queue(h, "IncCounters", params);
    // A time-out does not prove that nothing was counted: the waiting caller lets go of the
    // command, and the worker may still carry it out. Sending it again after -4 can count twice.
    return CallAndWait<int>(h, -1, "IncCounters", &params, kWaitMs, 10, TWaitResults<int>{-2, -4, -5, -1},
                            [](const XmlRpcValue& reply) { return IntOf(ElementOf(reply, 0)); });
}

int ContinueGame(ThInst h, int Level)
{
    const XmlRpcValue params = Params({Int(Level)});
    return CallAndWait<int>(h, -1, "GameContinue", &params, kWaitMs, 10, TWaitResults<int>{-2, -6, -5, -1},
                            [](const XmlRpcValue& reply) { return IntOf(ElementOf(reply, 0)); });
}

time_t CurrentTimestamp(ThInst h)
{
    if (!h)
        return -1;
    if (!InContact(h))
        return 0;
    // A usable time is above 0: here 0 covers a time-out and a failed call, -1 an unreadable reply
    // and -2 a full queue.
    return CallAndWait<time_t>(h, -1, "GetTimestamp", nullptr, kWaitMs, 10, TWaitResults<time_t>{-2, 0, 0, -1},
                               [](const XmlRpcValue& reply) { return static_cast<time_t>(IntOf(ElementOf(reply, 1))); });
}

int IsDoubleZero(ThInst h)
{
    if (!h)
        return -1;
    if (!InContact(h))
        return -2;
    // -2 already means out of contact here, so a full queue gives -5 and an unreadable reply -6.
    return CallAndWait<int>(h, -1, "GetDoubleZero", nullptr, kWaitMs, 5, TWaitResults<int>{-5, -3, -4, -6},
                            [](const XmlRpcValue& reply) { return IntOf(ElementOf(reply, 0)) != 0 ? 1 : 0; });
}

int GetVideoStreamInfo(ThInst h, std::string& outVideoURL, std::string& outAudioURL)
{
    if (!h)
        return -1;
    if (!InContact(h))
        return -2;
    return CallAndWait<int>(h, -1, "GetVideoStreamURL", nullptr, kWaitMs, 5, TWaitResults<int>{-5, -3, -4, -6},
                            [&](const XmlRpcValue& reply) {
                                // Both texts are read into locals before either output is written,
                                // so a bad second element leaves both outputs as they were.
                                std::string video = TextOf(ElementOf(reply, 0));
                                std::string audio = TextOf(ElementOf(reply, 1));
                                outVideoURL = video;
                                outAudioURL = audio;
                                return 0;
                            });
}

int GetParam(ThInst h, const std::string& paramName, std::string& outParam)
{
    const XmlRpcValue params = Params({Text(paramName)});
    return CallAndWait<int>(h, -1, "GetParam", &params, kWaitMs, 5, TWaitResults<int>{-2, -3, -4, -1},
                            [&](const XmlRpcValue& reply) {
                                const XmlRpcValue& value = ElementOf(reply, 0);
                                // An int of 0 in the reply also returns 0 without writing
                                // outParam, so a caller that must tell the two cases apart should
                                // give outParam a known value first.
                                if (value.getType() == XmlRpcValue::TypeInt)
                                    return static_cast<int>(value);
                                outParam = TextOf(value);
                                return 0;
                            });
}

std::string ExecuteBashScript(ThInst h, const std::string& Script, unsigned int TimeoutMS)
{
    return RunScript(h, "RunScript", Script, TimeoutMS);
}

std::string ExecuteBashScriptUbuntu(ThInst h, const std::string& Script, unsigned int TimeoutMS)
{
    return RunScript(h, "RunScriptUbuntu", Script, TimeoutMS);
}

std::string PopLogHistory(ThInst h, unsigned int TimeoutMS)
{
    if (!h)
        return "";
    const TWaitResults<std::string> results{kErrorQueueFull, kErrorTimeout, kErrorFailed, kErrorUnreadable};
    // The last argument is whole seconds plus one, so 2500 ms gives 3.0, which still exceeds the
    // wait.
    return CallAndWait<std::string>(
        h, "", "PopLogHistory", nullptr, TimeoutMS, 10, results,
        [](const XmlRpcValue& reply) {
            if (reply.getType() != XmlRpcValue::TypeArray)
                throw TBadReply();
            std::string lines;
            // Nothing is put between the entries: a and b become ab, so any line ends must be in
            // the entries themselves. An empty array gives an empty text.
            for (int i = 0; i < reply.size(); ++i)
                lines += TextOf(reply[i]);
            return lines;
        },
        static_cast<double>(TimeoutMS / 1000 + 1));
}

int GetStakes(ThInst h, std::vector<TRouletteStake>& stakesOut)
{
    return CallAndWait<int>(h, -1, "GetStakes", nullptr, kWaitMs, 5, TWaitResults<int>{-2, -3, -4, -4},
                            [&](const XmlRpcValue& constReply) {
                                if (constReply.getType() != XmlRpcValue::TypeArray)
                                    return -4;
                                XmlRpcValue reply = constReply;
                                for (int i = 0; i < reply.size(); ++i)
                                {
                                    // Each stake has its own try, so one bad entry is reported and
                                    // left out while the rest are kept. With entry 1 of 3
                                    // unreadable, entries 0 and 2 are appended and the result is
                                    // still 0, so positions in stakesOut need not match the
                                    // controller's.
                                    try
                                    {
                                        stakesOut.push_back(ReadStake(reply[i]));
                                    }
                                    catch (...)
                                    {
                                        MyUtils::ReportCaught("cvclient: GetStakes", "stake " + std::to_string(i));
                                        std::printf("ERROR: Could not parse stake %d!", i);
                                        // The text has no line end, so without the flush it could
                                        // stay in the buffer.
                                        std::fflush(stdout);
                                    }
                                }
                                return 0;
                            });
}

} // namespace cvclientdrv
