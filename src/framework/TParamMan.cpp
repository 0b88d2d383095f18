/*
 * Resolves named parameters through a sorted in-memory cache in front of overridable storage
 * hooks. A lookup tries the cache from the client's own address outwards. On a miss, or when the
 * mask lacks the cache bit, it asks storage without taking the list lock, loads the answer at its
 * own address and binds more specific entries to it. Setting a value edits the entry under the
 * list lock and, unless it is cache only, queues the pointer until Poll hands the batch to
 * OnStoreValues. The cache owns its parameters, while the queue and the callers only borrow them,
 * so dropping an entry ends every pointer to it.
 */
#include "TParamMan.h"

#include "Algorithms.h"
#include "CaughtExceptions.h"
#include "MyUtilsText.h"
#include "TActionMan.h"
#include "TLogManager.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kivra_sdl2
{
namespace
{
// Claimed by the first manager constructed. The destructor clears it only if it still names the
// manager being destroyed.
std::atomic<TParamMan*> gParamManager{nullptr};

// Set while GetOrSetExactParam looks a name up on this thread: a miss is expected then.
thread_local int tInGetOrSet = 0;

// Lets FindExact search by text without building a TAppParam for the comparison.
struct CacheKey
{
    std::string Name;
    std::string Domain;
};

// The sign places the element relative to the key: element "Alpha" against key "Beta" is negative.
// It must agree with SortsBefore, or the binary search misses entries that are in the list.
int CompareWithKey(const CacheKey& key, TAppParam* const& element)
{
    int byName = element->Name().compare(key.Name);
    if (byName != 0)
        return byName;
    return element->GetRawDomain().compare(key.Domain);
}

// Name first, then address, so the entries of one name lie side by side. For equal keys it is
// false both ways, which UpdateClientID uses to find duplicates.
bool SortsBefore(TAppParam* const& a, TAppParam* const& b)
{
    int byName = a->Name().compare(b->Name());
    if (byName != 0)
        return byName < 0;
    return a->GetRawDomain() < b->GetRawDomain();
}

// One mutex serves both name sets. Like the sets it is built on first use, so static initialisers
// elsewhere can already register names.
std::mutex& NameSetsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& MaskedNames()
{
    static std::set<std::string> names{"DBUser", "DBPass"};
    return names;
}

std::set<std::string>& ParametersThatTriggerAction()
{
    static std::set<std::string> names;
    return names;
}

// Ordered from least to most specific (1, 2, 4, 8). BindMoreSpecificEntries depends on this order
// to bind each entry to the one before it.
const int kDomainBits[] = {PARAM_CACHE, PARAM_GLOBAL, PARAM_GROUP, PARAM_MINE};

// Whether the stored answer is a value of one of the read domains asked for.
bool AnswerFitsMask(const Parameter& answer, const std::string& clientIP, int mask)
{
    // Storage may answer from another domain than the address it was asked for. With the mask 6
    // (group or global), an own-domain answer is refused because 8 & 6 is 0.
    const ParameterDomain answered = answer.Domain(clientIP);
    return !answer.IsNull() && answered != PARAM_CACHE && (answered & mask);
}

void ReportMissing(const std::string& name, const std::string& requestAddress)
{
    // The counter is per thread, so a GetOrSetExactParam running elsewhere does not silence this
    // thread's report.
    if (tInGetOrSet == 0)
        std::printf("PARAM: No parameter named '%s' for ID '%s' exists!\n", name.c_str(), requestAddress.c_str());
}
} // namespace

int highestOrderBit(int mask)
{
    // Besides giving 0 for 0, this keeps negative masks out of the loop: shifting them right would
    // settle at -1 and never end.
    if (mask <= 0)
        return 0;
    // For 14 the mask shrinks to 7, 3 and 1 while the bit grows to 2, 4 and 8, so the result is 8.
    int bit = 1;
    while (mask >>= 1)
        bit <<= 1;
    return bit;
}

int lowestOrderBit(int mask)
{
    // Negation keeps the lowest set bit and inverts everything above it: 12 & -12 is 4.
    return mask & -mask;
}

TParamMan* GetParamManager()
{
    return gParamManager.load();
}

void SetParamManager(TParamMan* manager)
{
    // Replaces whatever manager is registered, unlike the constructor, and does not delete the
    // previous one.
    gParamManager.store(manager);
}

TParamMan::TParamMan()
{
    // The exchange succeeds only while no manager is registered, so a second manager leaves the
    // first in place.
    TParamMan* none = nullptr;
    gParamManager.compare_exchange_strong(none, this);
}

TParamMan::~TParamMan()
{
    // A local copy is needed because a failed exchange writes the registered pointer into its
    // expected argument.
    TParamMan* self = this;
    gParamManager.compare_exchange_strong(self, nullptr);
    {
        // The queue goes first, as its pointers refer to parameters that are deleted below.
        std::lock_guard<std::mutex> lock(mStoreListMutex);
        ToStore.clear();
    }
    // The list is emptied under the lock and the parameters are deleted after it is released, so
    // their destructors run without it.
    ParamPtrList doomed;
    {
        std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
        doomed.swap(ParamList);
    }
    // No parameter may follow a binding into one that is already gone.
    for (TAppParam* param : doomed)
        param->ReleaseBinding();
    for (TAppParam* param : doomed)
        delete param;
}

// ---------------------------------------------------------------------------------------------
// Cache

TParamMan::Iterator TParamMan::FindExact(const std::string& address, const std::string& name)
{
    // Works only while ParamList keeps the SortsBefore order. The caller holds the list lock for
    // as long as it uses the iterator.
    return ::binary_search<TAppParam*, CacheKey>(ParamList, CacheKey{name, address}, CompareWithKey);
}

TParamMan::Iterator TParamMan::GetExactParamIteratorFromCache(const std::string& address, const std::string& name,
                                                               int mask, bool create)
{
    // The cache bit names no address of its own, so a mask of just that bit means the own address.
    if (mask == PARAM_CACHE)
        mask = PARAM_MINE;
    Iterator found = ParamList.end();
    if (mask & PARAM_MINE)
        found = FindExact(address, name);
    // The nested call passes the group's address with PARAM_MINE, which makes it an exact match at
    // that address.
    if (found == ParamList.end() && (mask & PARAM_GROUP))
        found = GetExactParamIteratorFromCache(TAppParam::GetAddressOf(PARAM_GROUP, address), name, PARAM_MINE,
                                               create);
    if (found == ParamList.end() && (mask & PARAM_GLOBAL))
        return GetExactParamIteratorFromCache(GetGlobalDomain(), name, PARAM_MINE, create);
    if (found == ParamList.end() || !create)
        return found;

    // With the mask 12 and a hit at the group, the most specific bit is 8, so an own entry is
    // created and bound to the group's.
    std::string target = TAppParam::GetAddressOf(highestOrderBit(mask), address);
    if ((*found)->GetRawDomain() == target)
        return found;
    // An entry at the most specific address, showing the value found further out.
    auto* bound = new TAppParam(name, target);
    bound->Bind(*found);
    // Inserting into a std::list leaves `found` valid, so it can still be returned when the new
    // entry is refused.
    Iterator added = AddParamToCache(bound);
    if (added != ParamList.end())
        return added;
    delete bound;
    return found;
}

TParamMan::Iterator TParamMan::AddParamToCache(TAppParam* pParam)
{
    // On success the cache owns the parameter. Whenever the list end comes back, ownership stays
    // with the caller, who has to delete it.
    if (!pParam || pParam == pVoidParam)
        return ParamList.end();
    if (pParam->Domain(ParamClientID()) == PARAM_CACHE)
    {
        std::printf("application::Parameter \"%s\" domain cannot be CACHE.\n", pParam->Name().c_str());
        return ParamList.end();
    }
    // The mutex is recursive because callers such as SetExactParam and AddOrUseCached already hold
    // it here.
    std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
    std::string domain = pParam->GetRawDomain();
    if (FindExact(domain, pParam->Name()) != ParamList.end())
    {
        std::printf("application::Parameter \"%s\" of ID %s already exists in this application.\n",
                    pParam->Name().c_str(), domain.c_str());
        return ParamList.end();
    }
    // Sorted insertion is what keeps FindExact's binary search valid.
    return ::insert_sorted<TAppParam*>(ParamList, pParam, SortsBefore);
}

TAppParam* TParamMan::AddOrUseCached(TAppParam* pParam)
{
    // Takes ownership in every case: the argument may be deleted before the return, so the caller
    // may use only the returned pointer. Look-up and insertion share one lock, so no other thread
    // can add the key in between.
    std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
    Iterator existing = FindExact(pParam->GetRawDomain(), pParam->Name());
    if (existing != ParamList.end())
    {
        delete pParam;
        return *existing;
    }
    Iterator added = AddParamToCache(pParam);
    if (added != ParamList.end())
        return pParam;
    delete pParam;
    return pVoidParam;
}

size_t TParamMan::CacheSize() const
{
    std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
    return ParamList.size();
}

// ---------------------------------------------------------------------------------------------
// Lookups

TAppParam* TParamMan::GetParam(const std::string& ParamName, int ReadMode)
{
    return GetExactParam(ParamClientID(), ParamName, ReadMode);
}

TAppParam* TParamMan::GetParamFromCache(const std::string& ParamName, int ReadMode, bool createBoundParam)
{
    if (ParamName.empty())
        return pVoidParam;
    // A mask of 1 is refused here, although GetExactParamFromCache would read it as the own
    // address. 9 (1 | 8) passes.
    if (!(ReadMode & (PARAM_GLOBAL | PARAM_GROUP | PARAM_MINE)))
    {
        std::printf("application::Parameter \"%s\" searched in cache with no proper domain.\n", ParamName.c_str());
        return pVoidParam;
    }
    return GetExactParamFromCache(ParamClientID(), ParamName, ReadMode, createBoundParam);
}

TAppParam* TParamMan::GetExactParamFromCache(const std::string& ClientIP, const std::string& ParamName, int readMode,
                                             bool createBoundParam)
{
    if (ParamName.empty())
        return pVoidParam;
    // The lock protects the search, not the result: the returned pointer is valid only until the
    // entry is dropped.
    std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
    Iterator found = GetExactParamIteratorFromCache(ClientIP, ParamName, readMode, createBoundParam);
    return found == ParamList.end() ? pVoidParam : *found;
}

TAppParam* TParamMan::GetExactParam(const std::string& ClientIP, const std::string& ParamName, int readMode)
{
    // Accepts a combined mode too, as the write domain is cut off: 143 & 15 is 15.
    int mask = readMode & 15;
    if (ParamName.empty() || mask == 0)
        return pVoidParam;
    // A cache-only read never reaches the storage hook.
    if (mask == PARAM_CACHE)
        return GetExactParamFromCache(ClientIP, ParamName, PARAM_MINE, true);

    // Looked up even when the mask lacks the cache bit: the entry may be reloaded in place, and
    // its QuietSave is passed on to new entries.
    TAppParam* cached = GetExactParamFromCache(ClientIP, ParamName, mask, true);
    if (cached == pVoidParam)
        cached = nullptr;
    if ((mask & PARAM_CACHE) && cached)
        return cached;

    // Without a client identifier there is no own or group address to ask for, so a mask of 14
    // shrinks to 2.
    if (ClientIP.empty())
        mask &= ~(PARAM_GROUP | PARAM_MINE);
    // Storage is asked once, for the most specific address. With the mask 14 that is the own
    // address, and the answer may still come from the group or the global domain.
    const int highest = highestOrderBit(mask);
    const std::string requestAddress = TAppParam::GetAddressOf(highest, ClientIP);
    const Parameter answer = RequestStoredValue(requestAddress, ParamName);
    // A refused answer yields the null parameter even if an entry is cached; that entry stays
    // unchanged.
    if (!AnswerFitsMask(answer, ClientIP, mask))
    {
        ReportMissing(ParamName, requestAddress);
        return pVoidParam;
    }
    // The short way applies only when the cached entry sits at the requested address and the
    // answer belongs to that same domain. Otherwise the answer needs an entry at its own address
    // and bindings towards the requested one.
    if (cached && cached->GetRawDomain() == requestAddress && answer.Domain(ClientIP) == highest)
        return ReloadInPlace(cached, answer);
    return LoadIntoCache(ClientIP, ParamName, answer, mask, cached ? cached->QuietSave.load() : false);
}

Parameter TParamMan::RequestStoredValue(const std::string& address, const std::string& ParamName)
{
    try
    {
        return OnRequestValue(address, ParamName);
    }
    catch (...)
    {
        MyUtils::ReportCaught("PARAM: reading a stored value", ParamName);
        return Parameter();
    }
}

// The values are loaded under the list lock inside an edit bracket; the listeners hear about them once
// the lock has been given up.
TAppParam* TParamMan::ReloadInPlace(TAppParam* cached, const Parameter& answer)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
        cached->BeginEdit();
        cached->Load(answer);
    }
    cached->EndEdit();
    return cached;
}

TAppParam* TParamMan::LoadIntoCache(const std::string& ClientIP, const std::string& ParamName,
                                    const Parameter& answer, int mask, bool quiet)
{
    // With a global answer and the mask 14, `base` is the global entry that takes the value and
    // `last` the own entry the caller receives.
    TAppParam* base = nullptr;
    TAppParam* last = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
        // Has to run before the binding step, because it may replace `quiet`, which the new bound
        // entries inherit.
        base = EntryForAnswer(ClientIP, ParamName, answer, quiet);
        if (!base)
            return pVoidParam;
        base->BeginEdit();
        base->Load(answer);
        last = BindMoreSpecificEntries(base, ClientIP, ParamName, mask, quiet);
    }
    // Comes after the binding, so listeners that run now meet the finished chain.
    base->EndEdit();
    return last;
}

TAppParam* TParamMan::EntryForAnswer(const std::string& ClientIP, const std::string& ParamName,
                                     const Parameter& answer, bool& quiet)
{
    // The answer's domain serves as the mask, so only the entry at that level matches. Creation is
    // off because a bound entry must not take the loaded value.
    Iterator found = GetExactParamIteratorFromCache(ClientIP, ParamName, answer.Domain(ClientIP), false);
    if (found == ParamList.end())
        return NewCachedEntry(ParamName, answer.GetRawDomain(), quiet);
    quiet = (*found)->QuietSave;
    return *found;
}

TAppParam* TParamMan::BindMoreSpecificEntries(TAppParam* base, const std::string& ClientIP,
                                              const std::string& ParamName, int mask, bool quiet)
{
    // With a global base (2) and the mask 14, bits 1 and 2 are skipped, the group entry is bound
    // to the global one and the own entry to the group's, which returns the own entry.
    const int loadedDomain = base->Domain(ClientIP);
    std::vector<TAppParam*> chain{base};
    for (int bit : kDomainBits)
    {
        if (bit <= loadedDomain || !(mask & bit))
            continue;
        TAppParam* entry = EntryAt(ClientIP, ParamName, bit, quiet);
        // A refused level is left out, and the next one binds to the last entry that exists.
        if (!entry)
            continue;
        // Two domains can lead to the same entry, for instance when a client's group address
        // equals its own. The search keeps such an entry from being bound to itself.
        if (std::find(chain.begin(), chain.end(), entry) == chain.end())
            entry->Bind(chain.back());
        chain.push_back(entry);
    }
    return chain.back();
}

TAppParam* TParamMan::EntryAt(const std::string& ClientIP, const std::string& ParamName, int domainBit, bool quiet)
{
    Iterator at = GetExactParamIteratorFromCache(ClientIP, ParamName, domainBit, false);
    if (at != ParamList.end())
        return *at;
    return NewCachedEntry(ParamName, TAppParam::GetAddressOf(domainBit, ClientIP), quiet);
}

TAppParam* TParamMan::NewCachedEntry(const std::string& ParamName, const std::string& address, bool quiet)
{
    auto* entry = new TAppParam(ParamName, address);
    // Set before the entry joins the cache, so it never appears there with another setting.
    entry->QuietSave = quiet;
    if (AddParamToCache(entry) != ParamList.end())
        return entry;
    delete entry;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Creation and setting

TAppParam* TParamMan::GetOrSetParam(const std::string& ParamName, const std::string& DefaultValue,
                                    const std::string& Caption, const std::string& Description, int RWMode, bool Quiet)
{
    return GetOrSetExactParam(ParamClientID(), ParamName, DefaultValue, Caption, Description, RWMode, Quiet);
}

TAppParam* TParamMan::GetOrSetExactParam(const std::string& ClientID, const std::string& ParamName,
                                         const std::string& DefaultValue, const std::string& Caption,
                                         const std::string& Description, int RWMode, bool Quiet)
{
    // The mode 143 splits into the read mask 15 and the write domain 8, the own client.
    int readMask = RWMode & 15;
    auto writeDomain = static_cast<ParameterDomain>(RWMode >> 4);

    // A counter instead of a flag, so a nested call on this thread, such as one from a storage
    // hook, does not end the outer call's silence.
    ++tInGetOrSet;
    TAppParam* p = GetExactParam(ClientID, ParamName, readMask);
    --tInGetOrSet;
    int highest = highestOrderBit(readMask);

    if (p != pVoidParam)
    {
        // An existing parameter keeps its value, caption and description; the default is not
        // applied. Only the save settings change, and the preferred location becomes the domain
        // where it was found.
        p->QuietSave = Quiet;
        p->SetPreferedSaveLocation(p->Domain(ClientID));
        p->SetSaveForAllLocation(writeDomain);
        return p;
    }
    // The mode 134 reads group or global (6) but writes the own domain (8). It is refused, since
    // the read mask would never find the value written.
    if (highest != PARAM_MINE && writeDomain == PARAM_MINE)
    {
        logman::WriteLog(0, 0, "PARAMS ERROR: Weird GetOrSet for param '%s'-> writing mine but reading something else",
                         ParamName.c_str());
        return pVoidParam;
    }
    // The cache bit is ignored here, so 40 and 41 are both refused: they write global but read
    // only the own domain.
    if ((readMask & ~PARAM_CACHE) == PARAM_MINE && writeDomain == PARAM_GLOBAL)
    {
        logman::WriteLog(0, 0, "PARAMS ERROR: Weird GetOrSet for param '%s'-> reading only mine but writing global",
                         ParamName.c_str());
        return pVoidParam;
    }

    // A default written to the cache domain is marked cache only and so never enters the store
    // queue.
    p = SetExactParam(TAppParam::GetAddressOf(writeDomain, ClientID), ParamName, DefaultValue,
                      writeDomain == PARAM_CACHE, Caption, Description, Quiet);
    if (p == pVoidParam)
        return p;
    p->SetPreferedSaveLocation(writeDomain);
    p->SetSaveForAllLocation(writeDomain);
    // The mode 143 ends here, as 8 is not above 8. With 47 the value is written globally (2) but
    // read from the own domain (8), so a bound own entry is still needed.
    if (highest <= p->Domain(ClientID))
        return p;

    // Read more specifically than written: an entry at the most specific address shows the value.
    auto* bound = new TAppParam(ParamName, TAppParam::GetAddressOf(highest, ClientID));
    bound->Bind(p);
    bound->QuietSave = Quiet;
    // Another thread may have cached this key since the look-up; then its entry is returned and
    // this one deleted.
    return AddOrUseCached(bound);
}

TAppParam* TParamMan::SetParam(const std::string& ParamName, const std::string& ParamValue, int StoreMode,
                               const std::string& Caption, const std::string& Description, bool Quiet)
{
    // StoreMode is a single domain value, not a combined mode like the RWMode of GetOrSetParam.
    bool cacheOnly = StoreMode == PARAM_CACHE;
    std::string address = TAppParam::GetAddressOf(StoreMode, ParamClientID());
    return SetExactParam(address, ParamName, ParamValue, cacheOnly, Caption, Description, Quiet);
}

TAppParam* TParamMan::SetExactParam(const std::string& ClientID, const std::string& ParamName,
                                    const std::string& ParamValue, bool cacheOnly, const std::string& Caption,
                                    const std::string& Description, bool Quiet)
{
    // Without an address there is no place to store the value, so it stays in memory.
    if (ClientID.empty())
        cacheOnly = true;
    TAppParam* param = nullptr;
    {
        // Held across look-up and creation, so two threads never create the same entry.
        std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
        Iterator existing = FindExact(ClientID, ParamName);
        bool created = existing == ParamList.end();
        if (created)
        {
            param = new TAppParam(ParamName, ClientID);
            // Only a new entry gets its save location here; an existing one keeps its own.
            if (!cacheOnly)
                param->SetPreferedSaveLocation(param->Domain(ClientID));
        }
        else
        {
            param = *existing;
        }
        // Opens the edit bracket before the first change, so value, caption and description belong
        // to one edit that closes after the lock is released.
        param->BeginEdit();
        param->SetValue(ParamValue);
        // An empty caption or description means "leave as it is", so this call cannot clear them.
        if (!Caption.empty())
            param->SetCaption(Caption);
        if (!Description.empty())
            param->SetDescription(Description);
        param->QuietSave = Quiet;
        if (created && AddParamToCache(param) == ParamList.end())
        {
            // The bracket is closed before the refused entry is deleted, and nothing has been
            // queued yet.
            param->EndEdit();
            delete param;
            return pVoidParam;
        }
        if (!cacheOnly)
            AddToStoreQueue(param);
    }
    param->EndEdit();
    return param;
}

int TParamMan::LoadParamFromEnvironment(const std::string& EnvironmentName, const std::string& AsParamName,
                                        bool Optional)
{
    const char* raw = std::getenv(EnvironmentName.c_str());
    if (!raw)
    {
        if (Optional)
            return 0;
        std::printf("PARAMS ERROR: Please set '%s' environment variable\n", EnvironmentName.c_str());
        return -1;
    }
    // Copied at once, because the buffer getenv points to can change with the environment.
    std::string value = raw;
    MyUtils::trimString(value);
    if (value.empty())
        std::printf("PARAMS ERROR: Error reading environment variable '%s' \n", EnvironmentName.c_str());
    // The cache domain keeps the imported value out of the store queue.
    SetParam(AsParamName, value, PARAM_CACHE, std::string(), std::string(), false);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Store queue

void TParamMan::AddToStoreQueue(TAppParam* pParam)
{
    std::lock_guard<std::mutex> lock(mStoreListMutex);
    // The pointer is queued, not the value: three sets before one Poll queue the same parameter
    // three times, and each occurrence shows the latest value.
    ToStore.push_back(pParam);
}

int TParamMan::Poll()
{
    // Swapping empties the queue in one step, so the hook runs without the store lock. Whatever it
    // queues itself waits for the next Poll.
    ParamPtrList batch;
    {
        std::lock_guard<std::mutex> lock(mStoreListMutex);
        batch.swap(ToStore);
    }
    if (!batch.empty())
        OnStoreValues(batch);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Removal

int TParamMan::DropParamFromCache(TAppParam* pParam)
{
    // The null parameter is shared by all failed lookups and must never be deleted.
    if (!pParam || pParam == pVoidParam)
        return -1;
    pParam->Lock();
    {
        std::lock_guard<std::mutex> lock(mStoreListMutex);
        // Removes every occurrence, as one parameter can be queued several times.
        ToStore.remove(pParam);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
        // Searches by pointer, so a different entry with the same key does not count. When it
        // returns -2 the object is not deleted.
        Iterator it = std::find(ParamList.begin(), ParamList.end(), pParam);
        if (it == ParamList.end())
        {
            pParam->Unlock();
            return -2;
        }
        // The entries bound to it keep its last value but no longer follow it.
        for (TAppParam* other : ParamList)
            if (other->BoundTo() == pParam)
                other->ReleaseBinding();
        ParamList.erase(it);
    }
    // Released before the delete, because the lock belongs to the object.
    pParam->Unlock();
    delete pParam;
    return 0;
}

int TParamMan::DropParamFromCache(const std::string& ParamName, int Filter)
{
    if (ParamName.empty())
        return -1;
    // Creation is off; otherwise the call could make a bound entry and drop that instead of the
    // one found.
    return DropParamFromCache(GetParamFromCache(ParamName, Filter, false));
}

int TParamMan::DeleteParam(TAppParam* pParam)
{
    if (!pParam || pParam == pVoidParam)
        return -1;
    // Runs before the drop, which frees the object.
    pParam->Delete();
    return DropParamFromCache(pParam);
}

int TParamMan::DeleteParam(const std::string& ParamName, int ReadMode)
{
    if (ParamName.empty())
        return -1;
    // Looks only in the cache: a parameter that is stored but not cached gives -1.
    return DeleteParam(GetParamFromCache(ParamName, ReadMode, false));
}

// ---------------------------------------------------------------------------------------------
// Restrictions

void TParamMan::SetRestriction(int64_t restriction, bool state)
{
    // A failed exchange reloads `previous`, so the new state is worked out again from the current
    // bits and no concurrent change is lost. Clearing 4 from 5 gives 5 & ~4, which is 1.
    int64_t previous = mRestrictions.load();
    int64_t updated = 0;
    do
    {
        updated = state ? (previous | restriction) : (previous & ~restriction);
    } while (!mRestrictions.compare_exchange_weak(previous, updated));
    // Setting bits that are already set, or clearing absent ones, notifies nobody.
    if (updated == previous)
        return;
    std::vector<RestrictionListener> listeners;
    {
        std::lock_guard<std::mutex> lock(mRestrictionListenersMutex);
        // The copy lets listeners run without the mutex, so one may add another; the newcomer is
        // not part of this round.
        listeners = mRestrictionListeners;
    }
    for (const RestrictionListener& listener : listeners)
        if (listener)
            listener(updated);
    RaiseAction("OnRestrictionsChange", nullptr);
}

void TParamMan::AddRestrictionListener(const RestrictionListener& listener, bool triggerImmediately)
{
    {
        std::lock_guard<std::mutex> lock(mRestrictionListenersMutex);
        // Registered before the immediate call, so a change in between is not missed, though the
        // listener may hear of it twice.
        mRestrictionListeners.push_back(listener);
    }
    if (triggerImmediately && listener)
        listener(mRestrictions.load());
}

// ---------------------------------------------------------------------------------------------
// Domains and diagnostics

std::string TParamMan::GroupDomainOf(const std::string& address, const std::string& ownClientID)
{
    // Everything before the first underscore is the group: "site_1" gives "site". An address
    // without one takes the group of the own client, and if that has none either, the whole own
    // identifier is the group.
    size_t underscore = address.find('_');
    if (underscore != std::string::npos)
        return address.substr(0, underscore);
    underscore = ownClientID.find('_');
    if (underscore != std::string::npos)
        return ownClientID.substr(0, underscore);
    return ownClientID;
}

std::string TParamMan::GetGroupDomain(const std::string& ClientIP) const
{
    return GroupDomainOf(ClientIP, ParamClientID());
}

std::string TParamMan::ParamClientID() const
{
    // A separate mutex, held only for the copy, so this can be called with or without the list
    // lock.
    std::lock_guard<std::mutex> lock(mClientIDMutex);
    return mParamClientID;
}

void TParamMan::UpdateClientID(const std::string& NewClientID, const std::string& OldClientID)
{
    std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
    for (TAppParam* param : ParamList)
    {
        // Only entries exactly at the old address move; group and global entries stay.
        if (param->GetRawDomain() != OldClientID)
            continue;
        param->Lock();
        param->MoveToDomain(NewClientID);
        param->Unlock();
    }
    // Moving entries changes their sort keys in place. The list lock is held until the order is
    // restored, so no search meets an unsorted list.
    ParamList.sort(SortsBefore);
    // Sorting has put equal keys side by side, so comparing neighbours finds every duplicate.
    // Duplicates are reported, not removed.
    for (auto it = ParamList.begin(); it != ParamList.end(); ++it)
    {
        auto next = std::next(it);
        if (next != ParamList.end() && !SortsBefore(*it, *next))
            std::printf("application::Parameter \"%s\" of ID %s already exists in this application.\n",
                        (*next)->Name().c_str(), (*next)->GetRawDomain().c_str());
    }
    // Taken inside the list lock, the same order as when AddParamToCache asks for the identifier
    // while its caller holds that lock.
    std::lock_guard<std::mutex> idLock(mClientIDMutex);
    mParamClientID = NewClientID;
}

void TParamMan::RebootOnParam(const std::string& param_name)
{
    std::lock_guard<std::mutex> lock(mRebootParamsMutex);
    RebootParams.insert(param_name);
}

bool TParamMan::IsRebootParam(const std::string& param_name) const
{
    std::lock_guard<std::mutex> lock(mRebootParamsMutex);
    return RebootParams.count(param_name) != 0;
}

void TParamMan::MaskParamValue(const std::string& ParamName)
{
    std::lock_guard<std::mutex> lock(NameSetsMutex());
    MaskedNames().insert(ParamName);
}

bool TParamMan::IsMaskedParam(const std::string& ParamName)
{
    std::lock_guard<std::mutex> lock(NameSetsMutex());
    return MaskedNames().count(ParamName) != 0;
}

std::string TParamMan::PrintableValue(const std::string& ParamName, const std::string& value)
{
    // The mask has a fixed length, so it does not reveal how long the value is.
    return IsMaskedParam(ParamName) ? std::string("********") : value;
}

void TParamMan::AddParameterThatTriggersAction(const std::string& ParamName)
{
    std::lock_guard<std::mutex> lock(NameSetsMutex());
    ParametersThatTriggerAction().insert(ParamName);
}

bool TParamMan::IsParameterThatTriggersAction(const std::string& ParamName)
{
    std::lock_guard<std::mutex> lock(NameSetsMutex());
    return ParametersThatTriggerAction().count(ParamName) != 0;
}

void TParamMan::PrintParamList()
{
    const std::string rule(149, '=');
    std::printf(" #  : %-40s | %-15s | %-6s | %-42s | %-40s | %s\n", "Name", "Domain", "Restr.", "Value", "Caption",
                "Description");
    std::printf("%s\n", rule.c_str());
    std::lock_guard<std::recursive_mutex> lock(mParamListMutex);
    int index = 0;
    for (TAppParam* param : ParamList)
    {
        // Masked before shortening, so no part of a masked value reaches the listing.
        std::string value = PrintableValue(param->Name(), param->Value());
        // A longer value becomes 37 characters plus three dots; with the quotes that is 42, the
        // column width. A value of 40 characters still fits whole.
        if (value.size() >= 41)
            value = value.substr(0, 37) + "...";
        value = "\"" + value + "\"";
        std::printf("%-4d: %-40s | %-15s | %-6ld | %-42s | %-40s | %s\n", index++, param->Name().c_str(),
                    param->GetRawDomain().c_str(), static_cast<long>(param->Restrictions()), value.c_str(),
                    param->Caption().c_str(), param->Description().c_str());
    }
    std::printf("%s\n", rule.c_str());
    std::printf("# od data instances: %d\n", ParameterData::GetNumInstances());
    std::printf("%s\n", rule.c_str());
}

void TParamMan::RaiseAction(const std::string& name, void* data)
{
    // A cast across to a sibling base: it succeeds only when the complete object also derives from
    // TActionMan.
    if (auto* actions = dynamic_cast<TActionMan*>(this))
        actions->GenerateAction(name, data, ACTION_ANY);
}

// ---------------------------------------------------------------------------------------------
// Default storage hooks

Parameter TParamMan::OnRequestValue(const std::string& UserAddress, const std::string& ParamName)
{
    // The null answer makes every storage lookup end as missing until a derived class overrides
    // this hook.
    std::printf("Requested value for parameter %s of %s\n", ParamName.c_str(), UserAddress.c_str());
    return Parameter();
}

void TParamMan::OnStoreValue(TAppParam* toStoreParam, int)
{
    if (!toStoreParam)
        return;
    // The value passes through PrintableValue, so masked names do not show theirs on the console.
    std::printf("Requested store for parameter\n%s = '%s' with\ncaption = '%s'\ndescription = '%s'\n",
                toStoreParam->Name().c_str(),
                PrintableValue(toStoreParam->Name(), toStoreParam->Value()).c_str(),
                toStoreParam->Caption().c_str(), toStoreParam->Description().c_str());
}

void TParamMan::OnDeleteValue(TAppParam* toDeleteParam)
{
    if (toDeleteParam)
        std::printf("Requested delete for parameter %s\n", toDeleteParam->Name().c_str());
}

void TParamMan::OnStoreValues(const ParamPtrList& params)
{
    // Poll has already emptied the queue, so with this default the batch is dropped after the
    // message.
    std::printf("Requested store of param list (%lu). Will do nothing!\n", static_cast<unsigned long>(params.size()));
}

void TParamMan::OnRebootRequired() {}
} // namespace kivra_sdl2
