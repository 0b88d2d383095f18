#pragma once
// Configuration values: the shared value state ParameterData, the handle Parameter that reads and
// changes it, and the change-listener interface. Every value is text; the typed readers parse it
// on each call.
//
// Threads: the main thread, the draw thread and the database worker all read and write values.
// The value fields of a ParameterData are guarded by its own mutex and read as copies; listeners
// are never called while that mutex (or the listener-list lock) is held.

#include "ParameterLimits.h"
#include "ThreadSafeProperty.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Domains a value can belong to; a read mask combines several. Compared by their numeric order.
enum ParameterDomain
{
    PARAM_CACHE = 1,
    PARAM_GLOBAL = 2,
    PARAM_GROUP = 4,
    PARAM_MINE = 8,
    PARAM_OTHER = 16
};

// Restriction bits, kept in a signed 64-bit mask; they come with each value from storage.
enum ParameterRestrictions : int64_t
{
    RESTRICTION_NONE = 0,
    RESTRICTION_UNEDITABLE = 1,
    RESTRICTION_RAM_CLEAR = 2,
    RESTRICTION_LOGIC_DOOR = 4,
    RESTRICTION_HIDDEN = 1024,
    RESTRICTION_ALL = 1031
};

class ParamChangeListener
{
public:
    enum ParameterProperty
    {
        NONE = 0,
        VALUE = 1,
        CAPTION = 2,
        DESCRIPTION = 4,
        RESTRICTION = 8,
        OLD_VALUE = 16,
        ALL = 31
    };

    // Called with the flags of one change or of one closed edit bracket; never with 0.
    virtual void OnValueChanged(int changeFlag);
    virtual ~ParamChangeListener() = default;
};

// The state that all handles of one value share.
class ParameterData
{
public:
    // A consistent copy of the value fields.
    struct Fields
    {
        std::string value;
        std::string oldValue;
        std::string caption;
        std::string description;
        int64_t restrictions = 0;
        ParameterLimits limits;
    };

    ParameterData();
    ParameterData(const ParameterData&) = delete;
    ParameterData& operator=(const ParameterData&) = delete;
    virtual ~ParameterData();

    void AddListener(ParamChangeListener* listener);
    // Removes the first equal pointer. When another thread is calling that listener right now,
    // waits until the call has returned, so the caller may destroy it afterwards.
    void RemoveListener(ParamChangeListener* listener);
    size_t ListenerCount() const;

    // Notifies every listener (outside every lock of this object), or collects the flags while an
    // edit bracket is open. 0 does nothing.
    void Changed(int flags);
    // Edit brackets nest, also across threads: the flags raised meanwhile are delivered once, when
    // the last open bracket closes.
    void BeginEdit();
    // Returns the collected flags when this closed the last open bracket, else 0.
    int EndEdit();
    // The two halves of EndEdit: close one bracket (true with the flags when it was the last one),
    // then notify outside any lock.
    bool CloseBracket(int& flags);
    void NotifyListeners(int flags);

    // VALUE, CAPTION, DESCRIPTION and RESTRICTION for the fields that differ.
    int Compare(const ParameterData& other) const;

    Fields GetFields() const;
    std::string Value() const;
    std::string OldValue() const;
    std::string Caption() const;
    std::string Description() const;
    int64_t Restrictions() const;
    ParameterLimits Limits() const;
    void SetLimits(const ParameterLimits& limits);
    void SetLimits(const std::string& expression);

    // Each setter changes its field under the lock and returns the flag to raise (0 when the field
    // already held the text). They raise nothing themselves.
    int SetValueIfAllowed(const std::string& value); // refused when the limits correct it
    void InitValue(const std::string& value);        // value and old value, no check
    int SetCaption(const std::string& caption);
    int SetDescription(const std::string& description);
    int SetRestrictions(int64_t restrictions);
    int SyncOldValue(); // old value := value; OLD_VALUE when they differed

    static int GetNumInstances() { return mNumInstances.load(); }

private:
    bool BeginCall(ParamChangeListener* listener);
    void EndCall(ParamChangeListener* listener);

    ThreadSafeProperty<std::vector<ParamChangeListener*>> mListeners;
    // Listener calls in progress, so RemoveListener can wait for them.
    std::mutex mCallMutex;
    std::condition_variable mCallDone;
    std::vector<std::pair<ParamChangeListener*, std::thread::id>> mCalls;

    mutable std::mutex mFieldMutex;
    int mEditDepth = 0;
    int mAccumulatedChanges = -1; // -1 while no bracket is open
    Fields mFields;

    static std::atomic<int> mNumInstances;
};

// A handle on a value. Handles that share one ParameterData show the same value; a handle without
// data is a null parameter.
class Parameter : public ParamChangeListener
{
public:
    static const std::string EmptyStr;
    static const std::string GlobalParameterDomain; // "GLOBAL"

    Parameter();
    explicit Parameter(const std::string& domain);
    // Shares the other's value and takes its domain text. An edit bracket is not inherited.
    Parameter(const Parameter& other);
    Parameter& operator=(const Parameter& other);
    ~Parameter() override;

    virtual bool IsNull() const;
    virtual void SetValue(const std::string& value);

    std::string Value() const;
    std::string AsString() const { return Value(); }
    // The value read as a decimal whole number: onError for an empty value, 0 when unreadable.
    int64_t AsInteger(int64_t onError = 0) const;
    // The value read as a float: onError when empty, unreadable or out of range.
    double AsFloat(double onError = 0.0) const;
    bool IsInteger() const;
    bool IsDouble() const;
    std::string Caption() const;
    std::string Description() const;
    std::string OldValue() const;
    int64_t Restrictions() const;
    int64_t IsRestricted(int64_t mask) const { return Restrictions() & mask; }
    ParameterLimits Limits() const;

    // The domain of this handle's domain text as seen by the client myClientID.
    ParameterDomain Domain(const std::string& myClientID) const;
    static ParameterDomain ClassifyDomain(const std::string& domainText, const std::string& myClientID);
    std::string GetRawDomain() const;

    void SetCaption(const std::string& caption);
    void SetDescription(const std::string& description);
    void SetRestrictions(int64_t restrictions);
    void SetLimits(const std::string& expression);
    bool IsValueOK(const std::string& value) const;

    bool Modified() const;
    void UpdateOldValue();
    void Reset();
    int Changes() const { return mChangesRelativeToDB.load(); }

    void BeginEdit();
    int EndEdit();

    int StealFrom(const Parameter& other);
    int CopyFrom(const Parameter& other);
    void Instantiate();

    // Whether two handles share one value.
    bool SharesDataWith(const Parameter& other) const;

protected:
    void Clear();
    int SetData(std::shared_ptr<ParameterData> newData);
    std::shared_ptr<ParameterData> Data() const;
    void SetRawDomain(const std::string& domain);
    // Leaves the data's listener list (waiting for a call to this handle in progress on another
    // thread) and closes an edit bracket left open. A derived class calls it first in its
    // destructor, before its own members go.
    void DetachFromData();
    void RaiseOnData(const std::shared_ptr<ParameterData>& data, int flags);

private:
    mutable std::mutex mHandleMutex; // guards mDomain and pData
    std::string mDomain;
    std::shared_ptr<ParameterData> pData;
    std::atomic<int> mIsInEdit{0};
    std::atomic<int> mChangesRelativeToDB{0};
};
