#pragma once
// Starts the wheel-controller simulator (tools/wheelsim) on free loopback ports for one test (it ends
// with the test program, see HelperSpawn.h) and scripts it over its control port: fixed replies,
// faults, delays, silence, refused connections, and the calls it received with the XML types of their
// parameters.

#include <XmlRpc.h>

#include <string>
#include <sys/types.h>
#include <vector>

// One call as the simulator received it.
struct TSimCall
{
    int Seq = 0;
    std::string Method;
    XmlRpc::XmlRpcValue Params;          // array, one element per parameter
    std::vector<std::string> Types;      // "i4", "string", "array(i4,i4)", ...
};

class TWheelSim
{
public:
    // Extra arguments go to the simulator (for instance {"--bets-ms", "500"}); it plays with seed 1
    // unless they give another ("0": it draws one, which Seed() then tells).
    explicit TWheelSim(const std::vector<std::string>& extraArgs = {});
    ~TWheelSim();
    TWheelSim(const TWheelSim&) = delete;
    TWheelSim& operator=(const TWheelSim&) = delete;

    bool Running() const { return mPid > 0 && mPort > 0; }
    pid_t Pid() const { return mPid; }
    const char* Address() const { return "127.0.0.1"; }
    int Port() const { return mPort; }
    int Seed() const { return mSeed; }

    // One control call; a failure is reported to the running test and gives an invalid value.
    XmlRpc::XmlRpcValue Control(const std::string& method, const XmlRpc::XmlRpcValue& params = XmlRpc::XmlRpcValue());

    // The next `times` calls of the method (or "*" for any) get this reply, after `delayMs`.
    void Reply(const std::string& method, const XmlRpc::XmlRpcValue& reply, int times = 1, int delayMs = 0);
    // The reply sent as this literal "<value>...</value>" text.
    void RawReply(const std::string& method, const std::string& valueXml, int times = 1);
    void Fault(const std::string& method, int times = 1, int delayMs = 0);
    // The next `times` calls get no answer at all.
    void Silence(const std::string& method, int times = 1);
    // Every call of the method gets this reply until ClearDefault.
    void ReplyAlways(const std::string& method, const XmlRpc::XmlRpcValue& reply, int delayMs = 0);
    // Every call of the method gets a fault until ClearDefault.
    void FaultAlways(const std::string& method);
    void ClearDefault(const std::string& method);

    void SetSilent(bool silent);     // accepts connections, answers nothing
    // Breaks the answers of the method ("*": all) as the mode says ("none" mends them); the modes
    // are listed in tools/wheelsim/TMisbehaviour.h.
    void Misbehave(const std::string& mode, const std::string& method = "*");
    void SetRefuse(bool refuse);     // closes the port: connections are refused
    void SetDoors(int bits);
    void SetPhase(int phase);        // -1 resumes the rounds
    void Reset();

    // One call on the wheel port, as a hall's client makes it; false (and a test failure) when it
    // got no answer or a fault.
    bool Call(const std::string& method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result);
    // The game's clock stands still from now on; AdvanceClock moves it and the rounds with it.
    void UseManualClock();
    void AdvanceClock(int ms);
    // The games are kept in this game database (server "127.0.0.1/3050", database path or alias)
    // from a new round on; the simulator logs in as the test's database user.
    void RecordInto(const std::string& server, const std::string& database, const std::string& wheelId = "WHEEL_1");

    std::vector<TSimCall> Calls(const std::string& method = "");
    int CallCount(const std::string& method = "");
    void ClearCalls();
    // Waits (real time) until the simulator has received at least `count` calls of the method.
    bool WaitForCalls(const std::string& method, int count, int timeoutMs = 5000);
    // Waits (real time) until no answer is held back any more: each delayed answer has been sent, or
    // dropped with its connection.
    bool WaitUntilNoAnswerIsHeld(int timeoutMs = 10000);

private:
    void Action(const char* control, const std::string& method, XmlRpc::XmlRpcValue action);

    pid_t mPid = -1;
    int mPort = 0;
    int mControlPort = 0;
    int mSeed = 0;
};

// An XML-RPC array of ints.
XmlRpc::XmlRpcValue IntArray(const std::vector<int>& values);
