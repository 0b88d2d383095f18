#include "TAction.h"

#include "TLogManager.h"

#include <algorithm>

namespace kivra_sdl2
{

namespace
{
// The handler a list entry stands for: the wrapped one for an asynchronous wrapper.
TActionHandler* Underlying(TActionHandler* entry, int type)
{
    if (type == ACTION_ASYNC)
        return static_cast<TAsyncActionHandler*>(entry)->GetWrapped();
    return entry;
}

bool TypeSelected(ActionHandleType selector, int type)
{
    return selector == ACTION_ANY || static_cast<int>(selector) == type;
}
} // namespace

TAction::TAction(const std::string& name, SDL_mutex* listMutex) : Name(name), mListMutex(listMutex)
{
}

TAction::~TAction()
{
    RemovedSet removed;
    Detach(ACTION_ANY, [](TActionHandler*) { return true; }, removed);
    Dispose(removed, true);
}

void TAction::LockLists() const
{
    if (mListMutex)
        SDL_LockMutex(mListMutex);
}

void TAction::UnlockLists() const
{
    if (mListMutex)
        SDL_UnlockMutex(mListMutex);
}

int TAction::RegisterActionHandler(TActionHandler* handler, ActionHandleType type)
{
    if (!handler)
        return -1;
    if (type == ACTION_ANY)
    {
        logman::WriteLog(4, 0,
                         "Tried to use handle type ANY for action %s will effectively trigger it 3 times and is not "
                         "allowed!",
                         Name.c_str());
        return -1;
    }
    if (type >= kHandleTypes)
        return -1;
    TActionHandler* entry = type == ACTION_ASYNC ? new TAsyncActionHandler(handler) : handler;
    LockLists();
    Handlers[type].push_back(entry);
    UnlockLists();
    return 0;
}

int TAction::Detach(ActionHandleType type, const std::function<bool(TActionHandler*)>& test, RemovedSet& removed)
{
    int count = 0;
    LockLists();
    for (int t = 0; t < kHandleTypes; ++t)
    {
        if (!TypeSelected(type, t))
            continue;
        HandlerList& list = Handlers[t];
        for (auto it = list.begin(); it != list.end();)
        {
            TActionHandler* handler = Underlying(*it, t);
            if (!test(handler))
            {
                ++it;
                continue;
            }
            Removed& entry = removed[handler];
            if (t == ACTION_ASYNC)
                entry.Wrappers.push_back(static_cast<TAsyncActionHandler*>(*it));
            else
                ++entry.Direct;
            it = list.erase(it);
            ++count;
        }
    }
    UnlockLists();
    return count;
}

void TAction::Dispose(RemovedSet& removed, bool bDelete)
{
    for (auto& [handler, entry] : removed)
    {
        // With deletion asked and a wrapper found, the first wrapper keeps the handler, so a thread
        // still running it finishes before it is deleted; every other wrapper gives it back.
        const bool wrapperDeletes = bDelete && !entry.Wrappers.empty();
        for (size_t i = 0; i < entry.Wrappers.size(); ++i)
        {
            if (!(wrapperDeletes && i == 0))
                entry.Wrappers[i]->ReleaseWrapped();
            delete entry.Wrappers[i];
        }
        if (bDelete && !wrapperDeletes && entry.Direct > 0)
            delete handler;
    }
    removed.clear();
}

int TAction::UnregisterActionHandler(TActionHandler* handler, bool bDelete, ActionHandleType type)
{
    if (!handler)
        return 0;
    RemovedSet removed;
    Detach(type, [handler](TActionHandler* candidate) { return candidate == handler; }, removed);
    Dispose(removed, bDelete);
    return 0;
}

int TAction::UnregisterActionHandlersByRelatedObject(const void* pointer, bool bDelete)
{
    RemovedSet removed;
    const int count = Detach(
        ACTION_ANY, [pointer](TActionHandler* candidate) { return candidate && candidate->GetRelatedObject() == pointer; },
        removed);
    Dispose(removed, bDelete);
    return count;
}

size_t TAction::GetHandlersCount(ActionHandleType type) const
{
    size_t count = 0;
    LockLists();
    for (int t = 0; t < kHandleTypes; ++t)
    {
        if (TypeSelected(type, t))
            count += Handlers[t].size();
    }
    UnlockLists();
    return count;
}

bool TAction::Contains(ActionHandleType type, const TActionHandler* handler) const
{
    const HandlerList& list = Handlers[type];
    return std::find(list.begin(), list.end(), handler) != list.end();
}

void TAction::Execute(void* data, ActionHandleType type)
{
    if (type == ACTION_ANY)
    {
        logman::WriteLog(4, 0, "Tried to execute action %s as ANY, which is not allowed! Execution type must be specified.",
                         Name.c_str());
        return;
    }
    if (type >= kHandleTypes || !Enabled)
        return;

    // Walk a copy of the list: a handler may register or unregister handlers while it runs. A handler
    // taken out meanwhile is skipped; one added meanwhile waits for the next run.
    LockLists();
    const HandlerList snapshot = Handlers[type];
    UnlockLists();

    for (TActionHandler* handler : snapshot)
    {
        LockLists();
        const bool registered = Contains(type, handler);
        const bool once = registered && handler->GetType() == TActionHandler::ahtExecuteOnce;
        UnlockLists();
        if (!registered)
            continue;

        handler->execute(Name, data);

        if (!once)
            continue;
        // Used up: out of every list of this action, then deleted once. For an asynchronous entry this
        // is the wrapper; a thread still running the wrapped handler deletes that one when it ends.
        bool erased = false;
        LockLists();
        for (HandlerList& list : Handlers)
        {
            const auto from = std::remove(list.begin(), list.end(), handler);
            erased = erased || from != list.end();
            list.erase(from, list.end());
        }
        UnlockLists();
        if (erased)
            delete handler;
    }
}

} // namespace kivra_sdl2
