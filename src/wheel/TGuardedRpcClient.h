#pragma once
// The client's connection to its controller. On top of the library's client it refuses, before the
// library parses anything, a reply whose header or body is too large, whose body nests too deeply,
// or that is not an HTTP 200 reply; and it takes a reply only for the call it answers: bytes left
// over on the kept-open connection close it before the next call, and so does any failed call.

#include "TReplyLimits.h"
#include "TSerialConnectClient.h"

#include <XmlRpc.h>

#include <string>

namespace cvclientdrv
{

class TGuardedRpcClient : public TSerialConnectClient
{
public:
    TGuardedRpcClient(const char* host, int port);

    // One call: true with a reply in time that passed the limits (it may be a fault: isFault).
    // A call that fails closes the connection (execute itself leaves that to the caller).
    bool Exchange(const char* method, const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result,
                  double timeoutSeconds);

    // The refusal of the last call, if any; taking it clears it, and so does the next call.
    TReplyRefusal TakeRefusal();

    // Checks and parses one reply body as the connection does (no network): false when it is
    // refused (`why` says why) or cannot be parsed.
    static bool ParseBody(const std::string& body, XmlRpc::XmlRpcValue& result, bool& fault, TReplyRefusal& why);

protected:
    bool setupConnection() override;
    bool parseHeader() override;
    bool readResponse() override;
    bool parseResponse(XmlRpc::XmlRpcValue& result) override;

private:
    bool Refuse(TReplyRefusal::Kind kind, size_t measure);
    bool BytesWaiting() const;

    TReplyRefusal mRefusal;
    bool mLeftOver = false;   // the last reply came with bytes after it
};

} // namespace cvclientdrv
