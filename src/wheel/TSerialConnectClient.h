#pragma once
// An XML-RPC client whose connection set-up never runs at the same time as another one in this
// process. The library resolves the address with gethostbyname, whose result lives in one static
// buffer: two clients connecting at once (one per wheel) could each read the other's address.
// Header-only, so that every user shares the one lock.

#include <XmlRpc.h>

#include <mutex>

namespace cvclientdrv
{

inline std::mutex& ConnectMutex()
{
    static std::mutex mutex;
    return mutex;
}

class TSerialConnectClient : public XmlRpc::XmlRpcClient
{
public:
    using XmlRpc::XmlRpcClient::XmlRpcClient;

protected:
    // The connect is non-blocking, so the lock is held only while the socket is made and the address
    // resolved.
    bool doConnect() override
    {
        std::lock_guard<std::mutex> lock(ConnectMutex());
        return XmlRpc::XmlRpcClient::doConnect();
    }
};

} // namespace cvclientdrv
