// Database events of the access layer.
//
// The client library calls back on a thread of its own, once per queued request. The callback
// only records how often each event fired, under the object's lock; Dispatch hands the counts to
// the handlers on the caller's thread and queues the next request. Callbacks find their object
// through a registry of live requests, so a late callback for a cancelled request or a destroyed
// object finds nothing and does nothing. A callback without counts for a live request means that the
// connection of the notifications broke (see IEvents::ChannelLost).
#include "IbppEventsImpl.h"

#include <map>

namespace IBPP {
namespace detail {

namespace {

constexpr size_t kMaxEventName = 127;

std::mutex gRegistryMutex;  // held while a callback runs; taken before an object's own lock
std::map<uintptr_t, EventsImpl*> gRequests;
uintptr_t gNextKey = 1;

void OnEvents(void* arg, ISC_USHORT length, const ISC_UCHAR* updated)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = gRequests.find(reinterpret_cast<uintptr_t>(arg));
    if (it == gRequests.end())
        return;
    EventsImpl* events = it->second;
    gRequests.erase(it);  // a request is answered once
    if (updated == nullptr || length == 0)
        events->LoseChannel();
    else
        events->Deliver(updated, length);
}

uint32_t ReadCount(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

EventsImpl::EventsImpl(std::shared_ptr<DatabaseImpl> db) : mDatabase(std::move(db)) {}

EventsImpl::~EventsImpl()
{
    try {
        Cancel();
    } catch (...) {
        // A destructor must not throw, and this layer has no log: the events die with their link.
    }
}

// Event parameter block: version 1, then per event its name's length, the name and the last
// count seen (little-endian).
std::vector<unsigned char> EventsImpl::BuildBuffer() const
{
    std::vector<unsigned char> buffer{1};
    for (const Entry& e : mEntries) {
        buffer.push_back(static_cast<unsigned char>(e.name.size()));
        buffer.insert(buffer.end(), e.name.begin(), e.name.end());
        for (int i = 0; i < 4; ++i)
            buffer.push_back(static_cast<unsigned char>(e.lastCount >> (8 * i)));
    }
    return buffer;
}

void EventsImpl::Deliver(const unsigned char* counts, size_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mQueued = false;
    size_t pos = 1;
    for (Entry& e : mEntries) {
        size_t nameLen = pos < length ? counts[pos] : 0;
        if (pos + 1 + nameLen + 4 > length)
            break;
        uint32_t count = ReadCount(counts + pos + 1 + nameLen);
        if (!e.baselineKnown) {
            e.baselineKnown = true;
        } else if (count > e.lastCount) {
            e.fired += static_cast<int>(count - e.lastCount);
        }
        e.lastCount = count;
        pos += 1 + nameLen + 4;
    }
}

void EventsImpl::LoseChannel()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mQueued = false;
    mChannelLost = true;
}

bool EventsImpl::ChannelLost() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mChannelLost;
}

void EventsImpl::Cancel()
{
    ISC_LONG id;
    {
        std::lock_guard<std::mutex> registry(gRegistryMutex);
        std::lock_guard<std::mutex> lock(mMutex);
        gRequests.erase(mRequestKey);  // from now on a late answer finds nothing
        if (!mQueued)
            return;
        mQueued = false;
        id = mRequestId;
    }
    if (mDatabase->Connected()) {
        // A request the server answered meanwhile cannot be cancelled: the error says just that.
        // Its counts are not lost: the next request starts from the last counts received.
        Status status;
        isc_cancel_events(status.get(), mDatabase->Handle(), &id);
    }
}

void EventsImpl::Queue()
{
    std::vector<unsigned char> buffer;
    uintptr_t key;
    {
        std::lock_guard<std::mutex> registry(gRegistryMutex);
        std::lock_guard<std::mutex> lock(mMutex);
        if (mQueued || mEntries.empty() || mChannelLost)
            return;
        buffer = BuildBuffer();
        key = gNextKey++;
        gRequests[key] = this;
        mRequestKey = key;
        mQueued = true;
    }
    if (!mDatabase->Connected())
        ThrowLogic("Events::Queue", "The database is not connected");
    Status status;
    ISC_LONG id = 0;
    isc_que_events(status.get(), mDatabase->Handle(), &id, static_cast<short>(buffer.size()),
                   buffer.data(), OnEvents, reinterpret_cast<void*>(key));
    std::lock_guard<std::mutex> registry(gRegistryMutex);
    std::lock_guard<std::mutex> lock(mMutex);
    if (status.Failed()) {
        gRequests.erase(key);
        mQueued = false;
        ThrowSQL("Events::Queue", status);
    }
    mRequestId = id;
}

void EventsImpl::Add(const std::string& name, EventInterface* handler)
{
    if (name.empty() || name.size() > kMaxEventName)
        ThrowLogic("Events::Add", "An event name has 1 to 127 bytes");
    if (handler == nullptr)
        ThrowLogic("Events::Add", "No handler given");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const Entry& e : mEntries)
            if (e.name == name)
                ThrowLogic("Events::Add", "Event already registered: " + name);
    }
    Cancel();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Entry e;
        e.name = name;
        e.handler = handler;
        mEntries.push_back(e);
    }
    Queue();
}

void EventsImpl::Drop(const std::string& name)
{
    Cancel();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
            if (it->name == name) {
                mEntries.erase(it);
                break;
            }
    }
    Queue();
}

void EventsImpl::List(std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> lock(mMutex);
    names.clear();
    for (const Entry& e : mEntries)
        names.push_back(e.name);
}

void EventsImpl::Clear()
{
    Cancel();
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.clear();
}

void EventsImpl::Inactivate()
{
    Cancel();
}

void EventsImpl::Dispatch()
{
    struct Fired {
        std::string name;
        EventInterface* handler;
        int count;
    };
    std::vector<Fired> fired;
    bool requeue;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (Entry& e : mEntries)
            if (e.fired > 0) {
                fired.push_back({e.name, e.handler, e.fired});
                e.fired = 0;
            }
        // A request on a lost channel would never be answered.
        requeue = !mQueued && !mEntries.empty() && !mChannelLost;
    }
    if (requeue && mDatabase->Connected())
        Queue();
    Events self(shared_from_this());
    for (const Fired& f : fired)
        f.handler->ibppEventHandler(self, f.name, f.count);
}

}  // namespace detail

Events EventsFactory(const Database& db)
{
    auto dbImpl = detail::DatabaseOf(db);
    if (!dbImpl)
        detail::ThrowLogic("EventsFactory", "No database given");
    auto ev = std::make_shared<detail::EventsImpl>(dbImpl);
    dbImpl->Attach(ev);
    return Events(ev);
}

}  // namespace IBPP
