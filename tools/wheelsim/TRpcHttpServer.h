#pragma once
// A small XML-RPC over HTTP server for one loopback port. Unlike the library's own server it never
// blocks on a method: every answer is decided at once and may be sent later (a delay) or never
// (a controller that stops answering), while other connections go on being served.

#include <XmlRpc.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

// One call as it arrived: the method, its parameters and the XML type written for each of them.
struct TRpcRequest
{
    std::string Method;
    XmlRpc::XmlRpcValue Params;          // array, one element per parameter
    std::vector<std::string> Types;      // per parameter: "i4", "int", "string", "array(i4,i4)", ...
};

// What to do with one call.
struct TRpcAnswer
{
    enum Kind
    {
        REPLY,   // answer with Value
        FAULT,   // answer with an XML-RPC fault
        NONE,    // keep the connection open and never answer
        CLOSE    // close the connection without answering
    };
    Kind kind = REPLY;
    XmlRpc::XmlRpcValue Value;
    std::string RawValueXml;   // when not empty, sent in place of Value as it stands ("<value>...</value>")
    int FaultCode = -1;
    std::string FaultText;
    int DelayMs = 0;

    // How the answer travels; the defaults make a plain HTTP 200 answer.
    std::string Status = "200 OK";
    long LengthSkew = 0;        // added to the Content-length announced
    std::shared_ptr<const std::string> RawHttp;   // when set, sent in place of the whole HTTP answer (shared:
                                                  // large answers are not copied with the answer)
    std::string Trailer;        // bytes sent right after the answer, unasked
    int DripMs = 0;             // above 0: the answer goes out one byte every DripMs

    static TRpcAnswer Reply(const XmlRpc::XmlRpcValue& value, int delayMs = 0);
    static TRpcAnswer Fault(const std::string& text, int code = -1, int delayMs = 0);
    static TRpcAnswer Silence();
};

class TRpcHttpServer
{
public:
    using Handler = std::function<TRpcAnswer(const TRpcRequest&)>;

    TRpcHttpServer(std::string address, Handler handler);
    ~TRpcHttpServer();
    TRpcHttpServer(const TRpcHttpServer&) = delete;
    TRpcHttpServer& operator=(const TRpcHttpServer&) = delete;

    // Binds and listens; port 0 takes a free port. False when the address is not a loopback
    // address or the port cannot be bound.
    bool Listen(int port);
    int Port() const { return mPort; }

    // Serves until the stop flag is set. While refusing is asked for, the listening socket and all
    // connections are closed (a controller that is switched off); it is opened again afterwards.
    void Run(const std::atomic<bool>& stop, const std::atomic<bool>& refuse);
    // Answers decided but not sent yet (a delay or a drip under way); any thread.
    int HeldAnswers() const { return mHeldAnswers; }

    // Parses one XML-RPC method call; false when it is not one.
    static bool ParseCall(const std::string& xml, TRpcRequest& out);
    // The XML type of the value that starts at offset (at "<value>"), arrays with their elements.
    static std::string TypeOf(const std::string& xml, size_t offset);
    static std::string ResponseBody(const TRpcAnswer& answer);
    // The HTTP answer with its header; lengthSkew is added to the Content-length announced.
    static std::string HttpAnswer(const std::string& status, const std::string& body, long lengthSkew = 0);

private:
    struct Connection
    {
        int Fd = -1;
        std::string In;
        std::string Out;
        bool Waiting = false;       // an answer is due and no further request is read meanwhile
        bool Never = false;         // the answer never comes
        std::chrono::steady_clock::time_point ReplyAt;
        std::string Pending;        // the full HTTP answer, sent at ReplyAt
        int DripMs = 0;             // above 0: Pending goes out one byte every DripMs
        bool CloseAfterWrite = false;
    };

    bool OpenListener();
    void CloseAll();
    void Accept();
    bool ReadFrom(Connection& c);
    bool WriteTo(Connection& c);
    void ProcessInput(Connection& c);
    void Answer(Connection& c, const TRpcAnswer& answer);
    static void ReleaseDue(Connection& c, std::chrono::steady_clock::time_point now);
    int NextTimeoutMs() const;
    void CountHeldAnswers();

    std::string mAddress;
    Handler mHandler;
    int mPort = 0;
    int mListenFd = -1;
    std::list<Connection> mConnections;
    std::atomic<int> mHeldAnswers{0};
};
