// Service manager connection of the access layer (database properties such as forced writes).
#include "IbppInternal.h"

namespace IBPP {
namespace detail {

// Holds one attachment to a server's service manager and changes database properties through it.
// Connect builds a parameter block and attaches. SetSyncWrite then starts a task on the server and
// reads its output until it ends. A non-zero mHandle means attached: Connect does nothing then,
// Disconnect does nothing without it, and SetSyncWrite throws without it.
class ServiceImpl : public IService {
public:
    ServiceImpl(std::string server, std::string user, std::string password)
        : mServer(std::move(server)), mUser(std::move(user)), mPassword(std::move(password))
    {
    }
    ~ServiceImpl() override
    {
        // Detaches if Disconnect was not called. The status is ignored because a destructor must
        // not throw.
        if (mHandle != 0) {
            Status status;
            isc_service_detach(status.get(), &mHandle);
        }
    }

    void Connect() override
    {
        if (mHandle != 0)
            return;
        // An empty server means the local service manager; "srv" gives "srv:service_mgr".
        std::string name = mServer.empty() ? "service_mgr" : mServer + ":service_mgr";
        ParamBlock spb(isc_spb_version);
        spb.Tag(isc_spb_current_version);
        spb.Text(isc_spb_user_name, mUser);
        spb.Text(isc_spb_password, mPassword);
        // Zero or a negative timeout adds no item, so the client library's own default applies. A
        // later SetConnectTimeout takes effect at the next attach.
        if (mConnectTimeout > 0)
            spb.Int(isc_spb_connect_timeout, static_cast<uint32_t>(mConnectTimeout));
        Status status;
        isc_service_attach(status.get(), 0, name.c_str(), &mHandle, static_cast<unsigned short>(spb.size()),
                           spb.data());
        if (status.Failed()) {
            mHandle = 0;
            ThrowSQL("Service::Connect", status);
        }
    }

    bool Connected() const override { return mHandle != 0; }
    void SetConnectTimeout(int seconds) override { mConnectTimeout = seconds; }

    void Disconnect() override
    {
        if (mHandle == 0)
            return;
        Status status;
        isc_service_detach(status.get(), &mHandle);
        // Cleared before the status is checked, so that even after a failed detach the destructor
        // does not try again.
        mHandle = 0;
        if (status.Failed())
            ThrowSQL("Service::Disconnect", status);
    }

    void SetSyncWrite(const std::string& database, bool sync) override
    {
        if (mHandle == 0)
            ThrowLogic("Service::SetSyncWrite", "The service is not connected");
        // A service request begins with the action code where other parameter blocks have their
        // version byte.
        ParamBlock request(isc_action_svc_properties);
        request.LongText(isc_spb_dbname, database);
        request.Tag(isc_spb_prp_write_mode);
        request.Tag(sync ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async);
        Status status;
        // This only starts the task on the server; WaitUntilDone waits for its end.
        isc_service_start(status.get(), &mHandle, nullptr, static_cast<unsigned short>(request.size()),
                          request.data());
        if (status.Failed())
            ThrowSQL("Service::SetSyncWrite", status);
        WaitUntilDone("Service::SetSyncWrite");
    }

private:
    // Reads the service's output until it ends, so the change is made when this returns.
    void WaitUntilDone(const char* context)
    {
        for (;;) {
            char item = isc_info_svc_line;
            char buffer[1024] = {};
            Status status;
            isc_service_query(status.get(), &mHandle, nullptr, 0, nullptr, 1, &item, sizeof buffer,
                              buffer);
            if (status.Failed())
                ThrowSQL(context, status);
            // A reply holds the item code, a two-byte length and the line's text. Length 0 marks
            // the end of the output.
            if (buffer[0] != isc_info_svc_line)
                return;
            if (isc_vax_integer(buffer + 1, 2) == 0)
                return;
        }
    }

    std::string mServer, mUser, mPassword;
    isc_svc_handle mHandle = 0;
    int mConnectTimeout = 0;
};

}  // namespace detail

Service ServiceFactory(const std::string& server, const std::string& user,
                       const std::string& password)
{
    return Service(std::make_shared<detail::ServiceImpl>(server, user, password));
}

}  // namespace IBPP
