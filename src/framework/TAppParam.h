#pragma once
// A named configuration parameter as the application sees it: a value handle with a name, change
// listeners ordered by priority, an optional binding to another parameter whose value it shares,
// and load, save, refresh and delete through the parameter manager's storage hooks.
//
// The parameter manager creates, caches, owns and deletes every TAppParam; callers keep the
// pointers it returns and never delete them. A failed lookup returns pVoidParam, never null.

#include "Parameters.h"
#include "ThreadSafeProperty.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace kivra_sdl2
{
class TParamMan;

class TAppParam : public Parameter, public ILockable
{
public:
    // true: the listener consumed the change, the ones after it are not called.
    using ParamChangeConsumer = std::function<bool(TAppParam*, int)>;
    using ParamChangeListener = std::function<void(TAppParam*, int)>;

    struct ListenerStruct
    {
        ParamChangeConsumer Listener;
        uint32_t ID = 0;
        int32_t Priority = 0;
    };

    // Bits passed to Save (the store hook interprets them).
    enum ParamSaveMode
    {
        FOLLOW_QUIETSAVE_RULE = 0,
        LOG_CHANGE = 1,
        DONT_LOG_CHANGE = 2,
        SYNC = 4
    };

    TAppParam(const std::string& name, const Parameter& data);
    TAppParam(const std::string& name, const std::string& domain);
    // The domain text is the address of domain for the application's own client identifier.
    TAppParam(const std::string& name, ParameterDomain domain);
    TAppParam(const TAppParam&) = delete;
    TAppParam& operator=(const TAppParam&) = delete;
    ~TAppParam() override;

    const std::string& Name() const { return mName; }
    bool ReadOnly() const { return bReadOnly; }
    void SetReadOnly(bool readOnly) { bReadOnly = readOnly; }

    bool IsNull() const override;
    // Nothing happens when the text is already the value; the shared null parameter never takes one.
    void SetValue(const std::string& value) override;
    void SetValue(const char* value) { SetValue(std::string(value ? value : "")); }
    void SetValue(long value);
    void SetValue(double value); // fixed notation, six decimal places
    template <typename T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                               !std::is_same<T, long>::value,
                                           int> = 0>
    void SetValue(T value)
    {
        SetValue(static_cast<long>(value));
    }

    // AsInteger(onError) when it lies within [min, max]; otherwise (also for a number too large for 64
    // bits) the fallback, and a log line with the value and the bounds. For every setting that sizes a
    // text, a buffer, a loop or a picture.
    int64_t AsIntegerWithin(int64_t min, int64_t max, int64_t fallback, int64_t onError = 0) const;

    // Throws "Parameter is read only!" or "Cannot save null parameter!" (as character strings);
    // otherwise hands the parameter to the store hook and marks the value as stored.
    void Save(int saveMode = FOLLOW_QUIETSAVE_RULE);
    // Reads the value again from storage. A refresh that finds nothing keeps the current value.
    void Update();
    // Deletes the stored value and drops the data: the parameter becomes null.
    void Delete();
    // Takes the value of p: copied into the own data when p comes from the same domain, otherwise
    // the parameter switches to p's data. Returns the change flags.
    int Load(const Parameter& p);

    void SetPreferedSaveLocation(ParameterDomain domain) { mPreferedSaveLocation = domain; }
    ParameterDomain GetPreferedSaveLocation() const { return mPreferedSaveLocation; }
    void SetSaveForAllLocation(ParameterDomain domain) { mSaveForAllLocation = domain; }
    ParameterDomain GetSaveForAllLocation() const { return mSaveForAllLocation; }

    // Shares other's value from now on; binding to a null parameter does nothing.
    void Bind(const TAppParam* other);
    bool IsBound() const { return pBoundTo.load() != nullptr; }
    const TAppParam* BoundTo() const { return pBoundTo.load(); }
    // Drops the data and forgets the binding: the parameter becomes null.
    void Unbind();
    // Forgets the binding but keeps showing the last value (used when the bound-to parameter goes).
    void ReleaseBinding();
    ParameterDomain GetSourceDomain(const std::string& clientID) const;
    std::string GetSourceRawDomain() const;

    uint32_t AddConsumingListener(const ParamChangeConsumer& consumer, int32_t priority = 0);
    uint32_t AddListener(const ParamChangeListener& listener, int32_t priority = 0);
    void RemoveListener(uint32_t id);
    // id 0: every listener in order until one consumes the change; any other id: only that one.
    void TriggerListener(uint32_t id, int flags);
    void AddListenersOf(const TAppParam& other);
    size_t ListenerCount() const;

    // The address of a domain for a client identifier.
    static std::string GetAddressOf(ParameterDomain domain, const std::string& clientID);
    static std::string GetAddressOf(int domain, const std::string& clientID)
    {
        return GetAddressOf(static_cast<ParameterDomain>(domain), clientID);
    }

    // Whether Save records the change quietly when the save mode leaves it to the parameter.
    std::atomic<bool> QuietSave{false};

    // Raises "DBParameterChanged" when asked to, tells the manager about a changed reboot
    // parameter, then calls the listeners.
    void OnValueChanged(int changeFlag) override;

private:
    friend class TParamMan;
    // The manager renames the domain when the client identifier changes.
    void MoveToDomain(const std::string& domain) { SetRawDomain(domain); }

    const std::string mName;
    std::atomic<ParameterDomain> mPreferedSaveLocation{PARAM_CACHE};
    std::atomic<ParameterDomain> mSaveForAllLocation{PARAM_GROUP};
    mutable std::mutex mListenerMutex;
    std::vector<ListenerStruct> mListeners;
    std::atomic<bool> bReadOnly{false};
    const bool bParamChangedAction;
    std::atomic<const TAppParam*> pBoundTo{nullptr};
    std::atomic<uint32_t> mLastListenerID{0};
};

// The shared null parameter: every failed lookup returns it. Never in a manager's cache.
extern TAppParam* const pVoidParam;
} // namespace kivra_sdl2
