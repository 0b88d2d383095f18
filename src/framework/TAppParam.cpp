/*
 * Implements a named setting that holds a value in a domain, can show another parameter's value
 * through a binding, and tells listeners about changes. Values come from and go to storage through
 * the parameter manager, whose absence is tolerated throughout. Changes arrive in OnValueChanged,
 * which raises the manager's actions first and then runs the listeners in priority order. The
 * listener list has its own mutex, which is released before a listener is called.
 */
#include "TAppParam.h"

#include "CaughtExceptions.h"
#include "CLocaleNumbers.h"
#include "TLogManager.h"
#include "TParamMan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kivra_sdl2
{
namespace
{
// The shared null parameter. The pointer is a constant, so it is valid during every other file's
// static initialisation.
TAppParam VoidParam("NULL", std::string());

// Empty while there is no manager, so a parameter can be constructed before one exists.
std::string OwnClientID()
{
    TParamMan* manager = GetParamManager();
    return manager ? manager->ParamClientID() : std::string();
}
} // namespace

// Recognised by address, not by name: SetValue, Update and Delete return at once on it, and Save
// throws because IsNull is true. One shared object therefore never picks up a value through them.
TAppParam* const pVoidParam = &VoidParam;

TAppParam::TAppParam(const std::string& name, const Parameter& data)
    : Parameter(data), mName(name), bParamChangedAction(TParamMan::IsParameterThatTriggersAction(name))
{
}

TAppParam::TAppParam(const std::string& name, const std::string& domain)
    : Parameter(domain), mName(name), bParamChangedAction(TParamMan::IsParameterThatTriggersAction(name))
{
}

TAppParam::TAppParam(const std::string& name, ParameterDomain domain)
    : Parameter(GetAddressOf(domain, OwnClientID())), mName(name),
      bParamChangedAction(TParamMan::IsParameterThatTriggersAction(name))
{
}

TAppParam::~TAppParam()
{
    // Leave the value first: from here on no other thread calls this object's OnValueChanged.
    DetachFromData();
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        mListeners.clear();
    }
    pBoundTo = nullptr;
}

bool TAppParam::IsNull() const
{
    return this == pVoidParam || Parameter::IsNull();
}

void TAppParam::SetValue(const std::string& value)
{
    if (this == pVoidParam)
        return;
    // An equal value is dropped before any change is made. A null parameter skips this test, so
    // setting it goes through even when the texts match.
    if (!Parameter::IsNull() && Value() == value)
        return;
    Lock();
    Parameter::SetValue(value);
    Unlock();
}

void TAppParam::SetValue(long value)
{
    SetValue(std::to_string(value));
}

void TAppParam::SetValue(double value)
{
    SetValue(clocale::FixedSix(value));
}

int64_t TAppParam::AsIntegerWithin(int64_t min, int64_t max, int64_t fallback, int64_t onError) const
{
    // The onError result goes through the same range check, so an onError outside min..max ends in
    // the fallback.
    const int64_t value = AsInteger(onError);
    // A number too large for 64 bits reads as 0: it is out of bounds all the same.
    errno = 0;
    std::strtoll(Value().c_str(), nullptr, 10);
    const bool tooLarge = errno == ERANGE;
    if (!tooLarge && value >= min && value <= max)
        return value;
    logman::WriteLog(4, 0, "Setting %s = \"%s\" is outside %lld..%lld, using %lld", mName.c_str(),
                     TParamMan::PrintableValue(mName, Value()).c_str(), static_cast<long long>(min),
                     static_cast<long long>(max), static_cast<long long>(fallback));
    return fallback;
}

void TAppParam::Save(int saveMode)
{
    // Both throws carry a string literal, so a handler has to catch const char*; one for
    // std::exception does not match.
    if (bReadOnly)
        throw "Parameter is read only!";
    if (IsNull())
        throw "Cannot save null parameter!";
    if (TParamMan* manager = GetParamManager())
        manager->OnStoreValue(this, saveMode);
    // Reached only when storing did not throw, so a failed store leaves the old value as it was.
    UpdateOldValue();
}

void TAppParam::Update()
{
    TParamMan* manager = GetParamManager();
    if (!manager || this == pVoidParam)
        return;
    Parameter answer;
    // An exception is reported and turned into a null answer, so a failing storage and a missing
    // value take the same way out below.
    try
    {
        answer = manager->OnRequestValue(GetRawDomain(), mName);
    }
    catch (...)
    {
        MyUtils::ReportCaught("PARAM: reading a stored value on refresh", mName);
        answer = Parameter();
    }
    if (answer.IsNull())
    {
        // A storage hiccup during a refresh must not wipe a setting.
        logman::WriteLog(4, 0, "PARAM: No stored value for '%s' of '%s' on refresh; the current value stays",
                         mName.c_str(), GetRawDomain().c_str());
        return;
    }
    BeginEdit();
    Load(answer);
    UpdateOldValue();
    if (EndEdit() == 0)
        TriggerListener(0, 0); // a refresh always reaches the listeners once
}

void TAppParam::Delete()
{
    if (this == pVoidParam)
        return;
    if (TParamMan* manager = GetParamManager())
        manager->OnDeleteValue(this);
    Clear();
}

int TAppParam::Load(const Parameter& p)
{
    Lock();
    // The comparison uses the domain at the end of the binding chain, not this object's own, to
    // choose between copying the value and taking over the other's data.
    int flags = p.GetRawDomain() == GetSourceRawDomain() ? CopyFrom(p) : StealFrom(p);
    Unlock();
    return flags;
}

void TAppParam::Bind(const TAppParam* other)
{
    if (!other || other->IsNull() || other == this)
        return;
    // Both tests are needed: the pointer alone does not show that the data is still the shared
    // one.
    if (pBoundTo.load() == other && SharesDataWith(*other))
        return; // already showing its value
    Lock();
    // The old binding goes first because Unbind also clears the value; after StealFrom it would
    // clear what was just taken over.
    Unbind();
    StealFrom(*other);
    pBoundTo = other;
    Unlock();
}

void TAppParam::Unbind()
{
    // The exchange lets only one of several concurrent callers see the old binding and clear. An
    // unbound parameter keeps its value.
    if (pBoundTo.exchange(nullptr) != nullptr)
        Clear();
}

void TAppParam::ReleaseBinding()
{
    // Unlike Unbind, this drops only the link and does not clear the value.
    pBoundTo = nullptr;
}

ParameterDomain TAppParam::GetSourceDomain(const std::string& clientID) const
{
    return ClassifyDomain(GetSourceRawDomain(), clientID);
}

std::string TAppParam::GetSourceRawDomain() const
{
    // Follows the bindings to their end; the hop limit guards against a circle.
    const TAppParam* source = this;
    for (int hops = 0; hops < 64; ++hops)
    {
        const TAppParam* next = source->pBoundTo.load();
        if (!next)
            break;
        source = next;
    }
    return source->GetRawDomain();
}

uint32_t TAppParam::AddConsumingListener(const ParamChangeConsumer& consumer, int32_t priority)
{
    uint32_t id = ++mLastListenerID;
    std::lock_guard<std::mutex> lock(mListenerMutex);
    // Finds the first entry of lower priority, which keeps the list in descending order and equal
    // priorities in order of adding. With 10, 5, 5 in the list, a new 7 goes after the 10 and a
    // new 5 at the end.
    auto position = std::find_if(mListeners.begin(), mListeners.end(),
                                 [priority](const ListenerStruct& l) { return l.Priority < priority; });
    mListeners.insert(position, ListenerStruct{consumer, id, priority});
    return id;
}

uint32_t TAppParam::AddListener(const ParamChangeListener& listener, int32_t priority)
{
    // The wrapper always answers false, so a plain listener cannot stop those after it.
    return AddConsumingListener(
        [listener](TAppParam* param, int flags) {
            if (listener)
                listener(param, flags);
            return false;
        },
        priority);
}

void TAppParam::RemoveListener(uint32_t id)
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    auto it = std::find_if(mListeners.begin(), mListeners.end(), [id](const ListenerStruct& l) { return l.ID == id; });
    if (it != mListeners.end())
        mListeners.erase(it);
}

size_t TAppParam::ListenerCount() const
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    return mListeners.size();
}

void TAppParam::TriggerListener(uint32_t id, int flags)
{
    // Listeners run without the list's lock, so they may add or remove listeners.
    std::vector<ListenerStruct> listeners;
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        // The pass works on this copy: a listener removed meanwhile by another one is still called
        // this time, and one added is first called on the next trigger.
        listeners = mListeners;
    }
    for (const ListenerStruct& entry : listeners)
    {
        if (id != 0 && entry.ID != id)
            continue;
        // An id of 0 addresses the whole list until an entry returns true; any other id runs just
        // that entry and ends the loop.
        bool consumed = entry.Listener && entry.Listener(this, flags);
        if (id != 0 || consumed)
            break;
    }
}

void TAppParam::AddListenersOf(const TAppParam& other)
{
    // Copying first means the two list mutexes are never held together, which also keeps a call
    // with this object itself from locking its mutex twice.
    std::vector<ListenerStruct> listeners;
    {
        std::lock_guard<std::mutex> lock(other.mListenerMutex);
        listeners = other.mListeners;
    }
    for (const ListenerStruct& entry : listeners)
    {
        ParamChangeConsumer consumer = entry.Listener;
        // The copied consumer's result is discarded, so here it no longer ends the pass. It keeps
        // its priority but gets a new id.
        AddListener([consumer](TAppParam* param, int flags) {
            if (consumer)
                consumer(param, flags);
        },
                    entry.Priority);
    }
}

std::string TAppParam::GetAddressOf(ParameterDomain domain, const std::string& clientID)
{
    switch (domain)
    {
    case PARAM_CACHE:
    case PARAM_MINE:
    case PARAM_OTHER:
        return clientID;
    case PARAM_GLOBAL:
        return GlobalParameterDomain;
    case PARAM_GROUP:
        return TParamMan::GroupDomainOf(clientID, OwnClientID());
    }
    // Reached only for a value outside the listed cases.
    return std::string();
}

void TAppParam::OnValueChanged(int changeFlag)
{
    TParamMan* manager = GetParamManager();
    // ALL marks a parameter that just got its value (created, loaded or bound), not a stored
    // value that changed.
    bool storedValueChanged = (changeFlag & OLD_VALUE) != 0 && changeFlag != ALL;
    // A bound parameter raises no action for a change, while the reboot check below applies to it
    // as well.
    if (manager && bParamChangedAction && storedValueChanged && !IsBound())
        manager->RaiseAction("DBParameterChanged", this);
    if (manager && storedValueChanged && manager->IsRebootParam(mName))
        manager->OnRebootRequired();
    // Listeners hear of every change, including the ALL case and without a manager, and only after
    // the manager has been told.
    TriggerListener(0, changeFlag);
}
} // namespace kivra_sdl2
