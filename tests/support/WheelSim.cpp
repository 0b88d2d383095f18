/*
 * Starts the wheel simulator as a child process, learns its ports from the first line it prints,
 * and scripts it with XML-RPC requests on the control port. Methods that shape answers build a
 * struct and pass it through Action() to Control(), which reports failures to the running test.
 * Call() uses the wheel port instead, where the scripted behaviour applies. The constructor sets
 * the process id and the ports, and the destructor relies on them to stop the child. The waiting
 * methods poll in real time.
 */
#include "WheelSim.h"

#include "HelperSpawn.h"
#include "RunProgram.h"
#include "wheel/TSerialConnectClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using XmlRpc::XmlRpcValue;

namespace
{
std::string SimulatorPath()
{
    const char* path = std::getenv("KIVRA_WHEELSIM");
    if (path && *path)
        return path;
    return std::string(KIVRA_BINARY_DIR) + "/tools/wheelsim/wheelsim";
}

// Whether a connection to the loopback port is taken (the simulator listens there) at this moment.
bool Listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // No data is sent; only whether the connection is accepted matters. A loopback port without a
    // listener refuses at once, so this blocking call does not stall the polling in SetRefuse().
    const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return taken;
}

// Reads the simulator's first line ("wheelsim port=P control=C seed=S") within a few seconds.
bool ReadPorts(int fd, int& port, int& controlPort, int& seed)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The line may arrive in pieces, so reads are joined until a newline appears. poll() waits 100
    // ms at most, so the deadline is checked even when the simulator prints nothing.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        line.append(buffer, static_cast<size_t>(n));
    }
    // All three numbers must parse. A line cut short, such as "wheelsim port=4000", fills port
    // alone and gives false, which is why the constructor clears mPort after a failure.
    return std::sscanf(line.c_str(), "wheelsim port=%d control=%d seed=%d", &port, &controlPort, &seed) == 3;
}
} // namespace

XmlRpcValue IntArray(const std::vector<int>& values)
{
    XmlRpcValue array;
    // Gives the value its array type even when there are no elements; otherwise an empty list
    // would stay an invalid value.
    array.setSize(0);
    for (size_t i = 0; i < values.size(); ++i)
        array[static_cast<int>(i)] = XmlRpcValue(values[i]);
    return array;
}

// The failures handled here become test failures instead of exceptions and leave an object whose
// Running() is false.
TWheelSim::TWheelSim(const std::vector<std::string>& extraArgs)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "wheelsim: no pipe";
        return;
    }
    // Seed 1 unless the test gives another: a test plays the same rounds in every run.
    std::vector<std::string> args = {"--address", "127.0.0.1", "--port", "0", "--control-port", "0", "--seed", "1"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The test's database login, for a simulator that records its games.
    std::vector<std::string> login;
    // A variable that is not set adds nothing to the login, while one set to an empty text is
    // still passed on.
    if (const char* user = std::getenv("KIVRA_TEST_FB_USER"))
        login.push_back(std::string("ISC_USER=") + user);
    if (const char* password = std::getenv("KIVRA_TEST_FB_PASSWORD"))
        login.push_back(std::string("ISC_PASSWORD=") + password);

    pid_t pid = -1;
    try
    {
        // Its standard output tells the ports; its messages go where the test's go.
        pid = kivra_test::SpawnHelper(SimulatorPath(), args, kivra_test::ChildEnvironment(login, {"ISC_USER", "ISC_PASSWORD"}),
                                      {-1, out[1], -1});
    }
    catch (const std::runtime_error& error)
    {
        close(out[0]);
        ADD_FAILURE() << "wheelsim: " << error.what();
        return;
    }
    // Stored before the ports are read: if ReadPorts() fails, the destructor still has a process
    // to end and reap.
    mPid = pid;
    if (!ReadPorts(out[0], mPort, mControlPort, mSeed))
    {
        mPort = 0;
        ADD_FAILURE() << "wheelsim: did not report its ports";
    }
    close(out[0]);
}

// Asks the simulator to quit, gives it three seconds, then kills it. The outcome of the request is
// ignored because the wait covers both cases. Without a control port the request is skipped and
// the wait alone decides.
TWheelSim::~TWheelSim()
{
    if (mPid <= 0)
        return;
    if (mControlPort > 0)
    {
        cvclientdrv::TSerialConnectClient client("127.0.0.1", mControlPort);
        XmlRpcValue result;
        client.execute("sim.Quit", XmlRpcValue(), result, 2.0);
        client.close();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    // With WNOHANG waitpid() gives 0 while the child runs, its pid once it is reaped and -1 on an
    // error; the last two end the loop.
    while (waitpid(mPid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(mPid, SIGKILL);
            // The blocking wait after SIGKILL collects the child, so no zombie stays behind.
            waitpid(mPid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Opens a connection for this one request and closes it again, so control calls share no
// connection state. A missing answer and a fault both end in an invalid value, so callers that
// read the result check its type first.
XmlRpcValue TWheelSim::Control(const std::string& method, const XmlRpcValue& params)
{
    XmlRpcValue result;
    if (mControlPort <= 0)
    {
        ADD_FAILURE() << "wheelsim is not running";
        return result;
    }
    cvclientdrv::TSerialConnectClient client("127.0.0.1", mControlPort);
    const bool ok = client.execute(method.c_str(), params, result, 5.0);
    const bool fault = client.isFault();
    client.close();
    if (!ok || fault)
    {
        ADD_FAILURE() << "wheelsim control call " << method << " failed";
        return XmlRpcValue();
    }
    return result;
}

// The request has two positional parameters: the wheel method concerned, then the struct of
// settings. Indexing an empty XmlRpcValue makes it an array or a struct, depending on the index
// type.
void TWheelSim::Action(const char* control, const std::string& method, XmlRpcValue action)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(method);
    params[1] = action;
    Control(control, params);
}

void TWheelSim::Reply(const std::string& method, const XmlRpcValue& reply, int times, int delayMs)
{
    XmlRpcValue action;
    action["reply"] = reply;
    action["times"] = XmlRpcValue(times);
    action["delayMs"] = XmlRpcValue(delayMs);
    Action("sim.Push", method, action);
}

// The text travels under "raw" as a string, not under "reply" as a value, so a test can send XML
// that XmlRpcValue would not write itself.
void TWheelSim::RawReply(const std::string& method, const std::string& valueXml, int times)
{
    XmlRpcValue action;
    action["raw"] = XmlRpcValue(valueXml);
    action["times"] = XmlRpcValue(times);
    Action("sim.Push", method, action);
}

void TWheelSim::Fault(const std::string& method, int times, int delayMs)
{
    XmlRpcValue action;
    action["fault"] = XmlRpcValue(std::string("scripted fault"));
    action["times"] = XmlRpcValue(times);
    action["delayMs"] = XmlRpcValue(delayMs);
    Action("sim.Push", method, action);
}

void TWheelSim::Silence(const std::string& method, int times)
{
    XmlRpcValue action;
    action["silent"] = XmlRpcValue(1);
    action["times"] = XmlRpcValue(times);
    Action("sim.Push", method, action);
}

// There is no "times" entry, because sim.SetDefault sets a standing answer where sim.Push covers a
// number of calls. FaultAlways() uses the same request, and ClearDefault() is the way back from
// either.
void TWheelSim::ReplyAlways(const std::string& method, const XmlRpcValue& reply, int delayMs)
{
    XmlRpcValue action;
    action["reply"] = reply;
    action["delayMs"] = XmlRpcValue(delayMs);
    Action("sim.SetDefault", method, action);
}

void TWheelSim::FaultAlways(const std::string& method)
{
    XmlRpcValue action;
    action["fault"] = XmlRpcValue(std::string("scripted fault"));
    Action("sim.SetDefault", method, action);
}

void TWheelSim::ClearDefault(const std::string& method)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(method);
    Control("sim.ClearDefault", params);
}

void TWheelSim::SetSilent(bool silent)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(silent ? 1 : 0);
    Control("sim.SetSilent", params);
}

void TWheelSim::Misbehave(const std::string& mode, const std::string& method)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(mode);
    params[1] = XmlRpcValue(method);
    Control("sim.Misbehave", params);
}

void TWheelSim::SetRefuse(bool refuse)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(refuse ? 1 : 0);
    Control("sim.SetRefuse", params);
    // The simulator's wheel thread closes or opens its port at its next turn, a moment later in real
    // time; a test moving its clock meanwhile would see the old state for as long as the machine is
    // slow. The port is in the state asked for when this returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Loops while the port is in the opposite state: with refuse true as long as a connection
    // succeeds, with refuse false as long as none does.
    while (Listening(mPort) == refuse)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the simulator's port did not " << (refuse ? "close" : "open");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TWheelSim::SetDoors(int bits)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(bits);
    Control("sim.SetDoors", params);
}

void TWheelSim::SetPhase(int phase)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(phase);
    Control("sim.SetPhase", params);
}

void TWheelSim::Reset()
{
    Control("sim.Reset");
}

// A fault is also an answer: execute() can succeed with isFault() set, so both are checked and the
// failure message tells them apart.
bool TWheelSim::Call(const std::string& method, const XmlRpcValue& params, XmlRpcValue& result)
{
    cvclientdrv::TSerialConnectClient client("127.0.0.1", mPort);
    const bool ok = client.execute(method.c_str(), params, result, 5.0);
    const bool fault = client.isFault();
    client.close();
    if (!ok || fault)
        ADD_FAILURE() << "wheel call " << method << (ok ? " answered a fault" : " got no answer");
    return ok && !fault;
}

void TWheelSim::UseManualClock()
{
    Control("sim.ManualClock");
}

void TWheelSim::AdvanceClock(int ms)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(ms);
    Control("sim.AdvanceClock", params);
}

void TWheelSim::RecordInto(const std::string& server, const std::string& database, const std::string& wheelId)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(server);
    params[1] = XmlRpcValue(database);
    params[2] = XmlRpcValue(wheelId);
    Control("sim.Record", params);
}

std::vector<TSimCall> TWheelSim::Calls(const std::string& method)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(method);
    XmlRpcValue list = Control("sim.Calls", params);
    std::vector<TSimCall> calls;
    // After a failed control call the value is not an array; the caller gets an empty list beside
    // the failure already reported.
    if (list.getType() != XmlRpcValue::TypeArray)
        return calls;
    for (int i = 0; i < list.size(); ++i)
    {
        XmlRpcValue& entry = list[i];
        TSimCall call;
        call.Seq = static_cast<int>(entry["seq"]);
        call.Method = static_cast<std::string&>(entry["method"]);
        call.Params = entry["params"];
        XmlRpcValue& types = entry["types"];
        for (int k = 0; k < types.size(); ++k)
            call.Types.push_back(static_cast<std::string&>(types[k]));
        calls.push_back(call);
    }
    return calls;
}

// Gives -1 when the answer is not an int, so a failed control call is not taken for a count of
// zero. WaitForCalls() then keeps polling, since -1 is below any count from 0 up.
int TWheelSim::CallCount(const std::string& method)
{
    XmlRpcValue params;
    params[0] = XmlRpcValue(method);
    XmlRpcValue n = Control("sim.CallCount", params);
    return n.getType() == XmlRpcValue::TypeInt ? static_cast<int>(n) : -1;
}

void TWheelSim::ClearCalls()
{
    Control("sim.ClearCalls");
}

// The count is read before the deadline is checked, so calls that have already arrived give true
// even with a timeout of 0. With count 3, readings of 1, 2 and 3 take two sleeps of 5 ms.
bool TWheelSim::WaitForCalls(const std::string& method, int count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (CallCount(method) < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool TWheelSim::WaitUntilNoAnswerIsHeld(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        XmlRpcValue held = Control("sim.HeldAnswers");
        // The type test keeps the invalid value of a failed control call from passing as "no
        // answers held".
        if (held.getType() == XmlRpcValue::TypeInt && static_cast<int>(held) == 0)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
