#pragma once
// The parameter manager: the cache of named parameters, their resolution through the domains
// (own client, its group, the global domain, the in-memory cache), creation with defaults, the
// store queue, and the storage hooks that a database-backed application overrides.
//
// Locks: the list lock guards the cache and is taken before the store lock, which guards the
// queue. Storage hooks run with neither held, and value notifications are delivered after the
// list lock has been given up.

#include "Parameters.h"
#include "TAppParam.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// The row storage returns after it stored a value.
struct SetParamResult
{
    std::string Value;
    int64_t Restrictions = 0;
    std::string Limits;
};

namespace kivra_sdl2
{
// The read mask (ParameterDomain bits) in the low four bits, the write domain shifted left by four.
enum ParameterReadWriteMode
{
    PARAM_READ_CACHE_WRITE_CACHE = 17,
    PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_CACHE = 31,
    PARAM_READ_NOCACHE_GLOBAL_WRITE_GLOBAL = 34,
    PARAM_READ_GLOBAL_WRITE_GLOBAL = 35,
    PARAM_READ_NOCACHE_GROUP_OR_GLOBAL_WRITE_GLOBAL = 38,
    PARAM_READ_GROUP_OR_GLOBAL_WRITE_GLOBAL = 39,
    PARAM_READ_NOCACHE_MINE_OR_GROUP_OR_GLOBAL_WRITE_GLOBAL = 46,
    PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GLOBAL = 47,
    PARAM_READ_NOCACHE_GROUP_WRITE_GROUP = 68,
    PARAM_READ_GROUP_WRITE_GROUP = 69,
    PARAM_READ_NOCACHE_GROUP_OR_GLOBAL_WRITE_GROUP = 70,
    PARAM_READ_GROUP_OR_GLOBAL_WRITE_GROUP = 71,
    PARAM_READ_NOCACHE_MINE_OR_GROUP_WRITE_GROUP = 76,
    PARAM_READ_MINE_OR_GROUP_WRITE_GROUP = 77,
    PARAM_READ_NOCACHE_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP = 78,
    PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_GROUP = 79,
    PARAM_READ_NOCACHE_MINE_WRITE_MINE = 136,
    PARAM_READ_MINE_WRITE_MINE = 137,
    PARAM_READ_NOCACHE_MINE_OR_GROUP_WRITE_MINE = 140,
    PARAM_READ_MINE_OR_GROUP_WRITE_MINE = 141,
    PARAM_READ_NOCACHE_MINE_OR_GROUP_OR_GLOBAL_WRITE_MINE = 142,
    PARAM_READ_MINE_OR_GROUP_OR_GLOBAL_WRITE_MINE = 143
};

// The highest and the lowest set bit of a mask, as values (0 for 0).
int highestOrderBit(int mask);
int lowestOrderBit(int mask);

class TParamMan
{
public:
    using RestrictionListener = std::function<void(int64_t)>;
    using ParamPtrList = std::list<TAppParam*>;

    // The first manager constructed becomes the one the parameters report to (GetParamManager).
    TParamMan();
    TParamMan(const TParamMan&) = delete;
    TParamMan& operator=(const TParamMan&) = delete;
    virtual ~TParamMan();

    // --- Lookups: never null; the shared null parameter when nothing is found. ---
    TAppParam* GetParam(const std::string& ParamName, int ReadMode);
    TAppParam* GetExactParam(const std::string& ClientIP, const std::string& ParamName, int readMode);
    TAppParam* GetParamFromCache(const std::string& ParamName, int ReadMode, bool createBoundParam = true);
    TAppParam* GetExactParamFromCache(const std::string& ClientIP, const std::string& ParamName, int readMode,
                                      bool createBoundParam = true);

    // --- Creation and setting. ---
    TAppParam* GetOrSetParam(const std::string& ParamName, const std::string& DefaultValue,
                             const std::string& Caption, const std::string& Description, int RWMode,
                             bool Quiet = false);
    TAppParam* GetOrSetExactParam(const std::string& ClientID, const std::string& ParamName,
                                  const std::string& DefaultValue, const std::string& Caption,
                                  const std::string& Description, int RWMode, bool Quiet = false);
    // Sets a parameter of the own client in the domain StoreMode (PARAM_CACHE: cache only).
    TAppParam* SetParam(const std::string& ParamName, const std::string& ParamValue, int StoreMode = PARAM_MINE,
                        const std::string& Caption = std::string(), const std::string& Description = std::string(),
                        bool Quiet = false);
    TAppParam* SetParam(const std::string& ParamName, const char* ParamValue, int StoreMode = PARAM_MINE,
                        const std::string& Caption = std::string(), const std::string& Description = std::string(),
                        bool Quiet = false)
    {
        return SetParam(ParamName, std::string(ParamValue ? ParamValue : ""), StoreMode, Caption, Description, Quiet);
    }
    template <typename T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, int> = 0>
    TAppParam* SetParam(const std::string& ParamName, T ParamValue, int StoreMode = PARAM_MINE,
                        const std::string& Caption = std::string(), const std::string& Description = std::string(),
                        bool Quiet = false)
    {
        return SetParam(ParamName, std::to_string(ParamValue), StoreMode, Caption, Description, Quiet);
    }
    // Sets the parameter at the address ClientID (any domain address).
    TAppParam* SetExactParam(const std::string& ClientID, const std::string& ParamName, const std::string& ParamValue,
                             bool cacheOnly, const std::string& Caption = std::string(),
                             const std::string& Description = std::string(), bool Quiet = false);
    // Imports an environment variable as a cache parameter: 0, or -1 for a missing required one.
    int LoadParamFromEnvironment(const std::string& EnvironmentName, const std::string& AsParamName,
                                 bool Optional = false);

    // --- Store queue. ---
    void AddToStoreQueue(TAppParam* pParam);
    // Hands the queued batch to OnStoreValues; 0.
    int Poll();

    // --- Removal: 0, -1 (null, the null parameter or an empty name) or -2 (not cached). ---
    int DropParamFromCache(TAppParam* pParam);
    int DropParamFromCache(const std::string& ParamName, int Filter);
    int DeleteParam(TAppParam* pParam);
    int DeleteParam(const std::string& ParamName, int ReadMode);

    // --- Restrictions. ---
    int64_t GetRestrictionState() const { return mRestrictions.load(); }
    void SetRestriction(int64_t restriction, bool state);
    void AddRestrictionListener(const RestrictionListener& listener, bool triggerImmediately = false);

    // --- Domains and diagnostics. ---
    static std::string GetGlobalDomain() { return Parameter::GlobalParameterDomain; }
    std::string GetGroupDomain(const std::string& ClientIP) const;
    // The group address of an address for the client ownClientID.
    static std::string GroupDomainOf(const std::string& address, const std::string& ownClientID);
    // The client identifier that names the own domain (empty until the application registers).
    std::string ParamClientID() const;
    void PrintParamList();
    size_t CacheSize() const;
    void RebootOnParam(const std::string& param_name);
    bool IsRebootParam(const std::string& param_name) const;

    // Names whose values console messages and listings never show ("DBUser" and "DBPass" from the
    // start); whoever declares another secret adds its name.
    static void MaskParamValue(const std::string& ParamName);
    static bool IsMaskedParam(const std::string& ParamName);
    // The value as messages may show it.
    static std::string PrintableValue(const std::string& ParamName, const std::string& value);

    // Names whose parameters raise "DBParameterChanged" when their stored value changes.
    static void AddParameterThatTriggersAction(const std::string& ParamName);
    static bool IsParameterThatTriggersAction(const std::string& ParamName);

    // Raises a named action for every handler type when this manager is also the action manager
    // (the application is both); otherwise nothing.
    void RaiseAction(const std::string& name, void* data);

    // --- Storage hooks. The defaults only print. ---
    // The stored parameter for an address; a null answer means none is stored. Called without any
    // manager lock; an exception counts as a null answer.
    virtual Parameter OnRequestValue(const std::string& UserAddress, const std::string& ParamName);
    virtual void OnStoreValue(TAppParam* toStoreParam, int saveMode);
    virtual void OnDeleteValue(TAppParam* toDeleteParam);
    // The queued batch in queue order (duplicates possible); the list dies after the call.
    virtual void OnStoreValues(const ParamPtrList& params);
    virtual void OnRebootRequired();

protected:
    // Moves the parameters of the old identifier to the new one and records the new identifier.
    // The parameter objects stay the same: pointers, values, listeners and queued stores stay valid.
    void UpdateClientID(const std::string& NewClientID, const std::string& OldClientID);

private:
    using Iterator = ParamPtrList::iterator;

    Iterator FindExact(const std::string& address, const std::string& name);
    Iterator GetExactParamIteratorFromCache(const std::string& address, const std::string& name, int mask,
                                            bool create);
    // Inserts in sorted position; the list end when refused (with the message).
    Iterator AddParamToCache(TAppParam* pParam);
    // Caches a new parameter, or deletes it and returns the entry already cached under its key.
    TAppParam* AddOrUseCached(TAppParam* pParam);

    // The steps of GetExactParam.
    // The stored answer for the address; the null parameter when the storage threw.
    Parameter RequestStoredValue(const std::string& address, const std::string& ParamName);
    // Loads the answer into the entry cached at its own address; that entry.
    TAppParam* ReloadInPlace(TAppParam* cached, const Parameter& answer);
    // Loads the answer into the cache at its own address and gives every more specific read domain of
    // the mask an entry that shows it; the most specific entry, the null parameter when nothing could
    // be cached. New entries get `quiet` as their QuietSave, unless the answer's entry exists: then
    // they get its.
    TAppParam* LoadIntoCache(const std::string& ClientIP, const std::string& ParamName, const Parameter& answer,
                             int mask, bool quiet);
    // Under the list lock: the entry at the answer's address, made when there is none (null when the
    // cache refuses it); an existing entry's QuietSave replaces `quiet`.
    TAppParam* EntryForAnswer(const std::string& ClientIP, const std::string& ParamName, const Parameter& answer,
                              bool& quiet);
    // Under the list lock: binds an entry of every more specific read domain of the mask to the next
    // less specific one, starting at base; the last of the chain.
    TAppParam* BindMoreSpecificEntries(TAppParam* base, const std::string& ClientIP, const std::string& ParamName,
                                       int mask, bool quiet);
    // Under the list lock: the entry of one read domain, made when there is none (null when refused).
    TAppParam* EntryAt(const std::string& ClientIP, const std::string& ParamName, int domainBit, bool quiet);
    // Under the list lock: a new entry at the address, cached; null (nothing cached) when refused.
    TAppParam* NewCachedEntry(const std::string& ParamName, const std::string& address, bool quiet);

    std::mutex mRestrictionListenersMutex;
    std::vector<RestrictionListener> mRestrictionListeners;
    std::atomic<int64_t> mRestrictions{RESTRICTION_UNEDITABLE | RESTRICTION_HIDDEN};
    ParamPtrList ParamList;
    ParamPtrList ToStore;
    mutable std::recursive_mutex mParamListMutex;
    std::mutex mStoreListMutex;
    mutable std::mutex mRebootParamsMutex;
    std::set<std::string> RebootParams;
    mutable std::mutex mClientIDMutex;
    std::string mParamClientID;
};

// The manager the parameter classes report to: the application, or a test's manager.
TParamMan* GetParamManager();
void SetParamManager(TParamMan* manager);
} // namespace kivra_sdl2
