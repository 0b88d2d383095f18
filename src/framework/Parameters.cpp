/*
 * Keeps a value with its caption, description, restrictions and limits in shared data that several
 * handles can point to, and tells listeners which fields changed. On existing data, a setter such
 * as SetValue changes a field under the data's lock, gets back a change flag and passes it to
 * Changed, which notifies at once or collects it while an edit bracket is open. Closing the
 * outermost bracket sends the collected flags in one call. A handle is itself a listener of its
 * data, registered by SetData or the first SetValue. Locks are taken handle first, then data, and
 * listeners are called with neither held.
 */
#include "Parameters.h"

#include "CLocaleNumbers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <locale>
#include <sstream>

void ParamChangeListener::OnValueChanged(int) {}

// ---------------------------------------------------------------------------------------------
// ParameterData

std::atomic<int> ParameterData::mNumInstances{0};

ParameterData::ParameterData()
{
    ++mNumInstances;
}

ParameterData::~ParameterData()
{
    --mNumInstances;
}

void ParameterData::AddListener(ParamChangeListener* listener)
{
    ScopedLock lock(mListeners);
    mListeners->push_back(listener);
}

void ParameterData::RemoveListener(ParamChangeListener* listener)
{
    {
        // The list is released before the wait below; BeginCall needs it while holding mCallMutex,
        // so keeping it here would lock in the opposite order.
        ScopedLock lock(mListeners);
        auto it = std::find(mListeners->begin(), mListeners->end(), listener);
        if (it == mListeners->end())
            return;
        mListeners->erase(it);
    }
    // The caller may destroy the listener after this, so calls running on other threads are waited
    // for. The calling thread's own calls are left out: a listener that removes itself inside
    // OnValueChanged would otherwise wait for itself.
    std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mCallMutex);
    mCallDone.wait(lock, [&] {
        return std::none_of(mCalls.begin(), mCalls.end(),
                            [&](const auto& call) { return call.first == listener && call.second != me; });
    });
}

size_t ParameterData::ListenerCount() const
{
    ScopedLock lock(mListeners);
    return mListeners->size();
}

bool ParameterData::BeginCall(ParamChangeListener* listener)
{
    // The check and the entry in mCalls happen under one lock: a removal then either makes the
    // check fail or sees the entry and waits.
    std::lock_guard<std::mutex> calls(mCallMutex);
    ScopedLock lock(mListeners);
    if (std::find(mListeners->begin(), mListeners->end(), listener) == mListeners->end())
        return false; // removed since the snapshot was taken
    mCalls.emplace_back(listener, std::this_thread::get_id());
    return true;
}

void ParameterData::EndCall(ParamChangeListener* listener)
{
    {
        std::lock_guard<std::mutex> calls(mCallMutex);
        auto it = std::find(mCalls.begin(), mCalls.end(), std::make_pair(listener, std::this_thread::get_id()));
        if (it != mCalls.end())
            mCalls.erase(it);
    }
    mCallDone.notify_all();
}

void ParameterData::NotifyListeners(int flags)
{
    if (flags == 0)
        return;
    // A listener may bind or release handles of this value while it runs: walk a snapshot and skip
    // the listeners that left in the meantime.
    std::vector<ParamChangeListener*> snapshot = mListeners.getCopy();
    for (ParamChangeListener* listener : snapshot)
    {
        if (!BeginCall(listener))
            continue;
        try
        {
            listener->OnValueChanged(flags);
        }
        catch (...)
        {
            // Without this, the entry would stay and a later RemoveListener on another thread
            // would wait forever.
            EndCall(listener);
            throw;
        }
        EndCall(listener);
    }
}

void ParameterData::Changed(int flags)
{
    if (flags == 0)
        return;
    {
        // The scope ends before NotifyListeners, since a listener that reads a field takes
        // mFieldMutex again, and std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(mFieldMutex);
        if (mEditDepth > 0)
        {
            mAccumulatedChanges |= flags;
            return;
        }
    }
    NotifyListeners(flags);
}

void ParameterData::BeginEdit()
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    // The outermost bracket replaces the idle mark -1 with 0; flags or-ed into -1 would be lost.
    if (mEditDepth++ == 0)
        mAccumulatedChanges = 0;
}

// Closes one level and returns true only for the outermost, handing over the collected flags. It
// calls no listener, so handles can use it under mHandleMutex and notify after releasing it.
bool ParameterData::CloseBracket(int& flags)
{
    flags = 0;
    std::lock_guard<std::mutex> lock(mFieldMutex);
    if (mEditDepth == 0)
        return false;
    if (--mEditDepth > 0)
        return false;
    flags = mAccumulatedChanges < 0 ? 0 : mAccumulatedChanges;
    mAccumulatedChanges = -1;
    return true;
}

int ParameterData::EndEdit()
{
    int flags = 0;
    if (!CloseBracket(flags))
        return 0;
    NotifyListeners(flags);
    return flags;
}

int ParameterData::Compare(const ParameterData& other) const
{
    if (this == &other)
        return 0;
    // Each side is copied under its own lock, one after the other, so two threads comparing the
    // same pair in opposite order cannot block each other. Old value and limits do not count as
    // differences.
    Fields mine = GetFields();
    Fields theirs = other.GetFields();
    int flags = 0;
    if (mine.value != theirs.value)
        flags |= ParamChangeListener::VALUE;
    if (mine.caption != theirs.caption)
        flags |= ParamChangeListener::CAPTION;
    if (mine.description != theirs.description)
        flags |= ParamChangeListener::DESCRIPTION;
    if (mine.restrictions != theirs.restrictions)
        flags |= ParamChangeListener::RESTRICTION;
    return flags;
}

ParameterData::Fields ParameterData::GetFields() const
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    return mFields;
}

std::string ParameterData::Value() const
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    return mFields.value;
}

std::string ParameterData::OldValue() const
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    return mFields.oldValue;
}

std::string ParameterData::Caption() const
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    return mFields.caption;
}

std::string ParameterData::Description() const
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    return mFields.description;
}

int64_t ParameterData::Restrictions() const
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    return mFields.restrictions;
}

ParameterLimits ParameterData::Limits() const
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    return mFields.limits;
}

void ParameterData::SetLimits(const ParameterLimits& limits)
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    mFields.limits = limits;
}

void ParameterData::SetLimits(const std::string& expression)
{
    try
    {
        ParameterLimits limits(expression); // parsed outside the lock
        SetLimits(limits);
    }
    catch (const std::exception& e)
    {
        std::printf("Error creating limits from string <%s>: %s\n", expression.c_str(), e.what());
    }
}

// Returns 0 both for an equal value and for one the limits refuse; a refused value is dropped, not
// corrected. With ">=1|<=10", "12" leaves the field as it was, although Check would offer "1".
int ParameterData::SetValueIfAllowed(const std::string& value)
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    if (value == mFields.value)
        return 0;
    if (mFields.limits.HasAnyLimits() && !mFields.limits.SatisfiesLimit(value))
        return 0;
    mFields.value = value;
    return ParamChangeListener::VALUE;
}

// Skips the limits and tells no listener; the old value is set as well, so a new parameter does
// not count as modified.
void ParameterData::InitValue(const std::string& value)
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    mFields.value = value;
    mFields.oldValue = value;
}

namespace
{
template <typename T>
int Assign(std::mutex& mutex, T& field, const T& value, int flag)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (field == value)
        return 0;
    field = value;
    return flag;
}
} // namespace

int ParameterData::SetCaption(const std::string& caption)
{
    return Assign(mFieldMutex, mFields.caption, caption, ParamChangeListener::CAPTION);
}

int ParameterData::SetDescription(const std::string& description)
{
    return Assign(mFieldMutex, mFields.description, description, ParamChangeListener::DESCRIPTION);
}

int ParameterData::SetRestrictions(int64_t restrictions)
{
    return Assign(mFieldMutex, mFields.restrictions, restrictions, ParamChangeListener::RESTRICTION);
}

int ParameterData::SyncOldValue()
{
    std::lock_guard<std::mutex> lock(mFieldMutex);
    if (mFields.oldValue == mFields.value)
        return 0;
    mFields.oldValue = mFields.value;
    return ParamChangeListener::OLD_VALUE;
}

// ---------------------------------------------------------------------------------------------
// Parameter

const std::string Parameter::EmptyStr;
const std::string Parameter::GlobalParameterDomain = "GLOBAL";

Parameter::Parameter() = default;

Parameter::Parameter(const std::string& domain) : mDomain(domain) {}

// A copy shares the data instead of duplicating it, so a value set through either handle is seen
// by both. SetData also registers the new handle as a listener; the edit depth and change flags of
// the other handle are not taken over.
Parameter::Parameter(const Parameter& other) : ParamChangeListener(), mDomain(other.GetRawDomain())
{
    SetData(other.Data());
}

Parameter& Parameter::operator=(const Parameter& other)
{
    if (this != &other)
    {
        SetRawDomain(other.GetRawDomain());
        SetData(other.Data());
    }
    return *this;
}

Parameter::~Parameter()
{
    DetachFromData();
}

// Takes data and depth out under the lock, then works without it, since RemoveListener may wait
// for a callback that needs this handle's lock. The handle leaves the list before EndEdit, so it
// is not called while being destroyed.
void Parameter::DetachFromData()
{
    std::shared_ptr<ParameterData> data;
    int depth = 0;
    {
        std::lock_guard<std::mutex> lock(mHandleMutex);
        data.swap(pData);
        depth = mIsInEdit.exchange(0);
    }
    if (!data)
        return;
    data->RemoveListener(this);
    if (depth > 0)
        data->EndEdit(); // the others still hear what was collected
}

std::shared_ptr<ParameterData> Parameter::Data() const
{
    std::lock_guard<std::mutex> lock(mHandleMutex);
    return pData;
}

std::string Parameter::GetRawDomain() const
{
    std::lock_guard<std::mutex> lock(mHandleMutex);
    return mDomain;
}

void Parameter::SetRawDomain(const std::string& domain)
{
    std::lock_guard<std::mutex> lock(mHandleMutex);
    mDomain = domain;
}

bool Parameter::SharesDataWith(const Parameter& other) const
{
    auto mine = Data();
    return mine && mine == other.Data();
}

bool Parameter::IsNull() const
{
    return !Data();
}

void Parameter::RaiseOnData(const std::shared_ptr<ParameterData>& data, int flags)
{
    if (flags == 0)
        return;
    mChangesRelativeToDB |= flags;
    if (data)
        data->Changed(flags);
}

int Parameter::SetData(std::shared_ptr<ParameterData> newData)
{
    std::shared_ptr<ParameterData> oldData;
    bool closedOld = false;
    int oldFlags = 0;
    {
        std::lock_guard<std::mutex> lock(mHandleMutex);
        if (pData == newData)
            return 0;
        oldData = pData;
        if (mIsInEdit > 0)
        {
            // The bracket moves with the handle, so its closing EndEdit closes an open bracket.
            if (oldData)
                closedOld = oldData->CloseBracket(oldFlags);
            if (newData)
                newData->BeginEdit();
        }
        pData = newData;
    }
    // Changes collected on the old data go out while this handle is still in its listener list.
    if (closedOld)
        oldData->NotifyListeners(oldFlags);

    int flags = (!newData || !oldData) ? ALL : oldData->Compare(*newData);
    if (oldData)
        oldData->RemoveListener(this);
    // Added before Changed, so this handle hears about its new data too; inside a bracket the
    // flags wait for EndEdit.
    if (newData)
        newData->AddListener(this);
    mChangesRelativeToDB |= flags;
    if (newData)
        newData->Changed(flags);
    return flags;
}

void Parameter::Clear()
{
    SetData(nullptr);
}

void Parameter::Instantiate()
{
    SetData(std::make_shared<ParameterData>());
}

void Parameter::SetValue(const std::string& value)
{
    if (IsNull())
    {
        // The data is built outside the lock and installed only if the handle is still empty. When
        // another thread was first, the new object is dropped and the value goes through the
        // normal path below, limits included.
        auto fresh = std::make_shared<ParameterData>();
        fresh->InitValue(value);
        bool installed = false;
        {
            std::lock_guard<std::mutex> lock(mHandleMutex);
            if (!pData)
            {
                pData = fresh;
                // BeginEdit on an empty handle only counts, so the data's bracket is opened here
                // to match the later EndEdit.
                if (mIsInEdit > 0)
                    fresh->BeginEdit();
                installed = true;
            }
        }
        if (installed)
        {
            fresh->AddListener(this);
            // The listeners hear the new value twice: once for the data, once for the value.
            RaiseOnData(fresh, ALL);
            RaiseOnData(fresh, ALL);
            return;
        }
    }
    auto data = Data();
    if (data)
        RaiseOnData(data, data->SetValueIfAllowed(value));
}

std::string Parameter::Value() const
{
    auto data = Data();
    return data ? data->Value() : EmptyStr;
}

int64_t Parameter::AsInteger(int64_t onError) const
{
    std::string value = Value();
    if (value.empty())
        return onError;
    std::istringstream stream(value);
    stream.imbue(std::locale::classic());
    long long number = 0;
    // onError is for an empty value only: "abc" or a number out of range gives 0, and "12abc"
    // gives 12.
    if (!(stream >> number))
        return 0;
    return number;
}

double Parameter::AsFloat(double onError) const
{
    std::string value = Value();
    if (value.empty())
        return onError;
    size_t used = 0;
    bool outOfRange = false;
    // Reads in float precision and then widens, so "0.1" comes back as about 0.100000001. Trailing
    // text is ignored; a failed or out-of-range reading gives onError.
    float number = clocale::StringToFloat(value, &used, &outOfRange);
    if (used == 0 || outOfRange)
        return onError;
    return number;
}

bool Parameter::IsInteger() const
{
    std::string value = Value();
    if (value.empty())
        return true;
    char* end = nullptr;
    std::strtoll(value.c_str(), &end, 10);
    return end != value.c_str() && *end == '\0';
}

bool Parameter::IsDouble() const
{
    std::string value = Value();
    if (value.empty())
        return true;
    size_t used = 0;
    clocale::StringToDouble(value, &used);
    // The whole text must be used: "1,5" stops after one character and is no double, while "1e3"
    // is one.
    return used > 0 && used == value.size();
}

std::string Parameter::Caption() const
{
    auto data = Data();
    return data ? data->Caption() : EmptyStr;
}

std::string Parameter::Description() const
{
    auto data = Data();
    return data ? data->Description() : EmptyStr;
}

std::string Parameter::OldValue() const
{
    auto data = Data();
    return data ? data->OldValue() : EmptyStr;
}

int64_t Parameter::Restrictions() const
{
    auto data = Data();
    return data ? data->Restrictions() : 0;
}

ParameterLimits Parameter::Limits() const
{
    auto data = Data();
    return data ? data->Limits() : ParameterLimits();
}

ParameterDomain Parameter::ClassifyDomain(const std::string& domainText, const std::string& myClientID)
{
    // The order decides: a client ID with an underscore must match before the underscore test, or
    // the own domain would be PARAM_OTHER.
    if (domainText == GlobalParameterDomain)
        return PARAM_GLOBAL;
    if (domainText == myClientID)
        return PARAM_MINE;
    if (domainText.empty())
        return PARAM_CACHE;
    if (domainText.find('_') != std::string::npos)
        return PARAM_OTHER;
    return PARAM_GROUP;
}

ParameterDomain Parameter::Domain(const std::string& myClientID) const
{
    return ClassifyDomain(GetRawDomain(), myClientID);
}

void Parameter::SetCaption(const std::string& caption)
{
    auto data = Data();
    if (data)
        RaiseOnData(data, data->SetCaption(caption));
}

void Parameter::SetDescription(const std::string& description)
{
    auto data = Data();
    if (data)
        RaiseOnData(data, data->SetDescription(description));
}

void Parameter::SetRestrictions(int64_t restrictions)
{
    auto data = Data();
    if (data)
        RaiseOnData(data, data->SetRestrictions(restrictions));
}

// No flag is raised and the present value is not checked again.
void Parameter::SetLimits(const std::string& expression)
{
    auto data = Data();
    if (data)
        data->SetLimits(expression);
}

bool Parameter::IsValueOK(const std::string& value) const
{
    auto data = Data();
    if (!data)
        return true;
    ParameterLimits limits = data->Limits();
    return !limits.HasAnyLimits() || limits.SatisfiesLimit(value);
}

bool Parameter::Modified() const
{
    auto data = Data();
    if (!data)
        return false;
    // One copy of the fields keeps the two texts from the same moment; separate getters could
    // straddle a change.
    ParameterData::Fields fields = data->GetFields();
    return fields.oldValue != fields.value;
}

void Parameter::UpdateOldValue()
{
    auto data = Data();
    if (data)
    {
        int flags = data->SyncOldValue();
        if (flags)
            data->Changed(flags);
    }
    mChangesRelativeToDB = 0;
}

void Parameter::Reset()
{
    if (auto data = Data())
        SetValue(data->OldValue());
    // Comes last because SetValue records its own change in these flags.
    mChangesRelativeToDB = 0;
}

// Nested calls count on the handle; the data gets a bracket for the first one only, so several
// handles can each hold one.
void Parameter::BeginEdit()
{
    std::lock_guard<std::mutex> lock(mHandleMutex);
    if (mIsInEdit++ == 0 && pData)
        pData->BeginEdit();
}

int Parameter::EndEdit()
{
    std::shared_ptr<ParameterData> data;
    int flags = 0;
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(mHandleMutex);
        if (mIsInEdit <= 0)
        {
            mIsInEdit = 0;
            return 0;
        }
        if (--mIsInEdit > 0 || !pData)
            return 0;
        data = pData;
        // When another handle still has a bracket open, this returns false; the flags stay in the
        // data and go out when the last bracket closes.
        closed = data->CloseBracket(flags);
    }
    if (!closed)
        return 0;
    mChangesRelativeToDB |= flags;
    data->NotifyListeners(flags);
    return flags;
}

int Parameter::StealFrom(const Parameter& other)
{
    return SetData(other.Data());
}

int Parameter::CopyFrom(const Parameter& other)
{
    std::shared_ptr<ParameterData> source = other.Data();
    ParameterData::Fields fields;
    if (source)
        fields = source->GetFields();
    // One bracket turns the setters below into a single notification.
    BeginEdit();
    // Goes first because on an empty handle it creates the data; the setters after it do nothing
    // without data.
    SetValue(fields.value);
    SetDescription(fields.description);
    SetCaption(fields.caption);
    SetRestrictions(fields.restrictions);
    if (auto data = Data())
        data->SetLimits(fields.limits);
    return EndEdit();
}
