// Events implementation of the access layer (not for users of ibpp.h).
#pragma once

#include "IbppInternal.h"

#include <mutex>
#include <string>
#include <vector>

namespace IBPP {
namespace detail {

class EventsImpl : public IEvents, public std::enable_shared_from_this<EventsImpl> {
public:
    explicit EventsImpl(std::shared_ptr<DatabaseImpl> db);
    ~EventsImpl() override;

    void Add(const std::string& name, EventInterface* handler) override;
    void Drop(const std::string& name) override;
    void List(std::vector<std::string>& names) override;
    void Clear() override;
    void Dispatch() override;
    bool ChannelLost() const override;
    Database DatabasePtr() const override { return Database(mDatabase); }

    void Inactivate();  // the attachment is going away: cancel the request

    // Called on the client library's thread with the server's current counts.
    void Deliver(const unsigned char* counts, size_t length);
    // Called on the client library's thread when the connection of the notifications broke.
    void LoseChannel();

private:
    struct Entry {
        std::string name;
        EventInterface* handler = nullptr;
        bool baselineKnown = false;  // the first count the server reports is the starting point
        uint32_t lastCount = 0;
        int fired = 0;
    };

    std::vector<unsigned char> BuildBuffer() const;  // needs mMutex
    void Cancel();
    void Queue();

    std::shared_ptr<DatabaseImpl> mDatabase;
    mutable std::mutex mMutex;  // guards every member below
    std::vector<Entry> mEntries;
    bool mQueued = false;      // a request is with the server (asked again by Dispatch once answered)
    uintptr_t mRequestKey = 0; // names the queued request in the callback registry
    ISC_LONG mRequestId = 0;
    bool mChannelLost = false;
};

}  // namespace detail
}  // namespace IBPP
