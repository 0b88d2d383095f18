/*
 * Spoils RPC answers on demand. A sim.Misbehave call reaches HandleControl, which checks the mode
 * against the table in Modes and stores its name under a method or under "*". For later calls
 * Apply finds the name through ModeFor and runs the table's function on the answer already made.
 * The stored names are shared between calls and guarded by mMutex; the table and the large answers
 * are built once and then only read.
 */
#include "TMisbehaviour.h"

#include "RPC_Status.h"
#include "TGameStateElements.h"

#include <functional>
#include <memory>

using XmlRpc::XmlRpcValue;

namespace
{
const int kDripMs = 100;                     // a 2 KB answer takes minutes
const long kMissingBytes = 1000;             // announced but never sent
const int kHugeArrayElements = 300000;       // about 7 MB
const size_t kHugeTextBytes = 10 * 1024 * 1024;
const int kDeepNesting = 20000;              // 860 KB: within the size limit, past any stack
const int kLargeSerial = 4242;
const char kGarbage[] = "\x01\x7f garbage \xff\xfe not http\r\n\r\n<<<>>>";

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The whole HTTP answer carrying the value head + unit (times over) + tail, made in place.
std::shared_ptr<const std::string> HttpReply(const std::string& head, const std::string& unit, int times,
                                             const std::string& tail)
{
    // An answer with "@" as its value is rendered to get the XML that surrounds a value, and the
    // new value is put between the two halves. The first "@" is taken, so the surrounding XML must
    // hold no other.
    TRpcAnswer answer = TRpcAnswer::Reply(XmlRpcValue());
    answer.RawValueXml = "@";
    const std::string frame = TRpcHttpServer::ResponseBody(answer);
    const size_t at = frame.find('@');
    // The 1 taken off is the "@". The huge array adds 20 + 25 * 300000 + 23 = 7500043 bytes to the
    // rest of the frame. HttpAnswer gets the length separately because the body is appended only
    // afterwards.
    const size_t bodySize = frame.size() - 1 + head.size() + unit.size() * static_cast<size_t>(times) + tail.size();
    std::string http = TRpcHttpServer::HttpAnswer("200 OK", "", static_cast<long>(bodySize));
    http.reserve(http.size() + bodySize);
    http.append(frame, 0, at);
    http += head;
    for (int i = 0; i < times; ++i)
        http += unit;
    http += tail;
    http.append(frame, at + 1, std::string::npos);
    return std::make_shared<const std::string>(std::move(http));
}

// The large answers are made once and shared: making or copying them for every call would keep the
// simulator too busy to answer in time.
std::shared_ptr<const std::string> HugeArrayReply()
{
    static const auto reply = HttpReply("<value><array><data>", "<value><i4>1</i4></value>", kHugeArrayElements,
                                        "</data></array></value>");
    return reply;
}

std::shared_ptr<const std::string> HugeTextReply()
{
    static const auto reply = [] {
        XmlRpcValue state = TMisbehaviour::ForeignState();
        // The state is turned into XML with this short marker and cut there, so the 10 MB text
        // (10240 units of 1024 bytes) never passes through toXml. The marker must hold nothing
        // that XML escapes, or find would miss it.
        const std::string marker = "@@video@@";
        state[VIDEO_FILENAME] = XmlRpcValue(marker);
        const std::string xml = state.toXml();
        const size_t at = xml.find(marker);
        return HttpReply(xml.substr(0, at), std::string(1024, 'v'), static_cast<int>(kHugeTextBytes / 1024),
                         xml.substr(at + marker.size()));
    }();
    return reply;
}

std::shared_ptr<const std::string> DeepNestingReply()
{
    static const auto reply = HttpReply(Repeat("<value><array><data>", kDeepNesting), "<value><i4>1</i4></value>", 1,
                                        Repeat("</data></array></value>", kDeepNesting));
    return reply;
}

void SendRaw(TRpcAnswer& answer, std::shared_ptr<const std::string> http)
{
    // A fresh reply drops whatever the earlier answer had set; the large text itself is shared,
    // not copied.
    answer = TRpcAnswer::Reply(XmlRpcValue());
    answer.RawHttp = std::move(http);
}

typedef std::function<void(const TRpcRequest&, TRpcAnswer&)> TBreak;

// Functions that set one field, as "drip" does, keep the value of the answer they are given; those
// that assign a whole answer, as "hang" does, discard it.
const std::map<std::string, TBreak>& Modes()
{
    static const std::map<std::string, TBreak> modes = {
        {"close", [](const TRpcRequest&, TRpcAnswer& a) { a.kind = TRpcAnswer::CLOSE; }},
        {"hang", [](const TRpcRequest&, TRpcAnswer& a) { a = TRpcAnswer::Silence(); }},
        {"drip", [](const TRpcRequest&, TRpcAnswer& a) { a.DripMs = kDripMs; }},
        {"bad-length", [](const TRpcRequest&, TRpcAnswer& a) { a.LengthSkew = kMissingBytes; }},
        {"garbage",
         [](const TRpcRequest&, TRpcAnswer& a) {
             a.RawHttp = std::make_shared<const std::string>(kGarbage, sizeof(kGarbage) - 1);
         }},
        {"http-500",
         [](const TRpcRequest&, TRpcAnswer& a) {
             // The body is a valid state, so a client that reads it in spite of the status takes
             // up the foreign values.
             a = TRpcAnswer::Reply(TMisbehaviour::ForeignState());
             a.Status = "500 Internal Server Error";
         }},
        {"extra-reply",
         [](const TRpcRequest&, TRpcAnswer& a) {
             a.Trailer = TRpcHttpServer::HttpAnswer(
                 "200 OK", TRpcHttpServer::ResponseBody(TRpcAnswer::Reply(TMisbehaviour::ForeignState())));
         }},
        {"fault", [](const TRpcRequest&, TRpcAnswer& a) { a = TRpcAnswer::Fault("misbehaving", 500); }},
        {"huge-array", [](const TRpcRequest&, TRpcAnswer& a) { SendRaw(a, HugeArrayReply()); }},
        {"huge-text", [](const TRpcRequest&, TRpcAnswer& a) { SendRaw(a, HugeTextReply()); }},
        {"deep-nesting", [](const TRpcRequest&, TRpcAnswer& a) { SendRaw(a, DeepNestingReply()); }},
        {"string", [](const TRpcRequest&, TRpcAnswer& a) { a = TRpcAnswer::Reply(XmlRpcValue(std::string("3"))); }},
        {"struct",
         [](const TRpcRequest&, TRpcAnswer& a) {
             XmlRpcValue state;
             state["phase"] = XmlRpcValue(3);
             a = TRpcAnswer::Reply(state);
         }},
        {"short-array",
         [](const TRpcRequest&, TRpcAnswer& a) {
             // Setting index 0 makes an array of one element, so the later indexes of a state are
             // absent.
             XmlRpcValue state;
             state[0] = XmlRpcValue(23);
             a = TRpcAnswer::Reply(state);
         }},
        {"wrong-element",
         [](const TRpcRequest&, TRpcAnswer& a) {
             XmlRpcValue state = TMisbehaviour::ForeignState();
             state[JACKPOT_STATUS] = XmlRpcValue(7);
             a = TRpcAnswer::Reply(state);
         }},
        {"serial-4242",
         [](const TRpcRequest& r, TRpcAnswer& a) {
             // Other methods, faults and arrays too short to hold the serial number pass
             // unchanged.
             if (r.Method == "GetCylinderState" && a.kind == TRpcAnswer::REPLY &&
                 a.Value.getType() == XmlRpcValue::TypeArray && a.Value.size() > SERIAL_NUMBER)
                 a.Value[SERIAL_NUMBER] = XmlRpcValue(kLargeSerial);
         }},
    };
    return modes;
}
} // namespace

XmlRpcValue TMisbehaviour::ForeignState()
{
    // The blank reply supplies the elements; the values laid over it, such as 999 cents and
    // "foreign", can be recognised if a client takes them up.
    XmlRpcValue state = cvclientdrv::BlankGameStateReply();
    state[GAME_PHASE] = XmlRpcValue(3);
    state[GAME_ID] = XmlRpcValue(25);
    state[GAME_WIN_NUM] = XmlRpcValue(4);
    for (int i : {JACKPOT_VALUE_CENTS, JACKPOT2_VALUE_CENTS, JACKPOT3_VALUE_CENTS, JACKPOT4_VALUE_CENTS})
        state[i] = XmlRpcValue(999);
    for (const cvclientdrv::TGameStateElement& element : cvclientdrv::kGameStateElements)
        if (element.Type == XmlRpcValue::TypeString)
            state[element.Index] = XmlRpcValue(std::string("foreign"));
    return state;
}

bool TMisbehaviour::HandleControl(const TRpcRequest& request, TRpcAnswer& out)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (request.Method == "sim.Reset")
    {
        // False although the modes are cleared: the call is left for the caller to answer.
        mModes.clear();
        return false;
    }
    if (request.Method != "sim.Misbehave")
        return false;
    XmlRpcValue params = request.Params;
    auto text = [&](int i) {
        return i < params.size() && params[i].getType() == XmlRpcValue::TypeString ? static_cast<std::string&>(params[i])
                                                                                  : std::string();
    };
    const std::string mode = text(0);
    // A missing method means "*", but one that is given and is not a string becomes "" and is
    // refused below.
    const std::string method = params.size() > 1 ? text(1) : std::string("*");
    if (method.empty() || (mode != "none" && !Modes().count(mode)))
    {
        out = TRpcAnswer::Fault("sim.Misbehave(mode[, method]): unknown mode '" + mode + "'", 400);
        return true;
    }
    // The large answers are made now, while the test waits for this call, not when the client asks.
    TRpcAnswer prepared;
    // Running the mode once on a throwaway answer fills the static reply behind it.
    if (mode != "none")
        Modes().at(mode)(TRpcRequest(), prepared);
    // "none" alone clears everything. With a method it removes that entry only, after which a "*"
    // entry applies to the method again.
    if (mode == "none" && params.size() <= 1)
        mModes.clear();
    else if (mode == "none")
        mModes.erase(method);
    else
        mModes[method] = mode;
    out = TRpcAnswer::Reply(XmlRpcValue(0));
    return true;
}

std::string TMisbehaviour::ModeFor(const std::string& method) const
{
    // The caller must hold mMutex. An exact entry beats "*": with "*" set to "hang" and
    // GetCylinderState to "drip", GetCylinderState drips and other methods hang.
    auto it = mModes.find(method);
    if (it == mModes.end())
        it = mModes.find("*");
    return it == mModes.end() ? std::string() : it->second;
}

void TMisbehaviour::Apply(const TRpcRequest& request, TRpcAnswer& answer) const
{
    std::string mode;
    {
        // Only the name is copied under the lock; the function runs outside it, so other calls
        // need not wait for it. The lookup below cannot fail, since HandleControl stores only
        // names from the table.
        std::lock_guard<std::mutex> lock(mMutex);
        mode = ModeFor(request.Method);
    }
    if (!mode.empty())
        Modes().at(mode)(request, answer);
}
